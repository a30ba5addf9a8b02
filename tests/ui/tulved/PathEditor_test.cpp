// The path tool and its undo actions: drags as one step that undo and redo
// give back (definition included), picking, toggling and rectangle removal,
// grid rounding against 's' flooring, snapping to other points, axis lock,
// nudges, drawing a path that saves and reads back, resampling, removal,
// and the faults of stale entries and indices past the definition's end.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <tinyxml.h>
#include "../../support/DebugDrawQueue.h"
#include "EditorCoreFixture.h"
#include "componentsystem/ComponentManager.h"
#include "components/motion/NurbsPath.h"
#include "components/motion/Path.h"
#include "core/actions/ActionTypes.h"
#include "platform/Keys.h"
#include "ui/tulved/tools/GraphicalEditor.h"
#include "ui/tulved/tools/PathActions.h"
#include "ui/tulved/tools/PathEditor.h"
#include "utils/MathUtils.h"
#include "utils/Random.h"

namespace KestraneTest {
namespace {

using TUL::Node;
using TUL::Path;
using TUL::PathEditor;
using TUL::V2f;
using TUL::V2i;

// Fixture that drives the path tool through the global input signals, so a test takes the tool's
// own handlers from pointer or key to edited path. The tests compare three lists: the component's
// live points, the points of its definition, and the tool's own list of handles.
class PathEditorTest : public EditorCoreFixture {
protected:
    void SetUp() override {
        EditorCoreFixture::SetUp();
        editor().setEditorEnabled(true);
        // Zoom is pinned here because tests turn pixel counts into world distances. A test that
        // needs another zoom sets it before it works out its pixels.
        directors->zoom = 1.0f;
    }
    static PathEditor& paths() { return *static_cast<PathEditor*>(editor().pathEditor); }
    // A level node at the position with a plain path of these points and a
    // definition of its own, selected, with the path tool current.
    static Path* pathAt(const char* name, V2f at, const std::vector<V2f>& points, bool select = true) {
        Node* node = TUL::NodeUtils::createNode(name, TUL::Symbol("level"));
        node->setPosition(at);
        // The definition gets the same position as the live node, so the two agree from the start.
        if (node->def()) node->def()->position = at;
        auto* path = static_cast<Path*>(node->addComponent(static_cast<TUL::u16>(Path::s_componentType.id), nullptr));
        auto* def = static_cast<Path::Def*>(TUL::ComponentManager::createDef(TUL::Symbol("Path"), nullptr));
        def->points = points;
        def->closed = false;
        path->readDef(def, true);
        path->setOwnDef(def);
        node->initialize(nullptr);
        // Both lists are written again after readDef and initialize, so a test starts from exactly
        // these points whatever those calls made of them. The def pointer is still used after
        // setOwnDef, so it must stay valid across that call.
        path->points = points;
        def->points = points;
        Node::rootNodes().push_back(node);
        if (select) {
            selection().selectOnly(node->handle());
            // Going through tool 1 makes the switch to tool 2 a real change even if 2 was current,
            // so the path tool starts on the node just selected.
            editor().setTool(1);
            editor().setTool(2);
        }
        return path;
    }
    // Returns a copy, so a list kept from before an edit doesn't change with it. The path must
    // have its own definition, because the result of ownDef() is used unchecked.
    static std::vector<V2f> defPoints(const Path* path) {
        return static_cast<const Path::Def*>(path->ownDef())->points;
    }
    // Rounds to the nearest whole pixel, so a pointer position can be half a pixel off on each
    // axis. That is why dragged points are compared within a pixel or two and not exactly.
    static V2i pixelOf(V2f world) {
        const V2f p = paths().camera->worldToScreen(world);
        return V2i(static_cast<TUL::i32>(std::lround(p.x)), static_cast<TUL::i32>(std::lround(p.y)));
    }
    // World width of one pixel. The tests use it for y as well, which holds only while pixels are
    // square.
    static TUL::f32 px() { return paths().camera->pixelSize().x; }
    static void moveTo(V2i p) { TUL::InputSignals::onMouseMoved.fire(p.x, p.y); }
    static void press(V2i p) { TUL::InputSignals::onMousePressed.fire(p.x, p.y, 0); }
    static void release(V2i p) { TUL::InputSignals::onMouseReleased.fire(p.x, p.y, 0); }
    // The order differs from the signal's: this helper takes ctrl, shift, alt, while fire takes
    // alt, ctrl, shift. The key goes straight up again, so tests that need a key held fire the two
    // signals themselves.
    static void key(TUL::u32 code, bool ctrl = false, bool shift = false, bool alt = false) {
        TUL::InputSignals::onKeyDown.fire(code, alt, ctrl, shift);
        TUL::InputSignals::onKeyUp.fire(code, alt, ctrl, shift);
    }
    // Each offset counts from the starting pixel, not from the previous move: {20, 0}, {40, 0}
    // ends 40 pixels away, not 60. The move before the press puts the pointer on the start first.
    static void drag(V2i from, const std::vector<V2i>& offsets) {
        moveTo(from);
        press(from);
        V2i at = from;
        for (const V2i& d : offsets) {
            at = V2i(from.x + d.x, from.y + d.y);
            moveTo(at);
        }
        release(at);
    }
    static void expectNear(const std::vector<V2f>& got, const std::vector<V2f>& want, TUL::f32 tolerance,
                           const char* what) {
        // A failed ASSERT leaves only this helper, not the calling test. It is here to keep the
        // loop from indexing past the shorter list.
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, tolerance) << what << " point " << i;
            EXPECT_NEAR(got[i].y, want[i].y, tolerance) << what << " point " << i;
        }
    }
    // Steps in the undo history that are not "Snap" markers.
    static std::size_t editEntries() {
        // Entries aren't undo steps: a drag leaves one for each move, yet a single undo takes the
        // whole drag back. Tests therefore compare differences or lower bounds.
        std::size_t count = 0;
        for (const auto* entry : TUL::UndoManager::instance().entries())
            if (!entry->isSnap()) ++count;
        return count;
    }
};

