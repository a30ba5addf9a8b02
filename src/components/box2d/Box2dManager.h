#pragma once
// STAND-IN for the physics manager until the physics components land: engine
// start-up creates the world, every fixed step steps it, normal frames draw
// its debug shapes, shutdown deletes it. There is no world yet; the steps
// are only counted.
#include "core/Types.h"

namespace TUL {

class Box2dManager {
public:
    static Box2dManager& instance() {
        static Box2dManager manager;
        return manager;
    }
    void init() {}
    void step(f32 /*dt*/) { ++steps; }
    void debugDraw() {}
    void shutdown() {}
    u32 stepCount() const { return steps; }

private:
    Box2dManager() = default;
    u32 steps = 0;
};

} // namespace TUL
