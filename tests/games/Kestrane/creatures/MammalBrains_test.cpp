// The mammal animal brains on real triggers and bodies stepped by the
// engine: each animal' steps against the states they lead to.
#include <functional>
#include <string>
#include <vector>
#include "Kestrane/creatures/MammalBrains.h"
#include "Kestrane/creatures/MammalMovement.h"
#include "Kestrane/gameplay/LostObject.h"
#include "AnimalBrainTestSupport.h"
#include "components/ai/Navigate.h"
#include "components/ai/PilotBase.h"
#include "components/logic/NodeFilter.h"
#include "core/EventManager.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

// Drives one creature through a table of steps. The state is read through the creature after real
// frames, so a step passes only when triggers, view and brain together have led there, not because
// a transition was called by hand.
class MammalBrainsTest : public AnimalBrainFixture {
protected:
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* state;
        // Frames to run before the state is read. The default of 5 leaves time for several
        // transitions in a row; a state that is soon left again needs a smaller number, as "mated
        // now" does with 1.
        int frames = 5;
    };
    // Each step acts, lets frames pass and checks the state.
    void play(const AnimalCreature& c, const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            // An empty act lets time pass and checks where the creature is by then.
            if (step.act) step.act();
            frames(step.frames);
            EXPECT_EQ(c.state(), step.state);
        }
    }
    static void send(Node* node, const char* event) { EventManager::instance().getNodeEvent(node, event)->send(nullptr); }
    // Gives the lynx a preyTrigger centred on itself, which the panic test depends on. The eyes
    // decide whether it has the "cautious" state at all.
    AnimalCreature lynx(AnimalEyes eyes = AnimalEyes::Creatures, LynxBrain::Def def = LynxBrain::Def()) {
        return animal<LynxBrain>("lynx", V2f(0.0f, 0.0f), eyes,
                                  [](Node* node) { namedTrigger(node, "preyTrigger", V2f(0.0f, 0.0f)); }, def);
    }
};

TEST_F(MammalBrainsTest, TheBrainsTagTheirOwnNodeOnlyAndRegisterUnderTheGameBrain) {
    // The animals of earlier rows stay in the world until the test ends, so the rows are built 100
    // units apart.
    struct Row {
        const char* what;
        std::function<AnimalCreature()> make;
        u64 tags;
    } rows[] = {
        {"lynx", [&] { return animal<LynxBrain>("a", V2f(0.0f, 0.0f)); }, 0x6010},
        {"rabbit", [&] { return animal<RabbitBrain>("b", V2f(100.0f, 0.0f)); }, 0x6040},
        {"squirrel", [&] { return animal<SquirrelBrain>("c", V2f(200.0f, 0.0f)); }, 0x6400},
        {"stag", [&] { return animal<StagBrain>("d", V2f(300.0f, 0.0f)); }, 0x6020},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AnimalCreature c = row.make();
        // Masks the low 20 bits and compares them as a whole: an extra tag among them fails just
        // like a missing one, while higher bits are left out.
        EXPECT_EQ(c.node->tags() & 0xFFFFFu, row.tags);
        EXPECT_EQ(c.brain->getType()->parentRecord, &GameBrain::s_componentType);
    }
}