TEST_F(PathEditorTest, ADragOfManyMovesIsOneStepThatUndoesWithTheDefinitionAndRedoes) {
    const std::vector<V2f> start{V2f(0, 0), V2f(4, 0), V2f(4, 4)};
    Path* path = pathAt("shape", V2f(0, 0), start);
    ASSERT_EQ(paths().points.size(), 3u);

    drag(pixelOf(V2f(4, 0)), {{10, 3}, {20, 7}, {30, 11}, {41, 13}});
    const std::vector<V2f> dragged = path->points;
    // The last offset is (41, 13) pixels, counted from (4, 0). Both parts lie well beyond the 5
    // pixel snap distance of the neighbours' x 4 and y 0, so those can't pull the point.
    EXPECT_NEAR(dragged[1].x, 4.0f + 41.0f * px(), 2 * px());
    EXPECT_NEAR(dragged[1].y, 13.0f * px(), 2 * px());
    expectNear(defPoints(path), dragged, 1e-6f, "committed");
    EXPECT_GT(editEntries(), 3u) << "one entry per move";

    key(TUL::Key::Z, true);  // ctrl + 'z' through the manager
    expectNear(path->points, start, 1e-6f, "undone");
    expectNear(defPoints(path), start, 1e-6f, "undone definition");
    EXPECT_NEAR(paths().points[1].position.x, 4.0f, 1e-6f) << "the tool lists the restored points";
    // Ctrl with shift redoes. The definition is checked beside the live list each time, as an undo
    // that restored only one of them would save the wrong shape.
    key(TUL::Key::Z, true, true);
    expectNear(path->points, dragged, 1e-6f, "redone");
    expectNear(defPoints(path), dragged, 1e-6f, "redone definition");
}

