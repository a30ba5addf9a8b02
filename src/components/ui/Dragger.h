#pragma once
// Lets the player drag the node with the mouse: a press over the node grabs
// it, moves carry it (keeping the point where it was grabbed under the
// pointer), any release drops it. Axis locks make it a slider; with snap
// back the node returns to where it was grabbed unless it was pulled
// strictly farther than the threshold along its free axis, which counts as
// a swipe and sends the released event. Like the button it works inside its
// input handlers only and ignores the pointer while the editor is on.
#include "componentsystem/Component.h"
#include "core/Layer.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class Camera2D;

class Dragger : public Component {
    TUL_COMPONENT(Dragger, Component)
public:
    struct Def : Component::Def {
        Symbol pressedEvent{FixedSymbol("pressed")};
        Symbol releasedEvent{FixedSymbol("released")};
        bool lockX = false;
        bool lockY = false;
        bool snapBack = false;
        f32 snapBackOffset = 50.0f;
        Layer::Value touchLayer = Layer::none;
    };

    Dragger() : Component(&s_componentType) {}
    ~Dragger() override;

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Layer::Value layer() const { return touchLayer; }
    void setLayer(Layer::Value layer);
    // The cached camera while the render manager still has it.
    Camera2D* camera() const;

    void onPointerPressed(i32 x, i32 y);
    void onPointerMoved(i32 x, i32 y);
    void onPointerReleased(i32 x, i32 y);

    bool isDragging() const { return dragging; }

    Symbol pressedEvent;
    Symbol releasedEvent;
    Layer::Value touchLayer = Layer::none;
    bool lockX = false;
    bool lockY = false;
    bool snapBack = false;
    bool dragging = false;
    V2f grabOffset{0.0f, 0.0f};
    V2f startPosition{0.0f, 0.0f};
    f32 snapBackOffset = 50.0f;

private:
    // The window pixel in the space of the node's layer.
    V2f toLayer(const Camera2D& camera, i32 x, i32 y) const;
    void sendOnNode(Symbol name);
    void moveTo(const V2f& position);
    void connectInput();
    void disconnectInput();

    Camera2D* m_camera = nullptr;
    bool m_connected = false;
};

} // namespace TUL
