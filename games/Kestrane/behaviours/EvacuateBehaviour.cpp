/*
 * Searches outward in circles for a spot the creature can reach in a straight line and sends the
 * node's Navigate there. Init stage 3 stores two handles, which searchStep resolves anew when it
 * runs, so a component that has died counts as missing. enter clears the result and the radius,
 * searchStep works until it sets m_foundTarget, and leave gives the Navigate its path finding
 * setting back. The radius is the property distance itself, so it is both a setting and the
 * running state of the search.
 */
#include "Kestrane/behaviours/EvacuateBehaviour.h"

#include <cmath>
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/LiveComponent.h"
#include "components/ai/Navigate.h"
#include "components/ai/Pathfinder.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dQueries.h"
#include "components/box2d/SoftCollision.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(EvacuateBehaviour, UpdatePhase::FixedLogic)

void EvacuateBehaviour::registerProperties() {
    const char* startHint = "step=0.5 min=0 max=100";
    const PropertyRegistrar<Def> defs{"EvacuateBehaviour::Def"};
    defs.field<f32>(ValueType::F32, "startDistance", startHint, &Def::startDistance, 10.0f);
    defs.field<f32>(ValueType::F32, "distance", "", &Def::distance, 10.0f);
    const PropertyRegistrar<EvacuateBehaviour> own{"EvacuateBehaviour"};
    own.field<f32>(ValueType::F32, "startDistance", startHint, &EvacuateBehaviour::startDistance, 10.0f);
    own.ro<bool, &EvacuateBehaviour::foundTarget>(ValueType::Bool, "foundTarget");
    own.field<f32>(ValueType::F32, "distance", "", &EvacuateBehaviour::distance, 10.0f);
    // A phase the type does not run in: the search keeps every fixed step.
    ComponentManager::setUpdatePeriod(s_componentType.id, UpdatePhase::FixedPostPhysics, 0.016f);
}

void EvacuateBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_pathfinder = m_navigate = PoolHandle();
        m_navigateType = 0;
        m_foundTarget = false;
    } else if (stage == 3 && m_node) {
        Component* found = m_node->findComponent(static_cast<u16>(Navigate::s_componentType.id), true, Symbol(),
                                                 false, false);
        m_navigate = found ? found->handle() : PoolHandle();
        // The lookup accepts derived types, so the found component's own type id is kept;
        // navigate() needs it to resolve the handle.
        m_navigateType = found ? found->getType()->id : 0;
        Pathfinder* finder = m_node->getComponent<Pathfinder>();
        m_pathfinder = finder ? finder->handle() : PoolHandle();
        m_angleIndex = 0;
    }
}

void EvacuateBehaviour::release() {
    Behaviour::release();
    m_pathfinder = m_navigate = PoolHandle();
}

Navigate* EvacuateBehaviour::navigate() const {
    return static_cast<Navigate*>(liveComponent(m_navigateType, m_navigate));
}

Pathfinder* EvacuateBehaviour::pathfinder() const {
    return static_cast<Pathfinder*>(liveComponent(Pathfinder::s_componentType.id, m_pathfinder));
}

void EvacuateBehaviour::enter(void* previousState) {
    Behaviour::enter(previousState);
    m_foundTarget = false;
    // Replaces a loaded or widened radius. m_angleIndex stays, so after a spot found at try 5 the
    // next search opens with try 6.
    distance = startDistance;
}

void EvacuateBehaviour::leave(void* nextState) {
    Behaviour::leave(nextState);
    // Undoes the setUsePathFinder(false) of a successful search.
    if (Navigate* own = navigate()) own->resetUsePathFinder();
    m_foundTarget = false;
}

f32 EvacuateBehaviour::candidateAngle(i32 k) {
    const f32 side = (k % 2 != 0) ? 1.0f : -1.0f;
    return static_cast<f32>(k) * 0.1f * side;
}

bool EvacuateBehaviour::isFree(const V2f& from, const V2f& to) const {
    const Box2dFixture* own = m_node ? m_node->getComponent<Box2dFixture>() : nullptr;
    const u16 group = own ? static_cast<u16>(own->filter().groupIndex) : 0;
    const RaycastCallback ray(from, to, false, blockingCategories, group);
    if (!ray.hit) return true;
    const Node* hitNode = ray.hit->getNode();
    // A soft obstacle leaves the way free; a hit without a node blocks it.
    return hitNode && hitNode->getComponent<SoftCollision>();
}

void EvacuateBehaviour::searchStep() {
    if (m_foundTarget || !m_node) return;
    Navigate* own = navigate();
    if (!own) return;
    // From a start of 10 the circles run 10, 20 and so on to 1000; the 1010 left by the last
    // failure returns to 10 here.
    if (distance > largestCircle) distance = startDistance;
    const Pathfinder* finder = pathfinder();
    for (;;) {
        const i32 k = ++m_angleIndex;
        const f32 angle = candidateAngle(k);
        // Only odd tries give positive angles, so try 33 (3.3) is the first past pi, while try 32
        // (-3.2) is still tested. This bounds the loop to 32 candidates a step.
        if (angle > 3.1415927f) {
            m_angleIndex = 0;
            distance += circleStep;
            return;
        }
        const V2f from = m_node->position();
        // The angle counts from +y, hence sine on x: at radius 10, try 1 lies about (1.0, 9.95)
        // from the creature.
        const V2f candidate(from.x + distance * std::sin(angle), from.y + distance * std::cos(angle));
        if (!finder || !finder->isBelowCost(candidate, true, passableCost)) continue;
        if (!isFree(from, candidate)) continue;
        own->setUsePathFinder(false);
        own->navigateTo(candidate);
        m_foundTarget = true;
        return;
    }
}

void EvacuateBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base gets false so that re-initialisation waits until the fields below are read.
    Behaviour::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    startDistance = own->startDistance;
    distance = own->distance;
    CreatureValues::refuseNonFinite(this);
    // Stage 1 touches neither the handles nor the angle index here.
    if (reinit) onInitStage(nullptr, 1);
}

void EvacuateBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->startDistance = startDistance;
    // Writes the current radius, which a running search may have widened.
    own->distance = distance;
}

Component::Def* EvacuateBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* EvacuateBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
