/*
 * Watches one joint component on its own node and sends node events when the joint arrives at a
 * limit, starts moving or comes to rest. The joint is found by name and kept as a handle, and
 * update, jam and unjam go through liveJoint, so a lost joint makes them do nothing. The reached
 * and moving flags carry over between updates, which turns a lasting state into a single event on
 * entry. Jamming holds the joint at its present value by closing both limits on it, and unjamming
 * puts back the saved limits.
 */
#include "components/box2d/Box2dJointLimiter.h"

#include <box2d/box2d.h>
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Box2dJointLimiter, UpdatePhase::FrameLogic)

void Box2dJointLimiter::registerProperties() {
    const PropertyRegistrar<Def> defs{"Box2dJointLimiter::Def"};
    defs.field<f32>(ValueType::F32, "threshold", "min=0", &Def::threshold, 0.01f);
    defs.field<Symbol>(ValueType::ObjectName, "target", "", &Def::target, Symbol());
    defs.field<bool>(ValueType::Bool, "lowerLimitListen", "", &Def::lowerLimitListen, true);
    defs.field<bool>(ValueType::Bool, "upperLimitListen", "", &Def::upperLimitListen, true);
    defs.field<f32>(ValueType::F32, "movingThreshold", "min=0", &Def::movingThreshold, 0.5f);
    defs.field<bool>(ValueType::Bool, "movingListen", "", &Def::movingListen, true);

    using C = Box2dJointLimiter;
    // Target alone is writable through a setter, because a new name must bind another joint; the
    // other writable values are plain fields that update reads afresh.
    const PropertyRegistrar<C> live{"Box2dJointLimiter"};
    live.field<f32>(ValueType::F32, "threshold", "min=0 ", &C::threshold, 0.01f);
    live.rw<Symbol, &C::target, &C::setTarget>(ValueType::ObjectName, "target", "", Symbol());
    live.field<bool>(ValueType::Bool, "lowerLimitListen", "", &C::lowerLimitListen, true);
    live.field<bool>(ValueType::Bool, "upperLimitListen", "", &C::upperLimitListen, true);
    live.ro<bool, &C::lowerLimitReached>(ValueType::Bool, "lowerLimitReached");
    live.ro<bool, &C::upperLimitReached>(ValueType::Bool, "upperLimitReached");
    live.ro<bool, &C::jammed>(ValueType::Bool, "jammed");
    live.field<f32>(ValueType::F32, "movingThreshold", "min=0 ", &C::movingThreshold, 0.5f);
    live.field<bool>(ValueType::Bool, "movingListen", "", &C::movingListen, true);
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<C, &C::jam>("Box2dJointLimiter", "jam", ""));
    pm.registerProperty(new CallbackProperty<C, &C::unjam>("Box2dJointLimiter", "unjam", ""));
}

// ---- Lifecycle -------------------------------------------------------------------

void Box2dJointLimiter::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // With the flags cleared, the first update reports a limit the joint already rests on.
    if (stage == 0) {
        m_lowerLimitReached = m_upperLimitReached = false;
        m_jammed = m_moving = false;
    }
}

void Box2dJointLimiter::release() {
    // Removed while jammed, it gives the joint its own limits back: the
    // joint (and a level saved with it) would keep the closed ones.
    unjam();
    m_joint = PoolHandle();
    // unjam leaves the flag set when it finds no live joint, so it is cleared here as well.
    m_jammed = false;
    Component::release();
}

u32 Box2dJointLimiter::applyActive(bool active) {
    // A limiter switched off must not leave its joint locked for good.
    if (isActive() && !active && m_jammed) unjam();
    return Component::applyActive(active);
}

void Box2dJointLimiter::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    threshold = def->threshold;
    lowerLimitListen = def->lowerLimitListen;
    upperLimitListen = def->upperLimitListen;
    movingThreshold = def->movingThreshold;
    movingListen = def->movingListen;
    setTarget(def->target);
    // Stage 1 leaves the reached, moving and jammed flags alone, since only stage 0 clears them
    // here.
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dJointLimiter::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->threshold = threshold;
    // Saves the name of the joint actually bound, not the name once asked for; with no joint bound
    // it is empty.
    def->target = target();
    def->lowerLimitListen = lowerLimitListen;
    def->upperLimitListen = upperLimitListen;
    def->movingThreshold = movingThreshold;
    def->movingListen = movingListen;
}

Component::Def* Box2dJointLimiter::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dJointLimiter::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Target ------------------------------------------------------------------------

