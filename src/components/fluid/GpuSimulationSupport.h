#pragma once
// What the two GPU simulations (the fluid and the wind streams) share
// around their passes: the viewport the passes give back to the window,
// their node put over the level's force grid, and the render targets they
// keep their state in.
#include <memory>
#include <string>
#include "core/MathTypes.h"
#include "core/Types.h"
#include "platform/OpenGL/RenderTarget.h"

namespace TUL {

class RenderBase2D;

namespace GpuSimulation {

// The game camera's viewport. Without a game camera (a level without one,
// or a test) the whole window, said once in the log.
RenderTarget::Rect gameViewport();
// The component's node moves onto the node "forceGrid" (its transform is
// marked changed for children and parents) and the component takes the
// size of that node's world bounds. False, and nothing moves, without that
// node.
bool placeOverGrid(RenderBase2D& component);
// A target of the size (no downscale, no depth buffer) whose texture the
// texture manager keeps under the name, cleared to transparent black; the
// window is bound again afterwards with the viewport.
std::unique_ptr<RenderTarget> clearedTarget(V2i size, const std::string& name, u32 formatCode,
                                            const RenderTarget::Rect& viewport);

// The binding current before a simulation's passes, bound again after
// them: a camera that post-processes draws its picture into a target of
// its own, and what it draws after the passes belongs there too.
struct SavedBinding {
    RenderTarget* target = nullptr;
    RenderTarget::Rect rect;

    void save() {
        target = RenderTarget::current();
        rect = RenderTarget::currentRect();
    }
    // The saved target bound again with its rectangle, when there was one;
    // then forgotten.
    void restore();
};

} // namespace GpuSimulation

} // namespace TUL
