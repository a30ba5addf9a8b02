// The affectors driven by a body elsewhere in the scene: the emission rate
// and the lifetime from its speed, and its velocity handed to the young
// particles. The bodies are kinematic, so they keep the velocity a test
// gives them; frames of 1/60 s run the whole frame loop.
#include <gtest/gtest.h>

#include <memory>

#include "components/box2d/ForceTestSupport.h"
#include "components/particlesystems/BodyAffectors.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/particlesystems/ParticleTestSupport.h"

namespace KestraneTest {
namespace {

using TUL::Box2dBody;
using TUL::EmissionRateAffector;
using TUL::f32;
using TUL::LifetimeAffector;
using TUL::LinearVelocityAffector;
using TUL::Node;
using TUL::Particle;
using TUL::ParticleSystem;
using TUL::Symbol;
using TUL::V2f;

// Bodies and particle systems live on separate nodes, and an affector sits on the node of the
// system it changes and finds its body by node name. The name is looked up when the affector is
// attached, so tests create the body first; frame then carries the body's current velocity into
// the system.
class BodyAffectorTest : public ForceWorldFixture {
protected:
    // A kinematic body at the origin of a node of its own, moving so.
    static Box2dBody* mover(const char* name, V2f velocity) {
        Box2dBody* body = box(name, V2f(0.0f, 0.0f), V2f(0.5f, 0.5f), b2_kinematicBody);
        body->setVelocity(velocity);
        return body;
    }
    // A system that emits nothing by itself (switched off), on a node of
    // its own.
    ParticleSystem* trail(const char* name = "trail", f32 lifetime = 3.0f) {
        Node* node = Node::create(name, Symbol());
        ParticleSystem::Def def = particleDef();
        def.enabled = false;
        def.lifetime = lifetime;
        // A rate that no affector here produces, so a test can tell the configured rate from one
        // that was written over it.
        def.emissionRate = 7.0f;
        return attach<ParticleSystem>(node, def);
    }
    // A held-still system (inactive: no ageing, no removal) of 31 particles
    // at rest, in view.
    ParticleSystem* wake() {
        Node* node = Node::create("wake", Symbol());
        ParticleSystem::Def def = particleDef();
        def.burst = true;
        def.enabled = false;
        def.lifetime = 10.0f;
        def.emissionRate = 3.0f;
        def.speed = 0.0f;
        ParticleSystem* system = attach<ParticleSystem>(node, def);
        system->setActive(false);
        // The velocity affector skips systems that no camera sees, and nothing here draws, so the
        // flag is set by hand.
        system->visibleToCamera = true;
        return system;
    }
    // Takes the Def by value and fills in the name, so callers only set the fields their case is
    // about. The body must already exist, or the affector is left without one.
    static LinearVelocityAffector* follower(ParticleSystem* system, const char* follow,
                                            LinearVelocityAffector::Def def = LinearVelocityAffector::Def()) {
        def.followNodeName = Symbol(follow);
        return attach<LinearVelocityAffector>(system->getNode(), def);
    }
};

// The speed becomes a fraction of speedRange, limited to 0 to 1, and that fraction picks the value
// from the other range. Reversed ends work the same way: speed 6 in (10, 2) is (6 - 10) / (2 - 10)
// = 0.5, half of 50. Equal ends would divide by 0 and give the second value instead.
TEST_F(BodyAffectorTest, TheSpeedMapsThroughTheRangesOntoRateAndLifetime) {
    struct Row {
        const char* what;
        V2f speedRange;
        V2f valueRange;
        f32 speed;
        f32 value;
    } rows[] = {
        {"defaults at rest", V2f(0.0f, 1.0f), V2f(0.0f, 1.0f), 0.0f, 0.0f},
        {"defaults at 0.5", V2f(0.0f, 1.0f), V2f(0.0f, 1.0f), 0.5f, 0.5f},
        {"defaults past the range", V2f(0.0f, 1.0f), V2f(0.0f, 1.0f), 2.0f, 1.0f},
        {"equal ends give the second value", V2f(5.0f, 5.0f), V2f(0.0f, 40.0f), 0.0f, 40.0f},
        {"reversed, low end", V2f(10.0f, 2.0f), V2f(0.0f, 50.0f), 2.0f, 50.0f},
        {"reversed, middle", V2f(10.0f, 2.0f), V2f(0.0f, 50.0f), 6.0f, 25.0f},
        {"reversed, high end", V2f(10.0f, 2.0f), V2f(0.0f, 50.0f), 10.0f, 0.0f},
        {"falling values", V2f(0.0f, 4.0f), V2f(20.0f, 0.0f), 1.0f, 15.0f},
    };
    Box2dBody* boat = mover("boat", V2f(0.0f, 0.0f));
    // Rate and lifetime get a system each because they influence one another: the rate reads back
    // capped by the lifetime. On its own with 3 s the cap is 300 / 3 = 100 a second, above every
    // value in the table.
    ParticleSystem* rated = trail("rated");
    ParticleSystem* lived = trail("lived");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EmissionRateAffector::Def rate;
        rate.nodeName = Symbol("boat");
        rate.speedRange = row.speedRange;
        rate.emissionRateRange = row.valueRange;
        auto* rater = attach<EmissionRateAffector>(rated->getNode(), rate);
        LifetimeAffector::Def life;
        life.nodeName = Symbol("boat");
        life.speedRange = row.speedRange;
        life.lifetimeRange = row.valueRange;
        auto* lifer = attach<LifetimeAffector>(lived->getNode(), life);
        // Checked before the frame, since an affector without a body skips its step and the row
        // would then compare values left over from the row before.
        ASSERT_EQ(boat, rater->body());
        ASSERT_EQ(boat, lifer->body());
        // Along a diagonal: the speed is the velocity's length.
        boat->setVelocity(V2f(row.speed * 0.6f, row.speed * 0.8f));
        frame();
        EXPECT_NEAR(row.value, rated->emissionRate(), 1e-4f);
        EXPECT_NEAR(row.value, lived->lifetime(), 1e-4f);
        // The next row attaches new affectors with other ranges to the same systems; the old ones
        // would go on writing their own values.
        rated->getNode()->removeComponent(rater, true);
        lived->getNode()->removeComponent(lifer, true);
    }
}

TEST_F(BodyAffectorTest, RelativeNamesBindForTheRateOnlyAndANewNameDoesNotRebind) {
    Box2dBody* boat = mover("boat", V2f(0.5f, 0.0f));
    // The system rides on the boat's own node.
    ParticleSystem::Def def = particleDef();
    def.enabled = false;
    def.lifetime = 3.0f;
    ParticleSystem* system = attach<ParticleSystem>(boat->getNode(), def);
    EmissionRateAffector::Def rate;
    // A relative name, meaning the affector's own node. The rate affector resolves it and finds
    // the boat, while the lifetime affector looks for a node of that name and finds none.
    rate.nodeName = Symbol("owner");
    auto* rater = attach<EmissionRateAffector>(boat->getNode(), rate);
    LifetimeAffector::Def life;
    life.nodeName = Symbol("owner");
    auto* lifer = attach<LifetimeAffector>(boat->getNode(), life);
    EXPECT_EQ(boat, rater->body());
    EXPECT_EQ(nullptr, lifer->body());
    frame();
    EXPECT_FLOAT_EQ(0.5f, system->emissionRate());
    // Without a body the step is skipped: the system keeps its lifetime.
    EXPECT_FLOAT_EQ(3.0f, system->lifetime());

    // Writing the name stores it only.
    Box2dBody* other = mover("other", V2f(0.25f, 0.0f));
    // The second body moves at 0.25, so a rebind would bring the rate down to 0.25. It stays at
    // 0.5 because the affector keeps the body it bound when it was attached.
    const Symbol renamed("other");
    ASSERT_TRUE(boat->getNode()->setComponentProperty("EmissionRateAffector", "nodeName", &renamed));
    EXPECT_EQ(renamed, rater->nodeName);
    frame();
    EXPECT_EQ(boat, rater->body());
    EXPECT_NE(other, rater->body());
    EXPECT_FLOAT_EQ(0.5f, system->emissionRate());
}

// Speed 1 maps to 100 a second, which over 10 s would mean 1000 living particles; the limit of 300
// leaves 300 / 10 = 30. The test also shows that a switched-off system still takes a new rate.
TEST_F(BodyAffectorTest, TheRateIsSetOnADisabledSystemAndReadsBackCapped) {
    mover("boat", V2f(1.0f, 0.0f));
    ParticleSystem* system = trail("trail", 10.0f);
    ASSERT_FALSE(system->enabled());
    EmissionRateAffector::Def rate;
    rate.nodeName = Symbol("boat");
    rate.emissionRateRange = V2f(0.0f, 100.0f);
    attach<EmissionRateAffector>(system->getNode(), rate);
    frame();
    // 100 a second for 10 s passes the 300 particles: 30 a second.
    f32 read = 0.0f;
    ASSERT_TRUE(system->getNode()->getComponentProperty("ParticleSystem", "emissionRate", &read));
    EXPECT_FLOAT_EQ(30.0f, read);
    std::unique_ptr<TUL::Component::Def> written(system->createDef());
    // A Def made from the running system carries the capped current rate, while savedEmissionRate
    // still holds the 7 from the original Def. Code that stores a level has to choose between the
    // two.
    EXPECT_FLOAT_EQ(30.0f, static_cast<ParticleSystem::Def*>(written.get())->emissionRate);
    EXPECT_FLOAT_EQ(7.0f, system->savedEmissionRate());
}

TEST_F(BodyAffectorTest, ALongerLifetimeThatOutgrowsTheStoreRestartsTheSystem) {
    Box2dBody* boat = mover("boat", V2f(0.0f, 0.0f));
    ParticleSystem::Def def = particleDef();
    def.lifetime = 1.0f;
    def.emissionRate = 30.0f;
    ParticleSystem* system = attach<ParticleSystem>(Node::create("trail", Symbol()), def);
    LifetimeAffector::Def life;
    life.nodeName = Symbol("boat");
    // At rest the speed maps to the 1 s the system already has, so the affector changes nothing
    // during the first half second. Only the later jump to speed 1 asks for 10 s.
    life.lifetimeRange = V2f(1.0f, 10.0f);
    attach<LifetimeAffector>(system->getNode(), life);
    run(0.5);
    // The check after the restart allows at most 3 particles, which proves nothing unless clearly
    // more were alive before.
    ASSERT_GT(system->particleCount(), 5);
    const TUL::u32 slots = system->slotCount();
    boat->setVelocity(V2f(1.0f, 0.0f));
    frame();
    EXPECT_FLOAT_EQ(10.0f, system->lifetime());
    EXPECT_EQ(ParticleSystem::maxQuota, system->quota());
    EXPECT_GT(system->slotCount(), slots);
    // Restarted: only what this frame's last steps spawned is alive.
    EXPECT_LE(system->particleCount(), 3);
}

// A followed body whose node is destroyed while the effect lives: the
// affectors hold it by handle, so the next frames skip their step instead
// of reading the freed body or a newcomer in its slot.
TEST_F(BodyAffectorTest, AFollowedBodyThatDiesCountsAsNone) {
    Box2dBody* boat = mover("boat", V2f(0.5f, 0.0f));
    ParticleSystem* system = trail();
    EmissionRateAffector::Def rate;
    rate.nodeName = Symbol("boat");
    rate.emissionRateRange = V2f(0.0f, 10.0f);
    auto* rater = attach<EmissionRateAffector>(system->getNode(), rate);
    LifetimeAffector::Def life;
    life.nodeName = Symbol("boat");
    life.lifetimeRange = V2f(2.0f, 4.0f);
    auto* lifer = attach<LifetimeAffector>(system->getNode(), life);
    ParticleSystem* wakeSystem = wake();
    auto* follow = follower(wakeSystem, "boat");
    frame();
    // Speed 0.5 is halfway through the default range: half of 0 to 10 is 5, and half of 2 to 4 is
    // 3. These values must survive the death of the body.
    ASSERT_FLOAT_EQ(5.0f, system->emissionRate());
    ASSERT_FLOAT_EQ(3.0f, system->lifetime());
    ASSERT_EQ(V2f(0.5f, 0.0f), wakeSystem->particles()[0].velocity);

    Node::destroy(boat->getNode(), false);
    frame();
    // The handles no longer resolve although no affector was told of the destruction. Losing the
    // body does not reset the system either: rate, lifetime and velocities keep their last values.
    EXPECT_EQ(nullptr, rater->body());
    EXPECT_EQ(nullptr, lifer->body());
    EXPECT_EQ(nullptr, follow->body());
    // A new body takes the freed slot and moves fast: nobody follows it.
    Box2dBody* newcomer = mover("newcomer", V2f(0.0f, 1.0f));
    frame();
    // If a stale handle reached the newcomer, its speed of 1 would give a rate of 10 and a
    // lifetime of 4, and the particles would move at (0, 1). They are still young enough to take a
    // new velocity, since the held-still system does not age them.
    EXPECT_FLOAT_EQ(5.0f, system->emissionRate());
    EXPECT_FLOAT_EQ(3.0f, system->lifetime());
    EXPECT_EQ(V2f(0.5f, 0.0f), wakeSystem->particles()[0].velocity);
    EXPECT_NE(newcomer, follow->body());
}

// Below the speed threshold the direction counts as (0, -1) with length 1, so factor 2 writes (0,
// -2) at -90 degrees. With a threshold of 0 a resting body is not below it and its zero velocity
// is used as it is. The angle is taken before the factor applies, which is why factor 0 still
// gives 90.
TEST_F(BodyAffectorTest, YoungParticlesTakeTheBodysVelocityAndItsAngle) {
    struct Row {
        const char* what;
        V2f velocity;
        f32 rotateBy;
        f32 factor;
        f32 speedThreshold;
        V2f written;
        f32 rotation;
    } rows[] = {
        {"moving", V2f(3.0f, 4.0f), 0.0f, 1.0f, 0.1f, V2f(3.0f, 4.0f), 53.130104f},
        {"at rest counts as straight down", V2f(0.0f, 0.0f), 0.0f, 2.0f, 0.1f, V2f(0.0f, -2.0f), -90.0f},
        {"at rest without a threshold stops them", V2f(0.0f, 0.0f), 0.0f, 1.0f, 0.0f, V2f(0.0f, 0.0f), 0.0f},
        {"turned a quarter", V2f(1.0f, 0.0f), 90.0f, 1.0f, 0.1f, V2f(0.0f, 1.0f), 90.0f},
        {"factor 0 keeps the angle", V2f(0.0f, 2.0f), 0.0f, 0.0f, 0.1f, V2f(0.0f, 0.0f), 90.0f},
    };
    Box2dBody* boat = mover("boat", V2f(0.0f, 0.0f));
    ParticleSystem* system = wake();
    Particle* p = system->particles();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LinearVelocityAffector::Def def;
        def.rotateVelocityBy = row.rotateBy;
        def.forceFactor = row.factor;
        def.speedThreshold = row.speedThreshold;
        auto* follow = follower(system, "boat", def);
        boat->setVelocity(row.velocity);
        // The two ages lie on either side of the limit: 0.05 s is young, while exactly 0.1 s is
        // not, so the comparison is strict. The second particle has to keep both its velocity and
        // its rotation.
        p[0].age = 0.05f;
        p[1].age = 0.1f;
        p[0].velocity = p[1].velocity = V2f(9.0f, 9.0f);
        p[0].rotation = p[1].rotation = 33.0f;
        frame();
        EXPECT_NEAR(row.written.x, p[0].velocity.x, 1e-5f);
        EXPECT_NEAR(row.written.y, p[0].velocity.y, 1e-5f);
        EXPECT_NEAR(row.rotation, p[0].rotation, 1e-4f);
        EXPECT_EQ(V2f(9.0f, 9.0f), p[1].velocity);
        EXPECT_EQ(33.0f, p[1].rotation);
        system->getNode()->removeComponent(follow, true);
    }
}

