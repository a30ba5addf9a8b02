/*
 * Exercises Box2dBody against a live Box2D world: refusal of bad input, velocities and sleep,
 * definitions, node following, teleporting, model-wide walks, and changes made by a contact
 * listener. Tests build small node trees, attach bodies, drive them either through a full engine
 * step or a bare world step, then compare body, node and captured stderr. The world, editor state,
 * pause flag and event manager are shared singletons, so the fixture resets the editor and pause
 * flags around a test and loops destroy what they create. Expected refusal reports are built from
 * the engine source itself, so the source tree must be readable at run time.
 */
#include <algorithm>
#include <functional>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <tinyxml.h>
#include "components/animation/AnimationController.h"
#include "components/box2d/ContactInfo.h"
#include "components/box2d/PhysicsTestSupport.h"
#include "components/motion/TickInterpolator.h"
#include "core/NodeUtils.h"
#include "core/Tulvar.h"
#include "core/properties/Property.h"
#include "ui/tulved/GUIManager.h"
#include "support/TestPaths.h"

using namespace TUL;
using KestraneTest::PhysicsFixture;

namespace {

// inf and nan serve as bad input, and nan also marks "refused" in the impulse table below.
constexpr f32 inf = std::numeric_limits<f32>::infinity();
constexpr f32 nan = std::numeric_limits<f32>::quiet_NaN();
constexpr f32 pi = 3.14159265358979f;

// Adds the editor and pause flags to the state that PhysicsFixture prepares, plus helpers for
// building nodes and bodies, stepping the engine and composing expected reports.
class Box2dBodyTest : public PhysicsFixture {
protected:
    // The base set-up runs first, so the flags written here are the ones in force when the test
    // body starts.
    void SetUp() override {
        PhysicsFixture::SetUp();
        resetEditor();
    }
    // Mirrors SetUp in reverse: the flags go back before the base class takes its own state down,
    // even if an assertion left the test early with the editor paused or another tool selected.
    void TearDown() override {
        resetEditor();
        PhysicsFixture::TearDown();
    }
    // Restores what tests in this class change: pauseForEditing sets the first and last of these,
    // and the animation tool test sets the middle one.
    static void resetEditor() {
        GUIManager::instance().editorEnabled = false;
        GUIManager::instance().setTool(1);
        Tulvar::instance().setPaused(false);
    }
    // Both flags together give the edit mode, in which a child with a body keeps its parent's
    // transform. With them cleared, such a child is detached into world space when its body is set
    // up.
    static void pauseForEditing() {
        GUIManager::instance().editorEnabled = true;
        Tulvar::instance().setPaused(true);
    }
    // One fixed step as the engine runs it.
    static void fixedStep() {
        // The phases up to 8 run before the world moves and phase 16 after it. Phase 16 brings the
        // node to the body's new pose, so a bare Box2dManager::step leaves the node where it was.
        for (u32 phase : {1u, 2u, 4u, 8u}) ComponentManager::update(static_cast<i32>(phase));
        Box2dManager::step(1.0f / 180.0f);
        ComponentManager::update(16);
    }
    // The parent is attached before the position is set, so for a child the position is relative
    // to the parent: a wheel at (2, 0) under an unrotated cart at (5, 1) stands at (7, 1) in the
    // world.
    static Node* node(const char* name, Node* parent = nullptr, V2f position = V2f(0.0f, 0.0f)) {
        Node* made = Node::create(name, Symbol());
        if (parent) parent->addChild(made->handle());
        made->setPosition(position);
        return made;
    }
    // A body of the default definition, raised to the scene's stage.
    static Box2dBody* bodyOn(Node* owner) {
        return static_cast<Box2dBody*>(NodeUtils::addComponent(owner, Box2dBody::s_componentType.id));
    }
    // A body whose definition gives the type, as a level loads it.
    static Box2dBody* bodyOfType(const char* name, b2BodyType type) {
        // The definition is read before the stage is raised, so the body already has its type when
        // it is set up. Going through bodyOn would give it the default definition, which is
        // dynamic.
        Node* owner = node(name);
        auto* body = add<Box2dBody>(owner);
        Box2dBody::Def def;
        def.bodyType = type;
        body->readDef(&def, true);
        owner->raiseComponentStage(body);
        return body;
    }
    // GoogleTest allows one stderr capture at a time, so calls must not be nested. Failures should
    // be checked on the returned text, after the capture has ended.
    static std::string captureStderr(const std::function<void()>& run) {
        testing::internal::CaptureStderr();
        run();
        return testing::internal::GetCapturedStderr();
    }
    // The line of the check that reports under the signature, read from the
    // source so that the report can be compared whole.
    static int lineOf(const std::string& signature) {
        // Scans the source for the first line that holds the macro call with this exact signature;
        // the closing quote in the pattern keeps a longer signature from matching. Counting starts
        // at 1 like compiler line numbers. Without a match, or when the file cannot be opened, the
        // result is -1, which then shows up in the expected report.
        std::ifstream file((KestraneTest::sourceDir() + "/src/components/box2d/Box2dBody.cpp"));
        std::string line;
        for (int number = 1; std::getline(file, line); ++number)
            if (line.find("BODY_REFUSED(\"" + signature + "\"") != std::string::npos) return number;
        return -1;
    }
    // Composes the entire expected stderr text, so an equality check also catches a second report
    // or stray output. A body without a node is reported as '(none)'.
    static std::string report(const std::string& signature, const std::string& message, const std::string& node) {
        return "\nFATAL ERROR: src/components/box2d/Box2dBody " + std::to_string(lineOf(signature)) + "\n" +
               signature + " - returning from function\n" + message + " on node '" + node +
               "'; later refusals of this body in this level are not logged\n";
    }
    // The counter's address is handed over as the listener and comes back as the first callback
    // argument, so the counter must live as long as events can still arrive. The return value is
    // the count at the time of connecting.
    static u32 listenCount(Node* owner, const char* event, u32* counter) {
        EventManager::instance().getNodeEvent(owner, event)->connect(counter, [](void* l, void*) {
            ++*static_cast<u32*>(l);
        });
        return *counter;
    }
};

// ---- Guarded input ----------------------------------------------------------------

TEST_F(Box2dBodyTest, NonFiniteInputToTheGuardedSettersIsReportedAndChangesNothing) {
    // One refused call with the signature and message expected in its report.
    struct Case {
        const char* what;
        std::function<void(Box2dBody*)> call;
        std::string signature;
        std::string message;
    };
    const Case cases[] = {
        {"NaN position", [](Box2dBody* b) { b->setPosition(V2f(nan, 1.0f)); }, "void TUL::Box2dBody::setPosition(V2f)",
         "broken position (nan 1.000000)"},
        {"infinite position", [](Box2dBody* b) { b->setPosition(V2f(2.0f, -inf)); },
         "void TUL::Box2dBody::setPosition(V2f)", "broken position (2.000000 -inf)"},
        {"NaN angle", [](Box2dBody* b) { b->setAngle(nan); }, "void TUL::Box2dBody::setAngle(f32)",
         "broken angle (nan)"},
        {"infinite angle", [](Box2dBody* b) { b->setAngle(inf); }, "void TUL::Box2dBody::setAngle(f32)",
         "broken angle (inf)"},
        {"infinite velocity", [](Box2dBody* b) { b->setVelocity(V2f(inf, 0.0f)); },
         "void TUL::Box2dBody::setVelocity(V2f)", "broken velocity (inf 0.000000)"},
        {"NaN velocity", [](Box2dBody* b) { b->setVelocity(V2f(0.0f, nan)); },
         "void TUL::Box2dBody::setVelocity(V2f)", "broken velocity (0.000000 nan)"},
        {"infinite angular velocity", [](Box2dBody* b) { b->setAngularVelocity(-inf); },
         "void TUL::Box2dBody::setAngularVelocity(f32)", "broken angular velocity (-inf)"},
    };
    for (const Case& c : cases) {
        // No Def applied: nothing has moved the body yet.
        Box2dBody* body = Box2dBody::create(nullptr);
        // Created without a definition and without a node, so the reports name '(none)' and the
        // body has to be destroyed through ComponentManager instead of its node.
        ASSERT_NE(body, nullptr);
        // A static body drops velocities anyway, which would hide a missing guard; a dynamic one
        // would take them.
        body->setBodyType(b2_dynamicBody);
        ASSERT_FALSE(body->moved()) << c.what;
        // Copied by value, since b2Body::GetPosition returns a reference into the body and would
        // compare equal to itself after a change.
        const b2Vec2 position = body->body()->GetPosition();
        const f32 angle = body->angle();
        const std::string err = captureStderr([&] { c.call(body); });
        // The body is new in each round, so its one report per level has not been used up yet.
        EXPECT_EQ(err, report(c.signature, c.message, "(none)")) << c.what;
        EXPECT_EQ(body->body()->GetPosition(), position) << c.what;
        EXPECT_EQ(body->angle(), angle) << c.what;
        EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f)) << c.what;
        EXPECT_FALSE(body->moved()) << c.what;
        ComponentManager::destroyComponent(Box2dBody::s_componentType.id, body->handle());
    }
}

