/*
 * Exercises the process-wide component registry from type registration through lookups, pools and
 * phased updates to shutdown. Each test first calls registerTestTypes() and looks type ids up by
 * name, because the ids depend on what was registered earlier. Registry, pools and the shared
 * updateTrace() outlive a test, so tests refill the pools they use and clear the trace before they
 * measure. Steps that would spoil the registry for later tests run in the forked child of a death
 * test, which reports its result through the exit code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "componentsystem/StartupCallbacks.h"
#include "componentsystem/TestComponents.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

// One parsed registration line; the abstract flag records which of the two wordings matched, to be
// compared with what the registry says about the id.
struct Announcement {
    int id;
    std::string name;
    bool abstract;
};

// Parses the "registered type %d (%s)" and "registered abstract type %d (%s)"
// lines; other output is skipped.
std::vector<Announcement> parseAnnouncements(const std::string& output) {
    std::vector<Announcement> out;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // The field width of 255 in the patterns leaves room for the terminating null. A longer
        // name would be cut, and the line would then fail the comparison with its rebuilt form.
        char name[256] = {};
        int id = -1;
        // sscanf reports two conversions without looking at what follows the name, so the line is
        // rebuilt from the parsed values and compared whole. "registered type 12 (TestAlpha)
        // again" converts fine but is rejected by that comparison.
        if (std::sscanf(line.c_str(), "registered abstract type %d (%255[^)])", &id, name) == 2 &&
            line == "registered abstract type " + std::to_string(id) + " (" + name + ")")
            out.push_back({id, name, true});
        else if (std::sscanf(line.c_str(), "registered type %d (%255[^)])", &id, name) == 2 &&
                 line == "registered type " + std::to_string(id) + " (" + name + ")")
            out.push_back({id, name, false});
    }
    return out;
}

// An unknown name gives ComponentType::noId, so comparing two ids from here says little unless the
// names are known to be registered.
u32 managedIdOf(const char* name) { return ComponentManager::typeIdOrNone(Symbol(name)); }

// Gives the type's pool a fresh set of `count` live components.
template <class C> std::vector<C*> freshComponents(u32 capacity, u32 count) {
    // init() empties the pool, so component pointers from before the call must not be used again.
    // The tests rely on allocation filling slots 0, 1, 2 and so on, since the trace names
    // components by slot index. Callers keep count within capacity.
    C::pool()->init(capacity);
    std::vector<C*> out;
    for (u32 i = 0; i < count; ++i)
        out.push_back(C::pool()->allocate(nullptr, nullptr));
    return out;
}

} // namespace

TEST(ComponentManager, RegistrationAnnouncesEveryTypeOnceInIdOrder) {
    registerTestTypes();
    const std::string& output = registrationOutput();
    if (output.empty())
        GTEST_SKIP() << "another part of the test program ran the init list first (run the test on its own)";
    // Types may have been registered before the test types were. With 3 of them, the first
    // announced line must carry id 3 and the line at index i must carry 3 + i.
    const u32 before = typesBeforeRegistration();

    const std::vector<Announcement> lines = parseAnnouncements(output);
    ASSERT_EQ(lines.size(), ComponentManager::typeCount() - before);
    std::map<std::string, int> seen;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Ids follow the order of the lines, one after the other.
        EXPECT_EQ(lines[i].id, static_cast<int>(before + i));
        // The announced id and abstract flag are checked against the registry itself, so a line
        // that looks right but disagrees with the stored type fails.
        EXPECT_EQ(static_cast<u32>(lines[i].id), managedIdOf(lines[i].name.c_str())) << lines[i].name;
        EXPECT_EQ(lines[i].abstract, ComponentManager::isAbstract(static_cast<u32>(lines[i].id))) << lines[i].name;
        // Names are counted because the number of lines alone can't tell a type announced twice
        // from a complete list when another one is missing.
        ++seen[lines[i].name];
    }
    for (const auto& entry : seen)
        EXPECT_EQ(entry.second, 1) << entry.first;
    for (const char* name : {"TestAlpha", "TestBeta", "TestCircle", "TestSpread", "TestSprite", "Random"})
        EXPECT_EQ(seen.count(name), 1u) << name;
    for (const char* name : {"TestShape", "Spatial2d", "RenderBase2D"}) {
        // Asserted before the id is used, as an unregistered name would pass noId to isAbstract().
        ASSERT_EQ(seen.count(name), 1u) << name;
        EXPECT_TRUE(ComponentManager::isAbstract(managedIdOf(name))) << name;
    }
    // The classes of one source file register in the order they are written.
    EXPECT_EQ(managedIdOf("TestBeta"), managedIdOf("TestAlpha") + 1);
    // Only the distances are fixed, not the ids: with TestAlpha at 10, TestBeta is 11, TestShape
    // 12 and TestSprite 15. Adding or moving a class between them in their source file changes
    // these numbers.
    EXPECT_EQ(managedIdOf("TestShape"), managedIdOf("TestAlpha") + 2);
    EXPECT_EQ(managedIdOf("TestSprite"), managedIdOf("TestAlpha") + 5);
}

TEST(ComponentManager, RegistrationCallbackIsQueuedOnce) {
    registerTestTypes();
    const u32 pending = pendingInitCallbacks();
    const u32 types = ComponentManager::typeCount();
    // A repeated call still returns true but must leave the queue length as it was.
    EXPECT_TRUE(TestAlpha::registerComponentTypeOnce());
    EXPECT_TRUE(TestAlpha::registerComponentTypeOnce());
    EXPECT_EQ(pendingInitCallbacks(), pending);
    // Running the init list once more must not register the types a second time.
    runInitCallbacks();
    EXPECT_EQ(ComponentManager::typeCount(), types);
    int named = 0;
    // The table is searched by name, which would show a duplicate record directly.
    for (const TypeEntry& entry : ComponentManager::typeTable())
        named += entry.type->name == Symbol("TestAlpha") ? 1 : 0;
    EXPECT_EQ(named, 1);
}

TEST(ComponentManager, TypeRecordsAndHierarchy) {
    registerTestTypes();
    const u32 alpha = managedIdOf("TestAlpha");
    const u32 beta = managedIdOf("TestBeta");
    const u32 shape = managedIdOf("TestShape");
    const u32 circle = managedIdOf("TestCircle");
    const u32 sprite = managedIdOf("TestSprite");
    const u32 spatial = managedIdOf("Spatial2d");
    const u32 render = managedIdOf("RenderBase2D");

    EXPECT_EQ(ComponentManager::getType(beta), &TestBeta::s_componentType);
    EXPECT_EQ(TestBeta::s_componentType.parentName, Symbol("TestAlpha"));
    EXPECT_EQ(TestBeta::s_componentType.parentId, alpha);
    // TestAlpha is the top of its recorded chain: the parent name is empty and the parent id is
    // noId, although Component's properties are still found for it through the lookups tested
    // below.
    EXPECT_TRUE(TestAlpha::s_componentType.parentName.empty());
    EXPECT_EQ(TestAlpha::s_componentType.parentId, ComponentType::noId);
    EXPECT_EQ(TestSprite::s_componentType.parentId, render);
    EXPECT_EQ(ComponentManager::getTypeName(circle), Symbol("TestCircle"));
    // Ids run up to typeCount() - 1, so typeCount() is the first id out of range. The lookups
    // answer it with an empty name, null or false.
    EXPECT_TRUE(ComponentManager::getTypeName(ComponentManager::typeCount()).empty());
    EXPECT_EQ(ComponentManager::getType(ComponentManager::typeCount()), nullptr);

    EXPECT_EQ(ComponentManager::findType(Symbol()), nullptr);
    EXPECT_EQ(ComponentManager::findType(Symbol("NoSuchComponent")), nullptr);
    EXPECT_EQ(managedIdOf("NoSuchComponent"), ComponentType::noId);
    EXPECT_FALSE(ComponentManager::isRegisteredType(Symbol("NoSuchComponent")));
    EXPECT_TRUE(ComponentManager::isRegisteredType(Symbol("TestCircle")));
    EXPECT_TRUE(ComponentManager::isAbstract(shape));
    EXPECT_FALSE(ComponentManager::isAbstract(circle));
    EXPECT_FALSE(ComponentManager::isAbstract(ComponentManager::typeCount()));
    // An abstract type has no pool, so code that goes from a type id to a pool has to expect null.
    EXPECT_EQ(ComponentManager::getPool(shape), nullptr);

    // The flag includeSelf matters only where type and base are the same: alpha against alpha is
    // false without it and true with it. It doesn't turn the relation round, which the render
    // against sprite row checks.
    struct Case {
        u32 type, base;
        bool includeSelf, expected;
    };
    const Case cases[] = {
        {beta, alpha, false, true},   {alpha, beta, false, false}, {alpha, alpha, false, false},
        {alpha, alpha, true, true},   {circle, shape, false, true}, {sprite, spatial, false, true},
        {sprite, render, false, true}, {render, sprite, true, false}, {circle, alpha, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComponentManager::isSubtypeOf(c.type, c.base, c.includeSelf), c.expected)
            << ComponentManager::getTypeName(c.type).c_str() << " / " << ComponentManager::getTypeName(c.base).c_str();

    EXPECT_TRUE(ComponentManager::isDirectSubtype(Symbol("TestBeta"), Symbol("TestAlpha"), false));
    // Spatial2d is an ancestor of TestSprite, as the table above confirms, but RenderBase2D stands
    // between them, so the direct test fails.
    EXPECT_FALSE(ComponentManager::isDirectSubtype(Symbol("TestSprite"), Symbol("Spatial2d"), false));
    EXPECT_FALSE(ComponentManager::isDirectSubtype(Symbol("TestAlpha"), Symbol("TestAlpha"), false));
    EXPECT_TRUE(ComponentManager::isDirectSubtype(Symbol("TestAlpha"), Symbol("TestAlpha"), true));
    // Neither name leads to a type. Two failed lookups must not count as the same type, even with
    // the self flag set.
    EXPECT_FALSE(ComponentManager::isDirectSubtype(Symbol("NoSuchComponent"), Symbol(), true));

    // Only concrete renderers are refreshed each frame.
    std::vector<u32> renderIds;
    for (const TypeEntry& entry : ComponentManager::renderTypes())
        renderIds.push_back(entry.type->id);
    EXPECT_NE(std::find(renderIds.begin(), renderIds.end(), sprite), renderIds.end());
    EXPECT_EQ(std::find(renderIds.begin(), renderIds.end(), render), renderIds.end());
    EXPECT_EQ(std::find(renderIds.begin(), renderIds.end(), alpha), renderIds.end());
    // Running init again rebuilds the same table.
    const std::size_t renderCount = ComponentManager::renderTypes().size();
    // init() has to rebuild the list of render types rather than append to it, or the renderers
    // would be listed twice.
    ComponentManager::init();
    EXPECT_EQ(ComponentManager::renderTypes().size(), renderCount);
}

TEST(ComponentManager, PhaseMaskFilesEveryBit) {
    registerTestTypes();
    const u32 alpha = managedIdOf("TestAlpha");
    std::vector<i32> phases;
    // The phase table is keyed by phase and holds entries of many types, so TestAlpha's are picked
    // out by type id. A type registered for two phase bits must show up once under each.
    for (const auto& entry : ComponentManager::phaseTable())
        if (entry.second.typeId == alpha)
            phases.push_back(entry.first);
    EXPECT_EQ(phases, (std::vector<i32>{8, 8192}));

    // Components left by earlier tests would add entries to the trace, so these pools are emptied
    // first.
    TestSpread::pool()->init(4);
    TestCircle::pool()->init(4);
    std::vector<TestAlpha*> live = freshComponents<TestAlpha>(4, 2);
    // Only the exact type's pool runs: TestBeta derives from TestAlpha but
    // registered no phases.
    freshComponents<TestBeta>(4, 1);
    updateTrace().clear();
    ComponentManager::update(8);
    // TestAlpha isn't registered for phase 16, so this call must leave no entry between those of 8
    // and 8192.
    ComponentManager::update(16);
    ComponentManager::update(8192);
    using Entry = std::pair<u32, u16>;
    EXPECT_EQ(updateTrace(), (std::vector<Entry>{{8, 0}, {8, 1}, {8192, 0}, {8192, 1}}));

    // Inactive components are skipped; free pools are skipped entirely.
    live[0]->setActive(false);
    updateTrace().clear();
    ComponentManager::update(8);
    EXPECT_EQ(updateTrace(), (std::vector<Entry>{{8, 1}}));
    TestAlpha::pool()->init(4);
    updateTrace().clear();
    ComponentManager::update(8);
    EXPECT_TRUE(updateTrace().empty());
}

TEST(ComponentManager, SpreadsAPoolOverFixedSteps) {
    registerTestTypes();
    const u32 spread = managedIdOf("TestSpread");
    // A fixed step is 1/180 s here, so a period of 1/60 s covers three steps. Ten components don't
    // divide evenly by three and are visited as 3, 3 and 4, after which the fourth step begins
    // again at slot 0.
    ComponentManager::setUpdatePeriod(spread, 8, 1.0f / 60.0f);
    ComponentManager::initPools();  // restarts every spread at position 0 and empties TestAlpha's pool
    // The pool is filled after initPools(), which would otherwise empty it again.
    freshComponents<TestSpread>(16, 10);

    // Runs phase 8 once and returns the visited slots in order. A trace entry holds the phase and
    // the slot but not the type, so TestAlpha's pool, which also runs in phase 8, must be empty
    // for the result to be about TestSpread alone.
    auto step = [] {
        updateTrace().clear();
        ComponentManager::update(8);
        std::vector<u16> visited;
        for (const auto& entry : updateTrace())
            visited.push_back(entry.second);
        return visited;
    };
    EXPECT_EQ(step(), (std::vector<u16>{0, 1, 2}));
    EXPECT_EQ(step(), (std::vector<u16>{3, 4, 5}));
    EXPECT_EQ(step(), (std::vector<u16>{6, 7, 8, 9}));
    EXPECT_EQ(step(), (std::vector<u16>{0, 1, 2}));

    // A project load restarts the spread at the beginning of the list.
    ComponentManager::initPools();
    freshComponents<TestSpread>(16, 10);
    EXPECT_EQ(step(), (std::vector<u16>{0, 1, 2}));

    // A step whose share runs past the end of the list goes on at its start:
    // 20 components over 18 steps each get their update once a period.
    ComponentManager::setUpdatePeriod(spread, 8, 0.1f);
    ComponentManager::initPools();
    freshComponents<TestSpread>(32, 20);
    std::vector<int> updates(20, 0);
    // A period of 0.1 s is 18 steps, so this loop runs 540 steps or 30 periods. A step's average
    // share is 20 / 18, about 1.1 components, and so the wrap falls at changing places.
    for (int i = 0; i < 18 * 30; ++i)
        for (u16 index : step())
            if (index < updates.size())
                ++updates[index];
    for (size_t i = 0; i < updates.size(); ++i) {
        // Thirty visits are due in thirty periods. One more or less is allowed because the loop
        // may begin or end partway through a round of the list.
        EXPECT_GE(updates[i], 29) << "component " << i;
        EXPECT_LE(updates[i], 31) << "component " << i;
    }
    // The period belongs to the shared type entry, so it is set back to -1, which means an update
    // in every step.
    ComponentManager::setUpdatePeriod(spread, 8, -1.0f);
}

TEST(ComponentManager, PeriodsThatMeanEveryStep) {
    registerTestTypes();
    const u32 spread = managedIdOf("TestSpread");
    const u32 alpha = managedIdOf("TestAlpha");
    // TestAlpha also runs in phase 8 and would add to the count of ten.
    TestAlpha::pool()->init(4);
    // None of these can be spread: negative and zero ask for no period, 1/180 s is exactly one
    // step, and 0.005 s is shorter than one step, which lasts about 0.0056 s.
    const f32 periods[] = {-1.0f, 0.0f, 1.0f / 180.0f, 0.005f};
    for (f32 period : periods) {
        ComponentManager::setUpdatePeriod(spread, 8, period);
        freshComponents<TestSpread>(16, 10);
        for (int i = 0; i < 3; ++i) {
            updateTrace().clear();
            ComponentManager::update(8);
            EXPECT_EQ(updateTrace().size(), 10u) << "period " << period;
        }
    }
    ComponentManager::setUpdatePeriod(spread, 8, -1.0f);

    // A phase after the fixed steps can't be spread.
    ComponentManager::setUpdatePeriod(alpha, 8192, 1.0f);
    // Both of TestAlpha's entries are looked at, so the refused period must not have landed on
    // phase 8 either.
    for (const auto& entry : ComponentManager::phaseTable()) {
        if (entry.second.typeId == alpha) {
            EXPECT_EQ(entry.second.period, -1.0f) << entry.first;
        }
    }
    freshComponents<TestAlpha>(8, 5);
    updateTrace().clear();
    ComponentManager::update(8192);
    // Had the period of one second been accepted, a single update would have visited only a share
    // of the five.
    EXPECT_EQ(updateTrace().size(), 5u);
}

TEST(ComponentManager, InitPoolsSizesFromExpectedCounts) {
    registerTestTypes();
    const u32 alpha = managedIdOf("TestAlpha");
    const u32 beta = managedIdOf("TestBeta");
    const u32 circle = managedIdOf("TestCircle");
    ComponentManager::setExpectedCount(alpha, 30);
    ComponentManager::setExpectedCount(beta, 70);
    ComponentManager::setExpectedCount(circle, 0);
    ComponentManager::setExpectedCount(managedIdOf("TestShape"), 500);  // abstract: ignored
    ComponentManager::initPools();
    // The capacities fit twice the expected count with a floor of 100: 30 gives 60 and is raised
    // to 100, 70 gives 140, and 0 ends at 100 as well.
    EXPECT_EQ(ComponentManager::getPool(alpha)->idPool().capacity(), 100u);
    EXPECT_EQ(ComponentManager::getPool(beta)->idPool().capacity(), 140u);
    EXPECT_EQ(ComponentManager::getPool(circle)->idPool().capacity(), 100u);
    // initPools() sizes a pool for the expected count but creates no components in it.
    EXPECT_EQ(ComponentManager::usedCount(beta), 0u);

    // Handles address 16-bit slots: a larger count can't make a larger pool.
    ComponentManager::setExpectedCount(circle, 40000);
    ComponentManager::initPools();
    // Twice 40000 would be 80000, which is more than 16 bits can address, so the capacity stops at
    // 65536.
    EXPECT_EQ(ComponentManager::getPool(circle)->idPool().capacity(), 65536u);
    // The count is reset and the pools are built again so that the largest possible pool isn't
    // kept for the tests that follow.
    ComponentManager::setExpectedCount(circle, 0);
    ComponentManager::initPools();
}

TEST(ComponentManager, ComponentsByHandleAndSearches) {
    registerTestTypes();
    const u32 alpha = managedIdOf("TestAlpha");
    const u32 beta = managedIdOf("TestBeta");
    const u32 circle = managedIdOf("TestCircle");
    // Emptied pools make the used counts and the pool search below depend only on the components
    // created here.
    TestAlpha::pool()->init(8);
    TestBeta::pool()->init(8);
    TestCircle::pool()->init(8);
    // The high-water mark outlives a pool's init (it measures the whole run).
    const u32 betaHighWater = ComponentManager::highWater(beta);

    Component* a = ComponentManager::createComponent(alpha, PoolHandle(), nullptr);
    Component* b = ComponentManager::createComponentByName(Symbol("TestBeta"), PoolHandle(), nullptr);
    Component* c = ComponentManager::createComponent(circle, PoolHandle(), nullptr);
    ASSERT_TRUE(a && b && c);
    // An abstract type and an unknown name both give null instead of a component, so callers have
    // to check the result.
    EXPECT_EQ(ComponentManager::createComponent(managedIdOf("TestShape"), PoolHandle(), nullptr), nullptr);
    EXPECT_EQ(ComponentManager::createComponentByName(Symbol("NoSuchComponent"), PoolHandle(), nullptr), nullptr);
    b->setName(Symbol("second"));

    EXPECT_EQ(b->handle().typeId(), beta);
    EXPECT_EQ(ComponentManager::getComponent(b->handle()), b);
    EXPECT_EQ(ComponentManager::getComponentIfValid(beta, b->handle()), b);
    EXPECT_TRUE(ComponentManager::isValidHandle(Symbol("TestBeta"), b->handle()));

    // The order matters: b, of the derived type, stands before a. An exact search for TestAlpha
    // has to pass over b and return a, while the base type search stops at b.
    const std::vector<Component*> list = {c, b, a};
    EXPECT_EQ(ComponentManager::findComponent(alpha, list), a);
    EXPECT_EQ(ComponentManager::findComponentOfBaseType(alpha, list), b);
    EXPECT_EQ(ComponentManager::findComponentByTypeName(Symbol("TestAlpha"), list), a);
    EXPECT_EQ(ComponentManager::findComponentByTypeName(Symbol(), list), nullptr);
    EXPECT_EQ(ComponentManager::findComponentByName(Symbol("second"), list), b);
    // An empty name finds nothing, although a and c were given no name here.
    EXPECT_EQ(ComponentManager::findComponentByName(Symbol(), list), nullptr);
    std::vector<Component*> found;
    ComponentManager::collectComponentsOfType(found, alpha, list);
    EXPECT_EQ(found, (std::vector<Component*>{a}));
    found.clear();
    ComponentManager::collectComponentsOfBaseType(found, alpha, list);
    EXPECT_EQ(found, (std::vector<Component*>{b, a}));

    found.clear();
    // This one reads the type's own pool rather than a list, and the derived b isn't in that pool.
    ComponentManager::getComponents(found, alpha);
    EXPECT_EQ(found, (std::vector<Component*>{a}));
    ComponentManager::setAllActive(alpha, false);
    // State 2 is what a deactivated component reports; a newly created one reports 1, as checked
    // at the end of the test.
    EXPECT_EQ(a->state(), 2u);

    // The handle is copied while b is alive, because b points at a freed slot after the next call.
    const PoolHandle stale = b->handle();
    ComponentManager::destroyComponent(beta, stale);
    EXPECT_EQ(ComponentManager::usedCount(beta), 0u);
    // Destroying a component lowers the used count but not the high-water mark, which may already
    // be above 1 from earlier tests.
    EXPECT_EQ(ComponentManager::highWater(beta), std::max(1u, betaHighWater));
    Component* again = ComponentManager::createComponent(beta, PoolHandle(), nullptr);
    // The pool hands out the freed slot again, so the stale handle now points at an occupied slot.
    // Without that, the checks below would pass merely because the slot was empty.
    EXPECT_EQ(again, b);
    EXPECT_EQ(ComponentManager::getComponentIfValid(beta, stale), nullptr);
    EXPECT_FALSE(ComponentManager::isValidHandle(Symbol("TestBeta"), stale));
    // Freeing through the stale handle leaves the slot's new occupant alone.
    ComponentManager::freeByHandle(Symbol("TestBeta"), stale);
    EXPECT_EQ(ComponentManager::usedCount(beta), 1u);
    EXPECT_EQ(again->state(), 1u);
}

TEST(ComponentManager, DefPropertiesListBaseFirstThenTypeThenAncestors) {
    registerTestTypes();
    std::vector<PropertyBase*> list;
    // Definition properties start with Component's, then go from the type up through its
    // ancestors. defOnly is listed here although a search by name doesn't find it.
    ComponentManager::getDefProperties(list, Symbol("TestBeta"));
    std::vector<std::string> paths;
    for (const PropertyBase* property : list)
        paths.push_back(property->path.c_str());
    EXPECT_EQ(paths, (std::vector<std::string>{"Component::Def.name", "Component::Def.active", "TestBeta::Def.weight",
                                               "TestAlpha::Def.speed", "TestAlpha::Def.secret",
                                               "TestAlpha::Def.offset", "TestAlpha::Def.defOnly"}));

    list.clear();
    paths.clear();
    // The live list runs the other way at the end: Component's properties come last. It has no
    // defOnly, since that one exists only in the Def.
    ComponentManager::getProperties(list, Symbol("TestBeta"));
    for (const PropertyBase* property : list)
        paths.push_back(property->path.c_str());
    EXPECT_EQ(paths, (std::vector<std::string>{"TestBeta.weight", "TestAlpha.speed", "TestAlpha.secret",
                                               "TestAlpha.offset", "Component.name", "Component.active"}));

    list.clear();
    ComponentManager::getDefProperties(list, Symbol("NoSuchComponent"));
    // An unknown type gets nothing at all, not even the properties that Component would
    // contribute.
    EXPECT_TRUE(list.empty());
}

TEST(ComponentManager, FindPropertyWalksAncestorsThenComponent) {
    registerTestTypes();
    // A null result becomes the text "null", so a failed lookup shows as an ordinary mismatch
    // instead of a crash.
    auto pathOf = [](const PropertyBase* property) { return std::string(property ? property->path.c_str() : "null"); };
    const Symbol beta("TestBeta");
    EXPECT_EQ(pathOf(ComponentManager::findProperty(beta, "weight")), "TestBeta.weight");
    EXPECT_EQ(pathOf(ComponentManager::findProperty(beta, "speed")), "TestAlpha.speed");
    EXPECT_EQ(pathOf(ComponentManager::findProperty(beta, "active")), "Component.active");
    EXPECT_EQ(pathOf(ComponentManager::findProperty(beta, "missing")), "null");
    EXPECT_EQ(pathOf(ComponentManager::findProperty(Symbol("NoSuchComponent"), "active")), "null");

    EXPECT_EQ(pathOf(ComponentManager::findDefProperty(beta, "speed")), "TestAlpha::Def.speed");
    EXPECT_EQ(pathOf(ComponentManager::findDefProperty(beta, "name")), "Component::Def.name");
    // A Def property without a live twin is never found by name.
    EXPECT_EQ(pathOf(ComponentManager::findDefProperty(beta, "defOnly")), "null");
    // TestCircle isn't derived from TestAlpha, so the search along its bases never reaches speed.
    EXPECT_EQ(pathOf(ComponentManager::findDefProperty(Symbol("TestCircle"), "speed")), "null");
}

// A type's definition property is looked up along its bases once per pair
// of names, but what was found follows the registry and the type names: a
// property registered since, the registry cleared (its properties freed) and
// the type names forgotten each show in the next lookup. Clearing and
// shutting down can't be undone within a process: it runs in a forked child.
TEST(ComponentManagerDeathTest, FoundDefPropertiesFollowTheRegistryAndTheTypeNames) {
    // Registration happens before the fork, so the child starts with the types in place. Inside
    // it, ok gathers the result of each step and decides between exit code 0 and 1. The order is
    // deliberate: names are looked up before each change so that a remembered answer, found or
    // not, would show as stale afterwards.
    registerTestTypes();
    EXPECT_EXIT(
        {
            auto pathOf = [](const PropertyBase* property) {
                return std::string(property ? property->path.c_str() : "null");
            };
            const Symbol beta("TestBeta");
            PropertyManager& pm = PropertyManager::instance();
            bool ok = pathOf(ComponentManager::findDefProperty(beta, "defOnly")) == "null" &&
                      pathOf(ComponentManager::findDefProperty(beta, "speed")) == "TestAlpha::Def.speed";
            // A live twin registered now makes the Def property found.
            pm.registerProperty(
                new Property<TestAlpha, i32>(ValueType::I32, "TestAlpha", "defOnly", "", true, &TestAlpha::secret, 0));
            ok = ok && pathOf(ComponentManager::findDefProperty(beta, "defOnly")) == "TestAlpha::Def.defOnly";
            pm.clear();
            ok = ok && pathOf(ComponentManager::findDefProperty(beta, "speed")) == "null";
            TestAlpha::registerProperties();
            ok = ok && pathOf(ComponentManager::findDefProperty(beta, "speed")) == "TestAlpha::Def.speed";
            // A type entered since under a name that found nothing.
            const Symbol late("TestAlphaAbstractLate");
            ok = ok && pathOf(ComponentManager::findDefProperty(late, "speed")) == "null";
            static ComponentType lateType("TestAlphaAbstractLate", &TestAlpha::s_componentType);
            ComponentManager::registerAbstractType(lateType);
            ok = ok && pathOf(ComponentManager::findDefProperty(late, "speed")) == "TestAlpha::Def.speed";
            ok = ok && pathOf(ComponentManager::findDefProperty(beta, "speed")) == "TestAlpha::Def.speed";
            ComponentManager::shutdown();
            ok = ok && pathOf(ComponentManager::findDefProperty(beta, "speed")) == "null";
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Shutdown can't be undone within a process: it runs in a forked child.
TEST(ComponentManagerDeathTest, ShutdownDeletesPoolsAndForgetsNames) {
    registerTestTypes();
    // Two components are alive so that shutdown has to delete a pool that is in use.
    freshComponents<TestAlpha>(4, 2);
    // Taken before the shutdown because typeCount() must stay the same even though names, phases
    // and pools are gone.
    const u32 types = ComponentManager::typeCount();
    EXPECT_EXIT(
        {
            ComponentManager::shutdown();
            const bool ok = TestAlpha::pool() == nullptr && ComponentManager::getPool(managedIdOf("TestAlpha")) == nullptr &&
                            ComponentManager::findType(Symbol("TestAlpha")) == nullptr &&
                            ComponentManager::typesByName().empty() && ComponentManager::phaseTable().empty() &&
                            ComponentManager::renderTypes().empty() && ComponentManager::typeCount() == types;
            // Nothing is updated any more, and nothing crashes.
            ComponentManager::update(8);
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Phase 8 runs once before the late type exists, so anything the manager prepared for that phase
// on its first run has to take in the newcomer. initPools() has emptied the other pools, which
// means the two trace entries expected at the end can come only from the late type's pool. That
// pool is initialised before registration and filled after it.
TEST(ComponentManagerDeathTest, ATypeRegisteredAfterItsPhaseRanIsUpdatedFromThenOn) {
    registerTestTypes();
    // In a child: the late type stays registered for the rest of its process.
    EXPECT_EXIT(
        {
            ComponentManager::initPools();
            ComponentManager::update(8);
            static ComponentType late("TestAlphaLate", &Component::s_componentType);
            auto* pool = new ComponentPool<TestAlpha>();
            pool->init(4);
            ComponentManager::registerType(late, pool, 8);
            pool->allocate(nullptr, nullptr);
            pool->allocate(nullptr, nullptr);
            updateTrace().clear();
            ComponentManager::update(8);
            std::exit(updateTrace().size() == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
