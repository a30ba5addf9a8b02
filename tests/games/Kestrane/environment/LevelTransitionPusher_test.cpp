// The level transition pusher against the plain force field, on a real
// world without gravity: the same settings push a loose body alike, while
// a body hanging on another's joint chain and an object tree with a held
// part are left where they are (mass-independent: force = change x 180).
#include <memory>
#include <string>

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/environment/LevelTransitionPusher.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/ForceField.h"
#include "components/box2d/ForceTestSupport.h"

using namespace TUL;
using KestraneTest::ForceWorldFixture;
using TulvarGames::Grabable;
using TulvarGames::Grabber;
using TulvarGames::LevelTransitionPusher;

namespace {

// What the pushed body is tied to: nothing, a joint to a body outside the zone, or a child part
// that a Grabber holds. In all three the measured body sits at (3, 0), so only the tie can change
// the push.
enum class Scene { Loose, Jointed, HeldPart };

class LevelTransitionPusherTest : public ForceWorldFixture {
protected:
    // Radial has to be switched off, because it is on by default and would make the push depend on
    // where the body sits. At 90 degrees the push then runs along +y only, which is why the tests
    // read the y component.
    static ForceField::Def upwards(f32 force) {
        ForceField::Def def;
        def.radial = false;
        def.angle = 90.0f;
        def.force = force;
        return def;
    }
    // The field over a zone of half size 10 at the origin: the pusher, or
    // for comparison a plain force field.
    ForceField* field(bool pusher, const ForceField::Def& def) {
        area = zone("exit", V2f(0.0f, 0.0f), 10.0f);
        if (!pusher) return attach<ForceField>(area->getNode(), def);
        LevelTransitionPusher::Def own;
        // Copies just the ForceField part, so both variants run on identical settings and anything
        // the pusher's own Def adds keeps its default.
        static_cast<ForceField::Def&>(own) = def;
        return attach<LevelTransitionPusher>(area->getNode(), own);
    }
    // The body in the zone whose push is measured.
    Box2dBody* build(Scene scene) {
        // The anchor at x = 30 lies well beyond the zone's edge at x = 10. The child sits 27 to
        // its left, at 30 - 27 = 3, which is the place the loose cart takes.
        if (scene == Scene::Jointed) {
            // Hangs on a heavy body outside the zone.
            Box2dBody* anchor = ball("anchor", V2f(30.0f, 0.0f));
            Node* node = Node::create("link", Symbol());
            anchor->getNode()->addChild(node->handle());
            node->setPosition(V2f(-27.0f, 0.0f));
            refreshPaths(node);
            auto* body = attach<Box2dBody>(node, Box2dBody::Def());
            addBox(node, V2f(0.5f, 0.5f), 1.0f);
            body->setBodyType(b2_dynamicBody);
            attach<Box2dRevoluteJoint>(node, Box2dRevoluteJoint::Def());
            return body;
        }
        Box2dBody* body = ball("cart", V2f(3.0f, 0.0f));
        if (scene == Scene::HeldPart) {
            Node* handle = Node::create("handle", Symbol());
            body->getNode()->addChild(handle->handle());
            refreshPaths(handle);
            held = attach<Grabable>(handle, Grabable::Def());
            Node* bird = Node::create("bird", Symbol());
            grabber = attach<Grabber>(bird, Grabber::Def());
            grabber->grab(held, V2f(0.0f, 0.0f));
        }
        return body;
    }
    // The push that the next stay report gives the body.
    V2f pushOn(Box2dBody* body) {
        // A body that never gets inside yields a value far from every expected push, so the
        // caller's checks fail instead of reading a zero as "not pushed".
        if (!stepUntilInside(area, 1)) return V2f(-999.0f, -999.0f);
        step();
        // The change is taken over a single step of 1/180 s and scaled back to a force: a force of
        // 10 adds 10 / 180 = 0.056 to the velocity, and times 180 that is 10 again.
        const V2f before = body->velocity();
        step();
        return (body->velocity() - before) * 180.0f;
    }