// The limit applies to the impulse after scaling to physics units and before any multiplication by
// mass. At scale 0.5 an impulse of 100000 becomes 50000 and passes; mass 2 gives 25000 physics
// units per second, or 50000 game units. The mass-independent call passes too, although 50000
// times mass 2 is 100000, and ends at 100000 game units per second.
TEST_F(Box2dBodyTest, ImpulsesPassOnlyWhenFiniteAndWithinTheLimitAfterConversion) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    struct Case {
        f32 scale;
        V2f impulse;
        bool massIndependent;
        f32 velocity;  // game units per second afterwards; NaN: refused
        const char* message;
    };
    // A box of mass 2 at either scale.
    const Case cases[] = {
        {1.0f, V2f(57005.0f, 0.0f), false, 57005.0f / 2.0f, ""},
        {1.0f, V2f(57005.5f, 0.0f), false, nan, "instable impulse (57005.500000 | 0.000000)"},
        {1.0f, V2f(-1000000.0f, 0.0f), false, nan, "instable impulse (-1000000.000000 | 0.000000)"},
        {1.0f, V2f(-inf, 0.0f), false, nan, "instable impulse (-inf | 0.000000)"},
        {0.5f, V2f(100000.0f, 0.0f), false, 50000.0f, ""},
        {0.5f, V2f(100000.0f, 0.0f), true, 100000.0f, ""},
    };
    for (const Case& c : cases) {
        // The scale is set before the body and its box exist, so both are built in the units that
        // the case expects.
        Box2dManager::setPhysicsScale(c.scale);
        Node* owner = node("crate");
        // Density is mass over area: at scale 1 the area is 4 and the density 0.5, at scale 0.5
        // the area is 1 and the density 2.
        Box2dBody* body = bodyOn(owner);
        // Half size 1 game unit: area 4 x scale squared.
        addBox(owner, V2f(1.0f, 1.0f), 2.0f / (4.0f * c.scale * c.scale));
        // The expected velocities only hold for mass 2, so a wrong mass ends the test here instead
        // of appearing as a wrong velocity.
        body->computeModelMass();
        ASSERT_NEAR(body->modelMass(), 2.0f, 1e-4f);
        const std::string err = captureStderr([&] { body->applyImpulseAtCenter(c.impulse, c.massIndependent); });
        // nan compares unequal to everything, itself included, so the marker has to be tested with
        // isnan.
        if (std::isnan(c.velocity)) {
            EXPECT_NE(err.find("applyImpulseAtCenter(V2f, bool) - returning from function\n" + std::string(c.message)),
                      std::string::npos)
                << err;
            EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));
        } else {
            EXPECT_EQ(err, "");
            // The tolerance is relative, because float spacing grows with the value: 50000 may be
            // off by 0.5.
            EXPECT_NEAR(body->velocity().x, c.velocity, c.velocity * 1e-5f) << c.impulse.x << " at " << c.scale;
        }
        // Removes the body before the next case changes the scale.
        Node::destroy(owner, false);
    }
}

