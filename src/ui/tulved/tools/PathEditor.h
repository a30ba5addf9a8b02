#pragma once
// The path tool (tool code 2): edits the points of every path under the
// selected nodes (or under the current parent when nothing is selected).
// A click picks a point, shift toggles it, a drag on empty space selects by
// rectangle (alt removes from the selection), a drag moves the selected
// points (snapped to the grid when it shows, else to the other points'
// axes; ctrl snaps nothing; shift locks the dominant axis), the arrows
// nudge them. 'd' held draws a new path point by point, 'i' held inserts at
// the click; Insert subdivides, Delete removes, 'a' resamples, 'r' clears,
// 's' floors to the grid, 'z' jitters, ctrl + 'w' welds.
//
// Every point edit is an undo entry of the path actions, pushed with the
// path as its target, and every changed path is committed by the rebuild:
// its definition's points are rewritten, marked as a template override,
// and its node hears "pathChanged".
//
// Points and changed paths are kept by pool handle: a path can go (the tool
// removes one, a level unloads) while the tool still lists it.
#include <set>
#include <vector>
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"
#include "ui/tulved/tools/TulvedEditorBase.h"

namespace TUL {

class Node;
class Path;
class PropertyBase;

class PathEditor : public TulvedEditorBase {
public:
    struct PointRef {
        PoolHandle path;
        u64 index = 0;
        V2f position{0.0f, 0.0f};
        bool sameAs(const PointRef& other) const { return path == other.path && index == other.index; }
    };

    void setActive(bool on) override;
    void reset() override;
    void clearHistory() override {}
    void cancel() override;
    void draw() override;
    bool mousePressed(i32 x, i32 y, u32 button) override;
    bool mouseMoved(i32 x, i32 y) override;
    bool mouseReleased(i32 x, i32 y, u32 button) override;
    bool keyDown(u32 key, bool alt, bool ctrl, bool shift) override;
    bool keyUp(u32 key, bool alt, bool ctrl, bool shift) override;

    void rebuildPoints(bool commit);
    // Index into points of the first point within 15 pixels; -1 for none.
    i32 hitTestPoint(const V2f& world) const;
    // Moves the hovered point toward the target (snapped); the delta applied.
    V2f dragHoveredPoint(V2f target);
    // One undoable move of a point to a world position.
    void movePathNodeTo(Path* path, i32 index, const V2f& world);
    u32 selectPointsInRect(const V2f& a, const V2f& b);
    void addPointAtMouse();
    void insertAtMouse();
    void insertPathNode();
    void removePathNode();
    void selectAllPoints();
    void selectTriggerNodes();
    void clearPoints();
    void resample();
    void jitter();
    void snapAllToGrid();
    void weldSelected();
    void weldAll();
    void moveSelectedBy(const V2f& offset);
    void removePathComponent();
    void addPathComponent();

    void markChanged(const Path* path);
    bool isChanged(const Path* path) const;
    bool isSelected(const PointRef& point) const;

    // The settings ("PathEditor.snapDistance" in pixels,
    // "PathEditor.weldDistance" in world units), bound to "Options.xml".
    // They outlive every tool instance, so the configuration never holds a
    // deleted object.
    struct Settings {
        f32 snapDistance = 5.0f;
        f32 weldDistance = 0.001f;
    };
    static Settings& settings();

    std::vector<PointRef> points;
    std::vector<PointRef> selectedPoints;
    i32 hoveredPoint = -1;
    PropertyBase* pointsProperty = nullptr;
    bool drawPending = false;
    bool drawing = false;
    bool insertMode = false;
    bool snappedX = false;
    bool snappedY = false;
    std::set<PoolHandle> changedPaths;
    bool pointPressed = false;
    bool pointDragging = false;
    bool rectPending = false;
    bool rectDragging = false;
    bool axisLock = false;

private:
    struct SnapCandidate {
        f32 x, y, dx, dy, distance;
    };
    std::vector<SnapCandidate> m_snapCandidates;

    void collect(Node* node, bool commit);
    void commitPath(Path* path);
    // The nodes whose paths are edited: the live selected ones, else the
    // current parent.
    std::vector<Node*> editedNodes() const;
    // The point's position seen through its layer's parallax.
    V2f apparent(const PointRef& point, const Camera2D* through) const;
    f32 pixel() const;
    bool insideView(const V2f& point) const;
    // Groups points within the distance (world units) and moves each member
    // to its group's mean; the positions are written back into `list`.
    static void weldGroups(std::vector<PointRef>& list, f32 distance);
    void moveEntries(const std::vector<PointRef>& list);
};

} // namespace TUL
