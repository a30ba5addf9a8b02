// The event-listener base: where a name connects, when it is connected
// (stage, activation, renames), firing by hand and release.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "../motion/MotionTestSupport.h"
#include "components/logic/OnEvent.h"
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyManager.h"

namespace KestraneTest {

// Writes "<name> <sender>" into a shared trace for each call.
class EventEar : public OnEvent {
    TUL_COMPONENT(EventEar, OnEvent)
public:
    EventEar() : OnEvent(&s_componentType) {}
    void onEvent(void* sender) override {
        heard().push_back(std::string(name().c_str()) + (sender ? " sent" : " null"));
    }
    static std::vector<std::string>& heard() {
        static std::vector<std::string> lines;
        return lines;
    }
};
TUL_REGISTER_COMPONENT(EventEar, UpdatePhase::None)
void EventEar::registerProperties() {}

class OnEventTest : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        EventEar::heard().clear();
    }
    void TearDown() override {
        EventEar::heard().clear();
        MotionFixture::TearDown();
    }
    static EventEar* ear(Node* node, const char* name, const char* event, bool deactivateable = false) {
        OnEvent::Def def;
        def.name = Symbol(name);
        def.event = Symbol(event);
        def.deactivateable = deactivateable;
        return load<EventEar>(node, def);
    }
    static void send(Node* node, const char* event) {
        static int payload = 0;
        EventManager::instance().send(node, event, &payload);
    }
    static std::vector<std::string>& heard() { return EventEar::heard(); }
};

TEST_F(OnEventTest, NameResolvesRelativeToTheNode) {
    struct Case {
        const char* event;
        const char* sentOn; // "self", "parent", "other" or "global"
        const char* sentName;
        bool heard;
    };
    const Case cases[] = {
        {"hit", "self", "hit", true},     {"hit", "other", "hit", false},      {"hit", "parent", "hit", false},
        {"parent.hit", "parent", "hit", true}, {"parent.hit", "self", "hit", false}, {".hit", "global", "hit", true},
        {".hit", "self", "hit", false},   {"owner.hit", "self", "hit", true},  {"hit", "self", "miss", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " sent on " + c.sentOn);
        Node::destroyAll();
        EventManager::instance().clear();
        heard().clear();
        Node* parent = make("parent");
        Node* self = make("self", parent);
        Node* other = make("other");
        ear(self, "ear", c.event);
        startScene(parent);
        const std::string where = c.sentOn;
        if (where == "self") send(self, c.sentName);
        if (where == "parent") send(parent, c.sentName);
        if (where == "other") send(other, c.sentName);
        if (where == "global") sendGlobal(c.sentName);
        EXPECT_EQ(heard().size(), c.heard ? 1u : 0u);
    }
}

TEST_F(OnEventTest, ConnectsAtStageThreeAndRenamesAtOnce) {
    Node* node = make("node");
    EventEar* listener = ear(node, "ear", "open");
    send(node, "open");
    EXPECT_TRUE(heard().empty()) << "connected before the scene is complete";
    EXPECT_FALSE(listener->isConnected());

    startScene(node);
    send(node, "open");
    ASSERT_EQ(heard(), std::vector<std::string>{"ear sent"});

    // Renaming through the property re-subscribes at once.
    const Symbol close("close");
    listener->findProperty("event")->set(listener, &close);
    heard().clear();
    send(node, "open");
    EXPECT_TRUE(heard().empty()) << "the old event still reaches the component";
    send(node, "close");
    EXPECT_EQ(heard().size(), 1u);
    EXPECT_EQ(EventManager::instance().recordedEventCount(listener), 1u);

    listener->setEvent(Symbol());
    heard().clear();
    send(node, "close");
    EXPECT_TRUE(heard().empty()) << "the empty name leaves the component connected";
    EXPECT_EQ(EventManager::instance().recordedEventCount(listener), 0u);
}

