#pragma once
// STAND-IN for the mouse-direction component until event logic lands: the
// direction (screen pixels) that the mouse steering reads and the level
// state restores after a level change, and the distance that limits it.
// Following the pointer comes with the real one; here the direction is
// what was last written.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class MouseDirection : public Component {
    TUL_COMPONENT(MouseDirection, Component)
public:
    struct Def : Component::Def {
        f32 maxDistance = 0.0f;
    };

    MouseDirection() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    V2f direction{0.0f, 0.0f};
    f32 maxDistance = 0.0f;
};

} // namespace TUL
