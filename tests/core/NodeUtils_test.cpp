/*
 * Drives the editing functions of NodeUtils and compares the places an edit can reach: the live
 * node, its definition and the undo history, with override marks and events beside them. Transform
 * edits called directly leave named entries; setProperty sends position, rotation, scale and shear
 * texts through those same edits and closes the step with a Snap, where one undo stops. The later
 * tests create, copy and name nodes, add and remove components and instantiate templates parsed
 * from XML. History, templates, cameras and the parallax table outlive a single test, so what a
 * test changes there has to be put back.
 */
#include "graphics/RenderManager.h"
#include "core/NodeUtils.h"
#include "core/TemplateManager.h"
#include "utils/StringConversions.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <tinyxml.h>
#include <vector>
#include "components/box2d/Box2dBody.h"
#include "core/NodeUtilsTestSupport.h"
#include "core/properties/ValueType.h"
#include "graphics/Camera2D.h"
#include "utils/MathConstants.h"
#include "utils/StringConversions.h"
#include "support/EditorRows.h"

using namespace TUL;
using KestraneTest::EventLog;
using KestraneTest::NodeUtilsFixture;

namespace {

using Names = std::vector<std::string>;

class NodeUtilsTest : public NodeUtilsFixture {
protected:
    // Lets the tests write addBody(node); the using-declarations above bring in just EventLog and
    // NodeUtilsFixture.
    static Box2dBody* addBody(Node* node) { return KestraneTest::addBody(node); }
};

// For values that went through a body, a camera or the bounds and so carry rounding. Values that
// are merely stored are compared exactly in the tests.
void expectNodeNear(const V2f& actual, const V2f& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
}

} // namespace

// ---- Transform edits ----------------------------------------------------------------

TEST_F(NodeUtilsTest, MoveWritesNodeDefinitionAndOverrideAndUndoesThroughMoveTo) {
    Node* crate = defNode("crate");
    trackOverrides(crate);
    // The setter changes the live node and not its definition, so the two start apart, at (1, 2)
    // and (0, 0). That difference lets the undo check below tell which value went where.
    crate->setPosition(V2f(1.0f, 2.0f));
    EventLog moved;
    listen(crate, "onPositionEdited", moved, Payload::Point);

    NodeUtils::moveTo(crate, V2f(4.0f, -2.0f), true, true);
    EXPECT_EQ(crate->position(), V2f(4.0f, -2.0f));
    EXPECT_EQ(crate->def()->position, V2f(4.0f, -2.0f));
    EXPECT_TRUE(overridden(crate, "position"));
    // The event carries the way moved, not the new place: (4, -2) less (1, 2) is (3, -4).
    EXPECT_EQ(moved.points, (std::vector<V2f>{V2f(3.0f, -4.0f)}));
    EXPECT_EQ(undoNames(), (Names{"moveTo"}));

    // Undo goes back through moveTo (with the recorded updateDef), and
    // records nothing new. The node goes back where it was; its definition
    // gets back its own value (0, 0), not the live place the move started
    // from (which the game, not the level, may have given it).
    UndoManager::instance().undo();
    EXPECT_EQ(crate->position(), V2f(1.0f, 2.0f));
    EXPECT_EQ(crate->def()->position, V2f(0.0f, 0.0f));
    // Stops the test here if undo sent no event, as the next line would read past the end of the
    // list.
    ASSERT_GE(moved.points.size(), 2u);
    EXPECT_EQ(moved.points[1], V2f(-3.0f, 4.0f));
    EXPECT_TRUE(undoNames().empty());
}

TEST_F(NodeUtilsTest, EachEditRecordsItsOwnEntryAndSendsItsEvent) {
    Node* node = defNode("node");
    Node* child = defNode("child", node);
    EventLog rotated, sheared, scaled, childScaled, pivoted;
    listen(node, "onRotationEdited", rotated, Payload::Number);
    listen(node, "onShearEdited", sheared, Payload::None);
    listen(node, "onScaleEdited", scaled, Payload::None);
    listen(child, "onScaleEdited", childScaled, Payload::None);
    listen(node, "onPivotEdited", pivoted, Payload::None);

    NodeUtils::rotateTo(node, true, true, 0.5f);
    NodeUtils::shearTo(node, V2f(0.25f, 0.0f), true, true);
    NodeUtils::scaleTo(node, V2f(2.0f, 3.0f), true, true);
    NodeUtils::setPivot(node, V2f(1.0f, 1.0f), true);
    // Three edits, three entries and no Snap: called directly, the edits leave closing the step to
    // the caller. The pivot change has no entry at all.
    EXPECT_EQ(undoNames(), (Names{"rotateTo", "shearTo", "scaleTo"}));
    EXPECT_EQ(rotated.numbers, (std::vector<f32>{0.5f}));
    EXPECT_EQ(sheared.count, 1u);
    EXPECT_EQ(scaled.count, 1u);
    EXPECT_EQ(childScaled.count, 1u);  // the scale event reaches the subtree
    EXPECT_EQ(pivoted.count, 1u);
    EXPECT_EQ(node->def()->rotation, 0.5f);
    EXPECT_EQ(node->def()->shear, V2f(0.25f, 0.0f));
    EXPECT_EQ(node->def()->scale, V2f(2.0f, 3.0f));
    EXPECT_EQ(node->def()->pivot, V2f(1.0f, 1.0f));

    // No snap in between: one undo takes all three back.
    UndoManager::instance().undo();
    EXPECT_EQ(node->rotation(), 0.0f);
    EXPECT_EQ(node->shear(), V2f(0.0f, 0.0f));
    EXPECT_EQ(node->scale(), V2f(1.0f, 1.0f));
    EXPECT_EQ(node->pivot(), V2f(1.0f, 1.0f));  // pivots are not recorded
}

