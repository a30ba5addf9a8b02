// Health: thresholds, damage and healing with their events in order, the
// tag "alive", death with and without a damage director, invincibility on
// the game clock, saves, activation and sends that carry nothing.
#include <gtest/gtest.h>
#include "Kestrane/gameplay/DamageDirector.h"
#include "Kestrane/gameplay/Health.h"
#include "GameplayTestSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyManager.h"
#include "support/UnusableValues.h"

namespace KestraneTest {

namespace {

using TulvarGames::Health;
using Strings = std::vector<std::string>;

// Drives a Health through events, direct calls and game time, and compares the events it sends, in
// order, with written lists. Listeners are attached for the names in this table, so an event left
// out of it goes unnoticed by the tests. Heard events pile up until forget() clears them, which is
// why steps with separate lists call it in between. Hits and heals take effect at once, while
// "die" and the end of a timed invincibility wait for a task run, which passGameTime provides.
const char* const healthEvents[] = {"damaged",     "healthLow",   "healthCritical", "healthTurnedCritical",
                                    "die",         "healed",      "fullyHealed",    "healthReceived",
                                    "healthNotLow", "healthNotCritical", "invincible", "vincible"};

class HealthTest : public GameplayFixture {
protected:
    // A started bird with a Health of the definition, its events heard.
    Health* bird(const Health::Def& def = Health::Def(), bool withDirector = false) {
        Node* node = make("bird");
        auto* health = load<Health>(node, def);
        if (withDirector) load<Game::DamageDirector>(node, Game::DamageDirector::Def());
        // The listeners go on before the scene starts, so what a Health announces at its start is
        // heard too.
        for (const char* name : healthEvents) listen(node, name);
        startScene(node);
        return health;
    }
    // The damage lives on this stack frame and is sent by address, so it is valid only during the
    // send. Callers read the health straight after, which relies on the event being delivered
    // before send returns.
    static void hit(Health* health, f32 amount) {
        Game::Damage d;
        d.amount = amount;
        EventManager::instance().send(health->getNode(), "damage", &d);
    }
    // The tag is a state apart from alive(): a dead Health healed above 0 answers alive again but
    // has no tag until it is revived.
    static bool tagged(const Health* health) { return health->getNode()->hasAllTags(Health::aliveTag); }
};

TEST_F(HealthTest, ItAnswersTheBaseTestsAndTheBrainsProperties) {
    EXPECT_TRUE(ComponentManager::isAbstract(HealthBase::s_componentType.id)) << "the base has no pool";
    EXPECT_TRUE(ComponentManager::isSubtypeOf(Health::s_componentType.id, HealthBase::s_componentType.id, false));
    struct Case {
        f32 health;
        bool alive, critical, low;
    };
    // Of 3 with the factors 0.1 and 0.25: critical at or below 0.3, low
    // strictly below 0.75.
    const Case cases[] = {
        {3.0f, true, false, false}, {0.75f, true, false, false}, {0.74f, true, false, true},
        {0.3f, true, true, true},   {0.31f, true, false, true},  {0.0f, false, true, true},
    };
    Health* health = bird();
    const HealthBase* base = health;
    const PropertyManager& pm = PropertyManager::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        // Only the field is written, with no hit or heal, so the three answers have to be worked
        // out from the current health when they are read.
        health->health = c.health;
        // Starting from the opposite of the expected answers makes a get that leaves its output
        // untouched fail.
        bool critical = !c.critical, low = !c.low, alive = !c.alive;
        pm.findProperty("Health", "critical")->get(health, &critical);
        pm.findProperty("Health", "low")->get(health, &low);
        pm.findProperty("Health", "alive")->get(health, &alive);
        EXPECT_EQ(critical, c.critical);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(alive, c.alive);
        EXPECT_EQ(base->isCritical(), c.critical);
        EXPECT_EQ(base->isLow(), c.low);
        EXPECT_EQ(base->isAlive(), c.alive);
    }
    // The coins come from the shared Game::progress and not from the node. 123 is above the 80
    // that coinsMax gives, so the read must not cap the count at the maximum.
    Game::progress.coins = 123;
    f32 coins = 0.0f, coinsMax = 0.0f;
    pm.findProperty("Health", "coins")->get(health, &coins);
    pm.findProperty("Health", "coinsMax")->get(health, &coinsMax);
    EXPECT_FLOAT_EQ(123.0f, coins);
    EXPECT_FLOAT_EQ(80.0f, coinsMax);
    // The coins are a count: their text (what a label shows) is whole.
    std::string text;
    ASSERT_TRUE(pm.findProperty("Health", "coins")->toText(health, text));
    EXPECT_EQ("123", text);
}

TEST_F(HealthTest, HitsReportLowAndCriticalOnceAndDeathEndsTheReports) {
    Health* health = bird();
    ASSERT_FLOAT_EQ(3.0f, health->health) << "a new node starts at its maximum";
    EXPECT_TRUE(tagged(health));

    struct Step {
        f32 amount;
        f32 after;
        Strings events;
    };
    // From 3, the first hit leaves 0.5, which is below 0.75 but above 0.3: low only. The second
    // leaves 0.25 and turns critical. The third finds both states already reported and sends
    // "damaged" alone. The fourth stops at 0 instead of going negative, and the fifth meets a dead
    // Health and is dropped.
    const Step steps[] = {
        {2.5f, 0.5f, {"damaged", "healthLow"}},
        {0.25f, 0.25f, {"damaged", "healthCritical", "healthTurnedCritical"}},
        {0.1f, 0.15f, {"damaged"}},
        {5.0f, 0.0f, {"damaged"}},
        {1.0f, 0.0f, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.amount);
        forget();
        hit(health, step.amount);
        EXPECT_NEAR(step.after, health->health, 1e-6f);
        EXPECT_EQ(step.events, heardNames());
    }
    EXPECT_FALSE(tagged(health)) << "the tag follows death";

    forget();
    // No time passes here, but the tasks run. Death only schedules "die", which is why the killing
    // hit above lists "damaged" alone.
    passGameTime(0.0);
    EXPECT_EQ(Strings{"die"}, heardNames()) << "one die, at the next task run";
    // The list is not cleared before this hit, so the check below still counts the first "die" and
    // would show a second one.
    hit(health, 1.0f);
    passGameTime(0.0);
    EXPECT_EQ(Strings{"die"}, heardNames()) << "a dead Health takes nothing more";
}

TEST_F(HealthTest, BesideADamageDirectorTheDirectorAloneSendsDie) {
    Health* health = bird(Health::Def(), true);
    // bird() loads the director after the Health, so a lookup made only while the Health itself is
    // loaded could miss it.
    EXPECT_TRUE(health->hasDamageDirector());
    hit(health, 5.0f);
    passGameTime(0.0);
    // The second run, one second on, gives a duplicate "die" time to turn up before the count.
    passGameTime(1.0);
    EXPECT_EQ(1, countHeard("die")) << "the director's, not a second one of the Health's";
    EXPECT_EQ(1, countHeard("damaged"));
}

TEST_F(HealthTest, HealingReportsTheChangeAndTheStatesItEnds) {
    struct Case {
        const char* what;
        f32 start;
        f32 amount;
        f32 after;
        Strings events;
        f32 change;
    };
    // The change is the old health minus the new: 0.25 healed by 10 stops at 3, giving 0.25 - 3 =
    // -2.75. An end of a state is sent only if the heal crosses out of it: 0.5 to 1 leaves low but
    // was never critical. At full health nothing changes, so "healthReceived" comes alone.
    const Case cases[] = {
        {"critical to full", 0.25f, 10.0f, 3.0f,
         {"healthReceived", "healed", "fullyHealed", "healthNotLow", "healthNotCritical"}, -2.75f},
        {"from 1, not low", 1.0f, 10.0f, 3.0f, {"healthReceived", "healed", "fullyHealed"}, -2.0f},
        {"low, not full", 0.5f, 0.5f, 1.0f, {"healthReceived", "healed", "healthNotLow"}, -0.5f},
        {"full", 3.0f, 1.0f, 3.0f, {"healthReceived"}, 0.0f},
        {"dead: health, no tag", 0.0f, 1.0f, 1.0f, {"healthReceived", "healed", "healthNotLow", "healthNotCritical"},
         -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Health* health = bird();
        // Killed by a hit, which takes the tag away.
        if (c.start == 0.0f) health->kill();
        // Writing the field sends nothing, so no "healthLow" came before the heal. The events that
        // end a state must therefore follow from the health before and after the heal, not from an
        // earlier report.
        health->health = c.start;
        forget();
        f32 amount = c.amount;
        EventManager::instance().send(health->getNode(), "heal", &amount);
        EXPECT_FLOAT_EQ(c.after, health->health);
        EXPECT_EQ(c.events, heardNames());
        EXPECT_EQ(c.start > 0.0f, tagged(health)) << "only revive brings the tag back";
        // The full case sends no "healed", so there is no change to compare; the list above has
        // already checked that it is absent.
        if (const HeardEvent* healed = firstHeard("healed")) {
            EXPECT_FLOAT_EQ(c.change, healed->number) << "old minus new";
        }
        Node::destroy(health->getNode(), false);
    }
}

TEST_F(HealthTest, ANegativeHitRaisesTheHealthBeyondItsMaximum) {
    Health* health = bird();
    // The amount is subtracted as it stands: 3 - (-2) = 5. A hit is bounded at 0 but has no upper
    // bound; the cap at the maximum belongs to healing.
    hit(health, -2.0f);
    EXPECT_FLOAT_EQ(5.0f, health->health);
    EXPECT_EQ(Strings{"damaged"}, heardNames());
}

TEST_F(HealthTest, InvincibilityDropsHitsAndKillAndADeadHealthStaysInvincible) {
    Health* health = bird();
    health->setInvincible(true);
    health->setInvincible(true);
    EXPECT_EQ((Strings{"invincible", "invincible"}), heardNames()) << "sent on every call";
    EXPECT_EQ(health->getNode(), firstHeard("invincible")->payload) << "the node is the payload";
    forget();
    hit(health, 1.0f);
    health->kill();
    EXPECT_FLOAT_EQ(3.0f, health->health);
    EXPECT_TRUE(heardNames().empty());

    health->setInvincible(false);
    health->kill();
    EXPECT_FLOAT_EQ(0.0f, health->health);
    // Lets the pending "die" go out before forget(), so that it does not land in the lists
    // compared below.
    passGameTime(0.0);
    forget();
    // On a dead Health this still sets the flag and sends "invincible", but schedules no end.
    // Waiting 5 s, well beyond the 2 asked for, shows that it stays until a revive.
    health->setInvincibleFor(2.0f);
    EXPECT_FALSE(TaskManager::instance().isScheduled(health->invincibilityTask())) << "no end for the dead";
    passGameTime(5.0);
    EXPECT_TRUE(health->invincible());
    EXPECT_EQ(Strings{"invincible"}, heardNames());

    forget();
    EventManager::instance().send(health->getNode(), "revive", nullptr);
    EXPECT_FALSE(health->invincible());
    EXPECT_FLOAT_EQ(3.0f, health->health);
    EXPECT_TRUE(tagged(health));
    EXPECT_EQ((Strings{"healthReceived", "healed", "fullyHealed", "healthNotLow", "healthNotCritical"}), heardNames())
        << "revived without \"vincible\"";
}

TEST_F(HealthTest, InvincibleForEndsOnceAfterTheLastCall) {
    Health* health = bird();
    health->setInvincibleFor(2.0f);
    passGameTime(1.0);
    // The second call replaces the end instead of adding one: the first would end at 2 s, this one
    // at 1 + 2 = 3 s. So at 2.5 s the flag must still stand and no "vincible" may have been sent.
    health->setInvincibleFor(2.0f);
    passGameTime(1.5);
    EXPECT_TRUE(health->invincible()) << "2.5 s after the first call";
    EXPECT_EQ(0, countHeard("vincible"));
    passGameTime(0.5);
    EXPECT_FALSE(health->invincible());
    EXPECT_EQ((Strings{"invincible", "invincible", "vincible"}), heardNames());
    const HeardEvent* end = firstHeard("vincible");
    EXPECT_DOUBLE_EQ(3.0, end->gameTime) << "2 s after the second call";
    // Long enough for any leftover end of the first call to show itself as a second "vincible".
    passGameTime(5.0);
    EXPECT_EQ(1, countHeard("vincible"));
}

TEST_F(HealthTest, ANodeFromTheSaveGameKeepsItsHealthAndOthersStartFull) {
    Health::Def def;
    def.health = 1.5f;
    Node* saved = Node::create("savedBird", Sym::level);
    saved->setPersistent(true);
    saved->setTranscending(true);
    auto* kept = load<Health>(saved, def);
    // The premise of the test: with both flags set, the node counts as stored in the save game,
    // and only then does the start leave the health of the definition alone.
    ASSERT_TRUE(saved->isStoredInSavegame());
    startScene(saved);
    EXPECT_FLOAT_EQ(1.5f, kept->health);
    EXPECT_TRUE(saved->hasAllTags(Health::aliveTag));

    // The same definition on an ordinary node: its 1.5 is overwritten with the maximum at the
    // start.
    EXPECT_FLOAT_EQ(3.0f, bird(def)->health);
}

TEST_F(HealthTest, StartAnnouncesLowAndCriticalOnlyWhileAlive) {
    struct Case {
        f32 health;
        Strings events;
    };
    // 0.5 is low only, 0.2 is also at or below 0.3, and 2 is neither. 0 would meet both thresholds
    // but is dead, so it stays silent. The start never sends "healthTurnedCritical", though it is
    // listened for.
    const Case cases[] = {{0.5f, {"healthLow"}}, {0.2f, {"healthLow", "healthCritical"}}, {0.0f, {}}, {2.0f, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        Health::Def def;
        def.health = c.health;
        Node* node = Node::create("restored", Sym::level);
        // Without these flags the start would fill the health to 3 and no row would have anything
        // to announce.
        node->setPersistent(true);
        node->setTranscending(true);
        load<Health>(node, def);
        forget();
        for (const char* name : healthEvents) listen(node, name);
        startScene(node);
        EXPECT_EQ(c.events, heardNames());
        EXPECT_EQ(c.health > 0.0f, node->hasAllTags(Health::aliveTag));
        Node::destroy(node, false);
    }
}

// A maximum at or below 0 would make a creature that starts dead without
// dying and that a revive tags alive while it stays dead: refused with a
// line, the default maximum taken, and the creature lives, dies and
// revives as any other.
TEST_F(HealthTest, AMaximumAtOrBelowZeroIsRefusedAndTheCreatureRevives) {
    for (const f32 max : {0.0f, -2.0f}) {
        SCOPED_TRACE(max);
        Health::Def def;
        def.healthMax = max;
        Health* health = nullptr;
        // Loading and starting both happen inside the captured call, so a line from either is
        // counted. The pointer is handed out through the capture and checked before use.
        EXPECT_TRUE(KestraneTest::reportedOnce(KestraneTest::errorLinesOf([&] { health = bird(def); }), "Health",
                                               "bird", "healthMax"));
        ASSERT_NE(health, nullptr);
        EXPECT_FLOAT_EQ(3.0f, health->healthMax);
        EXPECT_TRUE(health->alive());
        health->kill();
        EXPECT_FALSE(health->alive());
        EventManager::instance().send(health->getNode(), "revive", nullptr);
        EXPECT_TRUE(health->alive());
        EXPECT_TRUE(tagged(health));
        Node::destroy(health->getNode(), false);
        forget();
    }
}

// A factor above 1 is a creature configured as always low: taken as
// written, its start announces "healthLow" at full health, and a heal to
// full never ends the low state. Only what is not a finite number is
// refused.
TEST_F(HealthTest, ALowFactorAboveOneKeepsAFullHealthLowFromTheStart) {
    Health::Def def;
    def.health = 3.0f;
    // The threshold becomes 3 * 1.5 = 4.5, above the maximum, so no health from 0 to 3 can leave
    // the low state.
    def.lowThresholdFactor = 1.5f;
    Node* node = Node::create("restored", Sym::level);
    node->setPersistent(true);
    node->setTranscending(true);
    Health* health = nullptr;
    EXPECT_TRUE(KestraneTest::reportedOnce(KestraneTest::errorLinesOf([&] { health = load<Health>(node, def); }),
                                           "", "restored", ""));
    EXPECT_FLOAT_EQ(1.5f, health->lowThresholdFactor);
    forget();
    for (const char* name : healthEvents) listen(node, name);
    startScene(node);
    EXPECT_EQ(Strings{"healthLow"}, heardNames());
    EXPECT_TRUE(health->low());
    forget();
    // The hit goes from 3 to 2 and the heal back to 3, both below 4.5: neither a second
    // "healthLow" nor a "healthNotLow" is due.
    hit(health, 1.0f);
    health->heal(1.0f);
    EXPECT_EQ((Strings{"damaged", "healthReceived", "healed", "fullyHealed"}), heardNames()) << "still low";
    Node::destroy(node, false);
}

TEST_F(HealthTest, AnInactiveHealthIgnoresItsEventsButNotCalls) {
    Health* health = bird();
    health->setActive(false);
    hit(health, 1.0f);
    f32 amount = 1.0f;
    EventManager::instance().send(health->getNode(), "heal", &amount);
    // Set to 0 by hand so that a revive that got through would show as 3.
    health->health = 0.0f;
    EventManager::instance().send(health->getNode(), "revive", nullptr);
    EXPECT_FLOAT_EQ(0.0f, health->health);
    EXPECT_TRUE(heardNames().empty());

    health->heal(2.0f);
    EXPECT_FLOAT_EQ(2.0f, health->health);
    health->setActive(true);
    // Activating twice must not subscribe twice: from 2, one hit of 1 leaves 1, while a doubled
    // subscription would leave 0.
    health->setActive(true);
    hit(health, 1.0f);
    EXPECT_FLOAT_EQ(1.0f, health->health) << "subscribed once: one hit takes 1";
}

TEST_F(HealthTest, EventsWithoutAValueAreIgnoredWithOneLine) {
    Health* health = bird();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        EventManager::instance().send(health->getNode(), "damage", nullptr);
        EventManager::instance().send(health->getNode(), "heal", nullptr);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FLOAT_EQ(3.0f, health->health);
    EXPECT_TRUE(heardNames().empty());
    const std::size_t first = log.find("arrived without a value");
    EXPECT_NE(std::string::npos, first) << log;
    // Four empty sends of two different events share one line, so the search from just behind the
    // first match must find nothing.
    EXPECT_EQ(std::string::npos, log.find("arrived without a value", first + 1)) << "once per component: " << log;
}

} // namespace

} // namespace KestraneTest
