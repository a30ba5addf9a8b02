/*
 * Drives another node's kinematic chain toward this node, or records this node's position for the
 * animation editor. Each update picks one of the two: while the animation tool is current it can
 * only record, otherwise it finds the kinemator by path and applies the chain if asked to. The
 * solving is left to the kinemator, which leaves a turn in each link; applyToChain converts these
 * turns into joint targets on the links' animators.
 */
#include "components/motion/IkTarget.h"

#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/motion/InverseKinemator.h"
#include "componentsystem/ComponentManager.h"
#include "core/EditorView.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "graphics/DebugDraw.h"
#include "resources/Animation.h"

namespace TUL {

TUL_REGISTER_COMPONENT(IkTarget, UpdatePhase::FixedMotion)

namespace {

constexpr u32 ikTargetDebugLayer = 52;
constexpr f32 ikTargetDebugDepth = 7.0f;

} // namespace

void IkTarget::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    const char* d = "IkTarget::Def";
    pm.registerProperty(new Property<Def, Symbol>(ValueType::ObjectName, d, "ikNode", "", true, &Def::ikNode, Symbol()));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, d, "apply", "", true, &Def::apply, false));
    // Recording is an editing state: level files never hold it.
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, d, "record", "", false, &Def::record, false));

    const char* c = "IkTarget";
    pm.registerProperty(
        new Property<IkTarget, Symbol>(ValueType::ObjectName, c, "ikNode", "", true, &IkTarget::ikNode, Symbol()));
    pm.registerProperty(new Property<IkTarget, bool>(ValueType::Bool, c, "apply", "", true, &IkTarget::apply, false));
    pm.registerProperty(new Property<IkTarget, bool>(ValueType::Bool, c, "record", "", false, &IkTarget::record, false));
}

void IkTarget::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base is told not to re-initialize; that waits until the fields below are read too.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    ikNode = own->ikNode;
    apply = own->apply;
    record = own->record;
    if (reinit) onInitStage(nullptr, 1);
}

void IkTarget::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->ikNode = ikNode;
    own->apply = apply;
    own->record = record;
}

Component::Def* IkTarget::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* IkTarget::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void IkTarget::update(u32 /*phase*/) {
    // The animation editor poses the chain itself while its tool is current;
    // then recording is what this target does.
    if (EditorView::current().isAnimationToolCurrent()) {
        if (record) recordPosition();
        return;
    }
    // An empty, wrong or not yet loaded path, like a node without a kinemator, just means that
    // nothing is driven in this step.
    Node* holder = Node::find(ikNode);
    if (!holder) return;
    auto* kinemator = holder->getComponent<InverseKinemator>();
    if (!kinemator) return;
    if (apply) applyToChain(kinemator, V2f(0.0f, 0.0f));
}

void IkTarget::recordPosition() {
    if (!m_node) return;
    V2f position = m_node->worldPosition();
    // The keyframe takes a position in the parent's space; a node without a parent passes its
    // world position unchanged.
    if (Node* parent = m_node->parent()) position = parent->worldToLocal(position);
    EditorView::current().recordKeyframePosition(m_node, position);
}

void IkTarget::applyToChain(InverseKinemator* kinemator, const V2f& offset) {
    if (!kinemator || !m_node) return;
    const V2f p = m_node->worldPosition() + offset;
    // The marker shows where the chain is pulled, whatever the debug setting.
    drawCircle(p, color4f(0.1f, 0.0f, 0.8f, 0.6f), true, V2f(0.0f, 0.0f), ikTargetDebugLayer, 0.1f, ikTargetDebugDepth);
    // Must come before the loop, which reads the accumulatedRotation that solve writes. On a
    // broken chain solve sets these to 0 and returns nothing to tell so, hence the check that
    // follows.
    kinemator->solve(p);
    // A chain with a part gone drives nothing.
    if (!kinemator->chainIntact()) return;
    // Entry 0 is the effector's shadow, which has no animator or joint.
    for (size_t i = 1; i < kinemator->chain().size(); ++i) {
        const InverseKinemator::ChainEntry& link = kinemator->chain()[i];
        PhysicsAnimator* animator = link.animatorComponent();
        // Switched on once and then left alone, so later steps only move the target value. A joint
        // at 0.4 with an accumulated turn of 0.3 gets the target 0.7.
        if (!animator->isRemoteControlled()) animator->setRemoteControlled(true, true);
        // startPose is the record remote control drives the joint toward.
        animator->startPose.setTargetValue(link.jointComponent()->jointAngle() + link.accumulatedRotation);
    }
}

} // namespace TUL
