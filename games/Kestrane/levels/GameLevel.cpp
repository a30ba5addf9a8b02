/*
 * Ties the in-game menus to the engine's pause flag. Pad buttons, a lost window focus and the
 * opening task set the flag; "pauseToggled" then reaches onPauseToggled, which sends "showMenu" or
 * "hideMenu", and the handlers of those two switch the menu state machine. onEnter connects the
 * events and builds the menu states after the base class has entered the level, and onExit undoes
 * both, so a derived class that overrides either must still call it.
 */
#include "Kestrane/levels/GameLevel.h"

#include <cstring>
#include "Kestrane/GameState.h"
#include "Kestrane/menus/ControlsMenu.h"
#include "Kestrane/menus/EditorMenu.h"
#include "Kestrane/menus/MainMenus.h"
#include "Kestrane/menus/SettingsMenu.h"
#include "Kestrane/menus/MenuState.h"
#include "core/ConfigurationManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/Tulvar.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/PackageManager.h"
#include "core/tasks/TaskBase.h"
#include "core/tasks/TaskManager.h"
#include "graphics/RenderManager.h"
#include "platform/InputSignal.h"
#include "ui/tulved/GUIManager.h"

namespace TulvarGames {

using namespace TUL;

// onEnter pairs these names with menu objects by index, so a changed order would give a menu
// another one's name. Index 0 is the idle state that hideMenus returns to. isInMainMenu and
// showMainMenu spell "mainMenu" and "editorMainMenu" out again as text.
const char* const GameLevel::menuStateNames[10] = {
    "connectingState", "mainMenu", "controlsMenu", "statsPanel", "settingsMenu",
    "editorMenu", "quitMenu", "newGameMenu", "editorMainMenu", "returnToMainGameMenu"};

namespace {

constexpr u32 pauseButton = 3;
constexpr u32 backButton = 13;
constexpr f32 unsupportedDriverSeconds = 10.0f;

bool gameLevelSavingEnabled() { return !SavegameManager::instance().currentUser().empty(); }
bool gameLevelEditorOn() { return GUIManager::instance().editorEnabled; }
Tulvar& engine() { return Tulvar::instance(); }

// disconnectAll walks this list, so it must name each event that onEnter joins through
// connectGlobal; one left out would stay connected to a level that has gone.
const char* const connectedGlobals[] = {"showMenu", "hideMenu", "pauseToggled"};

// Pauses the game, once the level change that scheduled it is over; the
// scene's unload drops it with the level.
class GameLevelStartMenuTask : public TaskBase {
public:
    void run() override {
        if (!gameLevelEditorOn()) engine().setPaused(true);
    }
};

} // namespace

GameLevel::GameLevel(const std::vector<FixedSymbol>& environments)
    : LevelState(Symbol(), Symbol(FixedSymbol("GameLevel")), environments) {}

GameLevel::~GameLevel() {
    disconnectAll();
    // The menu states' scheduled work goes with them.
    menus.clear();
}

bool GameLevel::levelNamed(const char* name) const { return std::strcmp(levelName.c_str(), name) == 0; }

void GameLevel::connectGlobal(const char* name, EventHandler handler) {
    joinOnce(this, EventManager::instance().getEvent(Symbol(name)), handler);
}

// Runs from onExit and again from the destructor, so it must bear a second call: an event that no
// longer exists or is not connected to this level is skipped.
void GameLevel::disconnectAll() {
    EventManager& events = EventManager::instance();
    for (const char* name : connectedGlobals) {
        const Symbol key = Symbol::find(name);
        Event* event = key ? events.findEvent(key) : nullptr;
        if (!event || !event->isConnected(this)) continue;
        event->disconnect(this);
        events.forgetListener(this, event);
    }
    InputSignals::onPadButtonPressed.disconnect(this);
    WindowSignals::focusLost.disconnect(this);
}

void GameLevel::onEnter() {
    LevelState::onEnter();
    connectGlobal("showMenu", [](void* self, void* payload) { static_cast<GameLevel*>(self)->showMainMenu(payload); });
    connectGlobal("hideMenu", [](void* self, void* payload) { static_cast<GameLevel*>(self)->hideMenus(payload); });
    connectGlobal("pauseToggled",
                  [](void* self, void* payload) { static_cast<GameLevel*>(self)->onPauseToggled(payload); });
    InputSignals::onPadButtonPressed.connect(this, &GameLevel::onGamePadButton);
    WindowSignals::focusLost.connect(static_cast<const void*>(this), [this] { onFocusLost(); });

    // The menu roots must be loaded before the menus are made: each menu
    // looks its root up once.
    menus.clear();
    menus.registerState(menuStateNames[0], new MenuState());
    menus.registerState(menuStateNames[1], new MainMenu());
    menus.registerState(menuStateNames[2], new ControlsMenu());
    menus.registerState(menuStateNames[3], new StatsPanel());
    menus.registerState(menuStateNames[4], new SettingsMenu());
    menus.registerState(menuStateNames[5], new EditorMenu());
    menus.registerState(menuStateNames[6], new QuitMenu());
    menus.registerState(menuStateNames[7], new NewGameMenu());
    menus.registerState(menuStateNames[8], new EditorMainMenu());
    menus.registerState(menuStateNames[9], new ReturnToMainGameMenu());
    menus.setDefaultState(menuStateNames[0]);

    const RenderManager& render = RenderManager::instance();
    if (!render.hasExtensionShader4() || !render.hasExtensionDrawArrayInstanced())
        showPopupBar(unsupportedDriverText, unsupportedDriverSeconds);

    // Entering the credits is what marks the game as finished, provided there is a user to save
    // for. The event below depends on the flag and not on the level, so the credits announce it at
    // once and levels entered later announce it again.
    if (levelNamed("sp_credits") && gameLevelSavingEnabled()) {
        progress.hasFinishedGame = true;
        saveProgress();
    }
    if (progress.hasFinishedGame) EventManager::instance().sendKey(Symbol("hasFinishedGame"), nullptr);

    // A player starting the program meets the main menu first, over the
    // paused level, and chooses to resume or start anew; a level reached
    // later (an exit, a new game) plays at once. The pause brings the menu
    // through "pauseToggled", as a pause during play does. It waits for the
    // frame's end: every level change ends unpaused.
    if (GameStateManager::instance().firstChange && PackageManager::isMasterPackageActive() &&
        gameLevelSavingEnabled() && !gameLevelEditorOn() && !levelNamed("sp_startscreen") && !levelNamed("sp_credits")) {
        TaskBase* task = new GameLevelStartMenuTask();
        TaskManager::instance().schedule(task->handle(), true, false, 0.0f);
    }
}

void GameLevel::onExit() {
    LevelState::onExit();
    menus.clear();
    disconnectAll();
}

bool GameLevel::isInMainMenu() const {
    const Symbol current = menus.getCurrentStateName();
    return !current.empty() &&
           (std::strcmp(current.c_str(), "mainMenu") == 0 || std::strcmp(current.c_str(), "editorMainMenu") == 0);
}

// "mainMenu" needs both the master package and a current user: the master package without a user
// gets "editorMainMenu", as does another package with one. The level "sp_credits" gets "mainMenu"
// in each case.
void GameLevel::showMainMenu(void*) {
    const char* target = "editorMainMenu";
    if ((PackageManager::isMasterPackageActive() && gameLevelSavingEnabled()) || levelNamed("sp_credits")) target = "mainMenu";
    menus.changeState(target);
}

void GameLevel::hideMenus(void*) {
    if (menus.defaultState) menus.changeState(menus.defaultState);
}

void GameLevel::onPauseToggled(void*) {
    if (gameLevelEditorOn()) return;
    const bool paused = engine().isPaused();
    // The start screen does not stay paused: the flag is taken back at once, and this call touches
    // neither menu nor background.
    if (levelNamed("sp_startscreen") && paused) {
        engine().setPaused(false);
        return;
    }
    if (Node* background = Node::find(Symbol::find("menuBackground"))) background->setActive(paused);
    EventManager& events = EventManager::instance();
    // The test of the current menu keeps "showMenu" from being sent for a main menu that is
    // already open. A submenu such as "settingsMenu" does not count as a main menu, so resuming
    // from there sends no "hideMenu".
    if (paused) {
        if (!isInMainMenu()) events.sendKey(Symbol("showMenu"), nullptr);
    } else if (isInMainMenu()) {
        events.sendKey(Symbol("hideMenu"), nullptr);
    }
}

void GameLevel::onFocusLost() {
    if (engine().isPaused() || gameLevelEditorOn()) return;
    ConfigurationManager& config = ConfigurationManager::instance();
    if (config.getValueText(config.findValue("ignoreLostFocus", "editor")) == "true") return;
    engine().setPaused(true);
}

// A press is tried in order as pause, resume and step back. Button 3 pauses a running game, but in
// a paused one it falls through and acts like button 13: from "mainMenu" it resumes, from
// "settingsMenu" it goes to the previous state. In the idle state of a running game button 13 does
// nothing.
void GameLevel::onGamePadButton(u32 pad, u32 button) {
    if (pad != 0 || (button != pauseButton && button != backButton)) return;
    if (levelNamed("sp_startscreen")) return;
    if (button == pauseButton && !engine().isPaused()) {
        engine().setPaused(true);
        return;
    }
    if (isInMainMenu()) {
        engine().setPaused(false);
    } else if (menus.current != menus.defaultState && menus.previous) {
        menus.changeState(menus.previous);
    }
}

} // namespace TulvarGames
