#pragma once
// Components that let a level extend its node's brain without code: a
// further top-level state, a transition on one bool property, and a
// transition on a named event (with an optional property test). Each owns
// what it added and rebuilds it when its properties change.
//
// The brain and these components may go in either order. A transition
// component holds its brain by pool handle and reaches its transition only
// through a live brain's record of it; a brain that drops a transition
// (with a renamed state, or on release) tells the component, which then
// counts as unconnected until its next setter.
#include <string>
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Brain;
class PropertyTransition;
class State;
class Transition;

class BrainState : public Component {
    TUL_COMPONENT(BrainState, Component)
public:
    struct Def : Component::Def {
        Symbol state;
    };

    BrainState() : Component(&s_componentType) {}

    // Stage 0 clears the state and the name; stage 2 binds the node's brain
    // of exactly the type Brain and registers the state.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Symbol stateName() const { return m_madeName; }
    // From stage 2 on, the state is registered again under the new name.
    void setStateName(Symbol name);

    // The brain while it lives; null otherwise.
    Brain* brain() const;
    // The state this component made and registered; null while none.
    State* state() const;

private:
    void registerState();
    void reportOnce(const char* what);

    Symbol m_madeName;
    PoolHandle m_brain;
    State* m_made = nullptr;
    // The name m_made was registered under.
    std::string m_registeredName;
    bool m_reported = false;
};

class BrainStateTransition : public Component {
    TUL_COMPONENT(BrainStateTransition, Component)
public:
    struct Def : Component::Def {
        Symbol property;
        Symbol propertyClass;
        bool propertyValue = true;
        Symbol target;
        Symbol origin;
    };

    BrainStateTransition() : BrainStateTransition(&s_componentType) {}

    // Stage 0 clears the transition and the four names; stage 2 binds the
    // node's brain (derived brains count) and connects when origin and
    // target are set.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Disconnects, then the base's release.
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Builds the transition and appends it to the origin state, after
    // taking out the one built before.
    virtual void connect();
    virtual void update(u32 /*phase*/) {}
    void disconnect();
    bool isConnected() const { return m_transition != nullptr; }
    // The brain dropped the transition; it is never touched again.
    void forgetTransition(Transition* transition);

    Symbol targetStateName() const { return m_target; }
    Symbol originStateName() const { return m_origin; }
    Symbol propertyName() const { return m_property; }
    Symbol propertyClassName() const { return m_propertyClass; }
    bool propertyValue() const { return m_propertyValue; }
    // Each stores its value and, from stage 2 on, connects when target,
    // origin, property and property class are all set.
    void setTargetStateName(Symbol name);
    void setOriginStateName(Symbol name);
    void setPropertyName(Symbol name);
    void setPropertyClassName(Symbol name);
    void setPropertyValue(bool value);

    Brain* brain() const;
    PropertyTransition* transition() const { return m_transition; }

protected:
    explicit BrainStateTransition(const ComponentType* type) : Component(type) {}
    // The brain with origin and target registered; null (reported once)
    // otherwise.
    Brain* connectableBrain(State** origin, State** target);
    // Adds the property test; false (reported once) when the class, the
    // property or the node's component is missing.
    bool addPropertyTest(PropertyTransition* transition);
    void adopt(Brain* brain, State* origin, PropertyTransition* transition);
    void reportOnce(const char* what);
    void readNames(const Def& def);
    void writeNames(Def& def) const;
    void connectWhenNamed();

    Symbol m_target;
    Symbol m_origin;
    Symbol m_property;
    Symbol m_propertyClass;
    bool m_propertyValue = true;
    PoolHandle m_brain;
    u32 m_brainType = 0;
    PropertyTransition* m_transition = nullptr;
    bool m_reported = false;
};

class BrainStateEventTransition : public BrainStateTransition {
    TUL_COMPONENT(BrainStateEventTransition, BrainStateTransition)
public:
    struct Def : BrainStateTransition::Def {
        Symbol event;
    };

    BrainStateEventTransition() : BrainStateTransition(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // An event transition on the event path seen from the node, with the
    // property test when property and class are both set.
    void connect() override;

    Symbol event() const { return m_event; }
    // Stores the event and, from stage 2 on, connects when target, origin
    // and event are set.
    void setEvent(Symbol event);

private:
    Symbol m_event;
};

} // namespace TUL
