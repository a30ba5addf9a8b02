/*
 * Turns a trigger's stay reports into forces on the bodies that are inside it. Initialisation
 * stage 3 looks the trigger up, turns its stay event on and connects applyTo to it, so this
 * component needs no update of its own. From then on applyTo runs once per report and works out a
 * unit direction, a strength and one force for the reported node's body. The settings are read
 * afresh at each push, so a change shows at the next report, while the trigger name counts only
 * when stage 3 binds.
 */
#include "components/box2d/ForceField.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include "components/box2d/Box2dBody.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ForceField, UpdatePhase::None)

namespace {
constexpr f32 forceFieldDegreesToRadians = 0.017453292f;
} // namespace

// The defaults stand here twice, for Def and for the live component, and again in Def's
// initialisers and in stage 0 of onInitStage. A changed default has to be changed in all of these
// places.
void ForceField::registerProperties() {
    const PropertyRegistrar<Def> defs{"ForceField::Def"};
    defs.field<f32>(ValueType::F32, "force", "", &Def::force, 0.0f);
    defs.field<f32>(ValueType::F32, "angle", "", &Def::angle, 0.0f);
    defs.field<f32>(ValueType::F32, "minVelocity", "", &Def::minVelocity, 0.0f);
    defs.field<f32>(ValueType::F32, "minDistance", "", &Def::minDistance, 0.0f);
    defs.field<bool>(ValueType::Bool, "radial", "", &Def::radial, true);
    defs.field<bool>(ValueType::Bool, "massIndependent", "", &Def::massIndependent, true);
    defs.field<Symbol>(ValueType::SymbolName, "trigger", "", &Def::trigger, Symbol());

    using T = ForceField;
    const PropertyRegistrar<T> live{"ForceField"};
    live.field<f32>(ValueType::F32, "force", "", &T::force, 0.0f);
    live.field<f32>(ValueType::F32, "angle", "", &T::angle, 0.0f);
    live.field<f32>(ValueType::F32, "minVelocity", "", &T::minVelocity, 0.0f);
    live.field<f32>(ValueType::F32, "minDistance", "", &T::minDistance, 0.0f);
    live.field<bool>(ValueType::Bool, "radial", "", &T::radial, true);
    live.field<bool>(ValueType::Bool, "massIndependent", "", &T::massIndependent, true);
    live.field<Symbol>(ValueType::SymbolName, "trigger", "", &T::trigger, Symbol());
}

void ForceField::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        force = 0.0f;
        angle = 0.0f;
        minVelocity = 0.0f;
        minDistance = 0.0f;
        radial = true;
        massIndependent = true;
        trigger = Symbol();
        m_trigger = PoolHandle();
    } else if (stage == 3) {
        bindTrigger();
    }
}

void ForceField::bindTrigger() {
    if (!m_node) return;
    Component* found =
        m_node->findComponent(static_cast<u16>(Trigger::s_componentType.id), false, trigger, true, false);
    if (!found) return;
    auto* own = static_cast<Trigger*>(found);
    // The handle is kept even if the stay event turns out to be missing below, so boundTrigger()
    // tells that a trigger was found, not that the field is connected to it.
    m_trigger = own->handle();
    own->sendStayEvent = true;
    EventManager& events = EventManager::instance();
    Event* stay = own->stayEvent();
    // Stage 3 can run more than once. A second connection would push every body twice per report.
    if (!stay || stay->isConnected(this)) return;
    // The lambda captures nothing and gets the field back through self. The payload is cast
    // unchecked, so the stay event has to carry a Node*.
    stay->connect(this, [](void* self, void* payload) {
        static_cast<ForceField*>(self)->applyTo(static_cast<Node*>(payload));
    });
    events.addListener(this, stay);
}

void ForceField::release() {
    m_trigger = PoolHandle();
    Component::release();
}

// base must really be a ForceField::Def, as the cast is unchecked. The base class is told not to
// re-initialise, so that this happens once, after all fields have been copied.
void ForceField::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    force = def->force;
    angle = def->angle;
    minVelocity = def->minVelocity;
    minDistance = def->minDistance;
    radial = def->radial;
    massIndependent = def->massIndependent;
    trigger = def->trigger;
    if (reinit) onInitStage(nullptr, 1);
}

void ForceField::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->force = force;
    def->angle = angle;
    def->minVelocity = minVelocity;
    def->minDistance = minDistance;
    def->radial = radial;
    def->massIndependent = massIndependent;
    def->trigger = trigger;
}

// The caller owns the new object. A derived field with settings of its own needs its own
// createDef, because this one allocates a plain ForceField::Def.
Component::Def* ForceField::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ForceField::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Trigger* ForceField::boundTrigger() const {
    return Actions::liveComponent<Trigger>(m_trigger);
}

void ForceField::applyTo(Node* node) {
    // The trigger keeps reporting while the field is switched off.
    if (!isActive() || !node || !m_node) return;
    Box2dBody* body = node->getComponent<Box2dBody>();
    if (!body) return;

    V2f direction(0.0f, 0.0f);
    f32 falloff = 1.0f;
    if (radial) {
        const V2f offset = body->position() - m_node->pivotWorldPosition();
        const f32 distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        // On the pivot there is no outward.
        if (distance < FLT_EPSILON) return;
        // With minDistance 2, a body 0.5 from the pivot gets 0.5 / 2 = 0.25 of the force; from 2
        // outward it gets all of it.
        if (minDistance > 0.0f) falloff = std::clamp(distance / minDistance, 0.0f, 1.0f);
        // The sign goes into the direction and strength uses the absolute force, so the sign
        // counts once. It also makes the speed measured below point the way the field pushes:
        // inward for a negative force.
        const f32 sign = force > 0.0f ? 1.0f : (force < 0.0f ? -1.0f : 0.0f);
        direction = V2f(offset.x / distance * sign, offset.y / distance * sign);
    } else {
        // A directional field pushes along its angle whatever the sign.
        const f32 radians = angle * forceFieldDegreesToRadians;
        direction = V2f(std::cos(radians), std::sin(radians));
    }

    f32 strength = falloff * std::fabs(force);
    if (minVelocity > 0.0f && body->velocityLength() >= FLT_EPSILON) {
        const V2f velocity = body->velocity();
        // direction has length 1, so this is the part of the velocity that lies along the push.
        // Sideways motion does not weaken the force.
        const f32 along = velocity.x * direction.x + velocity.y * direction.y;
        // With minVelocity 12 and 9 along the push, 1 - 9 / 12 leaves a quarter of the strength.
        // At 12 or more nothing is left. A body moving against the push gives a value above 1,
        // which is clamped, so it gets the full force and no more.
        strength *= std::clamp(1.0f - along / minVelocity, 0.0f, 1.0f);
    }
    const V2f pushed = direction * strength;
    // A value of the field's that is no number (written by the level, or
    // while it plays) gives no force: said once, and the body is left alone
    // rather than refusing it on every step.
    if (!std::isfinite(pushed.x) || !std::isfinite(pushed.y)) {
        DataChecks::reportForce(this, {{"force", force}, {"angle", angle}, {"minVelocity", minVelocity},
                                       {"minDistance", minDistance}},
                                "the field pushes nothing");
        return;
    }
    body->applyForceAtCenter(pushed, massIndependent);
}

} // namespace TUL
