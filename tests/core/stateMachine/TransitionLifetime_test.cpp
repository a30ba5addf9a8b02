// Transitions that outlive the components they test: a component removed
// in the editor, or gone with its node or its pool, fails every test of it
// instead of being read after it was freed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "componentsystem/ComponentManager.h"
#include "core/NodeTestSupport.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"

namespace KestraneTest {

// A component with a bool property of its own, for the transitions to test.
class TransitionDoor : public Component {
    TUL_COMPONENT(TransitionDoor, Component)
public:
    TransitionDoor() : Component(&s_componentType) {}
    Component::Def* createDef() const override { return new Component::Def(); }
    bool isOpen() const { return open; }
    // A door that goes is shut, as components reset what they hold.
    void release() override {
        open = false;
        Component::release();
    }
    bool open = false;
};

TUL_REGISTER_COMPONENT(TransitionDoor, UpdatePhase::None)

void TransitionDoor::registerProperties() {
    PropertyManager::instance().registerProperty(new Property<TransitionDoor, bool>(
        ValueType::Bool, "TransitionDoor", "open", "", false, &TransitionDoor::open, false));
}

namespace {

class TransitionLifetimeTest : public NodeFixture {
protected:
    void TearDown() override {
        Node::destroyAll();
        ComponentManager::setExpectedCount(TransitionDoor::s_componentType.id, 0);
        ComponentManager::initPools();
        NodeFixture::TearDown();
    }
};

// Each transition fires once the door is shut: a freed door reads as shut
// (its value is reset when its slot is freed or made anew), so a transition
// that read it anyway would fire. Removed between two updates, the door
// fails the test in both modes, whether it is read as a property (found on
// the node or given by path) or through a condition; with its pool made
// anew its memory is gone as well, which AddressSanitizer would report for
// a plain pointer.
TEST_F(TransitionLifetimeTest, AComponentThatIsGoneFailsItsTests) {
    const struct Removal {
        const char* name;
        std::function<void(Node*, TransitionDoor*)> remove;
    } removals[] = {
        {"component removed", [](Node* node, TransitionDoor* door) { node->removeComponent(door, true); }},
        {"node destroyed", [](Node* node, TransitionDoor*) { Node::destroy(node, false); }},
        {"pool made anew",
         [](Node* node, TransitionDoor*) {
             Node::destroy(node, false);
             ComponentManager::setExpectedCount(TransitionDoor::s_componentType.id, 300);
             ComponentManager::initPools();
         }},
    };
    const struct Binding {
        const char* name;
        std::function<void(PropertyTransition&, Node*, TransitionDoor*)> add;
    } bindings[] = {
        {"property of the node's component",
         [](PropertyTransition& t, Node* node, TransitionDoor*) {
             t.addPropertyCondition("TransitionDoor", "open", false, node);
         }},
        {"property by path",
         [](PropertyTransition& t, Node*, TransitionDoor* door) { t.addPathCondition("TransitionDoor.open", false, door); }},
        {"condition",
         [](PropertyTransition& t, Node*, TransitionDoor* door) {
             t.conditions.push_back(Condition0::ofMethod<TransitionDoor, &TransitionDoor::isOpen>(door, false));
         }},
    };
    for (const Removal& removal : removals) {
        for (const Binding& binding : bindings) {
            for (const bool requireAll : {true, false}) {
                SCOPED_TRACE(std::string(removal.name) + ", " + binding.name + (requireAll ? ", all" : ", any"));
                Node* node = make("door");
                ASSERT_NE(node, nullptr);
                TransitionDoor* door = addTo<TransitionDoor>(node);
                ASSERT_NE(door, nullptr);
                door->open = true;

                StateMachine machine;
                State* closed = new State("closed", false, nullptr);
                State* open = new State("open", false, nullptr);
                machine.registerState(closed);
                machine.registerState(open);
                auto* transition = new PropertyTransition(open);
                transition->requireAll = requireAll;
                binding.add(*transition, node, door);
                ASSERT_EQ(transition->propertyConditions.size() + transition->conditions.size(), 1u);
                closed->addTransition(transition);
                machine.setDefaultState(closed);

                machine.update();
                EXPECT_EQ(machine.current, closed);
                removal.remove(node, door);
                machine.update();
                EXPECT_EQ(machine.current, closed);
                EXPECT_FALSE(transition->check());

                Node::destroyAll();
                ComponentManager::setExpectedCount(TransitionDoor::s_componentType.id, 0);
                ComponentManager::initPools();
            }
        }
    }
}

// While the component lives, its tests read it through its handle.
TEST_F(TransitionLifetimeTest, ALiveComponentIsReadThroughItsHandle) {
    Node* node = make("door");
    TransitionDoor* door = addTo<TransitionDoor>(node);
    ASSERT_NE(door, nullptr);
    PropertyTransition transition(nullptr);
    transition.addPropertyCondition("TransitionDoor", "open", true, node);
    transition.conditions.push_back(Condition0::ofMethod<TransitionDoor, &TransitionDoor::isOpen>(door, true));
    ASSERT_EQ(transition.propertyConditions.size(), 1u);
    EXPECT_EQ(transition.propertyConditions[0].first->component, door->handle());
    EXPECT_EQ(transition.conditions[0]->component, door->handle());
    EXPECT_FALSE(transition.check());
    door->open = true;
    EXPECT_TRUE(transition.check());
    door->open = false;
    EXPECT_FALSE(transition.check());
}

} // namespace
} // namespace KestraneTest
