#pragma once
// A small package of game levels in a temporary data folder, played
// through the game object's level states: every level shares the
// environment "menus" with the menu roots (a 300 x 400 "mainMenu" with its
// knobgroup, pointer, list and two options; "editorMainMenu",
// "controlsMenu", "menuBackground", a 100 units high "popupBar" with its
// label, "loadingScreen"), in a window 1080 pixels high. Real time is
// driven by hand: advance() steps the action manager's real (and, scaled
// by the factor, its scaled) frame time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kestrane/DefaultGame.h"
#include "Kestrane/GameState.h"
#include "Kestrane/GameSymbols.h"
#include "Kestrane/levels/CirrelanLevel.h"
#include "Kestrane/levels/GameLevel.h"
#include "Kestrane/menus/MenuState.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeTestSupport.h"
#include "core/ProgressTestSupport.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
#include "core/actions/ActionManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/tasks/TaskManager.h"
#include "components/ui/List.h"
#include "platform/InputSignal.h"
#include "platform/Keys.h"
#include "graphics/Camera2D.h"
#include "platform/FMod/SoundManager.h"
#include "platform/InputManager.h"
#include "ui/tulved/GUIManager.h"
#include "support/Quietly.h"

namespace KestraneTest {

// Records named node events of the menu roots as "<node>:<event>@<ms>",
// the time being the fixture's real time in whole milliseconds.
struct MenuEventLog {
    std::vector<std::string> entries;
    const double* clock = nullptr;

    struct Listener {
        MenuEventLog* log;
        std::string text;
    };
    std::vector<std::unique_ptr<Listener>> listeners;

    void listen(const char* nodeName, const char* eventName) {
        TUL::Node* node = TUL::Node::find(TUL::Symbol::find(nodeName));
        if (!node) return;
        auto listener = std::make_unique<Listener>(Listener{this, std::string(nodeName) + ":" + eventName});
        TUL::Event* event = TUL::EventManager::instance().getNodeEvent(node, eventName);
        event->connect(listener.get(), [](void* self, void*) {
            auto* l = static_cast<Listener*>(self);
            l->log->entries.push_back(l->text + "@" + std::to_string(static_cast<long>(*l->log->clock * 1000.0 + 0.5)));
        });
        listeners.push_back(std::move(listener));
    }
    void listenToMenus() {
        for (const char* node : {"mainMenu", "editorMainMenu", "controlsMenu"})
            for (const char* event : {"activate", "deactivate", "fadeIn", "fadeOut"}) listen(node, event);
    }
};

// The players' level state as the single-player level (which comes with
// its own issue) uses it: player 0 on device 0 in slot 0, alone.
class SinglePlayerStandIn : public TulvarGames::CirrelanLevel {
public:
    using CirrelanLevel::CirrelanLevel;
    void onEnter() override {
        TulvarGames::assignPlayer(0, 0);
        TulvarGames::setPlayerDevice(0, 0);
        TulvarGames::setActivePlayerCount(1);
        CirrelanLevel::onEnter();
    }
};

// The game object, with that state for "Singleplayer".
class PlayersLevelGame : public TulvarGames::DefaultGame {
public:
    TUL::LevelState* createLevelState(TUL::FixedSymbol name, TUL::FixedSymbol kind, TUL::u64 levelKey) override {
        if (kind != TUL::FixedSymbol("Singleplayer")) return DefaultGame::createLevelState(name, kind, levelKey);
        auto* state = new SinglePlayerStandIn(TUL::GameStateManager::instance().getEnvironmentsOfKey(levelKey));
        state->kind = kind;
        state->levelName = name;
        return state;
    }
};

class GameLevelFixture : public ProgressFixture {
protected:
    // Presses Return as a player does; true when the list took it as a
    // selection (the list announced a selection on its root).
    static bool pressReturn(TUL::List* list) {
        if (!list || !list->getNode()) return false;
        int selections = 0;
        TUL::EventConnections probe;
        probe.connect(0, list->getNode()->root(), list->selectedEvent, &selections,
                      [](void* counter, void*) { ++*static_cast<int*>(counter); });
        TUL::InputSignals::onKeyDown.fire(TUL::Key::RETURN, false, false, false);
        probe.disconnectAll(&selections);
        return selections > 0;
    }
    void SetUp() override {
        ProgressFixture::SetUp();
        TulvarGames::registerGameSymbols();
        TulvarGames::initGameState();
        TUL::Camera2D::setWindowSizeSource([] { return TUL::V2u(1920, 1080); });
        TUL::Tulvar::running = true;
        TulvarGames::MenuState::transitionDuration = 0.3f;
        TUL::InputManager::instance().repeatDelay = 0.2f;
        TUL::ActionManager::instance().clear();
        TUL::SoundManager::instance().clear();
        TUL::SoundManager::instance().init();
        log.clock = &now;
        writeMenusEnvironment();
        writePackage("GameLevel", "menu",
                     {{"menu", "GameLevel"}, {"sp_credits", "GameLevel"}, {"sp_startscreen", "GameLevel"},
                      {"other", "GameLevel"}});
    }
    void TearDown() override {
        TUL::GameStateManager& states = TUL::GameStateManager::instance();
        quietly([&] { states.shutdown(); });
        states.setGame(nullptr);
        TUL::Tulvar::running = true;
        TUL::Tulvar::instance().setPaused(false);
        TUL::GUIManager::instance().editorEnabled = false;
        TUL::ActionManager::instance().clear();
        TUL::TaskManager::instance().clear();
        TUL::InputManager::instance().setInputDelay(false);
        TUL::Camera2D::setWindowSizeSource(nullptr);
        TUL::SoundManager::instance().clear();
        TUL::SoundManager::instance().init();
        TulvarGames::MenuState::transitionDuration = 0.3f;
        TulvarGames::releaseGameState();
        TulvarGames::resetProgress();
        TulvarGames::resetPlayers();
        ProgressFixture::TearDown();
    }

