#pragma once
// Shows the countdown of the Timer on its node every frame: on the node's
// progress circle one notch for every 5 seconds of the countdown, the
// elapsed ones active, and as the width of the node's sprite, from 400
// units at the start to 0 at the alarm. It never changes the timer.
//
// The timer is bound at stage 2 and held by handle: a timer removed
// meanwhile (in the editor) leaves the display showing nothing.
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Timer;

class CountdownProgress : public Component {
    TUL_COMPONENT(CountdownProgress, Component)
public:
    struct Def : Component::Def {};

    CountdownProgress() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void update(u32 phase);

    // The bound timer while it lives, else null.
    Timer* timer() const;

    // The sprite's width at a remaining fraction of 1.
    static constexpr f32 fullWidth = 400.0f;
    static constexpr f32 height = 4.0f;
    // Seconds of countdown per notch.
    static constexpr u32 secondsPerNotch = 5;

private:
    PoolHandle m_timer;
};

} // namespace TUL
