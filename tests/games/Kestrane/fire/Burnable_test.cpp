// The burning state on the engine's clock: ignition and reignition with the
// burning time they restart, endless fires, what listeners see, the
// property and the Def, and an inactive Burnable.
#include "FireTestSupport.h"

#include <memory>

#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace KestraneTest {
namespace {

using TulvarGames::Burnable;
using TUL::Node;

// Every test starts with an unlit log that burns for the 5 s default of burnable(), and with an
// empty list of heard events.
class BurnableTest : public FireFixture {
protected:
    void SetUp() override {
        // The base comes first: it clears the task manager and puts it on game time before the
        // Burnable exists.
        FireFixture::SetUp();
        node = bare("log");
        fire = burnable(node);
        hear(node, {"onIgnition", "onReignition", "onExtinction"});
    }
    Node* node = nullptr;
    Burnable* fire = nullptr;
};

TEST_F(BurnableTest, AReignitionRestartsTheFullBurningTime) {
    // Only the address matters. It shows that ignite() hands its argument to the listeners
    // unchanged, as the null of the second call does.
    int igniter = 0;
    const double start = clock();
    fire->ignite(&igniter);
    pass(3.0);
    fire->ignite(nullptr);
    EXPECT_EQ((std::vector<std::string>{"log:onIgnition", "log:onReignition"}), events());
    EXPECT_EQ(&igniter, heard[0].payload);
    EXPECT_EQ(nullptr, heard[1].payload);
    // Not at 5 s after the first ignition: 5 s after the second.
    pass(4.9);
    // Now 3.0 + 4.9 = 7.9 s after the first ignition. Without the restart the fire would have gone
    // out at 5 s.
    EXPECT_TRUE(fire->isBurning());
    ASSERT_TRUE(waitFor([&] { return !fire->isBurning(); }, 1.0));
    const Heard* out = last("onExtinction");
    ASSERT_NE(nullptr, out);
    // Expected at 3 + 5 = 8 s. Tasks run once per frame, so the extinction may come up to one
    // frame of 1/60 s late.
    EXPECT_NEAR(8.0, out->time - start, 1.0 / 60.0 + 1e-6);
    EXPECT_EQ(fire, out->payload);
    EXPECT_EQ(3u, heard.size());
}

TEST_F(BurnableTest, BurningTimesUpToAMillionthOfASecondNeverEndByThemselves) {
    // Tests 0 and the limit itself, which still counts as endless. Each round ends with the fire
    // put out by hand, so the next one begins with a true ignition, and the two calls account for
    // both extinctions.
    for (float duration : {0.0f, 1e-6f}) {
        SCOPED_TRACE(duration);
        fire->burningDuration = duration;
        fire->ignite(nullptr);
        EXPECT_FALSE(TUL::TaskManager::instance().isScheduled(fire->extinctionTask()));
        pass(30.0);
        EXPECT_TRUE(fire->isBurning());
        fire->extinguish();
        EXPECT_FALSE(fire->isBurning());
    }
    EXPECT_EQ(2, count("onExtinction"));
}

TEST_F(BurnableTest, ListenersOfIgnitionAndExtinctionBothReadTheFireOut) {
    fire->ignite(nullptr);
    fire->extinguish();
    ASSERT_EQ(2u, heard.size());
    // The ignition is announced before the state changes and the extinction after it. A listener
    // that asks isBurning() during onIgnition therefore gets false and must rely on the event
    // itself.
    EXPECT_FALSE(heard[0].burning);
    EXPECT_FALSE(heard[1].burning);
}

TEST_F(BurnableTest, ThePropertyReignitesABurningNodeAndLeavesAnUnlitOneQuiet) {
    const bool off = false;
    const bool on = true;
    ASSERT_TRUE(node->setComponentProperty("Burnable", "isBurning", &off));
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(node->setComponentProperty("Burnable", "isBurning", &on));
    // After 2 s only 3 s would be left on the timer, so the 5 s read below can come only from a
    // restart.
    pass(2.0);
    ASSERT_TRUE(node->setComponentProperty("Burnable", "isBurning", &on));
    EXPECT_EQ((std::vector<std::string>{"log:onIgnition", "log:onReignition"}), events());
    // Lit through the property, the fire has no outside igniter, and the Burnable passes itself as
    // the payload.
    EXPECT_EQ(fire, heard[1].payload);
    // The timer started again with the reignition.
    EXPECT_NEAR(5.0f, TUL::TaskManager::instance().timeLeft(fire->extinctionTask()), 1e-3f);
    bool read = false;
    ASSERT_TRUE(node->getComponentProperty("Burnable", "isBurning", &read));
    EXPECT_TRUE(read);
}

TEST_F(BurnableTest, AnInactiveBurnableCannotBeLitButCanBePutOut) {
    fire->ignite(nullptr);
    fire->setActive(false);
    fire->ignite(nullptr);
    // The sum covers both events: the call on the inactive component sent neither an ignition nor
    // a reignition.
    EXPECT_EQ(1, count("onIgnition") + count("onReignition"));
    // Deactivating leaves the running fire and its timer alone.
    ASSERT_TRUE(waitFor([&] { return !fire->isBurning(); }, 6.0));
    EXPECT_EQ(1, count("onExtinction"));
    fire->ignite(nullptr);
    EXPECT_FALSE(fire->isBurning());
    EXPECT_FALSE(TUL::TaskManager::instance().isScheduled(fire->extinctionTask()));

    fire->setActive(true);
    fire->ignite(nullptr);
    fire->setActive(false);
    fire->extinguish();
    EXPECT_FALSE(fire->isBurning());
    EXPECT_EQ(2, count("onExtinction"));
}

TEST_F(BurnableTest, ANewBurningTimeCountsFromTheNextIgnitionOnly) {
    fire->ignite(nullptr);
    // The running timer keeps the 5 s it was started with. After the 2 s below the fire still
    // burns, and it goes out about 3 s later.
    fire->burningDuration = 1.0f;
    pass(2.0);
    EXPECT_TRUE(fire->isBurning());
    ASSERT_TRUE(waitFor([&] { return !fire->isBurning(); }, 4.0));
    const double out = clock();
    fire->ignite(nullptr);
    ASSERT_TRUE(waitFor([&] { return !fire->isBurning(); }, 2.0));
    EXPECT_NEAR(1.0, clock() - out, 2.0 / 60.0);
}

TEST_F(BurnableTest, ADefCarriesTheBurningStateBothWays) {
    Burnable::Def def;
    def.burningDuration = 2.0f;
    def.extinguishOutOfFire = true;
    def.isBurning = true;
    // Reading a Def with the state set works like an ignition: the event is sent, with the
    // Burnable itself as payload.
    fire->readDef(&def, false);
    EXPECT_TRUE(fire->isBurning());
    EXPECT_EQ(1, count("onIgnition"));
    EXPECT_EQ(fire, heard[0].payload);
    std::unique_ptr<TUL::Component::Def> copy(fire->createDef());
    const auto* written = static_cast<const Burnable::Def*>(copy.get());
    EXPECT_TRUE(written->isBurning);
    EXPECT_FLOAT_EQ(2.0f, written->burningDuration);
    EXPECT_TRUE(written->extinguishOutOfFire);

    def.isBurning = false;
    fire->readDef(&def, false);
    EXPECT_FALSE(fire->isBurning());
    EXPECT_EQ(1, count("onExtinction"));
    // Level files never carry the state.
    const TUL::PropertyBase* saved = TUL::PropertyManager::instance().findProperty("Burnable::Def", "isBurning");
    ASSERT_NE(nullptr, saved);
    EXPECT_FALSE(saved->serialisable);
}

TEST_F(BurnableTest, ADefThatLightsAComponentBeforeItIsBoundStillReachesTheListeners) {
    Node* other = bare("copy");
    hear(other, {"onIgnition"});
    // Added but not yet raised to its later stage, so the Def below is read by a component that is
    // not bound.
    auto* early = static_cast<Burnable*>(other->addComponent(static_cast<TUL::u16>(Burnable::s_componentType.id), nullptr));
    std::unique_ptr<TUL::Component::Def> def(fire->createDef());
    static_cast<Burnable::Def*>(def.get())->isBurning = true;
    early->readDef(def.get(), true);
    EXPECT_TRUE(early->isBurning());
    EXPECT_EQ(1, count("onIgnition"));
    // Raising the stage must not announce the fire a second time. The list below would then hold
    // two ignitions.
    other->raiseComponentStage(early);
    early->extinguish();
    EXPECT_EQ((std::vector<std::string>{"copy:onIgnition"}), events());
}

TEST_F(BurnableTest, AReleasedBurnableLeavesNoTimerBehind) {
    fire->ignite(nullptr);
    // Taken before the removal, since the component must not be touched afterwards. The handle can
    // still be asked whether its task exists.
    const TUL::PoolHandle timer = fire->extinctionTask();
    node->removeComponent(fire, true);
    pass(0.1);
    EXPECT_FALSE(TUL::TaskManager::instance().isValid(timer));
    // Longer than the burning time of 5 s, so a timer left behind would have fired by now.
    pass(6.0);
    EXPECT_EQ(0, count("onExtinction"));
}

} // namespace
} // namespace KestraneTest
