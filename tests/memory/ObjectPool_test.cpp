#include <cstdint>
#include <sstream>
#include <gtest/gtest.h>
#include <string>
#include <unordered_set>
#include <vector>
#include "core/EventManager.h"
#include "memory/ObjectPool.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

using TUL::EventManager;
using TUL::IdPool;
using TUL::ObjectPool;
using TUL::PoolHandle;
using TUL::PooledObject;
using TUL::u16;
using TUL::u32;
using TUL::u64;

namespace {

// The used part of an id pool in dense order.
std::vector<u32> usedIds(const IdPool& pool) {
    std::vector<u32> ids;
    for (u32 i = 0; i < pool.usedCount(); ++i) ids.push_back(pool.idAt(i));
    return ids;
}

// The ids and positions must stay inverse permutations of each other.
void expectConsistent(const IdPool& pool) {
    for (u32 id = 0; id < pool.capacity(); ++id) EXPECT_EQ(id, pool.idAt(pool.positionOf(id))) << id;
}

struct Widget : PooledObject {
    Widget() { ++alive; }
    ~Widget() { --alive; }
    int state = 0; // 0 free, 1 active
    int payload = 0;
    static inline int alive = 0;
};

// A small handle-issuing pool of the kind the component pools build on the
// ObjectPool: serials count up from 1, skip 0, and a freed slot keeps its
// serial until it is handed out again.
class WidgetPool {
public:
    explicit WidgetPool(u32 capacity, u32 firstSerialMinusOne = 0) : serial(firstSerialMinusOne) { pool.init(capacity); }
    Widget* allocate() {
        Widget* widget = pool.fetchObject();
        if (!widget) return nullptr;
        serial = serial == 0xFFFFFFFFu ? 1 : serial + 1;
        widget->setHandle(PoolHandle(static_cast<u16>(widget - &pool.at(0)), 7, serial));
        widget->state = 1;
        return widget;
    }
    Widget* get(PoolHandle handle) {
        Widget& widget = pool.at(handle.index());
        return widget.handle().serial() == handle.serial() ? &widget : nullptr;
    }
    bool free(PoolHandle handle) {
        if (!get(handle) || !pool.isUsed(handle.index())) return false;
        get(handle)->state = 0;
        return pool.releaseObject(handle.index());
    }
    ObjectPool<Widget> pool;
    u32 serial;
};

// A record of a drawn sprite's size.
struct ObjectPoolLargeRecord : PooledObject {
    ObjectPoolLargeRecord() { ++alive; }
    ~ObjectPoolLargeRecord() { --alive; }
    char bytes[248] = {};
    static inline int alive = 0;
};

} // namespace

TEST(PoolHandle, PacksIndexTypeAndSerialIntoOneValue) {
    PoolHandle handle(0x1234, 0xBEEF, 0xFFFFFFFFu);
    EXPECT_EQ(0xFFFFFFFFBEEF1234ull, handle.value());
    EXPECT_EQ(0x1234u, handle.index());
    EXPECT_EQ(0xBEEFu, handle.typeId());
    EXPECT_EQ(0xFFFFFFFFu, handle.serial());
    EXPECT_EQ(handle, PoolHandle(handle.value()));
    EXPECT_FALSE(handle.isNull());
    EXPECT_TRUE(PoolHandle().isNull());
    EXPECT_EQ(0u, PoolHandle().value());
    EXPECT_EQ(8u, sizeof(PoolHandle));

    // The setters touch only their own field.
    handle.setIndex(1);
    handle.setTypeId(2);
    handle.setSerial(3);
    EXPECT_EQ(0x0000000300020001ull, handle.value());

    // Ordering and hashing follow the 64-bit value: the serial weighs most.
    EXPECT_LT(PoolHandle(0xFFFF, 0xFFFF, 1), PoolHandle(0, 0, 2));
    EXPECT_NE(PoolHandle(1, 0, 1), PoolHandle(1, 1, 1));
    std::unordered_set<PoolHandle> set{PoolHandle(1, 0, 1), PoolHandle(u64(0x100000001ull)), PoolHandle(2, 0, 1)};
    EXPECT_EQ(2u, set.size());
}

