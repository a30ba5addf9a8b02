// The trigger notifier on a real trigger stepped by the engine's fixed
// step: the events it sends on the intruders themselves.
#include <string>
#include <utility>
#include <vector>
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Trigger.h"
#include "components/logic/TriggerNotifier.h"
#include "ui/tulved/GUIManager.h"
#include "support/EditorRows.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;

namespace {

// A trigger and a notifier sit together on one zone node, and the tests check which events the
// notifier passes on to the intruding node, at which step and with which sender. Most contacts are
// sent by hand through touch, with visitors placed far from the zone so that Box2D adds none of
// its own. A contact sent between two steps is acted on in the next step, so a test calls touch
// first and then steps. What the listeners hear collects in one list in the order it was sent.
class TriggerNotifierTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // Without gravity the dynamic visitors stay where they were placed.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        // Rows are counted from zero in each test, so a report left by an earlier one cannot be
        // taken for this one's.
        KestraneTest::clearEditorRows();
    }

    Node* zoneNode() {
        // Created on first use and then shared, so that trigger and notifier end up on the same
        // node whichever is made first. A test that destroys the zone has to reset m_zone, or this
        // would hand out the dead node.
        if (!m_zone) m_zone = box("zone", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody)->getNode();
        return m_zone;
    }
    Trigger* trigger(bool stays, const char* name = "") {
        Trigger::Def def;
        def.sendStayEvent = stays;
        def.name = Symbol(name);
        return attach<Trigger>(zoneNode(), def);
    }
    TriggerNotifier* notifier(const char* enter, const char* stay, const char* leave, const char* triggerName = "") {
        TriggerNotifier::Def def;
        def.triggerName = Symbol(triggerName);
        def.notifyEnter = Symbol(enter);
        def.notifyStay = Symbol(stay);
        def.notifyLeave = Symbol(leave);
        return attach<TriggerNotifier>(zoneNode(), def);
    }
    static Node* visitor(const char* name, V2f at) {
        return box(name, at, V2f(0.25f, 0.25f), b2_dynamicBody)->getNode();
    }
    static void touch(Trigger* trigger, Node* other, bool begin) {
        Box2dFixture* own = trigger->fixtures().front();
        // The contact info lives only for this call, which suffices because the listeners run
        // inside sendKey.
        ContactInfo info(own->fixtures().front(), other->getComponent<Box2dFixture>()->fixtures().front());
        EventManager::instance().sendKey(begin ? own->beginContactEventKey() : own->endContactEventKey(), &info,
                                         PayloadKind::Contact);
    }
    // The events heard on the node: name, step and sender.
    struct Heard {
        std::string name;
        u32 step;
        void* sender;
        bool operator==(const Heard&) const = default;
    };
    void hear(Node* node, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const std::string event = name;
            // The payload here is the notifier that sent the event, not the intruder as with the
            // trigger's own events. The step is read when the event arrives, which lets a test
            // check timing as well as order.
            onEvent(node, name, [this, event](void* sender) { heard.push_back({event, engine.stepCount(), sender}); });
        }
    }

    Node* m_zone = nullptr;
    std::vector<Heard> heard;
};

TEST_F(TriggerNotifierTest, TheIntruderHearsEnterAStayPerStepAndLeaveFromTheNotifier) {
    Trigger* zone = trigger(true);
    TriggerNotifier* tell = notifier("inZone", "zoneTick", "outOfZone");
    Node* bird = visitor("bird", V2f(50.0f, 0.0f));
    hear(bird, {"inZone", "zoneTick", "outOfZone"});
    touch(zone, bird, true);
    // The touch is announced in the step after it. If the count is 10 now, the enter comes at 11
    // and stays at 12 and 13. The end of contact sent then gives the leave at 14, with no stay in
    // that step, and one more step shows that nothing follows.
    const u32 first = engine.stepCount() + 1;
    while (engine.stepCount() < first + 2) step();
    touch(zone, bird, false);
    const u32 last = engine.stepCount() + 1;
    while (engine.stepCount() < last + 1) step();
    const std::vector<Heard> expected = {{"inZone", first, tell},
                                         {"zoneTick", first + 1, tell},
                                         {"zoneTick", first + 2, tell},
                                         {"outOfZone", last, tell}};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(tell->stayEntryCount(), 0u);
}

