/*
 * Collects the revolute joints of the named nodes once, in stage 2, and then writes force into
 * them as their motor torque limit in each update while the component is active.
 */
#include "Kestrane/creatures/SuperMusclePower.h"

#include "Kestrane/creatures/CreatureValues.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(SuperMusclePower, UpdatePhase::FixedLogic)

void SuperMusclePower::registerProperties() {
    using S = SuperMusclePower;
    const PropertyRegistrar<Def> defs{"SuperMusclePower::Def"};
    defs.field<SymbolArray>(ValueType::SymbolList, "muscleNodeNames", "", &Def::muscleNodeNames, SymbolArray());
    defs.field<f32>(ValueType::F32, "force", "", &Def::force, 1000.0f);

    const PropertyRegistrar<S> own{"SuperMusclePower"};
    own.field<SymbolArray>(ValueType::SymbolList, "muscleNodeNames", "", &S::muscleNodeNames, SymbolArray());
    own.field<f32>(ValueType::F32, "force", "", &S::force, 1000.0f);
}

void SuperMusclePower::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 2) {
        // Stage 2 may run again; without this the old handles would stay in front of the new ones.
        m_muscleJoints.clear();
        for (Symbol name : muscleNodeNames) collectJoints(name);
        // Comes last, so the joints are ready when something switches the component on.
        applyActive(false);
    }
}

void SuperMusclePower::collectJoints(Symbol path) {
    if (!m_node || path.empty()) return;
    Node* muscle = m_node->findDescendant(path.c_str());
    if (!muscle) return;
    std::vector<Component*> joints;
    muscle->getComponents(joints, static_cast<u16>(Box2dRevoluteJoint::s_componentType.id), false, false, true);
    // A path listed twice adds its joints twice, which only writes the same limit again.
    for (Component* joint : joints) m_muscleJoints.push_back(joint->handle());
}

void SuperMusclePower::applyForce() {
    for (PoolHandle handle : m_muscleJoints) {
        // The limb may have been torn off, or the joint removed, since.
        auto* joint = Actions::liveComponent<Box2dRevoluteJoint>(handle);
        // The component can be alive while its Box2D joint does not exist, so both are tested.
        if (joint && joint->revoluteJoint()) joint->setMaxMotorForce(force);
    }
}

void SuperMusclePower::update(u32 /*phase*/) { applyForce(); }

void SuperMusclePower::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& own = *static_cast<const Def*>(def);
    muscleNodeNames = own.muscleNodeNames;
    force = own.force;
    CreatureValues::refuseNonFinite(this);
    // Stage 1 does not collect joints. A new force counts from the next update, but new
    // muscleNodeNames are used only when stage 2 runs again.
    if (reinit) onInitStage(nullptr, 1);
}

void SuperMusclePower::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& own = *static_cast<Def*>(def);
    own.muscleNodeNames = muscleNodeNames;
    own.force = force;
}

Component::Def* SuperMusclePower::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SuperMusclePower::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