// Runs the actions directly, without tool or undo history; the path isn't even selected. An action
// changes the path only once its steps add up to its duration, here 0.5 + 0.5 = 1.0.
TEST_F(PathEditorTest, InsertionRunReversedRemovesAndARemovalRevertsInBothLists) {
    Path* path = pathAt("shape", V2f(0, 0), {V2f(0, 0), V2f(2, 0), V2f(2, 2)}, false);
    TUL::Actions::InsertPathNode insert(path, 1, V2f(1, -1), 1.0f);
    insert.step(0.5f);
    EXPECT_EQ(path->points.size(), 3u) << "not before the end";
    insert.step(0.5f);
    ASSERT_EQ(path->points.size(), 4u);
    EXPECT_EQ(path->points[1], V2f(1, -1));
    EXPECT_EQ(defPoints(path), path->points);
    insert.reverse();
    // The insertion has already run its full second, so its time is reset before the reversed run.
    // The next full step then removes the point at index 1 again.
    insert.reset();
    insert.step(1.0f);
    EXPECT_EQ(path->points, (std::vector<V2f>{V2f(0, 0), V2f(2, 0), V2f(2, 2)}));
    EXPECT_EQ(defPoints(path), path->points);

    TUL::Actions::RemovePathNode remove(path, 2, 1.0f);
    // start() records the point at index 2 before the step erases it. revert() depends on that
    // record to put (2, 2) back at the same place in both lists.
    remove.start();
    EXPECT_EQ(remove.point, V2f(2, 2));
    remove.step(1.0f);
    EXPECT_EQ(path->points.size(), 2u);
    remove.revert();
    EXPECT_EQ(path->points, (std::vector<V2f>{V2f(0, 0), V2f(2, 0), V2f(2, 2)}));
    EXPECT_EQ(defPoints(path), path->points);

    // The four names, in their order, with consecutive numbers.
    const auto& types = TUL::Actions::PathActionBase::types();
    // The expected names are in alphabetical order and the ids must follow on without a gap, so a
    // new path action type needs its place in this list and a higher count.
    const char* names[] = {"InsertPathNode", "MovePathNodeTo", "PathActionBase", "RemovePathNode"};
    ASSERT_EQ(types.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(std::string(types[i]->name.c_str()), names[i]);
        EXPECT_EQ(types[i]->id, types[0]->id + i);
    }
    // After the engine's own action types, whatever order the sources'
    // static initialisers ran in, so the engine's numbers never move.
    EXPECT_GT(types[0]->id, TUL::Actions::actionTypes().back()->id);
}

TEST_F(PathEditorTest, APressPicksTheEarlierPointShiftTogglesAndAltRectanglesRemove) {
    // 10 pixels apart: both within 15 pixels of the press between them.
    Path* path = pathAt("shape", V2f(0, 0), {V2f(0, 0), V2f(10 * px(), 0), V2f(5, 5)});
    // The press is 6 pixels from point 0 and 4 from point 1. Point 0 is expected although point 1
    // is nearer: the first point in path order within reach wins, not the closest.
    const V2i between = pixelOf(V2f(6 * px(), 0));
    moveTo(between);
    press(between);
    release(between);
    ASSERT_EQ(paths().selectedPoints.size(), 1u);
    EXPECT_EQ(paths().selectedPoints[0].index, 0u) << "the earlier of two";

    // Shift goes down once and stays down over both clicks on the far point, so the first adds it
    // and the second takes it out.
    TUL::InputSignals::onKeyDown.fire(TUL::Key::LSHFT, false, false, true);
    const V2i far = pixelOf(V2f(5, 5));
    moveTo(far);
    press(far);
    release(far);
    EXPECT_EQ(paths().selectedPoints.size(), 2u) << "shift adds";
    press(far);
    release(far);
    EXPECT_EQ(paths().selectedPoints.size(), 1u) << "shift removes again";
    TUL::InputSignals::onKeyUp.fire(TUL::Key::LSHFT, false, false, false);

    key(TUL::Key::A, true);
    EXPECT_EQ(paths().selectedPoints.size(), 3u);
    // Shift keeps the selection; alt takes what the rectangle covers out.
    TUL::InputSignals::onKeyDown.fire(TUL::Key::LALT, true, false, true);
    const V2i corner = pixelOf(V2f(0, 0));
    // The drag starts 30 pixels left of and below the origin in pixel terms, about 42 away and so
    // out of picking reach, which makes it a rectangle. It ends at -30 + 50 = 20 pixels past the
    // origin, covering the points at 0 and 10 pixels but not (5, 5).
    drag(V2i(corner.x - 30, corner.y - 30), {{5, 5}, {50, 50}, {50, 50}});
    TUL::InputSignals::onKeyUp.fire(TUL::Key::LALT, false, false, false);
    ASSERT_EQ(paths().selectedPoints.size(), 1u) << "alt's rectangle took the two at the origin out";
    EXPECT_EQ(paths().selectedPoints[0].index, 2u);
    // Taking points out of the selection must not take them out of the path.
    EXPECT_EQ(path->points.size(), 3u);
}

