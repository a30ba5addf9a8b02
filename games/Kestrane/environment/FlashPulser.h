#pragma once
// A Pulser that flickers like a flash of lightning or a faulty lamp: its
// wave is three sines cut off at zero and scaled to `targetAlpha`, bright
// and jittery for about half of every period and dark for the other half.
// Amplitude and offset are fixed at 2 and -1, so with the kind "alpha" the
// renderers' alpha is the wave itself; the other kinds move or scale the
// node by 2 x wave - 1.
//
//   <FlashPulser frequency="0.5" targetAlpha="0.8"/>
#include "components/rendering/Pulser.h"

namespace TulvarGames {

class FlashPulser : public TUL::Pulser {
    TUL_COMPONENT(FlashPulser, TUL::Pulser)
public:
    struct Def : TUL::Pulser::Def {
        TUL::f32 targetAlpha = 1.0f;
    };

    FlashPulser() : TUL::Pulser(&s_componentType) {}

    // Stage 1 forces amplitude and offset; stage 2 makes the subtree
    // blendable.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::f32 wave(TUL::f32 angle) override { return flashWave(angle); }
    // 5 sin a + 2 sin 23a + sin 53a, 0 below zero, else over 7, times
    // targetAlpha (unclamped: it peaks near 1.12 x targetAlpha).
    TUL::f32 flashWave(TUL::f32 angle) const;

    TUL::f32 targetAlpha = 1.0f;
};

} // namespace TulvarGames
