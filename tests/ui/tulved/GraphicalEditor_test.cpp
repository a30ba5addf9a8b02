// The select tool: what hovering picks and the cycle mode, click selection,
// drags past their threshold as undo steps that redo gives back, the grid's
// snapping (also with a step of zero), nodes that die under the pointer, the
// layer keys, every edit undone and redone against the saved level, the
// template override marks through undo, picking among a template's
// instances, its setting, its cursor and what it draws.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "EditorCoreFixture.h"
#include "components/motion/Sizer.h"
#include "core/Layer.h"
#include "core/NodeUtils.h"
#include "core/ConfigurationManager.h"
#include "core/TemplateManager.h"
#include "platform/System.h"
#include "support/XmlText.h"
#include "support/DebugDrawQueue.h"
#include <tinyxml.h>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "ui/tulved/tools/GraphicalEditor.h"
#include "utils/MathUtils.h"

namespace KestraneTest {
namespace {

using TUL::Node;
using TUL::PoolHandle;
using TUL::V2f;

// Drives the select tool mostly as a user would, by firing the mouse and key signals, and reads
// the result from the node, its definition, the selection and the undo manager. The layers'
// visible and locked flags are static and outlive a test, so they are saved in SetUp and put back
// in TearDown.
class GraphicalEditorTest : public EditorCoreFixture {
protected:
    // The flags are saved before the editor is switched on and before a test can change them.
    // pauseWhileEditing is set ahead of setEditorEnabled, and the tests of this fixture start from
    // a paused game; one asserts it outright.
    void SetUp() override {
        EditorCoreFixture::SetUp();
        for (int layer = 0; layer < TUL::Layer::count; ++layer) {
            savedVisible[layer] = TUL::Layer::visible[layer];
            savedLocked[layer] = TUL::Layer::locked[layer];
        }
        editor().pauseWhileEditing = true;
        editor().setEditorEnabled(true);
        // select() casts the current tool without a check, so the select tool has to be the active
        // one. A fatal failure here keeps the test body from running.
        ASSERT_EQ(editor().currentToolCode, 1u);
    }
    // Restores the layer flags whatever the test did to them, so a test may lock a layer and
    // simply return.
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
        // Rounds to the nearest whole pixel, so converting back can land up to half a pixel from
        // the world point on each axis. Tests that need the exact spot compare with the tool's
        // currentWorld or use a tolerance.
        const V2f p = select().camera->worldToScreen(world);
        return TUL::V2i(static_cast<TUL::i32>(std::lround(p.x)), static_cast<TUL::i32>(std::lround(p.y)));
    }
    static void moveTo(TUL::V2i p) { TUL::InputSignals::onMouseMoved.fire(p.x, p.y); }
    static void press(TUL::V2i p) { TUL::InputSignals::onMousePressed.fire(p.x, p.y, 0); }
    static void release(TUL::V2i p) { TUL::InputSignals::onMouseReleased.fire(p.x, p.y, 0); }
    // The move has to come first: a press acts on what the last hover picked, and without it the
    // tool would still hold the pick of an earlier pointer position.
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
            // Each offset counts from the pixel of the press, not from the previous move: {{3, 0},
            // {5, 0}} ends five pixels to the right, not eight. With no offsets the button is
            // released where it was pressed.
            at = TUL::V2i(from.x + d.x, from.y + d.y);
            moveTo(at);
        }
        release(at);
    }

    bool savedVisible[TUL::Layer::count] = {};
    bool savedLocked[TUL::Layer::count] = {};
};

// Pins the drag threshold between five and six pixels and follows one drag through undo and redo.
// Positions are compared for equality after undo and redo, so a history that subtracts and adds
// the distance again would fail on rounding.
TEST_F(GraphicalEditorTest, ADragOfFivePixelsMovesNothingSixMoveAsOneStepThatUndoAndRedoGiveBackExactly) {
    Node* node = sized("box", V2f(1.25f, -0.75f), V2f(2, 2));
    const TUL::V2i at = pixelOf(V2f(1.25f, -0.75f));
    click(at);
    ASSERT_EQ(selection().nodes, std::vector<PoolHandle>{node->handle()});
    TUL::UndoManager& undo = TUL::UndoManager::instance();
    // Counted after the click, so that anything the selection itself records is not taken for a
    // step of the drag.
    const TUL::u32 before = undo.size();

    drag(at, {{3, 0}, {5, 0}});
    EXPECT_EQ(node->position(), V2f(1.25f, -0.75f)) << "five pixels";
    EXPECT_EQ(undo.size(), before);

    drag(at, {{6, 0}});
    const V2f moved = node->position();
    // The full six pixels are expected, not the one beyond the threshold: once the drag starts,
    // the distance covered so far counts too. Both pixels come from the same rounded start, so
    // their rounding cancels out.
    EXPECT_NEAR(moved.x - 1.25f, 6.0f * select().camera->pixelSize().x, 1e-4f);
    EXPECT_EQ(node->def()->position, moved) << "the definition follows";
    // The release closes the drag as an undo entry. Without an entry here, back() on the next line
    // would read an empty list.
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
    // The node is back at 1.25 after the undo, so one nudge of 0.1 gives 1.35. Recording this edit
    // has to drop the undone drag, since redoing it would put the node at a place that no longer
    // follows from its history.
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

// Snapping rounds down, not towards zero: with a step of 0.5, -1.3 is -2.6 steps, floored to -3,
// so the pivot lands on -1.5, where cutting off the fraction would give -1.0. Likewise -0.1 goes
// to -0.5 and not to 0.
TEST_F(GraphicalEditorTest, TheGridFloorsTheDraggedPivotAlsoAtNegativeCoordinatesAndAZeroStepIsNoGrid) {
    editor().grid = V2f(0.5f, 0.5f);
    // The step depends on the zoom, so a zoom is chosen at which it equals the grid itself. The
    // assertion below guards the 0.5 used in the expected values.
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

        // A zero step must bypass the snapping altogether, because dividing by it would give
        // infinite or undefined coordinates. The same holds for the lines, which could never
        // advance across the view.
        editor().grid = V2f(0.0f, 0.0f);
        select().moveNode(node, row.at);
        EXPECT_EQ(node->position(), row.at) << "no snapping with a zero step";
        select().draw();
        EXPECT_EQ(select().gridLinesDrawn, 0u) << "no lines with a zero step";
        editor().grid = V2f(0.5f, 0.5f);
        // Removes the row's box completely before the next row makes its own, and restores the
        // grid first, so that no row depends on the one before.
        Node::destroy(node, false);
        Node::processPendingChanges();
        selection().clear();
    }
}

