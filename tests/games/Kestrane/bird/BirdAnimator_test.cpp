// The bird's animator on a real bird (body, pilot, flight, fold, state
// machine, animation controller) in a stepped world: the flap measured on a
// bundle of wing animations and its three phases handed to the state
// machine, mirroring, bending, contrails, fire and effects.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "BirdBodyTestSupport.h"
#include "Kestrane/GameState.h"
#include "Kestrane/bird/BirdAnimator.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/animation/AnimationController.h"
#include "components/animation/PropertyAnimator.h"
#include "components/animation/TransformationAnimator.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/particlesystems/ParticleRenderers.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/particlesystems/SizeAffectors.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/stateMachine/StateMachine.h"
#include "resources/AnimationManager.h"
#include "support/TempDir.h"

namespace KestraneTest {
namespace {

using TUL::f32;
using TUL::u32;
using TUL::V2f;
using TulvarGames::BirdAnimator;

constexpr f32 pi = 3.14159265358979f;

// What the test bird carries of the animator's world.
struct AnimatedBirdParts {
    // Frames of the build-up, stroke and finish animations (none for 0).
    u32 buildup = 6, stroke = 6, finish = 12;
    // When set, the three length tracks go on the bird's own node and a property animator named
    // "animationLengthMarker" is added to play them. When cleared, only the front wing's tracks
    // remain to measure the flap by.
    bool marker = true;
    // Names both the created animation and the controller's bundle. The two must stay equal, or
    // the controller would look for tracks in a bundle that was never made.
    std::string bundle = "testBird";
    // Adds head, neck, legs and feet, each with an animator and a revolute joint. Tests that call
    // partAnimator() or partJoint() need it.
    bool limbs = false;
    // Adds the fire and ice nodes and a capacitor. Without it the bird's effects pointer stays
    // null.
    bool effects = false;
    // characterID below is read only when this is set; otherwise no playable character is added.
    bool characterSlot = false;
    u32 characterID = 0;
    // Hinges on both ragdoll wings with these limits (their angle is 0:
    // no Box2D joint is made).
    bool ragdollJoints = false;
    // Used only together with ragdollJoints. With the angle at 0, these limits alone decide how
    // far along its range the joint stands: -0.2 and 0.6 put it at 0.2 / 0.8, a quarter.
    f32 ragdollLower = 0.0f, ragdollUpper = 0.0f;
};

// Borrowed pointers to one built bird. Nothing here owns or frees; after Node::destroyAll() every
// pointer in it dangles, so tests that build several birds take a fresh struct for each one.
struct AnimatedBird : BodyBird {
    // Hides the base struct's member of the same name, which holds the bird's physics animator.
    // Code that wants that one must write BodyBird::animator.
    BirdAnimator* animator = nullptr;
    TUL::AnimationController* controller = nullptr;
    // Null when the parts ask for no marker.
    TUL::PropertyAnimator* marker = nullptr;
    TUL::Node* wingFront = nullptr;
    TUL::Node* wingBack = nullptr;
    TUL::Node* effects = nullptr;
    // Every wing, blur and ragdoll animator.
    std::vector<TUL::NodeAnimator*> flapping;
    // Indexed by BirdAnimator::Front and BirdAnimator::Back. The body's own contrail is kept in
    // the fixture instead.
    TUL::ParticleSystem* contrails[2] = {nullptr, nullptr};

    // Forces a state by name, without the input that would normally lead there. Tests use it to
    // check what entering a state does, and read the result without a tick in between.
    void enter(const char* state) const { machine->stateMachine()->changeState(TUL::Symbol(state)); }
};

// Builds birds for the tests and puts back the globals they touch. A test calls animatedBird(),
// then either lets the world run through reachState() and tickUntil(), or forces a state with
// enter() and calls the animator's update() by hand, so that physics cannot move the bird between
// set-up and check.
class BirdAnimatorTest : public BirdBodyFixture {
protected:
    void SetUp() override {
        BirdBodyFixture::SetUp();
        TUL::AnimationManager::instance().setBundleFolders(folder.path(), folder.path());
        // The player slots are globals that outlive a test, so they are copied here and written
        // back in TearDown().
        for (u32 i = 0; i < TulvarGames::playerSlotCount; ++i) savedSlots[i] = TulvarGames::playerSlots[i];
    }
    void TearDown() override {
        // Nodes go before the animations: their animators may still point at tracks that clear()
        // is about to drop. The tests that build one bird per row keep the same order.
        TUL::Node::destroyAll();
        TUL::AnimationManager::instance().clear();
        TUL::AnimationManager::instance().setBundleFolders("", "");
        for (u32 i = 0; i < TulvarGames::playerSlotCount; ++i) TulvarGames::playerSlots[i] = savedSlots[i];
        BirdBodyFixture::TearDown();
    }

    static TUL::Node* child(const char* name, TUL::Node* parent) {
        TUL::Node* node = TUL::Node::create(name, TUL::Symbol());
        parent->addChild(node->handle());
        // Must follow addChild(), because the node's place in the tree has only just changed.
        refreshPaths(node);
        return node;
    }
    // One track of the bundle, keyframes at 0 and `frames`, at 30 per second.
    static void track(TUL::Animation* bundle, const char* state, const char* node, const char* animatorName,
                      u32 frames) {
        // No frames means no track at all, not an empty one, so the state is missing from the
        // bundle. The tests without flap animations rely on this.
        if (frames == 0) return;
        TUL::Animation::Definition definition;
        definition.type = TUL::AnimationType::Property;
        definition.frameRate = 30.0f;
        definition.state = TUL::FixedSymbol(state);
        definition.nodeName = TUL::FixedSymbol(node);
        definition.animatorName = TUL::FixedSymbol(animatorName);
        // Two keyframes are enough, as only the length matters: the last index is the frame count,
        // so 6 frames at 30 per second last 0.2 s at normal speed.
        for (TUL::i32 index : {0, static_cast<TUL::i32>(frames)}) {
            TUL::Animation::Keyframe keyframe = TUL::Animation::defaultKeyframe(TUL::AnimationType::Property);
            keyframe.index = index;
            definition.keyframes.push_back(keyframe);
        }
        TUL::Animation* made = TUL::AnimationManager::instance().createBundleEntry(*bundle, definition);
        // A failed ASSERT returns from this helper only, and needs it to return void. The caller
        // carries on with a bundle that lacks the track.
        ASSERT_NE(made, nullptr);
        // Files the track under state, node name and type. The marker's and the wing's tracks
        // share state and type, and are told apart by the node name.
        bundle->entries[made->state][made->nodeName][made->type].push_back(made);
    }

