#pragma once
// STAND-IN for the texture manager until the resource managers land: engine
// start-up initialises it and shutdown releases its resources; it holds none
// yet.
namespace TUL {

class TextureManager {
public:
    static TextureManager& instance() {
        static TextureManager manager;
        return manager;
    }
    void init() {}
    void clear() {}

private:
    TextureManager() = default;
};

} // namespace TUL