TEST_F(MammalBrainsTest, LynxStepsAgainstStates) {
    Node* intruder = nullptr;
    // Returns an action for a step instead of acting at once. The first run creates and arms the
    // intruder, later runs move it. The intruder is captured by reference so that the runs share
    // it; the position is copied because the returned lambda outlives this call.
    auto armedAt = [&](V2f at) {
        return [&, at] {
            if (!intruder) {
                intruder = visitor("intruder", at);
                arm(intruder);
            }
            moveTo(intruder, at);
        };
    };
    auto place = [&](AnimalCreature& c, V2f at) { return [&c, at] { moveTo(c.node, at); }; };
    {
        SCOPED_TRACE("without a CreaturesObserver");
        AnimalCreature c = lynx(AnimalEyes::Plain);
        play(c, {{"an armed intruder at equal height", armedAt(V2f(5.0f, 0.0f)), "alarm"},
                 {"asked into cautious", [&] { c.enter("cautious"); }, "alarm"}});
        // The state is not there at all with plain eyes, which is why asking for it left the lynx
        // in alarm.
        EXPECT_EQ(c.brain->getState("cautious"), nullptr);
        Node::destroyAll();
        // destroyAll() took the intruder along. Without this reset armedAt() would move a
        // destroyed node instead of making a new one.
        intruder = nullptr;
    }
    {
        SCOPED_TRACE("with one");
        AnimalCreature c = lynx();
        // Height 10 gives two answers: a lynx already cautious stays so, because it leaves only
        // beyond its margin of 15, while one put into alarm at that height does not become
        // cautious. Heights 0 and 20 lie clear of this band, so there the result does not depend
        // on the state before.
        play(c, {{"an armed intruder at equal height", armedAt(V2f(5.0f, 0.0f)), "cautious"},
                 {"10 above, cautious", place(c, V2f(0.0f, 10.0f)), "cautious"},
                 {"10 above, in alarm", [&] { c.enter("alarm"); }, "alarm"},
                 {"back to equal height", place(c, V2f(0.0f, 0.0f)), "cautious"},
                 {"20 above", place(c, V2f(0.0f, 20.0f)), "alarm"},
                 {"equal height again", place(c, V2f(0.0f, 0.0f)), "cautious"},
                 {"disarmed", [&] { intruder->getComponent<Grabber>()->letGo(true); }, "alarm"}});
    }
}

TEST_F(MammalBrainsTest, TheLynxGrabsBeforeItPanicsAndItsPreyTriggerDecidesThePanic) {
    AnimalCreature c = lynx();
    Node* prey = visitor("prey", V2f(0.5f, 0.0f));
    Grabable* food = thing("food", "rabbit");
    // While critically hurt, the lynx stays in alarm as long as prey is in its trigger and panics
    // when it is not. Moving the prey back ends the panic, so the trigger is read anew and not
    // remembered.
    play(c, {{"prey in sight", nullptr, "alarm"},
             {"critically hurt with prey in its trigger", [&] { critical(c, true); }, "alarm"},
             {"the prey leaves the trigger", [&] { moveTo(prey, V2f(10.0f, 0.0f)); }, "panic"},
             {"it comes back", [&] { moveTo(prey, V2f(0.5f, 0.0f)); }, "alarm"}});
    // The grab is tested before the panic.
    moveTo(prey, V2f(10.0f, 0.0f));
    c.grabber->grab(food, V2f(0.0f, 0.0f));
    // The lynx is still critical and its prey is out of the trigger, so the condition for panic
    // holds as well; "accomplished" shows which of the two wins.
    frames(1);
    EXPECT_EQ(c.state(), "accomplished");
    c.grabber->letGo(true);
    frames(1);
    EXPECT_EQ(c.state(), "routine");
}

TEST_F(MammalBrainsTest, TheLynxKeepsTheMarginItWasBuiltWith) {
    AnimalCreature c = lynx();
    auto* brain = static_cast<LynxBrain*>(c.brain);
    // Changed after the states were built. With a margin of 5 a height of 10 would end "cautious";
    // it does not, because the state keeps the 15 it was given at construction.
    brain->attackArmedIntruderHeight = 5.0f;
    Node* intruder = visitor("intruder", V2f(5.0f, 0.0f));
    arm(intruder);
    play(c, {{"armed at equal height", nullptr, "cautious"},
             {"10 above: the margin is still 15", [&] { moveTo(c.node, V2f(0.0f, 10.0f)); }, "cautious"}});
    // Read and written through the Def like the game brain's values.
    std::unique_ptr<Component::Def> def(brain->createDef());
    // The Def carries the property's present 5, although the running state still works with 15.
    EXPECT_EQ(static_cast<LynxBrain::Def*>(def.get())->attackArmedIntruderHeight, 5.0f);
}

