// The joint tool on a real Box2D world: the grey drawing and the faded
// joints, which handle the hover finds, the reference and shown-angle
// handles, anchor B only while paused, wrapped limits, shift-click
// re-attaching body A, one undo step per edit, and the faults of joints and
// bodies that go while the tool holds them and of a stale query hit.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <tinyxml.h>
#include "EditorCoreFixture.h"
#include "../../support/DebugDrawQueue.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "core/NodeUtils.h"
#include "core/SceneState.h"
#include "core/TemplateManager.h"
#include "core/UndoManager.h"
#include "core/properties/PropertyManager.h"
#include "platform/Keys.h"
#include "ui/tulved/tools/JointEditor.h"
#include "utils/MathUtils.h"

namespace KestraneTest {
namespace {

using TUL::Box2dBody;
using TUL::Box2dRevoluteJoint;
using TUL::JointEditor;
using TUL::Node;
using TUL::V2f;
using TUL::V2i;

class JointEditorTest : public EditorCoreFixture {
protected:
    void SetUp() override {
        EditorCoreFixture::SetUp();
        TUL::Box2dManager::setGravity(V2f(0.0f, 0.0f));
        arm = bodyNode("arm", V2f(0, 0), nullptr);
        hand = bodyNode("hand", V2f(2, 0), arm->getNode());
        other = bodyNode("other", V2f(0, 3), nullptr);
        handJoint = jointOn(hand->getNode());
        TUL::Node::setStageForAllNodes(3);
        ASSERT_NE(handJoint->joint(), nullptr);
        editor().setEditorEnabled(true);
        selection().selectOnly(arm->getNode()->handle());
        editor().setTool(6);
        ASSERT_EQ(joints().joints.size(), 1u);
    }
    void TearDown() override {
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
        EditorCoreFixture::TearDown();
    }
    static JointEditor& joints() { return *static_cast<JointEditor*>(editor().jointEditor); }
    static Box2dBody* bodyNode(const char* name, V2f at, Node* parent) {
        Node* node = Node::create(name, TUL::Symbol());
        if (parent) parent->addChild(node->handle());
        else Node::rootNodes().push_back(node);
        node->setPosition(at);
        refreshPaths(node);
        auto* body = static_cast<Box2dBody*>(TUL::NodeUtils::addComponent(node, Box2dBody::s_componentType.id));
        addBox(node, V2f(0.25f, 0.25f), 1.0f);
        return body;
    }
    static Box2dRevoluteJoint* jointOn(Node* node) {
        auto* joint = add<Box2dRevoluteJoint>(node);
        Box2dRevoluteJoint::Def def;
        def.lowerLimit = -0.5f;
        def.upperLimit = 0.5f;
        def.limitEnabled = true;
        joint->readDef(&def, true);
        joint->setOwnDef(new Box2dRevoluteJoint::Def(def));
        node->raiseComponentStage(joint);
        return joint;
    }
    static V2i pixelOf(V2f world) {
        const V2f p = joints().camera->worldToScreen(world);
        return V2i(static_cast<TUL::i32>(std::lround(p.x)), static_cast<TUL::i32>(std::lround(p.y)));
    }
    static TUL::f32 px() { return joints().camera->pixelSize().x; }
    static void moveTo(V2f w) {
        const V2i p = pixelOf(w);
        TUL::InputSignals::onMouseMoved.fire(p.x, p.y);
    }
    static void press(V2f w) {
        const V2i p = pixelOf(w);
        TUL::InputSignals::onMousePressed.fire(p.x, p.y, 0);
    }
    static void release(V2f w) {
        const V2i p = pixelOf(w);
        TUL::InputSignals::onMouseReleased.fire(p.x, p.y, 0);
    }
    // Hover, press, drag to the target, release.
    static void dragHandle(V2f from, V2f to) {
        moveTo(from);
        press(from);
        moveTo(from + (to - from) * 0.5f);
        moveTo(to);
        release(to);
    }
    // The end of the reference line (handle 0) of the hand's joint.
    V2f referenceEnd() const {
        const V2f b = TUL::Box2dManager::fromPhysics(handJoint->joint()->GetAnchorB());
        const float theta = handJoint->referenceAngle() + handJoint->joint()->GetBodyA()->GetAngle() +
                            handJoint->visualiseAngleOffset;
        return b + V2f(std::cos(theta), std::sin(theta)) * (0.7f * 60.0f * px());
    }

