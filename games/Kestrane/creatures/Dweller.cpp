/*
 * Ties creatures to a home node and steers them back to it. The housing side spawns creatures
 * during init and hands each dweller the full name of its node. The dweller side resolves that
 * name to a handle, then waits for brain events on its own node. Each such event ends in goHome,
 * which checks the brain's state itself and then writes to FlyToPosition through node properties.
 * Neither component has an update phase, so everything happens during init, on events or in
 * setters.
 */
#include "Kestrane/creatures/Dweller.h"

#include <vector>
#include "Kestrane/creatures/AlarmedByIntruder.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/LiveComponent.h"
#include "components/logic/Spawner.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Dweller, UpdatePhase::None)
TUL_REGISTER_COMPONENT(Housing, UpdatePhase::None)

namespace {

void dwellerGoHomeThunk(void* self, void* /*payload*/) { static_cast<Dweller*>(self)->goHome(); }

} // namespace

// ---- Dweller -----------------------------------------------------------------

void Dweller::registerProperties() {
    const PropertyRegistrar<Def> defs{"Dweller::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "housingName", "", &Def::housingName, Symbol());
    defs.field<bool>(ValueType::Bool, "goHomeOnAccomplished", "", &Def::goHomeOnAccomplished, true);
    const PropertyRegistrar<Dweller> own{"Dweller"};
    // Registered through the accessors, so that writing the property also rebinds the housing
    // handle; a plain field would change the name alone.
    own.rw<Symbol, &Dweller::getHousingName, &Dweller::setHousingName>(ValueType::ObjectName, "housingName", "",
                                                                       Symbol());
    own.rw<bool, &Dweller::getGoHomeOnAccomplished, &Dweller::setGoHomeOnAccomplished>(
        ValueType::Bool, "goHomeOnAccomplished", "", true);
}

void Dweller::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_housing = PoolHandle();
        m_brain = PoolHandle();
        m_reportedNoBrain = false;
    } else if (stage == 2 && m_node) {
        joinNodeEvent(this, m_node, "enterRoutine", &dwellerGoHomeThunk);
        joinNodeEvent(this, m_node, "exitStunned", &dwellerGoHomeThunk);
        CreatureBrain* found = m_node->getComponent<CreatureBrain>();
        m_brain = found ? found->handle() : PoolHandle();
    } else if (stage == 3) {
        // The housing node may have been made after the Def was read.
        setHousingName(housingName);
        // Covers a brain that is already in a fitting state. With no current state yet this does
        // nothing, and "enterRoutine" triggers the flight later.
        goHome();
    }
}

Housing* Dweller::housing() const {
    return static_cast<Housing*>(liveComponent(Housing::s_componentType.id, m_housing));
}

CreatureBrain* Dweller::brain() const {
    return static_cast<CreatureBrain*>(liveComponent(CreatureBrain::s_componentType.id, m_brain));
}

Node* Dweller::housingNode() const {
    const Housing* home = housing();
    return home ? home->getNode() : nullptr;
}

// The name is kept even when nothing is found, which lets stage 3 try it again. The old handle is
// cleared first, so an empty or unknown name leaves the dweller without a housing instead of bound
// to the previous one.
void Dweller::setHousingName(Symbol name) {
    housingName = name;
    m_housing = PoolHandle();
    Node* node = name.empty() ? nullptr : Node::find(name);
    Component* found = node ? ComponentManager::findComponent(Housing::s_componentType.id, node->components()) : nullptr;
    if (found) m_housing = found->handle();
}

void Dweller::setGoHomeOnAccomplished(bool on) {
    goHomeOnAccomplished = on;
    // Without a node only the flag is stored, as there is nothing to subscribe on.
    if (!m_node) return;
    if (on) {
        joinNodeEvent(this, m_node, "enterAccomplished", &dwellerGoHomeThunk);
        return;
    }
    leaveNodeEvent(this, m_node, "enterAccomplished");
}

void Dweller::goHome() {
    Node* home = housingNode();
    if (!home || !m_node) return;
    const CreatureBrain* mind = brain();
    if (!mind) {
        if (!m_reportedNoBrain)
            TUL_LOG_ERROR("Dweller on %s: no CreatureBrain on the node; it never goes home",
                          m_node->fullName().c_str());
        m_reportedNoBrain = true;
        return;
    }
    // States are compared by pointer with the brain's own objects. Returning on null first keeps
    // "no state" from matching a failed lookup by name.
    const State* now = mind->currentStateObject();
    if (!now) return;
    const bool routine = now == mind->getState("routine");
    // The flag is tested here as well as in the subscription, because "exitStunned" can arrive
    // while the brain is in "accomplished".
    const bool accomplished = goHomeOnAccomplished && now == mind->getState("accomplished");
    if (!routine && !accomplished) return;
    const bool on = true;
    m_node->setComponentProperty("FlyToPosition", "active", &on);
    // The position is taken once per call; if the housing moves, the target stays where it was
    // until the next goHome.
    const V2f target = home->pivotWorldPosition();
    m_node->setComponentProperty("FlyToPosition", "target", &target);
}

void Dweller::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // Both values go through their setters, so the handle and the event subscription follow the
    // new settings.
    setHousingName(own->housingName);
    setGoHomeOnAccomplished(own->goHomeOnAccomplished);
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void Dweller::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->housingName = housingName;
    own->goHomeOnAccomplished = goHomeOnAccomplished;
}

Component::Def* Dweller::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Dweller::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Housing -----------------------------------------------------------------

void Housing::registerProperties() {}

void Housing::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 2) populate();
}

void Housing::populate() {
    if (!m_node) return;
    std::vector<Component*> spawners;
    m_node->getComponents(spawners, static_cast<u16>(Spawner::s_componentType.id), false, false, true);
    // The full name is the key that setHousingName looks up, so residents find this node by it.
    const Symbol home = m_node->fullName();
    std::vector<PoolHandle> residents;
    for (Component* component : spawners) {
        auto* spawner = static_cast<Spawner*>(component);
        // A spawner without a template or with an amount of zero is passed over.
        if (spawner->templateName.empty() || spawner->amount == 0) continue;
        spawner->spawnAtNode(0, &residents);
        for (PoolHandle handle : residents) {
            // Residents come as handles, and one that no longer resolves is skipped. The list is
            // shared by all spawners and not emptied here; giving a dweller the same name twice
            // just repeats the same binding.
            Node* resident = Node::get(handle);
            if (!resident) continue;
            if (auto* alarm = resident->getComponent<AlarmedByIntruder>()) alarm->setTriggerNodeName(home);
            if (auto* dweller = resident->getComponent<Dweller>()) dweller->setHousingName(home);
        }
    }
}

void Housing::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    CreatureValues::refuseNonFinite(this);
    // Only stage 1 is run again, so re-reading the Def does not spawn a second set of creatures.
    if (reinit) onInitStage(nullptr, 1);
}

void Housing::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
}

Component::Def* Housing::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Housing::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
