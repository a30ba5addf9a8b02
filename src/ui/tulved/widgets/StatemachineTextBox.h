#pragma once
// A text box that shows the current state of a state machine: Up switches
// the machine to the next registered state, Down to the previous one, both
// wrapping around, and the box shows the name and fires onStateChanged.
// Typed text is never applied (Return does nothing but give up the focus).
//
// States are walked in the order the machine registered them, so the keys
// step through the same sequence in every run (the machine's map follows
// symbol identity, which does not).
//
// The box may outlive the machine: an inspector row stays while the game
// runs and a spawned node goes. A machine that a component owns is
// therefore bound with that component, and the box keeps the handles of
// the component and its node, checked at every use; once either is gone
// the box drops the machine, shows an empty text and steps nothing.
#include <string>
#include "memory/PoolHandle.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace TUL {
class Component;
class StateMachine;
} // namespace TUL

namespace Gwen::Controls {

class StatemachineTextBox : public TextBox {
public:
    explicit StatemachineTextBox(Base* parent, const std::string& name = "");

    // Fires onStateChanged.
    virtual void NotifyStateChanged() { onStateChanged.Call(this); }
    virtual void NextState() { stepState(+1); }
    virtual void PreviousState() { stepState(-1); }

    // A machine that lives as long as the box (or null to unbind); the text
    // is not changed.
    void SetStateMachine(TUL::StateMachine* machine);
    // A machine owned by the component: bound while the component and its
    // node live.
    void SetStateMachine(TUL::StateMachine* machine, const TUL::Component* owner);
    // The machine while it is alive, else null.
    TUL::StateMachine* GetStateMachine();
    // The machine's current state name; "" without a live machine or state.
    const char* GetStateName();
    // Unless the name is empty: changes the machine to that state (an
    // unknown name changes nothing) and shows the name.
    void ShowState(const char* stateName);

    bool OnKeyUp(bool down) override;
    bool OnKeyDown(bool down) override;

    Event::Caller onStateChanged;

protected:
    void DoTextChanged() override { TextBox::DoTextChanged(); }
    // Typed text is never applied to the machine.
    void OnEnter() override {}

private:
    void stepState(int direction);

    TUL::StateMachine* m_Machine = nullptr;
    // Zero for a machine bound without an owner.
    TUL::PoolHandle m_OwnerComponent;
    TUL::PoolHandle m_OwnerNode;
};

} // namespace Gwen::Controls
