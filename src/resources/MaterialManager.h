#pragma once
// STAND-IN for the material manager until the resource managers land: engine
// shutdown releases its resources and the name-search index lists its
// materials; it holds none yet.
#include <vector>
#include "core/Symbol.h"

namespace TUL {

class MaterialManager {
public:
    static MaterialManager& instance() {
        static MaterialManager manager;
        return manager;
    }
    void clear() {}
    // Appends the names of the held materials in the manager's order.
    void appendNames(std::vector<Symbol>& /*out*/) const {}

private:
    MaterialManager() = default;
};

} // namespace TUL
