#pragma once
// STAND-IN for the render manager until the rendering pipeline lands: engine
// start-up initialises it, every frame prepares and renders, shutdown frees
// its resources. There are no cameras yet, so a frame draws nothing.
namespace TUL {

class RenderManager {
public:
    static RenderManager& instance() {
        static RenderManager manager;
        return manager;
    }
    void init() {}
    void prepareRender() {}
    void render() {}
    void shutdown() {}

private:
    RenderManager() = default;
};

} // namespace TUL