TEST_F(NodeUtilsTest, RotationEventCarriesTheShortTurn) {
    struct Case {
        f32 from, to, turn;
    };
    // The event value is the difference brought to the nearest turn. From 3 to -3 it is -6, plus 2
    // pi gives 0.2831853; from 0 to 7 it is 7 less 2 pi, 0.7168147.
    const Case cases[] = {
        {3.0f, -3.0f, 0.2831853f},   // not -6
        {-3.0f, 3.0f, -0.2831853f},  // not 6
        {0.0f, 1.0f, 1.0f},
        {0.0f, 7.0f, 0.7168147f},    // more than a full turn
    };
    for (const Case& c : cases) {
        // This node has no definition, so rotateTo is also seen to work without one when both
        // flags are off.
        Node* node = make("wheel");
        node->setRotation(c.from);
        EventLog log;
        listen(node, "onRotationEdited", log, Payload::Number);
        NodeUtils::rotateTo(node, false, false, c.to);
        ASSERT_EQ(log.numbers.size(), 1u);
        EXPECT_NEAR(log.numbers[0], c.turn, 1e-5f) << c.from << " -> " << c.to;
        // Just the event value is shortened; the node keeps the angle it was given, even 7.
        EXPECT_EQ(node->rotation(), c.to);
        // The listener keeps a pointer to this round's log, so the node that sends to it has to go
        // in the same round.
        Node::destroy(node, false);
    }
}

TEST_F(NodeUtilsTest, WithoutUpdateDefOrUnderTheAnimationToolTheDefinitionStays) {
    Node* node = defNode("node");
    trackOverrides(node);
    NodeUtils::moveTo(node, V2f(5.0f, 5.0f), false, false);
    EXPECT_EQ(node->def()->position, V2f(0.0f, 0.0f));

    // The animation tool outranks the flags: both edits below ask for the definition to be
    // written, and it must still stay as it was.
    GUIManager::instance().setTool(TUL::GUIManager::animationToolCode);
    NodeUtils::moveTo(node, V2f(6.0f, 6.0f), true, true);
    NodeUtils::scaleTo(node, V2f(2.0f, 2.0f), true, false);
    EXPECT_EQ(node->position(), V2f(6.0f, 6.0f));
    EXPECT_EQ(node->scale(), V2f(2.0f, 2.0f));
    EXPECT_EQ(node->def()->position, V2f(0.0f, 0.0f));
    EXPECT_EQ(node->def()->scale, V2f(1.0f, 1.0f));
    // The marks must stay off along with the values, or the instance would claim a difference from
    // its template that its definition does not hold.
    EXPECT_FALSE(overridden(node, "position"));
    EXPECT_FALSE(overridden(node, "scale"));

    // The entry records the edit as it was applied: without definition.
    UndoManager::instance().undo();
    // (5, 5) is where the first move left the node. Had that move been recorded, this undo would
    // have taken it back too, as no snap lies between them.
    EXPECT_EQ(node->position(), V2f(5.0f, 5.0f));
    EXPECT_EQ(node->def()->position, V2f(0.0f, 0.0f));
}

TEST_F(NodeUtilsTest, PhysicalChildIsLeftToItsBodyUnlessTheEditorPaused) {
    KestraneTest::ScopedPhysicsWorld world;
    // The parent has no body. The wheel is therefore a physical child, the case in which an edit
    // may be refused.
    Node* parent = make("cart");
    Node* wheel = defNode("wheel", parent);
    Box2dBody* body = addBody(wheel);
    ASSERT_NE(body, nullptr);
    EventLog scaled, moved;
    listen(wheel, "onScaleEdited", scaled, Payload::None);
    listen(wheel, "onPositionEdited", moved, Payload::Point);

    // The game runs (editor off, or on but not paused): refused.
    for (bool editorOn : {false, true}) {
        // An editor that is merely switched on is not enough: in both rounds the game is not
        // paused, so the simulation still owns the wheel's pose.
        GUIManager::instance().editorEnabled = editorOn;
        NodeUtils::moveTo(wheel, V2f(3.0f, 3.0f), true, true);
        NodeUtils::rotateTo(wheel, true, true, 1.0f);
        NodeUtils::shearTo(wheel, V2f(1.0f, 0.0f), true, true);
        EXPECT_EQ(wheel->position(), V2f(0.0f, 0.0f));
        EXPECT_EQ(wheel->rotation(), 0.0f);
        EXPECT_EQ(wheel->shear(), V2f(0.0f, 0.0f));
        // A refused edit must leave no entry either, since undoing it would move a node that was
        // not moved.
        EXPECT_TRUE(undoNames().empty());
    }
    // Scaling is kept (with its entry), but the body and listeners hear nothing.
    NodeUtils::scaleTo(wheel, V2f(2.0f, 2.0f), true, true);
    EXPECT_EQ(wheel->scale(), V2f(2.0f, 2.0f));
    EXPECT_EQ(wheel->def()->scale, V2f(2.0f, 2.0f));
    EXPECT_EQ(undoNames(), (Names{"scaleTo"}));
    EXPECT_EQ(body->position(), V2f(0.0f, 0.0f));
    // Unlike the refused edits, the scale did change on the node and in the definition; the event
    // alone is held back.
    EXPECT_EQ(scaled.count, 0u);
    EXPECT_EQ(moved.count, 0u);

    // Paused for editing: the edit passes and the body follows.
    pauseForEditing();
    NodeUtils::moveTo(wheel, V2f(3.0f, 3.0f), true, false);
    EXPECT_EQ(wheel->position(), V2f(3.0f, 3.0f));
    // The cart stands at the origin, so the wheel's local place is also its world place and can be
    // compared with the body's.
    expectNodeNear(body->position(), V2f(3.0f, 3.0f));
    // One event in all: the moves refused earlier sent nothing.
    EXPECT_EQ(moved.count, 1u);

    // A physical root is never refused.
    Node* crate = make("crate");
    Box2dBody* crateBody = addBody(crate);
    GUIManager::instance().editorEnabled = false;
    // Here the editor is off again, which was enough to refuse the wheel. The crate has no parent,
    // so it moves and takes its body along.
    NodeUtils::moveTo(crate, V2f(1.0f, 0.0f), false, false);
    EXPECT_EQ(crate->position(), V2f(1.0f, 0.0f));
    expectNodeNear(crateBody->position(), V2f(1.0f, 0.0f));
}