// Every force operation holds the limit: a linear component or an angular
// impulse beyond 57005 in magnitude, or not finite, is refused with the
// operation's report and nothing reaches the body; a torque only needs to
// be finite.
TEST_F(Box2dBodyTest, EveryForceOperationRefusesWhatBreaksTheSolver) {
    // Without gravity, a velocity seen after the step can only come from the operation under test.
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    // A row of the operation table. The flags select the rule and the check: linear operations are
    // judged by velocity, the others by angular velocity, and torque lifts the magnitude limit.
    struct Operation {
        const char* signature;
        const char* message;  // the format, with the converted value(s)
        bool linear;
        bool torque;
        std::function<void(Box2dBody*, f32)> apply;
    };
    // The positional operations act at the body's own position, given in world coordinates for
    // applyForce and as the local origin for the two local variants.
    const Operation operations[] = {
        {"void TUL::Box2dBody::applyImpulseAtCenter(V2f, bool)", "instable impulse (%s | 0.000000)", true, false,
         [](Box2dBody* b, f32 v) { b->applyImpulseAtCenter(V2f(v, 0.0f), false); }},
        {"void TUL::Box2dBody::applyImpulseAtLocalPosition(V2f, V2f, bool)", "instable impulse (%s | 0.000000)", true,
         false, [](Box2dBody* b, f32 v) { b->applyImpulseAtLocalPosition(V2f(v, 0.0f), V2f(0.0f, 0.0f), false); }},
        {"void TUL::Box2dBody::applyForce(V2f, V2f, bool)", "instable force (%s | 0.000000)", true, false,
         [](Box2dBody* b, f32 v) { b->applyForce(V2f(v, 0.0f), b->position(), false); }},
        {"void TUL::Box2dBody::applyForceAtCenter(V2f, bool)", "instable force (%s | 0.000000)", true, false,
         [](Box2dBody* b, f32 v) { b->applyForceAtCenter(V2f(v, 0.0f), false); }},
        {"void TUL::Box2dBody::applyForceAtLocalPosition(V2f, V2f, bool)", "instable force (%s | 0.000000)", true,
         false, [](Box2dBody* b, f32 v) { b->applyForceAtLocalPosition(V2f(v, 0.0f), V2f(0.0f, 0.0f), false); }},
        {"void TUL::Box2dBody::applyTorque(f32, bool)", "instable torque (%s)", false, true,
         [](Box2dBody* b, f32 v) { b->applyTorque(v, false); }},
        {"void TUL::Box2dBody::applyAngularImpulse(f32, bool)", "instable impulse (%s)", false, false,
         [](Box2dBody* b, f32 v) { b->applyAngularImpulse(v, false); }},
    };
    // An input with its printed form as "%f" writes it, which goes into the expected message.
    struct Value {
        f32 value;
        const char* text;
        bool passesTheLimit;  // finite and at most 57005 in magnitude
    };
    const Value values[] = {
        {57005.0f, "57005.000000", true},     {57005.5f, "57005.500000", false},
        {-1000000.0f, "-1000000.000000", false}, {-inf, "-inf", false},
        {nan, "nan", false},
    };
    for (const Operation& op : operations) {
        for (const Value& v : values) {
            SCOPED_TRACE(std::string(op.signature) + " with " + v.text);
            Box2dBody* body = makeBody("body", V2f(0.0f, 0.0f));
            // Only torque separates finite from within the limit: 57005.5 is refused by the other
            // operations but applied as torque, while nan and -inf are refused everywhere.
            const bool applied = v.passesTheLimit || (op.torque && std::isfinite(v.value));
            const std::string err = captureStderr([&] { op.apply(body, v.value); });
            // Box2D collects forces and torques until the next step, whereas impulses change the
            // velocity at once. Stepping makes both visible to the same checks.
            Box2dManager::step(1.0f / 180.0f);
            if (applied) {
                EXPECT_EQ(err, "");
                if (op.linear) {
                    EXPECT_NE(body->velocity().x, 0.0f);
                } else {
                    EXPECT_NE(body->angularVelocity(), 0.0f);
                }
            } else {
                char message[96];
                // The table's message is the format string here, so an entry must hold exactly one
                // %s and no other conversion.
                std::snprintf(message, sizeof message, op.message, v.text);
                EXPECT_EQ(err, report(op.signature, message, "body"));
                EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));
                EXPECT_EQ(body->angularVelocity(), 0.0f);
            }
            // A fresh body per value is needed because a body reports only its first refusal in a
            // level; a reused one would stay silent from the second bad value on.
            Node::destroy(body->getNode(), false);
        }
    }
}

