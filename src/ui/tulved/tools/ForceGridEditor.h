#pragma once
// The force-grid tool (tool code 4): paints the static wind of the level's
// force grid with a round brush of `radius` cells. A drag steers the cells'
// vectors toward the drag; held letters change the brush: 'f' fills with
// vectors of length `force`, 'u' blends toward the drag velocity, 'x'
// erases, 'a' smooths (shift + 'a' smooths the whole grid); alt amplifies,
// alt + ctrl weakens. The wheel with shift, alt or ctrl changes the radius,
// the strength and the force. Every painted square is copied at once into
// the GPU texture "forceGridTexture", so the GPU wind sees the change.
//
// The grid is held by pool handle: it goes with its level, and the tool
// chooses it again at every cancel.
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"
#include "ui/tulved/tools/TulvedEditorBase.h"

namespace TUL {

class ForceGrid;

class ForceGridEditor : public TulvedEditorBase {
public:
    void reset() override;
    void clearHistory() override {}
    void cancel() override;
    void draw() override;
    bool mousePressed(i32 x, i32 y, u32 button) override;
    bool mouseMoved(i32 x, i32 y) override;
    bool mouseReleased(i32 x, i32 y, u32 button) override;
    bool wheel(i32 delta) override;
    bool keyDown(u32 key, bool alt, bool ctrl, bool shift) override;
    bool keyUp(u32 key, bool alt, bool ctrl, bool shift) override;

    // The edited grid, or null (none in the scene, or it went).
    ForceGrid* grid() const;
    void setGrid(ForceGrid* grid);

    // The fractional cell of a world position.
    V2f worldToCell(const V2f& position) const;
    void eraseBrush(const V2f& p, f32 r, f32 s);
    void amplifyBrush(const V2f& p, f32 r, f32 s);
    void weakenBrush(const V2f& p, f32 r, f32 s);
    void fillBrush(const V2f& v, const V2f& p, f32 r);
    void steerBrush(const V2f& u, const V2f& p, f32 r, f32 s);
    void blendBrush(const V2f& v, const V2f& p, f32 r, f32 s);
    void smoothBrush(const V2f& p, f32 r, f32 s);
    void smoothGrid(f32 r, f32 s);
    // Copies the brush square's forces into "forceGridTexture".
    void uploadCells(const V2f& p, f32 r);

    PoolHandle gridHandle;
    f32 force = 2.5f;
    f32 radius = 3.0f;
    f32 strength = 0.1f;
    f32 lastTime = 0.0f;
    f32 maximum = 15.0f;
    f32 hoveredMagnitude = 0.0f;
    bool holdU = false;
    bool holdX = false;
    bool holdA = false;
    bool holdF = false;
    bool holdN = false;
    // The base's two button-held flags as this tool uses them.
    bool leftHeld = false;
    bool rightHeld = false;

private:
    V2f origin(const ForceGrid& grid) const;
    // Visits the brush square's cells inside the grid: f(vector, magnitude,
    // distance from the brush centre, column, row).
    template <class Visit> void visitSquare(const V2f& p, f32 r, Visit visit);
    void clampToMaximum(V2f& v) const;
    // The brush of alt, 'x' or 'a' at the pointer; false when none applies.
    bool applyPressBrush();
};

} // namespace TUL
