#pragma once
// Turns the mouse into a direction relative to its node, in window pixels:
// in absolute mode the pointer's offset from the node's point on screen,
// in relative mode a virtual stick that the frame's mouse motion pushes.
// A `maxDistance` above 0 caps its length. The point it points at is
// offered in world coordinates and in those of the UI layers, both through
// the game camera "camera1"; with `visible` a red line shows it.
//
// Without a game camera the absolute direction keeps its value and both
// targets are the node's world position; relative mode needs no camera.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class MouseDirection : public Component {
    TUL_COMPONENT(MouseDirection, Component)
public:
    struct Def : Component::Def {
        bool relative = false;
        bool visible = false;
        f32 maxDistance = 0.0f;
        V2f direction{0.0f, 0.0f};
    };

    MouseDirection() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Phase 32 follows the mouse, phase 2048 draws the debug line.
    void update(u32 phase);

    // The world point the direction points at.
    V2f targetPosition() const;
    // The same point in UI-layer pixels.
    V2f targetPositionUI() const;

    bool relative = false;
    bool visible = false;
    f32 maxDistance = 0.0f;
    V2f direction{0.0f, 0.0f};

private:
    void follow();
};

} // namespace TUL
