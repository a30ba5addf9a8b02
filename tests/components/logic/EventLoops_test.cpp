// Level logic whose events come back to their sender, now or through other
// components: the nested sends (and the callbacks invoked for events, and
// the spawns made for "spawned") are cut at their bound with one log line
// naming the event and the node, the game goes on, and the same loop
// started again logs nothing more.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <vector>
#include "ViewLogicTestSupport.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/TemplateManager.h"
#include "components/logic/DelayedEventSender.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {
namespace {

struct EventLoopCase {
    const char* name;
    // Nodes of a level, inside its root, and templates (or "").
    const char* nodes;
    const char* templates;
    // The node event that starts the loop; "" when the level starts it by
    // itself (on its load or in its first frame).
    const char* start;
    // What the one log line says.
    const char* logged;
};

const EventLoopCase eventLoopCases[] = {
    {"CapacitorChargedByItsOwnChargedEvent",
     "<node name='a'><Capacitor chargeEvent='ping' chargedEvent='ping' capacity='1' chargeUnit='1'/></node>", "",
     "ping", "Event loop cut: event 'ping' of node 'a' would nest deeper than 128 sends"},
    {"TwoCapacitorsChargingEachOther",
     "<node name='a'><Capacitor chargeEvent='ping' chargedEvent='pong' capacity='1' chargeUnit='1'/>"
     "<Capacitor chargeEvent='pong' chargedEvent='ping' capacity='1' chargeUnit='1'/></node>",
     "", "ping", "Event loop cut: event 'ping' of node 'a'"},
    {"ConditionalEventWithoutDelaySendingItsOwnEvent",
     "<node name='a'><ConditionalEventF32 event='ping' sendEvent='ping' sendNegativeEvent='ping' delay='0' "
     "path=':Pulser/frequency' value='0.2' condition='Equal'/><Pulser frequency='0.2' amplitude='0'/></node>",
     "", "ping", "Event loop cut: event 'ping' of node 'a'"},
    {"RepeatedSenderStartedByItsOwnEvent",
     "<node name='r'><RepeatedEventSender interval='0' event='go' startEvent='go' autostart='true' "
     "delayFirst='false' repeatCount='-1'/></node>",
     "", "go", "Event loop cut: event 'go' of node 'r'"},
    {"TwoCallbackSettersAimedAtEachOthersTrigger",
     "<node name='a'><EventPropertyCallback name='x' event='go' path=':EventPropertyCallback(y)/trigger'/>"
     "<EventPropertyCallback name='y' event='never' path=':EventPropertyCallback(x)/trigger'/></node>",
     "", "go", "Event loop cut: EventPropertyCallback on node 'a' would call 'OnEvent.trigger'"},
    {"CallbackConfiguratorAimedAtItsOwnTrigger",
     "<node name='a'><PropertyConfiguratorCallback event='go' path=':PropertyConfiguratorCallback/trigger'/></node>",
     "", "go", "Event loop cut: PropertyConfiguratorCallback on node 'a' would call 'OnEvent.trigger'"},
    {"CameraTriggeredEventChargingACapacitor",
     "<node name='a'><CameraTriggered onScreenEvent='seen'/>"
     "<Capacitor chargeEvent='seen' chargedEvent='seen' capacity='1' chargeUnit='1'/></node>",
     "", "", "Event loop cut: event 'seen' of node 'a'"},
    {"TemplateSpawningItselfOnItsOwnSpawnedEvent", "<node name='a'><SpawnOnEvent templateName='Echo' event='go'/></node>",
     "<root><node templateName='Echo'><SpawnOnEvent templateName='Echo' event='spawned'/></node></root>", "go",
     "would spawn template 'Echo' deeper than 16 nested spawns"},
};

// A level's nodes loaded and started as a level does it, on the engine's
// frames with a camera at the origin.
class EventLoopFixture : public ViewLogicFixture {
protected:
    void SetUp() override {
        ViewLogicFixture::SetUp();
        cameraAt("camera1", V2f(0.0f, 0.0f));
        TemplateManager::instance().clear();
        PropertyReferenceManager::instance().init();
        PropertyReferenceManager::instance().releaseAll(FixedSymbol("temp"));
    }
    void TearDown() override {
        Node::destroyAll();
        PropertyReferenceManager::instance().releaseAll(FixedSymbol("temp"));
        TemplateManager::instance().clear();
        EventManager::instance().clear();
        ViewLogicFixture::TearDown();
    }
    // Loads the templates (if any) and the nodes as a level does and
    // starts the scene.
    void load(const char* nodes, const char* templates = "") {
        if (*templates) {
            m_documents.push_back(std::make_unique<TiXmlDocument>());
            m_documents.back()->Parse(templates);
            ASSERT_FALSE(m_documents.back()->Error());
            TemplateManager::instance().load(m_documents.back()->RootElement()->FirstChildElement(), Sym::level);
        }
        m_documents.push_back(std::make_unique<TiXmlDocument>());
        m_documents.back()->Parse(nodes);
        ASSERT_FALSE(m_documents.back()->Error()) << nodes;
        root = Node::createFromXml(m_documents.back()->RootElement(), Sym::level);
        ASSERT_NE(root, nullptr);
        startScene(root);
    }
    // The case's start, then a few frames.
    void run(const EventLoopCase& c) {
        if (*c.start) EventManager::instance().send(root, c.start, nullptr);
        steps(4, frameLength);
    }
    static size_t count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
        return n;
    }

