#pragma once
// The select tool (tool codes 1 and 7): hovering shows the node a click
// picks, a click or a rectangle selects, a drag moves the selection (snapped
// to the grid when it shows), the arrow keys nudge it, 'y' held cycles
// through stacked nodes, and the keys run the selection's clipboard, group
// and layer operations. Every move, rotation, scale, shear and layer change
// is one undo step, closed on release; deleting, cutting, pasting,
// duplicating, grouping, ungrouping and applying a transform are one step
// each too, which gives back the nodes as the level file held them.
// While the game runs a press on a dynamic body drags it on the mouse joint.
//
// The hovered node and the nodes seen under the pointer are held by pool
// handles: the game runs between frames and a node may die before the click.
#include <map>
#include <vector>
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/tools/TulvedEditorBase.h"

namespace TUL {

class Node;

class GraphicalEditor : public TulvedEditorBase {
public:
    void reset() override;
    void clearHistory() override;
    void cancel() override {}
    void draw() override;
    void setFocusNode(PoolHandle node) override { focus = node; }
    bool mousePressed(i32 x, i32 y, u32 button) override;
    bool doubleClicked(i32 x, i32 y, u32 button) override;
    bool mouseMoved(i32 x, i32 y) override;
    bool mouseReleased(i32 x, i32 y, u32 button) override;
    bool keyDown(u32 key, bool alt, bool ctrl, bool shift) override;
    bool keyUp(u32 key, bool alt, bool ctrl, bool shift) override;

    // Registers "GraphicalEditor.pauseOnMouseDown" (once) and binds the
    // editor setting "pauseOnMouseDown" to this tool; run by every reset.
    virtual void registerProperties();
    virtual void hoverPick(const V2f& point);
    virtual void clickSelect(const V2f& point);

    // One undoable move to the local position (snapped when the grid shows).
    void moveNode(Node* node, const V2f& position);
    void rotateNode(Node* node, f32 radians);
    void scaleNode(Node* node, const V2f& scale);
    void shearNode(Node* node, const V2f& shear);
    void moveSelectionBy(const V2f& delta);
    // About frame's pivot, which keeps its world position.
    void rotateSelectionBy(f32 radians);
    void scaleSelectionBy(const V2f& factors);
    void shearSelectionBy(const V2f& delta);
    // 0 to 3 the frame's corners, 4 to 7 its edge centres, within 6 pixels;
    // -1 for none or an empty selection.
    i32 pickHandle(const V2f& point) const;
    // Also picks the window's cursor for the mode (modes 4 and 5 keep it).
    void setDragMode(u32 mode) {
        dragMode = mode;
        static constexpr u32 cursors[4] = {0, 3, 5, 8};
        if (mode < 4) cursorCode = cursors[mode];
    }
    // The cursor code the select tool wants the editor window to show: 0
    // for no drag, 3 for a move, 5 for a rotation, 8 for a scale.
    u32 wantedCursor() const { return cursorCode; }
    // The snapping and drawing step; a component that is not positive and
    // finite means there is no grid.
    static V2f gridStep();
    static bool gridUsable(const V2f& step);
    // The editor grid's lines over the camera's view (every tenth line
    // stronger); the number drawn, 0 without a usable step.
    static u32 drawGrid(const Camera2D* camera);
    void enterGroup(PoolHandle node, bool selectOld);
    void leaveGroup(bool selectOld);
    void deleteSelection();
    bool nudge(u32 key);
    void layerUp();
    void layerDown();
    void notifyLayers();
    void focusCameraOnSelection();
    Node* currentParentNode() const;

    SelectionBounds frame;
    u32 dragMode = 0;
    i32 hoveredHandle = -1;
    bool showAllFrames = false;
    bool cycleMode = false;
    bool doubleClickPending = false;
    bool updateDefinitions = true;
    PoolHandle focus;
    std::vector<PoolHandle> visited;
    std::vector<PoolHandle> underPointer;
    std::map<PoolHandle, V2f> grabOffsets;
    // Per selected node: the turn that rounding to 45 degree steps left out
    // so far in this drag. A pointer turns the selection by many small
    // angles, each of which alone rounds back to the old step.
    std::map<PoolHandle, f32> turnsLeftOut;
    // Grid lines the last draw produced.
    u32 gridLinesDrawn = 0;
    u32 cursorCode = 0;

protected:
    // The pick of hoverPick among the candidates: focus becomes the node
    // under the point, underPointer every node found there.
    void pickAmong(const V2f& point, bool includeChildren, std::vector<Node*>& candidates);
    // The stacked-node cycle over underPointer: smallest node first, the
    // first not yet visited, starting over after the last. The taken node
    // becomes the focus and is remembered; with layerChecked, a node on a
    // hidden or locked layer is taken but neither focused nor remembered.
    void focusNextStacked(bool layerChecked);
    // While a drag mode is set, the focus follows the first selected node.
    void focusFirstSelected();

private:
    // Structural edits of the selection (they make or destroy nodes), each
    // one undo step that gives back the nodes as the level file had them.
    void pasteAsOneStep(PoolHandle parent, bool centre, const V2f& position);
    void groupAsOneStep();
    void ungroupAsOneStep();
    void applyTransformAsOneStep(bool bodiesOnly);
    std::vector<Node*> liveSelected() const;
    void forgetPointerNodes();
    void computeFrame();
    void changeLayers(i32 by);
    // Transforms about the pivot: `apply` sets the new value on the node,
    // `restore` puts the old one back, `commit` records the new one.
    template <class Apply, class Restore, class Commit>
    void keepPivot(Node* node, Apply apply, Restore restore, Commit commit);
    bool transformByPointer();
    bool mayEdit(Node* node) const;
    // The local position of the node for an apparent (parallax) world point.
    V2f localForApparent(Node* node, const V2f& apparent) const;
};

} // namespace TUL
