#pragma once
// Makes a node of a menu or the HUD clickable. A pointer press or release
// over the node, a key going down or up, or a game-pad button going down or
// being clicked becomes one of two named events, sent at once on the node
// or on the root of its tree. The button has no per-frame work and keeps
// no pressed state: every handler decides on its own input alone, and
// several buttons under one click all fire.
//
// The pointer arrives in window pixels (y up from the bottom edge) and is
// unprojected through the camera that draws the touch layer; a node in a
// screen-space layer is tested in UI pixels. While the editor is on the
// pointer is ignored; keys and pad buttons still work.
#include "componentsystem/Component.h"
#include "core/Layer.h"
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class Camera2D;

class Button : public Component {
    TUL_COMPONENT(Button, Component)
public:
    // The pointer counts as over the node this far beyond its edges.
    static constexpr f32 probeMargin = 5.0f;

    struct Def : Component::Def {
        u32 button = 17;
        u32 key = 305;
        Symbol pressedEvent{FixedSymbol("pressed")};
        Symbol releasedEvent{FixedSymbol("released")};
        Layer::Value touchLayer = Layer::none;
        bool rootEvents = true;
        bool local = true;
    };

    Button() : Component(&s_componentType) {}
    ~Button() override;

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Layer::Value layer() const { return touchLayer; }
    // Stores the layer and caches the camera that draws it (null when none
    // does, and the pointer is then ignored).
    void setLayer(Layer::Value layer);
    // The cached camera while the render manager still has it.
    Camera2D* camera() const;

    // Sends the event (a name or an event path) on the root of the node's
    // tree or on the node, with the node as sender.
    void sendEvent(Symbol name);

    void onKeyDown(u32 key, bool alt, bool ctrl, bool shift);
    void onKeyUp(u32 key, bool alt, bool ctrl, bool shift);
    void onJoyButtonDown(u32 pad, u32 button);
    void onJoyButtonClick(u32 pad, u32 button);
    void onPointerPressed(i32 x, i32 y);
    void onPointerReleased(i32 x, i32 y);

    Symbol pressedEvent;
    Symbol releasedEvent;
    u32 button = 17;
    u32 key = 305;
    Layer::Value touchLayer = Layer::none;
    bool rootEvents = true;
    bool local = true;

private:
    // Whether the window pixel falls on the node, by the rules above.
    bool hits(i32 x, i32 y) const;
    void connectInput();
    void disconnectInput();

    Camera2D* m_camera = nullptr;
    bool m_connected = false;
};

} // namespace TUL
