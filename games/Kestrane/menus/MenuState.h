#pragma once
// The common base of the in-game menus: a state of the game level's menu
// machine bound to one top-level node of the loaded level, the menu's root.
// Entering slides the root up from below the window into the centre and,
// 0.3 s later, enables its widgets through the root's node event
// "activate"; leaving sends "deactivate" and slides the root down out of
// the window, then deactivates it. Every motion runs on real frame time, so
// menus move while the game is paused and whatever the time scale.
//
// The delayed activation is bound to the menu state, so it is cancelled
// when the menu is left (or deleted) before it runs: a menu that is gone
// never sends "activate", and a quick re-entry sends it once, 0.3 s after
// the latest entry.
//
// Menus that follow the list pattern (the root's child "knobgroup" holds
// the child "list" with a TUL::List, the option nodes and the pointer
// sprite "pointer") use the list helpers below; without a list those do
// nothing. Main thread only.
#include "core/Symbol.h"
#include "core/Types.h"
#include "core/stateMachine/State.h"
#include "memory/PoolHandle.h"

namespace TUL {
class List;
class Node;
class TaskBase;
} // namespace TUL

namespace TulvarGames {

class MenuState : public TUL::State {
public:
    // How long root and pop-up-bar slides last: 0.3 s until the first menu
    // entry, then the input manager's repeat delay minus 0.05 s.
    static TUL::f32 transitionDuration;

    // Bound to no node (the menu machine's idle state).
    MenuState();
    // Bound to the top-level node registered under the name.
    explicit MenuState(const char* rootName);
    ~MenuState() override;

    // Looks the root and the pointer up (once).
    void setup(const char* rootName);

    void onEnter() override;
    void onExit() override;

    virtual void show();
    virtual void hide();
    virtual void fadeIn(TUL::Node* node);
    virtual void fadeOut(TUL::Node* node);
    virtual void activate();

    // Moves the pointer to the target over transitionDuration - 0.03 s; a
    // move still running is removed first.
    void movePointerX(TUL::f32 x);
    void movePointerY(TUL::f32 y);
    // Makes the loading screen opaque at once (its FilledPathRenderer).
    static void showLoadingScreen();

    // The node the state is bound to, or null (looked up at each use, since
    // the level may have unloaded it).
    TUL::Node* rootNode() const;
    TUL::Node* pointerNode() const;
    // The menu's list widget, or null.
    TUL::List* list() const;
    TUL::FixedSymbol rootName() const { return m_rootName; }
    TUL::PoolHandle activationAction() const { return m_activation; }

    // The list index of the last selection.
    TUL::u32 selectedIndex = 0;

protected:
    // The list pattern: connects the root's "selected" and "highlighted"
    // once (nothing without a list), and disconnects them.
    void connectListEvents();
    void disconnectListEvents();
    // "highlighted": the pointer moves to the highlighted option (along x
    // when pointerAlongX is set, as in the main menus).
    virtual void onHighlighted(void* payload);
    // "selected": selectedIndex takes the list's highlighted index, then
    // onEntrySelected.
    virtual void onSelected(void* payload);
    virtual void onEntrySelected(TUL::u32 index) { (void)index; }
    bool pointerAlongX = false;

    // What the menus' entries do with the menu machine: back to the state
    // before this one; resume (unpause, then the machine's idle default);
    // open the menu registered under the name (an unknown name changes
    // nothing).
    void back();
    void resume();
    void openMenu(const char* stateName);
    // Runs the task at the task manager's next pass, at the end of the
    // frame: level, package and game changes never happen inside a handler.
    static void scheduleAtFrameEnd(TUL::TaskBase* task);

private:
    void removeActivation();

    TUL::PoolHandle m_pointer;
    TUL::PoolHandle m_pointerAction;
    TUL::PoolHandle m_activation;
    // The root's slide in or out: the next one replaces it.
    TUL::PoolHandle m_slide;
    // The global node path of the root; empty for the idle state. Fixed, so
    // it outlives the level's symbols.
    TUL::FixedSymbol m_rootName;
    TUL::PoolHandle m_root;
};

// Slides the node "popupBar" up from below the window with the text on its
// child "text", keeps it there for `seconds` and slides it out again.
// Nothing without the node.
void showPopupBar(const char* text, TUL::f32 seconds);

} // namespace TulvarGames