TEST(IdPool, FetchesInOrderAndSwapRemovesOnRelease) {
    IdPool pool;
    EXPECT_EQ(0u, pool.capacity());
    pool.init(4);
    EXPECT_EQ(0u, pool.fetchId());
    EXPECT_EQ(1u, pool.fetchId());
    EXPECT_EQ(2u, pool.fetchId());
    EXPECT_EQ((std::vector<u32>{0, 1, 2}), usedIds(pool));

    // Releasing the id at position 0 moves the last used id there.
    EXPECT_TRUE(pool.releaseId(0));
    EXPECT_EQ((std::vector<u32>{2, 1}), usedIds(pool));
    EXPECT_EQ(0u, pool.positionOf(2));
    EXPECT_EQ(2u, pool.positionOf(0)); // first free position
    expectConsistent(pool);

    // The next fetch hands the released id out again.
    EXPECT_EQ(0u, pool.fetchId());
    EXPECT_EQ((std::vector<u32>{2, 1, 0}), usedIds(pool));
    EXPECT_TRUE(pool.releaseId(0)); // the last one: nothing moves
    EXPECT_EQ((std::vector<u32>{2, 1}), usedIds(pool));
    expectConsistent(pool);
}

TEST(IdPool, ReleasingAnIdThatIsNotInUseChangesNothing) {
    IdPool pool;
    pool.init(3);
    u32 a = pool.fetchId();
    u32 b = pool.fetchId();
    EXPECT_TRUE(pool.releaseId(a));
    EXPECT_FALSE(pool.releaseId(a));   // double release
    EXPECT_FALSE(pool.releaseId(2));   // never fetched
    EXPECT_FALSE(pool.releaseId(3));   // out of range
    EXPECT_FALSE(pool.releaseId(IdPool::invalidId));
    EXPECT_EQ((std::vector<u32>{b}), usedIds(pool));
    expectConsistent(pool);
    // Every slot still comes out exactly once.
    std::unordered_set<u32> handedOut{b, pool.fetchId(), pool.fetchId()};
    EXPECT_EQ(3u, handedOut.size());
    EXPECT_EQ(3u, pool.usedCount());
}

// The line of the full-pool check in the pool's source, so the report can
// be compared whole without copying a line number into the test.
int fatalLineOfFetchId() {
    std::istringstream source(KestraneTest::readAll((KestraneTest::sourceDir() + "/src/memory/ObjectPool.cpp")));
    std::string line;
    for (int number = 1; std::getline(source, line); ++number)
        if (line.find("TUL_FATAL(\"Pool is full") != std::string::npos) return number;
    return -1;
}

TEST(IdPool, FullPoolReportsAndFailsWithoutSideEffects) {
    KestraneTest::TempHome home;
    IdPool pool;
    pool.init(1);
    ASSERT_EQ(0u, pool.fetchId());
    testing::internal::CaptureStderr();
    u32 id = pool.fetchId();
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(IdPool::invalidId, id);
    EXPECT_EQ(1u, pool.usedCount());
    EXPECT_EQ(1u, pool.highWater());
    EXPECT_EQ((std::vector<u32>{0}), usedIds(pool));
    EXPECT_EQ("\nFATAL ERROR: src/memory/ObjectPool " + std::to_string(fatalLineOfFetchId()) +
                  "\nu32 TUL::IdPool::fetchId()\nPool is full (size: 1)!!! Make it bigger!!!\n",
              report);

    // A pool that was never sized is full too, and says so with size 0.
    IdPool empty;
    testing::internal::CaptureStderr();
    EXPECT_EQ(IdPool::invalidId, empty.fetchId());
    report = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, report.find("Pool is full (size: 0)!!! Make it bigger!!!")) << report;
    EXPECT_EQ(0u, empty.usedCount());
}

// A level that fills a pool asks on with every object it would make: the
// pool says it once a level, and again once it is sized anew.
TEST(IdPool, AFullPoolSaysItOnceALevelAndAgainAfterItIsSizedAnew) {
    KestraneTest::TempHome home;
    EventManager::instance().clear();
    IdPool pool;
    pool.init(2);
    pool.fetchId();
    pool.fetchId();
    const auto fullLines = [&](int asks) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < asks; ++i) EXPECT_EQ(IdPool::invalidId, pool.fetchId());
        const std::string said = testing::internal::GetCapturedStderr();
        std::size_t lines = 0;
        for (std::size_t at = said.find("Pool is full (size: 2)"); at != std::string::npos;
             at = said.find("Pool is full", at + 1))
            ++lines;
        return lines;
    };
    EXPECT_EQ(1u, fullLines(500));
    EXPECT_EQ(0u, fullLines(5));
    EventManager::instance().clear();
    EXPECT_EQ(1u, fullLines(5));
    pool.init(2);
    pool.fetchId();
    pool.fetchId();
    EXPECT_EQ(1u, fullLines(5));
    EventManager::instance().clear();
}