    Trigger* area = nullptr;
    Grabable* held = nullptr;
    Grabber* grabber = nullptr;
};

TEST_F(LevelTransitionPusherTest, OnlyBodiesThatMoveFreelyArePushedAsByTheForceField) {
    struct Row {
        const char* what;
        Scene scene;
        bool pushed;
    };
    const Row rows[] = {
        {"a loose body", Scene::Loose, true},
        {"a body on another's joint chain", Scene::Jointed, false},
        {"a tree with a held part", Scene::HeldPart, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        V2f pushes[2];
        // The flag doubles as the index: pushes[0] is the plain field, pushes[1] the pusher.
        for (bool pusher : {false, true}) {
            field(pusher, upwards(10.0f));
            Box2dBody* body = build(row.scene);
            pushes[pusher] = pushOn(body);
            Node::destroyAll();
            // The nodes that owned these components are gone, so the pointers must not survive
            // into the next round.
            held = nullptr;
            grabber = nullptr;
        }
        // Shows that the body can move in this scene, so a zero from the pusher means it left the
        // body alone.
        EXPECT_GT(pushes[0].y, 1.0f) << "the force field pushes every body";
        if (row.pushed) {
            EXPECT_NEAR(pushes[0].x, pushes[1].x, 1e-4f);
            EXPECT_NEAR(pushes[0].y, pushes[1].y, 1e-4f);
        } else {
            EXPECT_NEAR(0.0f, pushes[1].x, 1e-4f);
            EXPECT_NEAR(0.0f, pushes[1].y, 1e-4f);
        }
    }
}

TEST_F(LevelTransitionPusherTest, AReleasedObjectIsPushedAgainAtTheNextStay) {
    field(true, upwards(10.0f));
    Box2dBody* body = build(Scene::HeldPart);
    EXPECT_NEAR(0.0f, pushOn(body).y, 1e-4f);
    grabber->letGo(false);
    // The tolerance is wider than for a zero push, since rounding in the velocity difference is
    // multiplied by 180 too.
    EXPECT_NEAR(10.0f, pushOn(body).y, 2e-3f);
}

TEST_F(LevelTransitionPusherTest, NoForceOrAnInactivePusherMovesNothing) {
    ForceField* idle = field(true, upwards(0.0f));
    Box2dBody* body = build(Scene::Loose);
    EXPECT_EQ(V2f(0.0f, 0.0f), pushOn(body));
    // The force is set on the running component first, so the second zero can only come from the
    // inactive state. Switching it on again then gives the full 10 without a new Def.
    idle->force = 10.0f;
    idle->setActive(false);
    EXPECT_EQ(V2f(0.0f, 0.0f), pushOn(body));
    idle->setActive(true);
    EXPECT_NEAR(10.0f, pushOn(body).y, 2e-3f);
}

TEST_F(LevelTransitionPusherTest, ItRegistersAsAForceFieldWithTheFieldsDefaults) {
    const ComponentType& type = LevelTransitionPusher::s_componentType;
    EXPECT_EQ(Symbol("ForceField"), type.parentName);
    EXPECT_EQ(ForceField::s_componentType.id, type.parentId);
    Node* node = Node::create("exit", Symbol());
    auto* pusher = attach<LevelTransitionPusher>(node, LevelTransitionPusher::Def());
    const auto* defaults = static_cast<const ForceField::Def*>(pusher->defaultDef());
    EXPECT_FLOAT_EQ(0.0f, defaults->force);
    EXPECT_TRUE(defaults->radial);
    EXPECT_TRUE(defaults->massIndependent);
    // The caller owns what createDef returns. The cast checks that it is the pusher's own Def and
    // not merely the base one.
    std::unique_ptr<Component::Def> made(pusher->createDef());
    EXPECT_NE(nullptr, dynamic_cast<LevelTransitionPusher::Def*>(made.get()));
}

} // namespace
