// Teleporters on a real world: a static area with an unnamed trigger and
// the teleporter on its node, a "loadingScreen" sprite whose colour the
// fades change, birds with a body and a Grabber that the test moves in,
// the action manager and the task pass on the engine's game time.
#include "PassageTestSupport.h"

#include <memory>

#include "Kestrane/gameplay/Teleporter.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/rendering/CameraTracker.h"
#include "components/rendering/SpriteRenderer.h"
#include "componentsystem/UpdatePhase.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "support/DebugDrawQueue.h"
#include "support/UnusableValues.h"
#include "ui/tulved/GUIManager.h"

namespace KestraneTest {
namespace {

using TUL::Box2dBody;
using TUL::Node;
using TUL::V2f;
using TUL::color4f;
using TulvarGames::Grabber;
using TulvarGames::Teleporter;

// With the portal at the origin, an offset from it equals a world position. The destination must
// not be the origin, since portal() takes (0, 0) as not given.
const V2f portalAt(0.0f, 0.0f);
const V2f destination(20.0f, 10.0f);
const V2f away(-5.0f, 0.0f);
// Game time moves in frames, so an event is seen at a frame's end; the time checks allow one or
// two of these.
constexpr TUL::f64 teleportFrameTime = 1.0 / 60.0;

class TeleporterTest : public PassageFixture {
protected:
    void TearDown() override {
        // The GUI and render managers outlive a test. The editor flag that one test sets and the
        // camera that another registers must not reach the next.
        TUL::GUIManager::instance().editorEnabled = false;
        PassageFixture::TearDown();
        TUL::RenderManager::instance().clearCameras();
    }

    Teleporter* portal(const Teleporter::Def& def = Teleporter::Def(), bool withScreen = true) {
        if (withScreen) {
            Node* node = bare("loadingScreen");
            screen = attach<TUL::SpriteRenderer>(node, TUL::SpriteRenderer::Def());
            // The screen starts clear, so an alpha of 1 seen at the jump can only come from the
            // fade.
            screen->setBlendColor(color4f(0.0f, 0.0f, 0.0f, 0.0f));
        }
        Node* node = area("portal", portalAt);
        Teleporter::Def placed = def;
        // The stock destination is filled in only when neither a node name nor a point is given. A
        // definition that names a node keeps its (0, 0).
        if (placed.destinationNode.empty() && placed.destination.x == 0.0f && placed.destination.y == 0.0f)
            placed.destination = destination;
        return attach<Teleporter>(node, placed);
    }
    // A bird with a body and a Grabber, away from the portal, whose
    // contrail events are logged with where it was when each came.
    Grabber* bird(const char* name, V2f at = away) {
        Node* node = object(name, at);
        Grabber* grabber = PassageFixture::grabber(node);
        Box2dBody* body = node->getComponent<Box2dBody>();
        for (const char* event : {"hideContrail", "showContrail"}) {
            const std::string eventName = event;
            const std::string nodeName = name;
            // The names are captured by value because the loop's strings end before an event
            // comes. The body is a raw pointer, good only while the bird's node lives.
            onEvent(node, event, [this, eventName, nodeName, body](void* payload) {
                // Each contrail event of a bird adds one entry to all four lists, so the same
                // index means the same event in each. That needs the lists to be cleared together.
                heard.push_back(Heard{eventName, nodeName, clock(), payload});
                seenAt.push_back(body->position());
                seenVelocity.push_back(body->velocity());
                // An alpha of -1 means there was no screen, which no real colour would give.
                seenAlpha.push_back(screen ? screen->blendColor().a : -1.0f);
            });
        }
        return grabber;
    }
    static Node* nodeOf(Grabber* grabber) { return grabber->getNode(); }
    // Moving the node is not enough: the trigger reports the contact only when the world steps,
    // hence the tick. Tests also use this to take a bird out again.
    void enter(Node* node, V2f at = portalAt) {
        moveTo(node, at);
        tick();
    }
    static void expectAt(V2f expected, V2f actual, TUL::f32 tolerance = 1e-3f) {
        EXPECT_NEAR(expected.x, actual.x, tolerance);
        EXPECT_NEAR(expected.y, actual.y, tolerance);
    }

