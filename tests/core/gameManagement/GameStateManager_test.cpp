// Game flow over a small package in a temporary data folder: the level
// states registered from the package, the start level loaded inside the
// start-up state's entry, the events and log lines of a level change, and
// level navigation.
#include <gtest/gtest.h>
#include "resources/AnimationManager.h"
#include "resources/ForceGridResourceManager.h"
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/ConfigurationManager.h"
#include "ui/tulved/window/GwenManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SceneManager.h"
#include "core/SavegameManager.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
#include "core/TulvarGame.h"
#include "core/NodeTestSupport.h"
#include "core/gameManagement/GameDataFixture.h"
#include "core/gameManagement/LevelState.h"
#include "components/rendering/BitmapFontLabel.h"
#include "componentsystem/ComponentManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "networking/ScriptedClient.h"
#include "platform/InputSignal.h"
#include "platform/Keys.h"
#include "platform/SFML/RenderContext.h"
#include "platform/System.h"
#include "ui/tulved/GUIManager.h"
#include "utils/Finder.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {
namespace {

using TUL::FixedSymbol;
using TUL::GameStateManager;
using TUL::Symbol;

// Events of a level change as "<name>" or "<name>:<payload>", where the
// payload is "manager", a state's name or "null".
std::vector<std::string>& eventTrace() {
    static std::vector<std::string> trace;
    return trace;
}

std::string payloadText(void* payload) {
    if (!payload) return "null";
    if (payload == &GameStateManager::instance()) return "manager";
    return static_cast<TUL::State*>(payload)->name.c_str();
}

template <int N>
void record(void* name, void* payload) {
    eventTrace().push_back(std::string(static_cast<const char*>(name)) + ":" + payloadText(payload));
}

// How the scene stands when "levelStarts" is sent: "state <load state>
// stage <the init stage of every node, when they agree> editor told <times
// the editor heard of a level change>".
std::vector<std::string>& startTrace() {
    static std::vector<std::string> trace;
    return trace;
}

void recordStart(void*, void*) {
    std::string stage = "none";
    for (TUL::Node* node : TUL::Node::rootNodes()) {
        const std::string own = std::to_string(node->initStage());
        stage = stage == "none" || stage == own ? own : "mixed";
    }
    startTrace().push_back("state " + std::to_string(TUL::SceneState::loadState()) + " stage " + stage +
                           " editor told " + std::to_string(TUL::GwenManager::instance().counts.levelChanges));
}

// Events are dropped by every unload: listen again once the old scene is gone.
void connectRecorders() {
    static const char* const names[] = {"onStartLevelK", "onStartLevelOne", "ChangeLevel", "levelStarts",
                                        "levelStartsSynced"};
    TUL::EventManager& events = TUL::EventManager::instance();
    for (const char* name : names) {
        TUL::Event* event = events.getEvent(Symbol(name));
        if (!event->isConnected(name)) event->connect(const_cast<char*>(name), &record<0>);
    }
    TUL::Event* starts = events.getEvent(Symbol("levelStarts"));
    if (!starts->isConnected(&startTrace())) starts->connect(&startTrace(), &recordStart);
}

// A plain level state that listens again after its scene is unloaded and,
// when asked, requests another level from inside its entry.
class RecordingLevel : public TUL::LevelState {
public:
    using LevelState::LevelState;
    void onEnter() override {
        LevelState::onEnter();
        if (!requestOnEntry.empty())
            GameStateManager::instance().requestLevel(Symbol("K"), Symbol(requestOnEntry.c_str()));
    }
    void onExit() override {
        LevelState::onExit();
        connectRecorders();
    }
    static inline std::string requestOnEntry;
};

class TestGame : public TUL::TulvarGame {
public:
    void setupNames() override {}
    void registerSymbols() override {}
    void registerTypes() override {}
    // No state for the kind "None", like a game without a class for it.
    TUL::LevelState* createLevelState(FixedSymbol name, FixedSymbol kind, TUL::u64 levelKey) override {
        levelKeys[name.c_str()] = levelKey;
        if (kind == FixedSymbol("None")) return nullptr;
        return new RecordingLevel(Symbol(name.c_str()), Symbol(kind.c_str()), {});
    }
    // The key each level's state was asked for with.
    std::map<std::string, TUL::u64> levelKeys;
};

class GameStateManagerTest : public GameDataFixture {
protected:
    void SetUp() override {
        GameDataFixture::SetUp();
        // The node and component properties the level files name.
        registerNodeTestTypes();
        eventTrace().clear();
        startTrace().clear();
        RecordingLevel::requestOnEntry.clear();
        TUL::LevelState::resetLoadCounter();
        TUL::ForceGridResourceManager::instance().setCurrentLevel("", "");
        TUL::AnimationManager::instance().setBundleFolders("", "");
        put("data/Kestrane/packages/master.package.xml",
            "<package friendlyName=\"Test\" startKind=\"K\" startLevel=\"a\" levels=\"a,b,c,solo,skip\" />");
        for (const char* level : {"a", "b", "c"})
            put(std::string("data/Kestrane/levels/") + level + ".desc.xml",
                "<root><kind value=\"K\" /><envs value=\"e\" /></root>");
        put("data/Kestrane/levels/solo.desc.xml", "<root><kind value=\"One\" /><envs value=\"\" /></root>");
        put("data/Kestrane/levels/skip.desc.xml", "<root><kind value=\"None\" /><envs value=\"\" /></root>");
        put("data/Kestrane/levels/b.objects.xml", "<root>\n\t<node name=\"bee\" />\n</root>\n");
        put("data/Kestrane/environments/e.objects.xml", "<root>\n\t<node name=\"shared\" />\n</root>\n");
        TUL::PackageManager::loadAll();
        TUL::PackageManager::activateMasterPackage(false);
        GameStateManager::instance().setGame(&game);
    }
    void TearDown() override {
        takeDownLevel();
        GameDataFixture::TearDown();
    }

