#pragma once
// A charge between a lower and an upper limit (limits.x, limits.y) that
// others move with "charge", "uncharge" and "chargeAmount" and that leaks
// at unchargeSpeed per second of game time. Seen as a fraction of the
// range, a rise to chargeEventFactors.y sends the charged event and a fall
// to chargeEventFactors.x the uncharged one, each once per crossing: after
// the charged event only a fall to the lower threshold sends again, and the
// other way round. The events are node events of its node, with the
// component as payload. It listens to no event itself.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class CapacitorBipole : public Component {
    TUL_COMPONENT(CapacitorBipole, Component)
public:
    struct Def : Component::Def {
        V2f limits{-10.0f, 10.0f};
        f32 initialCharge = 0.0f;
        f32 chargeUnit = 1.0f;
        f32 unchargeUnit = 1.0f;
        f32 unchargeSpeed = 0.0f;
        Symbol chargedEvent;
        Symbol unchargedEvent;
        V2f chargeEventFactors{0.0f, 1.0f};
        bool unchargeOnDeactivate = false;
    };

    // The last crossing sent.
    enum Crossing : i8 { NoCrossing = 0, Charged = 1, Uncharged = -1 };

    CapacitorBipole() : Component(&s_componentType) {}

    // Stage 0 forgets the crossing and the charge; stage 1 (a definition
    // applied with re-initialisation) gives the initial charge.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Deactivating a started component with unchargeOnDeactivate takes its
    // charge back to 0 first, which may send an event.
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Adds the amount (nothing while inactive or for 0), tests the level
    // against the thresholds, sends, and only then clamps the charge into
    // the limits.
    void charge(f32 amount);
    void charge() { charge(chargeUnit); }
    void uncharge() { charge(-unchargeUnit); }
    // The leak of one fixed step, tested like any charge.
    void update(u32 phase);

    f32 actualCharge() const { return m_actualCharge; }
    f32 unchargeSpeed() const { return m_unchargeSpeed; }
    void setUnchargeSpeed(f32 speed) { m_unchargeSpeed = speed; }
    Crossing crossState() const { return static_cast<Crossing>(m_crossState); }

    V2f limits{-10.0f, 10.0f};
    f32 initialCharge = 0.0f;
    f32 chargeUnit = 1.0f;
    f32 unchargeUnit = 1.0f;
    Symbol chargedEvent;
    Symbol unchargedEvent;
    V2f chargeEventFactors{0.0f, 1.0f};
    bool unchargeOnDeactivate = false;

private:
    void chargeAmount(f32 amount) { charge(amount); }
    void sendCrossing(Symbol name);

    f32 m_unchargeSpeed = 0.0f;
    f32 m_actualCharge = 0.0f;
    i8 m_crossState = NoCrossing;
};

} // namespace TUL
