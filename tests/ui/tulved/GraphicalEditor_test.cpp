// The select tool: what hovering picks and the cycle mode, click selection,
// drags past their threshold as undo steps that redo gives back, the grid's
// snapping (also with a step of zero), nodes that die under the pointer, and
// the layer keys.
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "EditorCoreFixture.h"
#include "components/motion/Sizer.h"
#include "core/Layer.h"
#include "core/NodeUtils.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "ui/tulved/GraphicalEditor.h"

namespace KestraneTest {
namespace {

using TUL::Node;
using TUL::PoolHandle;
using TUL::V2f;

class GraphicalEditorTest : public EditorCoreFixture {
protected:
    void SetUp() override {
        EditorCoreFixture::SetUp();
        for (int layer = 0; layer < TUL::Layer::count; ++layer) {
            savedVisible[layer] = TUL::Layer::visible[layer];
            savedLocked[layer] = TUL::Layer::locked[layer];
        }
        editor().pauseWhileEditing = true;
        editor().setEditorEnabled(true);
        ASSERT_EQ(editor().currentToolCode, 1u);
    }
    void TearDown() override {
        for (int layer = 0; layer < TUL::Layer::count; ++layer) {
            TUL::Layer::visible[layer] = savedVisible[layer];
            TUL::Layer::locked[layer] = savedLocked[layer];
        }
        EditorCoreFixture::TearDown();
    }
    static TUL::GraphicalEditor& select() { return static_cast<TUL::GraphicalEditor&>(tool()); }
    // A level node of the size at the position on the layer.
    static Node* sized(const char* name, V2f at, V2f size, TUL::Layer::Value layer = TUL::Layer::main) {
        return sizedNode(name, at, size, layer);
    }
    // The window pixel where the editor camera shows the world point.
    static TUL::V2i pixelOf(V2f world) {
        const V2f p = select().camera->worldToScreen(world);
        return TUL::V2i(static_cast<TUL::i32>(std::lround(p.x)), static_cast<TUL::i32>(std::lround(p.y)));
    }
    static void moveTo(TUL::V2i p) { TUL::InputSignals::onMouseMoved.fire(p.x, p.y); }
    static void press(TUL::V2i p) { TUL::InputSignals::onMousePressed.fire(p.x, p.y, 0); }
    static void release(TUL::V2i p) { TUL::InputSignals::onMouseReleased.fire(p.x, p.y, 0); }
    static void click(TUL::V2i p) {
        moveTo(p);
        press(p);
        release(p);
    }
    // Press at the pixel, move by the offsets in turn, release at the last.
    static void drag(TUL::V2i from, std::vector<TUL::V2i> offsets) {
        moveTo(from);
        press(from);
        TUL::V2i at = from;
        for (const TUL::V2i& d : offsets) {
            at = TUL::V2i(from.x + d.x, from.y + d.y);
            moveTo(at);
        }
        release(at);
    }