    // Creates the bundle first, then the nodes and their components, and only then runs the init
    // stages, so that whatever a component looks up during set-up already exists. The animation
    // manager must not still hold a bundle of the same name, which is why tests clear it between
    // birds.
    AnimatedBird animatedBird(const AnimatedBirdParts& parts = AnimatedBirdParts()) {
        AnimatedBird b;
        // The bundle of the wings: the marker's tracks and the front wing's.
        TUL::Animation::Definition bundleDefinition;
        bundleDefinition.bundle = TUL::FixedSymbol(parts.bundle.c_str());
        TUL::Animation* bundle =
            TUL::AnimationManager::instance().create(TUL::FixedSymbol(parts.bundle.c_str()), bundleDefinition);
        // Order matters: each name is paired by index with the frame count in the next array.
        const char* states[3] = {"buildupFlap", "doTheFlap", "finishFlap"};
        const u32 frames[3] = {parts.buildup, parts.stroke, parts.finish};
        for (int i = 0; i < 3; ++i) {
            // An empty node name with an animator name addresses an animator on the bird's own
            // node. The wing's track below does the reverse: it names the node and leaves the
            // animator open.
            if (parts.marker) track(bundle, states[i], "", "animationLengthMarker", frames[i]);
            track(bundle, states[i], "wingFront", "", frames[i]);
        }

        b.body = makeBody("bird", V2f(0.0f, 50.0f), V2f(0.5f, 0.5f));
        b.node = b.body->getNode();
        b.body->setSavedGravityScale(0.0f);
        // Box2D stops simulating a body that has been at rest for a while. A bird told to hover or
        // start from rest would then no longer react.
        b.body->setAllowSleep(false);
        // Collects every component in creation order, for the init stages at the end.
        std::vector<TUL::Component*> made;

        b.wingFront = child("wingFront", b.node);
        b.wingBack = child("wingBack", b.node);
        // This order fixes the indices in flapping: 0 front wing, 1 back wing, 2 and 3 their
        // blurs, then 4 the back and 5 the front ragdoll. Tests use 0 and 1 directly, so new
        // animators belong at the end.
        for (TUL::Node* wing : {b.wingFront, b.wingBack, child("wingFrontBlur", b.node), child("wingBackBlur", b.node)})
            b.flapping.push_back(part<TUL::PropertyAnimator>(wing, TUL::PropertyAnimator::Def(), made));
        for (const char* name : {"wingBackRagdoll", "wingFrontRagdoll"}) {
            TUL::Node* ragdoll = child(name, b.node);
            b.flapping.push_back(part<TUL::PhysicsAnimator>(ragdoll, TUL::PhysicsAnimator::Def(), made));
            if (parts.ragdollJoints) {
                TUL::Box2dRevoluteJoint::Def hinge;
                hinge.lowerLimit = parts.ragdollLower;
                hinge.upperLimit = parts.ragdollUpper;
                // Swallows whatever is printed while the joint is made; the text is thrown away.
                // Googletest allows one stdout capture at a time, so each start needs its matching
                // GetCapturedStdout() before the next.
                testing::internal::CaptureStdout();
                part<TUL::Box2dRevoluteJoint>(ragdoll, hinge, made);
                testing::internal::GetCapturedStdout();
            }
        }
        b.contrails[BirdAnimator::Front] =
            part<TUL::ParticleSystem>(child("contrail", b.wingFront), TUL::ParticleSystem::Def(), made);
        b.contrails[BirdAnimator::Back] =
            part<TUL::ParticleSystem>(child("contrail", b.wingBack), TUL::ParticleSystem::Def(), made);
        bodyContrail = part<TUL::ParticleSystem>(child("bodyContrail", b.node), TUL::ParticleSystem::Def(), made);
        if (parts.limbs) {
            const char* names[BirdAnimator::PartCount] = {"head",    "neck",     "legBack",
                                                         "legFront", "footBack", "footFront"};
            // The names must stand in the order of BirdAnimator::Part, since tests turn the same
            // index into a Part to fetch the animator and joint.
            for (u32 i = 0; i < BirdAnimator::PartCount; ++i) {
                // The head hangs deeper: parts are found at any depth.
                TUL::Node* node = child(names[i], i == 0 ? child("headHolder", b.node) : b.node);
                if (i == 0)
                    part<TUL::PhysicsAnimator>(node, TUL::PhysicsAnimator::Def(), made);
                else
                    part<TUL::TransformationAnimator>(node, TUL::TransformationAnimator::Def(), made);
                TUL::Box2dRevoluteJoint::Def joint;
                // Every part gets its own limits, from -0.3 and 0.2 for the head to -0.8 and 0.7
                // for the front foot. A part that bent by another part's joint would therefore
                // miss its expected target.
                joint.lowerLimit = -0.3f - 0.1f * static_cast<f32>(i);
                joint.upperLimit = 0.2f + 0.1f * static_cast<f32>(i);
                testing::internal::CaptureStdout();
                part<TUL::Box2dRevoluteJoint>(node, joint, made);
                testing::internal::GetCapturedStdout();
            }
        }
        if (parts.effects) {
            b.effects = child("dynamicEffects", b.node);
            // The fire is split over two nodes: the sprite sits on "fireEffect", the particles and
            // their size affector on its child "fire". The ice below has everything on one node,
            // so switching an effect must cover both layouts.
            TUL::Node* fire = child("fireEffect", b.effects);
            TUL::Node* flames = child("fire", fire);
            part<TUL::ParticleSystem>(flames, TUL::ParticleSystem::Def(), made);
            part<TUL::SizeAffector>(flames, TUL::SizeAffector::Def(), made);
            part<TUL::SpriteRenderer>(fire, TUL::SpriteRenderer::Def(), made);
            TUL::Node* ice = child("iceEffect", b.effects);
            part<TUL::ParticleSystem>(ice, TUL::ParticleSystem::Def(), made);
            part<TUL::SpriteRenderer>(ice, TUL::SpriteRenderer::Def(), made);
            part<TUL::ParticleRenderer>(ice, TUL::ParticleRenderer::Def(), made);
            TUL::Capacitor::Def capacitor;
            // With a capacity of 1, a charge of 0.5 set by a test is half full.
            capacitor.capacity = 1.0f;
            capacitor.unchargeSpeed = 0.0f;
            b.capacitor = part<TUL::Capacitor>(b.node, capacitor, made);
        }
        if (parts.characterSlot) {
            TulvarGames::PlayableCharacter::Def character;
            character.characterID = parts.characterID;
            // The alpha of 1 is deliberate input: the contrails must take the red, green and blue
            // but start with alpha 0.
            character.color = TUL::color4f(0.2f, 0.4f, 0.6f, 1.0f);
            testing::internal::CaptureStdout();
            part<TulvarGames::PlayableCharacter>(b.node, character, made);
            testing::internal::GetCapturedStdout();
        }

        b.pilot = part<TulvarGames::Pilot>(b.node, TulvarGames::Pilot::Def(), made);
        // The qualified name is needed, because plain b.animator is the BirdAnimator created
        // further down.
        b.BodyBird::animator = part<TUL::PhysicsAnimator>(b.node, TUL::PhysicsAnimator::Def(), made);
        b.collision = part<TulvarGames::BirdCollision>(b.node, TulvarGames::BirdCollision::Def(), made);
        b.fold = part<TulvarGames::BirdFoldMovement>(b.node, TulvarGames::BirdFoldMovement::Def(), made);
        b.flight = part<TulvarGames::BirdFlyingMovement>(b.node, TulvarGames::BirdFlyingMovement::Def(), made);
        b.machine = part<TulvarGames::BirdStateMachine>(b.node, TulvarGames::BirdStateMachine::Def(), made);
        TUL::AnimationController::Def controller;
        // Ties the controller to the bundle created at the top of this function.
        controller.bundleName = TUL::Symbol(parts.bundle.c_str());
        b.controller = part<TUL::AnimationController>(b.node, controller, made);
        if (parts.marker) {
            TUL::PropertyAnimator::Def marker;
            marker.name = TUL::Symbol("animationLengthMarker");
            b.marker = part<TUL::PropertyAnimator>(b.node, marker, made);
        }
        BirdAnimator::Def animator;
        // Sprite-based wings are left alone by the wing sync, so the tests of wing movement need
        // this off.
        animator.spriteBased = false;
        b.animator = part<BirdAnimator>(b.node, animator, made);
        // The stage loop is the outer one: all components finish stage 2 before any enters stage
        // 3. Swapping the loops would let an early component reach stage 4 while later ones are
        // still uninitialised.
        for (u32 stage : {2u, 3u, 4u})
            for (TUL::Component* component : made) component->setInitStage(stage);
        return b;
    }