    template <class Work> static void quietly(Work&& work) { KestraneTest::quietly(work); }

    // The package: its start level and (name, kind) levels, all on "menus".
    void writePackage(const char* startKind, const char* startLevel,
                      const std::vector<std::pair<std::string, std::string>>& levels) {
        std::string names;
        for (const auto& [name, kind] : levels) {
            names += (names.empty() ? "" : ",") + name;
            put("data/Kestrane/levels/" + name + ".desc.xml",
                "<root><kind value=\"" + kind + "\" /><envs value=\"menus\" /></root>");
        }
        put("data/Kestrane/packages/master.package.xml", std::string("<package friendlyName=\"Test\" startKind=\"") +
                                                             startKind + "\" startLevel=\"" + startLevel +
                                                             "\" levels=\"" + names + "\" />");
        quietly([] {
            TUL::PackageManager::clear();
            TUL::PackageManager::loadAll();
            TUL::PackageManager::activateMasterPackage(false);
        });
    }
    // Nodes added to every level, beside the menus.
    void writeMenusEnvironment(const std::string& extraNodes = "") {
        put("data/Kestrane/environments/menus.objects.xml",
            "<root>\n"
            "\t<node name=\"mainMenu\">\n"
            "\t\t<SpriteRenderer size=\"300.0 400.0\" />\n"
            "\t\t<node name=\"knobgroup\">\n"
            "\t\t\t<node name=\"pointer\" position=\"-100.0 0.0\"><SpriteRenderer size=\"10.0 10.0\" /></node>\n"
            "\t\t\t<node name=\"list\"><List autolayout=\"false\" /></node>\n"
            "\t\t\t<node name=\"play\" position=\"0.0 50.0\"><ListOption id=\"0\" /></node>\n"
            "\t\t\t<node name=\"quit\" position=\"0.0 -50.0\"><ListOption id=\"1\" /></node>\n"
            "\t\t</node>\n"
            "\t</node>\n"
            "\t<node name=\"editorMainMenu\"><SpriteRenderer size=\"300.0 400.0\" /></node>\n"
            "\t<node name=\"controlsMenu\"><SpriteRenderer size=\"300.0 200.0\" /></node>\n"
            "\t<node name=\"menuBackground\" />\n"
            "\t<node name=\"popupBar\">\n"
            "\t\t<SpriteRenderer size=\"1000.0 100.0\" />\n"
            "\t\t<node name=\"text\"><LocalizedLabel /></node>\n"
            "\t</node>\n"
            "\t<node name=\"loadingScreen\"><FilledPathRenderer /></node>\n" +
                extraNodes + "</root>\n");
    }

    // Registers the level states and enters the start level.
    void start() {
        TUL::GameStateManager& states = TUL::GameStateManager::instance();
        states.setGame(&game);
        quietly([&] {
            states.init();
            states.resetStates();
            states.stateMachine().changeState(states.defaultState());
        });
    }
    void requestLevel(const char* kind, const char* name) {
        quietly([&] { TUL::GameStateManager::instance().requestLevel(TUL::Symbol(kind), TUL::Symbol(name)); });
    }
    static TulvarGames::GameLevel* level() {
        return dynamic_cast<TulvarGames::GameLevel*>(TUL::GameStateManager::instance().currentLevelState());
    }
    static std::string menu() {
        TulvarGames::GameLevel* current = level();
        return current ? current->menus.getCurrentStateName().c_str() : "(no game level)";
    }
    static TUL::Node* node(const char* name) { return TUL::Node::find(TUL::Symbol::find(name)); }

    // Frames of at most 1/60 s of real time; the scaled time is the real
    // time times the factor (0: paused).
    void advance(double seconds, float scaledFactor = 1.0f) {
        while (seconds > 1e-9) {
            const double step = seconds < 1.0 / 60.0 ? seconds : 1.0 / 60.0;
            now += step;
            seconds -= step;
            TUL::ActionManager::instance().update(static_cast<float>(step) * scaledFactor, static_cast<float>(step));
        }
    }

    PlayersLevelGame game;
    MenuEventLog log;
    double now = 0.0;
};

} // namespace KestraneTest
