// The capacitor: charging from its node's event, the leak in the fixed
// steps, the charged event and the reset, on the engine's frame loop.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "LogicEngineSupport.h"
#include "components/logic/Capacitor.h"
#include "core/properties/Property.h"

namespace KestraneTest {

// Drives a Capacitor through events sent to its node and checks the sends recorded and the charge
// left behind. capacitor() builds the node, loads the component, starts recording "charged" and
// starts the scene; pulse() then charges at once, while the leak needs game time from frame() or
// runGame(). Because pulses alone pass no time, charges built from them can be compared exactly.
// The node member is shared by the helpers and must be set before the first pulse.
class CapacitorTest : public LogicEngineFixture {
protected:
    // A capacitor on a node of its own with "charged" recorded, scene started.
    Capacitor* capacitor(const Capacitor::Def& def = Capacitor::Def()) {
        node = make("pump");
        Capacitor* c = load<Capacitor>(node, def);
        record(node, "charged", "charged");
        startScene(node);
        return c;
    }
    // Delivery is synchronous, so the charge and the recorded sends can be checked on the next
    // line without running a frame.
    void pulse(const char* event = "charge", int times = 1) {
        for (int i = 0; i < times; ++i) EventManager::instance().send(node, event, nullptr);
    }
    // Goes through the registered property rather than the member, so value must point to the type
    // that property holds: an f32 for "charge", a Symbol for "chargeEvent".
    void setProperty(Capacitor* c, const char* name, const void* value) { c->findProperty(name)->set(c, value); }

