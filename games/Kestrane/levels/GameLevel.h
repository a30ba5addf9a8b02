#pragma once
// The game's base level state: it loads and unloads its level like every
// level state and owns the in-game menus as a second state machine, which
// it ties to the engine's pause flag, the window's focus and the first game
// pad. Pausing opens the main menu (through the global event "showMenu"),
// resuming from a main menu closes it ("hideMenu").
//
// The menu machine and its ten states exist only between onEnter and
// onExit; the connections made on enter are removed on exit and, for a
// state deleted while current, by the destructor.
#include <vector>
#include "core/EventManager.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "core/gameManagement/LevelState.h"
#include "core/stateMachine/StateMachine.h"

namespace TulvarGames {

class GameLevel : public TUL::LevelState {
public:
    // The menu states in the order they are registered.
    static const char* const menuStateNames[10];
    static constexpr const char* unsupportedDriverText =
        "Warning: unsupported graphics card found. Some important graphics might be missing.";

    explicit GameLevel(const std::vector<TUL::FixedSymbol>& environments);
    ~GameLevel() override;

    void onEnter() override;
    void onExit() override;

    // The engine's pause flag changed.
    virtual void onPauseToggled(void* payload);
    // The game window lost the input focus.
    virtual void onFocusLost();

    // Global "showMenu": the main menu of the mode ("mainMenu" when playing
    // the master package, "editorMainMenu" otherwise, except in the credits).
    void showMainMenu(void* payload);
    // Global "hideMenu": back to the idle state.
    void hideMenus(void* payload);
    // Pad 0's buttons 3 (pause) and 13 (back, or resume from a main menu).
    void onGamePadButton(TUL::u32 pad, TUL::u32 button);

    TUL::StateMachine menus;

protected:
    bool isInMainMenu() const;
    bool levelNamed(const char* name) const;

private:
    void connectGlobal(const char* name, TUL::EventHandler handler);
    void disconnectAll();
};

} // namespace TulvarGames