// The step is the grid times a factor picked by zoom band, the same on both axes: at zoom 0.7 the
// grid (0.5, 0.25) becomes (5, 2.5). The rows 10.0 and 10.5 show that 10 itself still belongs to
// the band with factor 1.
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

// Three nodes share a centre and are created in an order that is neither rising nor falling in
// size, so neither the oldest nor the newest first would give the expected picks.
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
    // Four clicks on a stack of three, to show that after the biggest node the cycle starts over
    // at the smallest.
    for (int i = 0; i < 4; ++i) {
        // Off the frame, so the hover offers the stack rather than the selection.
        selection().clear();
        click(at);
        // An empty selection is recorded as an empty handle, so a missed pick fails the comparison
        // below instead of calling front() on an empty vector.
        picked.push_back(selection().nodes.empty() ? PoolHandle() : selection().nodes.front());
    }
    TUL::InputSignals::onKeyUp.fire(TUL::Key::Y, false, false, false);
    EXPECT_FALSE(select().cycleMode);
    TUL::InputSignals::onKeyDown.fire(TUL::Key::Y, false, true, false);
    EXPECT_TRUE(select().cycleMode) << "ctrl + 'y' too";
    TUL::InputSignals::onKeyUp.fire(TUL::Key::Y, false, true, false);
    EXPECT_EQ(picked, (std::vector<PoolHandle>{small->handle(), middle->handle(), big->handle(), small->handle()}));

    // The click hovers first and presses second, so the lock has to be honoured without the tool
    // falling back on the node it picked earlier at this same pixel.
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
    // Cycle mode is entered while the node still lives, and the press below comes without another
    // move. The tool thus goes into the press with a handle to a node that is gone, which it has
    // to notice rather than follow.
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
    // A node made by sized() is a root. It is taken off the root lists before it is added to the
    // group, or it would be listed both as a root and as a child and could be picked outside its
    // group.
    Node::removeFromRootLists(child);
    group->addChild(child->handle());
    // Smaller than the child and at the same place, so it wins the hover as long as no group is
    // entered. Only the restriction to the group's children can make the 4 by 4 child win
    // afterwards.
    Node* outsider = sized("outsider", V2f(3, 0), V2f(1, 1));
    // Calls the pick with a world point directly, so that neither pixel rounding nor the pointer's
    // state plays a part.
    select().hoverPick(V2f(3, 0));
    EXPECT_EQ(select().focus, outsider->handle());
    select().enterGroup(group->handle(), false);
    select().hoverPick(V2f(3, 0));
    EXPECT_EQ(select().focus, child->handle());
    select().leaveGroup(false);
    EXPECT_FALSE(selection().hasCurrentParent());
}

// Escape empties the undo history in each of its cases, also when it
// changes nothing else.
TEST_F(GraphicalEditorTest, EveryEscapeEmptiesTheUndoHistory) {
    Node* group = sized("group", V2f(0, 0), V2f(10, 10));
    Node* child = sized("child", V2f(3, 0), V2f(4, 4));
    Node::removeFromRootLists(child);
    group->addChild(child->handle());
    const struct {
        const char* what;
        bool inGroup;
        bool selected;
        bool shift;
    } rows[] = {
        {"a selection", false, true, false},
        {"nothing selected, nothing else to do", false, false, false},
        {"nothing selected inside a group: one level up", true, false, false},
        {"shift inside a group", true, true, true},
    };
    TUL::UndoManager& undo = TUL::UndoManager::instance();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Escape may leave the tool inside a group or outside, depending on the row, so each row
        // starts again from the top level.
        select().leaveGroup(false);
        if (row.inGroup) select().enterGroup(group->handle(), false);
        // Inside the group the child is edited, outside it the group itself, so that the selected
        // node is one that can be picked at the current level.
        Node* edited = row.inGroup ? child : group;
        selection().selectOnly(edited->handle());
        // Two nudges and one undo leave something in both lists, an edit to undo and one to redo.
        // With only one of them filled, a half emptied history would go unnoticed.
        TUL::InputSignals::onKeyDown.fire(TUL::Key::RIGHT, false, false, false);
        TUL::InputSignals::onKeyDown.fire(TUL::Key::RIGHT, false, false, false);
        undo.undo();
        ASSERT_GT(undo.size(), 0u);
        ASSERT_EQ(undo.redoSize(), 1u);
        // Comes after the nudges, because the arrow key moves the selected nodes and would record
        // nothing without a selection.
        if (!row.selected) selection().clear();
        TUL::InputSignals::onKeyDown.fire(TUL::Key::ESCAPE, false, false, row.shift);
        EXPECT_EQ(undo.size(), 0u);
        EXPECT_EQ(undo.redoSize(), 0u);
    }
}

