// The event action base: a test subclass with a one-second tree, run on the
// engine's action manager when its event fires.
#include <gtest/gtest.h>
#include <memory>
#include "EventLogicTestSupport.h"
#include "components/logic/EventAction.h"
#include "core/actions/Actions.h"

namespace KestraneTest {

namespace {

// Live trees and what the latest one has been through.
struct CueLog {
    int live = 0;
    int starts = 0;
    f32 elapsed = 0.0f;
};
CueLog& cueLog() {
    static CueLog log;
    return log;
}

class CueClip : public Actions::FiniteTimeAction {
public:
    CueClip() : FiniteTimeAction(1.0f) { ++cueLog().live; }
    ~CueClip() override { --cueLog().live; }
    void start() override {
        FiniteTimeAction::start();
        ++cueLog().starts;
    }
    void update(f32 t) override {
        cueLog().elapsed = elapsed;
        FiniteTimeAction::update(t);
    }
};

} // namespace

// Builds its tree at stage 2 unless told not to; remembers the sender.
class CueAction : public EventAction {
    TUL_COMPONENT(CueAction, EventAction)
public:
    CueAction() : EventAction(&s_componentType) {}
    void onInitStage(const Component::Def* def, u32 stage) override {
        EventAction::onInitStage(def, stage);
        if (stage == 2 && !action && withTree) action = new CueClip();
    }
    void onEvent(void* sender) override {
        lastSender = sender;
        ++firings;
        EventAction::onEvent(sender);
    }
    static bool withTree;
    void* lastSender = nullptr;
    int firings = 0;
};
bool CueAction::withTree = true;
TUL_REGISTER_COMPONENT(CueAction, UpdatePhase::None)
void CueAction::registerProperties() {}

class EventActionTest : public EventLogicFixture {
protected:
    void SetUp() override {
        EventLogicFixture::SetUp();
        cueLog() = CueLog();
        CueAction::withTree = true;
    }
    void TearDown() override {
        EventLogicFixture::TearDown();
        CueAction::withTree = true;
        EXPECT_EQ(cueLog().live, 0) << "a tree outlived its component";
    }
    static CueAction* cue(Node* node, const char* event, bool realtime = false) {
        EventAction::Def def;
        def.event = Symbol(event);
        def.realtime = realtime;
        return load<CueAction>(node, def);
    }
    static ActionManager& actions() { return ActionManager::instance(); }
};

TEST_F(EventActionTest, EachFiringRunsTheKeptTree) {
    Node* node = make("stage");
    CueAction* c = cue(node, "go");
    startScene(node);
    ASSERT_NE(c->action, nullptr);

    send(node, "go");
    EXPECT_EQ(actions().getAction(c->actionHandle), c->action);
    tick(0.5);
    EXPECT_FLOAT_EQ(cueLog().elapsed, 0.5f);

    // A firing while the tree runs leaves the run alone.
    const PoolHandle first = c->actionHandle;
    send(node, "go");
    EXPECT_EQ(c->actionHandle, first);
    tick(0.75);
    EXPECT_EQ(actions().getAction(c->actionHandle), nullptr) << "the run has ended";
    EXPECT_EQ(cueLog().live, 1) << "the finished tree is kept for the next firing";

    send(node, "go");
    tick(0.25);
    EXPECT_EQ(cueLog().starts, 2);
    EXPECT_FLOAT_EQ(cueLog().elapsed, 0.25f);
}

TEST_F(EventActionTest, RealtimeRunsOnTheUnscaledFrameTime) {
    for (const bool realtime : {true, false}) {
        SCOPED_TRACE(realtime ? "realtime" : "scaled");
        freshScene();
        cueLog() = CueLog();
        timeScale = 0.25;
        Node* node = make("stage");
        CueAction* c = cue(node, "go", realtime);
        startScene(node);
        send(node, "go");
        tick(0.5);
        EXPECT_FLOAT_EQ(cueLog().elapsed, realtime ? 0.5f : 0.125f);
        EXPECT_EQ(c->action->realTime, realtime);
    }
}

TEST_F(EventActionTest, ListensFromStageTwoAndFollowsItsActivation) {
    Node* node = make("stage");
    CueAction* c = cue(node, "go");
    node->initialize(nullptr); // a loading scene: stage 2 only
    EXPECT_FALSE(c->isConnected());
    c->subscribe(Symbol("go"));
    EXPECT_TRUE(c->isConnected()) << "from stage 2 on a subscription connects";
    startScene(node);

    c->setActive(false);
    send(node, "go");
    EXPECT_EQ(c->firings, 0);
    c->setActive(true);
    send(node, "go");
    EXPECT_EQ(c->firings, 1);

    // On an inactive node it is connected whatever its activation.
    Node* dark = make("dark");
    dark->setActive(false);
    CueAction* hidden = cue(dark, "go");
    startScene(dark);
    send(dark, "go");
    EXPECT_EQ(hidden->firings, 1);
}

TEST_F(EventActionTest, WithoutATreeNothingRuns) {
    CueAction::withTree = false;
    Node* node = make("stage");
    CueAction* c = cue(node, "go");
    startScene(node);
    send(node, "go");
    c->findProperty("trigger")->invoke(c);
    EXPECT_EQ(c->firings, 2);
    EXPECT_EQ(actions().pendingCount() + actions().runningCount(), 0u);
    EXPECT_TRUE(c->actionHandle.isNull());
}

TEST_F(EventActionTest, TriggerPassesTheComponentItself) {
    Node* node = make("stage");
    CueAction* c = cue(node, "");
    startScene(node);
    c->trigger();
    EXPECT_EQ(c->lastSender, c);
    EXPECT_EQ(actions().getAction(c->actionHandle), c->action);
}

TEST_F(EventActionTest, RenamingDropsTheFormerConnectionAtTheNextSubscription) {
    Node* node = make("stage");
    CueAction* c = cue(node, "a");
    startScene(node);
    const Symbol renamed("b");
    c->findProperty("event")->set(c, &renamed);
    send(node, "b");
    EXPECT_EQ(c->firings, 0) << "writing the name alone connects nothing";
    c->setActive(true); // re-subscribes
    send(node, "a");
    EXPECT_EQ(c->firings, 0) << "the former event still reaches the component";
    send(node, "b");
    EXPECT_EQ(c->firings, 1);
    EXPECT_EQ(EventManager::instance().findEvent(EventManager::eventKey(node, "a"))->listenerCount(), 0u);
}

// Release while the tree is queued, while it runs, and after it finished:
// each time the tree is deleted exactly once.
TEST_F(EventActionTest, ReleaseGivesTheTreeUpWhateverItsRun) {
    enum class When { Queued, Running, Finished };
    for (const When when : {When::Queued, When::Running, When::Finished}) {
        SCOPED_TRACE(static_cast<int>(when));
        freshScene();
        cueLog() = CueLog();
        Node* node = make("stage");
        CueAction* c = cue(node, "go");
        startScene(node);
        send(node, "go");
        if (when == When::Running) tick(0.5);
        if (when == When::Finished) tick(1.5);
        node->removeComponent(c, true);
        tick(0.25);
        EXPECT_EQ(cueLog().live, 0);
        EXPECT_EQ(actions().runningCount() + actions().pendingCount(), 0u);
    }
}

// A level unload clears the action manager (which deletes what it holds,
// kept alive or not) before the nodes go.
TEST_F(EventActionTest, LevelUnloadWhileTheTreeRunsDeletesItOnce) {
    Node* node = make("stage");
    cue(node, "go");
    Node* idle = make("idle");
    cue(idle, "go");
    startScene(node);
    startScene(idle);
    send(node, "go");
    tick(0.25);
    EXPECT_EQ(cueLog().live, 2);

    EventManager::instance().sendKey(Symbol("unloadLevel"), nullptr);
    actions().clear();
    Node::destroyAll();
    EXPECT_EQ(cueLog().live, 0);
}

} // namespace KestraneTest