    Node* root = nullptr;

private:
    std::vector<std::unique_ptr<TiXmlDocument>> m_documents;
};

class EventLoops : public EventLoopFixture, public ::testing::WithParamInterface<EventLoopCase> {};

TEST_P(EventLoops, AreCutAtTheirBoundWithOneLogLineAndTheGameGoesOn) {
    const EventLoopCase& c = GetParam();
    testing::internal::CaptureStderr();
    load(c.nodes, c.templates);
    run(c);
    EXPECT_EQ(EventManager::instance().nesting(), 0u) << "every nested send has returned";
    // Started again (the camera sees its node again), the loop is cut again
    // without another line.
    if (!*c.start) {
        root->setPosition(V2f(1.0e6f, 0.0f));
        steps(2, frameLength);
        root->setPosition(V2f(0.0f, 0.0f));
    }
    run(c);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(log, c.logged), 1u) << log;
    EXPECT_EQ(count(log, "loop cut"), 1u) << log;

    // Other events still reach their listeners afterwards.
    int heard = 0;
    Event* other = EventManager::instance().getNodeEvent(root, "other");
    other->connect(&heard, [](void* listener, void*) { ++*static_cast<int*>(listener); });
    EventManager::instance().send(root, "other", nullptr);
    EXPECT_EQ(heard, 1);
    other->disconnect(&heard);
}

INSTANTIATE_TEST_SUITE_P(Levels, EventLoops, ::testing::ValuesIn(eventLoopCases),
                         [](const ::testing::TestParamInfo<EventLoopCase>& info) { return info.param.name; });

// Delayed senders that answer their own event, or each other's, take a task
// slot per answer: each sender is held to its bound with one log line, the
// pool never fills, and another sender of the level still gets its task.
struct TaskStormCase {
    const char* name;
    const char* nodes;
    // The event that starts the storm: a node event of the root, or a
    // global one when it begins with '.'.
    const char* start;
    const char* logged;
    size_t lines;
    // Frames to run: the doubling storm needs rounds of its delay.
    i32 frames;
};

const TaskStormCase taskStormCases[] = {
    {"MultipleSenderAnsweringItsOwnEventAtOnce",
     "<node name='a'><DelayedEventSenderMultiple event='ping' sendEvent='ping' delay='0'/></node>", "ping",
     "DelayedEventSenderMultiple on node 'a': more than 1000 sends of 'ping' at once", 1, 4},
    {"TwoMultipleSendersAnsweringEachOther",
     "<node name='a'><DelayedEventSenderMultiple event='ping' sendEvent='pong' delay='0'/>"
     "<DelayedEventSenderMultiple event='pong' sendEvent='ping' delay='0'/></node>",
     "ping", "DelayedEventSenderMultiple on node 'a': more than 1000 sends of", 1, 4},
    {"TwoMultipleSendersDoublingOnOneEvent",
     "<node name='a'><DelayedEventSenderMultiple event='ping' sendEvent='ping' delay='0.25'/>"
     "<DelayedEventSenderMultiple event='ping' sendEvent='ping' delay='0.25'/></node>",
     "ping", "DelayedEventSenderMultiple on node 'a': more than 1000 sends of 'ping' at once", 2, 128},
    {"DelayedSendersOfAHostileLevel",
     "<node name='pinger'><DelayedEventSender event='.levelStarts' sendEvent='ping' delay='-5'/>"
     "<DelayedEventSender event='ping' sendEvent='ping' delay='nan'/>"
     "<DelayedEventSenderMultiple event='ping' sendEvent='ping' delay='-1'/></node>",
     ".levelStarts", "DelayedEventSenderMultiple on node 'pinger': more than 1000 sends of 'ping' at once", 1, 4},
};