    bool savedVisible[TUL::Layer::count] = {};
    bool savedLocked[TUL::Layer::count] = {};
};

TEST_F(GraphicalEditorTest, ADragOfFivePixelsMovesNothingSixMoveAsOneStepThatUndoAndRedoGiveBackExactly) {
    Node* node = sized("box", V2f(1.25f, -0.75f), V2f(2, 2));
    const TUL::V2i at = pixelOf(V2f(1.25f, -0.75f));
    click(at);
    ASSERT_EQ(selection().nodes, std::vector<PoolHandle>{node->handle()});
    TUL::UndoManager& undo = TUL::UndoManager::instance();
    const TUL::u32 before = undo.size();

    drag(at, {{3, 0}, {5, 0}});
    EXPECT_EQ(node->position(), V2f(1.25f, -0.75f)) << "five pixels";
    EXPECT_EQ(undo.size(), before);

    drag(at, {{6, 0}});
    const V2f moved = node->position();
    EXPECT_NEAR(moved.x - 1.25f, 6.0f * select().camera->pixelSize().x, 1e-4f);
    EXPECT_EQ(node->def()->position, moved) << "the definition follows";
    ASSERT_GT(undo.size(), before);
    EXPECT_EQ(std::string(undo.entries().back()->name.c_str()), "Snap");

    undo.undo();
    EXPECT_EQ(node->position(), V2f(1.25f, -0.75f));
    EXPECT_EQ(node->def()->position, V2f(1.25f, -0.75f));
    undo.redo();
    EXPECT_EQ(node->position(), moved);
    EXPECT_EQ(node->def()->position, moved);

    // A new edit after an undo leaves nothing to redo; switching off clears both.
    undo.undo();
    ASSERT_EQ(undo.redoSize(), 1u);
    TUL::InputSignals::onKeyDown.fire(TUL::Key::RIGHT, false, false, false);
    EXPECT_NEAR(node->position().x, 1.35f, 1e-6f) << "the arrow nudges by a tenth";
    EXPECT_EQ(undo.redoSize(), 0u);
    undo.redo();
    EXPECT_NEAR(node->position().x, 1.35f, 1e-6f) << "redo on an empty list";
    undo.undo();
    EXPECT_EQ(undo.redoSize(), 1u);
    editor().setEditorEnabled(false);
    EXPECT_EQ(undo.size(), 0u);
    EXPECT_EQ(undo.redoSize(), 0u);
}

TEST_F(GraphicalEditorTest, TheGridFloorsTheDraggedPivotAlsoAtNegativeCoordinatesAndAZeroStepIsNoGrid) {
    editor().grid = V2f(0.5f, 0.5f);
    select().camera->zoom = 5.0f;
    const V2f step = TUL::GraphicalEditor::gridStep();
    ASSERT_EQ(step, V2f(0.5f, 0.5f));
    const struct {
        V2f at;
    } rows[] = {{V2f(1.3f, 2.2f)}, {V2f(-1.3f, -2.2f)}, {V2f(-0.1f, 0.4f)}};
    for (const auto& row : rows) {
        Node* node = sized("box", row.at, V2f(1, 1));
        selection().selectOnly(node->handle());
        editor().showGrid = true;
        select().moveNode(node, row.at);
        const V2f p = node->pivotWorldPosition();
        EXPECT_NEAR(p.x, std::floor(row.at.x / 0.5f) * 0.5f, 1e-5f) << row.at.x;
        EXPECT_NEAR(p.y, std::floor(row.at.y / 0.5f) * 0.5f, 1e-5f) << row.at.y;
        select().draw();
        EXPECT_GT(select().gridLinesDrawn, 0u);

        editor().grid = V2f(0.0f, 0.0f);
        select().moveNode(node, row.at);
        EXPECT_EQ(node->position(), row.at) << "no snapping with a zero step";
        select().draw();
        EXPECT_EQ(select().gridLinesDrawn, 0u) << "no lines with a zero step";
        editor().grid = V2f(0.5f, 0.5f);
        Node::destroy(node, false);
        Node::processPendingChanges();
        selection().clear();
    }
}

TEST_F(GraphicalEditorTest, GridStepFollowsTheEditorZoom) {
    editor().grid = V2f(0.5f, 0.25f);
    const struct {
        float zoom;
        float factor;
    } rows[] = {{0.4f, 20.0f}, {0.7f, 10.0f}, {1.5f, 5.0f}, {10.0f, 1.0f}, {10.5f, 0.5f}};
    for (const auto& row : rows) {
        select().camera->zoom = row.zoom;
        EXPECT_EQ(TUL::GraphicalEditor::gridStep(), V2f(0.5f, 0.25f) * row.factor) << row.zoom;
    }
}

TEST_F(GraphicalEditorTest, HoverPicksTheSmallerNodeTheCycleModeStepsThroughTheStackAndLockedLayersAreSkipped) {
    Node* big = sized("big", V2f(0, 0), V2f(8, 8));
    Node* small = sized("small", V2f(0, 0), V2f(2, 2));
    Node* middle = sized("middle", V2f(0, 0), V2f(4, 4));
    const TUL::V2i at = pixelOf(V2f(0.2f, 0.2f));
    moveTo(at);
    EXPECT_EQ(select().focus, small->handle());
    click(at);
    EXPECT_EQ(selection().nodes, std::vector<PoolHandle>{small->handle()});

    TUL::InputSignals::onKeyDown.fire(TUL::Key::Y, false, false, false);
    ASSERT_TRUE(select().cycleMode);
    std::vector<PoolHandle> picked;
    for (int i = 0; i < 4; ++i) {
        // Off the frame, so the hover offers the stack rather than the selection.
        selection().clear();
        click(at);
        picked.push_back(selection().nodes.empty() ? PoolHandle() : selection().nodes.front());
    }
    TUL::InputSignals::onKeyUp.fire(TUL::Key::Y, false, false, false);
    EXPECT_FALSE(select().cycleMode);
    TUL::InputSignals::onKeyDown.fire(TUL::Key::Y, false, true, false);
    EXPECT_TRUE(select().cycleMode) << "ctrl + 'y' too";
    TUL::InputSignals::onKeyUp.fire(TUL::Key::Y, false, true, false);
    EXPECT_EQ(picked, (std::vector<PoolHandle>{small->handle(), middle->handle(), big->handle(), small->handle()}));

    TUL::Layer::locked[TUL::Layer::main] = true;
    selection().clear();
    click(at);
    EXPECT_TRUE(selection().nodes.empty()) << "a locked layer's node is never picked";
}

TEST_F(GraphicalEditorTest, ANodeDestroyedBetweenHoverAndClickIsSkipped) {
    Node* node = sized("doomed", V2f(0, 0), V2f(2, 2));
    const TUL::V2i at = pixelOf(V2f(0, 0));
    moveTo(at);
    ASSERT_EQ(select().focus, node->handle());
    TUL::InputSignals::onKeyDown.fire(TUL::Key::Y, false, false, false);
    Node::destroy(node, false);
    Node::processPendingChanges();
    press(at);
    release(at);
    TUL::InputSignals::onKeyUp.fire(TUL::Key::Y, false, false, false);
    EXPECT_TRUE(selection().nodes.empty());
}

TEST_F(GraphicalEditorTest, EnteringAGroupPicksAmongItsChildrenOnly) {
    Node* group = sized("group", V2f(0, 0), V2f(10, 10));
    Node* child = sized("child", V2f(3, 0), V2f(4, 4));
    Node::removeFromRootLists(child);
    group->addChild(child->handle());
    Node* outsider = sized("outsider", V2f(3, 0), V2f(1, 1));
    select().hoverPick(V2f(3, 0));
    EXPECT_EQ(select().focus, outsider->handle());
    select().enterGroup(group->handle(), false);
    select().hoverPick(V2f(3, 0));
    EXPECT_EQ(select().focus, child->handle());
    select().leaveGroup(false);
    EXPECT_FALSE(selection().hasCurrentParent());
}

TEST_F(GraphicalEditorTest, PlusAndMinusChangeTheLayerWithinItsRangeAndAnnounceIt) {
    Node* node = sized("box", V2f(0, 0), V2f(1, 1), static_cast<TUL::Layer::Value>(51));
    selection().selectOnly(node->handle());
    EditorEventLog log({"Tulvared_ChangeLayer"});
    TUL::InputSignals::onKeyDown.fire(TUL::Key::PLUS, false, false, false);
    EXPECT_EQ(static_cast<int>(node->layer()), 51);
    TUL::InputSignals::onKeyDown.fire(TUL::Key::MINUS, false, false, false);
    EXPECT_EQ(static_cast<int>(node->layer()), 50);
    EXPECT_EQ(static_cast<int>(node->def()->layer), 50);
    EXPECT_EQ(log.heard(), (std::vector<std::string>{"Tulvared_ChangeLayer", "Tulvared_ChangeLayer"}));
    TUL::UndoManager& undo = TUL::UndoManager::instance();
    undo.undo();
    EXPECT_EQ(static_cast<int>(node->layer()), 51) << "one step per change";
    EXPECT_EQ(static_cast<int>(node->def()->layer), 51);
    undo.redo();
    EXPECT_EQ(static_cast<int>(node->layer()), 50);
    EXPECT_EQ(static_cast<int>(node->def()->layer), 50);
}

TEST_F(GraphicalEditorTest, RotatingScalingAndShearingKeepThePivotAndUndoToTheExactValues) {
    Node* node = sized("box", V2f(2, 1), V2f(2, 4));
    selection().selectOnly(node->handle());
    select().frame.pivot = V2f(3, 2);
    const V2f pivotLocal = node->worldToLocal(V2f(3, 2));
    TUL::UndoManager& undo = TUL::UndoManager::instance();
    const struct {
        const char* what;
        std::function<void()> edit;
    } rows[] = {
        {"rotate", [] { select().rotateSelectionBy(0.6f); }},
        {"scale", [] { select().scaleSelectionBy(V2f(1.5f, 0.5f)); }},
        {"shear", [] { select().shearSelectionBy(V2f(0.3f, 0.0f)); }},
    };
    for (const auto& row : rows) {
        const V2f position = node->position(), scale = node->scale(), shear = node->shear();
        const float rotation = node->rotation();
        row.edit();
        undo.snap();
        const V2f kept = node->localToWorld(pivotLocal);
        EXPECT_NEAR(kept.x, 3.0f, 1e-5f) << row.what;
        EXPECT_NEAR(kept.y, 2.0f, 1e-5f) << row.what;
        const V2f afterPosition = node->position(), afterScale = node->scale(), afterShear = node->shear();
        const float afterRotation = node->rotation();
        undo.undo();
        EXPECT_EQ(node->position(), position) << row.what;
        EXPECT_EQ(node->def()->position, position) << row.what;
        EXPECT_EQ(node->rotation(), rotation) << row.what;
        EXPECT_EQ(node->scale(), scale) << row.what;
        EXPECT_EQ(node->shear(), shear) << row.what;
        undo.redo();
        EXPECT_EQ(node->position(), afterPosition) << row.what;
        EXPECT_EQ(node->rotation(), afterRotation) << row.what;
        EXPECT_EQ(node->scale(), afterScale) << row.what;
        EXPECT_EQ(node->shear(), afterShear) << row.what;
        EXPECT_EQ(node->def()->scale, afterScale) << row.what;
    }
}

TEST_F(GraphicalEditorTest, ShiftRotatesInStepsOfFortyFiveDegrees) {
    Node* node = sized("box", V2f(0, 0), V2f(2, 2));
    selection().selectOnly(node->handle());
    select().frame.pivot = V2f(0, 0);
    select().shiftHeld = true;
    for (float by : {0.3f, 0.5f, 1.0f}) {
        select().rotateSelectionBy(by);
        const float steps = node->rotation() / 0.7853982f;
        EXPECT_NEAR(steps, std::round(steps), 1e-5f) << by;
    }
}

TEST_F(GraphicalEditorTest, APointerDraggedThroughThePivotWhileScalingLeavesFiniteScales) {
    Node* node = sized("box", V2f(0, 0), V2f(2, 2));
    selection().selectOnly(node->handle());
    selection().computeBounds(select().frame);
    const V2f pivot = select().frame.pivot;
    // Press on the top right corner handle, then sweep through the pivot.
    const V2f corner = select().frame.corners[1];
    const TUL::V2i from = pixelOf(corner);
    moveTo(from);
    ASSERT_EQ(select().dragMode, 3u);
    press(from);
    const TUL::V2i centre = pixelOf(pivot);
    for (int i = 0; i <= 20; ++i) {
        const float t = static_cast<float>(i) / 10.0f;
        moveTo(TUL::V2i(from.x + static_cast<int>(std::lround((centre.x - from.x) * t)),
                        from.y + static_cast<int>(std::lround((centre.y - from.y) * t))));
    }
    release(centre);
    EXPECT_TRUE(std::isfinite(node->scale().x) && std::isfinite(node->scale().y));
    EXPECT_TRUE(std::isfinite(node->def()->scale.x) && std::isfinite(node->def()->scale.y));
    EXPECT_NE(node->scale().x, 0.0f);
}

TEST_F(GraphicalEditorTest, ADraggedNodeTakesItsBodyAlongWhilePaused) {
    ASSERT_TRUE(TUL::Tulvar::instance().isPaused());
    TUL::Box2dBody* body = makeBody("crate", V2f(0, 0));
    Node* node = body->getNode();
    selection().selectOnly(node->handle());
    select().moveSelectionBy(V2f(2.0f, 1.0f));
    TUL::UndoManager::instance().snap();
    EXPECT_EQ(node->position(), V2f(2.0f, 1.0f));
    const b2Vec2 at = body->b2body()->GetPosition();
    const b2Vec2 expected = TUL::Box2dManager::toPhysics(node->worldPosition());
    EXPECT_NEAR(at.x, expected.x, 1e-5f);
    EXPECT_NEAR(at.y, expected.y, 1e-5f);
    TUL::UndoManager::instance().undo();
    EXPECT_NEAR(body->b2body()->GetPosition().x, TUL::Box2dManager::toPhysics(V2f(0, 0)).x, 1e-5f);
}

TEST_F(GraphicalEditorTest, APressWithXHeldMovesTheSelectionsPivotToThePointer) {
    Node* node = sized("box", V2f(1, 1), V2f(2, 2));
    selection().selectOnly(node->handle());
    TUL::InputManager::instance().setKeyState(TUL::Key::X, true);
    const TUL::V2i at = pixelOf(V2f(-3, 2));
    moveTo(at);
    press(at);
    release(at);
    TUL::InputManager::instance().setKeyState(TUL::Key::X, false);
    TUL::SelectionBounds bounds;
    selection().computeBounds(bounds);
    EXPECT_NEAR(bounds.pivot.x, select().currentWorld.x, 1e-4f);
    EXPECT_NEAR(bounds.pivot.y, select().currentWorld.y, 1e-4f);
}

TEST_F(GraphicalEditorTest, APressOnEmptySpaceDraggedPastEightPixelsSelectsTheNodesInsideTheRectangle) {
    Node* inside = sized("inside", V2f(0, 0), V2f(0.2f, 0.2f));
    sized("outside", V2f(30, 30), V2f(0.2f, 0.2f));
    const TUL::V2i from = pixelOf(V2f(-2, -2)), to = pixelOf(V2f(2, 2));
    drag(from, {{to.x - from.x, to.y - from.y}});
    EXPECT_EQ(selection().nodes, std::vector<PoolHandle>{inside->handle()});
    selection().clear();
    drag(from, {{8, 0}});
    EXPECT_TRUE(selection().nodes.empty()) << "eight pixels start no rectangle";
}

} // namespace
} // namespace KestraneTest
