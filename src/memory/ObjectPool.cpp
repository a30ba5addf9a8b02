// The id bookkeeping that every object pool stands on. It lives here, with
// the pools built on it, so the full-pool report names the pool module.
#include "memory/ObjectPool.h"

#include <algorithm>
#include <sys/mman.h>
#include "core/EventManager.h"
#include "platform/Logger.h"

namespace TUL {

namespace PoolStorage {

void* allocate(std::size_t bytes, std::size_t alignment) {
    if (bytes < hugePageBytes)
        return ::operator new[](bytes, std::align_val_t(alignment));
    void* storage = ::operator new[](bytes, std::align_val_t(hugePageBytes));
    // Before the elements are built, so that the first touch of each whole
    // 2 MiB stretch can take a huge page; the tail past the last whole one
    // stays on small pages.
    const std::size_t whole = bytes & ~(hugePageBytes - 1);
#ifdef MADV_HUGEPAGE
    madvise(storage, whole, MADV_HUGEPAGE);
#else
    (void)whole;
#endif
    return storage;
}

void release(void* storage, std::size_t bytes, std::size_t alignment) {
    ::operator delete[](storage, std::align_val_t(bytes < hugePageBytes ? alignment : hugePageBytes));
}

} // namespace PoolStorage

u32 IdPool::clear() {
    if (m_capacity == 0) return 0;
    const u32 oldCapacity = m_capacity;
    m_ids.reset();
    m_positions.reset();
    m_capacity = 0;
    // Nothing can be in use without the arrays; a stale count would send
    // walks over the used part into freed memory.
    m_usedCount = 0;
    m_peak = 0;
    m_fullSaid = false;
    ++m_generation;
    return oldCapacity;
}

IdPool::~IdPool() = default;

void IdPool::init(u32 capacity) {
    if (capacity > 0 && capacity == m_capacity) {
        // A pool sized as before keeps its arrays (a level loaded after one
        // of the same size would otherwise fault every page in again); it
        // starts exactly as new ones would, and walks that hold pointers
        // into it still see the generation change.
        ++m_generation;
        reset();
        return;
    }
    clear();
    m_usedCount = 0;
    m_peak = 0;
    ++m_generation;
    if (capacity == 0) return;
    m_capacity = capacity;
    m_ids.reset(new u32[capacity]);
    m_positions.reset(new u32[capacity]);
    reset();
}

void IdPool::reset() {
    m_fullSaid = false;
    for (u32 i = 0; i < m_capacity; ++i) {
        m_ids[i] = i;
        m_positions[i] = i;
    }
    m_usedCount = 0;
    m_peak = 0;
}

u32 IdPool::fetchId() {
    if (m_usedCount >= m_capacity) {
        // A level that fills a pool asks again with every object it makes:
        // said once a level for each pool, the requests refused all the same.
        // The flag starts over when the pool is sized again.
        const bool newInLevel = EventManager::instance().firstReport(&m_fullSaid);
        if (!m_fullSaid || newInLevel)
            TUL_FATAL("Pool is full (size: %d)!!! Make it bigger!!!", static_cast<int>(m_capacity));
        m_fullSaid = true;
        return invalidId;
    }
    const u32 id = m_ids[m_usedCount];
    ++m_usedCount;
    m_highWater = std::max(m_highWater, m_usedCount);
    m_peak = std::max(m_peak, m_usedCount);
    return id;
}

bool IdPool::isUsed(u32 id) const { return id < m_capacity && m_positions[id] < m_usedCount; }

bool IdPool::releaseId(u32 id) {
    if (!isUsed(id)) return false;
    const u32 position = m_positions[id];
    --m_usedCount;
    const u32 lastId = m_ids[m_usedCount];
    m_ids[position] = lastId;
    m_positions[lastId] = position;
    m_ids[m_usedCount] = id;
    m_positions[id] = m_usedCount;
    // Emptied (a level's tasks cleared): filling it again is news.
    if (m_usedCount == 0) m_fullSaid = false;
    return true;
}

} // namespace TUL
