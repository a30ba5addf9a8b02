// The state box: the keys walk the machine's states in registration order
// with wrap-around, Return applies nothing, and a machine whose node has
// gone is never touched again.
#include <gtest/gtest.h>

#include <string>
#include "../../components/box2d/PhysicsTestSupport.h"
#include "components/animation/AnimationStateMachine.h"
#include "core/stateMachine/StateMachine.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/widgets/StatemachineTextBox.h"

namespace TulvedStateBoxTests {

using namespace TulvedKitTest;
using Gwen::Controls::StatemachineTextBox;

class TulvedStatemachineTextBox : public KestraneTest::PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        node = TUL::Node::create("creature", TUL::Symbol());
        owner = add<TUL::AnimationStateMachine>(node);
        TUL::AnimationStateMachine::Def def;
        def.useDynamicStates = true;
        // Not in name order: the walk follows registration.
        for (const char* name : {"C", "A", "B"}) def.allStates.push_back(TUL::Symbol(name));
        owner->readDef(&def, true);
        box = new StatemachineTextBox(kit.canvas.get(), "state");
        box->onStateChanged.Add(&log, &KitEventLog::press);
        box->onReturnPressed.Add(&log, &KitEventLog::up);
        box->SetStateMachine(owner->stateMachine(), owner);
        box->Focus();
    }
    std::string current() const { return owner->stateMachine()->getCurrentStateName().c_str(); }

    KitCanvasFixture kit;
    KitEventLog log;
    TUL::Node* node = nullptr;
    TUL::AnimationStateMachine* owner = nullptr;
    StatemachineTextBox* box = nullptr;
};

TEST_F(TulvedStatemachineTextBox, UpAndDownWalkTheRegisteredStatesWithWrapAround) {
    box->ShowState("B");
    EXPECT_EQ(current(), "B");
    EXPECT_EQ(box->GetText(), "B");
    // Registered C, A, B: after B comes C again, before C comes B.
    const struct {
        int key;
        const char* shown;
    } steps[] = {{Gwen::Key::Up, "C"}, {Gwen::Key::Up, "A"}, {Gwen::Key::Down, "C"}, {Gwen::Key::Down, "B"}};
    for (const auto& step : steps) {
        kitTap(kit, step.key);
        EXPECT_EQ(box->GetText(), step.shown);
        EXPECT_EQ(current(), step.shown);
        EXPECT_EQ(box->GetSelection(), step.shown);
        EXPECT_STREQ(box->GetStateName(), step.shown);
    }
    // One event per key going down, none on release.
    EXPECT_EQ(log.lines.size(), 4u);

    // Shift does not turn the keys into Home and End here.
    kit.canvas->InputKey(Gwen::Key::Shift, true);
    EXPECT_TRUE(kit.canvas->InputKey(Gwen::Key::Up, true));
    kit.canvas->InputKey(Gwen::Key::Up, false);
    kit.canvas->InputKey(Gwen::Key::Shift, false);
    EXPECT_EQ(current(), "C");
}

TEST_F(TulvedStatemachineTextBox, WithoutACurrentStateTheKeysChangeNothingButStillFire) {
    box->SetText("typed");
    kitTap(kit, Gwen::Key::Up);
    EXPECT_EQ(current(), "");
    EXPECT_EQ(box->GetText(), "typed");
    EXPECT_EQ(box->GetSelection(), "typed");
    EXPECT_EQ(log.lines, std::vector<std::string>{"state.press"});
}

TEST_F(TulvedStatemachineTextBox, TypedTextIsNeverAppliedAndAnUnknownNameChangesNothing) {
    box->ShowState("A");
    box->SelectAll();
    kitType(kit, "B");
    kitTap(kit, Gwen::Key::Return);
    EXPECT_EQ(current(), "A");
    EXPECT_FALSE(box->HasFocus());
    EXPECT_TRUE(log.lines.empty());  // no onReturnPressed

    box->ShowState("Z");
    EXPECT_EQ(current(), "A");
    EXPECT_EQ(box->GetText(), "Z");
    box->ShowState("");
    EXPECT_EQ(box->GetText(), "Z");
}

TEST_F(TulvedStatemachineTextBox, AfterItsNodeIsDestroyedTheBoxShowsNothingAndStepsNothing) {
    box->ShowState("A");
    TUL::Node::destroy(node, false);
    node = nullptr;
    // Whatever reuses the slot must not be taken for the old machine.
    TUL::Node* other = TUL::Node::create("other", TUL::Symbol());
    add<TUL::AnimationStateMachine>(other);
    kitTap(kit, Gwen::Key::Up);
    EXPECT_EQ(box->GetText(), "");
    EXPECT_STREQ(box->GetStateName(), "");
    EXPECT_EQ(box->GetStateMachine(), nullptr);
    kitTap(kit, Gwen::Key::Down);
    EXPECT_EQ(box->GetText(), "");
    EXPECT_EQ(log.lines.size(), 2u);
}

} // namespace TulvedStateBoxTests
