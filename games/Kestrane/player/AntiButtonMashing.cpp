/*
 * Keeps a charge on top of the body's base gravity scale and copies it to the Box2D body whenever
 * it changes. State events joined at the last set-up stage drive the jumps: a flap adds, the end
 * of its main phase subtracts and the end of the sequence resets. Between them the fixed update
 * drains the charge, faster the longer the last flap lies back. The time of that flap is shared
 * state: charging writes it, and both charging and draining measure their pause from it.
 */
#include "Kestrane/player/AntiButtonMashing.h"

#include <algorithm>
#include <box2d/box2d.h>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "components/box2d/Box2dBody.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "components/motion/MotionSupport.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

// The uncharge step in update divides by 180 steps per second, so it relies on running in this
// fixed phase.
TUL_REGISTER_COMPONENT(AntiButtonMashing, UpdatePhase::FixedLogic)

namespace {

// Fixed steps per second of scaled time: each step is timeScale/180 s long.
constexpr f64 fixedStepsPerSecond = 180.0;

} // namespace

// The same six settings are registered for the definition and for the live component. A new one
// has to be added to both blocks, to both classes with the same default, and to readDef and
// writeDef.
void AntiButtonMashing::registerProperties() {
    const PropertyRegistrar<Def> defs{"AntiButtonMashing::Def"};
    defs.field<f32>(ValueType::F32, "maxGravityScale", "step=1 min=1 max=100", &Def::maxGravityScale, 7.0f);
    defs.field<V2f>(ValueType::Vec2f, "chargeFactorRange", "", &Def::chargeFactorRange, V2f(3.0f, 1.0f));
    defs.field<V2f>(ValueType::Vec2f, "chargeMashPauseRange", "", &Def::chargeMashPauseRange, V2f(0.1f, 0.4f));
    defs.field<V2f>(ValueType::Vec2f, "unchargeFactorRange", "", &Def::unchargeFactorRange, V2f(0.01f, 3.0f));
    defs.field<V2f>(ValueType::Vec2f, "unchargeMashPauseRange", "", &Def::unchargeMashPauseRange, V2f(0.0f, 0.8f));
    defs.field<f32>(ValueType::F32, "flapUnchargeUnit", "step=0.5 min=0 max=100", &Def::flapUnchargeUnit, 1.0f);

    using Self = AntiButtonMashing;
    const PropertyRegistrar<Self> own{"AntiButtonMashing"};
    own.field<f32>(ValueType::F32, "maxGravityScale", "step=1 min=1 max=100", &Self::maxGravityScale, 7.0f);
    own.field<V2f>(ValueType::Vec2f, "chargeFactorRange", "", &Self::chargeFactorRange, V2f(3.0f, 1.0f));
    own.field<V2f>(ValueType::Vec2f, "chargeMashPauseRange", "", &Self::chargeMashPauseRange, V2f(0.1f, 0.4f));
    own.field<V2f>(ValueType::Vec2f, "unchargeFactorRange", "", &Self::unchargeFactorRange, V2f(0.01f, 3.0f));
    own.field<V2f>(ValueType::Vec2f, "unchargeMashPauseRange", "", &Self::unchargeMashPauseRange, V2f(0.0f, 0.8f));
    own.field<f32>(ValueType::F32, "flapUnchargeUnit", "step=0.5 min=0 max=100", &Self::flapUnchargeUnit, 1.0f);
}

void AntiButtonMashing::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Stage 0 puts the fields into a neutral state without touching the node; the lookups wait for
    // stage 3.
    if (stage == 0) {
        m_body = PoolHandle();
        m_inWaterfall = false;
        m_chargedGravityScale = 1.0f;
        m_lastFlapTime = 0.0f;
        return;
    }
    if (stage != 3 || !m_node) return;
    m_inWaterfall = false;
    // The first flap's pause is counted from now and not from time zero.
    m_lastFlapTime = MotionClock::engine().currentTime();
    auto* found = m_node->getComponent<Box2dBody>();
    m_body = found ? found->handle() : PoolHandle();
    // Starting at the base means there is nothing to drain before the first flap.
    m_chargedGravityScale = found ? base(found) : 1.0f;

    joinNodeEvent(this, m_node, "enterBuildupFlap", [](void* self, void*) { static_cast<AntiButtonMashing*>(self)->charge(); });
    joinNodeEvent(this, m_node, "exitDoTheFlap",
                  [](void* self, void*) { static_cast<AntiButtonMashing*>(self)->unchargeUnit(); });
    joinNodeEvent(this, m_node, "exitFinishFlap", [](void* self, void*) { static_cast<AntiButtonMashing*>(self)->reset(); });
    joinNodeEvent(this, m_node, "onWaterfallEntered",
                  [](void* self, void*) { static_cast<AntiButtonMashing*>(self)->m_inWaterfall = true; });
    joinNodeEvent(this, m_node, "onWaterfallLeft",
                  [](void* self, void*) { static_cast<AntiButtonMashing*>(self)->m_inWaterfall = false; });
}