TEST_F(PathEditorTest, TheGridRoundsADragWhileSFloorsEveryPoint) {
    editor().grid = V2f(0.5f, 0.5f);
    directors->zoom = 5.0f;
    // Checked first because every number below rests on a step of exactly 0.5 at this zoom.
    ASSERT_EQ(TUL::GraphicalEditor::gridStep(), V2f(0.5f, 0.5f));
    Path* path = pathAt("shape", V2f(0, 0), {V2f(0, 0), V2f(-1.3f, 2.2f)});
    editor().showGrid = true;
    // The pointer ends near (-1.3 + 0.2, 2.2 - 0.1): rounded to (-1.0, 2.0).
    drag(pixelOf(V2f(-1.3f, 2.2f)), {{static_cast<int>(std::lround(0.2f / px())), 0},
                                     {static_cast<int>(std::lround(0.2f / px())),
                                      -static_cast<int>(std::lround(0.1f / px()))}});
    EXPECT_NEAR(path->points[1].x, -1.0f, 1e-5f);
    EXPECT_NEAR(path->points[1].y, 2.0f, 1e-5f);

    path->points[1] = V2f(-1.3f, 2.2f);
    // Writing path->points directly bypasses the tool, which keeps its own list. Without the
    // rebuild the next key would work from the old positions.
    paths().rebuildPoints(false);
    key(TUL::Key::S);
    // -1.3 / 0.5 = -2.6, which floors to -3 and gives -1.5; cutting towards zero would give -1.0.
    // For y, 2.2 / 0.5 = 4.4 floors to 4 and gives 2.0.
    EXPECT_NEAR(path->points[1].x, -1.5f, 1e-5f) << "floored";
    EXPECT_NEAR(path->points[1].y, 2.0f, 1e-5f);

    // Flooring to a zero step would divide by zero, so the point has to come out bit for bit the
    // same.
    editor().grid = V2f(0.0f, 0.0f);
    path->points[1] = V2f(-1.3f, 2.2f);
    paths().rebuildPoints(false);
    key(TUL::Key::S);
    EXPECT_EQ(path->points[1], V2f(-1.3f, 2.2f)) << "a zero step is no grid";
}

TEST_F(PathEditorTest, ADraggedPointSnapsPerAxisWithinTheSnapDistanceAndNotWithCtrl) {
    Path* path = pathAt("shape", V2f(0, 0), {V2f(0, 0), V2f(3, 3), V2f(8, 0)});
    const V2i from = pixelOf(V2f(3, 3));
    // To (8 + 3 px, 7): x within 5 pixels of the third point's, y of none.
    const V2i to = pixelOf(V2f(8.0f + 3.0f * px(), 7.0f));
    // Each axis is decided alone: x ends 3 pixels past the third point's 8 and takes it, while y
    // ends at 7, far from the 0 of both other points.
    drag(from, {{to.x - from.x, to.y - from.y}});
    EXPECT_NEAR(path->points[1].x, 8.0f, 1e-5f) << "took the x";
    EXPECT_NEAR(path->points[1].y, 7.0f, 2 * px()) << "kept its own y";

    path->points[1] = V2f(3, 3);
    paths().rebuildPoints(false);
    TUL::InputSignals::onKeyDown.fire(TUL::Key::LCTRL, false, true, false);
    // The same start pixel serves again, so the point had to be put back at (3, 3) or the press
    // would miss it.
    drag(from, {{to.x - from.x, to.y - from.y}});
    TUL::InputSignals::onKeyUp.fire(TUL::Key::LCTRL, false, false, false);
    EXPECT_NEAR(path->points[1].x, 8.0f + 3.0f * px(), 2 * px()) << "ctrl snaps nothing";
    EXPECT_GT(std::fabs(path->points[1].x - 8.0f), 0.5f * px());
}