// Starts on layer 51, the top of the range: plus has to leave the node there and minus brings it
// to 50.
TEST_F(GraphicalEditorTest, PlusAndMinusChangeTheLayerWithinItsRangeAndAnnounceIt) {
    Node* node = sized("box", V2f(0, 0), V2f(1, 1), static_cast<TUL::Layer::Value>(51));
    selection().selectOnly(node->handle());
    EditorEventLog log({"Tulvared_ChangeLayer"});
    TUL::InputSignals::onKeyDown.fire(TUL::Key::PLUS, false, false, false);
    EXPECT_EQ(static_cast<int>(node->layer()), 51);
    TUL::InputSignals::onKeyDown.fire(TUL::Key::MINUS, false, false, false);
    EXPECT_EQ(static_cast<int>(node->layer()), 50);
    EXPECT_EQ(static_cast<int>(node->def()->layer), 50);
    // Two events for one real change: the key press that runs into the end of the range is
    // announced as well. The log is created before the keys are fired so that it hears both.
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
    // The pivot is set away from the node's own position at (2, 1), so each edit has to shift the
    // node too, not just change its rotation, scale or shear.
    select().frame.pivot = V2f(3, 2);
    // The node's local point under the pivot, taken once before the edits. If an edit really turns
    // about the pivot, mapping this point back to the world gives (3, 2) again, whatever the
    // transform has become.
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
        // Each row starts from the result of the one before, since the redo at its end leaves the
        // edit in place. Scaling is therefore tried on a rotated node and shearing on a rotated
        // and scaled one.
        const V2f position = node->position(), scale = node->scale(), shear = node->shear();
        const float rotation = node->rotation();
        row.edit();
        // No button is released here to end the edit, so the step is closed by hand; otherwise
        // there would be no entry of this row for undo() to take back.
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
    // Asks only for whole multiples of 45 degrees (0.7853982 radians), zero among them. That small
    // turns add up to a step is the subject of the next test.
    for (float by : {0.3f, 0.5f, 1.0f}) {
        select().rotateSelectionBy(by);
        const float steps = node->rotation() / 0.7853982f;
        EXPECT_NEAR(steps, std::round(steps), 1e-5f) << by;
    }
}

