#pragma once
// The menu list: gathers the ListOptions around its node (the subtree of
// its node's parent), keeps one highlighted by id, moves the highlight with
// the sticks, the d-pad and the arrow keys, confirms it with Cross,
// Return or Space (a game whose Space does something else in play turns
// "spaceSelects" off, so a key still tapped as a menu comes up chooses
// nothing, neither as a key nor as the Cross of the keyboard's pad
// emulator) or a second click on it (an entry's button sends "select" on
// the root when the mouse presses it, which lights it, and "confirm" when
// the mouse lets go of it), and steps slider options. It talks to its options and the menu
// only through node events: fixed names on the option nodes, configurable
// ones on the root of its node tree. Keys and pad buttons reach it only
// between "activate" and "deactivate" on that root; all of its timing runs
// on real frame time so menus work while the game is paused.
#include <vector>
#include "components/logic/EventConnections.h"
#include "components/ui/ListOption.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class List : public Component {
    TUL_COMPONENT(List, Component)
public:
    struct Def : Component::Def {
        Symbol pressedEvent{FixedSymbol("pressed")};
        Symbol releasedEvent{FixedSymbol("released")};
        Symbol selectedEvent{FixedSymbol("selected")};
        Symbol unselectedEvent{FixedSymbol("unselected")};
        u32 playerID = 0xFFFFFFFFu;
        u32 notches = 3;
        V2f padding{0.0f, 0.0f};
        V2f offset{0.0f, 0.0f};
        bool closeOnSelected = false;
        bool selectionStays = false;
        bool autolayout = true;
        bool selectable = true;
        bool horizontal = true;
        bool wrap = false;
        bool spaceSelects = true;
    };

    static constexpr u32 anyPlayer = 0xFFFFFFFFu;

    List() : Component(&s_componentType) {}
    ~List() override;

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void setHighlighted(i32 index) { moveHighlight(index - highlighted); }
    void moveHighlight(i32 delta);
    i32 getHighlighted() const { return highlighted; }
    ListOption* getHighlightedOption() const;
    i32 getHighlightedSliderValue() const;
    bool canSelect() const;
    void select();
    void unselect();
    void stepSlider(i32 delta);
    void navigate(V2f direction);
    void markBusy(f32 delay);
    void layoutOptions();
    void update(u32 phase);

    // The options still alive, in binding order.
    std::vector<ListOption*> options() const;
    bool takesInput() const { return m_inputConnected; }
    bool isBusy() const { return busy; }
    bool holdsSelection() const { return hasSelection; }
    i32 getSelectedIndex() const { return selectedIndex; }

    Symbol pressedEvent{FixedSymbol("pressed")};
    Symbol releasedEvent{FixedSymbol("released")};
    Symbol selectedEvent{FixedSymbol("selected")};
    Symbol unselectedEvent{FixedSymbol("unselected")};
    u32 playerID = anyPlayer;
    u32 notches = 3;
    V2f padding{0.0f, 0.0f};
    V2f offset{0.0f, 0.0f};
    bool closeOnSelected = false;
    bool selectionStays = false;
    bool autolayout = true;
    bool selectable = true;
    bool horizontal = true;
    bool wrap = false;
    bool spaceSelects = true;
    // The highlight index; -1 after a move in a list without options.
    i32 highlighted = 0;

private:
    friend class ListBusyTask;
    void bind();
    void onActivate();
    void onDeactivate();
    void connectInput();
    void disconnectInput();
    void onKeyDown(u32 key);
    void onJoyPressed(u32 pad, u32 button);
    bool spaceFromKeyboard() const;
    void onJoyReleased(u32 pad, u32 button);
    void onSelectNode(Node* node);
    // "confirm" (payload the option's node, sent when the mouse lets go of
    // it): selects the option when it was lit already as the press on it
    // began ("select" lit it otherwise), or, for a release without its
    // press (a double click's), when it is lit; only while the list takes
    // input.
    void onConfirmNode(Node* node);
    void sendOn(Node* node, Symbol event);

    std::vector<PoolHandle> m_options;
    EventConnections m_events;
    PoolHandle m_busySequence;
    bool m_inputConnected = false;
    // The entry the last "select" (a press on it) named, and whether it was
    // lit already then; cleared by the next "confirm".
    PoolHandle m_pressedOn;
    bool m_litAtPress = false;

    i32 selectedIndex = -1;
    bool hasSelection = false;
    bool busy = false;
    f32 inputCooldown = 0.0f;
    V2f pendingDirection{0.0f, 0.0f};
    bool hasPendingDirection = false;
    u32 controller = anyPlayer;
    Symbol sliderLeftEvent{FixedSymbol("sliderL")};
    Symbol sliderRightEvent{FixedSymbol("sliderR")};
};

} // namespace TUL
