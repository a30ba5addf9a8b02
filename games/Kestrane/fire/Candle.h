#pragma once
// The component that candle objects of the levels carry. Its look belongs
// to the node's other components; the enter event of its "beaconTrigger"
// is received and ignored. The per-frame pulse below runs down a countdown
// that nothing starts yet: once it drops below 0 the particle colour of the
// children "candlePulse" and "candleGlow" returns to white.
#include "componentsystem/Component.h"

namespace TulvarGames {

class Candle : public TUL::Component {
    TUL_COMPONENT(Candle, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    Candle() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void update(TUL::u32 phase);
    // Runs the pulse down by that much scaled time.
    void advancePulse(TUL::f32 scaledSeconds);

    TUL::f32 pulseCountdown = 0.0f;
    TUL::i32 pulseIndex = -1;
};

} // namespace TulvarGames
