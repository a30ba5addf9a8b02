#pragma once
// Moves its node by a fixed or random amount each time its event fires: a
// one-shot jump, not an animation. With random each axis moves by a draw
// from [-0.5, 0.5) times its offset, x drawn first.
#include "components/logic/OnEvent.h"
#include "core/MathTypes.h"

namespace TUL {

class Displace : public OnEvent {
    TUL_COMPONENT(Displace, OnEvent)
public:
    struct Def : OnEvent::Def {
        V2f offset{0.0f, 0.0f};
        bool random = false;
    };

    Displace() : OnEvent(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Displaces when active.
    void onEvent(void* sender) override;
    // Displaces whatever the activation ("displace").
    void displace();

    V2f offset{0.0f, 0.0f};
    bool random = false;
};

} // namespace TUL