TEST(IdPool, HighWaterSurvivesInitAndClear) {
    IdPool pool;
    pool.init(5);
    for (int i = 0; i < 4; ++i) pool.fetchId();
    pool.releaseId(1);
    pool.releaseId(2);
    EXPECT_EQ(4u, pool.highWater());
    EXPECT_EQ(2u, pool.usedCount());

    pool.init(3);
    EXPECT_EQ(3u, pool.capacity());
    EXPECT_EQ(0u, pool.usedCount());
    EXPECT_EQ(4u, pool.highWater());
    pool.fetchId();
    EXPECT_EQ(4u, pool.highWater());

    EXPECT_EQ(3u, pool.clear());
    EXPECT_EQ(0u, pool.clear());
    EXPECT_EQ(0u, pool.capacity());
    EXPECT_EQ(0u, pool.usedCount());
    EXPECT_EQ(4u, pool.highWater());
    EXPECT_FALSE(pool.isUsed(0));

    pool.setExpectedCount(12);
    pool.init(2);
    EXPECT_EQ(12u, pool.expectedCount());
}

TEST(IdPool, ResetFreesEverythingInPlace) {
    IdPool pool;
    pool.init(3);
    pool.fetchId();
    pool.fetchId();
    pool.releaseId(0);
    pool.reset();
    EXPECT_EQ(0u, pool.usedCount());
    EXPECT_EQ(2u, pool.highWater());
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(i, pool.idAt(i));
    EXPECT_EQ(0u, pool.fetchId());
}

TEST(ObjectPool, InitBuildsFreshElementsAndClearDestroysThem) {
    Widget::alive = 0;
    {
        ObjectPool<Widget> pool;
        pool.init(4);
        EXPECT_EQ(4, Widget::alive);
        pool.fetchObject()->payload = 99;
        pool.init(2); // the old elements go, fresh ones come
        EXPECT_EQ(2, Widget::alive);
        EXPECT_EQ(0, pool.at(0).payload);
        EXPECT_EQ(0u, pool.usedCount());
        EXPECT_EQ(2u, pool.clear());
        EXPECT_EQ(0, Widget::alive);
        pool.init(3);
    }
    EXPECT_EQ(0, Widget::alive); // the destructor drops them too
}

// Sized again at the same capacity (a level after one of the same size),
// a pool keeps its storage but is in every other way a new pool: fresh
// elements, every id free in the first order, its peak gone and its
// generation changed; handles of the old occupants no longer match.
TEST(ObjectPool, InitAtTheSameCapacityKeepsTheStorageAndStartsAfresh) {
    Widget::alive = 0;
    {
        WidgetPool widgets(4);
        Widget* first = widgets.allocate();
        Widget* second = widgets.allocate();
        Widget* third = widgets.allocate();
        const PoolHandle kept = second->handle();
        second->payload = 5;
        widgets.free(first->handle());
        ASSERT_EQ((std::vector<u32>{2, 1}), usedIds(widgets.pool));
        Widget* storage = widgets.pool.data();
        const u32 generation = widgets.pool.generation();
        (void)third;

        widgets.pool.init(4);
        EXPECT_EQ(storage, widgets.pool.data());
        EXPECT_NE(generation, widgets.pool.generation());
        EXPECT_EQ(4, Widget::alive);
        EXPECT_EQ(0u, widgets.pool.usedCount());
        EXPECT_EQ(0u, widgets.pool.peak());
        EXPECT_EQ(3u, widgets.pool.highWater());
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(i, widgets.pool.idAt(i));
            EXPECT_FALSE(widgets.pool.isUsed(i));
            EXPECT_EQ(0, widgets.pool.at(i).payload) << i;
            EXPECT_EQ(0u, widgets.pool.at(i).handle().serial()) << i;
        }
        expectConsistent(widgets.pool);
        EXPECT_EQ(nullptr, widgets.get(kept));

        // Handed out as from a new pool, and the serials go on.
        Widget* again = widgets.allocate();
        EXPECT_EQ(0u, again->handle().index());
        EXPECT_EQ(4u, again->handle().serial());
        EXPECT_EQ(nullptr, widgets.get(kept));

        // Another capacity still gets new storage.
        widgets.pool.init(6);
        EXPECT_EQ(6, Widget::alive);
        EXPECT_EQ(6u, widgets.pool.capacity());
    }
    EXPECT_EQ(0, Widget::alive);
}

