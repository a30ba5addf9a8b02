/*
 * Steers a body by force: stage 3 looks up the three siblings and stores their handles, and update
 * turns the handles back into objects at every step before it uses them. Brain and pilot are just
 * read; the body is the one object this code pushes. A sibling that dies later makes update return
 * without a message, since the check that logs runs at stage 3.
 */
#include "Kestrane/creatures/FreeFlyingMovement.h"

#include <cstring>
#include <string>
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/Brain.h"
#include "components/ai/LiveComponent.h"
#include "components/ai/PilotBase.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(FreeFlyingMovement, UpdatePhase::FixedLogic)

namespace {

// Gives a null handle for a null node as well as for no match; the check for missing siblings at
// stage 3 relies on that.
PoolHandle freeFlyingExactSibling(const Node* node, u32 typeId) {
    Component* found = node ? ComponentManager::findComponent(typeId, node->components()) : nullptr;
    return found ? found->handle() : PoolHandle();
}

} // namespace

void FreeFlyingMovement::registerProperties() {}

void FreeFlyingMovement::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_body = m_pilot = m_brain = PoolHandle();
    } else if (stage == 3) {
        if (!m_node) return;
        m_body = siblingHandle<Box2dBody>(m_node);
        m_pilot = freeFlyingExactSibling(m_node, PilotBase::s_componentType.id);
        m_brain = freeFlyingExactSibling(m_node, Brain::s_componentType.id);
        const std::string missing = missingSiblings(
            {{!m_body.isNull(), "Box2dBody"}, {!m_pilot.isNull(), "PilotBase"}, {!m_brain.isNull(), "Brain"}});
        if (!missing.empty())
            TUL_LOG_ERROR("FreeFlyingMovement on %s: no %s of exactly that type; the creature is not moved",
                          m_node->fullName().c_str(), missing.c_str());
    }
}

void FreeFlyingMovement::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    CreatureValues::refuseNonFinite(this);
    // Stage 1 matches neither branch of onInitStage, so the bindings survive a re-read.
    if (reinit) onInitStage(nullptr, 1);
}

Component::Def* FreeFlyingMovement::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FreeFlyingMovement::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* FreeFlyingMovement::body() const {
    return static_cast<Box2dBody*>(liveComponent(Box2dBody::s_componentType.id, m_body));
}
PilotBase* FreeFlyingMovement::pilot() const {
    return static_cast<PilotBase*>(liveComponent(PilotBase::s_componentType.id, m_pilot));
}
Brain* FreeFlyingMovement::brain() const { return static_cast<Brain*>(liveComponent(Brain::s_componentType.id, m_brain)); }

void FreeFlyingMovement::update(u32 /*phase*/) {
    Box2dBody* b = body();
    const PilotBase* p = pilot();
    const Brain* mind = brain();
    if (!b || !p || !mind) return;
    const char* state = mind->currentState().c_str();
    if (std::strcmp(state, "stunned") == 0 || std::strcmp(state, "dead") == 0) return;
    if (!p->enabled()) return;
    // The push shrinks as the body nears the wanted velocity and is zero once it matches: a
    // direction of (4, 0) with a velocity of (1, 2) gives the force (3, -2), which speeds the body
    // up along x and brakes it along y.
    b->applyForceAtCenter(p->direction() - b->velocity(), false);
}

} // namespace TulvarGames
