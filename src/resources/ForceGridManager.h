#pragma once
// STAND-IN for the force-grid resource manager until the resource managers
// land: engine shutdown releases its resources; it holds none yet.
namespace TUL {

class ForceGridManager {
public:
    static ForceGridManager& instance() {
        static ForceGridManager manager;
        return manager;
    }
    void clear() {}

private:
    ForceGridManager() = default;
};

} // namespace TUL
