/*
 * Builds the fish's states from a small table and connects them with transitions that read the
 * "underwater" tag, the torso's animation, the "fin" event and the Health. After that the base
 * class runs the machine, and update only forwards to it. FishMovement closes the loop from
 * outside: it acts on the enter events and sends the "fin" that starts a stroke. The states are
 * built at stage 2, so that stage 4 finds "inAir" to make it the default.
 */
#include "Kestrane/creatures/FishStateMachine.h"

#include <string>
#include "Kestrane/GameTags.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyManager.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(FishStateMachine, UpdatePhase::FixedLogic)

namespace {

// The values index both fishStateRows and the array st in buildStates, so enum and table must keep
// the same order. FishStateCount is also the mark for "no parent".
enum FishStateId { FishAlive, FishInAir, FishSwim, FishPanic, FishFinning, FishDead, FishStateCount };

struct FishStateRow {
    const char* name;
    FishStateId parent;  // FishStateCount: top level
};

constexpr FishStateRow fishStateRows[FishStateCount] = {
    {"alive", FishStateCount}, {"inAir", FishAlive},     {"swim", FishAlive},
    {"panic", FishAlive},      {"finning", FishAlive},   {"dead", FishStateCount},
};

// The bool property of the first component of the class (derived classes
// included) on the node; without such a component or property the test
// never holds, and the lack is added to `missing`.
void fishPropertyTest(PropertyTransition* transition, const char* className, const char* propertyName,
                      bool expected, Node* on, const char* what, std::string& missing) {
    const u32 typeId = ComponentManager::typeIdOrNone(Symbol::find(className));
    const Component* component =
        on && typeId != ComponentType::noId ? on->findComponent(static_cast<u16>(typeId), true, Symbol(), false, false)
                                            : nullptr;
    // Both have to exist: the component on this node and the property under this class name. A
    // null node, such as a missing torso, ends up in the fallback below.
    if (component && PropertyManager::instance().findProperty(className, propertyName)) {
        transition->addPropertyCondition(className, propertyName, expected, on);
        return;
    }
    // Left without a test the transition would fire at once.
    transition->conditions.push_back(new Condition0(nullptr, nullptr, true));
    if (!missing.empty()) missing += ", ";
    missing += what;
}

} // namespace

void FishStateMachine::registerProperties() {}

void FishStateMachine::onInitStage(const Component::Def* def, u32 stage) {
    AnimationStateMachine::onInitStage(def, stage);
    if (stage == 0) {
        // Lets a component that starts over build its states again; within one life the flag stays
        // set.
        m_built = false;
    } else if (stage == 2) {
        // Built once per life: a second set would be owned by nobody.
        if (m_machine && m_node && !m_built) {
            m_built = true;
            buildStates();
        }
    } else if (stage == 4) {
        // The state is missing if stage 2 had no machine or no node to build with; then no default
        // is set.
        if (m_machine && m_machine->getState(Symbol::find("inAir"))) m_machine->setDefaultState("inAir");
    }
}

void FishStateMachine::buildStates() {
    AnimationState* st[FishStateCount] = {};
    for (int i = 0; i < FishStateCount; ++i) {
        auto* state = new AnimationState(fishStateRows[i].name, m_node);
        m_machine->registerState(state);
        // Looking the name up again shows whether the registration took effect. If another state
        // holds the name, the new one is deleted here, and the existing one still gets the parent
        // and the transitions below.
        if (m_machine->getState(state->name) != state) {
            // A level's dynamic state took the name first; that one is used.
            TUL_LOG_ERROR("FishStateMachine on %s: state %s already exists; it is used as it is",
                          m_node->fullName().c_str(), fishStateRows[i].name);
            delete state;
            state = static_cast<AnimationState*>(m_machine->getState(Symbol::find(fishStateRows[i].name)));
        }
        st[i] = state;
    }
    // A second loop, because a parent can only be linked once all states exist, wherever its row
    // stands in the table.
    for (int i = 0; i < FishStateCount; ++i)
        if (fishStateRows[i].parent != FishStateCount) st[i]->parent = st[fishStateRows[i].parent];

    std::string missing;
    // 1: out of the water.
    auto* toAir = new PropertyTransition(st[FishInAir]);
    toAir->conditions.push_back(Condition1<u64>::ofMethod<Node, &Node::hasAnyTag>(m_node, GameTag::underwater, false));
    // Both states share one transition object, so a condition added to it counts for both. "panic"
    // does not get it, so losing the tag does not end a panic.
    st[FishSwim]->addTransition(toAir);
    st[FishFinning]->addTransition(toAir);
    // 2: into the water.
    auto* toSwim = new PropertyTransition(st[FishSwim]);
    toSwim->conditions.push_back(Condition1<u64>::ofMethod<Node, &Node::hasAnyTag>(m_node, GameTag::underwater, true));
    st[FishInAir]->addTransition(toSwim);
    st[FishPanic]->addTransition(toSwim);
    // 3: the stroke's animation has finished.
    auto* strokeDone = new PropertyTransition(st[FishSwim]);
    Node* torso = m_node->findChild(Symbol::find("torso"), false);
    fishPropertyTest(strokeDone, "NodeAnimator", "animationFinished", true, torso, "NodeAnimator on a child torso",
                     missing);
    // Back in "swim", FishMovement receives "enterSwim" and schedules the next stroke.
    st[FishFinning]->addTransition(strokeDone);
    // 4: a stroke.
    st[FishSwim]->addTransition(new EventTransition(st[FishFinning], m_node, "fin"));
    // 5: death, from every state within "alive".
    auto* death = new PropertyTransition(st[FishDead]);
    // Expects false: the transition fires when the Health's "alive" no longer holds. Set on the
    // parent state, it needs no copy in the four states below it.
    fishPropertyTest(death, "Health", "alive", false, m_node, "Health", missing);
    st[FishAlive]->addTransition(death);

    if (!missing.empty())
        TUL_LOG_ERROR("FishStateMachine on %s: no %s; what reads it never happens", m_node->fullName().c_str(),
                      missing.c_str());
}

Component::Def* FishStateMachine::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FishStateMachine::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void FishStateMachine::update(u32 phase) { AnimationStateMachine::update(phase); }

} // namespace TulvarGames
