#pragma once
// Transitions say when a state is left and for which state. A state tests
// its transitions in the order they were added; the first one whose check
// holds changes the machine to its target.
//
// A transition may be held by several states (or twice by one); each hold
// is counted, and the last state that lets go deletes it.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Component;
class Condition;
class Node;
class PropertyBase;
class State;

class Transition {
public:
    explicit Transition(State* targetState) : target(targetState) {}
    virtual ~Transition() = default;
    Transition(const Transition&) = delete;
    Transition& operator=(const Transition&) = delete;

    // Whether the transition fires now.
    virtual bool check() { return false; }
    // Called when a state holding the transition is entered.
    virtual void reset() {}

    State* target;
    // Number of holds by states.
    i32 refCount = 0;
    // The share of a probability state's draw; set before the transition is
    // added to such a state, which scales the weights of all its
    // transitions to add up to 1.
    f32 weight = 1.0f;
};

// One bool property of one object. A component is held by its pool
// handle, since it may be removed (or its node destroyed) while the
// transition lives on; other objects by plain pointer.
struct PropertyBinding {
    const PropertyBase* property = nullptr;
    void* owner = nullptr;
    PoolHandle component;

    // The object to read: the owner, or null when it is a component that
    // is gone.
    void* object() const;
};

// Fires on bool values: reflected properties of objects, and conditions.
// With requireAll every test must hold (also when there are none);
// otherwise one holding test is enough (never when there are none). A test
// of a component that is gone never holds.
class PropertyTransition : public Transition {
public:
    explicit PropertyTransition(State* targetState) : Transition(targetState) {}
    ~PropertyTransition() override;

    bool check() override;

    // A test of a bool property read from the owner object.
    void addCondition(const PropertyBase* property, bool expected, void* owner);
    // The same for a component, held by its handle.
    void addCondition(const PropertyBase* property, bool expected, Component* owner);
    // No object: refused (logged) like any test without one.
    void addCondition(const PropertyBase* property, bool expected, std::nullptr_t) {
        addCondition(property, expected, static_cast<void*>(nullptr));
    }
    // A test of the bool property "<className>.<propertyName>" of the node's
    // first component of that class (derived classes accepted).
    void addPropertyCondition(const char* className, const char* propertyName, bool expected, Node* node);
    // As addPropertyCondition, for the component of that instance name.
    void addComponentPropertyCondition(const char* className, const char* componentName, const char* propertyName,
                                       bool expected, Node* node);
    // A test of the property registered under the path ("Class.property")
    // read from the owner.
    void addPathCondition(const char* path, bool expected, void* owner);
    void addPathCondition(const char* path, bool expected, Component* owner);
    void addPathCondition(const char* path, bool expected, std::nullptr_t) {
        addPathCondition(path, expected, static_cast<void*>(nullptr));
    }

    std::vector<std::pair<PropertyBinding*, bool>> propertyConditions;
    // Owned: deleted with the transition.
    std::vector<Condition*> conditions;
    bool requireAll = true;

protected:
    // The property tests and conditions as check() combines them.
    bool checkTests();

private:
    void addBinding(const PropertyBase* property, bool expected, void* owner, PoolHandle component);
    static const PropertyBase* pathProperty(const char* path);
    void addComponentTest(const char* className, const char* componentName, const char* propertyName, bool expected,
                          Node* node);
};

// Waits for named events, then tests like a property transition (or fires
// at once when it has no property tests). Events that arrive before a state
// holding it is entered don't count: entering resets it. A deleted event
// transition is disconnected from every event it joined.
class EventTransition : public PropertyTransition {
public:
    // A transition on a global event.
    EventTransition(State* targetState, const char* eventName);
    // A transition on an event of a node (an event path seen from the node).
    EventTransition(State* targetState, Node* node, const char* eventPath);
    ~EventTransition() override;

    bool check() override;
    void reset() override { triggered = false; }

    // Joins one more event.
    void addEvent(const char* eventName);
    void addEvent(Node* node, const char* eventPath);

    // The handler connected to the events; the payload is ignored.
    void onEvent(void* payload);

    i32 eventCount = 0;
    bool triggered = false;

private:
    void subscribe(class Event* event);
};

} // namespace TUL
