#pragma once
// A component held by handle, while it lives: a freed component keeps its
// slot's serial until the slot is used again, so its state tells too.
#include "componentsystem/ComponentManager.h"

namespace TUL {

inline Component* liveComponent(u32 typeId, PoolHandle handle) {
    if (handle.isNull()) return nullptr;
    Component* component = ComponentManager::getComponentIfValid(typeId, handle);
    return component && component->state() != 0 ? component : nullptr;
}

} // namespace TUL
