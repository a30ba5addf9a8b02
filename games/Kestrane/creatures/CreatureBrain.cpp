/*
 * Owns one StateMachine for its node and drives it by name: set-up builds the machine, each fixed
 * step lets it test transitions, and a definition or property write can move it to a named state.
 * Each access checks for the machine first, so calls before stage 0 or after release do nothing or
 * return an empty result. Stage 0 must run before other components add states, because it deletes
 * an earlier machine with everything registered in it.
 */
#include "Kestrane/creatures/CreatureBrain.h"

#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/Brain.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(CreatureBrain, UpdatePhase::FixedLogic)

void CreatureBrain::registerProperties() {
    const PropertyRegistrar<Def> defs{"CreatureBrain::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "currentState", "", &Def::currentState, Symbol(), false);
    const PropertyRegistrar<CreatureBrain> own{"CreatureBrain"};
    // Writing this property goes through setCurrentStateName, so it is a change of state and not
    // just a stored name.
    own.rw<Symbol, &CreatureBrain::currentStateName, &CreatureBrain::setCurrentStateName>(
        ValueType::SymbolName, "currentState", "", Symbol(), false);
}

CreatureBrain::~CreatureBrain() { deleteMachine(); }

void CreatureBrain::deleteMachine() {
    delete m_machine;
    // Cleared because release and the destructor both come here; the second call then deletes
    // null, which does nothing.
    m_machine = nullptr;
}

void CreatureBrain::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        deleteMachine();
        m_machine = new StateMachine();
        for (const char* name : {"routine", "alarm", "accomplished"})
            m_machine->registerState(Brain::makeState(name, nullptr, m_node));
    } else if (stage == 1) {
        if (m_node) m_node->addTags(NodeUtils::tagBit(FixedSymbol("creature")), false);
    } else if (stage == 4) {
        // Entered last, so components that add states and join events in stages 2 and 3, as
        // DiveOnGrabbed does, are ready.
        if (m_machine) m_machine->setDefaultState("routine");
    }
}

void CreatureBrain::release() {
    deleteMachine();
    Component::release();
}

void CreatureBrain::update(u32 /*phase*/) {
    if (m_machine) m_machine->update();
}

Symbol CreatureBrain::currentStateName() const {
    return m_machine && m_machine->current ? Symbol(m_machine->current->name) : Symbol();
}

void CreatureBrain::setCurrentStateName(Symbol name) {
    if (m_machine && !name.empty()) m_machine->changeState(name);
}

bool CreatureBrain::addState(const char* name, State* state) {
    if (!m_machine || !state || !name || !*name) return false;
    m_machine->registerState(name, state);
    // The lookup shows whether the registration took. On false the caller still owns its state and
    // has to delete it.
    return getState(name) == state;
}

State* CreatureBrain::getState(const char* name) const {
    if (!m_machine || !name) return nullptr;
    const Symbol symbol = Symbol::find(name);
    return symbol.empty() ? nullptr : m_machine->getState(symbol);
}

State* CreatureBrain::currentStateObject() const { return m_machine ? m_machine->current : nullptr; }

void CreatureBrain::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    setCurrentStateName(static_cast<const Def*>(def)->currentState);
    CreatureValues::refuseNonFinite(this);
    // Stage 1 alone keeps the machine; stage 0 would discard the states other components
    // registered.
    if (reinit) onInitStage(nullptr, 1);
}

void CreatureBrain::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->currentState = currentStateName();
}

Component::Def* CreatureBrain::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CreatureBrain::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
