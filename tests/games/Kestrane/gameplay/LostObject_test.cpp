// Lost objects and the seekers that reunite them, on a real world stepped
// by the engine's frame loop: the lost test's conditions, and the seeker
// behind a real trigger with stay events, its node filters, its found keys
// and what a reload with and without a save-game user makes of them.
#include <string>
#include <vector>

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/LostObject.h"
#include "components/ai/Brain.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/NodeFilter.h"
#include "components/logic/Trigger.h"
#include "components/logic/UniqueObject.h"
#include "core/SavegameManager.h"
#include "core/UniqueObjectManager.h"
#include "support/TempDir.h"

using namespace TUL;
using TulvarGames::LostObject;
using TulvarGames::Seeker;

namespace {

// Holds the two sides of a reunion: seekerAt builds the looker and lostAt the lost thing. record
// writes the sends of both into the one list heard, so a test can compare their order across nodes
// and not just their number.
class SeekerTest : public KestraneTest::CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // Without gravity a body stays where it was put, so whether it lies in a zone depends only
        // on the positions and velocities a test sets.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        // The save-game user and the unique objects live in singletons that outlast a test, so
        // both are reset here and again in TearDown.
        SavegameManager::instance().setUser(Symbol());
        UniqueObjectManager::instance().clear();
    }
    void TearDown() override {
        // The taps were made on nodes and their callbacks write into this fixture, so they go
        // first, while the nodes still exist.
        taps.clear();
        TUL::Node::destroyAll();
        SavegameManager::instance().setUser(Symbol());
        UniqueObjectManager::instance().clear();
        CollisionWorldFixture::TearDown();
    }

    // A looker at the position: a static zone of half size 2, a NodeFilter
    // and a Trigger both named "seek", and the Seeker.
    static Seeker* seekerAt(const char* name, V2f at, Seeker::Def def = Seeker::Def(), bool exclusiveFilter = true) {
        Box2dBody* body = box(name, at, V2f(2.0f, 2.0f), b2_staticBody);
        NodeFilter::Def filter;
        filter.name = Symbol("seek");
        // An exclusive filter with empty lists turns nothing away, so every body can enter the
        // zone until a reunion adds a name to the filter.
        filter.exclude = exclusiveFilter;
        if (!exclusiveFilter) filter.tags = {FixedSymbol("player")};
        attach<NodeFilter>(body->getNode(), filter);
        Trigger::Def trigger;
        trigger.name = Symbol("seek");
        attach<Trigger>(body->getNode(), trigger);
        // def is a copy, so filling in the default name leaves the caller's Def as it was. The
        // Trigger is already attached here because the Seeker looks up its trigger by name as it
        // starts.
        if (def.trigger.empty()) def.trigger = Symbol("seek");
        return attach<Seeker>(body->getNode(), def);
    }
    // A lost thing: a dynamic box of half size 0.25 with a LostObject and,
    // given a path, a UniqueObject placed under it in level "K.a".
    static Node* lostAt(const char* name, V2f at, const char* path = nullptr, const char* templ = "Rabbit") {
        Box2dBody* body = box(name, at, V2f(0.25f, 0.25f), b2_dynamicBody);
        Node* node = body->getNode();
        // Without a path the node gets no UniqueObject. It can still be found, but there is no key
        // to store in foundObjects.
        if (path) {
            UniqueObject::Def unique;
            unique.originalLevel = FixedSymbol("K.a");
            unique.originalPath = FixedSymbol(path);
            attach<UniqueObject>(node, unique)->templateName = FixedSymbol(templ);
        }
        // The default Def has every condition switched off, so the node counts as lost from the
        // start, moving or not.
        attach<LostObject>(node, LostObject::Def());
        return node;
    }
    // The node must carry a Box2dBody, as the result of the lookup is used unchecked. The trigger
    // notices the new place only in a later step.
    static void moveTo(Node* node, V2f at) { node->getComponent<Box2dBody>()->teleport(at); }

    // Every send of the named events on the node, in order, as "event@node".
    void record(Node* node, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            // The line is built here and captured by value, because the tap outlives this loop and
            // the names passed in.
            const std::string line = std::string(name) + "@" + node->name().c_str();
            taps.push_back(std::make_unique<KestraneTest::CollisionEventTap>(
                node, name, [this, line](void*) { heard.push_back(line); }));
        }
    }
    int heardCount(const std::string& line) const {
        int n = 0;
        for (const std::string& h : heard) n += h == line ? 1 : 0;
        return n;
    }

    std::vector<std::string> heard;
    // Sends of the global "filterRulesChanged".
    int globalRules = 0;
};