// Stays need both a stay name and a trigger that sends stays.
TEST_F(TriggerNotifierTest, NoStaysWithoutAStayNameOrWithoutTheTriggersStays) {
    struct Case {
        bool triggerStays;
        const char* stay;
    };
    for (const Case c : {Case{true, ""}, Case{false, "zoneTick"}}) {
        SCOPED_TRACE(c.stay);
        Trigger* zone = trigger(c.triggerStays);
        notifier("inZone", c.stay, "outOfZone");
        Node* bird = visitor("bird", V2f(50.0f, 0.0f));
        // onStay is the trigger's own default event name; listening for it here shows that it does
        // not reach the intruder either.
        hear(bird, {"inZone", "zoneTick", "onStay"});
        touch(zone, bird, true);
        run(0.1);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard.front().name, "inZone");
        if (c.stay[0] == 0) {
            // With no stay name the notifier does not connect to the trigger's stay event at all,
            // even though this trigger sends stays.
            EXPECT_FALSE(zone->stayEvent()->isConnected(zoneNode()->getComponent<TriggerNotifier>()));
        }
        taps.clear();
        heard.clear();
        Node::destroy(m_zone, false);
        Node::destroy(bird, false);
        // Makes the next pass build a fresh zone instead of reusing the destroyed one.
        m_zone = nullptr;
    }
}

TEST_F(TriggerNotifierTest, AParentPathReachesTheIntrudersParent) {
    Trigger* zone = trigger(false);
    // The event name carries a path that is resolved from the intruder, so parent is the bird's
    // parent and not the zone's.
    notifier("parent.childArrived", "", "");
    Node* flock = Node::create("flock", Symbol());
    Node* bird = visitor("bird", V2f(50.0f, 0.0f));
    flock->addChild(bird->handle());
    refreshPaths(flock);
    hear(flock, {"childArrived"});
    // Listeners for the same name on the bird and on the zone catch an event that went to the
    // wrong node.
    std::vector<void*>& onBird = listen(bird, "childArrived");
    std::vector<void*>& onZone = listen(zoneNode(), "childArrived");
    touch(zone, bird, true);
    step();
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_TRUE(onBird.empty());
    EXPECT_TRUE(onZone.empty());
}

TEST_F(TriggerNotifierTest, AMissingTriggerIsReportedOnceAndNothingIsSent) {
    Trigger* zone = trigger(true, "gate");
    // The only trigger on the node is called gate. A name that matches none is reported and leaves
    // the notifier without a trigger; it does not fall back to the one that is there.
    TriggerNotifier* tell = notifier("inZone", "zoneTick", "outOfZone", "door");
    EXPECT_EQ(tell->trigger(), nullptr);
    EXPECT_EQ(KestraneTest::editorRowCount(), 1u);
    EXPECT_EQ(KestraneTest::lastEditorRowText(), "TriggerNotifier: TriggerNotifier zone has no trigger door");
    Node* bird = visitor("bird", V2f(50.0f, 0.0f));
    hear(bird, {"inZone", "zoneTick", "outOfZone"});
    touch(zone, bird, true);
    run(0.1);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(KestraneTest::editorRowCount(), 1u);
}

// A notifier ahead of its trigger binds all the same: the trigger resolves
// its records when asked.
TEST_F(TriggerNotifierTest, ANotifierBeforeItsTriggerStillHearsIt) {
    Node* zone = zoneNode();
    // Components are added and their stages raised one by one, because the order is the point: the
    // notifier comes first both times.
    auto* tell = static_cast<TriggerNotifier*>(zone->addComponent(
        static_cast<u16>(TriggerNotifier::s_componentType.id), nullptr));
    TriggerNotifier::Def notifierDef;
    notifierDef.notifyEnter = Symbol("inZone");
    tell->readDef(&notifierDef, true);
    auto* own = static_cast<Trigger*>(zone->addComponent(static_cast<u16>(Trigger::s_componentType.id), nullptr));
    Trigger::Def triggerDef;
    own->readDef(&triggerDef, true);
    zone->raiseComponentStage(tell);
    zone->raiseComponentStage(own);
    ASSERT_EQ(tell->trigger(), own);
    Node* bird = visitor("bird", V2f(50.0f, 0.0f));
    hear(bird, {"inZone"});
    touch(own, bird, true);
    step();
    EXPECT_EQ(heard.size(), 1u);
}

// The entry of an intruder that dies inside goes; its null leave is ignored.
TEST_F(TriggerNotifierTest, ADeadIntrudersEntryIsDroppedAndItsNullLeaveIgnored) {
    Trigger* zone = trigger(true);
    TriggerNotifier* tell = notifier("inZone", "zoneTick", "outOfZone");
    Node* bird = visitor("bird", V2f(50.0f, 0.0f));
    touch(zone, bird, true);
    step();
    EXPECT_EQ(tell->stayEntryCount(), 1u);
    Node::destroy(bird, false);
    // Created right after the death, so that it would hear the events if the old entry were
    // mistaken for it.
    Node* next = visitor("next", V2f(60.0f, 0.0f));
    hear(next, {"inZone", "zoneTick", "outOfZone"});
    run(0.1);
    EXPECT_EQ(tell->stayEntryCount(), 0u);
    EXPECT_TRUE(heard.empty());
}

} // namespace
