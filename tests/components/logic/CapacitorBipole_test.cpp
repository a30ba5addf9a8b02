// The capacitor bipole: charges between two limits, the once-per-crossing
// events with their hysteresis, the clamp after the sends and the leak.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "LogicEngineSupport.h"
#include "components/logic/CapacitorBipole.h"
#include "core/properties/Property.h"

namespace KestraneTest {

class CapacitorBipoleTest : public LogicEngineFixture {
protected:
    // Without these two names a bipole still tracks its crossings but sends nothing, so tests that
    // read labels() start from this definition.
    static CapacitorBipole::Def named() {
        CapacitorBipole::Def def;
        def.chargedEvent = Symbol("full");
        def.unchargedEvent = Symbol("empty");
        return def;
    }
    // A bipole on a node of its own with "full" and "empty" recorded, scene
    // started.
    CapacitorBipole* bipole(const CapacitorBipole::Def& def = named()) {
        // Replaces the node of an earlier call. The recorders are connected before the scene
        // starts, so an event sent during the start would be caught as well.
        node = make("battery");
        CapacitorBipole* b = load<CapacitorBipole>(node, def);
        record(node, "full", "charged");
        record(node, "empty", "uncharged");
        startScene(node);
        return b;
    }
    // Goes through the property, as level data would, and adds the amount to the level instead of
    // setting it.
    static void chargeBy(CapacitorBipole* b, f32 amount) { b->findProperty("chargeAmount")->set(b, &amount); }
    // Charges the bipole to exactly that level.
    static void chargeTo(CapacitorBipole* b, f32 level) { chargeBy(b, level - b->actualCharge()); }

