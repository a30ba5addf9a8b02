// The behaviour base: bound to one brain state, switched on and off by the
// state's events on the top node, entering at once when bound to the
// current state, and refusing to switch on outside it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "AiTestSupport.h"
#include "components/ai/Behaviour.h"
#include "components/ai/Brain.h"
#include "components/ai/PilotBase.h"
#include "components/ai/WorldView.h"
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyManager.h"

namespace KestraneTest {

// Writes "<name> enter" or "<name> leave" into a shared trace.
class TracedBehaviour : public IntruderBehaviour {
    // Sets up the component type whose s_componentType the constructor hands to the base, so the
    // instance carries this type and not the base's.
    TUL_COMPONENT(TracedBehaviour, IntruderBehaviour)
public:
    TracedBehaviour() : IntruderBehaviour(&s_componentType) {}
    void enter(void* previous) override {
        // The line is written before the base call, so anything traced while the base runs comes
        // after it. The name is the one given in the Def, which lets one trace tell several
        // behaviours apart.
        trace().push_back(std::string(name().c_str()) + " enter");
        IntruderBehaviour::enter(previous);
    }
    void leave(void* next) override {
        trace().push_back(std::string(name().c_str()) + " leave");
        IntruderBehaviour::leave(next);
    }
    // One list serves all instances and outlives each test, because a function-local static lasts
    // until the program ends. The fixture therefore has to empty it.
    static std::vector<std::string>& trace() {
        static std::vector<std::string> lines;
        return lines;
    }
};
TUL_REGISTER_COMPONENT(TracedBehaviour, UpdatePhase::None)
void TracedBehaviour::registerProperties() {}

class BehaviourTest : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        TracedBehaviour::trace().clear();
    }
    void TearDown() override {
        // SetUp clears as well, so lines written during the base teardown, after this clear,
        // cannot reach the next test in this fixture.
        TracedBehaviour::trace().clear();
        MotionFixture::TearDown();
    }
    // The name is what shows up in the trace, while the state picks the brain state to bind to. An
    // empty state leaves the behaviour unbound.
    static TracedBehaviour* behaviour(Node* node, const char* name, const char* state) {
        IntruderBehaviour::Def def;
        def.name = Symbol(name);
        def.state = Symbol(state);
        return load<TracedBehaviour>(node, def);
    }
    static std::vector<std::string>& trace() { return TracedBehaviour::trace(); }
};

TEST_F(BehaviourTest, OffAfterStageThreeAndOnWhenTheBrainEntersItsState) {
    Node* node = make("creature");
    Brain* brain = load<Brain>(node, Brain::Def());
    TracedBehaviour* routine = behaviour(node, "patrol", "routine");
    TracedBehaviour* alarm = behaviour(node, "chase", "alarm");
    TracedBehaviour* none = behaviour(node, "idle", "");
    SceneState::setLoadState(SceneState::Loaded);
    // The stages are driven by hand here, not through startScene, so the flags can be checked
    // before the brain has entered its first state.
    node->initialize(nullptr);
    EXPECT_FALSE(routine->active());
    EXPECT_FALSE(alarm->active());
    EXPECT_FALSE(none->active());
    node->advanceStage(nullptr, 4, true);
    EXPECT_EQ(std::string(brain->currentStateName().c_str()), "routine");
    EXPECT_TRUE(routine->active());
    EXPECT_FALSE(alarm->active());
    EXPECT_FALSE(none->active()) << "an empty state binds to nothing";
    // Comparing the whole trace also catches a behaviour that entered early and left again, which
    // the active flags alone would miss.
    EXPECT_EQ(trace(), (std::vector<std::string>{"patrol enter"}));
}

TEST_F(BehaviourTest, ChangingStateLeavesAndEntersNewestSubscriptionFirst) {
    Node* node = make("creature");
    Brain* brain = load<Brain>(node, Brain::Def());
    TracedBehaviour* chase = behaviour(node, "chase", "alarm");
    TracedBehaviour* look = behaviour(node, "look", "alert");
    TracedBehaviour* search = behaviour(node, "search", "alert");
    startScene(node);
    brain->setState(Symbol("alarm"));
    EXPECT_TRUE(chase->active());
    EXPECT_FALSE(look->active());
    EXPECT_FALSE(search->active());
    // Drops the "chase enter" line from the move to alarm, so the next check sees a single state
    // change.
    trace().clear();
    brain->setState(Symbol("alert"));
    // The old state's leave comes before the new state's enters. Within alert, look was created
    // first and search second, so search enters first.
    EXPECT_EQ(trace(), (std::vector<std::string>{"chase leave", "search enter", "look enter"}));
    EXPECT_FALSE(chase->active());
    EXPECT_TRUE(look->active());
    EXPECT_TRUE(search->active());
}

