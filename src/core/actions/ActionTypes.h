#pragma once
// The static type records of the action classes: one per class name, with
// an id given at engine start-up (1, 2, 3 ... in registration order, from
// the action manager's type counter) and the name as a fixed symbol.
//
// The records register themselves through the engine's init list; until
// then their id is `unregistered` and their name empty.
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL::Actions {

struct ActionType {
    static constexpr u32 unregistered = 0xFFFFFFFFu;

    explicit ActionType(const char* text) : text(text) {}

    u32 id = unregistered;
    FixedSymbol name;
    // The class name as written here; interned as `name` at registration.
    const char* text;
};

// Every record, in registration order.
const std::vector<ActionType*>& actionTypes();
// The record of a class name, or null.
const ActionType* findActionType(const char* name);

} // namespace TUL::Actions