// A component that feeds a body a bad value does it every step: the body's
// first refusal of a level is said, naming its node, whatever guard refuses
// next; a new level, or a new body in the freed slot, says its first again.
TEST_F(Box2dBodyTest, ABodyRefusingEveryStepSaysItOnceALevelNamingItsNode) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    Box2dBody* body = makeBody("fox", V2f(0.0f, 0.0f));
    const auto refusals = [&] {
        return captureStderr([&] {
            // Fifty rounds of three refusals make 150 in total. The force comes first in the
            // round, so its message is the one expected, and the velocity and torque guards stay
            // silent as they share the body's single report.
            for (int step = 0; step < 50; ++step) {
                body->applyForceAtCenter(V2f(nan, nan), false);
                body->setVelocity(V2f(inf, 0.0f));
                body->applyTorque(nan, false);
                fixedStep();
            }
        });
    };
    const auto count = [](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = text.find("FATAL ERROR"); at != std::string::npos; at = text.find("FATAL ERROR", at + 1))
            ++n;
        return n;
    };
    std::string said = refusals();
    EXPECT_EQ(count(said), 1u) << said;
    EXPECT_NE(said.find("instable force (nan | nan) on node 'fox'"), std::string::npos) << said;
    said = refusals();
    EXPECT_EQ(said, "");
    // Clearing the event manager is what counts as a new level here: the same body reports once
    // more afterwards.
    EventManager::instance().clear();
    said = refusals();
    EXPECT_EQ(count(said), 1u) << said;
    EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));

    // The index is read before the node is destroyed, since the body pointer is dangling after
    // that.
    const u16 slot = body->handle().index();
    Node::destroy(body->getNode(), false);
    body = makeBody("badger", V2f(0.0f, 0.0f));
    // The next check only means something if the new body sits in the old slot: it shows that the
    // "already reported" mark does not pass from the fox to the badger.
    ASSERT_EQ(body->handle().index(), slot);
    said = refusals();
    EXPECT_EQ(count(said), 1u) << said;
    EXPECT_NE(said.find("on node 'badger'"), std::string::npos) << said;
    Node::destroy(body->getNode(), false);
}

TEST_F(Box2dBodyTest, TorquesPassWhenFiniteAndOtherBodyTypesIgnoreSoundInput) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    Box2dBody* body = makeBody("wheel", V2f(0.0f, 0.0f));
    // Far beyond 57005, yet accepted without a report, because a torque is only checked for being
    // finite.
    EXPECT_EQ(captureStderr([&] { body->applyTorque(1e9f, false); }), "");
    Box2dManager::step(1.0f / 180.0f);
    EXPECT_GT(body->angularVelocity(), 0.0f);
    for (f32 torque : {nan, inf}) {
        Box2dBody* still = makeBody("still", V2f(10.0f, 0.0f));
        const std::string err = captureStderr([&] { still->applyTorque(torque, false); });
        EXPECT_NE(err.find("instable torque"), std::string::npos) << torque;
        Box2dManager::step(1.0f / 180.0f);
        EXPECT_EQ(still->angularVelocity(), 0.0f) << torque;
    }
    // Static and kinematic bodies: nothing happens, nothing is said.
    for (b2BodyType type : {b2_staticBody, b2_kinematicBody}) {
        // The inputs below are finite and within the limit, so the silence comes from the body
        // type alone and not from a guard's report.
        Box2dBody* other = bodyOfType("other", type);
        const std::string err = captureStderr([&] {
            other->applyImpulseAtCenter(V2f(1.0f, 0.0f), false);
            other->applyImpulseAtLocalPosition(V2f(1.0f, 0.0f), V2f(0.5f, 0.0f), true);
            other->applyForce(V2f(1.0f, 0.0f), V2f(0.0f, 0.0f), false);
            other->applyForceAtCenter(V2f(1.0f, 0.0f), true);
            other->applyForceAtLocalPosition(V2f(1.0f, 0.0f), V2f(0.5f, 0.0f), false);
            other->applyTorque(5.0f, false);
            other->applyAngularImpulse(5.0f, true);
        });
        Box2dManager::step(1.0f / 180.0f);
        EXPECT_EQ(err, "") << type;
        EXPECT_EQ(other->velocity(), V2f(0.0f, 0.0f)) << type;
        EXPECT_EQ(other->angularVelocity(), 0.0f) << type;
    }
}

// ---- Velocities and the Def ------------------------------------------------------------

TEST_F(Box2dBodyTest, VelocitiesRespectTypeAndSleep) {
    Box2dBody* ground = bodyOfType("ground", b2_staticBody);
    ground->setVelocity(V2f(1.0f, 0.0f));
    EXPECT_EQ(ground->velocity(), V2f(0.0f, 0.0f));
    EXPECT_FALSE(ground->awake());

    Box2dBody* sleeper = bodyOfType("sleeper", b2_dynamicBody);
    sleeper->setAwake(false);
    // A zero velocity leaves a sleeping body asleep; only a non-zero one wakes it.
    sleeper->setVelocity(V2f(0.0f, 0.0f));
    EXPECT_FALSE(sleeper->awake());
    sleeper->setVelocity(V2f(1.0f, 0.0f));
    EXPECT_TRUE(sleeper->awake());
    EXPECT_EQ(sleeper->velocity(), V2f(1.0f, 0.0f));

    // A new body is static until the type arrives, and "awake false" clears
    // what the velocity setters did; the type change wakes it again.
    Box2dBody::Def def;
    def.velocity = V2f(3.0f, 0.0f);
    def.awake = false;
    // The order inside the definition's reading shows here: the velocity (3, 0) reaches a body
    // that is still static and is lost, and the later change to dynamic undoes "awake false".
    Box2dBody* fresh = Box2dBody::create(&def);
    EXPECT_EQ(fresh->velocity(), V2f(0.0f, 0.0f));
    EXPECT_TRUE(fresh->awake());
    EXPECT_EQ(fresh->bodyType(), b2_dynamicBody);
    // Turning a sleeping body does not wake it; moving it does.
    fresh->setAwake(false);
    fresh->setAngle(1.0f);
    EXPECT_FALSE(fresh->awake());
    EXPECT_TRUE(fresh->moved());
    fresh->setPosition(V2f(1.0f, 0.0f));
    EXPECT_TRUE(fresh->awake());
    // A Def of another type leaves the body awake whatever "awake" says.
    def.bodyType = b2_kinematicBody;
    fresh->readDef(&def, false);
    EXPECT_TRUE(fresh->awake());
    EXPECT_EQ(fresh->bodyType(), b2_kinematicBody);
    // Not allowed to sleep: awake whatever the Def says, even of the same type.
    fresh->setAwake(false);
    // The type is already kinematic from the previous read, so this time no type change can do the
    // waking.
    def.allowSleep = false;
    fresh->readDef(&def, false);
    EXPECT_TRUE(fresh->awake());
    // This body has no node whose destruction would take it along, so it is destroyed by its
    // handle.
    ComponentManager::destroyComponent(Box2dBody::s_componentType.id, fresh->handle());
}