TEST_F(NodeUtilsTest, UndoOfAnEditWhoseNodeWentDoesNothing) {
    Node* doomed = defNode("doomed");
    NodeUtils::moveTo(doomed, V2f(1.0f, 1.0f), true, true);
    Node::destroy(doomed, false);
    // A new node in the same slot is not the one the entry moved.
    Node* successor = defNode("successor");
    // A place of its own, so that an undo applied to the wrong node would show.
    successor->setPosition(V2f(9.0f, 9.0f));
    UndoManager::instance().undo();
    // The entry has to tell nodes apart by more than their slot. It does nothing, but it is still
    // taken off the history.
    EXPECT_EQ(successor->position(), V2f(9.0f, 9.0f));
    EXPECT_TRUE(undoNames().empty());

    // So does an edit whose definition was replaced since.
    Node* node = defNode("node");
    NodeUtils::setProperty(property("Node", "dynamic"), node, property("Node::Def", "dynamic"), node->def(),
                           "true");
    // The node is the same but the definition is not the one that was edited. Undo then leaves the
    // live value alone as well, so dynamic stays true.
    node->setDef(new Node::Def());
    UndoManager::instance().undo();
    EXPECT_TRUE(node->dynamic());
}

// A property edit is redone with its value and its override mark, the mark
// the undo took back.
TEST_F(NodeUtilsTest, APropertyEditIsRedoneWithItsOverrideMark) {
    TemplateManager& templates = TemplateManager::instance();
    templates.clear();
    TiXmlDocument document;
    document.Parse("<templates><node templateName=\"Bush\" /></templates>");
    ASSERT_EQ(templates.load(document.RootElement()->FirstChildElement(), Symbol("level")), 0u);
    // Instantiating gives the node a real template record, in which the override mark can be set,
    // taken back and set again.
    Node* node = NodeUtils::instantiateTemplate("Bush", nullptr);
    ASSERT_NE(node, nullptr);
    const PropertyBase* defProperty = property("Node::Def", "dynamic");
    NodeUtils::setProperty(property("Node", "dynamic"), node, property("Node::Def", "dynamic"), node->def(), "true");
    // setProperty has already closed its step. Another snap must not add an empty step, or the
    // undo below would stop short of the edit.
    UndoManager::instance().snap();
    ASSERT_TRUE(templates.isOverridden(node, defProperty));
    UndoManager::instance().undo();
    EXPECT_FALSE(node->dynamic());
    EXPECT_FALSE(templates.isOverridden(node, defProperty));
    UndoManager::instance().redo();
    EXPECT_TRUE(node->dynamic());
    EXPECT_TRUE(node->def()->dynamic);
    EXPECT_TRUE(templates.isOverridden(node, defProperty));
    // The redone edit must be undoable again, with the mark as well as the value.
    UndoManager::instance().undo();
    EXPECT_FALSE(node->dynamic());
    EXPECT_FALSE(templates.isOverridden(node, defProperty));
    UndoManager::instance().clear();
    templates.clear();
}

TEST_F(NodeUtilsTest, PivotsOfSubtreesSkipJointsAndCentreOnBounds) {
    Node* root = defNode("root");
    Node* child = defNode("child", root);
    // The same local pivot goes to the whole subtree and into the definitions.
    NodeUtils::setPivotRecursive(root, V2f(2.0f, 3.0f), true);
    EXPECT_EQ(root->pivot(), V2f(2.0f, 3.0f));
    EXPECT_EQ(child->pivot(), V2f(2.0f, 3.0f));
    EXPECT_EQ(child->def()->pivot, V2f(2.0f, 3.0f));

    // The centre of the world bounds, in the node's own space.
    Node* box = defNode("box");
    box->setPosition(V2f(10.0f, 0.0f));
    // With a scale other than 1 and a place off the origin, a world centre stored as a pivot
    // without conversion would be noticed.
    box->setScale(V2f(2.0f, 2.0f));
    KestraneTest::NodeBox* spatial = KestraneTest::addTo<KestraneTest::NodeBox>(box);
    ASSERT_NE(spatial, nullptr);
    spatial->centre = V2f(1.0f, 0.5f);
    spatial->setSize(V2f(4.0f, 2.0f));
    // The centre was written straight into a member, which tells the node nothing. Without this
    // call getWorldBounds could still answer from the old bounds.
    box->markLocalBoundsChanged();
    const Rect2f bounds = box->getWorldBounds();
    const V2f centre((bounds.minX + bounds.maxX) * 0.5f, (bounds.minY + bounds.maxY) * 0.5f);
    NodeUtils::centerPivots(box);
    expectNodeNear(box->pivotWorldPosition(), centre);
    // Traced: the local centre (1, 0.5) scaled by 2 and moved by (10, 0) is (12, 1) in the world,
    // and the pivot has to hold it in local form again.
    expectNodeNear(box->pivot(), V2f(1.0f, 0.5f));
    EXPECT_EQ(box->def()->pivot, box->pivot());
}