// Each row builds one node with just the parts it names and asks isLost() directly, with no frame
// stepped in between, so the velocity and sleep state are exactly those set.
TEST_F(SeekerTest, TheLostTestPassesEveryConditionThatIsOffOrHasNothingToAskAndFailsOnTheFirstThatFails) {
    struct Row {
        const char* what;
        bool body;
        V2f velocity;
        bool asleep;
        bool brain;
        bool grabbed;
        LostObject::Def def;
        bool lost;
    };
    LostObject::Def none;
    LostObject::Def atRest = none;
    // Zero is a working limit and not "off": a speed of 0 passes it and 1.5 fails, while the limit
    // of 2 below lets 1.5 pass.
    atRest.minSpeed = 0.0f;
    LostObject::Def slowish = none;
    slowish.minSpeed = 2.0f;
    LostObject::Def sleepy = none;
    sleepy.sleepNeeded = true;
    LostObject::Def inRoutine = none;
    // One match is enough. The brain starts in "routine", the second entry, so the row also shows
    // that a mismatch with the first does not settle the answer.
    inRoutine.statesNeeded = {Symbol("rest"), Symbol("routine")};
    LostObject::Def fleeing = none;
    fleeing.statesNeeded = {Symbol("flee")};
    LostObject::Def loose = none;
    loose.mustNotBeGrabbed = true;
    const V2f still(0.0f, 0.0f), moving(1.5f, 0.0f);
    const Row rows[] = {
        {"every condition off", true, moving, false, true, true, none, true},
        {"minSpeed 0 at rest", true, still, false, false, false, atRest, true},
        {"minSpeed 0 moving", true, moving, false, false, false, atRest, false},
        {"minSpeed 0 without a body", false, still, false, false, false, atRest, true},
        {"slower than minSpeed", true, moving, false, false, false, slowish, true},
        {"sleepNeeded while awake", true, still, false, false, false, sleepy, false},
        {"sleepNeeded asleep", true, still, true, false, false, sleepy, true},
        {"sleepNeeded without a body", false, still, false, false, false, sleepy, true},
        {"a listed brain state", false, still, false, true, false, inRoutine, true},
        {"a brain in an unlisted state", true, still, true, true, false, fleeing, false},
        {"states without a brain", false, still, false, false, false, fleeing, true},
        {"held while it must not be", false, still, false, false, true, loose, false},
        {"mustNotBeGrabbed without a Grabable", false, still, false, false, false, loose, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Node* node = row.body ? box("thing", V2f(0.0f, 0.0f), V2f(0.25f, 0.25f), b2_dynamicBody)->getNode()
                              : Node::create("thing", Symbol());
        if (row.brain) {
            auto* brain = attach<Brain>(node, Brain::Def());
            // Both brain rows rest on this starting state: it is in the list of inRoutine and
            // absent from that of fleeing.
            ASSERT_EQ(Symbol("routine"), brain->currentState());
        }
        if (row.grabbed) {
            auto* grabable = attach<TulvarGames::Grabable>(node, TulvarGames::Grabable::Def());
            Node* holder = Node::create("holder", Symbol());
            // The hold is made by a real Grabber on a second node, so the Grabable reports it as
            // it would in play.
            attach<TulvarGames::Grabber>(holder, TulvarGames::Grabber::Def())->grab(grabable, V2f(0.0f, 0.0f));
        }
        auto* lost = attach<LostObject>(node, row.def);
        if (Box2dBody* body = node->getComponent<Box2dBody>()) {
            body->setVelocity(row.velocity);
            // Set after the velocity, since Box2D wakes a body that is given a non-zero velocity,
            // and putting one to sleep clears its velocity.
            body->b2body()->SetAwake(!row.asleep);
        }
        EXPECT_EQ(row.lost, lost->isLost());
        TUL::Node::destroyAll();
    }
}

TEST_F(SeekerTest, AFoundNodeIsReunitedOnceItsKeyKeptAndBothFiltersEditedSoTheTriggerLetsItGo) {
    Seeker::Def def;
    def.excludeFromNodefilter = Symbol("seek");
    Seeker* seeker = seekerAt("mother", V2f(0.0f, 0.0f), def);
    Node* mother = seeker->getNode();
    // At x = 20 the rabbit is far outside the zone, which ends at x = 2, so the taps and the
    // global counter are in place before anything can be found.
    Node* rabbit = lostAt("rabbit", V2f(20.0f, 0.0f), "rabbit");
    NodeFilter::Def inclusive;
    inclusive.name = Symbol("seek");
    inclusive.exclude = false;
    // The rabbit's filter has the same name as the mother's but the opposite mode, so one reunion
    // has to edit both kinds of list.
    auto* rabbitFilter = attach<NodeFilter>(rabbit, inclusive);
    auto* motherFilter = mother->getComponent<NodeFilter>();
    record(mother, {"reunited", "seek_onEnter", "seek_onExit"});
    record(rabbit, {"reunited"});
    Event* rules = EventManager::instance().getEvent(FixedSymbol("filterRulesChanged"));
    rules->connect(&globalRules, [](void* count, void*) { ++*static_cast<int*>(count); });

    run(0.2);
    EXPECT_TRUE(heard.empty());
    moveTo(rabbit, V2f(0.5f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return heardCount("reunited@rabbit") > 0; }, 1.0));
    // Guards the begin() + 3 below. Only the first three are compared, as the wait may end with
    // more already heard.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"seek_onEnter@mother", "reunited@mother", "reunited@rabbit"}),
              std::vector<std::string>(heard.begin(), heard.begin() + 3));
    // The key is level, path and template name joined by "*": "K.a", "rabbit" and "Rabbit" from
    // lostAt.
    EXPECT_EQ((std::vector<Symbol>{Symbol("K.a*rabbit*Rabbit")}), seeker->foundObjects);
    EXPECT_TRUE(seeker->hasFound(rabbit));
    // The exclusive filter lists the rejected in nodes, the inclusive one
    // in excludeNodes.
    EXPECT_EQ((std::vector<Symbol>{rabbit->fullName()}), motherFilter->nodes);
    EXPECT_TRUE(motherFilter->excludeNodes.empty());
    EXPECT_EQ((std::vector<Symbol>{mother->fullName()}), rabbitFilter->excludeNodes);
    EXPECT_TRUE(rabbitFilter->nodes.empty());
    // One send for each of the two filters edited.
    EXPECT_EQ(2, globalRules);
    EXPECT_FALSE(motherFilter->accepts(rabbit));
    EXPECT_FALSE(rabbitFilter->accepts(mother));
    // The trigger that uses the edited filter lets the rabbit go at its
    // next update.
    step();
    // The rabbit has not moved: the exit comes from the filter now rejecting it, not from its
    // leaving the zone.
    EXPECT_EQ((std::vector<std::string>{"seek_onEnter@mother", "reunited@mother", "reunited@rabbit",
                                        "seek_onExit@mother"}),
              heard);

    // A second visit changes nothing: the edited filter keeps the rabbit out, and the counts and
    // the stored key stay at one.
    moveTo(rabbit, V2f(20.0f, 0.0f));
    run(0.2);
    moveTo(rabbit, V2f(0.5f, 0.0f));
    run(0.5);
    EXPECT_EQ(1, heardCount("reunited@mother"));
    EXPECT_EQ(1, heardCount("reunited@rabbit"));
    EXPECT_EQ(1u, seeker->foundObjects.size());
}