// A body holds a saved and a current value for both dampings and the gravity scale. Overrides
// touch the current one only, and the reset property or either of the two save events copies the
// saved one back.
TEST_F(Box2dBodyTest, OverridesGoBackToTheSavedValues) {
    Box2dBody* body = bodyOn(node("balloon"));
    body->setSavedLinearDamping(0.5f);
    body->setSavedAngularDamping(0.25f);
    body->setSavedGravityScale(2.0f);
    const f32 five = 5.0f;
    // Goes through the property system, which takes a pointer to the value, as opposed to calling
    // the setter directly.
    body->findProperty("overrideLinearDamping")->set(body, &five);
    EXPECT_EQ(body->linearDamping(), 5.0f);
    // A Def made now carries the value in force.
    auto* def = static_cast<Box2dBody::Def*>(body->createDef());
    EXPECT_EQ(def->linearDamping, 5.0f);
    // The caller owns the definition that createDef returns.
    delete def;
    body->findProperty("resetLinearDamping")->invoke(body);
    EXPECT_EQ(body->linearDamping(), 0.5f);

    body->setLinearDamping(7.0f);
    body->setAngularDamping(8.0f);
    // Changes the gravity scale in force; the saved 2.0 must survive so that the event below can
    // bring it back.
    body->setGravityScaleRecursive(0.0f);
    EXPECT_EQ(body->savedGravityScale(), 2.0f);
    EventManager::instance().getEvent(Symbol("userDataSaved"))->send(nullptr);
    EXPECT_EQ(body->linearDamping(), 0.5f);
    EXPECT_EQ(body->angularDamping(), 0.25f);
    EXPECT_EQ(body->gravityScale(), 2.0f);
    body->setLinearDamping(7.0f);
    EventManager::instance().getEvent(Symbol("transcendingNodeSaved"))->send(nullptr);
    EXPECT_EQ(body->linearDamping(), 0.5f);
}

TEST_F(Box2dBodyTest, ABodyFromALevelStandsAtItsNodesWorldPoseAfterStageTwo) {
    // The unpaused round has to come first, because pauseForEditing is not undone until TearDown.
    for (bool paused : {false, true}) {
        if (paused) pauseForEditing();
        Node* cart = node("cart", nullptr, V2f(5.0f, 1.0f));
        cart->setRotation(0.5f);
        Node* wheel = node("wheel", cart, V2f(2.0f, 0.0f));
        auto* body = add<Box2dBody>(wheel);
        TiXmlElement element("Box2dBody");
        element.SetAttribute("bodyType", "kinematic");
        body->loadDef(&element);
        EXPECT_EQ(body->position(), V2f(0.0f, 0.0f)) << "the Def holds no position";
        // The wheel's world position is its local (2, 0) turned by 0.5 rad and moved by the cart:
        // about (6.755, 1.959).
        const V2f world = wheel->worldPosition();
        // Initializing the root raises the components in its subtree, and that is when the body
        // takes over the node's world pose; loading the definition alone left it at the origin.
        cart->initialize(nullptr);
        EXPECT_EQ(body->bodyType(), b2_kinematicBody);
        EXPECT_NEAR(body->position().x, world.x, 1e-5f) << paused;
        EXPECT_NEAR(body->position().y, world.y, 1e-5f) << paused;
        EXPECT_NEAR(body->angle(), 0.5f, 1e-6f) << paused;
        EXPECT_EQ(wheel->useParentTransform(), paused);
        // In the running game the wheel is detached, so its own position and rotation are now
        // world values. When paused they stay relative to the cart and are not compared.
        if (!paused) {
            EXPECT_NEAR(wheel->position().x, world.x, 1e-5f);
            EXPECT_NEAR(wheel->rotation(), 0.5f, 1e-6f);
        }
        EXPECT_TRUE(wheel->dynamic());
        Node::destroy(cart, false);
    }
}

// ---- The per-step update ---------------------------------------------------------------

TEST_F(Box2dBodyTest, TheNodeFollowsTheAwakeBodyAndSleepIsReportedOnce) {
    Node* stone = node("stone", nullptr, V2f(0.0f, 10.0f));
    Box2dBody* falling = bodyOn(stone);
    for (int i = 0; i < 3; ++i) {
        const f32 before = stone->position().y;
        fixedStep();
        EXPECT_LT(stone->position().y, before);
        EXPECT_EQ(stone->position(), falling->position());
    }

    // With no gravity the resting body has nothing to move it and can fall asleep. The stone from
    // the first part simply keeps its speed.
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    Node* resting = node("resting", nullptr, V2f(50.0f, 0.0f));
    Box2dBody* body = bodyOn(resting);
    Box2dBody* ground = bodyOfType("ground", b2_staticBody);
    u32 sleeps = 0, wakeups = 0, groundEvents = 0;
    listenCount(resting, "sleep", &sleeps);
    listenCount(resting, "wakeup", &wakeups);
    // Both ground events share one counter, as a static body is expected to send neither.
    listenCount(ground->getNode(), "sleep", &groundEvents);
    listenCount(ground->getNode(), "wakeup", &groundEvents);
    ASSERT_TRUE(body->awake());
    // Box2D puts a body to sleep after half a second of rest, about 90 steps of 1/180 s; the bound
    // of 180 keeps a body that stays awake from looping forever.
    for (int i = 0; i < 180 && body->awake(); ++i) fixedStep();
    ASSERT_FALSE(body->awake());
    // Further steps asleep must not send "sleep" again: the event marks the change, not the state.
    for (int i = 0; i < 10; ++i) fixedStep();
    EXPECT_EQ(sleeps, 1u);
    EXPECT_EQ(wakeups, 0u);
    body->setVelocity(V2f(1.0f, 0.0f));
    for (int i = 0; i < 10; ++i) fixedStep();
    EXPECT_EQ(sleeps, 1u);
    EXPECT_EQ(wakeups, 1u);
    EXPECT_EQ(groundEvents, 0u);
}

