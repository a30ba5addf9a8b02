#pragma once
// The static record of one component class: its type id, its name and its
// base class. One record per class, made by the class's registration macro
// before main runs (constant-initialised, so any static initialiser may
// refer to it); the component manager gives it its id and interns its names
// when the class registers during engine start-up.
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

struct ComponentType {
    static constexpr u32 noId = 0xFFFF;

    // className: the class name without namespace. parent: the record of
    // the base class (Component's own record, or null, for a root type).
    // Addresses of static records are constants, so the record is made
    // before any dynamic initialiser runs.
    constexpr ComponentType(const char* className, const ComponentType* parent)
        : className(className), parentRecord(parent) {}
    ComponentType(const ComponentType&) = delete;
    ComponentType& operator=(const ComponentType&) = delete;

    // Type id, given in registration order at engine start; never stored in
    // files (they name types by their class names).
    u32 id = noId;
    // The class name; empty until the type is registered.
    Symbol name;
    // Type id of the base component class; noId for a root type and until
    // the component manager's init resolves it.
    u32 parentId = noId;
    // The base class's name; the empty symbol for a root type.
    Symbol parentName;
    // Types a node must already hold before a component of this type may be
    // added to it.
    std::vector<Symbol> requiredTypes;

    // The class name as written in the source, interned at registration.
    const char* className;
    // The base class's record; null for Component's own record.
    const ComponentType* parentRecord;
};

} // namespace TUL