TEST_F(MammalBrainsTest, RabbitStepsAgainstStates) {
    MammalMovement* legs = nullptr;
    AnimalCreature c = animal<RabbitBrain>("rabbit", V2f(0.0f, 0.0f), AnimalEyes::Creatures, [&](Node* node) {
        namedTrigger(node, "fleeTrigger");
        attach<Grabable>(node, Grabable::Def());
        legs = attach<MammalMovement>(node, MammalMovement::Def());
    });
    // The legs report the ground as the test says.
    legs->applyActive(false);
    // With the legs inactive no probing overwrites this flag, so it keeps what the test last
    // wrote.
    auto ground = [&](bool near) { legs->probes[MammalMovement::Rear].valid = near; };
    Node* hand = Node::create("hand", Symbol());
    auto* grabable = c.node->getComponent<Grabable>();
    Node* fox = nullptr;
    EXPECT_EQ(c.state(), "resting") << "right after start";
    // Leaving "grabbed" takes two things, a release and ground nearby: letting go in mid-air is
    // not enough, and the fox still in the trigger then turns it into panic. The early "mated" is
    // not stored either, since "accomplished" holds for its five frames until the event is sent
    // again.
    play(c, {{"nothing around", nullptr, "resting"},
             {"a fox far in sight", [&] { fox = visitor("fox", V2f(20.0f, 0.0f)); }, "alarm"},
             {"inside the flee trigger", [&] { moveTo(fox, V2f(1.0f, 0.0f)); }, "panic"},
             {"picked up", [&] { grabable->attach(hand); }, "grabbed"},
             {"released mid-air", [&] { grabable->detach(hand); }, "grabbed"},
             {"near the ground", [&] { ground(true); }, "panic"},
             {"the fox leaves the flee trigger", [&] { moveTo(fox, V2f(20.0f, 0.0f)); }, "alarm"},
             {"an early mated", [&] { send(c.node, "mated"); }, "alarm"},
             {"accomplished", [&] { c.enter("accomplished"); }, "accomplished"},
             {"mated now", [&] { send(c.node, "mated"); }, "routine", 1}});
}

TEST_F(MammalBrainsTest, WithoutAFleeTriggerTheRabbitDoesNotPanicAndARealSeekerReunitesIt) {
    // The trigger is named "flee" and not "fleeTrigger" as in the test before, so the brain has no
    // flee trigger to read.
    AnimalCreature c = animal<RabbitBrain>("rabbit", V2f(0.0f, 0.0f), AnimalEyes::Creatures, [](Node* node) {
        namedTrigger(node, "flee");
        attach<LostObject>(node, LostObject::Def());
        // A solid part the mother's sensor can touch.
        addPolygon(node, {V2f(-0.3f, -0.3f), V2f(0.3f, -0.3f), V2f(0.3f, 0.3f), V2f(-0.3f, 0.3f)}, 0.0f);
    });
    // At this distance the rabbit with a flee trigger panicked.
    Node* fox = visitor("fox", V2f(1.0f, 0.0f));
    play(c, {{"a fox right at it", nullptr, "alarm"}});
    // The mother: a zone with a "seek" trigger, filter and Seeker.
    Box2dBody* mother = box("mother", V2f(100.0f, 0.0f), V2f(2.0f, 2.0f), b2_dynamicBody);
    // Filter, trigger and Seeker refer to each other by the symbol "seek", so the three have to
    // agree. The mother is set up 100 units away so that she meets the rabbit only when moved.
    NodeFilter::Def filter;
    filter.name = Symbol("seek");
    filter.exclude = true;
    attach<NodeFilter>(mother->getNode(), filter);
    Trigger::Def seek;
    seek.name = Symbol("seek");
    attach<Trigger>(mother->getNode(), seek);
    Seeker::Def seeker;
    seeker.trigger = Symbol("seek");
    seeker.excludeFromNodefilter = Symbol("seek");
    attach<Seeker>(mother->getNode(), seeker);
    // Listening starts before the mother is moved, or the event could pass unheard.
    std::vector<void*>& reunited = listen(c.node, "reunited");
    moveTo(mother->getNode(), V2f(0.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return !reunited.empty(); }, 2.0)) << "the seeker finds it";
    frames(1);
    EXPECT_EQ(c.state(), "accomplished");
    (void)fox;
}

