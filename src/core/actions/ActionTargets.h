#pragma once
// How actions reach what they change across frames: by pool handle, looked
// up at every use, so an action whose node or component has gone applies
// nothing instead of touching freed memory.
#include <type_traits>
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "memory/PoolHandle.h"

namespace TUL::Actions {

inline PoolHandle handleOf(const Node* node) {
    return node ? node->handle() : PoolHandle();
}

inline PoolHandle handleOf(const Component* component) {
    return component ? component->handle() : PoolHandle();
}

// The live node of the handle, or null.
inline Node* liveNode(PoolHandle handle) {
    return Node::get(handle);
}

// The live component of the handle when it is a C (or derived from it), or
// null: a stale handle, a freed component (its slot keeps its serial until
// it is handed out again) or one of another kind.
template <class C> C* liveComponent(PoolHandle handle) {
    if (handle.isNull()) return nullptr;
    Component* component = ComponentManager::getComponent(handle);
    if (!component || component->state() == 0 || !component->getType()) return nullptr;
    if constexpr (!std::is_same_v<C, Component>) {
        if (!ComponentManager::isSubtypeOf(component->getType()->id, C::s_componentType.id, true)) return nullptr;
    }
    return static_cast<C*>(component);
}

} // namespace TUL::Actions
