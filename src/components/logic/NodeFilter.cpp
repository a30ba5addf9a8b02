#include "components/logic/NodeFilter.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"

namespace TUL {

TUL_REGISTER_COMPONENT(NodeFilter, UpdatePhase::None)

void NodeFilter::registerProperties() {}

void NodeFilter::release() {
    m_admitted.clear();
    Component::release();
}

bool NodeFilter::admits(Node* node) {
    if (!node) return false;
    const PoolHandle handle = node->handle();
    return std::find(m_admitted.begin(), m_admitted.end(), handle) != m_admitted.end();
}

void NodeFilter::admit(const Node* node) {
    if (node) m_admitted.push_back(node->handle());
}

} // namespace TUL