TEST_F(PathEditorTest, ShiftLocksTheDominantAxisTwoSelectedMoveTogetherAndArrowsNudge) {
    Path* path = pathAt("shape", V2f(0, 0), {V2f(0, 0), V2f(5, 0), V2f(9, 9)});
    TUL::InputSignals::onKeyDown.fire(TUL::Key::LSHFT, false, false, true);
    // The pointer ends 60 pixels along x and 20 along y. With shift the larger part wins and the
    // other is dropped, so y stays at 0 instead of moving 20 pixels.
    drag(pixelOf(V2f(5, 0)), {{30, 10}, {60, 20}});
    TUL::InputSignals::onKeyUp.fire(TUL::Key::LSHFT, false, false, false);
    EXPECT_NEAR(path->points[1].x, 5.0f + 60.0f * px(), 2 * px());
    EXPECT_FLOAT_EQ(path->points[1].y, 0.0f) << "locked to x";

    key(TUL::Key::A, true);  // all three selected
    const std::vector<V2f> before = path->points;
    // Pressing a point that is already selected keeps the whole selection, so all three move.
    drag(pixelOf(path->points[0]), {{20, 0}, {40, 0}});
    // The shift is measured on the grabbed point, not assumed to be 40 pixels, because snapping
    // may alter it a little. The others must follow by that same amount.
    const V2f delta = path->points[0] - before[0];
    EXPECT_GT(delta.x, 30 * px());
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_NEAR(path->points[i].x - before[i].x, delta.x, 1e-4f) << i;
        EXPECT_NEAR(path->points[i].y - before[i].y, delta.y, 1e-4f) << i;
    }

    const std::vector<V2f> nudged = path->points;
    // An arrow alone moves the selection by 0.1, with shift by 1.0, and up means a larger y.
    key(TUL::Key::RIGHT);
    EXPECT_NEAR(path->points[2].x, nudged[2].x + 0.1f, 1e-5f);
    key(TUL::Key::UP, false, true);
    EXPECT_NEAR(path->points[2].y, nudged[2].y + 1.0f, 1e-5f);
    expectNear(defPoints(path), path->points, 1e-6f, "committed");
}

TEST_F(PathEditorTest, DrawingFivePointsIsOneStepEachAndSavesAndReadsBack) {
    Path* path = pathAt("shape", V2f(0, 0), {V2f(-9, -9)});
    const std::size_t before = editEntries();
    const V2i start = pixelOf(V2f(0, 0));
    moveTo(start);
    press(start);
    TUL::InputSignals::onKeyDown.fire(TUL::Key::D, false, false, false);
    // Rounded up, so each move covers at least 1.5 world units and draws its own point. Five moves
    // onto the one existing point make six.
    const int step = static_cast<int>(std::ceil(1.5f / px()));
    for (int i = 1; i <= 5; ++i) moveTo(V2i(start.x + i * step, start.y));
    TUL::InputSignals::onKeyUp.fire(TUL::Key::D, false, false, false);
    release(V2i(start.x + 5 * step, start.y));
    ASSERT_EQ(path->points.size(), 6u);
    EXPECT_EQ(editEntries() - before, 5u);

    TiXmlElement element("Path");
    TUL::ComponentManager::writeDefXml(TUL::Symbol("Path"), path->ownDef(), &element);
    auto* read = static_cast<Path::Def*>(TUL::ComponentManager::createDef(TUL::Symbol("Path"), nullptr));
    TUL::ComponentManager::readDefXml(TUL::Symbol("Path"), &element, read);
    expectNear(read->points, path->points, 1e-4f, "read back");
    // This definition was never handed to a component, so the test has to delete it itself.
    delete read;

    TUL::UndoManager::instance().undo();
    EXPECT_EQ(path->points.size(), 5u) << "one drawn point per step";
}

