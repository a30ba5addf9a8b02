/*
 * Decides when a target that couldn't be reached is worth another try. enter() notes where the
 * WorldView's intruder stands, and observe() raises the tryAgain flag once it has moved far enough
 * from there or is gone. The flag stays up until the next enter() that finds a target.
 */
#include "Kestrane/behaviours/ObserveUnreachableTargetBehaviour.h"

#include <glm/geometric.hpp>
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/LiveComponent.h"
#include "components/ai/WorldView.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(ObserveUnreachableTargetBehaviour, UpdatePhase::FixedLogic)

void ObserveUnreachableTargetBehaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"ObserveUnreachableTargetBehaviour::Def"};
    defs.field<f32>(ValueType::F32, "newSearchDistance", "", &Def::newSearchDistance, 0.2f);
    const PropertyRegistrar<ObserveUnreachableTargetBehaviour> own{"ObserveUnreachableTargetBehaviour"};
    own.field<f32>(ValueType::F32, "newSearchDistance", "", &ObserveUnreachableTargetBehaviour::newSearchDistance,
                   0.2f);
    // Read-only, so others can ask for the result but not set it.
    own.ro<bool, &ObserveUnreachableTargetBehaviour::tryAgain>(ValueType::Bool, "tryAgain");
}

void ObserveUnreachableTargetBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_worldView = PoolHandle();
    } else if (stage == 2) {
        WorldView* view = m_node ? m_node->getComponent<WorldView>() : nullptr;
        // No WorldView gives an empty handle, which target() later treats like having no intruder.
        m_worldView = view ? view->handle() : PoolHandle();
    }
}

void ObserveUnreachableTargetBehaviour::release() { Behaviour::release(); }

WorldView* ObserveUnreachableTargetBehaviour::worldView() const {
    return static_cast<WorldView*>(liveComponent(WorldView::s_componentType.id, m_worldView));
}

Node* ObserveUnreachableTargetBehaviour::target() const {
    const WorldView* view = worldView();
    return view ? view->intruder() : nullptr;
}

void ObserveUnreachableTargetBehaviour::enter(void* /*previousState*/) {
    Node* watched = target();
    // With nobody to watch, the answer is ready at once and the behaviour isn't activated.
    if (!watched) {
        m_tryAgain = true;
        return;
    }
    m_tryAgain = false;
    // Start position and flag are set before activation, so no step compares against an old start.
    m_targetStart = watched->worldPosition();
    applyActive(true);
}

void ObserveUnreachableTargetBehaviour::observe() {
    Node* watched = target();
    if (!watched) {
        m_tryAgain = true;
        return;
    }
    // Measured from the start, not from the last step, so slow movement adds up. With 0.2, a
    // target 0.15 away changes nothing and one 0.3 away raises the flag; coming back doesn't lower
    // it.
    if (glm::length(watched->worldPosition() - m_targetStart) > newSearchDistance) m_tryAgain = true;
}

void ObserveUnreachableTargetBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Behaviour::readDef(def, false);
    newSearchDistance = static_cast<const Def*>(def)->newSearchDistance;
    CreatureValues::refuseNonFinite(this);
    // Re-runs stage 1 only, so the WorldView handle is kept.
    if (reinit) onInitStage(nullptr, 1);
}

void ObserveUnreachableTargetBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    static_cast<Def*>(def)->newSearchDistance = newSearchDistance;
}

Component::Def* ObserveUnreachableTargetBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ObserveUnreachableTargetBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