TEST_F(BehaviourTest, SwitchingOnOutsideTheStateIsRefused) {
    Node* node = make("creature");
    load<Brain>(node, Brain::Def());
    TracedBehaviour* patrol = behaviour(node, "patrol", "routine");
    TracedBehaviour* chase = behaviour(node, "chase", "alarm");
    startScene(node);
    // The brain is still in routine, so a behaviour bound to alarm must stay off through both
    // applyActive and setActive.
    chase->applyActive(true);
    EXPECT_FALSE(chase->active());
    chase->setActive(true);
    EXPECT_FALSE(chase->active());
    patrol->applyActive(false);
    EXPECT_FALSE(patrol->active()) << "switching off always works";
    // The brain has not left routine, so patrol may be switched on again without any state event.
    patrol->applyActive(true);
    EXPECT_TRUE(patrol->active());
}

TEST_F(BehaviourTest, NewStateEntersOrLeavesAtOnce) {
    Node* node = make("creature");
    load<Brain>(node, Brain::Def());
    TracedBehaviour* chase = behaviour(node, "chase", "alarm");
    startScene(node);
    const PropertyBase* state = PropertyManager::instance().findProperty("Behaviour", "state");
    ASSERT_NE(state, nullptr);
    // The property takes a pointer to its value, so the symbols are kept in named locals.
    const Symbol routine("routine"), alarm("alarm");
    // The brain is already in routine, so no enter event is due; the new binding itself has to
    // compare states and enter.
    state->set(chase, &routine);
    EXPECT_TRUE(chase->active());
    state->set(chase, &alarm);
    EXPECT_FALSE(chase->active());
    // The trace was not cleared after startScene, so this also shows that chase stayed silent
    // while bound to alarm.
    EXPECT_EQ(trace(), (std::vector<std::string>{"chase enter", "chase leave"}));
    // Its old state's events no longer reach it.
    trace().clear();
    Node* same = node;
    static_cast<Brain*>(same->findComponent(static_cast<u16>(Brain::s_componentType.id), true, Symbol(), false, false))
        ->setState(Symbol("routine"));
    EXPECT_TRUE(trace().empty());
}

TEST_F(BehaviourTest, LongStateNamesMeetTheBrainsEvents) {
    const std::string longName(80, 'h');
    Node* node = make("creature");
    Brain* brain = load<Brain>(node, Brain::Def());
    TracedBehaviour* chase = behaviour(node, "chase", longName.c_str());
    startScene(node);
    // The state is made only after chase has been bound and started, so the binding has to work by
    // name, before the brain knows the state. Behaviour and brain must also agree on the event for
    // all 80 characters; if just one of them shortened the name, chase would not hear it.
    State* made = Brain::makeState(longName.c_str(), nullptr, node);
    ASSERT_TRUE(brain->registerState(made));
    brain->setState(Symbol(longName));
    EXPECT_TRUE(chase->active());
    brain->setState(Symbol("routine"));
    EXPECT_FALSE(chase->active());
}

TEST_F(BehaviourTest, WithoutABrainOnTheNodeOrTheTopNode) {
    testing::internal::CaptureStderr();
    Node* lonely = make("lonely");
    TracedBehaviour* orphan = behaviour(lonely, "orphan", "routine");
    Node* top = make("top");
    Node* child = make("child", top);
    // The brain sits on the child while the behaviour listens on the top node, so deaf has a brain
    // but does not hear its events.
    load<Brain>(child, Brain::Def());
    TracedBehaviour* deaf = behaviour(child, "deaf", "alarm");
    startScene(lonely);
    startScene(top);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("no brain on the node"), std::string::npos) << log;
    EXPECT_NE(log.find("will never be entered"), std::string::npos) << log;
    EXPECT_FALSE(orphan->active());
    EXPECT_FALSE(deaf->active());
    // The brain check that refuses chase in SwitchingOnOutsideTheStateIsRefused has nothing to
    // compare with here, so the request goes through although orphan names a state.
    orphan->applyActive(true);
    EXPECT_TRUE(orphan->active()) << "without a brain the switch is the component's own";
    // The brain does enter the state deaf is bound to, so its staying off comes from where it
    // listens and not from a missing state change.
    deaf->brain()->setState(Symbol("alarm"));
    EXPECT_FALSE(deaf->active());
}

TEST_F(BehaviourTest, IntruderComesFromTheWorldView) {
    Node* node = make("creature");
    load<Brain>(node, Brain::Def());
    WorldView* view = load<WorldView>(node, WorldView::Def());
    PilotBase* pilot = load<PilotBase>(node, PilotBase::Def());
    TracedBehaviour* chase = behaviour(node, "chase", "alarm");
    Node* intruder = make("intruder");
    startScene(node);
    EXPECT_EQ(chase->pilot(), pilot);
    EXPECT_EQ(chase->worldView(), view);
    EXPECT_EQ(chase->intruder(), nullptr);
    view->setIntruder(intruder, nullptr);
    // The same getter returned null a moment ago, so the intruder is read from the view and not
    // fixed at start. No state change is requested in between.
    EXPECT_EQ(chase->intruder(), intruder);
}

} // namespace KestraneTest
