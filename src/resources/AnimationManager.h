#pragma once
// STAND-IN for the animation manager until the resource managers land: engine
// start-up initialises it and shutdown releases its resources; it holds none
// yet.
namespace TUL {

class AnimationManager {
public:
    static AnimationManager& instance() {
        static AnimationManager manager;
        return manager;
    }
    void init() {}
    void clear() {}

private:
    AnimationManager() = default;
};

} // namespace TUL