TEST_F(OnEventTest, DeactivateableListenerFollowsItsActivation) {
    struct Case {
        bool deactivateable;
        bool nodeActiveAtStart;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(std::string("deactivateable ") + (c.deactivateable ? "1" : "0") + ", node active " +
                     (c.nodeActiveAtStart ? "1" : "0"));
        Node::destroyAll();
        EventManager::instance().clear();
        heard().clear();
        Node* node = make("node");
        EventEar* listener = ear(node, "ear", "ping", c.deactivateable);
        if (!c.nodeActiveAtStart) node->setActive(false);
        startScene(node);

        // Inactive: only the listener that is not deactivateable hears.
        listener->setActive(false);
        send(node, "ping");
        EXPECT_EQ(heard().size(), c.deactivateable ? 0u : 1u);
        EXPECT_EQ(listener->isConnected(), !c.deactivateable);

        heard().clear();
        listener->setActive(true);
        listener->setActive(true); // a second activation adds no second slot
        send(node, "ping");
        EXPECT_EQ(heard().size(), 1u);

        heard().clear();
        listener->setActive(false);
        listener->setActive(false);
        listener->setActive(true);
        send(node, "ping");
        EXPECT_EQ(heard().size(), 1u);
    }
}

TEST_F(OnEventTest, DeactivateableRenameWhileInactiveWaitsForActivation) {
    Node* node = make("node");
    EventEar* listener = ear(node, "ear", "a", true);
    startScene(node);
    listener->setActive(false);
    listener->setEvent(Symbol("b"));
    send(node, "b");
    EXPECT_TRUE(heard().empty());
    listener->setActive(true);
    send(node, "b");
    send(node, "a");
    EXPECT_EQ(heard().size(), 1u);
}

TEST_F(OnEventTest, TriggerFiresWithNullSender) {
    Node* node = make("node");
    EventEar* listener = ear(node, "ear", ""); // no event at all: trigger still works
    startScene(node);
    const PropertyBase* trigger = listener->findProperty("trigger");
    ASSERT_NE(trigger, nullptr);
    EXPECT_FALSE(trigger->serialisable);
    trigger->invoke(listener);
    EXPECT_EQ(heard(), std::vector<std::string>{"ear null"});
}

TEST_F(OnEventTest, ResubscribingMakesTheNewestListener) {
    Node* node = make("node");
    EventEar* first = ear(node, "first", "go");
    ear(node, "second", "go");
    startScene(node);
    send(node, "go");
    EXPECT_EQ(heard(), (std::vector<std::string>{"second sent", "first sent"}));
    heard().clear();
    first->subscribe(Symbol("go"));
    send(node, "go");
    EXPECT_EQ(heard(), (std::vector<std::string>{"first sent", "second sent"}));
}

TEST_F(OnEventTest, ReleaseDisconnects) {
    Node* node = make("node");
    EventEar* listener = ear(node, "ear", "go");
    startScene(node);
    node->removeComponent(listener, true);
    send(node, "go");
    EXPECT_TRUE(heard().empty());
    Event* record = EventManager::instance().findEvent(EventManager::eventKey(node, "go"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->listenerCount(), 0u);
}

// Connections stay on the record they joined: re-parenting moves nothing,
// and a rename takes the slot out of that record.
TEST_F(OnEventTest, AReParentedListenerKeepsAndThenDropsItsFormerRecord) {
    Node* first = make("first");
    Node* second = make("second");
    Node* child = make("child", first);
    EventEar* listener = ear(child, "ear", "parent.hit");
    startScene(first);
    first->removeChild(child->handle());
    child->clearParent();
    second->addChild(child->handle());
    send(second, "hit");
    EXPECT_TRUE(heard().empty());
    send(first, "hit");
    EXPECT_EQ(heard().size(), 1u);
    EXPECT_TRUE(listener->isConnected());

    listener->setEvent(Symbol("parent.miss"));
    const Event* former = EventManager::instance().findEvent(EventManager::eventKey(first, "hit"));
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(former->listenerCount(), 0u) << "the slot stayed behind on the former parent";
    heard().clear();
    send(second, "miss");
    EXPECT_EQ(heard().size(), 1u);
}

TEST_F(OnEventTest, DefRoundTripAndReadDefUsesTheEarlierFlag) {
    Node* node = make("node");
    EventEar* listener = ear(node, "ear", "go");
    startScene(node);
    listener->setActive(false);
    // The new Def's flag is copied after subscribing: the listener, not yet
    // deactivateable, connects although it is inactive.
    OnEvent::Def def;
    def.event = Symbol("again");
    def.deactivateable = true;
    def.active = false;
    listener->readDef(&def, false);
    EXPECT_TRUE(listener->isConnected());
    EXPECT_TRUE(listener->deactivateable);

    std::unique_ptr<Component::Def> written(listener->createDef());
    const auto* copy = static_cast<const OnEvent::Def*>(written.get());
    EXPECT_EQ(copy->event, Symbol("again"));
    EXPECT_TRUE(copy->deactivateable);
}

} // namespace KestraneTest