// A hand turns the corner in many small moves, none of which alone reaches
// half a step: with shift the turn still comes to whole 45 degree steps.
TEST_F(GraphicalEditorTest, ACornerTurnedByThePointerWithShiftHeldComesToWholeSteps) {
    Node* node = sized("box", V2f(0, 0), V2f(20, 20));
    selection().selectOnly(node->handle());
    selection().computeBounds(select().frame);
    const V2f pivot = select().frame.pivot, corner = select().frame.corners[1];
    // The steps are the total angle rounded to the nearest 45 degrees: 50 is 1.11 steps and gives
    // 1, 20 is 0.44 and gives 0, -100 is -2.22 and gives -2.
    const struct {
        float degrees;
        float steps;
    } rows[] = {{50.0f, 1.0f}, {20.0f, 0.0f}, {-100.0f, -2.0f}};
    for (const auto& row : rows) {
        node->setRotation(0.0f);
        selection().computeBounds(select().frame);
        TUL::InputSignals::onKeyDown.fire(TUL::Key::LALT, true, false, false);
        // The flags after the key code are the states of alt, ctrl and shift. They have to match
        // the keys held at that moment, which is why the shift press also carries alt.
        TUL::InputSignals::onKeyDown.fire(TUL::Key::LSHFT, true, false, true);
        // The pointer on the corner point itself: a rounded pixel off it
        // is still within the handle's reach.
        const TUL::V2i from = pixelOf(corner);
        moveTo(from);
        // Alt makes a corner turn the selection, mode 2; without alt the same corner scales it,
        // mode 3, as the next test shows. The mode is set by hovering, so it has to be right
        // before the press.
        ASSERT_EQ(select().dragMode, 2u) << row.degrees;
        press(from);
        TUL::V2i at = from;
        const int moves = 50;
        for (int i = 1; i <= moves; ++i) {
            // The angle is worked out from the start of the turn, not added up from move to move,
            // so pixel rounding does not build up. In the first row each of the 50 moves is one
            // degree, far below the half step of 22.5.
            const float a = row.degrees * static_cast<float>(i) / moves * 3.14159265f / 180.0f;
            const V2f r = corner - pivot;
            at = pixelOf(pivot + V2f(r.x * std::cos(a) - r.y * std::sin(a), r.x * std::sin(a) + r.y * std::cos(a)));
            moveTo(at);
        }
        release(at);
        // Shift goes up only after the button, so that it holds for the last move and the release.
        // Alt is still down at that point and is reported so.
        TUL::InputSignals::onKeyUp.fire(TUL::Key::LSHFT, true, false, false);
        TUL::InputSignals::onKeyUp.fire(TUL::Key::LALT, false, false, false);
        EXPECT_EQ(node->rotation(), row.steps * 0.7853982f) << row.degrees;
        EXPECT_EQ(node->def()->rotation, row.steps * 0.7853982f) << row.degrees;
        // The pivot is the centre of the box, which is also its position, so a pure turn must
        // leave the position alone.
        EXPECT_NEAR(node->worldPosition().x, 0.0f, 1e-5f) << row.degrees;
        EXPECT_NEAR(node->worldPosition().y, 0.0f, 1e-5f) << row.degrees;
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
    // Runs from the corner to the pivot and as far again on the other side: i = 10 puts the
    // pointer on the pivot's pixel and i = 20 at the mirrored corner. At the pivot the distance
    // that scaling is measured by comes down to nothing.
    for (int i = 0; i <= 20; ++i) {
        const float t = static_cast<float>(i) / 10.0f;
        moveTo(TUL::V2i(from.x + static_cast<int>(std::lround((centre.x - from.x) * t)),
                        from.y + static_cast<int>(std::lround((centre.y - from.y) * t))));
    }
    release(centre);
    EXPECT_TRUE(std::isfinite(node->scale().x) && std::isfinite(node->scale().y));
    EXPECT_TRUE(std::isfinite(node->def()->scale.x) && std::isfinite(node->def()->scale.y));
    // A scale of exactly zero has to be avoided too: it is finite, but no later factor could bring
    // the node back from it.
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
    // The simulation does not step while paused, so it cannot bring the body to the node; the edit
    // has to place the body itself. The expected value goes through toPhysics, so the test does
    // not depend on the scale between world and physics units.
    const b2Vec2 at = body->b2body()->GetPosition();
    const b2Vec2 expected = TUL::Box2dManager::toPhysics(node->worldPosition());
    EXPECT_NEAR(at.x, expected.x, 1e-5f);
    EXPECT_NEAR(at.y, expected.y, 1e-5f);
    // Undo has to write to the body as well as to the node, or the two would part and the node
    // could jump once the game runs on.
    TUL::UndoManager::instance().undo();
    EXPECT_NEAR(body->b2body()->GetPosition().x, TUL::Box2dManager::toPhysics(V2f(0, 0)).x, 1e-5f);
}

TEST_F(GraphicalEditorTest, APressWithXHeldMovesTheSelectionsPivotToThePointer) {
    Node* node = sized("box", V2f(1, 1), V2f(2, 2));
    selection().selectOnly(node->handle());
    // The held key is set in the input manager, not sent as a key signal. The manager is shared by
    // all tests, so the key is let go again after the release.
    TUL::InputManager::instance().setKeyState(TUL::Key::X, true);
    const TUL::V2i at = pixelOf(V2f(-3, 2));
    moveTo(at);
    press(at);
    release(at);
    TUL::InputManager::instance().setKeyState(TUL::Key::X, false);
    // Fresh bounds are computed from the selection, which shows that the pivot was stored with
    // what is selected and not just in the tool's current frame. They are compared with
    // currentWorld, as the pointer sits on a rounded pixel near (-3, 2).
    TUL::SelectionBounds bounds;
    selection().computeBounds(bounds);
    EXPECT_NEAR(bounds.pivot.x, select().currentWorld.x, 1e-4f);
    EXPECT_NEAR(bounds.pivot.y, select().currentWorld.y, 1e-4f);
}

TEST_F(GraphicalEditorTest, APressOnEmptySpaceDraggedPastEightPixelsSelectsTheNodesInsideTheRectangle) {
    // Small enough that the press at (-2, -2) falls on empty space, which is what makes the drag a
    // rectangle instead of a move.
    Node* inside = sized("inside", V2f(0, 0), V2f(0.2f, 0.2f));
    sized("outside", V2f(30, 30), V2f(0.2f, 0.2f));
    const TUL::V2i from = pixelOf(V2f(-2, -2)), to = pixelOf(V2f(2, 2));
    drag(from, {{to.x - from.x, to.y - from.y}});
    EXPECT_EQ(selection().nodes, std::vector<PoolHandle>{inside->handle()});
    selection().clear();
    // The selection is cleared beforehand, so a node found now could only come from this drag.
    // Empty space thus has a wider threshold than a node, which already follows after six pixels.
    drag(from, {{8, 0}});
    EXPECT_TRUE(selection().nodes.empty()) << "eight pixels start no rectangle";
}

// ---- Every edit undone and redone against the saved level --------------------

class GraphicalEditorLevelTest : public GraphicalEditorTest {
protected:
    // Builds a small level with a plain node, a parent with two children, a template instance and
    // a node with a body. The templates are loaded first, because the bush refers to one by name
    // while it is created.
    void SetUp() override {
        GraphicalEditorTest::SetUp();
        TUL::TemplateManager::instance().clear();
        TiXmlDocument templates;
        templates.Parse("<templates><node templateName=\"Bush\" layer=\"main\" scale=\"2.0 2.0\" /></templates>");
        ASSERT_FALSE(templates.Error());
        ASSERT_EQ(TUL::TemplateManager::instance().load(templates.RootElement()->FirstChildElement(),
                                                       TUL::Symbol("level")),
                  0u);
        TiXmlDocument level;
        level.Parse("<root>"
                    "<node name=\"rock\" position=\"1 2\" layer=\"main\" />"
                    "<node name=\"shed\" position=\"-4 1\" layer=\"main\">"
                    "<node name=\"door\" position=\"1 0\" /><node name=\"roof\" position=\"0 2\" /></node>"
                    "<node name=\"bush\" ref=\"Bush\" position=\"3 -1\" />"
                    "<node name=\"crate\" position=\"6 0\" layer=\"main\"><Box2dBody bodyType=\"dynamic\" /></node>"
                    "</root>");
        ASSERT_FALSE(level.Error());
        for (const TiXmlElement* e = level.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
            ASSERT_NE(Node::createFromXml(e, TUL::Symbol("level")), nullptr);
        Node::rebuildRootList();
        Node::setStageForAllNodes(3);
        // Cleared last, so that the history starts at the loaded level and undoing all of it ends
        // exactly there.
        TUL::UndoManager::instance().clear();
    }
    // The clipboard belongs to the system and would carry copied nodes into later tests. The
    // templates go only after the base class has torn down, so they are still there for instances
    // until then.
    void TearDown() override {
        TUL::System::setClipboardText("");
        GraphicalEditorTest::TearDown();
        TUL::TemplateManager::instance().clear();
    }
    // The level's roots as the scene writes its level file.
    static std::string savedLevel() {
        TiXmlDocument document;
        // Once linked, the element belongs to the document, which deletes it; it must not be freed
        // here.
        auto* root = new TiXmlElement("root");
        document.LinkEndChild(root);
        Node::saveRoots(root, TUL::Symbol("level"), false);
        return xmlText(document, true);
    }
    // Looks the node up anew each time, because undoing a delete builds a new node and a kept
    // pointer would dangle. With duplicate names the first root in list order that matches, or has
    // a matching child, wins. Null if there is none.
    static Node* named(const char* name) {
        for (Node* root : Node::rootNodes()) {
            if (std::string(root->name().c_str()) == name) return root;
            if (Node* child = root->findChild(TUL::Symbol(name), true)) return child;
        }
        return nullptr;
    }
    static void selectNamed(std::vector<const char*> names) {
        selection().clear();
        for (const char* name : names) {
            Node* node = named(name);
            ASSERT_NE(node, nullptr) << name;
            selection().add(node->handle());
        }
        // The selection is filled here behind the tool's back, so its frame is brought up to date
        // by hand; rotating, scaling and shearing work around the pivot in that frame.
        selection().computeBounds(select().frame);
    }
    // Sends the release with the press, so that no key counts as held when the next edit begins.
    static void key(TUL::u32 code, bool ctrl = false, bool shift = false) {
        TUL::InputSignals::onKeyDown.fire(code, false, ctrl, shift);
        TUL::InputSignals::onKeyUp.fire(code, false, ctrl, shift);
    }
};

// Each row is one edit as the designer makes it. After the row, ctrl + 'z'
// gives back the level saved before it and ctrl + shift + 'z' the level
// saved after it, twice over; then the whole history is undone and redone
// in turn, step by step, so the steps before a rebuilt node still reach it.
TEST_F(GraphicalEditorLevelTest, EveryEditUndoneAndRedoneGivesBackTheSavedLevelByteForByte) {
    struct Row {
        const char* edit;
        std::function<void()> run;
    };
    // The rows run on one level that is never reset, so their order matters: rock is moved, turned
    // and moved to another layer before it is deleted, and door is moved before it goes. Rows that
    // call the tool directly close their step with snap().
    const std::vector<Row> rows = {
        {"move", [] { selectNamed({"rock"}); key(TUL::Key::RIGHT, false, true); }},
        {"rotate", [] { selectNamed({"rock", "bush"}); select().rotateSelectionBy(0.4f); TUL::UndoManager::instance().snap(); }},
        {"scale", [] { selectNamed({"bush"}); select().scaleSelectionBy(V2f(1.5f, 0.5f)); TUL::UndoManager::instance().snap(); }},
        {"shear", [] { selectNamed({"shed"}); select().shearSelectionBy(V2f(0.25f, -0.5f)); TUL::UndoManager::instance().snap(); }},
        {"move a child", [] { selectNamed({"door"}); key(TUL::Key::UP); }},
        {"layer change", [] { selectNamed({"rock", "crate"}); key(TUL::Key::PLUS); }},
        {"delete", [] { selectNamed({"rock"}); key(TUL::Key::DEL); }},
        {"delete a child", [] { selectNamed({"door"}); key(TUL::Key::BACKSPACE); }},
        {"paste", [] { selectNamed({"bush"}); key(TUL::Key::C, true); key(TUL::Key::V, true, true); }},
        {"duplicate", [] { selectNamed({"shed"}); key(TUL::Key::D, true); }},
        {"group", [] { selectNamed({"bush", "crate"}); key(TUL::Key::G, true); }},
        {"ungroup", [] { selectNamed({"shed"}); key(TUL::Key::G, true, true); }},
        {"cut", [] { selectNamed({"roof"}); key(TUL::Key::X, true); }},
        {"apply transform", [] { selectNamed({"bush"}); key(TUL::Key::K, true); }},
    };
    // levels[0] is the loaded level and levels[i] the level after rows[i - 1], so there is one
    // entry more than there are rows. The index arithmetic in the two loops at the end rests on
    // this.
    std::vector<std::string> levels{savedLevel()};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.edit);
        const std::string before = levels.back();
        row.run();
        const std::string after = savedLevel();
        // A row that did nothing would pass undo and redo without testing them, and would shift
        // the later walk through the history by one step.
        ASSERT_NE(after, before) << "the edit changed the level";
        // The second round undoes and redoes an edit whose nodes the first round may have built
        // anew, so it fails if the history holds on to the old ones.
        for (int round = 0; round < 2; ++round) {
            key(TUL::Key::Z, true);
            ASSERT_EQ(savedLevel(), before) << "undo, round " << round;
            key(TUL::Key::Z, true, true);
            ASSERT_EQ(savedLevel(), after) << "redo, round " << round;
        }
        levels.push_back(after);
    }
    // One ctrl + 'z' per row has to be enough, so each edit must be a single step, also when it
    // touches several nodes, as grouping does.
    for (std::size_t i = levels.size() - 1; i > 0; --i) {
        key(TUL::Key::Z, true);
        ASSERT_EQ(savedLevel(), levels[i - 1]) << "undoing " << rows[i - 1].edit;
    }
    for (std::size_t i = 1; i < levels.size(); ++i) {
        key(TUL::Key::Z, true, true);
        ASSERT_EQ(savedLevel(), levels[i]) << "redoing " << rows[i - 1].edit;
    }
    EXPECT_EQ(TUL::UndoManager::instance().redoSize(), 0u);
}