    // Frames, each ended by the task pass, until the bird is in the state
    // (at most two seconds).
    bool reachState(const BodyBird& b, const char* state) {
        for (int i = 0; i < 120; ++i) {
            if (b.state() == state) return true;
            tick();
        }
        // Looks once more, because the last tick of the loop may have brought the state.
        return b.state() == state;
    }
    // Polls before each tick, so a condition that already holds costs no time. It gives up after
    // 120 ticks and returns false, so the caller must check the result.
    bool tickUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 120; ++i) {
            if (done()) return true;
            tick();
        }
        return done();
    }

    TempDir folder;
    TulvarGames::PlayerSlot savedSlots[TulvarGames::playerSlotCount];
    // Belongs to the bird built last: each call of animatedBird() overwrites it, and it dangles
    // once the nodes are destroyed.
    TUL::ParticleSystem* bodyContrail = nullptr;
};

// ---- The flap ------------------------------------------------------------------------

TEST_F(BirdAnimatorTest, RegistersInTheMotionAndAnimationPhasesWithItsProperties) {
    u32 mask = 0;
    // The table is walked entry by entry because one component type can appear under several
    // phases. Or-ing them gives 516 = 512 + 4, so the animator must be in exactly those two phases
    // and no other.
    for (const auto& [phase, entry] : TUL::ComponentManager::phaseTable())
        if (entry.typeId == BirdAnimator::s_componentType.id) mask |= phase;
    EXPECT_EQ(mask, 516u);
    TUL::PropertyManager& properties = TUL::PropertyManager::instance();
    // Each name must exist twice, on the definition and on the live component.
    for (const char* name : {"successfulFlapDelayFactor", "nosediveFactor", "flyBendFactor", "flipThreshold",
                             "spriteBased", "syncWingsToPhysics", "resetSyncWingsOnStateChange",
                             "alwaysShowBodyContrail"}) {
        EXPECT_NE(properties.findProperty("BirdAnimator::Def", name), nullptr) << name;
        EXPECT_NE(properties.findProperty("BirdAnimator", name), nullptr) << name;
    }
    // The flags differ by use: wing sync and burning are not serialised, while showAllEffects is.
    // "show" can be set but not read back as a property, and "goldify" is a callback, not a value.
    EXPECT_FALSE(properties.findProperty("BirdAnimator::Def", "syncWingsToPhysics")->serialisable);
    EXPECT_TRUE(properties.findProperty("BirdAnimator", "show")->writeOnly);
    EXPECT_TRUE(properties.findProperty("BirdAnimator", "showAllEffects")->serialisable);
    EXPECT_TRUE(properties.findProperty("BirdAnimator", "goldify")->isCallback());
    EXPECT_FALSE(properties.findProperty("BirdAnimator", "isBurning")->serialisable);
}

