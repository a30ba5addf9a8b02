/*
 * Adds four named states to the inherited animation state machine and makes "sleep" the default.
 * States are registered at stage 2 and the default is chosen at stage 4, when the name already
 * exists; without a machine both steps are skipped.
 */
#include "Kestrane/creatures/Elder.h"

#include <cctype>
#include <string>
#include "componentsystem/ComponentManager.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Elder, UpdatePhase::FixedLogic)

void Elder::registerProperties() {}

void Elder::onInitStage(const Component::Def* def, u32 stage) {
    AnimationStateMachine::onInitStage(def, stage);
    if (!m_machine) return;
    if (stage == 2) {
        for (const char* name : {"idle", "look", "sleep", "wakeUp"}) {
            // A second stage 2 (a node moved to another tree) keeps the
            // states there are.
            if (m_machine->getState(Symbol::find(name))) continue;
            auto* state = new State(name, false, m_node);
            std::string enter = std::string("enter") + name;
            // Index 5 is the first letter after "enter", so "wakeUp" gives "enterWakeUp". The
            // unsigned char cast is needed because toupper is undefined for negative values.
            enter[5] = static_cast<char>(std::toupper(static_cast<unsigned char>(enter[5])));
            state->setEnterEvent(m_node, enter.c_str());
            m_machine->registerState(name, state);
        }
    } else if (stage == 4) {
        m_machine->setDefaultState("sleep");
    }
}

void Elder::update(u32 phase) { AnimationStateMachine::update(phase); }

Component::Def* Elder::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Elder::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
