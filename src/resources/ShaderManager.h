#pragma once
// STAND-IN for the shader manager until the resource managers land: engine
// shutdown releases its resources; it holds none yet.
namespace TUL {

class ShaderManager {
public:
    static ShaderManager& instance() {
        static ShaderManager manager;
        return manager;
    }
    void clear() {}

private:
    ShaderManager() = default;
};

} // namespace TUL