TEST_F(SeekerTest, LeavingAndComingBackIsNoNewFindButAnotherSeekerFindsTheNodeToo) {
    Seeker* first = seekerAt("first", V2f(0.0f, 0.0f));
    // The zones reach from -2 to 2 and from 8 to 12, so the rabbit is never in both at once.
    Seeker* second = seekerAt("second", V2f(10.0f, 0.0f));
    Node* rabbit = lostAt("rabbit", V2f(0.5f, 0.0f));
    // The stone lies in the first zone as well but has no LostObject, so it must never hear
    // "reunited".
    Node* stone = box("stone", V2f(-0.5f, 0.0f), V2f(0.25f, 0.25f), b2_dynamicBody)->getNode();
    record(first->getNode(), {"reunited"});
    record(second->getNode(), {"reunited"});
    record(rabbit, {"reunited"});
    record(stone, {"reunited"});
    ASSERT_TRUE(runUntil([&] { return heardCount("reunited@rabbit") > 0; }, 1.0));
    EXPECT_EQ((std::vector<std::string>{"reunited@first", "reunited@rabbit"}), heard);
    // Without a UniqueObject the find is not remembered across loads.
    EXPECT_TRUE(first->foundObjects.empty());

    // No filter is edited in this test, so the trigger can report the rabbit again on its return.
    // It is the Seeker's own memory of the find that prevents a second reunion, even without a
    // stored key.
    moveTo(rabbit, V2f(30.0f, 0.0f));
    run(0.2);
    moveTo(rabbit, V2f(0.5f, 0.0f));
    run(0.3);
    EXPECT_EQ(1, heardCount("reunited@first"));

    moveTo(rabbit, V2f(10.5f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return heardCount("reunited@second") > 0; }, 1.0));
    // One for each Seeker: what the first has found does not count for the second.
    EXPECT_EQ(2, heardCount("reunited@rabbit"));
    EXPECT_EQ(0, heardCount("reunited@stone"));
}