// A fresh instance's transform and layer are its template's: an edit marks
// the value overridden, undo takes the mark back with the value and redo
// brings both again, in the node, its definition and the saved level.
TEST_F(GraphicalEditorLevelTest, UndoTakesBackTheTemplateOverrideMarkWithEachEditAndRedoGivesItAgain) {
    const Node::DefPropertyHandles& handles = Node::defPropertyHandles();
    struct Row {
        const char* edit;
        const TUL::PropertyBase* property;
        std::function<void(Node*)> run;
    };
    // The first four edits name their node, while the layer key works on the selection, so that
    // row selects the instance first. The shared clear() at the end of the loop takes this back.
    const std::vector<Row> rows = {
        {"move", handles.position, [](Node* n) { select().moveNode(n, V2f(4.0f, 5.0f)); }},
        {"rotate", handles.rotation, [](Node* n) { select().rotateNode(n, 0.5f); }},
        {"scale", handles.scale, [](Node* n) { select().scaleNode(n, V2f(3.0f, 1.0f)); }},
        {"shear", handles.shear, [](Node* n) { select().shearNode(n, V2f(0.5f, 0.0f)); }},
        {"layer", handles.layer, [](Node* n) {
             selection().selectOnly(n->handle());
             key(TUL::Key::PLUS);
         }},
    };
    TUL::TemplateManager& templates = TUL::TemplateManager::instance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.edit);
        // A new instance for each row, since one that was edited before would already carry marks.
        // Instances of earlier rows stay in the level, which does no harm because the saved level
        // is taken afresh after this.
        Node* fresh = TUL::NodeUtils::instantiateTemplate("Bush", nullptr);
        ASSERT_NE(fresh, nullptr);
        ASSERT_NE(row.property, nullptr);
        ASSERT_FALSE(templates.isOverridden(fresh, row.property));
        const std::string before = savedLevel();
        row.run(fresh);
        // Closes the step for the direct calls. For the layer key, which records its own step,
        // this must not add another, or the single undo below would not reach the change.
        TUL::UndoManager::instance().snap();
        EXPECT_TRUE(templates.isOverridden(fresh, row.property));
        const std::string after = savedLevel();
        key(TUL::Key::Z, true);
        EXPECT_FALSE(templates.isOverridden(fresh, row.property));
        EXPECT_EQ(savedLevel(), before);
        key(TUL::Key::Z, true, true);
        EXPECT_TRUE(templates.isOverridden(fresh, row.property));
        EXPECT_EQ(savedLevel(), after);
        selection().clear();
    }
}

