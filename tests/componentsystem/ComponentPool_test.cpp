#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "componentsystem/TestComponents.h"

using namespace TUL;
using namespace KestraneTest;

TEST(ComponentPool, SlotReuseMakesOldHandlesStale) {
    registerTestTypes();
    ComponentPool<TestAlpha> pool;
    pool.init(1);

    TestAlpha* first = pool.allocate(nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    const PoolHandle firstHandle = first->handle();
    EXPECT_EQ(firstHandle.index(), 0u);
    EXPECT_EQ(firstHandle.serial(), 1u);
    EXPECT_EQ(firstHandle.typeId(), TestAlpha::s_componentType.id);
    EXPECT_TRUE(pool.isValid(firstHandle));

    pool.free(firstHandle);
    // Until the slot is reused the handle still reads the freed object.
    EXPECT_EQ(pool.get(firstHandle), first);
    EXPECT_EQ(first->state(), 0u);
    EXPECT_EQ(pool.idPool().usedCount(), 0u);

    TestAlpha* second = pool.allocate(nullptr, nullptr);
    ASSERT_EQ(second, first);
    EXPECT_EQ(second->handle().index(), 0u);
    EXPECT_EQ(second->handle().serial(), 2u);
    EXPECT_EQ(pool.get(firstHandle), nullptr);
    EXPECT_FALSE(pool.isValid(firstHandle));
    EXPECT_EQ(pool.get(second->handle()), second);

    // Handles that can't belong to the pool answer null instead of reading
    // outside it.
    EXPECT_EQ(pool.get(PoolHandle(5, 0, 2)), nullptr);
    EXPECT_EQ(pool.get(PoolHandle()), nullptr);
    EXPECT_EQ(pool.at(1), nullptr);
    EXPECT_EQ(pool.at(0), second);
}

TEST(ComponentPool, SerialWrapsToOne) {
    registerTestTypes();
    ComponentPool<TestAlpha> pool;
    pool.init(2);
    pool.setSerial(0xFFFFFFFEu);
    EXPECT_EQ(pool.allocate(nullptr, nullptr)->handle().serial(), 0xFFFFFFFFu);
    EXPECT_EQ(pool.allocate(nullptr, nullptr)->handle().serial(), 1u);
}

TEST(ComponentPool, FullPoolReportsAndChangesNothing) {
    registerTestTypes();
    ComponentPool<TestAlpha> pool;
    pool.init(1);
    TestAlpha* only = pool.allocate(nullptr, nullptr);
    ASSERT_NE(only, nullptr);

    testing::internal::CaptureStderr();
    TestAlpha* extra = pool.allocate(nullptr, nullptr);
    const std::string report = testing::internal::GetCapturedStderr();

    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(pool.serial(), 1u);
    EXPECT_EQ(pool.idPool().usedCount(), 1u);
    EXPECT_EQ(only->state(), 1u);
    EXPECT_NE(report.find("FATAL ERROR: src/componentsystem/ComponentPool "), std::string::npos) << report;
    EXPECT_NE(report.find("Seems you added lots of new TestAlpha components to the project at once, but i cant "
                          "allocate any more. Sorry. Please start again (maybe 2 or 3 times max), and everything "
                          "should be fine."),
              std::string::npos)
        << report;

    // A pool that was never sized reports the same way.
    ComponentPool<TestAlpha> empty;
    testing::internal::CaptureStderr();
    EXPECT_EQ(empty.allocate(nullptr, nullptr), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("FATAL ERROR"), std::string::npos);
}

TEST(ComponentPool, FreshComponentIgnoresTheDefUntilApplied) {
    registerTestTypes();
    ComponentPool<TestAlpha> pool;
    pool.init(2);
    TestAlpha::Def def;
    def.name = Symbol("named");
    def.active = false;
    def.speed = 9.0f;

    TestAlpha* component = pool.allocate(&def, nullptr);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->state(), 1u);
    EXPECT_TRUE(component->isActive());
    EXPECT_TRUE(component->name().empty());
    EXPECT_EQ(component->initStage(), 0u);
    EXPECT_EQ(component->ownDef(), nullptr);
    EXPECT_FALSE(component->noSave());
    EXPECT_EQ(component->speed, 1.0f);
    EXPECT_EQ(component->getType(), &TestAlpha::s_componentType);
    EXPECT_EQ(component->getNode(), nullptr);

    // A reused slot starts over: the previous use's Def and flags are gone.
    component->setOwnDef(component->createDef());
    component->setNoSave(true);
    const PoolHandle handle = component->handle();
    pool.free(handle);
    TestAlpha* reused = pool.allocate(nullptr, nullptr);
    ASSERT_EQ(reused, component);
    EXPECT_EQ(reused->ownDef(), nullptr);
    EXPECT_FALSE(reused->noSave());
}