    Box2dBody* arm = nullptr;
    Box2dBody* hand = nullptr;
    Box2dBody* other = nullptr;
    Box2dRevoluteJoint* handJoint = nullptr;
};

TEST_F(JointEditorTest, TheHoverFindsTheEarlierJointAndAnchorBBeforeAnchorA) {
    Box2dBody* finger = bodyNode("finger", V2f(2.0f + 3.0f * px(), 0.0f), hand->getNode());
    Box2dRevoluteJoint* fingerJoint = jointOn(finger->getNode());
    TUL::Node::setStageForAllNodes(3);
    editor().setTool(1);
    editor().setTool(6);
    ASSERT_EQ(joints().joints.size(), 2u);
    moveTo(V2f(2.0f + 1.5f * px(), 0.0f));
    EXPECT_EQ(joints().hoverJoint, handJoint->handle()) << "the earlier in the list";
    EXPECT_EQ(joints().hoverHandle, 3u) << "anchor B over anchor A at the same point";
    (void)fingerJoint;
    moveTo(referenceEnd());
    EXPECT_EQ(joints().hoverHandle, 0u);
}

TEST_F(JointEditorTest, TheReferenceHandleEditsOnlyItsAngleAndTellsTheChangeInOneUndoStep) {
    float heard = 0.0f;
    int count = 0;
    struct Listener {
        float* heard;
        int* count;
    } listener{&heard, &count};
    TUL::EventManager::instance().getNodeEvent(hand->getNode(), "onReferenceAngleEdited")
        ->connect(&listener, [](void* l, void* payload) {
            auto* self = static_cast<Listener*>(l);
            *self->heard += *static_cast<float*>(payload);
            ++*self->count;
        });
    const V2f target = V2f(2, 0) + V2f(0.0f, 1.0f) * (42.0f * px());
    dragHandle(referenceEnd(), target);
    EXPECT_NEAR(handJoint->referenceAngle(), 1.5707963f, 0.05f);
    EXPECT_NEAR(heard, handJoint->referenceAngle(), 1e-5f) << "the changes add up to the edit";
    EXPECT_GT(count, 0);
    EXPECT_EQ(handJoint->visualiseAngleOffset, 0.0f);
    EXPECT_EQ(static_cast<Box2dRevoluteJoint::Def*>(handJoint->ownDef())->referenceAngle,
              handJoint->referenceAngle());
    TUL::EventManager::instance().getNodeEvent(hand->getNode(), "onReferenceAngleEdited")->disconnect(&listener);

    const float edited = handJoint->referenceAngle();
    // The bodies kept their pose, so the shown angle still points along x;
    // dragged up, its offset takes the quarter turn.
    const V2f shown = V2f(2, 0) + V2f(60.0f * px(), 0.0f);
    dragHandle(shown, V2f(2, 0) + V2f(0.0f, 60.0f * px()));
    EXPECT_EQ(handJoint->referenceAngle(), edited) << "the shown angle leaves the reference";
    EXPECT_NEAR(handJoint->visualiseAngleOffset, 1.5707963f, 0.05f);

    TUL::UndoManager::instance().undo();
    EXPECT_NE(handJoint->visualiseAngleOffset, 0.0f) << "the last move's step only";
    EXPECT_EQ(handJoint->referenceAngle(), edited);
    while (TUL::UndoManager::instance().size() > 0) TUL::UndoManager::instance().undo();
    EXPECT_EQ(handJoint->referenceAngle(), 0.0f);
    EXPECT_EQ(handJoint->visualiseAngleOffset, 0.0f);
}

TEST_F(JointEditorTest, LimitsStayWrappedAndAnchorBMovesTheNodeOnlyWhilePaused) {
    // With the reference at -3, the upper-limit handle (at -2.5) dragged
    // across the negative x axis to 3: the raw difference 6 wraps.
    handJoint->setReferenceAngle(-3.0f);
    handJoint->recreate(false);
    const V2f upper = V2f(2, 0) + V2f(std::cos(-2.5f), std::sin(-2.5f)) * (60.0f * px());
    dragHandle(upper, V2f(2, 0) + V2f(std::cos(3.0f), std::sin(3.0f)) * (60.0f * px()));
    EXPECT_NEAR(handJoint->upperLimit(), 6.0f - 2.0f * 3.14159265f, 0.05f);

    TUL::Tulvar::instance().setPaused(false);
    dragHandle(V2f(2, 0), V2f(2.0f, 0.5f));
    EXPECT_EQ(hand->getNode()->position(), V2f(2, 0)) << "running: anchor B does nothing";
    TUL::Tulvar::instance().setPaused(true);
    dragHandle(V2f(2, 0), V2f(2.0f, 0.5f));
    EXPECT_NEAR(hand->getNode()->position().y, 0.5f, 2 * px()) << "paused: the node follows";
}

TEST_F(JointEditorTest, ShiftHighlightsAnotherBodyAndShiftClickRewritesBodyA) {
    dragHandle(V2f(2, 0), V2f(2, 0));
    moveTo(V2f(5, 5));
    press(V2f(5, 5));
    release(V2f(5, 5));
    EXPECT_TRUE(joints().currentJoint.isNull()) << "a press over empty space picks no joint";
    moveTo(V2f(2, 0));
    press(V2f(2, 0));
    release(V2f(2, 0));
    ASSERT_EQ(joints().currentJoint, handJoint->handle());

    TUL::InputSignals::onKeyDown.fire(TUL::Key::LSHFT, false, false, true);
    moveTo(V2f(2, 0));
    EXPECT_TRUE(joints().highlightedBody.isNull()) << "the joint's own body is never highlighted";
    moveTo(V2f(0, 3));
    ASSERT_EQ(joints().highlightedBody, other->handle());
    press(V2f(0, 3));
    release(V2f(0, 3));
    EXPECT_EQ(handJoint->bodyA(), other->getNode()->fullName());
    auto* def = static_cast<Box2dRevoluteJoint::Def*>(handJoint->ownDef());
    EXPECT_EQ(def->bodyA, other->getNode()->fullName());
    EXPECT_FALSE(def->attachToParent);
    EXPECT_FALSE(def->attachToWorld);
    TUL::InputSignals::onKeyUp.fire(TUL::Key::LSHFT, false, false, false);
    EXPECT_TRUE(joints().highlightedBody.isNull());
}

TUL::color4f jointDrawColour(const QueuedDebugDraw& draw) {
    return draw.vertexCount() > 0 ? draw.vertexColour(0) : draw.colour;
}
// The dark backing the tool lays under each shape.
bool jointDrawIsBacking(const QueuedDebugDraw& draw) {
    const TUL::color4f c = jointDrawColour(draw);
    return c.r == 0.0f && c.g == 0.0f && c.b == 0.0f;
}

// The handle markers (the limits', the reference's and the shown angle's)
// are squares where their lines end, not squashed onto one line.
TEST_F(JointEditorTest, HandleMarkersAreSquaresAtTheEndsOfTheirLines) {
    joints().currentJoint = handJoint->handle();
    const V2f anchor = TUL::Box2dManager::fromPhysics(handJoint->joint()->GetAnchorB());
    // The scene's camera receives the draws and gives the tool its pixels.
    DebugDrawScene scene;
    scene.camera->zoom = 1.0f;
    scene.camera->setViewport(TUL::V4f(0.0f, 0.0f, 1.0f, 1.0f));
    scene.camera->update();
    TUL::Camera2D* tools = joints().camera;
    joints().camera = scene.camera;
    ASSERT_TRUE(std::isfinite(scene.camera->pixelSize().x));
    joints().draw();
    std::vector<TUL::f32> reaches;
    for (const QueuedDebugDraw& draw : scene.queued()) {
        if (draw.vertexCount() != 4 || jointDrawIsBacking(draw)) continue;
        V2f low(1e9f, 1e9f), high(-1e9f, -1e9f);
        for (TUL::u32 i = 0; i < 4; ++i) {
            const V2f p = TUL::MathUtils::m23Apply(draw.transform, draw.point(i));
            low = V2f(std::min(low.x, p.x), std::min(low.y, p.y));
            high = V2f(std::max(high.x, p.x), std::max(high.y, p.y));
        }
        EXPECT_GT(high.x - low.x, 1e-3f);
        EXPECT_NEAR(high.y - low.y, high.x - low.x, 1e-4f);
        const V2f centre = (low + high) * 0.5f - anchor;
        reaches.push_back(std::sqrt(centre.x * centre.x + centre.y * centre.y));
    }
    joints().camera = tools;
    // Both limits (enabled) and the two angle lines: at 60 pixels from the
    // shared anchor, the reference's at 0.7 of that.
    ASSERT_EQ(reaches.size(), 4u);
    std::sort(reaches.begin(), reaches.end());
    EXPECT_NEAR(reaches[0], 0.7f * reaches[3], 1e-3f * reaches[3]);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_NEAR(reaches[i], reaches[3], 1e-3f * reaches[3]);
}

TEST_F(JointEditorTest, DrawnGreyWithTheCurrentJointOpaqueAndTheOthersFaded) {
    const TUL::f32 pixel = px();
    {
        // The scene's own camera receives the debug draws; the tool measures
        // its pixels with it while the scene lives.
        DebugDrawScene scene;
        scene.camera->zoom = 1.0f;
        joints().camera = scene.camera;
        auto alphas = [&scene] {
            std::vector<float> seen;
            for (const QueuedDebugDraw& draw : scene.queued())
                if (!jointDrawIsBacking(draw)) seen.push_back(jointDrawColour(draw).a);
            scene.nextFrame();
            return seen;
        };
        joints().draw();
        const std::vector<float> faded = alphas();
        joints().currentJoint = handJoint->handle();
        joints().draw();
        const std::vector<float> current = alphas();
        joints().camera = nullptr;
        ASSERT_FALSE(faded.empty());
        // Circles, lines and markers: every one grey.
        for (float a : faded) EXPECT_NEAR(a, 0.09f, 1e-6f);
        ASSERT_EQ(current.size(), faded.size());
        for (float a : current) EXPECT_NEAR(a, 0.3f, 1e-6f);
    }
    (void)pixel;
}

// The joint tool over the demo's light sky: at the centre of every marker
// and anchor of the current joint, what is drawn there, laid over the sky
// in the order drawn, differs from the sky by a third of the brightness
// range at least (the default grey at alpha 0.3 alone makes a tenth).
TEST_F(JointEditorTest, TheCurrentJointsMarkersAndAnchorsStandOutOnTheSky) {
    joints().currentJoint = handJoint->handle();
    DebugDrawScene scene;
    scene.camera->zoom = 1.0f;
    scene.camera->setViewport(TUL::V4f(0.0f, 0.0f, 1.0f, 1.0f));
    scene.camera->update();
    TUL::Camera2D* tools = joints().camera;
    joints().camera = scene.camera;
    joints().draw();
    joints().camera = tools;
    const std::vector<QueuedDebugDraw> draws = scene.queued();
    struct Box {
        V2f low, high;
    };
    auto boundsOf = [](const QueuedDebugDraw& draw) {
        Box box{V2f(1e9f, 1e9f), V2f(-1e9f, -1e9f)};
        for (TUL::u32 i = 0; i < draw.vertexCount(); ++i) {
            const V2f p = TUL::MathUtils::m23Apply(draw.transform, draw.point(i));
            box.low = V2f(std::min(box.low.x, p.x), std::min(box.low.y, p.y));
            box.high = V2f(std::max(box.high.x, p.x), std::max(box.high.y, p.y));
        }
        return box;
    };
    auto brightness = [](float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; };
    const float sky[3] = {0.62f, 0.78f, 0.93f};
    // The markers (squares) and the anchors (rings of 32 points).
    std::vector<V2f> centres;
    for (const QueuedDebugDraw& draw : draws)
        if (!jointDrawIsBacking(draw) && (draw.vertexCount() == 4 || draw.vertexCount() == 32)) {
            const Box box = boundsOf(draw);
            centres.push_back((box.low + box.high) * 0.5f);
        }
    ASSERT_EQ(centres.size(), 6u) << "four markers and two anchors";
    for (const V2f& centre : centres) {
        float shown[3] = {sky[0], sky[1], sky[2]};
        for (const QueuedDebugDraw& draw : draws) {
            // Lines and rings cover no centre; fills do.
            if (draw.vertexCount() < 4) continue;
            const Box box = boundsOf(draw);
            if (centre.x < box.low.x || centre.x > box.high.x || centre.y < box.low.y || centre.y > box.high.y)
                continue;
            const bool ring = draw.vertexCount() == 32 && !jointDrawIsBacking(draw);
            if (ring) continue;
            const TUL::color4f c = jointDrawColour(draw);
            shown[0] = c.r * c.a + shown[0] * (1.0f - c.a);
            shown[1] = c.g * c.a + shown[1] * (1.0f - c.a);
            shown[2] = c.b * c.a + shown[2] * (1.0f - c.a);
        }
        EXPECT_GE(std::fabs(brightness(shown[0], shown[1], shown[2]) - brightness(sky[0], sky[1], sky[2])), 0.33f)
            << "at " << centre.x << " " << centre.y;
    }
}

// A joint torn off while hovered, and a highlighted body that dies: the tool
// skips them instead of reading freed memory.
TEST_F(JointEditorTest, AJointDestroyedWhileHoveredAndADeadHighlightedBodyAreSkipped) {
    moveTo(V2f(2, 0));
    ASSERT_EQ(joints().hoverJoint, handJoint->handle());
    press(V2f(2, 0));
    release(V2f(2, 0));
    handJoint->destroyJoint(true);
    Node::processPendingChanges();
    moveTo(V2f(2, 0));
    joints().draw();
    EXPECT_TRUE(joints().hoverJoint.isNull());
    EXPECT_EQ(joints().current(), nullptr);
    press(V2f(2, 0));
    moveTo(V2f(2.5f, 0));
    release(V2f(2.5f, 0));

    joints().highlightedBody = other->handle();
    Node::destroy(other->getNode(), false);
    Node::processPendingChanges();
    TUL::InputSignals::onKeyUp.fire(TUL::Key::LSHFT, false, false, false);
    EXPECT_TRUE(joints().highlightedBody.isNull());
}

// A press over empty space after a press over a body must not drag that
// body: the query's last hit is cleared at every query.
TEST_F(JointEditorTest, APressOnEmptySpaceDragsNoBodyAnEarlierQueryFound) {
    TUL::Tulvar::instance().setPaused(false);
    moveTo(V2f(0, 3));
    press(V2f(0, 3));
    joints().update();
    EXPECT_NE(joints().liveMouseJoint(), nullptr) << "the body under the press is dragged";
    release(V2f(0, 3));
    EXPECT_EQ(joints().liveMouseJoint(), nullptr);
    // A query that hit the body, outside any drag.
    ASSERT_EQ(joints().queryBody(V2f(0, 3)), other);
    moveTo(V2f(6, -6));
    press(V2f(6, -6));
    joints().update();
    EXPECT_EQ(joints().liveMouseJoint(), nullptr) << "nothing under the pointer";
    release(V2f(6, -6));
}

// A joint that still names a node the designer deleted: the level's node
// references (the names a save writes) list it as finding nothing, and
// while the editor is on a new node's name passes over it, so the joint
// never binds to a stranger.
TEST_F(JointEditorTest, ANameAJointStillHoldsIsListedAsDanglingAndNeverGivenToANewNode) {
    // The hand's joint names no body in its Def (it binds its parent and
    // its own node, whose names the live joint holds): a save writes no
    // name, and nothing is listed.
    for (const TUL::NodeUtils::NodeReference& reference : TUL::NodeUtils::nodeReferences())
        ADD_FAILURE() << reference.holder << " " << reference.property << " '" << reference.name << "'";
    Node* crate = Node::create("crate", TUL::Symbol());
    Node::rootNodes().push_back(crate);
    refreshPaths(crate);
    // Named as the examiner window names it: the live joint and its own
    // Def, which the save writes.
    TUL::PropertyManager& properties = TUL::PropertyManager::instance();
    TUL::PropertyBase* live = properties.findProperty("Box2dJoint", "bodyA");
    TUL::PropertyBase* saved = properties.findProperty("Box2dJoint::Def", "bodyA");
    ASSERT_NE(live, nullptr);
    ASSERT_NE(saved, nullptr);
    auto name = [&](const char* text) {
        TUL::NodeUtils::setComponentProperty(live, handJoint, saved, handJoint->ownDef(), text);
    };
    name("crate_001");
    bool listed = false;
    for (const TUL::NodeUtils::NodeReference& reference : TUL::NodeUtils::nodeReferences()) {
        if (reference.name != "crate_001") continue;
        listed = true;
        EXPECT_FALSE(reference.found);
        EXPECT_EQ(reference.property, "Box2dRevoluteJoint.bodyA");
        EXPECT_EQ(reference.holder, hand->getNode()->fullName().c_str());
    }
    EXPECT_TRUE(listed);
    EXPECT_STREQ(TUL::NodeUtils::makeUniqueName(TUL::Symbol("crate")).c_str(), "crate_002");
    // A level's load names its nodes as its file does.
    editor().editorEnabled = false;
    EXPECT_STREQ(TUL::NodeUtils::makeUniqueName(TUL::Symbol("crate")).c_str(), "crate_001");
    editor().editorEnabled = true;
    // A name that finds its node is no dangling one.
    name("crate");
    for (const TUL::NodeUtils::NodeReference& reference : TUL::NodeUtils::nodeReferences())
        if (reference.name == "crate") {
            EXPECT_TRUE(reference.found);
        }
}

// The designer deletes boulder_001, which the joint names as its body A,
// and places another boulder: the new one is named past the name the joint
// still holds, so the joint does not bind to it. A rename is how the
// designer mends the reference, so it keeps the asked name, and an undo of
// the delete brings the node back under its own.
TEST_F(JointEditorTest, APlacedNodeTakesNoNameAJointStillHolds) {
    TUL::SceneState::setLoadState(TUL::SceneState::Running);
    TUL::TemplateManager& templates = TUL::TemplateManager::instance();
    templates.clear();
    TiXmlDocument document;
    document.Parse("<templates><node templateName=\"boulder\"><Box2dBody /></node></templates>");
    ASSERT_EQ(templates.load(document.RootElement()->FirstChildElement(), TUL::Symbol("level")), 0u);
    Node* boulder = TUL::NodeUtils::instantiateTemplate("boulder", nullptr);
    ASSERT_NE(boulder, nullptr);
    ASSERT_STREQ(boulder->name().c_str(), "boulder_001");
    TUL::PropertyManager& properties = TUL::PropertyManager::instance();
    TUL::NodeUtils::setComponentProperty(properties.findProperty("Box2dJoint", "bodyA"), handJoint,
                                         properties.findProperty("Box2dJoint::Def", "bodyA"), handJoint->ownDef(),
                                         "boulder_001");
    TUL::UndoManager::instance().snap();
    // Selected and deleted with the key, in the select tool.
    editor().setTool(1);
    selection().selectOnly(boulder->handle());
    TUL::InputSignals::onKeyDown.fire(TUL::Key::DEL, false, false, false);
    TUL::InputSignals::onKeyUp.fire(TUL::Key::DEL, false, false, false);
    Node::processPendingChanges();
    ASSERT_EQ(Node::findNode(TUL::Symbol("boulder_001")), nullptr);

    // Placed from the template list, as one undo step.
    selection().clear();
    TUL::GwenManager::instance().instantiateTemplate(TUL::Symbol("boulder"));
    Node* next = selection().firstNode();
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next->name().c_str(), "boulder_002");
    EXPECT_EQ(Node::findNode(TUL::Symbol("boulder_001")), nullptr);
    EXPECT_EQ(handJoint->bodyAComponent(), nullptr) << "the joint is bound to the new boulder";

    // The designer's own rename to the held name binds what was asked.
    next->setName("boulder_001");
    EXPECT_STREQ(next->fullName().c_str(), "boulder_001");
    next->setName("boulder_002");
    ASSERT_STREQ(next->fullName().c_str(), "boulder_002");

    // Undo the placing, then the delete: the old boulder is back as it was.
    TUL::UndoManager::instance().undo();
    Node::processPendingChanges();
    EXPECT_EQ(Node::findNode(TUL::Symbol("boulder_002")), nullptr);
    TUL::UndoManager::instance().undo();
    Node::processPendingChanges();
    EXPECT_NE(Node::findNode(TUL::Symbol("boulder_001")), nullptr);
    EXPECT_EQ(Node::findNode(TUL::Symbol("boulder_002")), nullptr);
    TUL::UndoManager::instance().clear();
    templates.clear();
}

} // namespace
} // namespace KestraneTest