    Node* node = nullptr;
};

TEST_F(CapacitorTest, TenEventsBetweenTwoStepsFillItOnceAndItsListenersReadTheFullCharge) {
    Capacitor* c = capacitor();
    std::vector<f32> seen;
    // The lambda below has to be captureless to pass as a plain listener function, so the vector
    // travels through the listener pointer.
    struct Reader {
        std::vector<f32>* seen;
    } reader{&seen};
    EventManager::instance().getNodeEvent(node, "charged")->connect(&reader, [](void* l, void* payload) {
        static_cast<Reader*>(l)->seen->push_back(static_cast<Capacitor*>(payload)->charge);
    });
    frame();
    // Nine units stay one short of the default capacity of 10. No step runs between the pulses, so
    // nothing leaks and the tenth fills it exactly.
    pulse("charge", 9);
    EXPECT_TRUE(sends.empty());
    EXPECT_FLOAT_EQ(9.0f, c->charge);
    pulse();
    ASSERT_EQ(labels(), std::vector<std::string>{"charged"});
    EXPECT_EQ(sends[0].payload, c) << "the payload is the capacitor";
    EXPECT_EQ(seen, std::vector<f32>{10.0f}) << "listeners read the charge before the reset";
    EXPECT_EQ(0.0f, c->charge);
    // The reader is a local, and the event holds its address until it is disconnected.
    EventManager::instance().getNodeEvent(node, "charged")->disconnect(&reader);
}

// At one unit per event and a leak of one unit per second, events must come
// faster than one a second.
TEST_F(CapacitorTest, EventsSpreadOutMustOutrunTheLeak) {
    struct Case {
        f64 interval;
        // With a gain of 1 and a leak of 0.5 between events, the charge just after event n is n -
        // 0.5(n - 1), which reaches 10 at n = 19. At an interval of 1.0 each unit has leaked away
        // before the next arrives.
        int fillsBy;  // 0: never within 40 events
    } cases[] = {{0.5, 19}, {1.0, 0}, {2.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        Node::destroyAll();
        // A "charged" left over from the previous case would make this one look filled at its
        // first event.
        sends.clear();
        capacitor();
        int filledAt = 0;
        for (int event = 1; event <= 40 && filledAt == 0; ++event) {
            pulse();
            // Checked before time runs on, so the event that filled it is the one noted.
            if (!sends.empty()) filledAt = event;
            runGame(c.interval);
        }
        if (c.fillsBy == 0) {
            EXPECT_EQ(0, filledAt);
        } else {
            // One event of slack either way, since the leak is summed in fixed steps and may leave
            // the charge just under 10 at event 19.
            EXPECT_GE(filledAt, c.fillsBy - 1);
            EXPECT_LE(filledAt, c.fillsBy + 1);
        }
    }
}

TEST_F(CapacitorTest, WithoutResetOnFullEveryFurtherEventSendsAgain) {
    Capacitor::Def def;
    def.resetOnFull = false;
    Capacitor* c = capacitor(def);
    pulse("charge", 10);
    EXPECT_EQ(1u, count("charged"));
    EXPECT_EQ(10.0f, c->charge);
    // Each round leaks about 0.5, to 9.5, and the next unit would give 10.5; the charge is held at
    // 10 and the send repeats. With the first fill that makes four sends.
    for (int i = 0; i < 3; ++i) {
        runGame(0.5);
        EXPECT_LT(c->charge, 10.0f) << "it leaks";
        pulse();
        EXPECT_EQ(10.0f, c->charge);
    }
    EXPECT_EQ(4u, count("charged"));
}

TEST_F(CapacitorTest, ANegativeUnitFillsDownwardAndTheLeakKeepsWithinTheSwappedBounds) {
    Capacitor::Def def;
    def.chargeUnit = -1.0f;
    // The capacity lies below minCharge, so the range runs from -5 to 0 and five events of -1 fill
    // it.
    def.capacity = -5.0f;
    def.minCharge = 0.0f;
    Capacitor* c = capacitor(def);
    pulse("charge", 4);
    EXPECT_TRUE(sends.empty());
    pulse();
    EXPECT_EQ(1u, count("charged"));
    EXPECT_EQ(0.0f, c->charge);

    // A positive speed drifts toward the capacity without ever sending.
    runGame(8.0);
    // Eight seconds at the default speed of 1 would reach -8; the clamp holds it at the capacity,
    // and arriving there by leaking does not count as filling.
    EXPECT_EQ(-5.0f, c->charge);
    EXPECT_EQ(1u, count("charged"));
    // A negative one drifts back to minCharge and stops there.
    c->unchargeSpeed = -1.0f;
    // Two seconds bring the charge to about -3; the six that follow would overshoot to 3 without
    // the clamp at minCharge.
    runGame(2.0);
    EXPECT_GT(c->charge, -5.0f);
    EXPECT_LT(c->charge, 0.0f);
    runGame(6.0);
    EXPECT_EQ(0.0f, c->charge);
}

TEST_F(CapacitorTest, AZeroUnitNeverFills) {
    Capacitor::Def def;
    def.chargeUnit = 0.0f;
    // Starts at the capacity with the leak off, so a check of the charge against the capacity
    // alone would send on the first event.
    def.charge = 10.0f;
    def.unchargeSpeed = 0.0f;
    Capacitor* c = capacitor(def);
    pulse("charge", 50);
    c->doCharge();
    EXPECT_TRUE(sends.empty());
    EXPECT_EQ(10.0f, c->charge);
}

TEST_F(CapacitorTest, WritingTheChargeSendsNothingUntilTheNextEvent) {
    Capacitor* c = capacitor();
    const f32 full = 10.0f;
    setProperty(c, "charge", &full);
    // Lets the engine run once with a full charge, to show that the steps do not send either. What
    // leaks here is made good by the next event's unit.
    frame();
    EXPECT_TRUE(sends.empty());
    pulse();
    EXPECT_EQ(1u, count("charged"));
    EXPECT_EQ(0.0f, c->charge);
}

TEST_F(CapacitorTest, InactiveItIgnoresChargingObeysResetAndKeepsItsCharge) {
    Capacitor::Def def;
    // Half a unit short of full: a single accepted charge would send, and two seconds of leak
    // would bring it to 7.5, so either would show.
    def.charge = 9.5f;
    Capacitor* c = capacitor(def);
    c->setActive(false);
    pulse("charge", 5);
    c->findProperty("doCharge")->invoke(c);
    runGame(2.0);
    EXPECT_TRUE(sends.empty());
    EXPECT_EQ(9.5f, c->charge) << "no charge and no leak";
    pulse("reset");
    EXPECT_EQ(0.0f, c->charge);
    c->setActive(true);
    c->findProperty("doCharge")->invoke(c);
    EXPECT_EQ(1.0f, c->charge);
}

TEST_F(CapacitorTest, EventNamesAreConnectedFromStageThreeAndMoveAtOnce) {
    // Built by hand because capacitor() starts the scene at once, and the first pulse has to come
    // before that.
    node = make("pump");
    Capacitor::Def def;
    // Without the leak the charge simply counts the events received.
    def.unchargeSpeed = 0.0f;
    Capacitor* c = load<Capacitor>(node, def);
    pulse();
    EXPECT_EQ(0.0f, c->charge) << "nothing is connected before stage 3";
    startScene(node);
    pulse();
    EXPECT_EQ(1.0f, c->charge);

    const Symbol renamed("pump2");
    setProperty(c, "chargeEvent", &renamed);
    pulse();
    EXPECT_EQ(1.0f, c->charge) << "the old name no longer charges";
    pulse("pump2");
    EXPECT_EQ(2.0f, c->charge);
    EXPECT_EQ(renamed, c->chargeEvent());

    // An empty name connects nothing.
    c->setChargeEvent(Symbol());
    pulse("pump2");
    EXPECT_EQ(2.0f, c->charge);
    EXPECT_FALSE(c->chargeConnected());
}

TEST_F(CapacitorTest, OneNameForBothEventsOnlyResets) {
    Capacitor::Def def;
    def.chargeEvent = Symbol("pulse");
    def.resetEvent = Symbol("pulse");
    // A charge above minCharge makes the reset visible, as it drops from 4 to 0.
    def.charge = 4.0f;
    def.unchargeSpeed = 0.0f;
    Capacitor* c = capacitor(def);
    pulse("pulse", 20);
    EXPECT_EQ(0.0f, c->charge);
    EXPECT_TRUE(sends.empty());
    // When the names are equal the reset takes the connection and charging gets none.
    EXPECT_TRUE(c->resetConnected());
    EXPECT_FALSE(c->chargeConnected());

    // Moving the charge name away leaves the reset where its name says.
    c->charge = 4.0f;
    c->setChargeEvent(Symbol("other"));
    pulse("pulse");
    EXPECT_EQ(0.0f, c->charge) << "the reset is still connected";
    pulse("other");
    EXPECT_EQ(1.0f, c->charge);
}

TEST_F(CapacitorTest, AnEmptyChargedNameStillFillsAndResets) {
    Capacitor::Def def;
    def.chargedEvent = Symbol();
    def.unchargeSpeed = 0.0f;
    // A minimum other than 0 tells the outcomes apart: eight events go from 2 to 10 and the reset
    // returns to 2, whereas a fill without a reset would stay at 10.
    def.minCharge = 2.0f;
    def.charge = 2.0f;
    Capacitor* c = capacitor(def);
    pulse("charge", 8);
    EXPECT_EQ(0u, count("charged"));
    EXPECT_EQ(2.0f, c->charge);
}

TEST_F(CapacitorTest, ReleaseLeavesNoConnectionBehind) {
    Capacitor* c = capacitor();
    // The two are the charge and reset events; "charged" is sent by the capacitor, not listened
    // to.
    EXPECT_EQ(2u, EventManager::instance().recordedEventCount(c));
    node->removeComponent(c, true);
    EXPECT_EQ(0u, EventManager::instance().recordedEventCount(c));
    // The count above asks by listener; these two ask the events themselves, so both ends of the
    // connection are checked.
    EXPECT_EQ(0u, EventManager::instance().getNodeEvent(node, "charge")->listenerCount());
    EXPECT_EQ(0u, EventManager::instance().getNodeEvent(node, "reset")->listenerCount());
}

TEST_F(CapacitorTest, TheDefinitionHoldsTheNineFieldsWithTheirDefaults) {
    Capacitor* c = capacitor();
    const auto* defaults = static_cast<const Capacitor::Def*>(c->defaultDef());
    EXPECT_EQ(Symbol("charge"), defaults->chargeEvent);
    EXPECT_EQ(Symbol("reset"), defaults->resetEvent);
    EXPECT_EQ(Symbol("charged"), defaults->chargedEvent);
    EXPECT_TRUE(defaults->resetOnFull);
    EXPECT_EQ(0.0f, defaults->charge);
    EXPECT_EQ(10.0f, defaults->capacity);
    EXPECT_EQ(1.0f, defaults->chargeUnit);
    EXPECT_EQ(0.0f, defaults->minCharge);
    EXPECT_EQ(1.0f, defaults->unchargeSpeed);

    c->setResetEvent(Symbol("drain"));
    c->capacity = 3.0f;
    c->charge = 2.5f;
    // createDef() writes the current values into a new definition that the caller must delete. The
    // checks on it are EXPECT, which carry on after a failure, so the delete is still reached.
    Component::Def* written = c->createDef();
    const auto* def = static_cast<const Capacitor::Def*>(written);
    EXPECT_EQ(Symbol("drain"), def->resetEvent);
    EXPECT_EQ(3.0f, def->capacity);
    EXPECT_EQ(2.5f, def->charge);
    delete written;
}

} // namespace KestraneTest