TEST(ComponentPool, FreeSwapsTheLastIntoTheGap) {
    registerTestTypes();
    ComponentPool<TestAlpha> pool;
    pool.init(4);
    TestAlpha* a = pool.allocate(nullptr, nullptr);
    pool.allocate(nullptr, nullptr);
    TestAlpha* c = pool.allocate(nullptr, nullptr);
    pool.free(a->handle());

    updateTrace().clear();
    pool.update(8, 0, 2);
    ASSERT_EQ(updateTrace().size(), 2u);
    EXPECT_EQ(updateTrace()[0].second, c->handle().index());
    EXPECT_EQ(updateTrace()[1].second, 1u);

    std::vector<Component*> all = pool.getAll();
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], c);

    // Positions beyond the used part are never visited.
    updateTrace().clear();
    pool.update(8, 0, 10);
    EXPECT_EQ(updateTrace().size(), 2u);
}

// An update that sizes its own pool again (a level loaded from inside it)
// leaves the walk on the new objects, never on the freed ones.
TEST(ComponentPool, AnUpdateThatResizesThePoolWalksOnOverTheNewOne) {
    registerTestTypes();
    ComponentPool<TestAlpha> pool;
    pool.init(3);
    for (int i = 0; i < 3; ++i)
        pool.allocate(nullptr, nullptr);
    updateTrace().clear();
    updateHook() = [&pool] {
        updateHook() = nullptr;
        pool.init(40);
        // The new pool hands out its slots from the end first here, so a
        // walk over the old arrays would show the old indices.
        for (int i = 0; i < 40; ++i)
            pool.allocate(nullptr, nullptr);
        for (u32 index = 0; index < 37; ++index)
            pool.free(pool.at(static_cast<u16>(index))->handle());
    };
    pool.update(8, 0, 10);
    updateHook() = nullptr;
    ASSERT_EQ(updateTrace().size(), 3u);
    EXPECT_EQ(updateTrace()[0].second, 0u);
    EXPECT_EQ(updateTrace()[1].second, pool.idPool().idAt(1));
    EXPECT_EQ(updateTrace()[2].second, pool.idPool().idAt(2));
    EXPECT_GE(updateTrace()[1].second, 37u);
    EXPECT_GE(updateTrace()[2].second, 37u);
}

