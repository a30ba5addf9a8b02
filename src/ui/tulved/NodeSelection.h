#pragma once
// STAND-IN for the editor's node selection until the editor lands: a set of
// node handles that the GUI manager owns and tests fill.
#include <set>
#include "memory/PoolHandle.h"

namespace TUL {

class NodeSelection {
public:
    bool contains(PoolHandle node) const { return m_nodes.count(node) != 0; }
    void add(PoolHandle node) { m_nodes.insert(node); }
    void remove(PoolHandle node) { m_nodes.erase(node); }
    void clear() { m_nodes.clear(); }

private:
    std::set<PoolHandle> m_nodes;
};

} // namespace TUL
