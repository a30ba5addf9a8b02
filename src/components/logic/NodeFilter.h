#pragma once
// STAND-IN for the node filter component until the triggers land: it admits
// exactly the nodes put into its list. A fixture component of the same name
// on its node asks it whether a contact may happen.
#include <vector>
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {

class NodeFilter : public Component {
    TUL_COMPONENT(NodeFilter, Component)
public:
    NodeFilter() : Component(&s_componentType) {}

    void release() override;

    // Whether the node passes the filter's tests.
    virtual bool admits(Node* node);

    // Nodes are kept by handle: a destroyed node is admitted no more.
    void admit(const Node* node);

private:
    std::vector<PoolHandle> m_admitted;
};

} // namespace TUL
