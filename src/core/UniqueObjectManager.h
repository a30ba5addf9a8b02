#pragma once
// STAND-IN for the unique-object bookkeeping until save games land: engine
// start-up initialises it; nothing to prepare yet.
namespace TUL {

class UniqueObjectManager {
public:
    static UniqueObjectManager& instance() {
        static UniqueObjectManager manager;
        return manager;
    }
    void init() {}

private:
    UniqueObjectManager() = default;
};

} // namespace TUL