TEST_F(Box2dBodyTest, AFixedPositionBodyStaysAtItsNodeButTurns) {
    Node* hinge = node("hinge", nullptr, V2f(3.0f, 4.0f));
    Box2dBody* body = bodyOn(hinge);
    // Gravity stays on in this test, so without this flag the body would leave (3, 4) in the first
    // step. The rotation stays free: 2 rad/s over five steps of 1/180 s turns it by roughly 0.056
    // rad.
    body->fixedPosition = true;
    body->setAngularVelocity(2.0f);
    for (int i = 0; i < 5; ++i) {
        fixedStep();
        EXPECT_EQ(body->position(), V2f(3.0f, 4.0f));
        EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));
    }
    EXPECT_GT(body->angle(), 0.0f);
}

TEST_F(Box2dBodyTest, TheAnimationToolWindsLargeAnglesBackOnTheModel) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    GUIManager::instance().setTool(TUL::GUIManager::animationToolCode);
    // Two full turns are 4 pi, about 12.566. An angle of 13 lies beyond that and comes back to
    // about 0.434, while 12 stays as it is. The body on the child node follows the same rule.
    for (f32 start : {13.0f, 12.0f}) {
        Node* arm = node("arm");
        Node* hand = node("hand", arm);
        Box2dBody* body = bodyOn(arm);
        Box2dBody* below = bodyOn(hand);
        body->setAngle(start);
        below->setAngle(start);
        fixedStep();
        const f32 expected = start > 4.0f * pi ? 13.0f - 4.0f * pi : start;
        EXPECT_NEAR(body->angle(), expected, 1e-4f) << start;
        EXPECT_NEAR(below->angle(), expected, 1e-4f) << start;
        Node::destroy(arm, false);
    }
}

TEST_F(Box2dBodyTest, TheTickInterpolatorTakesSamplesAndSwitchesFirst) {
    Node* bird = node("bird", nullptr, V2f(1.0f, 2.0f));
    // Added before the body, so that the body finds it during set-up and resets it to the node's
    // pose.
    auto* tick = add<TickInterpolator>(bird);
    Box2dBody* body = bodyOn(bird);
    // Reset to the node's pose at the body's set-up.
    EXPECT_EQ(tick->previousPosition, V2f(1.0f, 2.0f));
    EXPECT_EQ(tick->currentPosition, V2f(1.0f, 2.0f));
    // A marker value: it must be pushed out by the next sample, which shows that the step shifted
    // the current sample to the previous one.
    tick->previousPosition = V2f(9.0f, 9.0f);
    fixedStep();
    // One sample pushed: the last current one became the previous.
    EXPECT_EQ(tick->previousPosition, V2f(1.0f, 2.0f));
    EXPECT_EQ(tick->currentPosition, body->position());
    EXPECT_EQ(bird->position(), V2f(1.0f, 2.0f)) << "the interpolator moves the node, not the body";

    // The body is active already, so this call must leave the interpolator running; the next one
    // switches body and interpolator off together.
    body->applyActive(true);
    EXPECT_TRUE(tick->isActive()) << "unchanged state: nothing";
    body->applyActive(false);
    EXPECT_FALSE(tick->isActive());
    EXPECT_FALSE(body->body()->IsEnabled());
    // A removed interpolator is no longer fed.
    bird->removeComponent(tick, true);
    // With the interpolator gone, the body moves the node itself again in phase 16.
    body->applyActive(true);
    fixedStep();
    EXPECT_EQ(bird->position(), body->position());
}

TEST_F(Box2dBodyTest, AnInterpolatorWhoseBodyIsRemovedLeavesTheNodeAlone) {
    Node* bird = node("bird", nullptr, V2f(1.0f, 2.0f));
    auto* tick = add<TickInterpolator>(bird);
    Box2dBody* body = bodyOn(bird);
    EXPECT_TRUE(tick->isFed());
    bird->removeComponent(body, true);
    EXPECT_FALSE(tick->isFed());
    bird->setPosition(V2f(-5.0f, 3.0f));
    // The frame update would normally write the interpolated position to the node; without a
    // feeding body it must leave the position set just before.
    tick->update(UpdatePhase::FrameInterpolation);
    EXPECT_EQ(bird->position(), V2f(-5.0f, 3.0f));
}

// ---- Node and body ---------------------------------------------------------------------

TEST_F(Box2dBodyTest, TeleportMovesTheModelAndLeavesChildBodiesDetached) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    // Unpaused first, since the pause lasts for the rest of the test.
    for (bool paused : {false, true}) {
        if (paused) pauseForEditing();
        Node* root = node("cart", nullptr, V2f(1.0f, 0.0f));
        Node* child = node("wheel", root, V2f(2.0f, 1.0f));
        Box2dBody* rootBody = bodyOn(root);
        Box2dBody* childBody = bodyOn(child);
        ASSERT_EQ(child->useParentTransform(), paused);
        // Nothing is rotated, so the offset is (2, 1), and the teleport has to carry the child's
        // body along to (12, 1).
        const V2f offset = childBody->position() - rootBody->position();
        rootBody->teleport(V2f(10.0f, 0.0f));
        EXPECT_EQ(rootBody->position(), V2f(10.0f, 0.0f)) << paused;
        EXPECT_NEAR(childBody->position().x - rootBody->position().x, offset.x, 1e-5f) << paused;
        EXPECT_NEAR(childBody->position().y - rootBody->position().y, offset.y, 1e-5f) << paused;
        EXPECT_EQ(child->useParentTransform(), paused);
        // Only the detached child holds a world position; in edit mode its position is still
        // relative to the cart.
        if (!paused) {
            EXPECT_NEAR(child->position().x, 10.0f + offset.x, 1e-5f);
        }
        Node::destroy(root, false);
    }
}

