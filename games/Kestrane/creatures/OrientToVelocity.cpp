/*
 * Steers a physics body by torque so that its angle follows its course, and mirrors the node along
 * x to match its facing. Set-up stage 3 finds the body; each update then reads its velocity,
 * settles the facing, writes the scale and works out a target angle for the torque. The facing
 * comes first because both the scale and the angle depend on it. The flip settings have a live and
 * a saved copy, and the save events put the saved one back.
 */
#include "Kestrane/creatures/OrientToVelocity.h"

#include <cmath>
#include "Kestrane/creatures/CreatureValues.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(OrientToVelocity, UpdatePhase::FixedLogic)

namespace {

constexpr f32 orientPi = 3.1415927f;
constexpr f32 orientHalfPi = 1.5707964f;
constexpr f32 orientTwoPi = 6.2831855f;

} // namespace

void OrientToVelocity::registerProperties() {
    const PropertyRegistrar<Def> defs{"OrientToVelocity::Def"};
    defs.field<f32>(ValueType::F32, "rotationSpeed", "step=10 min=0", &Def::rotationSpeed, 500.0f);
    defs.field<f32>(ValueType::F32, "rotationIntertia", "step=0.05 min=0 max=1", &Def::rotationIntertia, 0.1f);
    defs.field<V2f>(ValueType::Vec2f, "zeroVector", "", &Def::zeroVector, V2f(1.0f, 0.0f));
    defs.field<f32>(ValueType::F32, "speedThreshold", "step=0.5 min=0", &Def::speedThreshold, 0.0f);
    defs.field<bool>(ValueType::Bool, "autoFlip", "", &Def::autoFlip, false);
    defs.field<f32>(ValueType::F32, "flipThreshold", "step=0.5 min=0 max=50", &Def::flipThreshold, 0.0f);
    defs.field<bool>(ValueType::Bool, "limitAngle", "", &Def::limitAngle, false);

    using O = OrientToVelocity;
    const PropertyRegistrar<O> own{"OrientToVelocity"};
    own.field<f32>(ValueType::F32, "rotationSpeed", "step=10 min=0", &O::rotationSpeed, 500.0f);
    own.field<f32>(ValueType::F32, "rotationIntertia", "step=0.05 min=0 max=1", &O::rotationIntertia, 0.1f);
    own.field<V2f>(ValueType::Vec2f, "zeroVector", "", &O::zeroVector, V2f(1.0f, 0.0f));
    own.field<f32>(ValueType::F32, "speedThreshold", "step=0.5 min=0", &O::speedThreshold, 0.0f);
    // Reading gives the live value, while writing through the property sets the live and saved
    // copies together.
    own.rw<bool, &O::autoFlip, &O::setSavedAutoFlip>(ValueType::Bool, "autoFlip", "", false);
    own.rw<f32, &O::flipThreshold, &O::setSavedFlipThreshold>(ValueType::F32, "flipThreshold",
                                                              "step=0.5 min=0 max=50", 0.0f);
    own.ro<bool, &O::isFlipped>(ValueType::Bool, "isFlipped");
    own.field<bool>(ValueType::Bool, "limitAngle", "", &O::limitAngle, false);
}

void OrientToVelocity::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    using O = OrientToVelocity;
    if (stage == 0) {
        m_isFlipped = false;
        m_body = PoolHandle();
    } else if (stage == 3) {
        if (!m_node) return;
        const Box2dBody* own = m_node->getComponent<Box2dBody>();
        m_body = own ? own->handle() : PoolHandle();
        if (!own)
            TUL_LOG_ERROR("OrientToVelocity on %s: no Box2dBody; it turns nothing", m_node->fullName().c_str());
        EventManager& events = EventManager::instance();
        for (const char* name : {"userDataSaved", "transcendingNodeSaved"})
            joinOnce<O, &O::onSaved>(this, events.getEvent(FixedSymbol(name)));
    }
}

void OrientToVelocity::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    rotationSpeed = d.rotationSpeed;
    rotationIntertia = d.rotationIntertia;
    zeroVector = d.zeroVector;
    speedThreshold = d.speedThreshold;
    setSavedAutoFlip(d.autoFlip);
    setSavedFlipThreshold(d.flipThreshold);
    limitAngle = d.limitAngle;
    CreatureValues::refuseNonFinite(this);
    // Stage 1 runs neither branch of onInitStage above, so the facing and the bound body survive a
    // re-read.
    if (reinit) onInitStage(nullptr, 1);
}

