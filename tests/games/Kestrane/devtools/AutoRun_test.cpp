// The unattended play-through over a small package of three single-player
// levels: every "roundStarts" schedules one level change, the flags choose
// restart, next (wrapping) or random, and a component released with a
// change pending leaves nothing behind that could run.
#include <gtest/gtest.h>

#include <string>
#include "Kestrane/devtools/AutoRun.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeTestSupport.h"
#include "core/SceneState.h"
#include "core/TulvarGame.h"
#include "core/gameManagement/GameDataFixture.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "core/tasks/TaskManager.h"
#include "resources/AnimationManager.h"
#include "resources/ForceGridResourceManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using TulvarGames::AutoRun;

// Everything here runs on the fake clock in now. It moves only when a test writes it, so due times
// are exact and no test sleeps.
class AutoRunTest : public GameDataFixture {
protected:
    void SetUp() override {
        GameDataFixture::SetUp();
        registerNodeTestTypes();
        now = 0.0;
        // The lambda captures the fixture itself, while TaskManager is a singleton that outlives
        // it. TearDown therefore has to put the time source back to nullptr, or the next task pass
        // would read a destroyed object.
        TaskManager::instance().setTimeSource([this] { return now; });
        ForceGridResourceManager::instance().setCurrentLevel("", "");
        AnimationManager::instance().setBundleFolders("", "");
        put("data/Kestrane/packages/master.package.xml",
            "<package friendlyName=\"Test\" startKind=\"Singleplayer\" startLevel=\"a\" levels=\"a,b,c\" />");
        for (const char* level : {"a", "b", "c"})
            put(std::string("data/Kestrane/levels/") + level + ".desc.xml",
                "<root><kind value=\"Singleplayer\" /><envs value=\"\" /></root>");
        // The package and level files have to be written before this call, and the game set before
        // the states start.
        PackageManager::loadAll();
        PackageManager::activateMasterPackage(false);
        GameStateManager::instance().setGame(&game);
        startGameStates();
    }
    void TearDown() override {
        stopGameStates();
        Node::destroyAll();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        EventManager::instance().clear();
        SceneState::setLoadState(SceneState::Loading);
        GameDataFixture::TearDown();
    }
    // An AutoRun in the running level.
    AutoRun* place(bool repeatLevel, bool everything, f32 duration) {
        // The settings are read before the component's stage is raised, so duration and flags are
        // in place when it starts up.
        Node* node = Node::create("autoRun", Symbol());
        auto* run = static_cast<AutoRun*>(node->addComponent(static_cast<u16>(AutoRun::s_componentType.id), nullptr));
        AutoRun::Def def;
        def.repeatLevel = repeatLevel;
        def.everything = everything;
        def.duration = duration;
        run->readDef(&def, true);
        node->raiseComponentStage(run);
        return run;
    }
    static void roundStarts() { EventManager::instance().sendKey(Symbol("roundStarts"), nullptr); }
    // Advances the task clock and runs one task pass; the level afterwards.
    std::string tasksAt(f64 time) {
        // time is an absolute clock value, not a step; callers that want a step pass now + 1.0.
        // Output is captured only around the update, because gtest allows one stdout capture at a
        // time.
        now = time;
        testing::internal::CaptureStdout();
        TaskManager::instance().update();
        testing::internal::GetCapturedStdout();
        return current();
    }
    static std::string current() { return GameStateManager::instance().stateMachine().getCurrentStateName().c_str(); }
    // The counter belongs to LevelState, not to the fixture, so tests compare it with a value
    // taken beforehand and never with a fixed number.
    static u32 loads() { return LevelState::loadCounter(); }

    f64 now = 0.0;
    PlainLevelGame game;
};

TEST_F(AutoRunTest, FlagsChooseTheNextLevel) {
    struct Row {
        const char* what;
        const char* startLevel;
        bool repeat, everything;
        const char* expected;
    } rows[] = {
        {"repeat wins over everything", "b", true, true, "Singleplayer.b"},
        {"everything goes on", "a", false, true, "Singleplayer.b"},
        {"everything wraps at the end", "c", false, true, "Singleplayer.a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testing::internal::CaptureStdout();
        GameStateManager::instance().requestLevel(Symbol("Singleplayer"), Symbol(row.startLevel));
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(current(), std::string("Singleplayer.") + row.startLevel);
        const u32 before = loads();
        place(row.repeat, row.everything, 2.0f);
        roundStarts();
        EXPECT_EQ(tasksAt(now + 1.0), std::string("Singleplayer.") + row.startLevel);
        EXPECT_EQ(loads(), before);
        EXPECT_EQ(tasksAt(now + 1.5), row.expected);
        // For the repeat row the state name is the same before and after, so only the load count
        // shows that the level was really restarted.
        EXPECT_EQ(loads(), before + 1);
    }
}

// With a duration of 0 the change is due in the very next pass, without moving the clock. The
// choice may be any level, even the current one, so the test checks the name's prefix and the load
// count.
TEST_F(AutoRunTest, RandomChoiceStaysInTheSinglePlayerLevels) {
    place(false, false, 0.0f);
    roundStarts();
    const u32 before = loads();
    const std::string level = tasksAt(now);
    EXPECT_EQ(loads(), before + 1);
    EXPECT_EQ(level.rfind("Singleplayer.", 0), 0u) << level;
}

TEST_F(AutoRunTest, TwoRoundStartsRequestTwoChangesAndTheLoadCancelsTheRest) {
    AutoRun* run = place(true, false, 1.0f);
    roundStarts();
    // The clock is moved without a task pass, so both changes are still pending: the first due at
    // 1.0, the second at 1.5.
    now += 0.5;
    roundStarts();
    EXPECT_EQ(2u, run->pendingCount());
    const u32 before = loads();
    // This pass releases the component, so run must not be used after it.
    tasksAt(1.0);
    // The first change unloaded the level and the component with it; the
    // second change died with the component instead of running on a
    // released object.
    EXPECT_EQ(loads(), before + 1);
    // 5.0 is well past 1.5, when the second change would have been due.
    tasksAt(5.0);
    EXPECT_EQ(loads(), before + 1);
}

// One event reaches both components, and each counts only its own change. At 1.0 just the first
// one is due; the second would follow at 1.5.
TEST_F(AutoRunTest, TwoComponentsEachRequestTheirChange) {
    AutoRun* first = place(true, false, 1.0f);
    AutoRun* second = place(true, false, 1.5f);
    roundStarts();
    EXPECT_EQ(1u, first->pendingCount());
    EXPECT_EQ(1u, second->pendingCount());
    const u32 before = loads();
    tasksAt(1.0);
    EXPECT_EQ(loads(), before + 1);
}

TEST_F(AutoRunTest, ReleasedWithAChangePendingNothingRuns) {
    AutoRun* run = place(true, false, 1.0f);
    roundStarts();
    Node* node = run->getNode();
    const u32 before = loads();
    // The node takes its component with it while the change is due at 1.0. The pass at 3.0 would
    // run it if the task had survived, and the load count would rise.
    Node::destroy(node, false);
    tasksAt(3.0);
    EXPECT_EQ(loads(), before);
}

} // namespace
} // namespace KestraneTest