// 't' held with one instance selected: hovering picks among the instances of
// its template, past a smaller node that is no instance.
TEST_F(GraphicalEditorLevelTest, WithTHeldHoverPicksAmongTheInstancesOfTheSelectedNodesTemplate) {
    auto sizedBush = [](V2f at) {
        Node* bush = TUL::NodeUtils::instantiateTemplate("Bush", nullptr);
        // Gives the instance a size, so that it has an area for the pointer to hit.
        auto* sizer = static_cast<TUL::Sizer*>(TUL::NodeUtils::addComponent(bush, TUL::Sizer::s_componentType.id));
        sizer->setSize(V2f(2.0f, 2.0f));
        TUL::NodeUtils::moveTo(bush, at, true, false);
        return bush;
    };
    Node* first = sizedBush(V2f(-3.0f, -5.0f));
    Node* second = sizedBush(V2f(3.0f, -5.0f));
    // Lies on the second bush and is smaller, so the ordinary rule picks it. The first hover
    // confirms this, which makes the later pick of the bush the effect of 't' alone.
    Node* pebble = sized("pebble", V2f(3.0f, -5.0f), V2f(0.5f, 0.5f));
    selection().selectOnly(first->handle());
    selection().computeBounds(select().frame);
    moveTo(pixelOf(V2f(3.0f, -5.0f)));
    EXPECT_EQ(select().focus, pebble->handle()) << "the smaller node";
    TUL::InputManager::instance().setKeyState(TUL::Key::T, true);
    // A slightly shifted point makes this a new pointer position. It is still inside the pebble,
    // which reaches to 3.25, so without 't' the pebble would stay the pick.
    moveTo(pixelOf(V2f(3.05f, -5.0f)));
    TUL::InputManager::instance().setKeyState(TUL::Key::T, false);
    EXPECT_EQ(select().focus, second->handle()) << "the other instance";
}

// While the game runs a node without a body is dragged as while paused, and
// the drag is one undo step that gives back the exact values.
TEST_F(GraphicalEditorTest, ADragMadeWhileTheGameRunsIsUndoneAndRedoneExactly) {
    Node* node = sized("kite", V2f(0.5f, 0.25f), V2f(2, 2));
    const TUL::V2i at = pixelOf(V2f(0.5f, 0.25f));
    click(at);
    ASSERT_EQ(selection().nodes, std::vector<PoolHandle>{node->handle()});
    // The game is started after the click, so the selection is made as usual and only the drag
    // happens while running.
    TUL::Tulvar::instance().setPaused(false);
    ASSERT_FALSE(editor().isPausedForEditing());
    drag(at, {{10, 0}, {20, -4}});
    const V2f moved = node->position();
    // Without a real move, the undo below would pass by finding the node where it had been all
    // along.
    ASSERT_NE(moved, V2f(0.5f, 0.25f));
    TUL::InputSignals::onKeyDown.fire(TUL::Key::Z, false, true, false);
    EXPECT_EQ(node->position(), V2f(0.5f, 0.25f));
    EXPECT_EQ(node->def()->position, V2f(0.5f, 0.25f));
    TUL::InputSignals::onKeyDown.fire(TUL::Key::Z, false, true, true);
    EXPECT_EQ(node->position(), moved);
    EXPECT_EQ(node->def()->position, moved);
}