void OrientToVelocity::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.rotationSpeed = rotationSpeed;
    d.rotationIntertia = rotationIntertia;
    d.zeroVector = zeroVector;
    d.speedThreshold = speedThreshold;
    // The live value is written, so the Def carries a temporary change unless
    // restoreSavedFlipSettings has run first.
    d.autoFlip = m_autoFlip;
    d.flipThreshold = m_flipThreshold;
    d.limitAngle = limitAngle;
}

Component::Def* OrientToVelocity::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* OrientToVelocity::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* OrientToVelocity::body() const { return Actions::liveComponent<Box2dBody>(m_body); }

void OrientToVelocity::restoreSavedFlipSettings() {
    m_flipThreshold = m_savedFlipThreshold;
    m_autoFlip = m_savedAutoFlip;
}

void OrientToVelocity::onSaved(void* /*payload*/) { restoreSavedFlipSettings(); }

// The remainder keeps the sign of its input and stays within one turn, so one correction is
// enough: 3.5 becomes 3.5 - 6.283 = -2.783.
f32 OrientToVelocity::wrapAngle(f32 angle) {
    f32 wrapped = std::fmod(angle, orientTwoPi);
    if (wrapped > orientPi)
        wrapped -= orientTwoPi;
    else if (wrapped < -orientPi)
        wrapped += orientTwoPi;
    return wrapped;
}

f32 OrientToVelocity::squeezeAngle(f32 t) {
    if (t > 0.0f && t < orientHalfPi) return t / 2.0f;
    if (t > orientHalfPi) return t / 2.0f + orientHalfPi;
    if (t > -orientPi && t < -orientHalfPi) return t / 2.0f - orientHalfPi;
    if (t > -orientHalfPi && t < 0.0f) return t / 2.0f;
    return t;
}

f32 OrientToVelocity::targetAngle(V2f d, f32 s) const {
    // A flipped creature's course is negated first: moving left, (-1, 0) becomes (1, 0), so with
    // the default zero vector the target is 0 and not a half turn.
    const V2f f = d * s;
    // Not clamped: a zero vector that is not of unit length gives no angle,
    // and the body refuses the torque.
    const f32 a = std::acos(zeroVector.x * f.x + zeroVector.y * f.y);
    // The arc cosine has no sign, so the zero vector is rotated by +a and compared with the
    // course. For (1, 0) and a course of (0, -1), a is pi/2 and the rotation gives (0, 1); they
    // differ, so the angle is -pi/2.
    const f32 x = std::cos(a) * zeroVector.x - std::sin(a) * zeroVector.y;
    const f32 y = std::sin(a) * zeroVector.x + std::cos(a) * zeroVector.y;
    const f32 signedAngle = std::fabs(f.x - x) < 0.01f && std::fabs(f.y - y) < 0.01f ? a : -a;
    const f32 t = wrapAngle(signedAngle);
    return limitAngle ? squeezeAngle(t) : t;
}

void OrientToVelocity::update(u32 /*phase*/) {
    Box2dBody* b = body();
    b2Body* b2 = b ? b->b2body() : nullptr;
    if (!b2 || !m_node) return;
    const V2f v = b->velocity();
    const f32 speed = std::sqrt(v.x * v.x + v.y * v.y);
    if (speedThreshold > speed) return;
    const V2f d = speed > 0.0f ? v / speed : zeroVector;
    // With a threshold of 2, an unflipped creature flips once v.x drops below -2 and turns back
    // only when v.x reaches 2, so small swings around zero change nothing.
    if (m_autoFlip) m_isFlipped = m_isFlipped ? m_flipThreshold > v.x : -m_flipThreshold > v.x;
    const f32 s = m_isFlipped ? -1.0f : 1.0f;
    V2f scale = m_node->scale();
    scale.x = s;
    m_node->setScale(scale);
    m_node->invalidateTransform();
    m_node->markTransformChanged(true, true);
    const f32 t = targetAngle(d, s);
    // Wrapping the difference picks the short way round: a target of 3.0 and a body angle of -3.0
    // differ by 6.0, which becomes -0.283.
    const f32 e = wrapAngle(t - b2->GetAngle());
    // The spin term brakes the turn: with the default settings, an error of 0.5 and a spin of 2
    // give (0.5 - 0.1 * 2) * 500 = 150.
    b->applyTorque((e - rotationIntertia * b2->GetAngularVelocity()) * rotationSpeed, true);
}

} // namespace TulvarGames
