#include "core/stateMachine/Transition.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/stateMachine/Condition.h"
#include "platform/Logger.h"

namespace TUL {

// ---- PropertyTransition -------------------------------------------------------

namespace {

// Whether the component of the handle lives. A freed component keeps its
// handle's serial until its slot is used again: only one whose state is not
// 0 counts. While it lives it is the very object the pointer beside the
// handle was taken from, so that pointer (as its class sees it) is read.
bool transitionIsLive(PoolHandle handle) {
    return Actions::liveComponent<Component>(handle) != nullptr;
}

} // namespace

void* PropertyBinding::object() const {
    return component.isNull() || transitionIsLive(component) ? owner : nullptr;
}

void* Condition::target(void* object) const {
    return component.isNull() || transitionIsLive(component) ? object : nullptr;
}

PropertyTransition::~PropertyTransition() {
    for (auto& test : propertyConditions)
        delete test.first;
    for (Condition* condition : conditions)
        delete condition;
}

bool PropertyTransition::checkTests() {
    for (const auto& test : propertyConditions) {
        // A property that isn't a bool reads as false rather than writing
        // a wider value into the flag. A component that is gone fails its
        // test, whatever the value expected.
        bool holds = false;
        if (void* object = test.first->object()) {
            bool value = false;
            test.first->property->getValue(object, value);
            holds = value == test.second;
        }
        if (holds != requireAll)
            return !requireAll;
    }
    if (conditions.empty())
        return requireAll;
    for (Condition* condition : conditions) {
        if (condition->evaluate() != requireAll)
            return !requireAll;
    }
    return requireAll;
}

bool PropertyTransition::check() { return checkTests(); }

void PropertyTransition::addCondition(const PropertyBase* property, bool expected, void* owner) {
    addBinding(property, expected, owner, PoolHandle());
}

void PropertyTransition::addCondition(const PropertyBase* property, bool expected, Component* owner) {
    addBinding(property, expected, owner, owner ? owner->handle() : PoolHandle());
}

void PropertyTransition::addBinding(const PropertyBase* property, bool expected, void* owner, PoolHandle component) {
    if (!property || !owner) {
        TUL_LOG_ERROR("PropertyTransition: a property test needs a property and an object; test not added");
        return;
    }
    PropertyBinding* binding = new PropertyBinding();
    binding->property = property;
    binding->component = component;
    binding->owner = owner;
    propertyConditions.emplace_back(binding, expected);
}

void PropertyTransition::addComponentTest(const char* className, const char* componentName,
                                          const char* propertyName, bool expected, Node* node) {
    const char* shownClass = className ? className : "";
    const char* shownProperty = propertyName ? propertyName : "";
    const PropertyBase* property =
        className && propertyName ? PropertyManager::instance().findProperty(className, propertyName) : nullptr;
    const u32 typeId = className ? ComponentManager::typeIdOrNone(Symbol::find(className)) : ComponentType::noId;
    Component* component = nullptr;
    if (node && typeId != ComponentType::noId) {
        Symbol name;
        bool nameKnown = true;
        if (componentName) {
            // A name that was never interned names no component.
            name = Symbol::find(componentName);
            nameKnown = !name.empty();
        }
        if (nameKnown)
            component = node->findComponent(static_cast<u16>(typeId), true, name, false, false);
    }
    if (!property || !component) {
        TUL_LOG_ERROR("PropertyTransition: no property %s.%s on a component of the node; test not added", shownClass,
                      shownProperty);
        return;
    }
    addCondition(property, expected, component);
}

void PropertyTransition::addPropertyCondition(const char* className, const char* propertyName, bool expected,
                                              Node* node) {
    addComponentTest(className, nullptr, propertyName, expected, node);
}

void PropertyTransition::addComponentPropertyCondition(const char* className, const char* componentName,
                                                       const char* propertyName, bool expected, Node* node) {
    addComponentTest(className, componentName ? componentName : "", propertyName, expected, node);
}

const PropertyBase* PropertyTransition::pathProperty(const char* path) {
    const FixedSymbol key = path ? FixedSymbol::find(path) : FixedSymbol();
    const PropertyBase* property = key ? PropertyManager::instance().findPropertyByPath(key) : nullptr;
    if (!property)
        TUL_LOG_ERROR("PropertyTransition: no property %s; test not added", path ? path : "");
    return property;
}

void PropertyTransition::addPathCondition(const char* path, bool expected, void* owner) {
    if (const PropertyBase* property = pathProperty(path))
        addCondition(property, expected, owner);
}

void PropertyTransition::addPathCondition(const char* path, bool expected, Component* owner) {
    if (const PropertyBase* property = pathProperty(path))
        addCondition(property, expected, owner);
}

// ---- EventTransition ----------------------------------------------------------

EventTransition::EventTransition(State* targetState, const char* eventName) : PropertyTransition(targetState) {
    addEvent(eventName);
}

EventTransition::EventTransition(State* targetState, Node* node, const char* eventPath)
    : PropertyTransition(targetState) {
    addEvent(node, eventPath);
}

EventTransition::~EventTransition() {
    // The events outlive their listeners; a deleted transition must never be
    // called. Records the event manager already dropped (scene unload) are
    // not in its bookkeeping any more, so nothing stale is touched.
    EventManager::instance().disconnectAll(this);
}

void EventTransition::addEvent(const char* eventName) {
    subscribe(EventManager::instance().getEvent(Symbol(eventName)));
}

void EventTransition::addEvent(Node* node, const char* eventPath) {
    subscribe(EventManager::instance().getNodeEvent(node, eventPath));
}

void EventTransition::subscribe(Event* event) {
    // No name, no event: such a transition waits for nothing.
    if (!event)
        return;
    joinOnce<EventTransition, &EventTransition::onEvent>(this, event);
    ++eventCount;
}

void EventTransition::onEvent(void*) { triggered = true; }

bool EventTransition::check() {
    bool result = false;
    if (eventCount == 0 || triggered)
        result = propertyConditions.empty() ? true : checkTests();
    triggered = false;
    return result;
}

} // namespace TUL