TEST_F(SeekerTest, AFilterMissingOnTheFoundNodeStillLetsTheSeekersOwnBeEditedAndTheReunionHappen) {
    Seeker::Def def;
    def.excludeFromNodefilter = Symbol("seek");
    Seeker* seeker = seekerAt("mother", V2f(0.0f, 0.0f), def);
    Node* rabbit = lostAt("rabbit", V2f(0.5f, 0.0f));
    record(seeker->getNode(), {"reunited"});
    record(rabbit, {"reunited"});
    ASSERT_TRUE(runUntil([&] { return heardCount("reunited@rabbit") == 1; }, 1.0));
    EXPECT_EQ(1, heardCount("reunited@mother"));
    // The rabbit has no filter to edit, yet the mother's lists it just as when both exist.
    EXPECT_EQ((std::vector<Symbol>{rabbit->fullName()}), seeker->getNode()->getComponent<NodeFilter>()->nodes);
}

TEST_F(SeekerTest, ANodeThatBecomesLostInsideIsFoundAtTheNextStay) {
    seekerAt("mother", V2f(0.0f, 0.0f));
    Node* rabbit = lostAt("rabbit", V2f(0.5f, 0.0f));
    auto* lost = rabbit->getComponent<LostObject>();
    // Changed on the live component: from now on the rabbit is lost only while it stands still.
    lost->minSpeed = 0.0f;
    record(rabbit, {"reunited"});
    Box2dBody* body = rabbit->getComponent<Box2dBody>();
    for (int i = 0; i < 30; ++i) {
        // Renewed before every step so the speed stays above 0. At 0.01 the drift over 30 frames
        // is tiny and the rabbit remains well inside the zone.
        body->setVelocity(V2f(0.0f, 0.01f));
        step();
    }
    EXPECT_TRUE(heard.empty());
    body->setVelocity(V2f(0.0f, 0.0f));
    // The rabbit never left, so no new enter can announce it. The find has to come from a stay
    // event, which asks isLost() again.
    EXPECT_TRUE(runUntil([&] { return !heard.empty(); }, 0.5));
}

TEST_F(SeekerTest, AStoredKeyKeepsItsNodeFoundAfterAReloadWithAUserAndIsFoundAgainWithout) {
    KestraneTest::TempHome home;
    // Level, path and template together far beyond 300 characters: the key
    // must come back whole to name its object again.
    const std::string level = "K." + std::string(120, 'l');
    const std::string path = "meadow." + std::string(150, 'p') + ".rabbit";
    const std::string templ = "Rabbit" + std::string(90, 't');
    // The parts are 122, 164 and 96 characters long, which with the two separators makes 384.
    const std::string key = level + "*" + path + "*" + templ;
    ASSERT_GT(key.size(), 300u);

    // Declared outside the block because it carries the stored keys past the destruction of the
    // first Seeker.
    Seeker::Def saved;
    {
        Seeker* seeker = seekerAt("mother", V2f(0.0f, 0.0f));
        // Built by hand since lostAt always uses the level "K.a", and this test needs the long
        // one.
        Box2dBody* body = box("rabbit", V2f(0.5f, 0.0f), V2f(0.25f, 0.25f), b2_dynamicBody);
        UniqueObject::Def unique;
        unique.originalLevel = FixedSymbol(level);
        unique.originalPath = FixedSymbol(path);
        attach<UniqueObject>(body->getNode(), unique)->templateName = FixedSymbol(templ);
        attach<LostObject>(body->getNode(), LostObject::Def());
        ASSERT_TRUE(runUntil([&] { return !seeker->foundObjects.empty(); }, 1.0));
        ASSERT_EQ(1u, seeker->foundObjects.size());
        EXPECT_EQ(key, seeker->foundObjects[0].c_str());
        seeker->writeDef(&saved);
        TUL::Node::destroyAll();
    }
    // A few keys that name nothing are read past.
    saved.foundObjects.push_back(Symbol("no separators"));
    // One separator gives two parts where a key has three. Such entries stay in the list and count
    // in the sizes compared below.
    saved.foundObjects.push_back(Symbol("K.a*only one"));

    struct Row {
        const char* what;
        const char* user;
        int reunions;
    };
    for (const Row& row : {Row{"with a user", "player", 0}, Row{"without a user", "", 1}}) {
        SCOPED_TRACE(row.what);
        // Set before the Seeker is attached, because the stored keys are matched to nodes at that
        // moment; hasFound is checked below before any step.
        SavegameManager::instance().setUser(Symbol(row.user));
        // The rabbit is in the level before the Seeker completes.
        Box2dBody* body = box("rabbit", V2f(0.5f, 0.0f), V2f(0.25f, 0.25f), b2_dynamicBody);
        UniqueObject::Def unique;
        unique.originalLevel = FixedSymbol(level);
        unique.originalPath = FixedSymbol(path);
        attach<UniqueObject>(body->getNode(), unique)->templateName = FixedSymbol(templ);
        attach<LostObject>(body->getNode(), LostObject::Def());
        Seeker* seeker = seekerAt("mother", V2f(0.0f, 0.0f), saved);
        EXPECT_EQ(row.reunions == 0, seeker->hasFound(body->getNode()));
        heard.clear();
        record(body->getNode(), {"reunited"});
        run(0.5);
        EXPECT_EQ(row.reunions, heardCount("reunited@rabbit"));
        // saved holds three keys. With a user the list stays at three; without one the new find is
        // appended, giving four, although the same key is already stored.
        EXPECT_EQ(saved.foundObjects.size() + static_cast<size_t>(row.reunions), seeker->foundObjects.size());
        if (row.reunions) {
            EXPECT_EQ(key, seeker->foundObjects.back().c_str());
        }
        taps.clear();
        TUL::Node::destroyAll();
    }
}

