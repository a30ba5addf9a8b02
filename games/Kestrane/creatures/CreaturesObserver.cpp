/*
 * Narrows the engine observer's choice of candidates and answers two questions about the current
 * intruder. ignoresCandidate runs its tests in a fixed order and stops at the first that applies,
 * with a switch for each reason. The two queries read the intruder from the world view at every
 * call and keep nothing, so they follow a change of intruder at once and are false without one.
 */
#include "Kestrane/creatures/CreaturesObserver.h"

#include "Kestrane/GameState.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/WorldView.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(CreaturesObserver, UpdatePhase::FrameLogic)

void CreaturesObserver::registerProperties() {
    const PropertyRegistrar<Def> defs{"CreaturesObserver::Def"};
    defs.field<bool>(ValueType::Bool, "ignoreInvincible", "", &Def::ignoreInvincible, true);
    defs.field<bool>(ValueType::Bool, "ignoreDead", "", &Def::ignoreDead, true);
    defs.field<bool>(ValueType::Bool, "ignoreStunned", "", &Def::ignoreStunned, true);
    defs.field<bool>(ValueType::Bool, "ignoreGrabbedByMe", "", &Def::ignoreGrabbedByMe, false);

    using C = CreaturesObserver;
    const PropertyRegistrar<C> own{"CreaturesObserver"};
    own.field<bool>(ValueType::Bool, "ignoreInvincible", "", &C::ignoreInvincible, true);
    own.field<bool>(ValueType::Bool, "ignoreDead", "", &C::ignoreDead, true);
    own.field<bool>(ValueType::Bool, "ignoreStunned", "", &C::ignoreStunned, true);
    own.field<bool>(ValueType::Bool, "ignoreGrabbedByMe", "", &C::ignoreGrabbedByMe, false);
}

void CreaturesObserver::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base gets false, so reinitialising waits for the end of this method, when the switches
    // below are set.
    Observer::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    ignoreInvincible = own->ignoreInvincible;
    ignoreDead = own->ignoreDead;
    ignoreStunned = own->ignoreStunned;
    ignoreGrabbedByMe = own->ignoreGrabbedByMe;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void CreaturesObserver::writeDef(Component::Def* def) const {
    if (!def) return;
    Observer::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->ignoreInvincible = ignoreInvincible;
    own->ignoreDead = ignoreDead;
    own->ignoreStunned = ignoreStunned;
    own->ignoreGrabbedByMe = ignoreGrabbedByMe;
}

Component::Def* CreaturesObserver::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CreaturesObserver::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

bool CreaturesObserver::ignoresCandidate(Node* candidate) {
    if (!candidate) return true;
    if (ignoreInvincible && isNodeInvincible(candidate)) return true;
    // Either switch turns on the same test: with ignoreDead off and ignoreStunned on, a dead
    // candidate is still dropped. Both must be off to let it through.
    if ((ignoreDead || ignoreStunned) && !isNodeAlive(candidate)) return true;
    if (!ignoreGrabbedByMe) return false;
    // The query finds the Grabable through any component of its node; a
    // node without components has none.
    const std::vector<Component*>& parts = candidate->components();
    // The empty check comes first because front() on an empty vector is undefined.
    return !parts.empty() && isNodeGrabbedBy(parts.front(), m_node);
}

bool CreaturesObserver::intruderCarriesWeapon() const {
    const WorldView* view = worldView();
    const Node* held = grabbedNodeOf(view ? view->intruder() : nullptr);
    // The tag is tested as a bit, so other tags on the held node make no difference.
    return held && held->hasAnyTag(NodeUtils::tagBit(FixedSymbol("weapon")));
}

bool CreaturesObserver::exceedsIntruderY(f32 margin) const {
    const WorldView* view = worldView();
    const Node* intruder = view ? view->intruder() : nullptr;
    // The comparison is strict: with the intruder at y 5 and a margin of 2, the creature counts as
    // above from just over 7, not at 7. A negative margin accepts a creature somewhat below the
    // intruder.
    return intruder && m_node && m_node->position().y > intruder->position().y + margin;
}

} // namespace TulvarGames
