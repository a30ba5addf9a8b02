#pragma once
// A dense list of slot ids with a fixed capacity: ids[0, usedCount) are the
// ids in use, the rest the free ids, and positions[] tells where each id
// stands. Fetching and releasing are constant time (release swap-removes),
// so iterating the used part costs the number of live objects only.
// Main thread only.
#include <memory>
#include "core/Types.h"

namespace TUL {

class IdPool {
public:
    // What fetchId returns when the pool is full (after the fatal report).
    static constexpr u32 invalidId = 0xFFFFFFFFu;

    IdPool() = default;
    IdPool(const IdPool&) = delete;
    IdPool& operator=(const IdPool&) = delete;

    // Frees the arrays and returns the old capacity (0, doing nothing, when
    // there is none). No id is in use afterwards; highWater stays.
    virtual u32 clear();
    virtual ~IdPool();
    // Clears (through the virtual clear, so derived pools drop their
    // objects first), then for a capacity above 0 allocates the arrays with
    // every id free. A capacity equal to the current one (above 0) keeps the
    // arrays and frees every id in them instead, without clear: the pool is
    // then as a new one of that size, its generation changed. highWater
    // stays.
    virtual void init(u32 capacity);

    // Frees every id without reallocating.
    void reset();
    // The next free id. A full pool is a fatal report ("Pool is full (size:
    // %d)!!! Make it bigger!!!", once a level for each pool) and gives
    // invalidId with nothing changed.
    u32 fetchId();
    // Swap-removes the id from the used part: the id that stood last there
    // takes its position. An id that is out of range or not in use (a
    // double release) is left alone and false is returned, so the list can't
    // hand one slot out twice.
    bool releaseId(u32 id);
    bool isUsed(u32 id) const;

    u32 capacity() const { return m_capacity; }
    u32 usedCount() const { return m_usedCount; }
    // The id at a position of the dense list; positions below usedCount()
    // hold the used ids. Unchecked.
    u32 idAt(u32 position) const { return m_ids[position]; }
    // Where an id stands in the dense list. Unchecked.
    u32 positionOf(u32 id) const { return m_positions[id]; }
    // The largest usedCount ever reached; never reset, not even by init.
    u32 highWater() const { return m_highWater; }
    // The largest usedCount since the pool was last emptied (init, reset or
    // clear): whether what was put in since then ever filled it.
    u32 peak() const { return m_peak; }
    // Changes whenever the arrays (and a derived pool's objects) may have
    // been replaced, that is at every init and clear: a walk that keeps
    // pointers into them checks it.
    u32 generation() const { return m_generation; }
    // The dense list itself (null without capacity); see idAt.
    const u32* idData() const { return m_ids.get(); }
    // How many objects the project's statistics recorded for this pool.
    u32 expectedCount() const { return m_expectedCount; }
    void setExpectedCount(u32 count) { m_expectedCount = count; }

private:
    u32 m_capacity = 0;
    u32 m_usedCount = 0;
    std::unique_ptr<u32[]> m_ids;
    std::unique_ptr<u32[]> m_positions;
    u32 m_highWater = 0;
    u32 m_peak = 0;
    u32 m_generation = 0;
    u32 m_expectedCount = 0;
    // The full pool was reported (its address is the level's key).
    bool m_fullSaid = false;
};

} // namespace TUL