// The setting "pauseOnMouseDown" of section "editor" reaches the select
// tool, also across a reset, and is hidden from the settings list.
TEST_F(GraphicalEditorTest, ThePauseOnMouseDownSettingIsBoundToTheTool) {
    TUL::ConfigurationManager& configuration = TUL::ConfigurationManager::instance();
    TUL::ConfigurationValue* value = configuration.findValue("pauseOnMouseDown", "editor");
    ASSERT_NE(value, nullptr);
    EXPECT_FALSE(value->show);
    EXPECT_FALSE(select().pauseOnMouseDown);
    // Written through the configuration and read from the tool with no call in between, so the
    // tool's flag has to follow the entry by itself.
    configuration.setValue(value, true);
    EXPECT_TRUE(select().pauseOnMouseDown);
    select().reset();
    EXPECT_TRUE(select().pauseOnMouseDown) << "the reset binds the entry again";
    // The configuration is shared between tests, so the value is put back to the false that this
    // test expects at its start.
    configuration.setValue(value, false);
    EXPECT_FALSE(select().pauseOnMouseDown);
}

// The cursor the tool asks the window for follows the drag mode.
TEST_F(GraphicalEditorTest, TheWantedCursorFollowsTheDragMode) {
    // Indexed by drag mode. The 8 for mode 5 is not a cursor of its own: that mode leaves the
    // cursor as it was, and mode 4 has just set 8. After mode 1 it therefore shows 3, as checked
    // below.
    const TUL::u32 expected[6] = {0, 3, 5, 8, 8, 8};
    for (TUL::u32 mode = 0; mode < 6; ++mode) {
        select().setDragMode(mode);
        EXPECT_EQ(select().wantedCursor(), expected[mode]) << "mode " << mode;
    }
    select().setDragMode(1);
    select().setDragMode(5);
    EXPECT_EQ(select().wantedCursor(), 3u) << "mode 5 keeps the cursor";
    Node* node = sized("box", V2f(0, 0), V2f(2, 2));
    click(pixelOf(V2f(0, 0)));
    ASSERT_EQ(selection().nodes, std::vector<PoolHandle>{node->handle()});
    // Uses the frame as the click left it, so selecting by click must also have updated the
    // frame's corners.
    moveTo(pixelOf(select().frame.corners[1]));
    EXPECT_EQ(select().wantedCursor(), 8u) << "over a corner: scale";
    moveTo(pixelOf(V2f(-20, -20)));
    EXPECT_EQ(select().wantedCursor(), 0u);
}


// What one frame of the tool queues, read back from a camera's queue.
class GraphicalEditorDrawTest : public GraphicalEditorTest {
protected:
    void SetUp() override {
        GraphicalEditorTest::SetUp();
        // The debug draws' material, over the recording GL.
        gl.activeAttributes = {"a_position", "a_color"};
        gl.activeUniforms = {"u_mvpMtx", "u_blendcolor", "u_id"};
        // The shader is created before the material, whose definition refers to it by name.
        TUL::ShaderManager::instance().create(TUL::FixedSymbol("shGraphEdFlat"), TUL::Shader::Definition());
        TUL::Material::Def def;
        def.shader = TUL::FixedSymbol("shGraphEdFlat");
        ASSERT_NE(TUL::MaterialManager::instance().create(TUL::FixedSymbol("flatVColored"), def), nullptr);
    }
    // The batches are reset first, while the materials still exist, and the materials go before
    // the shaders they were made from.
    void TearDown() override {
        TUL::RenderManager::instance().resetBatches();
        GraphicalEditorTest::TearDown();
        TUL::MaterialManager::instance().clear();
        TUL::ShaderManager::instance().clear();
    }
    // Returns the game camera's queue and turns to the directors' camera only if that one is
    // empty, so a test sees the draws of one camera, never a mix of both.
    std::vector<QueuedDebugDraw> drawnFrame() {
        select().draw();
        std::vector<QueuedDebugDraw> draws = queuedDraws(*gameCamera);
        if (draws.empty()) draws = queuedDraws(*directors);
        return draws;
    }
    // Judges a draw by the colour of its first vertex alone, within a small tolerance. With points
    // left at 0 any vertex count matches; a draw without vertices is skipped before its colour is
    // read.
    static int countColoured(const std::vector<QueuedDebugDraw>& draws, TUL::color4f colour, TUL::u32 points = 0) {
        int n = 0;
        for (const QueuedDebugDraw& draw : draws) {
            if (draw.vertexCount() == 0 || (points != 0 && draw.vertexCount() != points)) continue;
            const TUL::color4f c = draw.vertexColour(0);
            if (std::fabs(c.r - colour.r) < 1e-5f && std::fabs(c.g - colour.g) < 1e-5f &&
                std::fabs(c.b - colour.b) < 1e-5f && std::fabs(c.a - colour.a) < 1e-5f)
                ++n;
        }
        return n;
    }

    // As a member it exists before SetUp and until after TearDown, so it outlives the shader
    // created over it.
    TUL::GL::RecordingBackend gl;
};