void Box2dJointLimiter::setTarget(Symbol name) {
    // The old binding goes first, so without a node or a matching joint the limiter ends up
    // unbound.
    m_joint = PoolHandle();
    const u32 jointType = Box2dJoint::s_componentType.id;
    if (!m_node || jointType == ComponentType::noId) return;
    // The name wins; the empty name takes the first joint, an unknown one the last.
    Component* found = m_node->findComponent(static_cast<u16>(jointType), true, name, true, false);
    if (found) m_joint = found->handle();
}

Box2dJoint* Box2dJointLimiter::joint() const {
    return Actions::liveComponent<Box2dJoint>(m_joint);
}

Symbol Box2dJointLimiter::target() const {
    const Box2dJoint* bound = joint();
    return bound ? bound->name() : Symbol();
}

// The component can outlive its Box2D joint, so both are checked; jointValue dereferences the
// Box2D joint and relies on this.
Box2dJoint* Box2dJointLimiter::liveJoint() const {
    Box2dJoint* bound = joint();
    return bound && bound->joint() ? bound : nullptr;
}

// Radians for a hinge, translation in physics units for a slider, 0 for other kinds. The exact
// type match is what makes each cast valid.
f32 Box2dJointLimiter::jointValue(Box2dJoint* bound) const {
    const ComponentType* type = bound->getType();
    if (type == &Box2dRevoluteJoint::s_componentType)
        return static_cast<b2RevoluteJoint*>(bound->joint())->GetJointAngle();
    if (type == &Box2dPrismaticJoint::s_componentType)
        return static_cast<b2PrismaticJoint*>(bound->joint())->GetJointTranslation();
    return 0.0f;
}

// ---- Update ----------------------------------------------------------------------------

void Box2dJointLimiter::update(u32 /*phase*/) {
    Box2dJoint* bound = liveJoint();
    if (!bound) return;
    const f32 value = jointValue(bound);
    m_value = value;
    EventManager& events = EventManager::instance();

    const bool wasLower = m_lowerLimitReached;
    // The flag follows the joint even with listening off, so switching it on at the limit sends
    // nothing until the joint leaves and returns. With a lower limit of -1 and a threshold of
    // 0.01, -0.99 or less counts as reached.
    m_lowerLimitReached = value <= bound->lowerLimit() + threshold;
    if (m_lowerLimitReached && !wasLower && lowerLimitListen) events.send(m_node, "lowerLimitReached", &m_value);

    const bool wasUpper = m_upperLimitReached;
    m_upperLimitReached = value > bound->upperLimit() - threshold;
    if (m_upperLimitReached && !wasUpper && upperLimitListen) events.send(m_node, "upperLimitReached", &m_value);

    // A listener above may have destroyed the joint.
    bound = liveJoint();
    // With movingListen off the moving flag is frozen, unlike the limit flags.
    if (!bound || !movingListen) return;
    const f32 speed = bound->jointSpeed();
    // Speed counts in both directions. At a threshold of 0.5, 0.6 or -0.6 starts the motion and
    // 0.4 ends it, while exactly 0.5 keeps the present state.
    if (!m_moving && (speed > movingThreshold || speed < -movingThreshold)) {
        m_moving = true;
        events.send(m_node, "jointMoving", this);
    }
    if (m_moving && speed > -movingThreshold && speed < movingThreshold) {
        m_moving = false;
        events.send(m_node, "jointStopped", this);
    }
}

// ---- Jam ------------------------------------------------------------------------------------

void Box2dJointLimiter::jam() {
    // A second jam would save the closed limits over the joint's own ones,
    // and the unjam after it could never open the joint again.
    if (m_jammed) return;
    Box2dJoint* bound = liveJoint();
    if (!bound) return;
    // Saved before setLimits, which overwrites the very definition values these getters read on a
    // hinge or slider.
    m_savedLimitEnabled = bound->limitEnabled();
    m_savedUpper = bound->upperLimit();
    m_savedLower = bound->lowerLimit();
    const f32 value = jointValue(bound);
    // An equal pair passes the order check of setLimits. The limits close before the limit is
    // enabled, so a joint whose limit was off is never held to its old range.
    bound->setLimits(value, value);
    bound->setLimitEnabled(true);
    m_jammed = true;
}

void Box2dJointLimiter::unjam() {
    if (!m_jammed) return;
    Box2dJoint* bound = liveJoint();
    // The jam stays recorded here, so an unjam after the joint is made again can still restore the
    // saved limits.
    if (!bound) return;
    bound->setLimits(m_savedLower, m_savedUpper);
    bound->setLimitEnabled(m_savedLimitEnabled);
    m_jammed = false;
}

} // namespace TUL