TEST_F(SeekerTest, ATriggerNamedAfterTheStartIsWatchedTooAndTheFirstStaysWatched) {
    Box2dBody* body = box("mother", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody);
    Node* mother = body->getNode();
    mother->getComponent<Box2dFixture>()->setName(Symbol("near"));
    // A second zone on the same body, around x = 40, gives each trigger its own fixture. The early
    // one watches a place the rabbit never visits.
    Box2dFixture* far =
        addPolygon(mother, {V2f(39.0f, -1.0f), V2f(41.0f, -1.0f), V2f(41.0f, 1.0f), V2f(39.0f, 1.0f)}, 1.0f);
    far->setName(Symbol("far"));
    Trigger::Def early;
    early.name = Symbol("early");
    early.fixture = Symbol("far");
    Trigger* earlyTrigger = attach<Trigger>(mother, early);
    Trigger::Def late;
    late.name = Symbol("late");
    late.fixture = Symbol("near");
    Trigger* lateTrigger = attach<Trigger>(mother, late);
    Seeker::Def def;
    def.trigger = Symbol("early");
    Seeker* seeker = attach<Seeker>(mother, def);
    EXPECT_TRUE(earlyTrigger->sendStayEvent);
    EXPECT_FALSE(lateTrigger->sendStayEvent);
    EXPECT_FALSE(lateTrigger->stayEvent()->isConnected(seeker));

    // The near zone ends at y = 2 and the rabbit's lower edge is at 2.75, so it starts outside.
    Node* rabbit = lostAt("rabbit", V2f(0.0f, 3.0f));
    record(rabbit, {"reunited"});
    run(0.3);
    // Now the rabbit is inside the near zone, but only the late trigger covers that and the Seeker
    // is not connected to it yet, so nothing is heard.
    moveTo(rabbit, V2f(1.5f, 0.0f));
    run(0.3);
    EXPECT_TRUE(heard.empty());

    seeker->setTrigger(Symbol("late"));
    EXPECT_EQ(Symbol("late"), seeker->trigger());
    EXPECT_TRUE(lateTrigger->sendStayEvent);
    EXPECT_TRUE(lateTrigger->stayEvent()->isConnected(seeker));
    // setTrigger adds a connection and does not drop the earlier one, though trigger() returns
    // only the latest name.
    EXPECT_TRUE(earlyTrigger->stayEvent()->isConnected(seeker));
    // The rabbit entered before the Seeker was connected, so it is found through the stay event
    // that setTrigger switched on.
    EXPECT_TRUE(runUntil([&] { return heardCount("reunited@rabbit") == 1; }, 0.5));

    // A name no trigger carries only says so.
    seeker->setTrigger(Symbol("nowhere"));
}

} // namespace