    // Registers the states and enters the start-up state; the console text.
    std::string start() {
        return startGameStates([] { connectRecorders(); });
    }
    static std::string current() {
        return GameStateManager::instance().stateMachine().getCurrentStateName().c_str();
    }

    TestGame game;
};

TEST_F(GameStateManagerTest, StartUpRegistersTheLevelsAndLoadsTheStartLevel) {
    const std::string out = start();
    GameStateManager& states = GameStateManager::instance();

    // One registration per level (in the collection's order); the kind the
    // game makes no state for is logged but not registered.
    for (const char* name : {"K.a", "K.b", "K.c", "One.solo", "None.skip"}) {
        const std::string line = std::string("Registering level ") + name + "\n";
        const std::size_t at = out.find(line);
        EXPECT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.find(line, at + 1), std::string::npos) << out;
    }
    ASSERT_EQ(states.levels.size(), 4u);
    for (TUL::u32 i = 0; i < 4; ++i)
        EXPECT_EQ(states.getLevelState(states.levels[i])->levelIndex, i);
    EXPECT_EQ(states.getLevelState(Symbol("None.skip")), nullptr);

    EXPECT_EQ(current(), "K.a");
    EXPECT_EQ(eventTrace(), (std::vector<std::string>{"onStartLevelK:K.a", "ChangeLevel:manager", "levelStarts:null"}));
    // The load named the level and the package to the kinds with files of
    // their own.
    const std::string package = TUL::PackageManager::getActivePackageFolder().c_str();
    EXPECT_EQ(TUL::ForceGridResourceManager::instance().currentLevelName(), "K.a");
    EXPECT_EQ(TUL::ForceGridResourceManager::instance().activePackageFolder(), package);
    EXPECT_EQ(TUL::AnimationManager::instance().bundleWritePath(TUL::FixedSymbol("birds")),
              package + "animations/birds.xml");
    EXPECT_EQ(TUL::SceneState::loadState(), TUL::SceneState::Running);
    // The environment's node came with the level.
    ASSERT_EQ(TUL::Node::rootNodes().size(), 1u);
    EXPECT_STREQ(TUL::Node::rootNodes()[0]->name().c_str(), "shared");
    EXPECT_FALSE(TUL::Tulvar::instance().isPaused());
    const std::size_t loading = out.find("0: Loading level K.a of kind K\n");
    ASSERT_NE(loading, std::string::npos) << out;
    EXPECT_NE(out.find("------------- Loading took ", loading), std::string::npos) << out;

    // The next load counts on; a save-game user adds the synced start.
    eventTrace().clear();
    TUL::SavegameManager::instance().user = TUL::FixedSymbol("player");
    testing::internal::CaptureStdout();
    states.requestLevel(Symbol("K"), Symbol("b"));
    const std::string second = testing::internal::GetCapturedStdout();
    EXPECT_NE(second.find("1: Loading level K.b of kind K\n"), std::string::npos) << second;
    EXPECT_EQ(eventTrace(), (std::vector<std::string>{"onStartLevelK:K.b", "ChangeLevel:manager", "levelStarts:null",
                                                     "levelStartsSynced:null"}));
    EXPECT_EQ(TUL::Node::rootNodes().size(), 2u);
    EXPECT_TRUE(states.requestedLevel.empty());
}

