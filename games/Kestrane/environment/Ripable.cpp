/*
 * Breaks a node's joint when it is strained too much, in one of two modes chosen by mustBeGrabbed.
 * Without it, update compares the joint's reaction force and torque with their maxima. With it,
 * the "onAttach" and "onDetach" events of the Grabable nodes switch grabbed, and update counts how
 * often the joint is pulled to its limit during one grab. Both modes end in rip, which destroys
 * the joint, sends "rip" and turns the component off.
 */
#include "Kestrane/environment/Ripable.h"

#include <cmath>

#include "Kestrane/environment/Grabable.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Ripable, UpdatePhase::FixedPostPhysics)

void Ripable::registerProperties() {
    const PropertyRegistrar<Def> defs{"Ripable::Def"};
    defs.field<f32>(ValueType::F32, "maxTorque", "", &Def::maxTorque, -1.0f);
    defs.field<f32>(ValueType::F32, "maxForce", "", &Def::maxForce, -1.0f);
    defs.field<f32>(ValueType::F32, "limitThreshold", "step=0.1 min=0 max=10", &Def::limitThreshold, 0.2f);
    defs.field<u32>(ValueType::U32, "limitHitCount", "step=1 min=0 max=100", &Def::limitHitCount, 3u);
    defs.field<bool>(ValueType::Bool, "mustBeGrabbed", "", &Def::mustBeGrabbed, false);

    using R = Ripable;
    const PropertyRegistrar<R> own{"Ripable"};
    own.field<f32>(ValueType::F32, "maxTorque", "", &R::maxTorque, -1.0f);
    // The property shows the plain force, while the member behind it holds the square.
    own.rw<f32, &R::maxForce, &R::setMaxForce>(ValueType::F32, "maxForce", "", -1.0f);
    own.field<f32>(ValueType::F32, "limitThreshold", "step=0.1 min=0 max=10", &R::limitThreshold, 0.2f);
    own.field<u32>(ValueType::U32, "limitHitCount", "step=1 min=0 max=100", &R::limitHitCount, 3u);
    own.rw<bool, &R::mustBeGrabbed, &R::setMustBeGrabbed>(ValueType::Bool, "mustBeGrabbed", "", false);
    PropertyManager::instance().registerProperty(new CallbackProperty<R, &R::rip>("Ripable", "rip", ""));
}

void Ripable::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        grabbed = false;
        m_joint = PoolHandle();
    } else if (stage == 4) {
        if (!m_node) return;
        Component* found = m_node->findComponent(static_cast<u16>(Box2dJoint::s_componentType.id), true, Symbol(),
                                                 true, false);
        m_joint = found ? found->handle() : PoolHandle();
        Box2dJoint* own = joint();
        // Without a live joint the node gets neither the tag nor the connections, as there is
        // nothing to tear.
        if (!own || !own->joint()) return;
        m_node->addTags(ripableTag, false);
        connectGrabables(m_node, m_mustBeGrabbed);
    }
}

void Ripable::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    maxTorque = def->maxTorque;
    // Must go through the setter, since update compares with the squared value.
    setMaxForce(def->maxForce);
    limitThreshold = def->limitThreshold;
    limitHitCount = def->limitHitCount;
    setMustBeGrabbed(def->mustBeGrabbed);
    if (reinit) onInitStage(nullptr, 1);
}

void Ripable::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->maxTorque = maxTorque;
    def->maxForce = maxForce();
    def->limitThreshold = limitThreshold;
    def->limitHitCount = limitHitCount;
    def->mustBeGrabbed = m_mustBeGrabbed;
}

Component::Def* Ripable::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Ripable::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

f32 Ripable::maxForce() const { return maxForceSquared >= 0.0f ? std::sqrt(maxForceSquared) : maxForceSquared; }

// Keeps the square so that update needs no root. A maximum of 5 is stored as 25: a force of (3, 4)
// gives 25 and holds, (4, 4) gives 32 and rips. Negative values are kept unsquared, so that "off"
// does not turn into a real maximum.
void Ripable::setMaxForce(f32 value) { maxForceSquared = value >= 0.0f ? value * value : value; }

void Ripable::setMustBeGrabbed(bool on) {
    // Needs the old value for the comparison, so the member is assigned last. During early setup
    // connectGrabables returns at once, and stage 4 makes the connections.
    if (on != m_mustBeGrabbed && m_node) connectGrabables(m_node->root(), on);
    if (!on) grabbed = false;
    m_mustBeGrabbed = on;
}

Box2dJoint* Ripable::joint() const {
    return Actions::liveComponent<Box2dJoint>(m_joint);
}

