/*
 * Builds the states and transitions of animal brains so that a missing component leaves a
 * transition blocked instead of unconditioned. An AnimalWiring lives for one wiring pass: test and
 * condition add conditions to transitions and note what the node lacks, and the destructor logs
 * those notes when the pass ends, also on an early return.
 */
#include "Kestrane/creatures/AnimalBrainSupport.h"

#include <algorithm>
#include "components/ai/Brain.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

AnimalWiring::~AnimalWiring() {
    for (const std::string& what : m_missing)
        TUL_LOG_ERROR("%s on %s: no %s; the transitions that test it never fire", m_animal,
                      m_node ? m_node->fullName().c_str() : "", what.c_str());
}

void AnimalWiring::missing(const std::string& what) {
    if (std::find(m_missing.begin(), m_missing.end(), what) == m_missing.end()) m_missing.push_back(what);
}

void AnimalWiring::test(PropertyTransition* transition, const char* className, const char* propertyName,
                         bool expected, const char* componentName) {
    if (!transition) return;
    // Symbol::find only looks names up. An unknown class or property leaves property null and ends
    // in the same blocked condition as an absent component.
    const Symbol typeName = Symbol::find(className);
    const u32 typeId = ComponentManager::typeIdOrNone(typeName);
    const PropertyBase* property = typeId != ComponentType::noId ? ComponentManager::findProperty(typeName, propertyName)
                                                                 : nullptr;
    Component* component = nullptr;
    if (m_node && property) {
        // A name that was never interned names no component.
        const Symbol name = componentName ? Symbol::find(componentName) : Symbol();
        if (!componentName || !name.empty())
            component = m_node->findComponent(static_cast<u16>(typeId), true, name, false, false);
    }
    if (component) {
        transition->addCondition(property, expected, component);
        return;
    }
    // Stands in for the test. With "Grabber" and the instance name "claw", the note reads Grabber
    // "claw".
    transition->conditions.push_back(new Condition0(nullptr, nullptr, true));
    std::string what = className;
    if (componentName) what += std::string(" \"") + componentName + "\"";
    missing(what);
}

// Takes ownership of the condition: it goes to the transition, or is deleted when there is none.
void AnimalWiring::condition(PropertyTransition* transition, Condition* condition, const char* what) {
    if (!transition) {
        delete condition;
        return;
    }
    if (condition) {
        transition->conditions.push_back(condition);
        return;
    }
    transition->conditions.push_back(new Condition0(nullptr, nullptr, true));
    missing(what);
}

Component* AnimalWiring::exactComponent(Node* node, u32 typeId, const char* name) {
    if (!node) return nullptr;
    const Symbol wanted = name ? Symbol::find(name) : Symbol();
    // An empty symbol would match any instance, so an unknown name must stop here.
    if (name && wanted.empty()) return nullptr;
    return node->findComponent(static_cast<u16>(typeId), false, wanted, false, false);
}

State* makeAnimalState(Brain& brain, const char* name) {
    if (!brain.machine) return nullptr;
    State* state = Brain::makeState(name, brain.conscious, brain.getNode());
    // A refused state is still ours to delete; the caller then gets the one registered under that
    // name.
    if (brain.registerState(state)) return state;
    delete state;
    return brain.getState(name);
}

} // namespace TulvarGames