TEST_F(GameStateManagerTest, NavigationRequestsTheExpectedLevel) {
    start();
    GameStateManager& states = GameStateManager::instance();
    // The collection's order decides the indices.
    const auto indexOf = [&](const char* name) {
        return states.getLevelState(Symbol(name))->levelIndex;
    };
    const TUL::u32 count = static_cast<TUL::u32>(states.levels.size());
    const std::vector<FixedSymbol>& kindK = states.levelsByKind[FixedSymbol("K")];
    ASSERT_EQ(kindK.size(), 3u);
    const std::string firstK = std::string("K.") + kindK.front().c_str();
    const std::string lastK = std::string("K.") + kindK.back().c_str();
    struct Row {
        const char* name;
        const char* from;  // the level current before the request
        std::function<void(GameStateManager&)> request;
        const char* expected;
    } rows[] = {
        {"restart with index 2", "K.c", [](GameStateManager& s) { s.restartLevel(); }, "K.c"},
        {"index past the last wraps", "K.c", [&](GameStateManager& s) { s.changeToLevelIndex(count + indexOf("K.a")); },
         "K.a"},
        {"index modulo the levels", "K.a",
         [&](GameStateManager& s) { s.changeToLevelIndex(2 * count + indexOf("K.c")); }, "K.c"},
        {"next after the kind's last", lastK.c_str(),
         [&](GameStateManager& s) { s.requestNextLevel(Symbol("K"), Symbol(kindK.back().c_str())); }, firstK.c_str()},
        {"next of a name the kind lacks", "K.b",
         [](GameStateManager& s) { s.requestNextLevel(Symbol("K"), Symbol("zz")); }, "K.b"},
        {"random of a kind with one level", "K.b",
         [](GameStateManager& s) { s.requestRandomLevel(Symbol("One"), false); }, "One.solo"},
        {"random never the same", "K.b", [](GameStateManager& s) { s.requestRandomLevel(Symbol("K"), false); }, "!K.b"},
        {"unregistered falls back to the start", "K.c",
         [](GameStateManager& s) { s.requestLevel(Symbol("K"), Symbol("nowhere")); }, "K.a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::internal::CaptureStdout();
        states.requestLevelChange(Symbol(row.from));
        ASSERT_EQ(current(), row.from);
        row.request(states);
        testing::internal::GetCapturedStdout();
        if (row.expected[0] == '!')
            EXPECT_NE(current(), row.expected + 1);
        else
            EXPECT_EQ(current(), row.expected);
        EXPECT_TRUE(states.requestedLevel.empty());
    }
}

TEST_F(GameStateManagerTest, RequestsDroppedWithoutHoldingTheManager) {
    start();
    GameStateManager& states = GameStateManager::instance();
    // A request made inside a level's entry is dropped: the entered level stays.
    RecordingLevel::requestOnEntry = "c";
    testing::internal::CaptureStdout();
    states.requestLevel(Symbol("K"), Symbol("b"));
    RecordingLevel::requestOnEntry.clear();
    // A name that is no state, and a start level that is none either.
    states.requestLevelChange(Symbol("K.nothing"));
    TUL::PackageManager::getActivePackage()->startLevel = FixedSymbol("gone");
    states.requestLevel(Symbol("K"), Symbol("nowhere"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(current(), "K.b");
    EXPECT_TRUE(states.requestedLevel.empty());
    // Later requests still work.
    testing::internal::CaptureStdout();
    states.requestLevel(Symbol("K"), Symbol("c"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(current(), "K.c");
}

TEST_F(GameStateManagerTest, ResettingTheStatesRegistersTheLevelsAgain) {
    start();
    GameStateManager& states = GameStateManager::instance();
    testing::internal::CaptureStdout();
    states.resetStates();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Registering level K.a\n"), std::string::npos) << out;
    // The level left was unloaded; no state is current until the game starts.
    EXPECT_EQ(states.stateMachine().current, nullptr);
    EXPECT_TRUE(TUL::Node::rootNodes().empty());
    EXPECT_FALSE(TUL::SceneManager::instance().isLevelLoaded());
}

// Quitting while the level loads stops after its configuration: no nodes,
// no start event, no load line.
TEST_F(GameStateManagerTest, AQuitDuringLoadingStopsAfterTheConfiguration) {
    GameStateManager& states = GameStateManager::instance();
    testing::internal::CaptureStdout();
    states.init();
    states.resetStates();
    connectRecorders();
    TUL::Tulvar::running = false;
    states.stateMachine().changeState(states.defaultState());
    TUL::Tulvar::running = true;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Loading level"), std::string::npos) << out;
    EXPECT_TRUE(eventTrace().empty());
    EXPECT_TRUE(TUL::Node::rootNodes().empty());
    EXPECT_EQ(TUL::SceneState::loadState(), TUL::SceneState::Loading);
}

TEST_F(GameStateManagerTest, PadButtonThreePausesOnlyOutsideMenus) {
    start();
    GameStateManager& states = GameStateManager::instance();
    states.addLevelState(FixedSymbol("m"), new RecordingLevel(Symbol("m"), Symbol("Menu"), {}));
    TUL::Tulvar& engine = TUL::Tulvar::instance();
    struct Row {
        const char* level;
        TUL::u32 button;
        bool enabled;
        bool pausedBefore;
        bool pausedAfter;
        TUL::i32 pad;
    } rows[] = {
        {"K.a", 3, true, false, true, 2},    {"K.a", 4, true, false, false, -1},
        {"K.a", 3, false, false, false, -1}, {"K.a", 3, true, true, true, -1},
        {"Menu.m", 3, true, false, false, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.level) + " button " + std::to_string(row.button));
        testing::internal::CaptureStdout();
        states.requestLevelChange(Symbol(row.level));
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(current(), row.level);
        // A level change leaves no pad pausing and the game running.
        EXPECT_EQ(states.pausingPad, -1);
        EXPECT_FALSE(states.padPauseEnabled);
        states.padPauseEnabled = row.enabled;
        engine.setPaused(row.pausedBefore);
        TUL::InputSignals::onPadButtonClicked.fire(2, row.button);
        EXPECT_EQ(engine.isPaused(), row.pausedAfter);
        EXPECT_EQ(states.pausingPad, row.pad);
        engine.setPaused(false);
    }
}

// A pad that leaves pauses the game once, outside menus, while pad pausing
// is on; it names no pad.
TEST_F(GameStateManagerTest, AnUnpluggedPadPausesOnlyOutsideMenus) {
    start();
    GameStateManager& states = GameStateManager::instance();
    states.addLevelState(FixedSymbol("m"), new RecordingLevel(Symbol("m"), Symbol("Menu"), {}));
    TUL::Tulvar& engine = TUL::Tulvar::instance();
    struct Row {
        const char* level;
        bool enabled;
        bool pausedAfter;
    } rows[] = {{"K.b", true, true}, {"K.a", false, false}, {"Menu.m", true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        testing::internal::CaptureStdout();
        states.requestLevelChange(Symbol(row.level));
        testing::internal::GetCapturedStdout();
        states.padPauseEnabled = row.enabled;
        states.pausingPad = 5;
        TUL::EventManager::instance().sendKey(Symbol("gamepadUnplugged"), nullptr);
        EXPECT_EQ(engine.isPaused(), row.pausedAfter);
        EXPECT_EQ(states.pausingPad, row.pausedAfter ? -1 : 5);
        engine.setPaused(false);
    }
}

// The first change leaves the editor alone; later ones switch it off and on
// around the load, and keep its camera only when the same level reloads.
TEST_F(GameStateManagerTest, TheEditorIsSwitchedOffAroundALaterChange) {
    TUL::GUIManager& editor = TUL::GUIManager::instance();
    editor.editorEnabled = true;
    start();
    EXPECT_TRUE(editor.editorEnabled);
    GameStateManager& states = GameStateManager::instance();
    TUL::Camera2D* camera = TUL::RenderManager::instance().directorsCamera();
    ASSERT_NE(camera, nullptr);
    camera->setPosition(TUL::V2f(5.0f, 6.0f));

    testing::internal::CaptureStdout();
    states.restartLevel();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(editor.editorEnabled);
    // The editor paused the game for editing: the change left it so.
    camera = TUL::RenderManager::instance().directorsCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->position, TUL::V2f(5.0f, 6.0f));

    testing::internal::CaptureStdout();
    states.requestLevel(Symbol("K"), Symbol("b"));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(editor.editorEnabled);
    camera = TUL::RenderManager::instance().directorsCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(camera->position, TUL::V2f(5.0f, 6.0f));
    editor.setEditorEnabled(false);
}

// Once the new level is loaded: the name search is empty, the editor has
// heard of the change, the scene is starting with every node at stage 4
// when "levelStarts" (then "levelStartsSynced") is sent, the hooks follow in
// their order (statistics, input, render, save games), and only after them
// is the first change over, the pad-unplug listener connected and the scene
// running.
TEST_F(GameStateManagerTest, ALevelStartsInTheOrderOfItsSteps) {
    GameStateManager& states = GameStateManager::instance();
    auto unplugHeard = [&] {
        return TUL::EventManager::instance().getEvent(Symbol("gamepadUnplugged"))->isConnected(&states);
    };
    auto wrap = [&](const char* name, std::function<void()> hook) {
        return [&, name, hook] {
            eventTrace().push_back(std::string(name) + ": state " + std::to_string(TUL::SceneState::loadState()) +
                                   (unplugHeard() ? ", unplug heard" : "") + (states.firstChange ? ", first" : ""));
            hook();
        };
    };
    const GameStateManager::LevelChangeHooks real = GameStateManager::defaultLevelChangeHooks();
    states.levelChangeHooks = {wrap("statistics", real.statistics), wrap("input", real.input),
                               wrap("render", real.render), wrap("savegames", real.savegames)};
    const TUL::u32 told = TUL::GwenManager::instance().counts.levelChanges;
    TUL::Finder::rebuild();
    ASSERT_FALSE(TUL::Finder::isIndexStale());

    struct Row {
        const char* name;
        bool synced;
        std::function<std::string()> change;
        std::vector<std::string> events;
    } rows[] = {
        {"first change", false, [&] { return start(); },
         {"onStartLevelK:K.a", "ChangeLevel:manager", "levelStarts:null", "statistics: state 2, first",
          "input: state 2, first", "render: state 2, first", "savegames: state 2, first"}},
        {"a later change, synced", true,
         [&] {
             testing::internal::CaptureStdout();
             states.requestLevel(Symbol("K"), Symbol("b"));
             return testing::internal::GetCapturedStdout();
         },
         {"onStartLevelK:K.b", "ChangeLevel:manager", "levelStarts:null", "levelStartsSynced:null",
          "statistics: state 2", "input: state 2", "render: state 2", "savegames: state 2"}},
    };
    TUL::u32 changes = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        eventTrace().clear();
        startTrace().clear();
        if (row.synced)
            TUL::SavegameManager::instance().user = FixedSymbol("player");
        const std::string out = row.change();
        TUL::SavegameManager::instance().user = FixedSymbol();
        ++changes;
        EXPECT_EQ(eventTrace(), row.events);
        EXPECT_EQ(startTrace(),
                  (std::vector<std::string>{"state 2 stage 4 editor told " + std::to_string(told + changes)}));
        EXPECT_TRUE(unplugHeard());
        EXPECT_FALSE(states.firstChange);
        EXPECT_EQ(states.pausingPad, -1);
        EXPECT_EQ(TUL::SceneState::loadState(), TUL::SceneState::Running);
        EXPECT_TRUE(TUL::Finder::isIndexStale());
        EXPECT_NE(out.find("------------- Loading took "), std::string::npos) << out;
        TUL::Finder::rebuild();
    }
}

// The game object is asked for each level's state with the level's key,
// under which the manager keeps the level's environments.
TEST_F(GameStateManagerTest, TheGameGetsEachLevelsKey) {
    start();
    GameStateManager& states = GameStateManager::instance();
    const struct Row {
        const char* level;
        const char* kind;
    } rows[] = {{"a", "K"}, {"b", "K"}, {"c", "K"}, {"solo", "One"}, {"skip", "None"}};
    ASSERT_EQ(game.levelKeys.size(), std::size(rows));
    std::set<TUL::u64> keys;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        ASSERT_EQ(game.levelKeys.count(row.level), 1u);
        const TUL::u64 key = game.levelKeys[row.level];
        EXPECT_NE(key, 0u);
        keys.insert(key);
        const FixedSymbol listed(std::string("env.") + row.level + "." + row.kind);
        EXPECT_EQ(states.getEnvironmentsOfKey(key), states.getEnvironments(listed));
    }
    EXPECT_EQ(keys.size(), std::size(rows));
    EXPECT_EQ(states.getEnvironmentsOfKey(game.levelKeys["a"]), std::vector<FixedSymbol>{FixedSymbol("e")});
    EXPECT_TRUE(states.getEnvironmentsOfKey(1u).empty());
}

// The deferred switch: its two settings (0 and false when absent), and the
// switch, which leaves "switchLevel" when switching on that event and
// changes the level at the next task update.
TEST_F(GameStateManagerTest, TheDeferredSwitchChangesAtTheNextTaskUpdate) {
    start();
    GameStateManager& states = GameStateManager::instance();
    EXPECT_EQ(states.levelSwitchFadeoutDuration(), 0.0f);
    EXPECT_FALSE(states.isSwitchOnEvent());

    TUL::ConfigurationManager& config = TUL::ConfigurationManager::instance();
    config.setValueText(config.addValue("fadeoutDuration", "levelSwitch", Symbol(), true, false), "0.5");
    config.setValueText(config.addValue("switchOnEvent", "levelSwitch", Symbol(), true, false), "true");
    EXPECT_EQ(states.levelSwitchFadeoutDuration(), 0.5f);
    EXPECT_TRUE(states.isSwitchOnEvent());

    TUL::Event* switchLevel = TUL::EventManager::instance().getEvent(Symbol("switchLevel"));
    switchLevel->connect(&states, [](void*, void*) {});
    states.requestedLevel = FixedSymbol("K.c");
    states.onSwitchLevel();
    EXPECT_FALSE(switchLevel->isConnected(&states));
    EXPECT_EQ(current(), "K.a");
    testing::internal::CaptureStdout();
    TUL::TaskManager::instance().update();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(current(), "K.c") << out;
    EXPECT_TRUE(states.requestedLevel.empty());
    EXPECT_EQ(TUL::SceneState::loadState(), TUL::SceneState::Running);
}

// A package the user can't edit (here the built-in master package) is not
// saved: the editor's dialog for an own copy opens, and no file is written.
TEST_F(GameStateManagerTest, SavingAPackageTheUserCantEditOpensTheCopyDialog) {
    start();
    ASSERT_TRUE(TUL::PackageManager::isMasterPackageActive());
    ASSERT_FALSE(TUL::PackageManager::getActivePackage()->editable);
    const TUL::u32 dialogs = TUL::GwenManager::instance().counts.newSceneDialogs;
    const std::size_t notices = TUL::GwenManager::instance().notifications.size();
    const std::string objects = read("data/Kestrane/levels/b.objects.xml");
    TUL::Node::create("added", Symbol("level"));
    TUL::Node::rebuildRootList();

    testing::internal::CaptureStdout();
    GameStateManager::instance().saveCurrentLevel();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(TUL::GwenManager::instance().counts.newSceneDialogs, dialogs + 1);
    EXPECT_EQ(TUL::GwenManager::instance().notifications.size(), notices);
    EXPECT_EQ(out.find("saving to"), std::string::npos) << out;
    EXPECT_FALSE(exists("data/Kestrane/levels/a.objects.xml"));
    EXPECT_FALSE(exists("data/Kestrane/project.objects.xml"));
    EXPECT_EQ(read("data/Kestrane/levels/b.objects.xml"), objects);
}

// Playlists: entries by index, past the end the game starts over; the
// random playlist takes five different levels, or all when there are fewer.
TEST_F(GameStateManagerTest, LevelSetsPlayTheirEntriesAndTheRandomPlaylistEnds) {
    start();
    GameStateManager& states = GameStateManager::instance();
    states.defineSet("tour", "Tour");
    states.addLevelToSet("c", "K", "", "tour");
    states.addLevelToSet("solo", "One", "", "tour");
    states.selectLevelSet(FixedSymbol("tour"));
    EXPECT_EQ(states.setEntryCount(), 2u);
    testing::internal::CaptureStdout();
    states.playFirstSetEntry();
    EXPECT_EQ(current(), "K.c");
    states.playNextSetEntry();
    EXPECT_EQ(current(), "One.solo");
    const TUL::u32 starts = states.startGameCount();
    states.playNextSetEntry();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(states.startGameCount(), starts + 1);
    EXPECT_EQ(current(), "K.a");

    // An unknown set is made empty by asking for its size.
    states.selectLevelSet(FixedSymbol("nowhere"));
    EXPECT_EQ(states.setEntryCount(), 0u);

    struct Row {
        int levels;
        std::size_t expected;
    } rows[] = {{3, 3}, {7, 5}, {0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.levels);
        states.defineSet("Multiplayer", "");
        for (int i = 0; i < row.levels; ++i) {
            const std::string name = "arena" + std::to_string(i);
            // Each level twice: doubles are one level.
            states.addLevelToSet(name.c_str(), "K", "", "Multiplayer");
            states.addLevelToSet(name.c_str(), "K", "", "Multiplayer");
        }
        states.buildRandomPlaylist();
        const auto& entries = states.levelCollection().sets[FixedSymbol("RANDOM")].entries;
        ASSERT_EQ(entries.size(), row.expected);
        for (std::size_t i = 0; i < entries.size(); ++i)
            for (std::size_t j = i + 1; j < entries.size(); ++j)
                EXPECT_NE(entries[i].name, entries[j].name);
    }
}

TEST_F(GameStateManagerTest, AHintIsChosenOncePerLevelChange) {
    put("data/Kestrane/configuration/hints.xml",
        "<root><hint kind=\"K\" hint=\"one\" /><hint kind=\"K\" hint=\"two\" /><hint kind=\"K\" hint=\"three\" "
        "/></root>");
    start();
    GameStateManager& states = GameStateManager::instance();
    const Symbol first = states.getHint(Symbol("K"));
    EXPECT_FALSE(first.empty());
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(states.getHint(Symbol("K")), first);
    EXPECT_TRUE(states.getHint(Symbol("Nothing")) == first);
    testing::internal::CaptureStdout();
    states.restartLevel();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(states.needNewHint);
    EXPECT_TRUE(states.getHint(Symbol("Nothing")).empty());
}

// Developer keys: pausing in every mode; time scale, debug views, restart
// only while no save-game user is set.
TEST_F(GameStateManagerTest, DeveloperKeysActOnlyWhereTheyMay) {
    start();
    TUL::Tulvar& engine = TUL::Tulvar::instance();
    auto press = [](TUL::u32 key, bool alt, bool control, bool shift) {
        testing::internal::CaptureStdout();
        TUL::InputSignals::onKeyPressed.fire(key, alt, control, shift);
        return testing::internal::GetCapturedStdout();
    };
    press(TUL::Key::P, false, true, false);
    EXPECT_TRUE(engine.isPaused());
    press(TUL::Key::P, false, true, true);
    EXPECT_TRUE(engine.isPaused());
    press(TUL::Key::P, false, true, false);
    EXPECT_FALSE(engine.isPaused());

    engine.setTimeScale(9.95f);
    press(TUL::Key::PLUS, false, false, false);
    EXPECT_FLOAT_EQ(engine.timeScale(), 10.0f);
    engine.setTimeScale(0.05f);
    press(TUL::Key::MINUS, false, false, false);
    EXPECT_FLOAT_EQ(engine.timeScale(), 0.0f);
    press(TUL::Key::NUM0, false, false, false);
    EXPECT_FLOAT_EQ(engine.timeScale(), 1.0f);
    TUL::GUIManager::instance().editorEnabled = true;
    press(TUL::Key::PLUS, false, false, false);
    EXPECT_FLOAT_EQ(engine.timeScale(), 1.0f);
    TUL::GUIManager::instance().editorEnabled = false;

    const bool stage = engine.debugStageActive();
    press(TUL::Key::F1, false, false, false);
    EXPECT_NE(engine.debugStageActive(), stage);
    press(TUL::Key::F1, false, false, false);
    EXPECT_EQ(engine.debugStageActive(), stage);

    EXPECT_NE(press(TUL::Key::R, false, true, false).find("1: Loading level K.a"), std::string::npos);
    // A player never reaches these.
    TUL::SavegameManager::instance().user = TUL::FixedSymbol("player");
    EXPECT_EQ(press(TUL::Key::R, false, true, false).find("Loading level"), std::string::npos);
    press(TUL::Key::F1, false, false, false);
    EXPECT_EQ(engine.debugStageActive(), stage);
    press(TUL::Key::P, false, true, false);
    EXPECT_TRUE(engine.isPaused());
    engine.setPaused(false);
    engine.setTimeScale(1.0f);
}

// The store's statistics are reset from the editor only, in every mode.
TEST_F(GameStateManagerTest, TheStatisticsResetKeyNeedsTheEditor) {
    start();
    TUL::StoreLayer::ScriptedStore* script = startScriptedClient();
    const std::string reset = "ResetAllStats with achievements";
    TUL::InputSignals::onKeyPressed.fire(TUL::Key::R, true, true, true);
    EXPECT_EQ(0u, script->count(reset));
    TUL::GUIManager::instance().editorEnabled = true;
    TUL::InputSignals::onKeyPressed.fire(TUL::Key::R, true, true, false);
    EXPECT_EQ(0u, script->count(reset));
    TUL::SavegameManager::instance().setUser(Symbol("player"));
    TUL::InputSignals::onKeyPressed.fire(TUL::Key::R, true, true, true);
    EXPECT_EQ(1u, script->count(reset));
    TUL::GUIManager::instance().editorEnabled = false;
    SteamClient::shutdown();
}

TEST_F(GameStateManagerTest, TheStatisticsLabelShowsTheLineOnlyWithoutASaveGameUser) {
    put("data/Kestrane/levels/c.objects.xml",
        "<root>\n\t<node name=\"editModeStatsLabel\">\n\t\t<BitmapFontLabel />\n\t</node>\n</root>\n");
    start();
    GameStateManager& states = GameStateManager::instance();
    // The start level has no such node: no label, and updates do nothing.
    TUL::LevelState* first = states.getLevelState(Symbol("K.a"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->statsLabel.isNull());
    first->update();

    testing::internal::CaptureStdout();
    states.requestLevel(Symbol("K"), Symbol("c"));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(current(), "K.c");
    TUL::LevelState* level = states.getLevelState(Symbol("K.c"));
    ASSERT_FALSE(level->statsLabel.isNull());
    auto* label = static_cast<TUL::BitmapFontLabel*>(TUL::ComponentManager::getComponentIfValid(
        TUL::BitmapFontLabel::s_componentType.id, level->statsLabel));
    ASSERT_NE(label, nullptr);

    TUL::Tulvar& engine = TUL::Tulvar::instance();
    for (int i = 0; i < 60; ++i) engine.recordFrameTime(1.0f / 60.0f);
    label->applyActive(false);
    level->update();
    EXPECT_TRUE(label->isActive());
    char scale[8];
    std::snprintf(scale, sizeof scale, "%3d", static_cast<int>(engine.effectiveTimeScale() * 100.0));
    EXPECT_EQ(label->text(), std::string("60.0FPS [") + scale + "%] Test - c");

    // A save-game user hides it; without one it is shown again.
    TUL::SavegameManager::instance().setUser(Symbol("player"));
    label->setText("");
    level->update();
    EXPECT_FALSE(label->isActive());
    EXPECT_EQ(label->text(), "");
    TUL::SavegameManager::instance().setUser(Symbol());
    level->update();
    EXPECT_TRUE(label->isActive());
    EXPECT_NE(label->text().find("FPS ["), std::string::npos);

    // Leaving the level forgets the label with its scene.
    testing::internal::CaptureStdout();
    states.requestLevel(Symbol("K"), Symbol("a"));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(level->statsLabel.isNull());
    level->update();
}

// The first group of developer keys and the game-flow operations behind
// them, with the progress kept in the package's sync folder.
class GameStateProgressTest : public GameStateManagerTest {
protected:
    void SetUp() override {
        GameStateManagerTest::SetUp();
        TUL::ConfigurationManager::instance().shutdown();
        TUL::ConfigurationManager::instance().load();
    }
    void TearDown() override {
        TUL::Tulvar::running = true;
        TUL::ConfigurationManager::instance().shutdown();
        GameStateManagerTest::TearDown();
    }
    static std::string press(TUL::u32 key, bool alt, bool control, bool shift) {
        testing::internal::CaptureStdout();
        TUL::InputSignals::onKeyPressed.fire(key, alt, control, shift);
        return testing::internal::GetCapturedStdout();
    }
    static std::string sync() { return TUL::PackageManager::getActiveSyncFolder().c_str(); }
    static bool syncHas(const char* name) { return TUL::System::fileExists((sync() + name).c_str()); }
    static std::string player() { return TUL::System::getPlayerName(); }
    static TUL::UniqueObjectIdentity sliver() {
        TUL::UniqueObjectIdentity id;
        id.levelName = FixedSymbol("K.a");
        id.path = FixedSymbol("slivers.s1");
        id.templateName = FixedSymbol("sliver");
        return id;
    }
};

TEST_F(GameStateProgressTest, ANewGameIsPlayedByThePlayerFromAFreshStart) {
    start();
    TUL::SavegameManager& saves = TUL::SavegameManager::instance();
    putAt(sync() + "user.a.sync.xml", "<root />");
    TUL::UniqueObjectManager::instance().consume(sliver());
    ASSERT_TRUE(saves.currentUser().empty());

    // Not while the editor is on.
    TUL::GUIManager::instance().editorEnabled = true;
    EXPECT_EQ(std::string::npos, press(TUL::Key::N, false, true, true).find("Loading level"));
    EXPECT_TRUE(saves.currentUser().empty());
    TUL::GUIManager::instance().editorEnabled = false;

    GameStateManager::instance().requestLevel(Symbol("K"), Symbol("b"));
    const std::string out = press(TUL::Key::N, false, true, true);
    EXPECT_NE(std::string::npos, out.find("Loading level K.a")) << out;
    EXPECT_EQ(player(), saves.currentUser().c_str());
    EXPECT_FALSE(syncHas("user.a.sync.xml"));
    EXPECT_FALSE(TUL::UniqueObjectManager::instance().isConsumed(sliver()));
    EXPECT_EQ("K.a", current());
}

TEST_F(GameStateProgressTest, SaveLeaveAndContinueKeys) {
    start();
    TUL::SavegameManager& saves = TUL::SavegameManager::instance();
    saves.setUser(Symbol("player"));

    // Control+shift+S saves the progress of the current level.
    press(TUL::Key::S, false, true, true);
    EXPECT_TRUE(syncHas("user.a.sync.xml"));
    EXPECT_TRUE(syncHas("user.uo.xml"));

    // Control+shift+X leaves the player's mode and reloads the level.
    EXPECT_NE(std::string::npos, press(TUL::Key::X, false, true, true).find("Loading level K.a"));
    EXPECT_TRUE(saves.currentUser().empty());

    // Control+shift+L plays on as the player at the checkpoint's level...
    TUL::UniqueObjectManager::instance().checkpoint.levelName = FixedSymbol("K.c");
    TUL::UniqueObjectManager::instance().checkpoint.path = FixedSymbol("checkpoints.one");
    EXPECT_NE(std::string::npos, press(TUL::Key::L, false, true, true).find("Loading level K.c"));
    EXPECT_EQ(player(), saves.currentUser().c_str());
    EXPECT_EQ("K.c", current());

    // ...or, without one, at the start level; a checkpoint in a level the
    // package lacks starts the game as well.
    TUL::UniqueObjectManager::instance().checkpoint = TUL::UniqueObjectIdentity();
    GameStateManager::instance().continueGame();
    EXPECT_EQ("K.a", current());
    TUL::UniqueObjectManager::instance().checkpoint.levelName = FixedSymbol("K.gone");
    GameStateManager::instance().requestLevel(Symbol("K"), Symbol("b"));
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    GameStateManager::instance().continueGame();
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("K.gone")) << err;
    EXPECT_EQ("K.a", current());
}

TEST_F(GameStateProgressTest, TheFullScreenKeySavesTogglesTheSettingAndReloads) {
    start();
    TUL::SavegameManager::instance().setUser(Symbol("player"));
    TUL::ConfigurationManager& configuration = TUL::ConfigurationManager::instance();
    TUL::ConfigurationValue* value = configuration.addValue("fullscreen", "rendering", Symbol(), true, false);
    configuration.setValueText(value, "true");
    const bool before = TUL::RenderContext::instance().fullscreen();
    // Editor or not.
    TUL::GUIManager::instance().editorEnabled = true;
    const std::string out = press(TUL::Key::F, false, true, true);
    TUL::GUIManager::instance().editorEnabled = false;
    EXPECT_NE(std::string::npos, out.find("Loading level K.a")) << out;
    EXPECT_TRUE(syncHas("user.a.sync.xml"));
    const std::string stored = configuration.getValueText(configuration.findValue("fullscreen", "rendering"));
    EXPECT_EQ(before ? "false" : "true", stored);
    const std::string options = readAll(TUL::ConfigurationManager::optionsPath());
    EXPECT_NE(std::string::npos, options.find("fullscreen")) << options;
    TUL::RenderContext::instance().setFullscreen(before);
}

TEST_F(GameStateProgressTest, QuittingSavesThePlayersProgress) {
    start();
    GameStateManager& states = GameStateManager::instance();
    // Without a user nothing is saved.
    testing::internal::CaptureStdout();
    states.onQuit();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(syncHas("user.a.sync.xml"));

    TUL::SavegameManager::instance().setUser(Symbol("player"));
    testing::internal::CaptureStdout();
    states.onQuit();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(syncHas("user.a.sync.xml"));

    TUL::System::deleteFile((sync() + "user.a.sync.xml").c_str());
    testing::internal::CaptureStdout();
    states.saveAndQuit();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(syncHas("user.a.sync.xml"));
    EXPECT_FALSE(TUL::Tulvar::running);
}

} // namespace
} // namespace KestraneTest