// Pools of 2 MiB and more take storage of their own kind (on a 2 MiB
// boundary, with huge pages asked for); elements are built and destroyed
// the same either way, and each storage goes back the way it came (the
// address checker reports a free of another alignment). Sizes around the
// boundary, grown and shrunk across it.
TEST(ObjectPool, LargePoolsBuildAndFreeTheirElementsLikeSmallOnes) {
    const u32 perHugePage = static_cast<u32>(TUL::PoolStorage::hugePageBytes / sizeof(ObjectPoolLargeRecord));
    ObjectPoolLargeRecord::alive = 0;
    {
        ObjectPool<ObjectPoolLargeRecord> pool;
        for (u32 capacity : {perHugePage - 1, perHugePage + 1, 3 * perHugePage, 16u, perHugePage + 1}) {
            pool.init(capacity);
            EXPECT_EQ(static_cast<int>(capacity), ObjectPoolLargeRecord::alive) << capacity;
            const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(pool.data());
            EXPECT_EQ(0u, start % 64) << capacity;
            if (std::size_t(capacity) * sizeof(ObjectPoolLargeRecord) >= TUL::PoolStorage::hugePageBytes) {
                EXPECT_EQ(0u, start % TUL::PoolStorage::hugePageBytes) << capacity;
            }
            // Every record is usable, the last one too.
            pool.at(capacity - 1).bytes[247] = 1;
            pool.at(0).bytes[0] = 1;
        }
    }
    EXPECT_EQ(0, ObjectPoolLargeRecord::alive);
}

TEST(ObjectPool, FetchGivesNullWhenFullAndReleaseIgnoresFreeSlots) {
    KestraneTest::TempHome home;
    ObjectPool<int> pool;
    pool.init(2);
    int* a = pool.fetchObject();
    int* b = pool.fetchObject();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, pool.fetchObject());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Pool is full (size: 2)"));
    EXPECT_TRUE(pool.releaseObject(0));
    EXPECT_FALSE(pool.releaseObject(0));
    EXPECT_EQ(a, pool.fetchObject());

    ObjectPool<int> unsized;
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, unsized.fetchObject());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Pool is full (size: 0)"));
}

TEST(ObjectPool, PooledObjectSeesTheHandlePart) {
    ObjectPool<Widget> widgets;
    widgets.init(2);
    widgets.at(1).setHandle(PoolHandle(1, 0, 5));
    EXPECT_EQ(static_cast<PooledObject*>(&widgets.at(1)), widgets.pooledObject(1));
    EXPECT_EQ(5u, widgets.pooledObject(1)->handle().serial());

    Widget outside;
    ObjectPool<Widget*> pointers; // as the task pool holds its tasks
    pointers.init(2);
    EXPECT_EQ(nullptr, pointers.at(0));
    EXPECT_EQ(nullptr, pointers.pooledObject(0));
    pointers.at(1) = &outside;
    EXPECT_EQ(static_cast<PooledObject*>(&outside), pointers.pooledObject(1));

    ObjectPool<std::string*> plain; // elements without a handle
    plain.init(1);
    EXPECT_EQ(nullptr, plain.pooledObject(0));
}

TEST(ObjectPool, CapacityOneReusesSlotZeroWithTheNextSerial) {
    WidgetPool pool(1);
    Widget* first = pool.allocate();
    ASSERT_NE(nullptr, first);
    PoolHandle old = first->handle();
    EXPECT_EQ(0u, old.index());
    EXPECT_EQ(1u, old.serial());

    ASSERT_TRUE(pool.free(old));
    // Until the slot is handed out again the handle reads the freed object.
    ASSERT_EQ(first, pool.get(old));
    EXPECT_EQ(0, pool.get(old)->state);
    EXPECT_FALSE(pool.free(old)); // a second free is refused

    Widget* second = pool.allocate();
    ASSERT_EQ(first, second);
    EXPECT_EQ(0u, second->handle().index());
    EXPECT_EQ(2u, second->handle().serial());
    EXPECT_EQ(nullptr, pool.get(old));
    EXPECT_FALSE(pool.free(old)); // a stale handle can't free the new owner
    EXPECT_EQ(1u, pool.pool.usedCount());
    EXPECT_EQ(second, pool.get(second->handle()));
}

TEST(ObjectPool, SerialsWrapPastZero) {
    WidgetPool pool(3, 0xFFFFFFFEu);
    PoolHandle a = pool.allocate()->handle();
    PoolHandle b = pool.allocate()->handle();
    EXPECT_EQ(0xFFFFFFFFu, a.serial());
    EXPECT_EQ(1u, b.serial());
    EXPECT_FALSE(b.isNull());
    EXPECT_NE(a, b);
    EXPECT_EQ(b, PoolHandle(b.value()));
}