TEST_F(BodyAffectorTest, LinearVelocityLeavesParticlesAloneWhenItShould) {
    mover("boat", V2f(3.0f, 4.0f));
    ParticleSystem* system = wake();
    Particle& p = system->particles()[0];
    p.age = 0.0f;
    p.velocity = V2f(9.0f, 9.0f);
    LinearVelocityAffector::Def def;
    // With a threshold of 0 even a particle of age 0 is not younger than the limit, so this value
    // switches the affector off.
    def.influenceAgeThreshold = 0.0f;
    auto* follow = follower(system, "boat", def);
    frame();
    EXPECT_EQ(V2f(9.0f, 9.0f), p.velocity);

    // Raised again so that the particle would be influenced, which leaves the camera flag as the
    // only thing that holds the affector back.
    follow->influenceAgeThreshold = 0.1f;
    system->visibleToCamera = false;
    frame();
    EXPECT_EQ(V2f(9.0f, 9.0f), p.velocity);

    // No body: nothing either.
    system->visibleToCamera = true;
    auto* lost = follower(system, "nobody");
    EXPECT_EQ(nullptr, lost->body());
    // Removed before the frame: this one still follows the boat and would now write (3, 4), hiding
    // what the affector without a body does.
    system->getNode()->removeComponent(follow, true);
    frame();
    EXPECT_EQ(V2f(9.0f, 9.0f), p.velocity);
}

