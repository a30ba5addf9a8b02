#pragma once
// A radial selector for menus driven by a game pad. Its options
// (KnobOptions) stand at evenly spaced notches on a ring around the knob's
// centre sprite; the left stick or the d-pad points at a notch and
// highlights the option there, Cross selects it and, where the knob allows
// it, Circle takes the selection back. The knob's node turns toward where
// the player points, and the ring, the centre sprite, a label and the
// options are animated with actions on scaled time.
//
// It works on the tree the menu's data builds: a parent P holds the knob's
// node K (with the Knob and the centre sprite), a child "ring", optionally a
// child "label", and the option nodes. The knob tells the scene what
// happened only through node events: its configurable ones on K and on the
// root, and a fixed vocabulary on the option nodes.
#include <vector>
#include "components/logic/EventConnections.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class KnobOption;
class RenderBase2D;

class Knob : public Component {
    TUL_COMPONENT(Knob, Component)
public:
    static constexpr u32 noPlayer = 0xFFFFFFFFu;

    struct Def : Component::Def {
        Symbol pressedEvent{FixedSymbol("pressed")};
        Symbol releasedEvent{FixedSymbol("released")};
        Symbol selectedEvent{FixedSymbol("selected")};
        Symbol unselectedEvent{FixedSymbol("unselected")};
        u32 playerID = noPlayer;
        u32 notches = 3;
        f32 padding = 20.0f;
        bool closeOnSelected = false;
        bool selectionStays = false;
    };

    Knob() : Component(&s_componentType) {}
    ~Knob() override;

    // Stage 1 resets and joins the pad signals, stage 2 binds the centre
    // sprite, the ring and the options, stage 3 takes the size.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 512: follows the stick or the d-pad and highlights.
    void update(u32 phase);
    void onJoyPressed(u32 pad, u32 button);
    void onJoyReleased(u32 pad, u32 button);
    // "fadeIn" on K: lays the options out and shows the knob.
    void open();
    // "finished" on K.
    void clearBusy() { busy = false; }

    void highlightAt(f32 angle);
    bool canSelect() const;
    void collapseToSelection();
    void select();
    void unselect();
    void close();
    void markBusy(f32 delay);
    void layoutOptions();

    // The options still alive, in binding order.
    std::vector<KnobOption*> options() const;
    RenderBase2D* renderer() const;
    Node* ring() const;
    bool holdsSelection() const { return hasSelection; }
    bool isBusy() const { return busy; }
    i32 getHighlighted() const { return highlighted; }
    i32 getSelectedIndex() const { return selectedIndex; }
    u32 getController() const { return controller; }
    const V2f& getSize() const { return size; }

    Symbol pressedEvent{FixedSymbol("pressed")};
    Symbol releasedEvent{FixedSymbol("released")};
    Symbol selectedEvent{FixedSymbol("selected")};
    Symbol unselectedEvent{FixedSymbol("unselected")};
    u32 playerID = noPlayer;
    u32 notches = 3;
    f32 padding = 20.0f;
    bool closeOnSelected = false;
    bool selectionStays = false;

private:
    Node* group() const;
    Node* label() const;
    void bind();
    void connectInput();
    void disconnectInput();
    void sendOn(Node* node, Symbol event);
    void cancelFinished();

    u32 controller = noPlayer;
    i32 highlighted = -1;
    i32 selectedIndex = -1;
    bool hasSelection = false;
    bool busy = false;
    V2f size{0.0f, 0.0f};
    PoolHandle m_renderer;
    PoolHandle m_ring;
    std::vector<PoolHandle> m_options;
    EventConnections m_events;
    PoolHandle m_finishedTask;
    bool m_inputConnected = false;
};

} // namespace TUL
