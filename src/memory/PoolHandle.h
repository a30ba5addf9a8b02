#pragma once
// The 64-bit handle of a pooled object (node, component, task, action):
// bits 0-15 the slot index, bits 16-31 the component type id (0 for
// anything that is not a component), bits 32-63 the serial of the
// allocation. A live object never has serial 0, so the all-zero handle
// means "no object". A handle is valid while its slot still holds the same
// serial; handles compare and hash as one 64-bit value.
#include <cstddef>
#include <functional>
#include "core/Types.h"

namespace TUL {

class PoolHandle {
public:
    constexpr PoolHandle() = default;
    constexpr PoolHandle(u16 index, u16 typeId, u32 serial)
        : m_value(u64(index) | (u64(typeId) << 16) | (u64(serial) << 32)) {}
    constexpr explicit PoolHandle(u64 value) : m_value(value) {}

    constexpr u64 value() const { return m_value; }
    constexpr u16 index() const { return static_cast<u16>(m_value); }
    constexpr u16 typeId() const { return static_cast<u16>(m_value >> 16); }
    constexpr u32 serial() const { return static_cast<u32>(m_value >> 32); }
    // The all-zero handle that holders use for "none".
    constexpr bool isNull() const { return m_value == 0; }

    constexpr void setIndex(u16 index) { m_value = (m_value & ~u64(0xFFFF)) | u64(index); }
    constexpr void setTypeId(u16 typeId) { m_value = (m_value & ~(u64(0xFFFF) << 16)) | (u64(typeId) << 16); }
    constexpr void setSerial(u32 serial) { m_value = (m_value & 0xFFFFFFFFull) | (u64(serial) << 32); }

    friend constexpr bool operator==(PoolHandle a, PoolHandle b) { return a.m_value == b.m_value; }
    friend constexpr bool operator!=(PoolHandle a, PoolHandle b) { return a.m_value != b.m_value; }
    friend constexpr bool operator<(PoolHandle a, PoolHandle b) { return a.m_value < b.m_value; }

private:
    u64 m_value = 0;
};

static_assert(sizeof(PoolHandle) == 8, "a pool handle is one 64-bit value");

// Base of everything a pool hands out with a handle (components, tasks).
// Not polymorphic: in a component it follows the component's own vtable
// pointer. The pool writes the handle when it allocates the object.
class PooledObject {
public:
    PoolHandle handle() const { return m_handle; }
    void setHandle(PoolHandle handle) { m_handle = handle; }

protected:
    PoolHandle m_handle;
};

} // namespace TUL

template <> struct std::hash<TUL::PoolHandle> {
    std::size_t operator()(TUL::PoolHandle handle) const noexcept { return std::hash<TUL::u64>()(handle.value()); }
};