// A designer clears a new path's points with 'r' and clicks the points of a
// new one in draw mode: for each, the pointer comes close, 'd' goes down, the
// pointer moves onto the point (which draws it), a click there, 'd' up.
TEST_F(PathEditorTest, ClickedPointsInDrawModeAfterRMakeTheNewPath) {
    Path* path = pathAt("shape", V2f(0, 0), {V2f(-2, -2), V2f(2, -2), V2f(0, 2.8f)});
    const std::vector<V2f> wanted = {V2f(-22, 16), V2f(-12, 21), V2f(-2, 16), V2f(8, 21), V2f(18, 16)};
    moveTo(pixelOf(V2f(-20, 20)));
    key(TUL::Key::R);
    ASSERT_TRUE(path->points.empty());
    for (const V2f& point : wanted) {
        const V2i at = pixelOf(point);
        // The pointer first stops 4 pixels short on both axes, so that the move made with 'd' down
        // is what draws the point.
        moveTo(V2i(at.x - 4, at.y - 4));
        TUL::InputSignals::onKeyDown.fire(TUL::Key::D, false, false, false);
        moveTo(at);
        // The click must add nothing to the point just drawn. Otherwise the size check in
        // expectNear would find more than the five wanted points.
        press(at);
        release(at);
        TUL::InputSignals::onKeyUp.fire(TUL::Key::D, false, false, false);
    }
    expectNear(path->points, wanted, 1.5f * px(), "live");
    // The three old points must be gone from the definition too; five points merely added to them
    // would fail on the count.
    expectNear(defPoints(path), wanted, 1.5f * px(), "definition");
}

// Each point's marker is a filled square around the point, where it lies in
// the world (the first point's in its own colour).
TEST_F(PathEditorTest, EachPointsMarkerIsDrawnAroundThePoint) {
    DebugDrawScene scene;
    scene.camera->zoom = 1.0f;
    paths().camera = scene.camera;
    pathAt("shape", V2f(0, 0), {V2f(10, 5), V2f(-20, 15)});
    paths().draw();
    std::vector<V2f> centres;
    for (const QueuedDebugDraw& draw : scene.queued()) {
        // Other things are drawn too, so markers are recognised by four vertices and their colour:
        // red 0.8 and opaque for the first point, red 0.6 with alpha 0.6 for the rest.
        if (draw.vertexCount() != 4) continue;
        const TUL::color4f c = draw.vertexColour(0);
        const bool first = std::fabs(c.r - 0.8f) < 1e-6f && std::fabs(c.a - 1.0f) < 1e-6f && c.g == 0.0f;
        const bool other = std::fabs(c.r - 0.6f) < 1e-6f && std::fabs(c.a - 0.6f) < 1e-6f && c.g == 0.0f;
        if (!first && !other) continue;
        V2f low(1e9f, 1e9f), high(-1e9f, -1e9f);
        for (TUL::u32 i = 0; i < 4; ++i) {
            // Corners are compared after the draw's transform, so a marker of the right size in
            // the wrong place is caught. The box starts inside out, so the first corner sets both
            // ends.
            const V2f p = TUL::MathUtils::m23Apply(draw.transform, draw.point(i));
            low = V2f(std::min(low.x, p.x), std::min(low.y, p.y));
            high = V2f(std::max(high.x, p.x), std::max(high.y, p.y));
        }
        EXPECT_GT(high.x - low.x, 1e-3f);
        EXPECT_NEAR(high.y - low.y, high.x - low.x, 1e-4f);
        centres.push_back((low + high) * 0.5f);
    }
    // The scene and its camera belong to this test, so the tool must not keep the pointer beyond
    // it.
    paths().camera = nullptr;
    expectNear(centres, {V2f(10, 5), V2f(-20, 15)}, 1e-4f, "markers");
}