// The update walks the dense list in its order, whether the list still
// stands in slot order or frees have reordered it, before the walk or
// during it (a free swaps the last of the list into the gap).
TEST(ComponentPool, UpdatesFollowTheDenseListInEveryOrder) {
    registerTestTypes();
    struct Case {
        const char* name;
        // Slots freed, and slots made inactive, before the walk.
        std::vector<u16> freedBefore;
        std::vector<u16> inactive;
        // The slot freed by the update of the n-th visited component (from
        // 1; 0: none).
        u32 freeingVisit;
        u16 freedDuring;
        u32 first, end;
        std::vector<u16> visited;
    };
    const std::vector<Case> cases = {
        {"in slot order", {}, {}, 0, 0, 0, 6, {0, 1, 2, 3, 4, 5}},
        {"part of it", {}, {}, 0, 0, 2, 4, {2, 3}},
        {"the last freed", {5}, {}, 0, 0, 0, 6, {0, 1, 2, 3, 4}},
        {"one in the middle freed", {1}, {}, 0, 0, 0, 6, {0, 5, 2, 3, 4}},
        {"reordered, part of it", {0}, {}, 0, 0, 0, 2, {5, 1}},
        {"inactive ones skipped", {}, {2, 4}, 0, 0, 0, 6, {0, 1, 3, 5}},
        {"an update frees a later one", {}, {}, 2, 3, 0, 6, {0, 1, 2, 5, 4}},
        {"an update frees itself", {}, {}, 2, 1, 0, 6, {0, 1, 2, 3, 4}},
        {"an update frees an earlier one", {}, {}, 3, 0, 0, 6, {0, 1, 2, 3, 4}},
        {"an update frees the last", {}, {}, 1, 5, 0, 6, {0, 1, 2, 3, 4}},
        {"reordered, then an update frees a later one", {1}, {}, 1, 3, 0, 6, {0, 5, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentPool<TestAlpha> pool;
        pool.init(6);
        std::vector<PoolHandle> handles;
        for (int i = 0; i < 6; ++i)
            handles.push_back(pool.allocate(nullptr, nullptr)->handle());
        for (u16 slot : c.freedBefore)
            pool.free(handles[slot]);
        for (u16 slot : c.inactive)
            pool.get(handles[slot])->setActive(false);
        u32 visits = 0;
        updateHook() = [&] {
            if (++visits == c.freeingVisit)
                pool.free(handles[c.freedDuring]);
        };
        updateTrace().clear();
        pool.update(8, c.first, c.end);
        updateHook() = nullptr;
        std::vector<u16> visited;
        for (const auto& entry : updateTrace())
            visited.push_back(entry.second);
        EXPECT_EQ(visited, c.visited);
    }
}

TEST(ComponentPool, DoubleAndStaleFreesAreHarmless) {
    registerTestTypes();
    ComponentPool<TestAlpha> pool;
    pool.init(3);
    TestAlpha* a = pool.allocate(nullptr, nullptr);
    TestAlpha* b = pool.allocate(nullptr, nullptr);
    const PoolHandle aHandle = a->handle();
    pool.free(aHandle);
    pool.free(aHandle);
    EXPECT_EQ(pool.idPool().usedCount(), 1u);
    EXPECT_EQ(b->state(), 1u);

    // The slot of a goes to the next allocation; the old handle must not
    // free the new occupant.
    TestAlpha* next = pool.allocate(nullptr, nullptr);
    ASSERT_EQ(next, a);
    pool.free(aHandle);
    EXPECT_EQ(next->state(), 1u);
    EXPECT_EQ(pool.idPool().usedCount(), 2u);
    // Two more allocations: the pool hands out its one free slot, then is full.
    EXPECT_NE(pool.allocate(nullptr, nullptr), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(pool.allocate(nullptr, nullptr), nullptr);
    testing::internal::GetCapturedStderr();
}

TEST(ComponentPool, HighWaterSurvivesInit) {
    registerTestTypes();
    ComponentPool<TestAlpha> pool;
    pool.init(4);
    for (int i = 0; i < 3; ++i)
        pool.allocate(nullptr, nullptr);
    pool.init(8);
    EXPECT_EQ(pool.idPool().usedCount(), 0u);
    EXPECT_EQ(pool.idPool().highWater(), 3u);
    pool.allocate(nullptr, nullptr);
    EXPECT_EQ(pool.idPool().highWater(), 3u);
}

TEST(ComponentPool, DefsAndListings) {
    registerTestTypes();
    ComponentPool<TestBeta> pool;
    EXPECT_TRUE(pool.getAll().empty());
    pool.init(2);
    EXPECT_TRUE(pool.getAll().empty());

    std::unique_ptr<Component::Def> defaults(pool.createDef(nullptr));
    auto* typed = dynamic_cast<TestBeta::Def*>(defaults.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->weight, 2.0f);
    EXPECT_EQ(typed->speed, 1.0f);
    EXPECT_TRUE(typed->active);

    typed->weight = 5.0f;
    typed->speed = 3.0f;
    typed->name = Symbol("copy");
    std::unique_ptr<Component::Def> copy(pool.createDef(typed));
    auto* copied = dynamic_cast<TestBeta::Def*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->weight, 5.0f);
    EXPECT_EQ(copied->speed, 3.0f);
    EXPECT_EQ(copied->name, Symbol("copy"));

    std::vector<Component*> out(1, nullptr);
    pool.allocate(nullptr, nullptr);
    pool.appendAll(out);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], nullptr);
}