TEST_F(BirdAnimatorTest, AFlapFromRestRunsItsThreePhasesScaledToTheFlightsFlapDuration) {
    AnimatedBird b = animatedBird();
    // The sum of the three tracks, 6 + 6 + 12. The stroke's own 6 frames are its quarter of the
    // flap.
    EXPECT_EQ(b.animator->flapFrames(), 24u);
    EXPECT_EQ(b.animator->doTheFlapFrames(), 6u);
    ASSERT_EQ(b.animator->marker(), b.marker);
    // A weak steer and a small impulse: the bird stays far below its top
    // speed and so in "fly".
    b.flight->setSavedImpulse(10.0f);
    b.steer(V2f(0.1f, 0.0f));
    // A slow bird flutters.
    ASSERT_TRUE(reachState(b, "flutter"));

    std::vector<std::string> states;
    f32 flewAt = -1.0f;
    // Registered after "flutter" was reached, so the first recorded state is the flap's build-up.
    // Only the first "fly" sets flewAt; later ones must not move the measured end.
    onEvent(b.node, "stateChanged", [&](void*) {
        states.push_back(b.state());
        if (b.state() == "fly" && flewAt < 0.0f) flewAt = engine.currentTime();
    });
    // Taken before the pilot flaps, so the measured time includes the frames needed to notice the
    // input.
    const f32 start = engine.currentTime();
    b.body->setVelocity(V2f(0.0f, 0.0f));
    b.pilot->setFlapping(true);
    // Checked first because every number below is derived from it.
    ASSERT_FLOAT_EQ(b.flight->flapDuration(), 0.3f);

    ASSERT_TRUE(reachState(b, "buildupFlap"));
    // The whole flap must fit the flight's duration: 24 frames in 0.3 s is 80 frames per second,
    // and over the tracks' 30 per second that gives a speed of about 2.67.
    const f32 expectedSpeed = 24.0f / 0.3f / 30.0f;
    EXPECT_NEAR(b.animator->animationSpeed(), expectedSpeed, 1e-4f);
    ASSERT_EQ(b.flapping.size(), 6u);
    for (const TUL::NodeAnimator* a : b.flapping) EXPECT_NEAR(a->speed, expectedSpeed, 1e-4f);

    ASSERT_TRUE(reachState(b, "doTheFlap"));
    // This is 2.5 times the stroke's own 0.075 s, so the delay is much longer than the stroke
    // itself.
    EXPECT_NEAR(b.animator->flapDelay(), 0.1875f, 1e-5f);
    const f32 strokeStart = engine.currentTime();
    EXPECT_FLOAT_EQ(b.contrails[0]->color.a, 0.0f);
    // The contrails are not there when the stroke begins, so the test waits for the first frame
    // that shows them.
    ASSERT_TRUE(tickUntil([&] { return b.contrails[0]->color.a > 0.0f; }));
    // The contrails appear one stroke length in: 6 of 24 frames of 0.3 s is 0.075 s. A task runs
    // at the first frame end past its time, hence the tolerance of one frame.
    EXPECT_NEAR(engine.currentTime() - strokeStart, 0.075f, 1.0f / 60.0f + 1e-4f);
    EXPECT_FLOAT_EQ(b.contrails[0]->color.a, 0.3f);
    EXPECT_FLOAT_EQ(b.contrails[1]->color.a, 0.3f);

    ASSERT_TRUE(reachState(b, "finishFlap"));
    EXPECT_FLOAT_EQ(b.contrails[0]->color.a, 0.0f) << "gone when the stroke ends";
    EXPECT_NEAR(b.flapping.front()->speed, expectedSpeed, 1e-4f);
    ASSERT_TRUE(tickUntil([&] { return flewAt >= 0.0f; }));
    const std::vector<std::string> expected = {"buildupFlap", "doTheFlap", "finishFlap", "fly"};
    // Must be an ASSERT: the comparison below takes begin() + 4, which is invalid on a shorter
    // list. States after the fourth are not checked, as the bird may already have moved on.
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(states.begin(), states.begin() + 4), expected);
    // The phases last 0.3 s together, and the stroke waits its delay. Each
    // hand-over costs frames on top: the marker is seen idle in the frame
    // after it ended (the animator's pool runs before the animators' in the
    // per-frame phase), the machine moves in the next frame's step, and the
    // stroke's task runs at the end of the first frame past its time. With
    // frames of 1/60 s that is at most ten frames over the whole flap.
    const f32 took = flewAt - start;
    // The bounds come to 0.4875 s and about 0.654 s. Less would mean the stroke's delay was
    // skipped.
    EXPECT_GE(took, 0.3f + 0.1875f - 1e-4f);
    EXPECT_LE(took, 0.3f + 0.1875f + 10.0f / 60.0f + 1e-4f);
}

TEST_F(BirdAnimatorTest, WithoutAMarkerTheFrontWingMeasuresAndEndsTheFlap) {
    AnimatedBirdParts parts;
    parts.marker = false;
    AnimatedBird b = animatedBird(parts);
    EXPECT_EQ(b.animator->flapFrames(), 24u) << "measured on testBird.wingFront.any.<phase>.Property";
    // The first of the flapping animators is the front wing's, which here takes over the marker's
    // role of telling when a phase has ended.
    ASSERT_EQ(b.animator->marker(), b.flapping.front());
    b.flight->setSavedImpulse(10.0f);
    b.steer(V2f(0.1f, 0.0f));
    std::vector<std::string> states;
    onEvent(b.node, "stateChanged", [&](void*) { states.push_back(b.state()); });
    b.pilot->setFlapping(true);
    ASSERT_TRUE(reachState(b, "doTheFlap"));
    // Searches the recorded states, not the current one, so a short stay in "fly" between two
    // polls still counts.
    EXPECT_TRUE(tickUntil([&] { return std::find(states.begin(), states.end(), "fly") != states.end(); }));
}

TEST_F(BirdAnimatorTest, FlapLengthsAndNamesAreKeptWhole) {
    const struct {
        const char* what;
        u32 frames;
        std::size_t nameLength;
        u32 expectedFrames;
    } rows[] = {
        // Three phases of 100 frames: 300, not a byte's 44.
        {"long phases", 100, 8, 300},
        // A bundle name longer than any fixed buffer still finds its tracks.
        {"long bundle name", 8, 600, 24},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        AnimatedBirdParts parts;
        // All three phases get the same length, so the expected total is three times the row's
        // frames.
        parts.buildup = parts.stroke = parts.finish = row.frames;
        parts.bundle = std::string(row.nameLength, 'b');
        AnimatedBird b = animatedBird(parts);
        EXPECT_EQ(b.animator->flapFrames(), row.expectedFrames);
        b.steer(V2f(1.0f, 0.0f));
        b.pilot->setFlapping(true);
        ASSERT_TRUE(reachState(b, "buildupFlap"));
        // For 300 frames this is 300 / 0.3 / 30, about 33.3; for 24 frames about 2.67. A total cut
        // to fewer bits would show up here as a bird flapping too slowly.
        EXPECT_NEAR(b.animator->animationSpeed(), static_cast<f32>(row.expectedFrames) / 0.3f / 30.0f, 1e-3f);
        // The next row needs an empty world and an empty animation manager; nodes go first, as in
        // TearDown().
        TUL::Node::destroyAll();
        TUL::AnimationManager::instance().clear();
    }
}