TEST_F(PathEditorTest, ResampleGivesTheHalfIndicesAndRemovingEveryPointLeavesAnEmptyPath) {
    Path* path = pathAt("shape", V2f(0, 0), {V2f(0, 0), V2f(4, 0), V2f(4, 4)});
    std::vector<V2f> expected;
    // Worked out before the key, which replaces the points. Three points give 2 * 3 - 1 = 5
    // samples at i / 6 of the path, the indices 0, 0.5, 1, 1.5 and 2.
    for (int i = 0; i < 5; ++i) expected.push_back(path->sampleSpline(static_cast<float>(i) / 6.0f));
    key(TUL::Key::A);
    expectNear(path->points, expected, 1e-6f, "resampled");

    key(TUL::Key::A, true);
    // Resampling left five live points but three in the definition, so this removal also covers
    // indices the definition doesn't have. Both lists must still end up empty.
    key(TUL::Key::DEL);
    EXPECT_TRUE(path->points.empty());
    EXPECT_TRUE(defPoints(path).empty());
    key(TUL::Key::A);
    EXPECT_TRUE(path->points.empty()) << "nothing to resample";
    editor().showGrid = true;
    paths().draw();  // an empty path draws no line
    TUL::UndoManager::instance().undo();
    expectNear(path->points, expected, 1e-6f, "the removal undone");
}

TEST_F(PathEditorTest, InsertModeAndSubdivideAreOneStepEach) {
    Path* path = pathAt("shape", V2f(0, 0), {V2f(0, 0), V2f(4, 0)});
    TUL::InputSignals::onKeyDown.fire(TUL::Key::I, false, false, false);
    // The click lies beyond the last point at (4, 0), so the new point goes to the end, index 2.
    const V2i at = pixelOf(V2f(6, 0));
    moveTo(at);
    press(at);
    release(at);
    TUL::InputSignals::onKeyUp.fire(TUL::Key::I, false, false, false);
    ASSERT_EQ(path->points.size(), 3u);
    EXPECT_NEAR(path->points[2].x, 6.0f, 2 * px());
    EXPECT_EQ(defPoints(path), path->points);

    key(TUL::Key::A, true);
    // Dropping the first entry leaves two points selected. Subdividing adds one point for each, 3
    // + 2 = 5, and a single undo takes both away.
    paths().selectedPoints.erase(paths().selectedPoints.begin(), paths().selectedPoints.begin() + 1);
    key(TUL::Key::INS);
    EXPECT_EQ(path->points.size(), 5u);
    TUL::UndoManager::instance().undo();
    EXPECT_EQ(path->points.size(), 3u);
    TUL::UndoManager::instance().undo();
    EXPECT_EQ(path->points.size(), 2u);
    EXPECT_EQ(defPoints(path).size(), 2u);
}

TEST_F(PathEditorTest, JitterFollowsTheSeededSequenceAndWeldJoinsThreeClosePoints) {
    Path* path = pathAt("shape", V2f(0, 0), {V2f(0, 0), V2f(3, 0), V2f(3, 4)});
    TUL::setRandomSeed(11);
    std::vector<V2f> expected = path->points;
    // Replays the tool's arithmetic. The loop must draw one random number per point from the
    // second on, in path order, and measure each direction from the previous point as already
    // moved; otherwise the two sequences part. For the first segment the direction is (1, 0), so
    // (3, 0) becomes (3, r).
    for (std::size_t i = 1; i < expected.size(); ++i) {
        V2f d = expected[i] - expected[i - 1];
        d = d / std::sqrt(d.x * d.x + d.y * d.y);
        const float r = TUL::randomFloat(2.0f);
        expected[i] = V2f(expected[i].x + r * d.y, expected[i].y + r * d.x);
    }
    TUL::setRandomSeed(11);
    key(TUL::Key::Z);
    expectNear(path->points, expected, 1e-5f, "jittered");

    path->points = {V2f(0, 0), V2f(px(), 0), V2f(0, 2 * px()), V2f(5, 5)};
    paths().rebuildPoints(false);
    key(TUL::Key::A, true);
    key(TUL::Key::W, true);
    // The mean of (0, 0), (1, 0) and (0, 2) in pixels is (1/3, 2/3). The fourth point is selected
    // too but lies far away, so it must stay exactly where it was.
    const V2f mean(px() / 3.0f, 2.0f * px() / 3.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(path->points[i].x, mean.x, 1e-6f) << i;
        EXPECT_NEAR(path->points[i].y, mean.y, 1e-6f) << i;
    }
    EXPECT_EQ(path->points[3], V2f(5, 5));
}

