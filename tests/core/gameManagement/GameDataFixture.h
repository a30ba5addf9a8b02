#pragma once
// A fixture for what reads the game data folder and the per-user folder:
// the test runs inside a fresh working folder (so "./data/" lies in it)
// with HOME in a fresh folder, the store client stopped, no save-game
// user, and no packages or game states left from before.
#include <gtest/gtest.h>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/EventManager.h"
#include "core/Node.h"
#include "core/TulvarGame.h"
#include "core/gameManagement/LevelState.h"
#include "core/SavegameManager.h"
#include "core/UniqueObjectManager.h"
#include "graphics/RenderManager.h"
#include "core/SceneState.h"
#include "core/Symbol.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/PackageManager.h"
#include "networking/SteamClient.h"
#include "platform/System.h"
#include "stats/StatisticsManager.h"
#include "support/TempDir.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/window/GwenManager.h"

namespace KestraneTest {

// Counts the calls of one of the save games' events while it lives.
struct SaveEventCounter {
    explicit SaveEventCounter(TUL::Event& counted) : event(counted) {
        event.connect(this, [](void* self, void*) { ++static_cast<SaveEventCounter*>(self)->count; });
    }
    ~SaveEventCounter() { event.disconnect(this); }
    SaveEventCounter(const SaveEventCounter&) = delete;
    SaveEventCounter& operator=(const SaveEventCounter&) = delete;
    TUL::Event& event;
    unsigned count = 0;
};

// A game whose every level is a plain level state of its kind.
class PlainLevelGame : public TUL::TulvarGame {
public:
    void setupNames() override {}
    void registerSymbols() override {}
    void registerTypes() override {}
    TUL::LevelState* createLevelState(TUL::FixedSymbol name, TUL::FixedSymbol kind, TUL::u64) override {
        return new TUL::LevelState(TUL::Symbol(name.c_str()), TUL::Symbol(kind.c_str()), {});
    }
};

class GameDataFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char buffer[PATH_MAX];
        if (::getcwd(buffer, sizeof buffer))
            previousFolder = buffer;
        ASSERT_EQ(0, ::chdir(work.path().c_str()));
        TUL::registerPredefinedSymbols();
        TUL::System::setGameName("Kestrane", "Wings of Kestrane");
        TUL::System::setPersonaNameSource(nullptr);
        resetManagers();
    }
    void TearDown() override {
        resetManagers();
        TUL::System::setPersonaNameSource(nullptr);
        if (!previousFolder.empty()) {
            EXPECT_EQ(0, ::chdir(previousFolder.c_str()));
        }
        // HOME comes back; the cached folders follow it.
        home.reset();
        TUL::System::setGameName("Kestrane", "Wings of Kestrane");
    }

    static void resetManagers() {
        // As a fresh start has it: a scene unload leaves "Unloading", under
        // which a destroyed node keeps its place in the root lists.
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
        TUL::PackageManager::clear();
        TUL::GameStateManager::instance().reset();
        TUL::SavegameManager::instance().reset();
        SteamClient::shutdown();
        TUL::UniqueObjectManager::instance().clear();
        TUL::StatisticsManager::instance().shutdown();
        // A level load sets up cameras and batches; none may outlive the test.
        testing::internal::CaptureStdout();
        TUL::RenderManager::instance().reset();
        testing::internal::GetCapturedStdout();
    }

    // A file below the working folder, with its folders made.
    void put(const std::string& relative, const std::string& bytes) {
        const std::string path = work.path() + relative;
        TUL::System::createDirectory(path.substr(0, path.rfind('/')).c_str());
        writeAll(path, bytes);
    }
    bool exists(const std::string& relative) const {
        return TUL::System::fileExists((work.path() + relative).c_str());
    }
    std::string read(const std::string& relative) const { return readAll(work.path() + relative); }
    // A file at an absolute path, with its folders made.
    static void putAt(const std::string& path, const std::string& bytes) {
        TUL::System::createDirectory(path.substr(0, path.rfind('/')).c_str());
        writeAll(path, bytes);
    }
    static std::string userFolder() { return TUL::System::getUserFolder().c_str(); }

    // Registers the game states of the game set on the state manager and
    // enters the start-up state (usually the package's start level);
    // beforeEntering runs between the two. What they printed.
    static std::string startGameStates(const std::function<void()>& beforeEntering = {}) {
        TUL::GameStateManager& states = TUL::GameStateManager::instance();
        testing::internal::CaptureStdout();
        states.init();
        states.resetStates();
        if (beforeEntering) beforeEntering();
        states.stateMachine().changeState(states.defaultState());
        return testing::internal::GetCapturedStdout();
    }
    // Shuts the game states down quietly and takes the game away.
    static void stopGameStates() {
        TUL::GameStateManager& states = TUL::GameStateManager::instance();
        testing::internal::CaptureStdout();
        states.shutdown();
        testing::internal::GetCapturedStdout();
        states.setGame(nullptr);
    }
    // stopGameStates, then what the level left: the editor (a level change
    // can leave it listening to the window), the nodes, the events, the
    // count of loads and the load state.
    static void takeDownLevel() {
        stopGameStates();
        TUL::GUIManager::instance().shutdown();
        TUL::Node::destroyAll();
        TUL::EventManager::instance().clear();
        TUL::LevelState::resetLoadCounter();
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
    }

    std::unique_ptr<TempHome> home = std::make_unique<TempHome>();
    TempDir work;
    std::string previousFolder;
};

} // namespace KestraneTest
