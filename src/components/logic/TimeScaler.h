#pragma once
// Slows (or speeds) the whole game while it is active: every frame it hands
// its factor to the engine's one-frame time-scale limit, which applies to
// the simulated time of the following frame. The smallest factor given in a
// frame wins, so several scalers don't multiply; the engine's own time
// scale stays as it is and is multiplied by the factor for one frame at a
// time. Level logic switches it by activating and deactivating it.
#include "componentsystem/Component.h"

namespace TUL {

class TimeScaler : public Component {
    TUL_COMPONENT(TimeScaler, Component)
public:
    struct Def : Component::Def {
        f32 factor = 1.0f;
    };

    TimeScaler() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void onInitStage(const Component::Def* def, u32 stage) override;
    void update(u32 phase);

    // 0 stops the level's time; a factor below 0 or not finite has no
    // meaning as a speed, and one above the engine's largest factor breaks
    // the game clock: each is refused with a line (the first of each
    // scaler's life), the factor staying as it was.
    void setFactor(f32 value);
    f32 getFactor() const { return m_factor; }

private:
    // Written only through setFactor, so always a usable speed.
    f32 m_factor = 1.0f;
    bool m_factorReported = false;
};

} // namespace TUL
