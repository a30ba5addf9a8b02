#pragma once
// Lights the Burnable of its own node again and again at random intervals:
// once a random time in timeTillIgnitionRange after the start (with
// igniteAtStartup; at once for a range of zeros), and after every
// extinction again a random time in timeTillReignitionRange later. Being
// deactivated stops the cycle and sends "onExtinction" (payload: this
// component) on its node, so that the fire's look goes out; the Burnable
// itself burns on until its own time ends.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class IntervalIgnite : public TUL::Component {
    TUL_COMPONENT(IntervalIgnite, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::V2f timeTillIgnitionRange{10.0f, 60.0f};
        TUL::V2f timeTillReignitionRange{40.0f, 80.0f};
        bool igniteAtStartup = true;
    };

    IntervalIgnite() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // The timer's run.
    void igniteNow();
    // Handler of "onExtinction".
    void onExtinction();
    // from + r (to - from) for r drawn from the C library generator.
    static TUL::f32 randomDelay(TUL::V2f range);

    TUL::PoolHandle ignitionTask() const { return m_ignitionTask; }

    TUL::V2f timeTillIgnitionRange{10.0f, 60.0f};
    TUL::V2f timeTillReignitionRange{40.0f, 80.0f};
    bool igniteAtStartup = true;

private:
    void start();

    TUL::PoolHandle m_ignitionTask;
};

} // namespace TulvarGames
