#pragma once
// STAND-IN for the language manager until the resource managers land: engine
// shutdown releases its resources; it holds none yet.
namespace TUL {

class LanguageManager {
public:
    static LanguageManager& instance() {
        static LanguageManager manager;
        return manager;
    }
    void clear() {}

private:
    LanguageManager() = default;
};

} // namespace TUL