TEST_F(BirdAnimatorTest, WithoutFlapAnimationsOrAFlapNothingIsDividedByZero) {
    AnimatedBirdParts parts;
    // With zero frames no track is created, so the bundle exists but has no entries.
    parts.buildup = parts.stroke = parts.finish = 0;
    AnimatedBird b = animatedBird(parts);
    EXPECT_EQ(b.animator->flapFrames(), 0u);
    b.steer(V2f(1.0f, 0.0f));
    ASSERT_TRUE(reachState(b, "fly"));

    // "buildupFlap" by name before any flap: no duration, the wings keep
    // their speed.
    for (TUL::NodeAnimator* a : b.flapping) a->speed = 1.0f;
    // Forced by name with no flap begun, so there is no duration to divide the frames by. The
    // speed of 1 set just before makes any write visible.
    b.enter("buildupFlap");
    for (const TUL::NodeAnimator* a : b.flapping) EXPECT_FLOAT_EQ(a->speed, 1.0f);
    // A stroke with no flap behind it waits nothing and shows no contrails.
    b.enter("doTheFlap");
    EXPECT_FLOAT_EQ(b.animator->flapDelay(), 0.0f);
    // Without a flap, no task may be left behind that would show the contrails later.
    EXPECT_FALSE(TUL::TaskManager::instance().isScheduled(b.animator->contrailTask()));
    b.enter("fly");

    // A real flap without animations: speed 0, a stroke of no time.
    b.pilot->setFlapping(true);
    // Now there is a duration but no frames: 0 / 0.3 / 30 gives speed 0 for every wing animator.
    b.enter("buildupFlap");
    for (const TUL::NodeAnimator* a : b.flapping) EXPECT_FLOAT_EQ(a->speed, 0.0f);
    b.enter("doTheFlap");
    // The stroke's share would be 0 of 0 frames, which as a plain float division is NaN, not 0.
    EXPECT_FLOAT_EQ(b.animator->flapDelay(), 0.0f);
    EXPECT_TRUE(std::isfinite(b.animator->flapDelay()));
    // A stroke of no length makes the contrail task due at once, so a single tick is enough to run
    // it.
    tick();
    EXPECT_FLOAT_EQ(b.contrails[0]->color.a, 0.3f) << "the contrail task ran at once";
}

// ---- Mirroring ---------------------------------------------------------------------------

TEST_F(BirdAnimatorTest, MirroringFollowsTheSteeringWithTheFlipThreshold) {
    AnimatedBird b = animatedBird();
    b.steer(V2f(1.0f, 0.0f));
    ASSERT_TRUE(reachState(b, "fly"));
    // Rows come in pairs around the threshold. Steering left unmirrored flips at 136 degrees but
    // not at 134, on either side of zero; mirrored, the test is made from the other side, so 44
    // flips and 46 does not. A direction of zero behaves like steering right. With the pilot off
    // nothing flips, whatever the angle.
    const struct {
        V2f direction;
        bool pilotOn;
        bool mirrored;
        f32 degrees;
        bool flips;
    } rows[] = {
        {{-1.0f, 0.0f}, true, false, 136.0f, true},  {{-1.0f, 0.0f}, true, false, 134.0f, false},
        {{-1.0f, 0.0f}, true, false, -136.0f, true}, {{1.0f, 0.0f}, true, true, 44.0f, true},
        {{1.0f, 0.0f}, true, true, 46.0f, false},    {{0.0f, 0.0f}, true, true, 44.0f, true},
        {{-1.0f, 0.0f}, false, false, 170.0f, false}, {{1.0f, 0.0f}, false, true, 0.0f, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.direction.x << " " << row.degrees << " mirrored " << row.mirrored);
        // Ends the flip a previous row may have started; otherwise flipTarget would still be set
        // and a row that expects no flip would fail.
        b.controller->finishFlip();
        b.node->setScale(V2f(row.mirrored ? -1.0f : 1.0f, 1.0f));
        b.node->setRotation(row.degrees * pi / 180.0f);
        b.pilot->setEnabled(row.pilotOn);
        b.pilot->setDirection(row.direction);
        // Called directly instead of through tick(), so the flight cannot turn the bird away from
        // the row's angle first.
        b.animator->update(TUL::UpdatePhase::FrameAnimation);
        // A non-zero flipTarget means a flip is under way.
        EXPECT_EQ(b.controller->flipTarget != 0.0f, row.flips);
    }
}

// ---- Bending ------------------------------------------------------------------------------

TEST_F(BirdAnimatorTest, InFlightHeadAndNeckBendTowardTheSteeringAndTheLimbsTheOtherWay) {
    AnimatedBirdParts parts;
    parts.limbs = true;
    AnimatedBird b = animatedBird(parts);
    // Steering straight up with the bird level asks for a turn of about 1.57 radians, more than
    // the bend takes into account.
    b.steer(V2f(0.0f, 1.0f));
    b.enter("fly");
    b.node->setRotation(0.0f);
    b.animator->update(TUL::UpdatePhase::FixedMotion);
    for (u32 i = 0; i < BirdAnimator::PartCount; ++i) {
        const auto part = static_cast<BirdAnimator::Part>(i);
        SCOPED_TRACE(i);
        TUL::NodeAnimator* animator = b.animator->partAnimator(part);
        const TUL::Box2dRevoluteJoint* joint = b.animator->partJoint(part);
        ASSERT_NE(animator, nullptr);
        ASSERT_NE(joint, nullptr);
        EXPECT_TRUE(animator->isRemoteControlled());
        // Head and neck are the first two parts and bend toward their upper limit, the limbs
        // toward the lower.
        const f32 limit = i <= BirdAnimator::Neck ? joint->upperLimit() : joint->lowerLimit();
        // The large turn counts as 1 and is then doubled: the head's upper limit of 0.2 gives 0.4,
        // the back leg's lower limit of -0.5 gives -1.0. The target may thus go beyond the joint's
        // limit.
        EXPECT_NEAR(animator->startPose.target(), limit * 1.0f * 2.0f, 1e-5f);
    }
    // A small turn bends by its size.
    b.pilot->setDirection(V2f(std::cos(0.25f), std::sin(0.25f)));
    b.animator->update(TUL::UpdatePhase::FixedMotion);
    // Below 1 radian the turn counts as it is: 0.2 * 0.25 * 2 is 0.1 for the head.
    EXPECT_NEAR(b.animator->partAnimator(BirdAnimator::Head)->startPose.target(),
                b.animator->partJoint(BirdAnimator::Head)->upperLimit() * 0.25f * 2.0f, 1e-4f);

    // While grabbing only head and neck bend; the limbs are handed back.
    if (b.machine->stateMachine()->getState(TUL::Symbol("grab"))) {
        b.enter("grab");
        b.animator->update(TUL::UpdatePhase::FixedMotion);
        EXPECT_FALSE(b.animator->partAnimator(BirdAnimator::LegBack)->isRemoteControlled());
    }
    // Outside the bending states the parts keep what they got.
    b.enter("idleGround");
    b.pilot->setDirection(V2f(0.0f, -1.0f));
    b.animator->update(TUL::UpdatePhase::FixedMotion);
    // Still remote controlled from the earlier flight update: the update neither bends nor
    // releases parts in this state.
    EXPECT_TRUE(b.animator->partAnimator(BirdAnimator::Head)->isRemoteControlled());
    // Not steering in flight hands every part back.
    b.enter("fly");
    b.pilot->setEnabled(false);
    // Releasing the parts takes an update in a bending state; switching the pilot off is only the
    // condition for it.
    b.animator->update(TUL::UpdatePhase::FixedMotion);
    for (u32 i = 0; i < BirdAnimator::PartCount; ++i)
        EXPECT_FALSE(b.animator->partAnimator(static_cast<BirdAnimator::Part>(i))->isRemoteControlled()) << i;
}