TEST_F(NodeUtilsTest, ResetTransformKeepsOverridesOnlyWhereTheTemplateDiffers) {
    // The template belongs to this test and is deleted at its end, not by the manager.
    auto* templ = new NodeTemplate();
    templ->name = Symbol("Tilted");
    templ->def.rotation = 0.3f;  // scale and shear are the reset values
    Node* node = defNode("tilted");
    auto* record = new TemplateManager::InstanceRecord();
    record->templ = templ;
    TemplateManager::instance().addInstance(node, record);
    node->setRotation(0.3f);
    node->setScale(V2f(2.0f, 2.0f));
    node->setShear(V2f(0.5f, 0.0f));

    NodeUtils::resetTransform(node);
    EXPECT_EQ(node->rotation(), 0.0f);
    EXPECT_EQ(node->scale(), V2f(1.0f, 1.0f));
    EXPECT_EQ(node->shear(), V2f(0.0f, 0.0f));
    EXPECT_EQ(node->def()->rotation, 0.0f);
    // The reset value 0 differs from the template's 0.3, so the mark is set. Before the reset the
    // node agreed with its template in this value.
    EXPECT_TRUE(overridden(node, "rotation"));
    // Scale and shear differed before the call, but their reset values are the template's own, so
    // no mark is due.
    EXPECT_FALSE(overridden(node, "scale"));
    EXPECT_FALSE(overridden(node, "shear"));
    EXPECT_TRUE(undoNames().empty());

    Node::destroy(node, false);
    // The record points at the template, so it is removed before the template is deleted.
    TemplateManager::instance().removeInstance(node);
    delete templ;
}

// ---- Property edits ------------------------------------------------------------------

TEST_F(NodeUtilsTest, RotationTypedInDegreesIsOneUndoStep) {
    Node* node = defNode("node");
    NodeUtils::setProperty(property("Node", "rotation"), node, property("Node::Def", "rotation"), node->def(), "90");
    // The same conversion as the rotation text form: 90 is 0x3FC90FDA.
    f32 expected = 0.0f;
    StringUtils::fromString(&expected, ValueType::Rotation, "90");
    // Compared bit for bit: the node and the definition must both hold what the text conversion
    // yields.
    EXPECT_EQ(expected, node->rotation());
    EXPECT_EQ(expected, node->def()->rotation);
    // Ninety degrees converted from text is a neighbouring float of the constant, so a test
    // against halfPi would fail although the edit is right.
    EXPECT_NE(Math::halfPi, node->rotation());
    // The first name shows that setProperty handed the value to rotateTo instead of writing the
    // property itself. The Snap ends the step, so one undo is enough.
    EXPECT_EQ(undoNames(), (Names{"rotateTo", "Snap"}));
    UndoManager::instance().undo();
    EXPECT_EQ(node->rotation(), 0.0f);
    EXPECT_TRUE(undoNames().empty());
}