TEST_F(MammalBrainsTest, SquirrelStepsAgainstStatesInEveryFixedStep) {
    Navigate* navigation = nullptr;
    AnimalCreature c = animal<SquirrelBrain>("squirrel", V2f(0.0f, 0.0f), AnimalEyes::Plain, [&](Node* node) {
        namedTrigger(node, "shardObserverTrigger", V2f(20.0f, 20.0f));
        attach<PilotBase>(node, PilotBase::Def());
        Navigate::Def straight;
        straight.useRouter = straight.usePathFinder = false;
        navigation = attach<Navigate>(node, straight);
    });
    // The goal is far beyond what the squirrel covers during the test, so it is not near its
    // target when "defend" is to end in "routine".
    navigation->navigateTo(V2f(1000.0f, 0.0f));
    Node* player = nullptr;
    Grabable* nut = thing("nut", "rock");
    play(c, {{"the player comes", [&] { player = visitor("player", V2f(5.0f, 0.0f), {"player"}); }, "defend"},
             {"a shard in the shard trigger", [&] { visitor("shard", V2f(20.0f, 20.0f), {"shard"}); }, "defend"},
             {"a nut grabbed, from alarm", [&] {
                  c.enter("alarm");
                  c.grabber->grab(nut, V2f(0.0f, 0.0f));
              }, "accomplished"},
             {"let go: routine first, though the player is the intruder", [&] { c.grabber->letGo(true); }, "alarm"}});
    // A frame of several fixed steps makes one transition in each.
    c.enter("accomplished");
    // The number of fixed steps in a frame can differ, so it is counted and the expected state
    // derived from it: step 1 gives routine, step 2 alert, step 3 alarm. Two steps end in alert,
    // three or more in alarm; with fewer than two the expectation would not fit.
    const u32 before = services.steps;
    frame();
    const u32 ran = services.steps - before;
    ASSERT_GE(ran, 2u);
    EXPECT_EQ(c.state(), ran >= 3 ? "alarm" : "alert") << "accomplished, routine, alert, alarm: " << ran << " steps";

    // From "defend": to accomplished when the player is no intruder.
    Node::destroy(Node::find(Symbol("shard")), false);
    c.enter("defend");
    step();
    EXPECT_EQ(c.state(), "defend");
    // The player leaves and another visitor takes its place as intruder, so there is still someone
    // near but no player to defend against.
    moveTo(player, V2f(500.0f, 0.0f));
    Node* other = visitor("other", V2f(5.0f, 0.0f));
    step();
    step();
    EXPECT_EQ(c.state(), "accomplished");
    // From "defend" to routine: not near its target and not suspicious.
    moveTo(other, V2f(500.0f, 0.0f));
    // Without a delay the view can drop its suspicion within the three frames below.
    c.view->unsuspiciousDelay = 0.0f;
    c.enter("defend");
    frames(3);
    EXPECT_EQ(c.state(), "routine");
}

TEST_F(MammalBrainsTest, TheStagMatchesTheGameBrainAndAnInactiveBrainTestsNothing) {
    // Both brains get the same acts with a visitor 5 units to their right, and stand 200 units
    // apart so that neither meets the other's visitor.
    AnimalCreature stag = animal<StagBrain>("stag", V2f(0.0f, 0.0f));
    AnimalCreature base = animal<GameBrain>("base", V2f(200.0f, 0.0f));
    std::vector<std::string> seen[2];
    const std::vector<std::function<void(const AnimalCreature&, V2f)>> acts = {
        [](const AnimalCreature&, V2f at) { visitor("v", at); },
        [](const AnimalCreature& c, V2f) { critical(c, true); },
        [](const AnimalCreature& c, V2f) { c.health->health = 0.0f; },
        [](const AnimalCreature& c, V2f) { c.health->health = 1.0f; },
    };
    for (const auto& act : acts) {
        act(stag, V2f(5.0f, 0.0f));
        act(base, V2f(205.0f, 0.0f));
        frames(3);
        seen[0].push_back(stag.state());
        seen[1].push_back(base.state());
    }
    // Compares the state after each of the four acts, so a difference that later evens out is
    // still found.
    EXPECT_EQ(seen[0], seen[1]);

    stag.brain->applyActive(false);
    stag.enter("routine");
    frames(5);
    EXPECT_EQ(stag.state(), "routine") << "an inactive brain tests nothing";
    stag.brain->applyActive(true);
    // Leaving "routine" now proves that there was something to react to during the inactive frames
    // as well.
    frames(5);
    EXPECT_NE(stag.state(), "routine");
}

} // namespace
} // namespace KestraneTest