void AntiButtonMashing::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base class is told not to reinitialise, so that this happens once, below, after the
    // fields here have been copied.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    maxGravityScale = own->maxGravityScale;
    chargeFactorRange = own->chargeFactorRange;
    chargeMashPauseRange = own->chargeMashPauseRange;
    unchargeFactorRange = own->unchargeFactorRange;
    unchargeMashPauseRange = own->unchargeMashPauseRange;
    flapUnchargeUnit = own->flapUnchargeUnit;
    // Stage 1 does nothing in this class beyond the base call, so the body handle, the joined
    // events and the current charge stay as they are.
    if (reinit) onInitStage(nullptr, 1);
}

void AntiButtonMashing::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    // The definition passed in must be this component's own Def, since the cast is not checked.
    auto* own = static_cast<Def*>(def);
    own->maxGravityScale = maxGravityScale;
    own->chargeFactorRange = chargeFactorRange;
    own->chargeMashPauseRange = chargeMashPauseRange;
    own->unchargeFactorRange = unchargeFactorRange;
    own->unchargeMashPauseRange = unchargeMashPauseRange;
    own->flapUnchargeUnit = flapUnchargeUnit;
}

Component::Def* AntiButtonMashing::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* AntiButtonMashing::defaultDef() const {
    // Created at the first call and shared by all instances for the rest of the run.
    static const Def* defaults = new Def();
    return defaults;
}

// Maps the pause linearly onto the factors and clamps at both ends; the factors may fall as well
// as rise. With pauses 0.1 to 0.4 and factors 3 to 1, a pause of 0.25 gives t = 0.5 and the factor
// 2, one of 0.05 gives 3 and one of 1 s gives 1. Testing for equal ends avoids a division by zero.
f32 AntiButtonMashing::rangeFactor(f32 pause, V2f pauseRange, V2f factorRange) {
    f32 t = 1.0f;
    if (pauseRange.x != pauseRange.y) t = std::clamp((pause - pauseRange.x) / (pauseRange.y - pauseRange.x), 0.0f, 1.0f);
    return factorRange.x + (factorRange.y - factorRange.x) * t;
}

// Resolved through the pool at each use, and a body in state 0 counts as absent, so the callers
// stop instead of using a body that has gone.
Box2dBody* AntiButtonMashing::body() const {
    if (m_body.isNull() || !Box2dBody::pool()) return nullptr;
    Box2dBody* found = Box2dBody::pool()->get(m_body);
    return found && found->state() != 0 ? found : nullptr;
}

// The body component's configured value: its live gravityScale reads the
// Box2D body, which holds the charge.
f32 AntiButtonMashing::base(const Box2dBody* body) const { return body->savedGravityScale(); }

void AntiButtonMashing::apply(Box2dBody* body, f32 scale) {
    // Recorded even when there is no Box2D body yet, so the charge goes on being tracked and the
    // next call can pass it on.
    m_chargedGravityScale = scale;
    if (b2Body* b2 = body->body()) b2->SetGravityScale(scale);
}

void AntiButtonMashing::charge() {
    Box2dBody* own = body();
    if (!own) return;
    const f32 now = MotionClock::engine().currentTime();
    // Besides the waterfall this rules out a charge already at or above the maximum, which the min
    // below would otherwise lower.
    if (!m_inWaterfall && maxGravityScale > m_chargedGravityScale) {
        const f32 factor = rangeFactor(now - m_lastFlapTime, chargeMashPauseRange, chargeFactorRange);
        const f32 frameTime = static_cast<f32>(MotionClock::engine().scaledDelta());
        // At 60 frames per second, with a maximum of 7 and a factor of 2, one flap adds 7 * 2 /
        // 60, about 0.23.
        apply(own, std::min(maxGravityScale, m_chargedGravityScale + frameTime * maxGravityScale * factor));
    }
    // Noted for flaps that add no charge too, so flapping in a waterfall still shortens the next
    // pause and holds back the drain.
    m_lastFlapTime = now;
}

void AntiButtonMashing::unchargeUnit() {
    Box2dBody* own = body();
    if (!own) return;
    const f32 floor = base(own);
    // The base is the lower limit: from 1.6 with a base of 1 and a unit of 1 the result is 1, not
    // 0.6.
    if (m_chargedGravityScale > floor) apply(own, std::max(floor, m_chargedGravityScale - flapUnchargeUnit));
}

void AntiButtonMashing::reset() {
    Box2dBody* own = body();
    if (!own) return;
    // Applied without comparing, so the Box2D body receives the base again even if no charge was
    // left.
    apply(own, base(own));
}

void AntiButtonMashing::update(u32) {
    Box2dBody* own = body();
    if (!own) return;
    const f32 floor = base(own);
    // Nothing is written to Box2D while there is no charge to drain.
    if (m_chargedGravityScale <= floor) return;
    const f32 pause = MotionClock::engine().currentTime() - m_lastFlapTime;
    const f32 factor = rangeFactor(pause, unchargeMashPauseRange, unchargeFactorRange);
    const f32 stepTime = static_cast<f32>(MotionClock::engine().effectiveTimeScale() / fixedStepsPerSecond);
    // At time scale 1, a pause of 0.4 s gives the default factor 1.505, so a step takes off 1.505
    // * 7 / 180, about 0.059, or 10.5 per second. From 0.8 s on it is 21 per second. Waterfalls do
    // not stop this.
    apply(own, std::max(floor, m_chargedGravityScale - stepTime * factor * maxGravityScale));
}

} // namespace TulvarGames
