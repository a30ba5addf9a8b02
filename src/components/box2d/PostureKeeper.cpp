/*
 * Applies posture commands to whole subtrees of physics animators and weakens the joint motors of
 * a part that is torn off. It has no update phase: the work starts from a property write, a
 * callback property or the node's "rip" event, which is connected at init stage 4. The subtree is
 * searched anew on each call and nothing is cached, so animators added or removed in between need
 * no bookkeeping here.
 */
#include "components/box2d/PostureKeeper.h"

#include <box2d/box2d.h>
#include <vector>
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(PostureKeeper, UpdatePhase::None)

namespace {

// Every physics animator (exact type) of the node and its descendants.
std::vector<PhysicsAnimator*> animatorsBelow(const Node* node) {
    std::vector<Component*> found;
    const u32 type = PhysicsAnimator::s_componentType.id;
    if (node && type != ComponentType::noId) node->getComponents(found, static_cast<u16>(type), false, true, true);
    std::vector<PhysicsAnimator*> animators;
    for (Component* component : found) animators.push_back(static_cast<PhysicsAnimator*>(component));
    return animators;
}

// A node before its children, depth first.
void weakenMotors(Node* node, f32 factor) {
    if (!node) return;
    if (auto* animator = node->getComponent<PhysicsAnimator>()) {
        Box2dJoint* driven = animator->joint();
        // The exact type is compared because only a revolute joint has the motor used here; the
        // cast below depends on this test. Other joints keep their settings.
        if (driven && driven->getType() == &Box2dRevoluteJoint::s_componentType) {
            // The factor applies to the present torque, so repeated rips of the same part
            // multiply: with 0.1, a torque of 100 drops to 10 and then to 1.
            if (b2RevoluteJoint* live = static_cast<Box2dRevoluteJoint*>(driven)->revoluteJoint())
                live->SetMaxMotorTorque(factor * live->GetMaxMotorTorque());
        }
    }
    // Children are visited even when this node has no animator or no joint, so a gap in the limb
    // does not end the walk.
    for (Node* child : node->children()) weakenMotors(child, factor);
}

} // namespace

void PostureKeeper::registerProperties() {
    const PropertyRegistrar<Def> defs{"PostureKeeper::Def"};
    defs.field<f32>(ValueType::F32, "ripTorqueInfluence", "", &Def::ripTorqueInfluence, 0.1f);

    using C = PostureKeeper;
    const PropertyRegistrar<C> live{"PostureKeeper"};
    live.field<f32>(ValueType::F32, "ripTorqueInfluence", "", &C::ripTorqueInfluence, 0.1f);
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new WoProperty<C, bool, &C::setKeepPosture>(ValueType::Bool, "PostureKeeper", "keepPosture",
                                                                    "visible=false", true));
    pm.registerProperty(new CallbackProperty<C, &C::updatePostureTarget>("PostureKeeper", "updatePostureTarget", ""));
}

void PostureKeeper::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // A component that is inactive at stage 4 stays unconnected. The re-init in readDef runs stage
    // 1 only and so never reaches this wiring.
    if (stage != 4 || !m_node || !isActive()) return;
    Event* rip = EventManager::instance().getNodeEvent(m_node, "rip");
    // Running stage 4 again must not connect twice, or one rip would weaken the motors twice.
    if (!rip || rip->isConnected(this)) return;
    rip->connect(this, [](void* self, void* payload) {
        static_cast<PostureKeeper*>(self)->onRip(static_cast<Node*>(payload));
    });
    EventManager::instance().addListener(this, rip);
}

void PostureKeeper::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    ripTorqueInfluence = static_cast<const Def*>(base)->ripTorqueInfluence;
    if (reinit) onInitStage(nullptr, 1);
}

void PostureKeeper::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    static_cast<Def*>(base)->ripTorqueInfluence = ripTorqueInfluence;
}

Component::Def* PostureKeeper::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PostureKeeper::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void PostureKeeper::setKeepPosture(bool keep) {
    for (PhysicsAnimator* animator : animatorsBelow(m_node)) {
        animator->keepPosture(keep);
        if (!keep) animator->setRemoteControlled(false, false);
    }
}

void PostureKeeper::updatePostureTarget() {
    for (PhysicsAnimator* animator : animatorsBelow(m_node)) animator->takePostureTargetSnapshot();
}

void PostureKeeper::onRip(Node* ripped) {
    // Zero, a negative value or NaN turns the weakening off and leaves the motors at full torque;
    // zero does not make them limp.
    if (!(ripTorqueInfluence > 0.0f)) return;
    weakenMotors(ripped, ripTorqueInfluence);
}

} // namespace TUL