TEST_F(BodyAffectorTest, ARenamedFollowSwitchesBodiesAtOnce) {
    Box2dBody* boat = mover("boat", V2f(3.0f, 4.0f));
    Box2dBody* raft = mover("raft", V2f(-1.0f, 0.0f));
    ParticleSystem* system = wake();
    auto* follow = follower(system, "boat");
    EXPECT_EQ(boat, follow->body());
    const Symbol raftName("raft");
    // Unlike the rate affector's nodeName, this property looks up the body as it is written, so
    // the raft is in place before any frame runs.
    ASSERT_TRUE(system->getNode()->setComponentProperty("LinearVelocityAffector", "followNodeName", &raftName));
    EXPECT_EQ(raft, follow->body());
    frame();
    EXPECT_EQ(V2f(-1.0f, 0.0f), system->particles()[0].velocity);
    // A name that finds no node keeps the body there was.
    follow->setFollowNodeName(Symbol("nowhere"));
    // The stored name and the bound body can differ after a failed lookup: the name is the new
    // one, the body still the raft.
    EXPECT_EQ(Symbol("nowhere"), follow->followNodeName());
    EXPECT_EQ(raft, follow->body());
    // A Def applied again binds again.
    LinearVelocityAffector::Def back;
    back.followNodeName = Symbol("boat");
    // Reading a Def runs the same lookup as the setter, so the boat is bound again without a frame
    // and without attaching the affector anew.
    follow->readDef(&back, true);
    EXPECT_EQ(boat, follow->body());
}

} // namespace
} // namespace KestraneTest