TEST_F(Box2dBodyTest, TeleportUnmirrorsAModelAfterOneStep) {
    // Serves as a step counter: starting at rest under default gravity, its velocity shows how
    // many world steps have run.
    Box2dBody* bystander = bodyOn(node("bystander", nullptr, V2f(-50.0f, 0.0f)));
    Node* fox = node("fox");
    Box2dBody* body = bodyOn(fox);
    // A shape wholly on the right of the origin tells the sides apart.
    addPolygon(fox, {V2f(0.2f, -0.5f), V2f(1.0f, -0.5f), V2f(0.2f, 0.5f)}, 1.0f);
    // Reads the vertices in body space, so the range depends on mirroring but not on where the
    // body stands.
    const auto xRange = [body] {
        const auto* shape = static_cast<const b2PolygonShape*>(body->body()->GetFixtureList()->GetShape());
        f32 low = inf, high = -inf;
        for (int i = 0; i < shape->m_count; ++i) {
            low = std::min(low, shape->m_vertices[i].x);
            high = std::max(high, shape->m_vertices[i].x);
        }
        return std::make_pair(low, high);
    };
    const auto facingRight = xRange();
    ASSERT_GT(facingRight.first, 0.0f);
    auto* controller = add<AnimationController>(fox);
    controller->setFlipped(true);
    ASSERT_TRUE(controller->isMirrored());
    ASSERT_EQ(fox->scale().x, -1.0f);
    // The shape spans 0.2 to 1.0; mirrored it spans -1.0 to -0.2, so its high end is the negated
    // low end.
    ASSERT_NEAR(xRange().second, -facingRight.first, 1e-5f) << "the shape is mirrored";

    body->teleport(V2f(4.0f, 0.0f));
    EXPECT_FALSE(controller->isMirrored());
    EXPECT_EQ(fox->scale(), V2f(1.0f, 1.0f));
    EXPECT_NEAR(xRange().first, facingRight.first, 1e-5f) << "the shape faces right again";
    EXPECT_NEAR(xRange().second, facingRight.second, 1e-5f);
    EXPECT_NEAR(bystander->velocity().y, -9.81f / 180.0f, 1e-4f) << "one world step of 1/180 s";
    // The extra step also ran under gravity, yet the body must end exactly at the requested place.
    EXPECT_EQ(body->position(), V2f(4.0f, 0.0f));

    // Not mirrored: no step.
    body->teleport(V2f(6.0f, 0.0f));
    // The bystander still has the speed of a single step, so this teleport did not run the world.
    EXPECT_NEAR(bystander->velocity().y, -9.81f / 180.0f, 1e-4f);
    EXPECT_EQ(fox->scale(), V2f(1.0f, 1.0f));
}

// The walks differ in reach. Setting velocity stops at a node without a body, switching active
// passes through such a node to the bodies below, and resetting the gravity scale covers the body
// and its direct children.
TEST_F(Box2dBodyTest, SubtreeOperationsWalkAsTheyShould) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    Node* root = node("root");
    Node* plain = node("plain", root);
    Node* grandchild = node("grandchild", plain);
    Node* child = node("child", root);
    Node* below = node("below", child);
    Box2dBody* rootBody = bodyOn(root);
    Box2dBody* grandBody = bodyOn(grandchild);
    Box2dBody* childBody = bodyOn(child);
    Box2dBody* belowBody = bodyOn(below);

    rootBody->setVelocityRecursive(V2f(2.0f, 0.0f));
    EXPECT_EQ(rootBody->velocity(), V2f(2.0f, 0.0f));
    EXPECT_EQ(childBody->velocity(), V2f(2.0f, 0.0f));
    EXPECT_EQ(belowBody->velocity(), V2f(2.0f, 0.0f));
    EXPECT_EQ(grandBody->velocity(), V2f(0.0f, 0.0f)) << "below a node without body";

    rootBody->setActiveRecursive(false);
    for (Box2dBody* body : {rootBody, grandBody, childBody, belowBody}) EXPECT_FALSE(body->body()->IsEnabled());
    rootBody->setActiveRecursive(true);
    EXPECT_TRUE(grandBody->body()->IsEnabled());

    rootBody->setGravityScaleRecursive(0.5f);
    EXPECT_EQ(belowBody->gravityScale(), 0.5f);
    rootBody->resetGravityScale();
    EXPECT_EQ(rootBody->gravityScale(), 1.0f);
    EXPECT_EQ(childBody->gravityScale(), 1.0f);
    EXPECT_EQ(belowBody->gravityScale(), 0.5f) << "one level only";

    rootBody->setAngle(7.0f);
    // The body keeps the angle 7, but the node receives it wrapped by one turn, about 0.717.
    rootBody->syncNodeFromBody();
    EXPECT_NEAR(root->rotation(), 7.0f - 2.0f * pi, 1e-5f);
    // The body has no fixture, so even its own position is not inside it.
    EXPECT_FALSE(rootBody->testPoint(V2f(0.0f, 0.0f)));
}

TEST_F(Box2dBodyTest, InertiaAboutAPointAddsTheGravityTerm) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    Box2dBody* body = bodyOn(node("weight"));
    b2MassData data;
    data.mass = 2.0f;
    data.center = b2Vec2(0.0f, 0.0f);
    data.I = 1.0f;
    Box2dAdapter::setMassData(body, data);
    // Rotational inertia 1, plus mass 2 times distance 3 squared, plus the gravity term 2 * 10 *
    // 3: 1 + 18 + 60 = 79.
    EXPECT_NEAR(body->inertiaAbout(V2f(3.0f, 0.0f)), 79.0f, 1e-4f);
    // This calls the other inertia method, with the point straight above the centre of mass: 1 +
    // 18 = 19, with no gravity share.
    EXPECT_NEAR(body->inertiaAboutPoint(V2f(0.0f, 3.0f)), 19.0f, 1e-4f);
}