// A node given another layer keeps its place in the editor's view: the
// conversion goes through the editor's camera, whose position and zoom
// differ from the first game camera's. Without an editor camera the node
// stays where it is.
TEST_F(NodeUtilsTest, ALayerChangeKeepsThePlaceInTheEditorsView) {
    // The edits below name layers by text, such as "main"; the enumeration turns these names into
    // numbers.
    Layer::registerEnumeration();
    // A fixed size stands in for a real window, so the camera results do not depend on the
    // machine. The source is global and is taken out again at the end.
    Camera2D::setWindowSizeSource([] { return V2u(1920, 1080); });
    auto setUp = [](Camera2D& camera, V2f position, f32 zoom) {
        camera.designResolution = V2f(1920.0f, 1080.0f);
        camera.setResolution(V2u(1920, 1080));
        camera.setSize(V2f(192.0f, 108.0f));
        camera.setZoom(true, zoom);
        camera.setPosition(position);
    };
    RenderManager& rm = RenderManager::instance();
    Camera2D game("camera1");
    setUp(game, V2f(0.0f, 0.0f), 1.0f);
    // The game's camera is put into the list directly and lives on the stack, so the test has to
    // take it out again itself.
    rm.cameraList() = {&game};

    // Without an editor camera: the layer changes, the place stays.
    Node* still = defNode("still");
    still->setLayer(47);
    still->def()->layer = 47;
    still->setPosition(V2f(1440.0f, 270.0f));
    NodeUtils::setProperty(property("Node", "layer"), still, property("Node::Def", "layer"), still->def(), "main");
    EXPECT_EQ(21, still->ownLayer());
    expectNodeNear(still->position(), V2f(1440.0f, 270.0f));

    auto* editor = new Camera2D(Camera2D::editorCameraName);
    setUp(*editor, V2f(40.0f, -25.0f), 2.0f);
    ::testing::internal::CaptureStdout();
    // Standard output is captured around this call and the text dropped, which keeps anything it
    // prints out of the test log.
    rm.registerCamera(editor);
    ::testing::internal::GetCapturedStdout();
    // Both roles are checked before the edits: if the two were one camera, the comparison below
    // could not tell which of them was used.
    ASSERT_EQ(editor, rm.directorsCamera());
    ASSERT_EQ(&game, rm.firstCamera());

    // From a design layer ("UI design 1", 47) into the world ("main", 21),
    // and into a layer of half parallax ("backParallax06", 5).
    const f32 savedFactor = Layer::parallaxFactor[5];
    // The table is static and shared with other tests, so the old factor is kept and written back
    // after the loop.
    Layer::parallaxFactor[5] = 0.5f;
    const V2f design(1440.0f, 270.0f);
    const struct {
        const char* text;
        i32 layer;
    } rows[] = {{"main", 21}, {"backParallax06", 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        Node* node = defNode("moved");
        node->setLayer(47);
        node->def()->layer = 47;
        node->setPosition(design);
        node->def()->position = design;
        // The expected place is worked out before the edit: from the old layer into design space,
        // then from there into the new layer, both through the editor's camera.
        const V2f inEditor = editor->designToLayer(editor->layerToDesign(design, 47), static_cast<u32>(row.layer));
        const V2f inGame = game.designToLayer(game.layerToDesign(design, 47), static_cast<u32>(row.layer));
        ASSERT_GT(glm::length(inEditor - inGame), 1.0f) << "the cameras must differ for the test to tell";
        NodeUtils::setProperty(property("Node", "layer"), node, property("Node::Def", "layer"), node->def(),
                               row.text);
        EXPECT_EQ(row.layer, node->ownLayer());
        expectNodeNear(node->position(), inEditor);
        expectNodeNear(node->def()->position, inEditor);
        // The way back through the same camera must end at the design point the node started from,
        // which is what staying in place in the view means.
        const V2f back = editor->layerToDesign(node->position(), static_cast<u32>(row.layer));
        // Floats near 1440 lie about 0.00012 apart, so a tolerance of 1e-5 would allow no rounding
        // at all.
        EXPECT_NEAR(design.x, back.x, 1e-3f);
        EXPECT_NEAR(design.y, back.y, 1e-3f);
        Node::destroy(node, false);
    }
    Layer::parallaxFactor[5] = savedFactor;
    // The list is emptied by hand first, so that clearCameras does not meet the camera that lives
    // on the stack.
    rm.cameraList().clear();
    ::testing::internal::CaptureStdout();
    rm.clearCameras();
    ::testing::internal::GetCapturedStdout();
    Camera2D::setWindowSizeSource(nullptr);
}

TEST_F(NodeUtilsTest, TransformPropertiesGoThroughTheirEdits) {
    struct Case {
        const char* name;
        const char* text;
        V2f Node::Def::*field;
        V2f expected;
    };
    // The member pointer lets one loop check whichever definition field a row edits. The two
    // refused rows expect (7, 7), the place the node is given before the edit.
    const Case cases[] = {
        {"position", "3 -4", &Node::Def::position, V2f(3.0f, -4.0f)},
        // No value: refused, nothing recorded.
        {"position", "", &Node::Def::position, V2f(7.0f, 7.0f)},
        {"position", "nan nan", &Node::Def::position, V2f(7.0f, 7.0f)},
        {"scale", "2 0.5", &Node::Def::scale, V2f(2.0f, 0.5f)},
        {"shear", "0.5 0", &Node::Def::shear, V2f(0.5f, 0.0f)},
    };
    for (const Case& c : cases) {
        Node* node = defNode("node");
        node->def()->position = V2f(7.0f, 7.0f);
        node->setPosition(V2f(7.0f, 7.0f));
        NodeUtils::setProperty(property("Node", c.name), node, property("Node::Def", c.name), node->def(), c.text);
        EXPECT_EQ(node->def()->*c.field, c.expected) << c.name << " '" << c.text << "'";
        // Sorts the rows by the text itself: an empty text or one with NaN must leave no entry,
        // not even a Snap.
        if (!TUL::StringUtils::isFiniteValueText(ValueType::Vec2f, c.text)) {
            EXPECT_TRUE(undoNames().empty()) << c.text;
            Node::destroy(node, false);
            continue;
        }
        ASSERT_EQ(undoNames().size(), 2u);
        // The name of the first entry tells which transform edit the property was sent through;
        // the second entry is the Snap.
        EXPECT_EQ(undoNames()[0], std::string(c.name) == "position" ? "moveTo"
                                  : std::string(c.name) == "scale"  ? "scaleTo"
                                                                    : "shearTo");
        // undoNames reads the whole history, so entries left from this row would be counted in the
        // next.
        UndoManager::instance().clear();
        Node::destroy(node, false);
    }
}

TEST_F(NodeUtilsTest, OtherPropertiesAreOneSetPropertyStepThatUndoesTheOverride) {
    Node* node = defNode("node");
    trackOverrides(node);
    // Live and definition property are passed as a pair, and one call writes the value to both.
    NodeUtils::setProperty(property("Node", "dynamic"), node, property("Node::Def", "dynamic"), node->def(), "true");
    EXPECT_TRUE(node->dynamic());
    EXPECT_TRUE(node->def()->dynamic);
    EXPECT_TRUE(overridden(node, "dynamic"));
    EXPECT_EQ(undoNames(), (Names{"Set Property", "Snap"}));

    UndoManager::instance().undo();
    EXPECT_FALSE(node->dynamic());
    EXPECT_FALSE(node->def()->dynamic);
    // The mark was set by this very edit, so undo takes it back along with both values.
    EXPECT_FALSE(overridden(node, "dynamic"));
}

TEST_F(NodeUtilsTest, RefusedPropertyTextsLeaveNoStep) {
    Node* node = defNode("node");
    const Symbol before = node->name();
    struct Case {
        const char* owner;
        const char* name;
        const char* text;
    };
    // Two kinds of refusal: a text that is not allowed as a name, and a property that cannot be
    // both read and written.
    const Case refused[] = {
        {"Node", "name", "a/b"},          // a name holds no path characters
        {"Node", "name", "a b"},
        {"Node", "name", "../up"},
        {"Node", "size", "1 1"},          // read-only
        {"Node", "selectActiveChild", "x"},  // write-only
    };
    for (const Case& c : refused) {
        PropertyBase* live = property(c.owner, c.name);
        // Makes sure the property exists; otherwise a mistyped name would look like a refusal.
        ASSERT_NE(live, nullptr) << c.name;
        // The definition side is the name in every row. A refusal of the live property must
        // therefore come before the definition is written or an entry is made.
        NodeUtils::setProperty(live, node, property("Node::Def", "name"), node->def(), c.text);
        EXPECT_TRUE(undoNames().empty()) << c.name << " '" << c.text << "'";
    }
    EXPECT_EQ(node->name(), before);

    // A well-formed name passes.
    NodeUtils::setProperty(property("Node", "name"), node, property("Node::Def", "name"), node->def(), "door_2-a.b");
    EXPECT_STREQ(node->name().c_str(), "door_2-a.b");
    EXPECT_EQ(undoNames(), (Names{"Set Property", "Snap"}));
}

TEST_F(NodeUtilsTest, WithoutDefinitionThePropertyIsSetAsOnAnyObject) {
    Node* node = make("node");
    // Null for the definition and its property means that the live object alone is written, still
    // as one closed step.
    NodeUtils::setProperty(property("Node", "blendable"), node, nullptr, nullptr, "true");
    EXPECT_TRUE(node->blendable());
    EXPECT_EQ(undoNames(), (Names{"Set Property", "Snap"}));
    UndoManager::instance().undo();
    EXPECT_FALSE(node->blendable());

    // Component edits leave the step open for the caller.
    Component* probe = KestraneTest::addTo<KestraneTest::NodeProbe>(node);
    NodeUtils::setComponentProperty(property("Component", "name"), probe, "lamp");
    EXPECT_STREQ(probe->name().c_str(), "lamp");
    // No Snap follows, in contrast to setProperty, so a caller can put several component edits
    // into one undo step.
    EXPECT_EQ(undoNames(), (Names{"Set Property"}));
    NodeUtils::setComponentProperty(property("Component", "name"), probe, "bad:name");
    EXPECT_STREQ(probe->name().c_str(), "lamp");
    // The refused name adds nothing to the open step; the entry counted here is still the one for
    // "lamp".
    EXPECT_EQ(undoNames().size(), 1u);
    // A write-only value is set, but leaves no entry whose undo would write
    // an empty text into it.
    KestraneTest::NodeSprite* sprite = KestraneTest::addTo<KestraneTest::NodeSprite>(node);
    NodeUtils::setComponentProperty(property("RenderBase2D", "alpha"), sprite, "0.5");
    EXPECT_EQ(sprite->alpha(), 0.5f);
    EXPECT_EQ(undoNames().size(), 1u);
    UndoManager::instance().undo();
    // Undo takes back the recorded name and passes over alpha, which keeps its new value.
    EXPECT_EQ(sprite->alpha(), 0.5f);
    EXPECT_STRNE(probe->name().c_str(), "lamp");
}

TEST_F(NodeUtilsTest, CallbackPropertyRunsWithoutEntry) {
    Node* node = defNode("node");
    // This property is an action, not a value: setting it calls the node's destroy, and there is
    // no old value that an entry could restore.
    NodeUtils::setProperty(property("Node", "destroy"), node, property("Node::Def", "active"), node->def(), "");
    EXPECT_TRUE(Node::isMarkedForDeletion(node));
    // The step is closed all the same, so the history holds a Snap with no edit before it.
    EXPECT_EQ(undoNames(), (Names{"Snap"}));
}

TEST_F(NodeUtilsTest, LayerEditCarriesTheNodeThroughTheCamerasDesignView) {
    Layer::registerEnumeration();
    Camera2D::setWindowSizeSource([] { return V2u(1920, 1080); });
    // The editor's camera at (10, 0); the game's, which it is not, elsewhere.
    Camera2D game("camera1");
    game.designResolution = V2f(1920.0f, 1080.0f);
    game.setResolution(V2u(1920, 1080));
    // Placed so that the wrong camera would show: at -30 the same sum gives 4 * 0.5 - 30 * 0.5 =
    // -13 instead of 7.
    game.setPosition(V2f(-30.0f, 0.0f));
    RenderManager::instance().cameraList() = {&game};
    auto* editor = new Camera2D(Camera2D::editorCameraName);
    Camera2D& camera = *editor;
    camera.designResolution = V2f(1920.0f, 1080.0f);
    camera.setResolution(V2u(1920, 1080));
    camera.setPosition(V2f(10.0f, 0.0f));
    ::testing::internal::CaptureStdout();
    RenderManager::instance().registerCamera(editor);
    ::testing::internal::GetCapturedStdout();
    const f32 savedFactor = Layer::parallaxFactor[5];
    Layer::parallaxFactor[5] = 0.5f;
    Node* node = defNode("cloud");
    // Layer and definition layer are set directly, so the starting state leaves nothing in the
    // history.
    node->setLayer(21);
    node->def()->layer = 21;
    node->setPosition(V2f(4.0f, 0.0f));

    // (4, 0) of "main" is the design point of the world point (4, 0); into
    // layer 5 (half parallax) it goes as 4 * 0.5 + 10 * 0.5 = 7.
    NodeUtils::setProperty(property("Node", "layer"), node, property("Node::Def", "layer"), node->def(),
                           "backParallax06");
    EXPECT_EQ(node->ownLayer(), 5);
    EXPECT_EQ(node->def()->layer, 5);
    expectNodeNear(node->position(), V2f(7.0f, 0.0f));
    // The definition still held (0, 0), which would have gone to 5. It receives the live node's
    // converted place instead.
    expectNodeNear(node->def()->position, V2f(7.0f, 0.0f));
    // The change of place belongs to the layer edit: there is no moveTo entry of its own.
    EXPECT_EQ(undoNames(), (Names{"Set Property", "Snap"}));

    // Back into "main": the parallax is undone on the way into design space.
    NodeUtils::setProperty(property("Node", "layer"), node, property("Node::Def", "layer"), node->def(), "main");
    // Traced backwards: (7 - 10 * 0.5) / 0.5 = 4, so a round trip loses nothing.
    expectNodeNear(node->position(), V2f(4.0f, 0.0f));

    UndoManager::instance().undo();
    // One undo takes back the second layer edit and stops at the Snap of the first, so the node is
    // in layer 5 again and not in 21.
    EXPECT_EQ(node->layer(), 5);
    Layer::parallaxFactor[5] = savedFactor;
    // As the game camera is a local object, it leaves the list before the cameras are cleared.
    RenderManager::instance().cameraList().clear();
    ::testing::internal::CaptureStdout();
    RenderManager::instance().clearCameras();
    ::testing::internal::GetCapturedStdout();
    Camera2D::setWindowSizeSource(nullptr);
}

// ---- Nodes and components --------------------------------------------------------------

TEST_F(NodeUtilsTest, CreatedNodeHasDefaultsAndADefinitionOfItsOwn) {
    Node* node = NodeUtils::createNode("lamp", Symbol("level"));
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->name().c_str(), "lamp");
    EXPECT_STREQ(node->scope().c_str(), "level");
    ASSERT_NE(node->def(), nullptr);
    EXPECT_STREQ(node->def()->name.c_str(), "lamp");
    EXPECT_STREQ(node->def()->scope.c_str(), "level");
    EXPECT_EQ(node->def()->scale, V2f(1.0f, 1.0f));
    // A new node has no layer of its own, in the definition as well as live.
    EXPECT_EQ(node->def()->layer, Layer::none);
    EXPECT_TRUE(node->active());
    EXPECT_EQ(node->ownLayer(), Layer::none);

    // Without a name it is named by its handle.
    Node* unnamed = NodeUtils::createNode("", Symbol());
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(std::string(unnamed->name().c_str()), std::to_string(unnamed->handle().value()));
    // The number is given to the live node alone; the definition keeps the empty name it was
    // created with.
    EXPECT_TRUE(unnamed->def()->name.empty());
}