class TaskStorms : public EventLoopFixture, public ::testing::WithParamInterface<TaskStormCase> {};

TEST_P(TaskStorms, AreHeldPerSenderAndLeaveThePoolToTheLevel) {
    const TaskStormCase& c = GetParam();
    load("<node name='bystander'><DelayedEventSender event='go' sendEvent='done' delay='0.5'/></node>");
    Node* bystander = root;
    int done = 0;
    Event* heard = EventManager::instance().getNodeEvent(bystander, "done");
    heard->connect(&done, [](void* listener, void*) { ++*static_cast<int*>(listener); });
    testing::internal::CaptureStderr();
    load(c.nodes);
    EventManager::instance().send(*c.start == '.' ? nullptr : root, c.start, nullptr);
    u32 mostLive = 0;
    for (i32 i = 0; i < c.frames; ++i) {
        step(frameLength);
        mostLive = std::max(mostLive, TaskManager::instance().liveCount());
    }
    EXPECT_LE(mostLive, 2u * DelayedEventSenderMultiple::maxHeldSends + 16u);
    EXPECT_EQ(TaskManager::instance().refusedCount(), 0u) << "the pool never filled";
    // The rest of the level still schedules its delayed sends.
    EventManager::instance().send(bystander, "go", nullptr);
    for (i32 i = 0; i < 20 && done == 0; ++i) step(frameLength);
    EXPECT_EQ(done, 1);
    heard->disconnect(&done);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(log, c.logged), c.lines) << log;
}

INSTANTIATE_TEST_SUITE_P(Levels, TaskStorms, ::testing::ValuesIn(taskStormCases),
                         [](const ::testing::TestParamInfo<TaskStormCase>& info) { return info.param.name; });

// The self-spawning template stops at the spawn bound: the nodes it made
// are the nested spawns' and no more, far from a full node pool.
TEST_F(EventLoopFixture, ASelfSpawningTemplateMakesNoMoreNodesThanTheSpawnBound) {
    const EventLoopCase& c = eventLoopCases[std::size(eventLoopCases) - 1];
    const u32 before = Node::nodePool().usedCount();
    testing::internal::CaptureStderr();
    load(c.nodes, c.templates);
    run(c);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Node::nodePool().usedCount() - before, 1u + 16u) << "the level's node and one per nested spawn";
}

// A cycle whose every listener sends twice would run for as many sends as
// its tree has leaves: once cut, every send of the cycle is refused until
// its outermost send has returned.
TEST_F(EventLoopFixture, ACutCycleThatFansOutStopsAsAWhole) {
    Node* node = make("fan");
    Event* ping = EventManager::instance().getNodeEvent(node, "ping");
    struct Fan {
        Node* node;
        u32 calls = 0;
    };
    Fan first{node}, second{node};
    EventHandler twice = [](void* listener, void*) {
        auto* self = static_cast<Fan*>(listener);
        ++self->calls;
        EventManager::instance().send(self->node, "ping", nullptr);
        EventManager::instance().send(self->node, "ping", nullptr);
    };
    ping->connect(&first, twice);
    ping->connect(&second, twice);
    testing::internal::CaptureStderr();
    EventManager::instance().send(node, "ping", nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(log, "loop cut"), 1u) << log;
    // Down one path to the bound, then the few the cut levels had begun.
    EXPECT_LE(first.calls + second.calls, 2u * maxNestedSends);
    EXPECT_EQ(EventManager::instance().nesting(), 0u);
    // Sent afresh, it is cut again: the refusal ended with the cycle.
    const u32 calls = first.calls;
    EventManager::instance().send(node, "ping", nullptr);
    EXPECT_GT(first.calls, calls);
    ping->disconnect(&first);
    ping->disconnect(&second);
}

// A chain of nested sends as deep as designed levels go is not touched.
TEST_F(EventLoopFixture, AChainBelowTheBoundRunsWhole) {
    Node* node = make("chain");
    struct Link {
        Node* node;
        u32 left;
    } link{node, 100};
    Event* step = EventManager::instance().getNodeEvent(node, "step");
    step->connect(&link, [](void* listener, void*) {
        auto* self = static_cast<Link*>(listener);
        if (self->left == 0) return;
        --self->left;
        EventManager::instance().send(self->node, "step", nullptr);
    });
    testing::internal::CaptureStderr();
    EventManager::instance().send(node, "step", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(link.left, 0u);
    step->disconnect(&link);
}

} // namespace
} // namespace KestraneTest
