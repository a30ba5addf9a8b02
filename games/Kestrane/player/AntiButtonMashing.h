#pragma once
// Makes rapid flapping pay less. Every flap that starts soon after the one
// before raises the gravity scale of the bird's Box2D body (the charge);
// over time, after each flap's main phase and at the end of a flap sequence
// it comes back down to the body component's own gravityScale (the base),
// which this component never changes. Flaps are seen through the bird's
// state events "enterBuildupFlap", "exitDoTheFlap" and "exitFinishFlap";
// while the bird is in a waterfall ("onWaterfallEntered" until
// "onWaterfallLeft") flaps do not charge.
//
// The charge, once per flap, is measured in the frame's scaled time; the
// uncharge runs every fixed step and takes off that step's own scaled
// length, so its rate per second is the same whatever the frame rate.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
}

namespace TulvarGames {

class AntiButtonMashing : public TUL::Component {
    TUL_COMPONENT(AntiButtonMashing, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 maxGravityScale = 7.0f;
        TUL::V2f chargeFactorRange = TUL::V2f(3.0f, 1.0f);
        TUL::V2f chargeMashPauseRange = TUL::V2f(0.1f, 0.4f);
        TUL::V2f unchargeFactorRange = TUL::V2f(0.01f, 3.0f);
        TUL::V2f unchargeMashPauseRange = TUL::V2f(0.0f, 0.8f);
        TUL::f32 flapUnchargeUnit = 1.0f;
    };

    AntiButtonMashing() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // A flap begins: raises the charge (outside waterfalls) by the frame's
    // scaled time at a rate set by the pause since the previous flap.
    void charge();
    // A flap's main phase ended: takes flapUnchargeUnit off.
    void unchargeUnit();
    // A flap sequence ended: back to the base at once.
    void reset();
    // Every fixed step: lets the charge drain toward the base.
    void update(TUL::u32 phase);

    // The factor of a range for the pause since the last flap; equal pause
    // ends give the long-pause factor.
    static TUL::f32 rangeFactor(TUL::f32 pause, TUL::V2f pauseRange, TUL::V2f factorRange);

    TUL::f32 chargedGravityScale() const { return m_chargedGravityScale; }
    bool inWaterfall() const { return m_inWaterfall; }

    TUL::f32 maxGravityScale = 7.0f;
    TUL::V2f chargeFactorRange = TUL::V2f(3.0f, 1.0f);
    TUL::V2f chargeMashPauseRange = TUL::V2f(0.1f, 0.4f);
    TUL::V2f unchargeFactorRange = TUL::V2f(0.01f, 3.0f);
    TUL::V2f unchargeMashPauseRange = TUL::V2f(0.0f, 0.8f);
    TUL::f32 flapUnchargeUnit = 1.0f;

private:
    // The node's body component while it lives, else null.
    TUL::Box2dBody* body() const;
    // The body component's own gravityScale.
    TUL::f32 base(const TUL::Box2dBody* body) const;
    void apply(TUL::Box2dBody* body, TUL::f32 scale);

    TUL::f32 m_lastFlapTime = 0.0f;
    TUL::f32 m_chargedGravityScale = 1.0f;
    bool m_inWaterfall = false;
    TUL::PoolHandle m_body;
};

} // namespace TulvarGames