TEST_F(PathEditorTest, ADerivedPathIsNotReshaped) {
    Node* node = TUL::NodeUtils::createNode("curve", TUL::Symbol("level"));
    auto* nurbs = static_cast<Path*>(
        TUL::NodeUtils::addComponent(node, TUL::NurbsPath::s_componentType.id));
    ASSERT_NE(nurbs, nullptr);
    nurbs->points = {V2f(0, 0), V2f(1, 0), V2f(1, 1)};
    Node::rootNodes().push_back(node);
    selection().selectOnly(node->handle());
    editor().setTool(2);
    EXPECT_EQ(paths().points.size(), 3u) << "its points are shown";
    // On a plain path the first key would resample to five points and the second would clear them.
    // Here neither may act, though the tool lists the points.
    key(TUL::Key::A);
    key(TUL::Key::R);
    EXPECT_EQ(nurbs->points.size(), 3u);
}

// An entry of a removed path: undo and redo must skip it, not write into the
// freed component or the one that took its slot.
TEST_F(PathEditorTest, UndoAfterThePathWasRemovedTouchesNothing) {
    Path* path = pathAt("shape", V2f(0, 0), {V2f(0, 0), V2f(4, 0), V2f(4, 4)});
    drag(pixelOf(V2f(4, 0)), {{20, 0}, {40, 0}});
    // The drag left its point selected, and ctrl + shift + delete removes the path component that
    // owns it. The history entries of the drag stay behind.
    key(TUL::Key::DEL, true, true);  // the one selected point's path goes
    EXPECT_EQ(Node::get(selection().nodes[0])->getComponent<Path>(), nullptr);
    Node::processPendingChanges();
    // The next path takes the freed slot.
    Path* other = pathAt("other", V2f(0, 0), {V2f(7, 7), V2f(8, 8)}, false);
    const std::vector<V2f> kept = other->points;
    ASSERT_GT(editEntries(), 0u);
    key(TUL::Key::Z, true);
    EXPECT_EQ(other->points, kept) << "undo";
    key(TUL::Key::Z, true, true);
    EXPECT_EQ(other->points, kept) << "redo";
    // Only the address of the removed path is compared; it isn't read. Without the reuse, the
    // checks above would say nothing about writes into the slot's new owner.
    EXPECT_EQ(static_cast<void*>(other), static_cast<void*>(path)) << "the slot was reused";
}

// 'a' leaves the definition at the old count; an index that only the live
// list has must not reach past the definition's end.
TEST_F(PathEditorTest, IndicesPastTheDefinitionsEndAreCheckedAndStaleSelectionsDropped) {
    Path* path = pathAt("shape", V2f(0, 0), {V2f(0, 0), V2f(4, 0), V2f(4, 4)});
    key(TUL::Key::A);
    ASSERT_EQ(path->points.size(), 5u);
    ASSERT_EQ(defPoints(path).size(), 3u);

    // Index 4 exists only in the live list, as the definition ends at 2. Removing, inserting and
    // moving there must each change the live list and leave the definition's three points alone.
    TUL::Actions::RemovePathNode remove(path, 4, 1.0f);
    remove.step(1.0f);
    EXPECT_EQ(path->points.size(), 4u);
    EXPECT_EQ(defPoints(path).size(), 3u);
    TUL::Actions::InsertPathNode insert(path, 4, V2f(1, 1), 1.0f);
    insert.step(1.0f);
    EXPECT_EQ(path->points.size(), 5u);
    EXPECT_EQ(defPoints(path).size(), 3u);
    TUL::Actions::MovePathNodeTo move(path, 4, V2f(2, 2), 1.0f);
    move.step(1.0f);
    EXPECT_EQ(path->points[4], V2f(2, 2));

    key(TUL::Key::A, true);
    ASSERT_EQ(paths().selectedPoints.size(), 5u);
    key(TUL::Key::R);
    EXPECT_TRUE(path->points.empty());
    EXPECT_TRUE(paths().selectedPoints.empty()) << "no index of a cleared path stays selected";
    // With nothing selected both keys must do nothing, neither failing on the empty path nor
    // shortening the definition.
    key(TUL::Key::DEL);
    key(TUL::Key::INS);
    EXPECT_EQ(defPoints(path).size(), 3u);
}

} // namespace
} // namespace KestraneTest