    // Null means no loading screen. It does not notice when its node is destroyed, so a test that
    // clears all nodes and goes on must reset it.
    TUL::SpriteRenderer* screen = nullptr;
    std::vector<V2f> seenAt;
    std::vector<V2f> seenVelocity;
    std::vector<TUL::f32> seenAlpha;
};

TEST_F(TeleporterTest, ABirdJumpsBehindTheBlackScreenAndTheScreenClearsAfterwards) {
    for (const bool withScreen : {true, false}) {
        SCOPED_TRACE(withScreen ? "with a loading screen" : "without a loading screen");
        Teleporter* teleporter = portal(Teleporter::Def(), withScreen);
        Grabber* grabber = bird("bird");
        Node* node = nodeOf(grabber);
        tick();
        // The bird gets some speed on the way in, because the velocity is expected to be zero at
        // the jump and a bird that never moved would prove little.
        node->getComponent<Box2dBody>()->setVelocity(V2f(3.0f, 0.0f));
        enter(node, V2f(-0.3f, 0.0f));
        ASSERT_EQ((std::vector<std::string>{"bird:hideContrail"}), events());
        const TUL::f64 entered = heard[0].time;
        EXPECT_EQ(teleporter, heard[0].payload);

        ASSERT_TRUE(waitFor([&] { return count("showContrail") == 1; }, 1.0));
        // The jump comes 0.18 s after the entry. With one frame of 0.0167 s allowed, anything from
        // about 0.163 to 0.197 passes.
        EXPECT_NEAR(entered + 0.18, heard[1].time, teleportFrameTime + 1e-6);
        // Position, velocity and alpha were noted inside the event, so they show that the bird had
        // already been moved and stopped, behind a fully black screen, when "showContrail" was
        // sent.
        expectAt(destination, seenAt[1]);
        expectAt(V2f(0.0f, 0.0f), seenVelocity[1]);
        if (withScreen) {
            EXPECT_FLOAT_EQ(1.0f, seenAlpha[1]);
            ASSERT_TRUE(waitFor([&] { return screen->blendColor().a == 0.0f; }, 1.0));
            // The fade back takes 0.33 s from the jump. Two frames are allowed, since both its
            // start and its end are seen only at a tick.
            EXPECT_NEAR(heard[1].time + 0.33, clock(), 2.0 * teleportFrameTime + 1e-6);
        }
        EXPECT_EQ(0u, teleporter->pendingJumps());
        // A further second passes so that a repeated jump, or a bird drifting off the destination,
        // would show in the next two checks.
        pass(1.0);
        EXPECT_EQ(1, count("showContrail"));
        expectAt(destination, node->getComponent<Box2dBody>()->position());

        // The lists start empty again so that indexes 0 and 1 mean the entry and the jump in the
        // second round too.
        taps.clear();
        heard.clear();
        seenAt.clear();
        seenVelocity.clear();
        seenAlpha.clear();
        Node::destroyAll();
        // The sprite went with its node. Left set, the pointer would make the second round's
        // listeners read a destroyed component, as that round makes no new screen.
        screen = nullptr;
    }
}

TEST_F(TeleporterTest, AHeldObjectsRootLandsAtItsOffsetWithAllItsBodiesAtRest) {
    portal();
    Grabber* grabber = bird("bird");
    // A crate with a handle hung on it by a joint: the bird holds the
    // handle, and the whole crate travels.
    Node* crate = object("crate", V2f(-5.0f, 2.0f));
    Node* handle = object("handle", V2f(0.6f, 0.0f), crate);
    TUL::Box2dRevoluteJoint::Def hinge;
    auto* joint = add<TUL::Box2dRevoluteJoint>(handle);
    joint->readDef(&hinge, true);
    // The definition used above lives on the stack, so the joint is given a heap copy of its own.
    joint->setOwnDef(new TUL::Box2dRevoluteJoint::Def(hinge));
    handle->raiseComponentStage(joint);
    TulvarGames::Grabable* grabable = PassageFixture::grabable(handle);
    tick();
    // The grab has to come before the entry, as the held object's offset is taken when the bird
    // enters.
    grabber->grab(grabable, handle->worldPosition(), true);
    ASSERT_TRUE(grabber->isGrabbing());
    Box2dBody* crateBody = crate->getComponent<Box2dBody>();
    Box2dBody* handleBody = handle->getComponent<Box2dBody>();
    crateBody->setVelocity(V2f(0.0f, 0.0f));
    enter(nodeOf(grabber));
    // The portal's node is at the origin: the offset is the crate's place
    // at the entry.
    const V2f crateAt = crateBody->position();
    const V2f handleFromCrate = handleBody->position() - crateAt;
    // Both bodies are set moving after the entry, during the fade, so being at rest at the jump
    // cannot be left over from before. The crate also drifts, yet it must land by the offset noted
    // at the entry.
    crateBody->setVelocity(V2f(2.0f, 1.0f));
    crateBody->setAngularVelocity(1.0f);
    handleBody->setVelocity(V2f(-1.0f, 2.0f));
    handleBody->setAngularVelocity(-2.0f);

    TUL::f64 jumpedAt = -1.0;
    V2f crateLanded, handleLanded, crateVelocity, handleVelocity;
    // The spins start at 1, not 0, so the zero checks cannot pass on values that the listener
    // never wrote.
    TUL::f32 spin = 1.0f, handleSpin = 1.0f;
    // The values are read inside the event, since the next physics step could already move the
    // bodies again.
    onEvent(nodeOf(grabber), "showContrail", [&](void*) {
        jumpedAt = clock();
        crateLanded = crateBody->position();
        handleLanded = handleBody->position();
        crateVelocity = crateBody->velocity();
        handleVelocity = handleBody->velocity();
        spin = crateBody->b2body()->GetAngularVelocity();
        handleSpin = handleBody->b2body()->GetAngularVelocity();
    });
    ASSERT_TRUE(waitFor([&] { return jumpedAt >= 0.0; }, 1.0));
    // A crate still near (-5, 2) at the entry lands near (15, 12): the destination plus its offset
    // from the portal.
    expectAt(destination + crateAt, crateLanded, 0.05f);
    // The handle swung on its hinge during the fade; it came along.
    const V2f apart = handleLanded - crateLanded;
    // Only the distance is compared, because the hinge lets the handle turn around the crate but
    // not leave it.
    EXPECT_NEAR(glm::length(handleFromCrate), glm::length(apart), 0.05f);
    expectAt(V2f(0.0f, 0.0f), crateVelocity);
    expectAt(V2f(0.0f, 0.0f), handleVelocity);
    EXPECT_FLOAT_EQ(0.0f, spin);
    EXPECT_FLOAT_EQ(0.0f, handleSpin);
}

TEST_F(TeleporterTest, ATrackingCameraIsAtTheDestinationAtOnce) {
    auto* camera = new TUL::Camera2D("camera1");
    TUL::RenderManager::instance().registerCamera(camera);
    portal();
    Grabber* grabber = bird("bird");
    attach<TUL::CameraTracker>(nodeOf(grabber), TUL::CameraTracker::Def());
    tick();
    enter(nodeOf(grabber));
    // The start value is neither the origin nor the destination, so the check fails if the
    // listener never ran.
    V2f cameraAt(-1.0f, -1.0f);
    onEvent(nodeOf(grabber), "showContrail", [&](void*) { cameraAt = camera->position; });
    ASSERT_TRUE(waitFor([&] { return count("showContrail") == 1; }, 1.0));
    expectAt(destination, cameraAt);
    // Position and target must agree at the jump; a camera still gliding over would have the
    // target but not yet the position.
    expectAt(destination, camera->targetPosition);
}

TEST_F(TeleporterTest, TheNamedNodeDecidesTheDestinationAtStageThreeOnly) {
    struct Row {
        const char* name;
        V2f expected;
    };
    const V2f saved(3.0f, 4.0f);
    const V2f markerAt(7.0f, 8.0f);
    // The marker exists in both rounds. The first name finds it and overrides the saved point (3,
    // 4); the second finds nothing, so the saved point stays.
    for (const Row& row : {Row{"exitMarker", markerAt}, Row{"noSuchNode", saved}}) {
        SCOPED_TRACE(row.name);
        // The marker is made before the teleporter, whose stage three looks for the name while
        // attach() sets it up.
        Node* marker = bare("exitMarker", nullptr, markerAt);
        Teleporter::Def def;
        def.destinationNode = TUL::Symbol(row.name);
        def.destination = saved;
        Teleporter* teleporter = portal(def, false);
        expectAt(row.expected, teleporter->destination);
        // The accessor gives back the name as defined, also when no such node was found.
        EXPECT_EQ(TUL::Symbol(row.name), teleporter->destionationNode());
        // The marker moves after the lookup, and the destination must not follow it.
        marker->setPosition(V2f(-9.0f, -9.0f));
        tick();
        expectAt(row.expected, teleporter->destination);
        Node::destroyAll();
    }
}

// A destination inside the teleporter's own trigger would put the bird
// back where it entered, behind a fade at every entry: the level hears of
// it once, and the bird passes through unsent.
TEST_F(TeleporterTest, ADestinationInsideTheOwnTriggerSendsNothingAndIsSaidOnce) {
    // The property is the one the error line has to name: the point in the first row, the node
    // name in the second, where the portal names itself and so leads to its own centre.
    struct Row {
        const char* destinationNode;
        V2f destination;
        const char* property;
    };
    for (const Row& row : {Row{"", V2f(0.5f, -0.3f), "destination"}, Row{"portal", V2f(0.0f, 0.0f), "destinationNode"}}) {
        SCOPED_TRACE(row.property);
        Teleporter::Def def;
        def.destinationNode = TUL::Symbol(row.destinationNode);
        def.destination = row.destination;
        Teleporter* teleporter = portal(def, false);
        Grabber* grabber = bird("bird");
        Node* node = nodeOf(grabber);
        tick();
        const std::vector<std::string> lines = errorLinesOf([&] {
            // The bird goes in and out twice and then in a third time below, so a report made at
            // each entry would give three lines instead of one.
            for (int entry = 0; entry < 2; ++entry) {
                enter(node, V2f(-0.3f, 0.0f));
                pass(0.5);
                enter(node, away);
                pass(0.1);
            }
            enter(node, V2f(0.3f, 0.2f));
            pass(0.5);
        });
        EXPECT_TRUE(reportedOnce(lines, "Teleporter", "portal", row.property));
        EXPECT_TRUE(events().empty());
        EXPECT_EQ(0u, teleporter->pendingJumps());
        // The bird is still where it last entered. A jump would have put it at (0.5, -0.3) in the
        // first row or at the origin in the second.
        expectAt(V2f(0.3f, 0.2f), node->getComponent<Box2dBody>()->position(), 0.05f);
        taps.clear();
        heard.clear();
        Node::destroyAll();
    }
}

TEST_F(TeleporterTest, TwoEntriesJumpTwice) {
    Teleporter* teleporter = portal();
    Grabber* first = bird("first");
    // The second bird waits farther out than the first, which stands at the default place, so the
    // two bodies do not overlap.
    Grabber* second = bird("second", V2f(-8.0f, 0.0f));
    tick();
    enter(nodeOf(first), V2f(0.4f, 0.0f));
    tick();
    tick();
    enter(nodeOf(second), V2f(-0.4f, 0.0f));
    // The second entry comes three frames, or 0.05 s, after the first. That is well inside the
    // 0.18 s before a jump, so both are still pending.
    EXPECT_EQ(2u, teleporter->pendingJumps());
    ASSERT_TRUE(waitFor([&] { return count("showContrail") == 2; }, 1.0));
    EXPECT_EQ((std::vector<std::string>{"first:hideContrail", "second:hideContrail", "first:showContrail",
                                        "second:showContrail"}),
              events());
    // The two entries fill indexes 0 and 1, so the jumps are at 2 and 3, in the order of entry.
    expectAt(destination, seenAt[2]);
    expectAt(destination, seenAt[3]);
    EXPECT_EQ(0u, teleporter->pendingJumps());
}

// Every running passage ends with the teleporter, not only the latest.
TEST_F(TeleporterTest, ReleasingBeforeTheJumpsCancelsEveryOne) {
    Teleporter* teleporter = portal();
    Grabber* first = bird("first");
    Grabber* second = bird("second", V2f(-8.0f, 0.0f));
    tick();
    enter(nodeOf(first), V2f(0.4f, 0.0f));
    tick();
    enter(nodeOf(second), V2f(-0.4f, 0.0f));
    ASSERT_EQ(2, count("hideContrail"));
    // The address is kept as a plain number to compare with and is not used to reach the released
    // component.
    const void* was = teleporter;
    Node::destroy(teleporter->getNode(), false);
    moveTo(nodeOf(first), V2f(0.0f, 40.0f));
    moveTo(nodeOf(second), V2f(0.0f, -40.0f));
    // A teleporter made now takes the released one's record; a late bird
    // enters it. A passage of the old one must not jump the new one's.
    Node* node = area("portal2", V2f(40.0f, 0.0f));
    Teleporter::Def def;
    def.destination = V2f(-20.0f, 0.0f);
    Teleporter* next = attach<Teleporter>(node, def);
    // The rest of the test means something only if the new teleporter sits at the old address, so
    // a different one stops it here.
    ASSERT_EQ(was, next);
    Grabber* late = bird("late", V2f(40.0f, 8.0f));
    tick();
    enter(nodeOf(late), V2f(40.0f, 0.0f));
    const TUL::f64 lateIn = clock();
    ASSERT_TRUE(waitFor([&] { return count("showContrail") == 1; }, 1.0));
    EXPECT_EQ("late:showContrail", events().back());
    // The first jump heard must be timed from the late bird's own entry. One left from the old
    // teleporter would have been due earlier.
    EXPECT_NEAR(lateIn + 0.18, clock(), 2.0 * teleportFrameTime + 1e-6);
    pass(1.0);
    EXPECT_EQ(1, count("showContrail"));
    expectAt(V2f(0.0f, 40.0f), nodeOf(first)->getComponent<Box2dBody>()->position(), 0.05f);
    expectAt(V2f(0.0f, -40.0f), nodeOf(second)->getComponent<Box2dBody>()->position(), 0.05f);
}

// The jump finds the bird and what it held by handle: nodes that end
// during the fade are skipped, and nodes made since in their place are
// left where they are.
TEST_F(TeleporterTest, NodesThatEndDuringTheFadeAreNotTeleported) {
    portal();
    Grabber* doomed = bird("doomed");
    Grabber* carrier = bird("carrier", V2f(-8.0f, 0.0f));
    Node* crate = object("crate", V2f(-8.0f, 2.0f));
    TulvarGames::Grabable* grabable = PassageFixture::grabable(crate);
    tick();
    carrier->grab(grabable, crate->worldPosition(), true);
    enter(nodeOf(doomed), V2f(0.4f, 0.0f));
    enter(nodeOf(carrier), V2f(-0.4f, 0.0f));
    // These are kept only to compare addresses after the nodes are gone; nothing is read through
    // them.
    const void* doomedWas = nodeOf(doomed);
    const void* crateWas = crate;
    Node::destroy(nodeOf(doomed), false);
    Node::destroy(crate, false);
    tick();
    const V2f elsewhere(-30.0f, -30.0f);
    const V2f farther(30.0f, -30.0f);
    Node* newcomer = object("newcomer", elsewhere);
    Node* newCrate = object("newCrate", farther);
    // The new nodes live in the records the old ones had: a jump that
    // kept pointers would move them.
    EXPECT_TRUE((newcomer == doomedWas || newcomer == crateWas) && (newCrate == doomedWas || newCrate == crateWas));
    ASSERT_TRUE(waitFor([&] { return count("showContrail") == 1; }, 1.0));
    EXPECT_EQ("carrier:showContrail", events().back());
    // The carrier still jumps although the crate it held has ended: a missing held object does not
    // cancel the passage.
    expectAt(destination, nodeOf(carrier)->getComponent<Box2dBody>()->position());
    pass(0.5);
    expectAt(elsewhere, newcomer->getComponent<Box2dBody>()->position());
    expectAt(farther, newCrate->getComponent<Box2dBody>()->position());
}

TEST_F(TeleporterTest, ANodeWithoutBodyIsNotMovedAndStillGetsItsContrailBack) {
    portal();
    Node* ghost = bare("ghost", nullptr, V2f(0.5f, 0.5f));
    hear(ghost, {"hideContrail", "showContrail"});
    tick();
    // Without a body the ghost cannot touch the trigger, so the enter event is sent to the
    // portal's node by hand, with the ghost as its payload.
    TUL::EventManager::instance().send(TUL::Node::find(TUL::Symbol("portal")), "onEnter", ghost);
    ASSERT_TRUE(waitFor([&] { return count("showContrail") == 1; }, 1.0));
    expectAt(V2f(0.5f, 0.5f), ghost->position());
}

TEST_F(TeleporterTest, TheDestinationLineIsQueuedOnlyWithTheEditorOn) {
    DebugDrawScene scene;
    Teleporter* teleporter = portal(Teleporter::Def(), false);
    // The phase is run directly, without a tick, so the queue holds just what this call adds. The
    // editor is off at this point.
    teleporter->update(TUL::UpdatePhase::DebugDraw);
    EXPECT_TRUE(scene.queued().empty());
    TUL::GUIManager::instance().editorEnabled = true;
    teleporter->update(TUL::UpdatePhase::DebugDraw);
    const std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(1u, draws.size());
    const std::vector<TUL::f32>& v = draws[0].vertices;
    // The line is two vertices of seven floats. The first has its position from index 0 and its
    // colour at 3 to 6; the second starts at 7.
    ASSERT_EQ(14u, v.size());
    EXPECT_FLOAT_EQ(portalAt.x, v[0]);
    EXPECT_FLOAT_EQ(portalAt.y, v[1]);
    EXPECT_FLOAT_EQ(0.6f, v[3]);
    EXPECT_FLOAT_EQ(0.88f, v[4]);
    EXPECT_FLOAT_EQ(0.88f, v[5]);
    EXPECT_FLOAT_EQ(1.0f, v[6]);
    EXPECT_FLOAT_EQ(destination.x, v[7]);
    EXPECT_FLOAT_EQ(destination.y, v[8]);
}

} // namespace
} // namespace KestraneTest