TEST_F(NodeUtilsTest, UniqueNamesCountOnFromTrailingNumbers) {
    // A name counts as taken through its registered path, so making the nodes is not enough.
    for (const char* taken : {"Rock_009", "Bush", "Box7", "Box_004", "Box_005", "123", "Gate_", "a.b_2"})
        make(taken)->registerPath(Symbol(taken));
    struct Case {
        const char* path;
        const char* unique;
    };
    // The trailing number is cut off with one '_' before it, and counting goes on from the next
    // number, written with at least three digits, until a name is free. Rock_009 gives Rock_010;
    // Box7 splits into Box and 7 and gives Box_008. A name without such a number, or made of
    // digits alone, gets _001 added as it stands.
    const Case cases[] = {
        {"Free", "Free"},          // not taken: itself
        {"Rock_009", "Rock_010"},
        {"Bush", "Bush_001"},
        {"Box7", "Box_008"},       // the number follows a letter: kept, no '_' removed
        {"Box_004", "Box_006"},    // Box_005 is taken too
        {"123", "123_001"},        // digits alone are a name
        {"Gate_", "Gate__001"},
        {"a.b_2", "a.b_003"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(NodeUtils::makeUniqueName(Symbol(c.path)).c_str(), c.unique) << c.path;
}

TEST_F(NodeUtilsTest, CopyIsADeepCopyWithFreshDefinitions) {
    Node* source = defNode("crate");
    // The source gets an instance record so that the missing record on the copy, checked below,
    // says something.
    trackOverrides(source);
    source->setPosition(V2f(3.0f, 4.0f));
    source->setRotation(0.5f);
    source->setDynamic(true);
    Node* lid = defNode("lid", source);
    Node* base = defNode("base", source);
    lid->setPosition(V2f(0.0f, 1.0f));
    KestraneTest::NodeBox* box = KestraneTest::addTo<KestraneTest::NodeBox>(source);
    box->setSize(V2f(2.0f, 3.0f));
    KestraneTest::addTo<KestraneTest::NodeProbe>(source);

    Node* copy = NodeUtils::copy(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_STREQ(copy->name().c_str(), "crate");
    EXPECT_EQ(copy->position(), V2f(3.0f, 4.0f));
    EXPECT_EQ(copy->rotation(), 0.5f);
    EXPECT_TRUE(copy->dynamic());
    // Children and components come in the source's order, which the index checks below rely on.
    ASSERT_EQ(copy->children().size(), 2u);
    EXPECT_STREQ(copy->children()[0]->name().c_str(), "lid");
    EXPECT_STREQ(copy->children()[1]->name().c_str(), "base");
    EXPECT_NE(copy->children()[0], lid);
    EXPECT_NE(copy->children()[1], base);
    EXPECT_EQ(copy->children()[0]->position(), V2f(0.0f, 1.0f));
    ASSERT_EQ(copy->components().size(), 2u);
    auto* copiedBox = dynamic_cast<KestraneTest::NodeBox*>(copy->components()[0]);
    ASSERT_NE(copiedBox, nullptr);
    // A different object with the same size: the component was copied, not shared between the two
    // nodes.
    EXPECT_NE(copiedBox, box);
    EXPECT_EQ(copiedBox->size(), V2f(2.0f, 3.0f));
    // The definition is a fresh default one with the name; no template record.
    ASSERT_NE(copy->def(), nullptr);
    EXPECT_NE(copy->def(), source->def());
    EXPECT_EQ(copy->def()->position, V2f(0.0f, 0.0f));
    EXPECT_STREQ(copy->def()->name.c_str(), "crate");
    EXPECT_EQ(TemplateManager::instance().getInstanceInfo(copy), nullptr);
    // The source is untouched.
    EXPECT_EQ(source->children().size(), 2u);
    EXPECT_EQ(source->components().size(), 2u);
}

TEST_F(NodeUtilsTest, AddedComponentGetsAFreshDefinitionAndRemovalFreesIt) {
    Node* node = defNode("node");
    const u32 typeId = KestraneTest::NodeBox::s_componentType.id;
    Component* component = NodeUtils::addComponent(node, typeId);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getNode(), node);
    ASSERT_NE(component->ownDef(), nullptr);
    // Taken before the removal, because the component pointer must not be used after it.
    const PoolHandle handle = component->handle();
    NodeUtils::removeComponent(node, component);
    EXPECT_TRUE(node->components().empty());
    const Component* after = ComponentManager::getComponent(handle);
    // Either answer will do: the handle finds nothing, or it finds a slot whose state is back at
    // 0.
    EXPECT_TRUE(after == nullptr || after->state() == 0);

    // An id that belongs to no component type yields null, and so does a missing node; neither may
    // crash.
    EXPECT_EQ(NodeUtils::addComponent(node, 0xFFFFFu), nullptr);
    EXPECT_EQ(NodeUtils::addComponent(nullptr, typeId), nullptr);
}

// ---- Template instantiation ------------------------------------------------------------

namespace {

// Loads two small templates before each test: Bush is a bare node, Boulder carries a physics body,
// which decides where it may be placed.
class InstantiateTemplateTest : public NodeUtilsFixture {
protected:
    void SetUp() override {
        NodeUtilsFixture::SetUp();
        TemplateManager::instance().clear();
        m_document.Parse("<templates><node templateName=\"Bush\" /><node templateName=\"Boulder\"><Box2dBody />"
                         "</node></templates>");
        ASSERT_FALSE(m_document.Error());
        // The first template element is passed in and the load goes on through its siblings, so
        // Boulder is known too.
        ASSERT_EQ(TemplateManager::instance().load(m_document.RootElement()->FirstChildElement(), Symbol("level")),
                  0u);
    }
    // Looks in the root list itself rather than asking for a parent, so a node entered in both
    // places would be found out.
    static bool isRoot(const Node* node) {
        const std::vector<Node*>& roots = Node::rootNodes();
        return std::find(roots.begin(), roots.end(), node) != roots.end();
    }

    TiXmlDocument m_document;
};

} // namespace

TEST_F(InstantiateTemplateTest, InstanceIsNamedAfterItsTemplateAndJoinsItsParent) {
    Node* garden = defNode("garden");
    garden->setLayer(21);
    Node* bush = NodeUtils::instantiateTemplate("Bush", garden);
    ASSERT_NE(bush, nullptr);
    // Even the first instance gets a number, although no node called Bush is in the way.
    EXPECT_STREQ(bush->name().c_str(), "Bush_001");
    EXPECT_EQ(bush->parent(), garden);
    EXPECT_EQ(garden->children().back(), bush);
    EXPECT_FALSE(isRoot(bush));
    EXPECT_EQ(bush->ownLayer(), 21);  // had none: takes the parent's
    ASSERT_NE(bush->def(), nullptr);
    EXPECT_STREQ(bush->def()->name.c_str(), "Bush_001");
    // The scope is the one the templates were loaded with, not something taken from the parent.
    EXPECT_STREQ(bush->scope().c_str(), "level");
    EXPECT_TRUE(TemplateManager::instance().isInstance(bush));
    // The generated name differs from the template's, so it has to count as the instance's own
    // value.
    EXPECT_TRUE(overridden(bush, "name"));

    // Without a parent it is a root.
    Node* loose = NodeUtils::instantiateTemplate("Bush", nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_TRUE(isRoot(loose));

    // An unknown, an empty and a null template name all end in null instead of a half-made node.
    EXPECT_EQ(NodeUtils::instantiateTemplate("Hedge", garden), nullptr);
    EXPECT_EQ(NodeUtils::instantiateTemplate("", garden), nullptr);
    EXPECT_EQ(NodeUtils::instantiateTemplate(nullptr, nullptr), nullptr);
}

TEST_F(InstantiateTemplateTest, PhysicalInstanceUnderNonPhysicalParentIsRefusedAndDestroyed) {
    Node* shelf = defNode("shelf");
    shelf->refreshFullName(false);
    // Counted with the shelf already there, so any node left over from the refused instance would
    // raise the number.
    const u32 before = Node::nodePool().usedCount();
    const std::size_t rootsBefore = Node::rootNodes().size();

    EXPECT_EQ(NodeUtils::instantiateTemplate("Boulder", shelf), nullptr);
    EXPECT_EQ(Node::nodePool().usedCount(), before);  // nothing left alive
    // The instance must not stay behind as a root either, which could happen if it were made first
    // and merely not attached.
    EXPECT_EQ(Node::rootNodes().size(), rootsBefore);
    EXPECT_TRUE(shelf->children().empty());
    // The refusal is reported once. The check also guards the indexing in the lines that follow.
    ASSERT_EQ(TUL::GwenManager::instance().notifications.size(), 1u);
    EXPECT_EQ(TUL::GwenManager::instance().notifications[0].level, 2u);
    EXPECT_EQ(TUL::GwenManager::instance().notifications[0].text, "cannot add physical node to non physical parent shelf!");
    EXPECT_EQ(TUL::GwenManager::instance().notifications[0].node, shelf->handle());

    // Below a physical parent it is welcome.
    KestraneTest::addTo<Box2dBody>(shelf);
    // The same call now succeeds: what counts is whether the parent has a body at the time of the
    // call.
    Node* boulder = NodeUtils::instantiateTemplate("Boulder", shelf);
    ASSERT_NE(boulder, nullptr);
    EXPECT_EQ(boulder->parent(), shelf);
}