void Ripable::connectGrabables(Node* start, bool connect) {
    if (m_initStage < 2 || !start) return;
    // Nodes without a Grabable are not connected, but their children are still visited.
    if (ComponentManager::findComponent(Grabable::s_componentType.id, start->components())) {
        EventManager& events = EventManager::instance();
        Event* attach = events.getNodeEvent(start, "onAttach");
        Event* detach = events.getNodeEvent(start, "onDetach");
        if (connect) {
            // The check keeps a second walk over the same tree from connecting the handler twice.
            if (attach && !attach->isConnected(this)) {
                attach->connect<Ripable, &Ripable::onGrabbed>(this);
                events.addListener(this, attach);
            }
            if (detach && !detach->isConnected(this)) {
                detach->connect<Ripable, &Ripable::onReleased>(this);
                events.addListener(this, detach);
            }
        } else {
            // Undoes both halves of the connection, the event's and the listener record in the
            // EventManager; the two must stay in step.
            for (Event* event : {attach, detach}) {
                if (!event || !event->isConnected(this)) continue;
                event->disconnect(this);
                events.forgetListener(this, event);
            }
        }
    }
    // A copy: a handler may change the tree.
    const std::vector<Node*> children = start->children();
    for (Node* child : children) connectGrabables(child, connect);
}

void Ripable::onGrabbed(void*) {
    grabbed = true;
    // Every grab starts from zero, so hits from an earlier grab do not add up with new ones.
    hitCount = 0;
    atLimit = false;
    const Box2dJoint* own = joint();
    // Measured once per grab; update derives the prismatic stop from it.
    limitRange = own ? own->upperLimit() - own->lowerLimit() : 0.0f;
}

void Ripable::onReleased(void*) { grabbed = false; }

void Ripable::hit(f32 value) {
    // Set before the event and the count, so that staying at the limit is one hit and not one per
    // update.
    atLimit = true;
    f32 reported = value;
    // The payload points to a local variable; a listener must copy the value and not keep the
    // pointer.
    if (m_node) EventManager::instance().send(m_node, "hitLimit", &reported);
    ++hitCount;
    // The count is raised first, so a limitHitCount of 0 acts like 1 and rips at the first hit.
    if (hitCount >= limitHitCount) rip();
}

void Ripable::update(u32) {
    Box2dJoint* own = joint();
    b2Joint* live = own ? own->joint() : nullptr;
    if (!live) return;

    // In this mode the force and torque maxima are not looked at, and nothing is counted while the
    // joint is not held.
    if (m_mustBeGrabbed) {
        if (!grabbed) return;
        const ComponentType* type = own->getType();
        // The type of the live joint is checked as well, because the static_cast below does not
        // check it.
        if (type == &Box2dPrismaticJoint::s_componentType && live->GetType() == e_prismaticJoint) {
            const f32 t = static_cast<b2PrismaticJoint*>(live)->GetJointTranslation();
            // The stop lies a tenth of the range above the lower limit. With limits 0 and 10 it is
            // 1: a hit counts at 1 or below, and with a limitThreshold of 0.2 the next one can
            // count only after the joint has passed 1.2.
            const f32 stop = own->lowerLimit() + 0.1f * limitRange;
            if (!atLimit) {
                // hit may destroy the joint, so nothing after it in this update may use live.
                if (t <= stop) hit(t);
            } else if (t > stop + limitThreshold) {
                atLimit = false;
            }
        } else if (type == &Box2dRevoluteJoint::s_componentType && live->GetType() == e_revoluteJoint) {
            const f32 a = static_cast<b2RevoluteJoint*>(live)->GetJointAngle();
            const f32 lower = own->lowerLimit();
            const f32 upper = own->upperLimit();
            if (!atLimit) {
                if (a <= lower || a >= upper) {
                    // Remembers the side, since the way back is measured from the limit that was
                    // hit. With limits -1 and 1 and a threshold of 0.2, a hit at 1 is over below
                    // 0.8, one at -1 above -0.8.
                    atUpperLimit = a >= upper;
                    hit(a);
                }
            } else if (atUpperLimit ? a < upper - limitThreshold : a > lower + limitThreshold) {
                atLimit = false;
            }
        }
        return;
    }

    if (maxForceSquared > 0.0f) {
        const V2f force = own->reactionForce();
        if (force.x * force.x + force.y * force.y > maxForceSquared) {
            rip();
            // The joint is gone now, so its torque must not be read any more.
            return;
        }
    }
    // Zero or a negative maximum turns this test off. Torque is signed, so both directions are
    // compared.
    if (maxTorque > 0.0f) {
        const f32 torque = own->reactionTorque();
        if (torque > maxTorque || torque < -maxTorque) rip();
    }
}

void Ripable::rip() {
    Box2dJoint* own = joint();
    // Makes a repeated call harmless: without a live joint no second "rip" is sent.
    if (!own || !own->joint()) return;
    own->destroyJoint(false);
    if (m_node) EventManager::instance().send(m_node, "rip", m_node);
    // The grab handlers have no more use once the joint is gone, so they are released before the
    // component is turned off.
    if (m_mustBeGrabbed && m_node) connectGrabables(m_node, false);
    applyActive(false);
}

} // namespace TulvarGames