    // The node of the latest bipole, null until a test makes one.
    Node* node = nullptr;
};

TEST_F(CapacitorBipoleTest, TheDefaultRangeSendsOncePerCrossing) {
    for (const bool withNames : {true, false}) {
        SCOPED_TRACE(withNames ? "named" : "unnamed");
        Node::destroyAll();
        sends.clear();
        CapacitorBipole* b = bipole(withNames ? named() : CapacitorBipole::Def());
        PropertyBase* charge = b->findProperty("charge");
        PropertyBase* uncharge = b->findProperty("uncharge");
        // Nine charges stop short of the upper threshold at 10 and the tenth reaches it. The five
        // after that are clamped and must not send again.
        for (int i = 0; i < 9; ++i) charge->invoke(b);
        EXPECT_TRUE(sends.empty());
        EXPECT_EQ(CapacitorBipole::NoCrossing, b->crossState());
        charge->invoke(b);
        for (int i = 0; i < 5; ++i) charge->invoke(b);
        EXPECT_EQ(10.0f, b->actualCharge());
        EXPECT_EQ(CapacitorBipole::Charged, b->crossState());
        // Twenty steps lead from 10 down to -10, passing 0 without an event; the lower threshold
        // is reached at the end.
        for (int i = 0; i < 20; ++i) uncharge->invoke(b);
        EXPECT_EQ(-10.0f, b->actualCharge());
        // The state moves in the unnamed round too, so crossings don't depend on having an event
        // to send.
        EXPECT_EQ(CapacitorBipole::Uncharged, b->crossState());
        if (withNames) {
            EXPECT_EQ(labels(), (std::vector<std::string>{"charged", "uncharged"}));
            EXPECT_EQ(sends[0].payload, b);
        } else {
            EXPECT_TRUE(sends.empty());
        }
    }
}

TEST_F(CapacitorBipoleTest, ThresholdsBetweenTheLimitsGiveHysteresis) {
    CapacitorBipole::Def def = named();
    def.limits = V2f(0.0f, 100.0f);
    // The factors are shares of the range: 0 + 0.25 * 100 = 25 for the lower threshold and 0.75 *
    // 100 = 75 for the upper.
    def.chargeEventFactors = V2f(0.25f, 0.75f);
    def.initialCharge = 50.0f;
    CapacitorBipole* b = bipole(def);
    ASSERT_EQ(50.0f, b->actualCharge());
    // The lists hold everything sent so far. Reaching a threshold exactly counts, as 25 and 75
    // show, while going back to 60 sends nothing because the opposite threshold hasn't been
    // reached.
    struct Step {
        f32 to;
        std::vector<std::string> sent;
    } steps[] = {
        {80.0f, {"charged"}},
        {60.0f, {"charged"}},
        {25.0f, {"charged", "uncharged"}},
        {60.0f, {"charged", "uncharged"}},
        {75.0f, {"charged", "uncharged", "charged"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.to);
        chargeTo(b, step.to);
        EXPECT_EQ(step.sent, labels());
    }
}

TEST_F(CapacitorBipoleTest, TheFirstChargeTestsBothThresholdsAndAZeroChargeTestsNone) {
    CapacitorBipole::Def def = named();
    def.limits = V2f(0.0f, 100.0f);
    def.chargeEventFactors = V2f(0.25f, 0.75f);
    CapacitorBipole* b = bipole(def);
    chargeBy(b, 0.0f);
    EXPECT_TRUE(sends.empty()) << "a charge of 0 tests nothing, though the level sits at the lower threshold";
    EXPECT_EQ(CapacitorBipole::NoCrossing, b->crossState());
    // 50 lies between 25 and 75 and leaves the state at NoCrossing, from which either event may
    // come first. So 20 sends "uncharged" with no "charged" before it.
    chargeTo(b, 50.0f);
    EXPECT_TRUE(sends.empty());
    chargeTo(b, 20.0f);
    EXPECT_EQ(labels(), std::vector<std::string>{"uncharged"});
}

TEST_F(CapacitorBipoleTest, EqualLimitsSendTheChargedEventAtTheFirstCharge) {
    CapacitorBipole::Def def = named();
    // The range has no width, so both thresholds fall on 3. Even a negative charge then reports
    // "charged", once, and the clamp puts the level back to 3.
    def.limits = V2f(3.0f, 3.0f);
    CapacitorBipole* b = bipole(def);
    chargeBy(b, -1.0f);
    chargeBy(b, -1.0f);
    EXPECT_EQ(labels(), std::vector<std::string>{"charged"});
    EXPECT_EQ(3.0f, b->actualCharge());
}

TEST_F(CapacitorBipoleTest, ChargesBeyondALimitAreClampedAfterTheTest) {
    CapacitorBipole* b = bipole();
    chargeBy(b, 1000.0f);
    EXPECT_EQ(10.0f, b->actualCharge());
    EXPECT_EQ(1u, count("charged"));

    // The clamp reads the limits after the listeners ran.
    node = make("other");
    CapacitorBipole* moved = load<CapacitorBipole>(node, named());
    startScene(node);
    struct Widen {
        CapacitorBipole* b;
    } widen{moved};
    // The listener raises the upper limit from 10 to 50 in the middle of the charge. The level of
    // 30 survives because the clamp comes after the send; limits read earlier would have cut it to
    // 10.
    EventManager::instance().getNodeEvent(node, "full")->connect(&widen, [](void* l, void*) {
        static_cast<Widen*>(l)->b->limits = V2f(-10.0f, 50.0f);
    });
    chargeBy(moved, 30.0f);
    EXPECT_EQ(30.0f, moved->actualCharge());
    // The listener is a local of this test, so the event must let go of it before it goes out of
    // scope.
    EventManager::instance().getNodeEvent(node, "full")->disconnect(&widen);
}

TEST_F(CapacitorBipoleTest, LimitsInTheWrongOrderEndAtTheUpperLimit) {
    CapacitorBipole::Def def = named();
    def.limits = V2f(10.0f, -10.0f);
    CapacitorBipole* b = bipole(def);
    // The result is that of a clamp applying the lower limit first and the upper last: -10 - 30 =
    // -40 is raised to 10, then cut to -10.
    for (const f32 amount : {1.0f, -30.0f, 50.0f}) {
        chargeBy(b, amount);
        EXPECT_EQ(-10.0f, b->actualCharge());
    }
}

TEST_F(CapacitorBipoleTest, DeactivatingWithUnchargeOnDeactivateTakesTheChargeToZero) {
    struct Case {
        V2f limits;
        std::vector<std::string> sent;
    } cases[] = {
        {V2f(-10.0f, 10.0f), {}},
        {V2f(0.0f, 10.0f), {"uncharged"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limits.x);
        Node::destroyAll();
        sends.clear();
        CapacitorBipole::Def def = named();
        def.limits = c.limits;
        def.unchargeOnDeactivate = true;
        CapacitorBipole* b = bipole(def);
        // 8 stays below the upper threshold of 10, so no "charged" gets into the lists.
        chargeTo(b, 8.0f);
        b->setActive(false);
        EXPECT_EQ(0.0f, b->actualCharge());
        EXPECT_EQ(c.sent, labels());
        // Inactive, it ignores every way of charging.
        b->findProperty("charge")->invoke(b);
        b->findProperty("uncharge")->invoke(b);
        chargeBy(b, 5.0f);
        EXPECT_EQ(0.0f, b->actualCharge());
    }
}

TEST_F(CapacitorBipoleTest, WithoutUnchargeOnDeactivateTheChargeStays) {
    CapacitorBipole* b = bipole();
    chargeTo(b, 8.0f);
    b->setActive(false);
    EXPECT_EQ(8.0f, b->actualCharge());
    // Game time passing must not drain an inactive bipole either.
    runGame(1.0);
    EXPECT_EQ(8.0f, b->actualCharge());
}

TEST_F(CapacitorBipoleTest, TheLeakCrossesThresholdsLikeACharge) {
    CapacitorBipole::Def def = named();
    def.unchargeSpeed = 10.0f;
    CapacitorBipole* b = bipole(def);
    chargeTo(b, 10.0f);
    ASSERT_EQ(labels(), std::vector<std::string>{"charged"});
    runGame(1.0);
    // The leak runs at 10 a second but is applied frame by frame, so the level after one second is
    // near 0 and not exactly there.
    EXPECT_NEAR(0.0f, b->actualCharge(), 0.2f);
    // Another 1.5 s would take the level to about -15; it is held at -10 and the crossing is
    // reported once.
    runGame(1.5);
    EXPECT_EQ(-10.0f, b->actualCharge()) << "the leak is clamped at the lower limit";
    EXPECT_EQ(labels(), (std::vector<std::string>{"charged", "uncharged"}));

    // A negative speed fills it.
    b->setUnchargeSpeed(-10.0f);
    // 2.5 s at 10 a second is 25, more than the 20 between the limits, so the level ends exactly
    // at 10.
    runGame(2.5);
    EXPECT_EQ(10.0f, b->actualCharge());
    EXPECT_EQ(labels(), (std::vector<std::string>{"charged", "uncharged", "charged"}));
}

TEST_F(CapacitorBipoleTest, TheChargeAmountIsWriteOnlyAndTheChargeReadOnly) {
    CapacitorBipole* b = bipole();
    PropertyBase* amount = b->findProperty("chargeAmount");
    PropertyBase* actual = b->findProperty("actualCharge");
    ASSERT_NE(nullptr, amount);
    ASSERT_NE(nullptr, actual);
    EXPECT_TRUE(amount->writeOnly);
    EXPECT_TRUE(actual->readOnly);
    // Filled beforehand so that the check sees toText() clear it: a write-only property succeeds
    // with empty text.
    std::string text = "x";
    EXPECT_TRUE(amount->toText(b, text));
    EXPECT_EQ("", text);
    // Text is taken as an amount to charge, and the effect can be read back through "actualCharge"
    // alone.
    amount->fromText(b, "2.5");
    f32 read = 0.0f;
    EXPECT_TRUE(actual->get(b, &read));
    EXPECT_EQ(2.5f, read);
}

} // namespace KestraneTest