TEST_F(Box2dBodyTest, ModelMassAndCollisionGroupsFollowTheModel) {
    Node* root = node("bird");
    Node* plain = node("plain", root);
    Node* wing = node("wing", root);
    Node* feather = node("feather", plain);
    Box2dBody* rootBody = bodyOn(root);
    Box2dBody* wingBody = bodyOn(wing);
    Box2dBody* featherBody = bodyOn(feather);
    // A half size of 0.5 gives area 1, so the mass equals the density: 3 for the wing and 5 for
    // the feather.
    addBox(wing, V2f(0.5f, 0.5f), 3.0f);
    addBox(feather, V2f(0.5f, 0.5f), 5.0f);
    rootBody->computeModelMass();
    // The root counts 1 although it has no fixture. The feather's 5 must not appear, since the sum
    // stops at the node without a body.
    EXPECT_NEAR(rootBody->modelMass(), 1.0f + 3.0f, 1e-5f) << "the feather sits below a node without body";

    // The root has no fixture: no group for anyone.
    rootBody->assignUniqueCollisionGroup();
    EXPECT_EQ(wingBody->collisionGroup(), 0u);
    addBox(root, V2f(0.5f, 0.5f), 1.0f);
    // The feather opts out before the groups are assigned, and its group stays 0, the value for no
    // group.
    featherBody->ignoreModelCollision = false;
    rootBody->assignUniqueCollisionGroup();
    EXPECT_NE(rootBody->collisionGroup(), 0u);
    EXPECT_EQ(wingBody->collisionGroup(), rootBody->collisionGroup());
    EXPECT_EQ(featherBody->collisionGroup(), 0u);
}

TEST_F(Box2dBodyTest, EditorMovesAPausedModelWithItsBodies) {
    pauseForEditing();
    Node* cart = node("cart");
    // The move is also written to the cart's definition, so both nodes need one to compare
    // against.
    cart->setDef(new Node::Def());
    Node* wheel = node("wheel", cart, V2f(2.0f, 0.0f));
    wheel->setDef(new Node::Def());
    // The wheel's place as the level holds it; moving the cart leaves it.
    wheel->def()->position = V2f(2.0f, 0.0f);
    Box2dBody* cartBody = bodyOn(cart);
    Box2dBody* wheelBody = bodyOn(wheel);
    NodeUtils::moveTo(cart, V2f(5.0f, 1.0f), true, false);
    EXPECT_EQ(cartBody->position(), V2f(5.0f, 1.0f));
    // The wheel's body is carried along to 5 + 2 = 7, while the wheel's own definition keeps the
    // relative (2, 0).
    EXPECT_EQ(wheelBody->position(), V2f(7.0f, 1.0f));
    EXPECT_EQ(cart->def()->position, V2f(5.0f, 1.0f));
    EXPECT_EQ(wheel->def()->position, V2f(2.0f, 0.0f));

    // Leaving the edit mode puts the wheel in world space where it is.
    bool begins = false;
    // The event carries a pointer to a bool that tells whether the edit mode begins; false means
    // it ends.
    EventManager::instance().getEvent(Symbol("onBox2dEditModeToggled"))->send(&begins);
    EXPECT_FALSE(wheel->useParentTransform());
    EXPECT_EQ(wheel->position(), V2f(7.0f, 1.0f));
    // A definition built with settling stores the wheel relative to the cart.
    Node::Def* def = cart->createDef(true);
    ASSERT_EQ(def->children.size(), 1u);
    EXPECT_NEAR(def->children[0]->position.x, 2.0f, 1e-5f);
    // The caller owns the built definition together with its children.
    def->deleteRecursive();
    // Settling is only for the definition: the live wheel must still be detached afterwards.
    EXPECT_FALSE(wheel->useParentTransform());
}

// ---- Changes from inside the step -------------------------------------------------------

TEST_F(Box2dBodyTest, AContactListenerMayTeleportRetypeAndDeactivate) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    Box2dBody* a = makeBody("a", V2f(0.0f, 0.0f));
    // Only 0.9 apart, so the two bodies overlap and the first step begins a contact.
    Box2dBody* b = makeBody("b", V2f(0.9f, 0.0f));
    Box2dFixture* fixture = fixtureOf(a);
    // The event has to be switched on for this fixture before its key is connected.
    fixture->setUseBeginContactEvent(true);
    struct Handler {
        Box2dBody* a;
        Box2dBody* b;
        u32 calls = 0;
    } handler{a, b};
    EventManager::instance().getEvent(fixture->beginContactEventKey())->connect(&handler, [](void* l, void*) {
        auto* h = static_cast<Handler*>(l);
        // Only the first contact acts; later calls would just be counted, and the count is checked
        // after the step.
        if (h->calls++ > 0) return;
        h->a->teleport(V2f(20.0f, 5.0f));
        h->a->setBodyType(b2_staticBody);
        h->b->applyActive(false);
    });
    // A bare world step instead of fixedStep, so that the state can be examined before phase 16
    // synchronizes the node.
    Box2dManager::step(1.0f / 180.0f);
    ASSERT_EQ(handler.calls, 1u);
    // Before phase 16 of the step: all three hold, node and body agree.
    EXPECT_EQ(a->position(), V2f(20.0f, 5.0f));
    EXPECT_EQ(a->getNode()->position(), V2f(20.0f, 5.0f));
    EXPECT_EQ(a->bodyType(), b2_staticBody);
    EXPECT_FALSE(b->body()->IsEnabled());
    // The synchronizing phase must not put the node back to the pose from before the teleport.
    ComponentManager::update(16);
    EXPECT_EQ(a->getNode()->position(), V2f(20.0f, 5.0f));
}

} // namespace
