/*
 * Binds a text box to a state machine and steps through its states by key. Uses of the machine go
 * through GetStateMachine, which drops it once its owner is gone, so callers must be ready for
 * null.
 */
#include "ui/tulved/widgets/StatemachineTextBox.h"

#include <vector>
#include "componentsystem/Component.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"

namespace Gwen::Controls {

StatemachineTextBox::StatemachineTextBox(Base* parent, const std::string& name) : TextBox(parent, name) {
    SetSize(100, 20);
}

void StatemachineTextBox::SetStateMachine(TUL::StateMachine* machine) {
    m_Machine = machine;
    // Handles of an earlier owner must go too, or the new machine would be dropped when that old
    // owner dies.
    m_OwnerComponent = TUL::PoolHandle();
    m_OwnerNode = TUL::PoolHandle();
}

void StatemachineTextBox::SetStateMachine(TUL::StateMachine* machine, const TUL::Component* owner) {
    SetStateMachine(machine);
    if (!machine || !owner) return;
    m_OwnerComponent = owner->handle();
    if (owner->getNode()) m_OwnerNode = owner->getNode()->handle();
}

TUL::StateMachine* StatemachineTextBox::GetStateMachine() {
    if (!m_Machine || m_OwnerComponent.isNull()) return m_Machine;
    // A null node handle means the component had no node when it was bound, so only the component
    // is checked.
    const bool nodeAlive = m_OwnerNode.isNull() || TUL::Node::get(m_OwnerNode);
    if (nodeAlive && TUL::Actions::liveComponent<TUL::Component>(m_OwnerComponent)) return m_Machine;
    // The owner went, and the machine with it: never touch it again.
    SetStateMachine(nullptr);
    SetText("");
    return nullptr;
}

const char* StatemachineTextBox::GetStateName() {
    TUL::StateMachine* machine = GetStateMachine();
    return machine ? machine->getCurrentStateName().c_str() : "";
}

void StatemachineTextBox::ShowState(const char* stateName) {
    if (!stateName || !*stateName) return;
    TUL::StateMachine* machine = GetStateMachine();
    if (!machine) return;
    machine->changeState(stateName);
    SetText(stateName);
}

void StatemachineTextBox::stepState(int direction) {
    TUL::StateMachine* machine = GetStateMachine();
    std::string next;
    const TUL::Symbol current = machine ? machine->getCurrentStateName() : TUL::Symbol();
    if (!current.empty()) {
        const std::vector<TUL::State*>& order = machine->registrationOrder();
        const int count = static_cast<int>(order.size());
        for (int i = 0; i < count; ++i) {
            if (order[i]->name != current) continue;
            // Adding count keeps the dividend from going negative: with 3 states, Down at index 0
            // gives (0 - 1 + 3) % 3 = 2, the last one.
            next = order[(i + direction + count) % count]->name.c_str();
            break;
        }
    }
    // The name is still empty when there is no machine or the current state is not registered;
    // ShowState then does nothing, but the event fires all the same.
    ShowState(next.c_str());
    SelectAll();
    NotifyStateChanged();
}

bool StatemachineTextBox::OnKeyUp(bool down) {
    if (down) NextState();
    return true;
}

bool StatemachineTextBox::OnKeyDown(bool down) {
    if (down) PreviousState();
    return true;
}

} // namespace Gwen::Controls
