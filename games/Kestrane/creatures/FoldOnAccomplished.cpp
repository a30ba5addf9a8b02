/*
 * Translates the "accomplished" events of a node into its nosedive events, sent to the same node
 * with no data; it keeps no state of its own.
 */
#include "Kestrane/creatures/FoldOnAccomplished.h"

#include "Kestrane/creatures/CreatureValues.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace TulvarGames {

using namespace TUL;

// No update phase is asked for: all the work happens inside the two event handlers.
TUL_REGISTER_COMPONENT(FoldOnAccomplished, UpdatePhase::None)

void FoldOnAccomplished::registerProperties() {}

void FoldOnAccomplished::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3) return;
    using M = FoldOnAccomplished;
    joinNodeEvent<M, &M::onEnterAccomplished>(this, m_node, "enterAccomplished");
    joinNodeEvent<M, &M::onExitAccomplished>(this, m_node, "exitAccomplished");
}

void FoldOnAccomplished::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    CreatureValues::refuseNonFinite(this);
    // Stage 1 does not reach the joins of stage 3, so rereading the Def leaves each event joined
    // once.
    if (reinit) onInitStage(nullptr, 1);
}

Component::Def* FoldOnAccomplished::createDef() const {
    auto* def = new Def();
    // Def adds no fields, so the inherited writeDef fills it completely.
    writeDef(def);
    return def;
}

const Component::Def* FoldOnAccomplished::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void FoldOnAccomplished::onEnterAccomplished(void*) {
    if (m_node) EventManager::instance().send(m_node, "enterNosedive", nullptr);
}

void FoldOnAccomplished::onExitAccomplished(void*) {
    if (m_node) EventManager::instance().send(m_node, "exitNosedive", nullptr);
}

} // namespace TulvarGames