TEST_F(GraphicalEditorDrawTest, AnEnteredGroupDimsTheRestAndEveryOtherCameraIsFramed) {
    Node* group = sized("group", V2f(0, 0), V2f(4, 4));
    Node* child = sized("child", V2f(1, 1), V2f(1, 1));
    TUL::Node::removeFromRootLists(child);
    group->addChild(child->handle());
    select().enterGroup(group->handle(), false);
    select().showAllFrames = true;
    const std::vector<QueuedDebugDraw> draws = drawnFrame();
    ASSERT_FALSE(draws.empty());
    // Exact counts catch a draw made twice as well as one left out. The area around the group is
    // dimmed in separate bands, so that the group itself stays clear.
    EXPECT_EQ(countColoured(draws, TUL::color4f(0.3f, 0.3f, 0.3f, 0.7f)), 4) << "four dimming bands";
    EXPECT_EQ(countColoured(draws, TUL::color4f(0.5f, 0.5f, 0.5f, 0.6f)), 1) << "the group's frame";
    EXPECT_EQ(countColoured(draws, TUL::color4f(0.0f, 0.0f, 1.0f, 0.6f)), 1) << "the one child framed";
    EXPECT_EQ(countColoured(draws, TUL::color4f(1.0f, 0.0f, 1.0f, 1.0f)), 1) << "camera1's bounds";
    EXPECT_EQ(countColoured(draws, TUL::color4f(0.8f, 0.3f, 0.3f, 0.8f)), 1) << "the game camera, not the editor's";
    EXPECT_GE(countColoured(draws, TUL::color4f(1.0f, 1.0f, 0.0f, 0.8f)), 1) << "the group's pivot";
}

TEST_F(GraphicalEditorDrawTest, RotatingDrawsTheCircleThroughTheFarthestCorner) {
    Node* node = sized("box", V2f(0, 0), V2f(2, 2));
    selection().selectOnly(node->handle());
    selection().computeBounds(select().frame);
    const TUL::color4f yellow(1.0f, 1.0f, 0.0f, 0.8f);
    // The mode is set directly, without hovering a corner with alt, because only the drawing is
    // under test.
    select().setDragMode(2);
    const std::vector<QueuedDebugDraw> draws = drawnFrame();
    // The handles and the frame share this yellow, so the circle is told apart by its 32 points.
    EXPECT_EQ(countColoured(draws, yellow, 32), 1);
    for (const QueuedDebugDraw& draw : draws)
        if (draw.vertexCount() == 32) {
            const V2f p = draw.point(0);
            // The pivot is at the origin and the corners of the 2 by 2 box at one unit on each
            // axis, so the radius is the square root of 1 + 1, about 1.414.
            EXPECT_NEAR(std::hypot(p.x, p.y), std::sqrt(2.0f), 1e-3f);
        }
}

// The selection's handles are squares of six pixels around the corners and
// the edge centres of its frame, and the pivot's around the pivot, each an
// outline over a fill, where they lie in the world.
TEST_F(GraphicalEditorDrawTest, EachHandleIsASquareDrawnAroundItsPoint) {
    Node* node = sized("box", V2f(3, -2), V2f(2, 2));
    selection().selectOnly(node->handle());
    const std::vector<QueuedDebugDraw> draws = drawnFrame();
    const TUL::f32 px = select().camera->pixelSize().x;
    ASSERT_GT(px, 0.0f);
    const TUL::color4f yellow(1.0f, 1.0f, 0.0f, 0.8f);
    const TUL::color4f fill = yellow * 0.5f;
    auto is = [](TUL::color4f a, TUL::color4f b) {
        return std::fabs(a.r - b.r) < 1e-5f && std::fabs(a.g - b.g) < 1e-5f && std::fabs(a.b - b.b) < 1e-5f &&
               std::fabs(a.a - b.a) < 1e-5f;
    };
    std::vector<V2f> outlines, fills;
    for (const QueuedDebugDraw& draw : draws) {
        if (draw.vertexCount() != 4) continue;
        const TUL::color4f c = draw.vertexColour(0);
        if (!is(c, yellow) && !is(c, fill)) continue;
        // The limits start the wrong way round, so the first point replaces all of them and the
        // box grows from there.
        V2f low(1e9f, 1e9f), high(-1e9f, -1e9f);
        for (TUL::u32 i = 0; i < 4; ++i) {
            // The queued points are relative to the draw's own transform, so it is applied before
            // comparing them with positions in the world.
            const V2f p = TUL::MathUtils::m23Apply(draw.transform, draw.point(i));
            low = V2f(std::min(low.x, p.x), std::min(low.y, p.y));
            high = V2f(std::max(high.x, p.x), std::max(high.y, p.y));
        }
        // The selection's frame is the one yellow box larger than a handle.
        if (is(c, yellow) && high.x - low.x > 1.0f) continue;
        // Sorting out the frame by its width needs a handle to stay below one unit, that is 6 * px
        // < 1, while the frame is 2 units wide. The size is checked in world units, as six pixels
        // at the camera's current zoom.
        EXPECT_NEAR(high.x - low.x, 6.0f * px, 1e-4f) << "width at " << low.x << " " << low.y;
        EXPECT_NEAR(high.y - low.y, 6.0f * px, 1e-4f) << "height at " << low.x << " " << low.y;
        (is(c, yellow) ? outlines : fills).push_back((low + high) * 0.5f);
    }
    // Corners, edge centres, then the pivot (the node's position).
    const std::vector<V2f> points = {V2f(2, -3), V2f(4, -3), V2f(4, -1), V2f(2, -1), V2f(3, -3),
                                     V2f(4, -2), V2f(3, -1), V2f(2, -2), V2f(3, -2)};
    for (const std::vector<V2f>* drawn : {&outlines, &fills}) {
        // Nine distinct points, nine boxes and a box found at each point together mean that no
        // handle is doubled or out of place. The order in which they are drawn is left open.
        ASSERT_EQ(drawn->size(), points.size()) << (drawn == &outlines ? "outlines" : "fills");
        for (const V2f& point : points) {
            const bool found = std::any_of(drawn->begin(), drawn->end(), [&](const V2f& centre) {
                return std::fabs(centre.x - point.x) < 1e-4f && std::fabs(centre.y - point.y) < 1e-4f;
            });
            EXPECT_TRUE(found) << "no handle around " << point.x << " " << point.y
                               << (drawn == &outlines ? " (outline)" : " (fill)");
        }
    }
}

} // namespace
} // namespace KestraneTest