TEST_F(BirdAnimatorTest, InADiveTheBodyPartsTakeAShareOfTheTurnTowardTheGround) {
    AnimatedBirdParts parts;
    parts.limbs = true;
    AnimatedBird b = animatedBird(parts);
    b.enter("nosedive");
    b.node->setRotation(0.0f);
    b.animator->update(TUL::UpdatePhase::FixedMotion);
    // The turn from level to straight down is -pi / 2, and 0.35 of it is used: about -0.55. Head
    // and neck each take half, about -0.275, the legs half with the opposite sign, and the front
    // leg 0.2 more so that the two legs do not overlap exactly.
    const f32 d = -pi * 0.5f * 0.35f;
    const auto target = [&](BirdAnimator::Part part) { return b.animator->partAnimator(part)->startPose.target(); };
    EXPECT_NEAR(target(BirdAnimator::LegBack), -d * 0.5f, 1e-5f);
    EXPECT_NEAR(target(BirdAnimator::LegFront), -d * 0.5f + 0.2f, 1e-5f);
    EXPECT_NEAR(target(BirdAnimator::Neck), d * 0.5f, 1e-5f);
    EXPECT_NEAR(target(BirdAnimator::Head), d * 0.5f, 1e-5f);
    // Mirrored, the other way round.
    b.node->setScale(V2f(-1.0f, 1.0f));
    // Only the scale changed, so this update has to overwrite the targets set for the other side.
    b.animator->update(TUL::UpdatePhase::FixedMotion);
    EXPECT_NEAR(target(BirdAnimator::Neck), -d * 0.5f, 1e-5f);
}

// ---- Contrails, fire and effects -------------------------------------------------------------

