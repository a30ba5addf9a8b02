#pragma once
// A fixed-capacity pool of preconstructed elements over an IdPool. The
// elements are built once when the pool is sized and then reused: nothing
// is allocated or freed per object. Used for component pools, the node
// pool, the task pool (E = task pointer) and some resource pools
// (E = resource pointer).
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include "memory/IdPool.h"
#include "memory/PoolHandle.h"

namespace TUL {

// The storage of a pool's elements. A pool of 2 MiB or more starts on a
// 2 MiB boundary and asks the system for huge pages over it (where there
// are none, the advice does nothing): the frame walks such pools whole,
// and on 4 KiB pages a walk over records of a few hundred bytes needs a
// new page translation every dozen records, which costs more than reading
// them. Smaller pools start on `alignment`. Free with the same size and
// alignment.
namespace PoolStorage {
inline constexpr std::size_t hugePageBytes = std::size_t(2) << 20;
void* allocate(std::size_t bytes, std::size_t alignment);
void release(void* storage, std::size_t bytes, std::size_t alignment);
} // namespace PoolStorage

template <typename E>
class ObjectPool : public IdPool {
public:
    ObjectPool() = default;

    // Destroys every element, then frees the id arrays.
    u32 clear() override {
        m_objects.reset();
        return IdPool::clear();
    }
    ~ObjectPool() override = default;
    // Drops the old elements and builds `capacity` fresh ones with E's
    // default constructor (null for pointer elements). At the same capacity
    // the storage stays and the elements are built again in place: the old
    // ones destroyed last to first, the new ones made first to last, as a
    // new array would do it.
    void init(u32 capacity) override {
        const bool sameSize = capacity > 0 && capacity == this->capacity() && m_objects;
        IdPool::init(capacity);
        if (sameSize) {
            E* objects = m_objects.get();
            destroyBackwards(objects, capacity);
            for (u32 i = 0; i < capacity; ++i) ::new (static_cast<void*>(objects + i)) E();
        } else if (capacity > 0) {
            void* raw = PoolStorage::allocate(sizeof(E) * capacity, lineAlignment);
            E* objects = static_cast<E*>(raw);
            for (u32 i = 0; i < capacity; ++i) ::new (static_cast<void*>(objects + i)) E();
            m_objects = Storage(objects, ArrayDeleter{capacity});
        }
    }
    // The element at an index seen as its PooledObject part; for pointer
    // elements the pointed-to object. Null when E carries no handle.
    virtual PooledObject* pooledObject(u32 index) {
        if constexpr (std::is_convertible_v<E*, PooledObject*>) {
            return &m_objects[index];
        } else if constexpr (std::is_pointer_v<E> &&
                             std::is_convertible_v<E, PooledObject*>) {
            return m_objects[index];
        } else {
            (void)index;
            return nullptr;
        }
    }

    // The element at an index, unchecked.
    E& at(u32 index) { return m_objects[index]; }
    // The elements (null without capacity); they stay where they are until
    // the next init or clear (see generation).
    E* data() { return m_objects.get(); }
    const E& at(u32 index) const { return m_objects[index]; }
    // The element of the next free id, or null when the pool is full (after
    // the fatal report) or has no capacity.
    E* fetchObject() {
        const u32 id = fetchId();
        return id == invalidId ? nullptr : &m_objects[id];
    }
    // Returns an element's slot to the free part; false (and nothing
    // changed) for an index that is not in use.
    bool releaseObject(u32 index) { return releaseId(index); }
    // Whether the pointer is the start of an element in use: what an
    // opaque pointer is, found without reading through it.
    bool holds(const void* pointer) const {
        if (!pointer || !m_objects)
            return false;
        const auto first = reinterpret_cast<std::uintptr_t>(m_objects.get());
        const auto at = reinterpret_cast<std::uintptr_t>(pointer);
        if (at < first || (at - first) % sizeof(E) != 0)
            return false;
        const std::uintptr_t index = (at - first) / sizeof(E);
        return index < capacity() && isUsed(static_cast<u32>(index));
    }

private:
    // The elements start on a cache line, so that a record whose size is a
    // multiple of 64 bytes (a node) spans no more lines than it must: the
    // frame walks thousands of them.
    static constexpr std::size_t lineAlignment = alignof(E) > 64 ? alignof(E) : 64;
    // Last to first, as an array is destroyed.
    static void destroyBackwards(E* objects, u32 count) {
        for (u32 i = count; i > 0; --i) std::destroy_at(objects + (i - 1));
    }
    struct ArrayDeleter {
        u32 count = 0;
        void operator()(E* objects) const {
            destroyBackwards(objects, count);
            PoolStorage::release(static_cast<void*>(objects), sizeof(E) * count, lineAlignment);
        }
    };
    using Storage = std::unique_ptr<E[], ArrayDeleter>;
    Storage m_objects;
};

} // namespace TUL
