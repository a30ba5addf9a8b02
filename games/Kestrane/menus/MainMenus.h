#pragma once
// The two main menus (the game's and its twin in the editor mode) and the
// small menus they open: the confirmations of a new game, of quitting and
// of the return to the main game, and the statistics panel, whose figures
// its own widgets show (the menu only navigates).
//
// The main menus keep their highlighted entry from one visit to the next
// and move the pointer along x; leaving one deactivates the roots of the
// six sub-menus. Level and game changes run as tasks at the end of the
// frame, never inside the list's event.
#include "Kestrane/menus/ListMenu.h"

namespace TulvarGames {

class MainMenuBase : public MenuState {
public:
    // `entries`: the menu opened by each list index; null at index 0 means
    // resume. Indices past the table do nothing.
    MainMenuBase(const char* rootName, const char* const* entries, TUL::u32 entryCount);

    void onEnter() override;
    void onExit() override;

protected:
    void onEntrySelected(TUL::u32 index) override;

private:
    static void settleBars();
    const char* const* m_entries;
    TUL::u32 m_entryCount;
};

class MainMenu : public MainMenuBase {
public:
    static const char* const entries[7];
    MainMenu();
};

class EditorMainMenu : public MainMenuBase {
public:
    static const char* const entries[6];
    EditorMainMenu();
};

// Entry 0 starts a new game; any other goes back.
class NewGameMenu : public ListMenu {
public:
    NewGameMenu();

protected:
    void onEntrySelected(TUL::u32 index) override;
};

// Entry 0 saves and ends the program after the frame; any other goes back.
class QuitMenu : public ListMenu {
public:
    QuitMenu();

protected:
    void onEntrySelected(TUL::u32 index) override;
};

// Entry 0 leaves the edited package for the master package; any other
// goes back.
class ReturnToMainGameMenu : public ListMenu {
public:
    ReturnToMainGameMenu();

protected:
    void onEntrySelected(TUL::u32 index) override;
};

// Entry 0 goes back; the others do nothing.
class StatsPanel : public ListMenu {
public:
    StatsPanel();

protected:
    void onEntrySelected(TUL::u32 index) override;
};

} // namespace TulvarGames