TEST_F(BirdAnimatorTest, TheBodyContrailFadesInAboveTheTopSpeedInFastStatesOnly) {
    AnimatedBird b = animatedBird();
    const f32 m = b.flight->maxVelocity();
    // At the top speed itself nothing shows yet; at 1.25 times it the contrail has half of its
    // 0.3, and at twice the speed it is held at 0.3. "idleAir" shows none even at that speed, so
    // the state counts as well.
    const struct {
        const char* state;
        f32 speed;
        f32 alpha;
    } rows[] = {{"fly", m, 0.0f},         {"fly", 1.25f * m, 0.15f}, {"fly", 2.0f * m, 0.3f},
                {"nosedive", 1.25f * m, 0.15f}, {"idleAir", 2.0f * m, 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        b.enter(row.state);
        // Set after the state change, so that nothing done on entering the state can alter the
        // speed being tested.
        b.body->setVelocity(V2f(row.speed, 0.0f));
        b.animator->update(TUL::UpdatePhase::FrameAnimation);
        EXPECT_NEAR(bodyContrail->color.a, row.alpha, 1e-5f);
    }
}

TEST_F(BirdAnimatorTest, AlwaysShowingTheBodyContrailHoldsItsAlpha) {
    AnimatedBird b = animatedBird();
    const bool on = true;
    // Goes through the property system, so it also proves that the setter acts at once: the alpha
    // is checked before any update.
    ASSERT_TRUE(b.node->setComponentProperty("BirdAnimator", "alwaysShowBodyContrail", &on));
    EXPECT_FLOAT_EQ(bodyContrail->color.a, 0.3f);
    b.enter("idleAir");
    // In this state the normal rule would give alpha 0, so the update must leave the held value
    // alone.
    b.animator->update(TUL::UpdatePhase::FrameAnimation);
    EXPECT_FLOAT_EQ(bodyContrail->color.a, 0.3f);
    b.animator->setAlwaysShowBodyContrail(false);
    EXPECT_FLOAT_EQ(bodyContrail->color.a, 0.0f);
}

TEST_F(BirdAnimatorTest, ContrailsTakeThePlayersSlotColourAndWhiteForASlotOutOfRange) {
    // Slot 1 takes the character's colour, while 7 lies outside the slots and must fall back to
    // white instead of reading past the array.
    const struct {
        u32 id;
        bool white;
    } rows[] = {{1, false}, {7, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        AnimatedBirdParts parts;
        parts.characterSlot = true;
        parts.characterID = row.id;
        AnimatedBird b = animatedBird(parts);
        const TUL::color4f expected = row.white ? TUL::color4f(1.0f, 1.0f, 1.0f, 0.0f) : TUL::color4f(0.2f, 0.4f, 0.6f, 0.0f);
        for (const TUL::ParticleSystem* contrail : {b.contrails[0], b.contrails[1], bodyContrail}) {
            EXPECT_FLOAT_EQ(contrail->color.r, expected.r);
            EXPECT_FLOAT_EQ(contrail->color.g, expected.g);
            EXPECT_FLOAT_EQ(contrail->color.b, expected.b);
            // The alpha is 0 in both cases, although the character's colour has 1: contrails start
            // hidden.
            EXPECT_FLOAT_EQ(contrail->color.a, 0.0f);
        }
        TUL::Node::destroyAll();
        TUL::AnimationManager::instance().clear();
    }
}

TEST_F(BirdAnimatorTest, BurningSwitchesIceForFireAndSizesTheFireByTheCapacitor) {
    AnimatedBirdParts parts;
    parts.effects = true;
    AnimatedBird b = animatedBird(parts);
    TUL::Node* fire = b.effects->findChild(TUL::Symbol("fireEffect"), false);
    TUL::Node* ice = b.effects->findChild(TUL::Symbol("iceEffect"), false);
    TUL::Node* flames = fire->findChild(TUL::Symbol("fire"), false);
    auto* fireSprite = fire->getComponent<TUL::SpriteRenderer>();
    auto* iceSprite = ice->getComponent<TUL::SpriteRenderer>();
    auto* iceSystem = ice->getComponent<TUL::ParticleSystem>();
    auto* fireSystem = flames->getComponent<TUL::ParticleSystem>();
    auto* iceParticles = ice->getComponent<TUL::ParticleRenderer>();
    // Set-up switched every effect off, but a particle renderer follows its system.
    EXPECT_EQ(fireSprite->state(), 2u);
    // As the checks below show, state 2 is a component switched off and state 1 one switched on.
    EXPECT_EQ(iceSprite->state(), 2u);
    EXPECT_FALSE(fireSystem->enabled());
    EXPECT_EQ(iceParticles->state(), 1u);

    // Turns the ice on first, so that there is something for the fire to replace.
    b.animator->setDynamicEffectActive("iceEffect", true, true, true);
    EXPECT_EQ(iceSprite->state(), 1u);
    EXPECT_TRUE(iceSystem->enabled());
    // One event has to do both: switch off every part of the ice, and switch on the sprite and the
    // particles of the fire, which sit on different nodes.
    b.send("startBurning");
    EXPECT_EQ(iceSprite->state(), 2u);
    EXPECT_FALSE(iceSystem->enabled());
    EXPECT_EQ(fireSprite->state(), 1u);
    EXPECT_TRUE(fireSystem->enabled());
    EXPECT_TRUE(b.animator->isBurning());

    b.capacitor->charge = 0.5f;
    // The update turns the charge into size: at half charge the particle system's scale is 3 on
    // both axes and the affector's target 0.55.
    b.animator->update(TUL::UpdatePhase::FrameAnimation);
    EXPECT_FLOAT_EQ(fireSystem->scale.x, 3.0f);
    EXPECT_FLOAT_EQ(fireSystem->scale.y, 3.0f);
    const auto* size = flames->getComponent<TUL::SizeAffector>();
    EXPECT_NEAR(size->targetSize.x, 0.55f, 1e-6f);
    EXPECT_NEAR(size->targetSize.y, 0.55f, 1e-6f);

    b.send("exitBurn");
    EXPECT_FALSE(fireSystem->enabled());
    // Burning does not remember which effect it replaced, so its end leaves both off.
    EXPECT_FALSE(iceSystem->enabled()) << "the ice does not come back";
    EXPECT_FALSE(b.animator->isBurning());

    b.animator->showAllEffects(true);
    EXPECT_EQ(iceSprite->state(), 1u);
    EXPECT_EQ(fireSprite->state(), 1u);
    b.animator->showAllEffects(false);
    EXPECT_EQ(iceSprite->state(), 2u);
    EXPECT_EQ(iceParticles->state(), 1u) << "particle renderers keep their activation";
}

TEST_F(BirdAnimatorTest, ShowHidesEverySpriteAndPausesTheAnimation) {
    AnimatedBirdParts parts;
    parts.effects = true;
    AnimatedBird b = animatedBird(parts);
    std::vector<TUL::Component*> sprites;
    b.node->getComponents(sprites, static_cast<TUL::u16>(TUL::SpriteRenderer::s_componentType.id), false, true, true);
    // The two are the fire's and the ice's. The count also makes sure the loops below do not pass
    // on an empty list.
    ASSERT_EQ(sprites.size(), 2u);
    const bool off = false;
    ASSERT_TRUE(b.node->setComponentProperty("BirdAnimator", "show", &off));
    for (TUL::Component* c : sprites) EXPECT_FALSE(static_cast<TUL::SpriteRenderer*>(c)->visible());
    // Hiding also pauses playback, seen here on the marker, which is the animator that times the
    // flap.
    EXPECT_EQ(b.marker->playbackState, TUL::NodeAnimator::Paused);
    b.animator->show(true);
    for (TUL::Component* c : sprites) EXPECT_TRUE(static_cast<TUL::SpriteRenderer*>(c)->visible());
    EXPECT_TRUE(b.animator->shown());
}

TEST_F(BirdAnimatorTest, DeathLetsTheMassDistributorTouchTheWater) {
    AnimatedBird b = animatedBird();
    TUL::Box2dFixture* fixture = fixtureOf(b.body);
    fixture->setName(TUL::Symbol("massDistributor"));
    fixture->setCollisionMaskBits(0x3);
    b.send("enterDead");
    // The water bit 0x400 is added to the mask and the earlier 0x3 is kept: 0x3 | 0x400 = 0x403.
    EXPECT_EQ(fixture->collisionMaskBits(), 0x403);
}

TEST_F(BirdAnimatorTest, WingSyncSetByPropertyOutlivesAStateChangeOfTheSameFrame) {
    AnimatedBird b = animatedBird();
    const bool on = true;
    // Setting it as a property does two things: it switches the sync on now and leaves a task that
    // sets it again later.
    ASSERT_TRUE(b.node->setComponentProperty("BirdAnimator", "syncWingsToPhysics", &on));
    EXPECT_TRUE(b.animator->syncWingsToPhysics());
    b.enter("idleAir");
    EXPECT_FALSE(b.animator->syncWingsToPhysics()) << "a state change resets it";
    // Runs the tasks alone, without a whole tick, so no other state change can interfere.
    TUL::TaskManager::instance().update();
    EXPECT_TRUE(b.animator->syncWingsToPhysics()) << "the task asserts it again";

    // Switching off restarts the idle wings only.
    TUL::NodeAnimator* idle = b.flapping[0];
    TUL::NodeAnimator* playing = b.flapping[1];
    // The name is built as bundle, node, animator, state and type, with "any" for a track that
    // names no animator. The track has 12 frames, so it lasts 0.4 s.
    TUL::Animation* track = TUL::AnimationManager::instance().find(TUL::FixedSymbol("testBird.wingFront.any.finishFlap.Property"));
    ASSERT_NE(track, nullptr);
    idle->play(track);
    idle->stop();
    playing->play(track);
    // Moves this wing 0.1 s into its track, so that an unwanted restart would change its start
    // time and be noticed.
    playing->skipTime(0.1f);
    const f32 playingSince = playing->startTime;
    // The stopped wing must start playing again, while the one still playing must keep its start
    // time.
    b.animator->setSyncWingsToPhysics(false);
    EXPECT_EQ(idle->playbackState, TUL::NodeAnimator::Playing);
    EXPECT_FLOAT_EQ(playing->startTime, playingSince);
}

// A transformation track of the wing that turns it from 0 to 1 radian over
// eight frames at 30 per second: where a seek puts it shows the time.
TUL::Animation* turningTrack() {
    TUL::Animation::Definition definition;
    definition.type = TUL::AnimationType::Transformation;
    definition.frameRate = 30.0f;
    for (TUL::i32 index : {0, 8}) {
        TUL::Animation::Keyframe keyframe = TUL::Animation::defaultKeyframe(TUL::AnimationType::Transformation);
        keyframe.index = index;
        // The wing's rotation therefore reads as the share of the track: 0.25 radian means a
        // quarter of its 8 / 30 s.
        keyframe.setRotation(index == 0 ? 0.0f : 1.0f);
        definition.keyframes.push_back(keyframe);
    }
    // Uses a fixed name, so the manager has to be cleared before the next call creates it again.
    return TUL::AnimationManager::instance().create(TUL::FixedSymbol("testBird.turningWing"), definition);
}

TEST_F(BirdAnimatorTest, WingSyncMapsTheRagdollJointAngleOntoTheWingTracksTimeRange) {
    // The joints' angle is 0: halfway between symmetric limits, a quarter of
    // the way from the lower to the upper of (-0.2, 0.6).
    const struct {
        const char* what;
        f32 lower, upper;
        bool mirrored;
        f32 rotation;
    } rows[] = {
        {"halfway", -0.4f, 0.4f, false, 0.5f},
        {"halfway mirrored", -0.4f, 0.4f, true, 0.5f},
        {"a quarter", -0.2f, 0.6f, false, 0.25f},
        {"a quarter, mirrored: the range runs backwards", -0.2f, 0.6f, true, 0.75f},
        {"equal limits: the range's end", 0.3f, 0.3f, false, 1.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        AnimatedBirdParts parts;
        parts.ragdollJoints = true;
        parts.ragdollLower = row.lower;
        parts.ragdollUpper = row.upper;
        AnimatedBird b = animatedBird(parts);
        std::vector<TUL::Component*> made;
        // The front wing's own animator is a property animator. This second one plays a
        // transformation track and so turns the node, which makes the time sought readable as a
        // rotation.
        auto* turning = part<TUL::TransformationAnimator>(b.wingFront, TUL::TransformationAnimator::Def(), made);
        // Only the added animator is taken through the stages here; the rest of the bird has
        // already been through them.
        for (u32 stage : {2u, 3u, 4u}) turning->setInitStage(stage);
        // Stage 4 again: the wing lists take the new animator.
        b.animator->setInitStage(4);
        TUL::Animation* track = turningTrack();
        ASSERT_NE(track, nullptr);
        // Both front wing animators play the same eight frames; the first
        // one's track gives the range.
        TUL::NodeAnimator* wing = b.flapping[0];
        wing->play(track);
        // Both must have the track before the sync starts, since the sync seeks within the track
        // the wing is playing.
        turning->play(track);
        // Pilot off: the bird keeps the side it is given.
        b.pilot->setEnabled(false);
        b.controller->setFlipped(row.mirrored);
        // Stops the row here if the side was not taken over, since the expected rotation depends
        // on it.
        ASSERT_EQ(b.controller->isMirrored(), row.mirrored);
        b.animator->setSyncWingsToPhysics(true);
        b.animator->update(TUL::UpdatePhase::FrameAnimation);
        EXPECT_NEAR(b.wingFront->rotation(), row.rotation, 1e-5f);
        EXPECT_EQ(turning->playbackState, TUL::NodeAnimator::Stopped) << "set idle, posed by the seek";

        // A running flip or sprite-based wings leave the wings alone.
        b.wingFront->setRotation(-2.0f);
        b.animator->spriteBased = true;
        // The wing was just put at -2, outside the 0 to 1 the track can produce, so any seek would
        // be noticed.
        b.animator->update(TUL::UpdatePhase::FrameAnimation);
        EXPECT_FLOAT_EQ(b.wingFront->rotation(), -2.0f) << "sprite-based wings";
        b.animator->spriteBased = false;
        // Starts a flip and leaves it running: no frame passes before the update below, so
        // flipTarget is still set.
        b.controller->flip();
        ASSERT_NE(b.controller->flipTarget, 0.0f);
        b.animator->update(TUL::UpdatePhase::FrameAnimation);
        EXPECT_FLOAT_EQ(b.wingFront->rotation(), -2.0f) << "during a flip";
        // Each row builds a bird with the same bundle name and the same track name, so both must
        // be gone before the next one.
        TUL::Node::destroyAll();
        TUL::AnimationManager::instance().clear();
    }
}

// A bare node has no body, wings, controller or state machine. Every lookup during set-up comes
// back empty, and each handler and update has to cope with that.
TEST_F(BirdAnimatorTest, ABirdWithoutPartsRunsEveryRuleWithoutEffect) {
    TUL::Node* node = TUL::Node::create("bare", TUL::Symbol());
    refreshPaths(node);
    std::vector<TUL::Component*> made;
    auto* animator = part<BirdAnimator>(node, BirdAnimator::Def(), made);
    for (u32 stage : {2u, 3u, 4u}) animator->setInitStage(stage);
    EXPECT_EQ(animator->flapFrames(), 0u);
    // Sent straight to the node, because without a state machine nothing else would raise them.
    for (const char* event : {"enterBuildupFlap", "enterDoTheFlap", "exitDoTheFlap", "enterFinishFlap", "flapStarted",
                              "hideContrail", "showContrail", "enterDead", "exitIdleGround", "startBurning",
                              "exitBurn", "stateChanged"})
        TUL::EventManager::instance().send(node, event, nullptr);
    animator->update(TUL::UpdatePhase::FixedMotion);
    animator->update(TUL::UpdatePhase::FrameAnimation);
    // Hides a bird with no sprites, and the last check expects shown() to be false: the animator
    // keeps that flag itself and does not derive it from its sprites.
    animator->show(false);
    animator->showAllEffects(true);
    animator->goldify();
    animator->clearSpritePrefix();
    // Lets any task the events above have scheduled run against the bare bird as well.
    tick();
    EXPECT_FALSE(animator->shown());
}

} // namespace
} // namespace KestraneTest
