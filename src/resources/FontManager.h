#pragma once
// STAND-IN for the font manager until the resource managers land: engine
// start-up initialises it and shutdown releases its resources; it holds none
// yet.
namespace TUL {

class FontManager {
public:
    static FontManager& instance() {
        static FontManager manager;
        return manager;
    }
    void init() {}
    void clear() {}

private:
    FontManager() = default;
};

} // namespace TUL
