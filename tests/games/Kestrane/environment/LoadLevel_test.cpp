// The level loading point in a small package of real levels, played
// through the game object's level states with a save-game user and a fresh
// HOME: the bird (the player's environment) enters the point, which locks
// it, saves after the fade with what it carries, hands its state to the
// next level and switches levels. Engine time is driven by hand.
#include "games/Kestrane/levels/GameLevelFixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/environment/LoadLevel.h"
#include "Kestrane/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/logic/MouseDirection.h"
#include "components/rendering/FadeTo.h"
#include "core/SavegameManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace KestraneTest {
namespace {

using TUL::FixedSymbol;
using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
namespace Game = TulvarGames;

// SetUp writes this as the player's environment file. The name "thePlayer" is what player() looks
// up, and the tests read or set the body, health, grabber and mouse direction listed here. Without
// gravity the bird stays where it is placed.
const char* const birdEnvironment =
    "<root>\n"
    "\t<node name=\"thePlayer\" position=\"500.0 500.0\">\n"
    "\t\t<PlayableCharacter characterID=\"0\" /><Box2dBody gravityScale=\"0.0\" /><Health healthMax=\"80.0\" health=\"80.0\" />\n"
    "\t\t<Pilot /><Grabber /><MouseDirection /><StoreBool name=\"hasForceField\" />\n"
    "\t</node>\n"
    "</root>\n";

// Counts global events by name.
struct LoadLevelEventCount {
    // Names in order of arrival since the last listenAll(), so tests can compare the order as well
    // as the number.
    std::vector<std::string> lines;
    // What the event manager gets as its receiver: a way back to the log plus the name, since the
    // callback captures nothing.
    struct Hook {
        LoadLevelEventCount* log;
        std::string name;
    };
    // Held by pointer because the event manager keeps the address of each hook; a vector of plain
    // hooks would move them as it grows.
    std::vector<std::unique_ptr<Hook>> hooks;
    // The hook is stored first and connected by its final address, which is also the key for
    // disconnecting it.
    void listen(const char* name) {
        hooks.push_back(std::make_unique<Hook>(Hook{this, name}));
        TUL::EventManager::instance().getEvent(Symbol(name))->connect(hooks.back().get(), [](void* self, void*) {
            auto* hook = static_cast<Hook*>(self);
            hook->log->lines.push_back(hook->name);
        });
    }
    // Starts a new log. Old connections are cut before the hooks are freed and made anew, so
    // repeated calls neither count an event twice nor leave a dangling receiver.
    void listenAll() {
        lines.clear();
        for (auto& hook : hooks) TUL::EventManager::instance().disconnectAll(hook.get());
        hooks.clear();
        for (const char* name : {"levelEnds", "showSavingIcon", "gameSaves"}) listen(name);
    }
    // The event manager outlives this log, so the hooks must be disconnected before their memory
    // goes.
    ~LoadLevelEventCount() {
        for (auto& hook : hooks) TUL::EventManager::instance().disconnectAll(hook.get());
    }
};

// SetUp ends with the package's start level running, so a test that requests no level begins in
// Singleplayer.meadow. Tests set `start` to the clock, enter an exit and then step time with at():
// without a fade the save is due after 0.5 seconds and the change after 0.6.
class LoadLevelTest : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        // Comes before the package and its levels, whose nodes carry physics bodies.
        TUL::Box2dManager::init();
        Game::resetPlayers();
        TUL::TaskManager::instance().setTimeSource([this] { return clock; });
        put("data/Kestrane/environments/player_hoopoe.objects.xml", birdEnvironment);
        // Positions matter here: the crate at (110, 70) lies (10, 20) from the exit at (100, 50),
        // which is the carry offset expected later. The handle is a grabable child of the crate,
        // and the rock has no UniqueObject. "exit" names no level kind, "exitToArena" names one.
        const std::string meadow =
            "\t<node name=\"player1startPosition\" position=\"30.0 40.0\" />\n"
            "\t<node name=\"exit\" position=\"100.0 50.0\">\n"
            "\t\t<LoadLevel levelName=\"forest\" targetTriggerName=\"arrival\" />\n"
            "\t</node>\n"
            "\t<node name=\"exitToArena\" position=\"-100.0 0.0\">\n"
            "\t\t<LoadLevel levelKind=\"GameLevel\" levelName=\"arena\" />\n"
            "\t</node>\n"
            "\t<node name=\"crate\" position=\"110.0 70.0\">\n"
            "\t\t<UniqueObject /><Box2dBody gravityScale=\"0.0\" /><Grabable />\n"
            "\t\t<node name=\"handle\" position=\"0.0 1.0\">\n"
            "\t\t\t<Box2dBody gravityScale=\"0.0\" /><Box2dRevoluteJoint /><Grabable />\n"
            "\t\t</node>\n"
            "\t</node>\n"
            "\t<node name=\"rock\" position=\"90.0 20.0\"><Box2dBody gravityScale=\"0.0\" /><Grabable /></node>\n";
        writeLevel("meadow", "Singleplayer", "menus", meadow);
        writeLevel("forest", "Singleplayer", "menus",
                   "\t<node name=\"player1startPosition\" />\n\t<node name=\"arrival\" position=\"5.0 6.0\" />\n");
        // Its exit leads from a GameLevel into Singleplayer, which shows whether the current or
        // the target kind decides about saving.
        writeLevel("arena", "GameLevel", "menus",
                   "\t<node name=\"exit\"><LoadLevel levelKind=\"Singleplayer\" levelName=\"forest\" /></node>\n");
        // writeLevel() collects the names, so this has to follow the last call:
        // "meadow,forest,arena".
        std::string names;
        for (const std::string& level : levels) names += (names.empty() ? "" : ",") + level;
        put("data/Kestrane/packages/master.package.xml",
            "<package friendlyName=\"Test\" startKind=\"Singleplayer\" startLevel=\"meadow\" levels=\"" + names +
                "\" />");
        // Packages are read from disk, so the files above must be written by now.
        quietly([] {
            TUL::PackageManager::clear();
            TUL::PackageManager::loadAll();
            TUL::PackageManager::activateMasterPackage(false);
        });
        // No user is set while the first level comes up; "tester" follows once it runs, because
        // the exits ignore an entry without a user.
        TUL::SavegameManager::instance().user = FixedSymbol();
        TUL::GameStateManager& states = TUL::GameStateManager::instance();
        states.setGame(&realGame);
        quietly([&] {
            states.init();
            states.resetStates();
            states.stateMachine().changeState(states.defaultState());
        });
        TUL::SavegameManager::instance().user = FixedSymbol("tester");
        // Last, so that events from starting the first level are not in the log.
        events.listenAll();
    }
    void TearDown() override {
        events.listenAll();
        TUL::SavegameManager::instance().user = FixedSymbol();
        // The time source captures this fixture and must not outlast it.
        TUL::TaskManager::instance().setTimeSource(nullptr);
        // The transfer record is kept outside the fixture and would otherwise reach the next test.
        Game::resetLevelTransfer();
        GameLevelFixture::TearDown();
        // The reverse of SetUp: physics came up after the base fixture and goes down after it has
        // cleaned up the level... nodes and their bodies need the manager until then.
        TUL::Box2dManager::shutdown();
    }

    // Writes the three files that make up a level here: its nodes, its camera config and its
    // description with kind and environments. The kind must be the one that requestLevel() or an
    // exit asks for.
    void writeLevel(const std::string& name, const char* kind, const char* environments, const std::string& nodes) {
        put("data/Kestrane/levels/" + name + ".objects.xml", "<root>\n" + nodes + "</root>\n");
        put("data/Kestrane/levels/" + name + ".config.xml",
            "<root>\n\t<camera1><used value=\"true\" /></camera1>\n</root>\n");
        put("data/Kestrane/levels/" + name + ".desc.xml",
            std::string("<root><kind value=\"") + kind + "\" /><envs value=\"" + environments + "\" /></root>");
        levels.push_back(name);
    }

    // Gives null for a missing node, so a lookup by name can be passed straight in.
    template <class C> static C* on(Node* node) { return node ? node->getComponent<C>() : nullptr; }
    static Node* player() { return node("thePlayer"); }
    static Game::LoadLevel* exitOf(const char* name) { return on<Game::LoadLevel>(node(name)); }
    // Joins kind and level name, as in "Singleplayer.meadow", so one comparison covers both.
    static std::string currentState() {
        const TUL::LevelState* state = TUL::GameStateManager::instance().currentLevelState();
        return state ? std::string(state->kind.c_str()) + "." + state->levelName.c_str() : "(none)";
    }
    // Sends the point's node the event with the intruder as its argument. The handler runs within
    // the call, so tests can check its effects right afterwards.
    static void enter(const char* exit, Node* intruder) {
        quietly([&] { TUL::EventManager::instance().send(node(exit), "onEnter", intruder); });
    }
    // Moves engine time on to that many seconds after the start and runs
    // the tasks due then, as the end of a frame does.
    void at(double seconds) {
        clock = start + seconds;
        quietly([] { TUL::TaskManager::instance().update(); });
    }
    // True once a save was logged since the last listenAll(); a test that loops must start a new
    // log per row or it sees the previous row's save.
    bool saved() const {
        return std::count(events.lines.begin(), events.lines.end(), std::string("gameSaves")) > 0;
    }
    int count(const char* name) const {
        return static_cast<int>(std::count(events.lines.begin(), events.lines.end(), std::string(name)));
    }
    // The grab point uses 0.25 and -0.5 because both are exact as floats, so the recorded bits can
    // be compared for equality.
    static void hold(const char* path) {
        on<Game::Grabber>(player())->grab(on<Game::Grabable>(node(path)), V2f(0.25f, -0.5f));
    }

    // The state manager gets a pointer to this, so it lives as long as the fixture.
    Game::DefaultGame realGame;
    std::vector<std::string> levels;
    LoadLevelEventCount events;
    double start = 100.0;
    double clock = 100.0;
};

// With a fade, the save comes a tenth after the fade's length, 1.0 + 0.1 = 1.1; without one it
// comes at 0.5. Each time is checked a hundredth before and after, so with no fade nothing is
// saved at 0.49 and the save is there at 0.51.
TEST_F(LoadLevelTest, TheSaveComesAfterTheFadeAndTheChangeATenthLater) {
    struct Row {
        const char* what;
        float fade;
        double save;
        double change;
    };
    // A negative fade stands for no FadeTo component on the loading screen.
    const Row rows[] = {{"no fade", -1.0f, 0.5, 0.6}, {"a fade of 1.0", 1.0f, 1.1, 1.2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The previous row ended in the forest, so the meadow is loaded anew, with a fresh,
        // unlocked exit.
        requestLevel("Singleplayer", "meadow");
        ASSERT_EQ("Singleplayer.meadow", currentState());
        events.listenAll();
        if (row.fade >= 0.0f) {
            TUL::FadeTo::Def fade;
            fade.duration = row.fade;
            fade.fadeOnActivate = false;
            Node* screen = node("loadingScreen");
            auto* component = static_cast<TUL::FadeTo*>(
                screen->addComponent(static_cast<TUL::u16>(TUL::FadeTo::s_componentType.id), nullptr));
            // The component is added to a node that already runs, so its values are read before it
            // is raised to the node's stage.
            component->readDef(&fade, true);
            screen->raiseComponentStage(component);
        }
        start = clock;
        enter("exit", player());
        // Both events come with the entry itself, before any task has run, and in this order.
        EXPECT_EQ((std::vector<std::string>{"levelEnds", "showSavingIcon"}), events.lines);
        // Protection and lock also start at the entry and not at the save, so they cover the whole
        // fade.
        EXPECT_TRUE(on<Game::Health>(player())->invincible());
        EXPECT_TRUE(on<Game::Grabber>(player())->holdLock);
        at(row.save - 0.01);
        EXPECT_FALSE(saved());
        at(row.save + 0.01);
        EXPECT_TRUE(saved());
        at(row.change - 0.01);
        EXPECT_EQ("Singleplayer.meadow", currentState());
        at(row.change + 0.01);
        EXPECT_EQ("Singleplayer.forest", currentState());
    }
}

// Checks the record between save and change, with a child, a root, a root without UniqueObject and
// nothing in the grabber.
TEST_F(LoadLevelTest, TheRecordCarriesTheBirdsStateAndTheHeldObjectsRoot) {
    struct Row {
        const char* held;
        // What the carried node's saved form shows.
        const char* transcending;
        // Position of the carried root less that of the exit: (110 - 100, 70 - 50) = (10, 20).
        // Holding the handle gives the same, since its root is what travels. For the rock it stays
        // zero, though the distance is (-10, -30).
        V2f offset;
        bool point;
        // Path from the carried root down to the node actually held; empty if the root itself is
        // held.
        const char* subPath;
    };
    const Row rows[] = {
        {"crate.handle", "\"crate\"", V2f(10.0f, 20.0f), true, "handle"},
        {"crate", "\"crate\"", V2f(10.0f, 20.0f), true, ""},
        // A root without a unique object still goes along, without an offset.
        {"rock", "position=\"90.0 20.0\"", V2f(0.0f, 0.0f), false, ""},
        {nullptr, nullptr, V2f(0.0f, 0.0f), false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.held ? row.held : "nothing held");
        requestLevel("Singleplayer", "meadow");
        ASSERT_EQ("Singleplayer.meadow", currentState());
        start = clock;
        Node* bird = player();
        // The fraction is dropped and not rounded: 37.9 is recorded as 37.
        on<Game::Health>(bird)->health = 37.9f;
        on<TUL::Box2dBody>(bird)->setVelocity(V2f(3.0f, -4.0f));
        on<TUL::MouseDirection>(bird)->direction = V2f(-1.0f, 2.0f);
        if (row.held) hold(row.held);
        const std::string file = sync() + "user.transcending.xml";
        enter("exit", bird);
        // Between the save at 0.5 and the change at 0.6, so the record is read before the next
        // level starts.
        at(0.55);
        const Game::LevelTransfer record = Game::loadLevelTransfer();
        EXPECT_EQ(FixedSymbol("arrival"), record.spawnNode);
        EXPECT_EQ(37, record.health);
        EXPECT_NEAR(3.0f, record.velocity.x, 1e-3f);
        EXPECT_NEAR(-4.0f, record.velocity.y, 1e-3f);
        EXPECT_EQ(V2f(-1.0f, 2.0f), record.mouseDirection);
        EXPECT_NEAR(row.offset.x, record.carryOffset.x, 1e-3f);
        EXPECT_NEAR(row.offset.y, record.carryOffset.y, 1e-3f);
        // The grab point is stored as the raw bits of two floats, so it is cast back bit by bit.
        // Zero bits give 0.0, which is why a row without a point reads as (0, 0).
        const V2f point(std::bit_cast<float>(record.grabValues[0]), std::bit_cast<float>(record.grabValues[1]));
        EXPECT_EQ(row.point ? V2f(0.25f, -0.5f) : V2f(0.0f, 0.0f), point);
        EXPECT_STREQ(row.subPath, record.carriedSubNode.c_str());
        const std::string saved = readAll(file);
        // The rock row leaves this file behind right before the empty-handed row, so the last row
        // also shows that an old one is gone by then.
        if (row.transcending)
            EXPECT_NE(std::string::npos, saved.find(row.transcending)) << saved;
        else
            EXPECT_FALSE(TUL::System::fileExists(file.c_str()));
        at(0.65);
        EXPECT_EQ("Singleplayer.forest", currentState());
    }
}

// Order matters: cutting 300 to a byte first would leave 300 - 256 = 44, while clamping gives 255.
// At the low end 0.5 would be cut to 0, so a living bird gets at least 1.
TEST_F(LoadLevelTest, HealthIsClampedToAByteBeforeItIsCut) {
    // A bird at 0 or below (or at no number) is dead and passes no exit; a
    // living one below 1 arrives with 1, not alive with none.
    const struct {
        float health;
        int expected;
    } rows[] = {{37.9f, 37}, {300.0f, 255}, {255.9f, 255}, {1e9f, 255}, {0.5f, 1}, {1e-6f, 1}, {1.0f, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.health);
        requestLevel("Singleplayer", "meadow");
        start = clock;
        // Written straight to the field, so values above the maximum of 80 reach the exit as they
        // are.
        on<Game::Health>(player())->health = row.health;
        enter("exit", player());
        at(0.55);
        EXPECT_EQ(row.expected, Game::loadLevelTransfer().health);
        at(0.65);
        EXPECT_EQ("Singleplayer.forest", currentState());
    }
}

// The current level's kind decides: this exit leads into Singleplayer, yet leaving a GameLevel
// shows no saving icon and saves nothing.
TEST_F(LoadLevelTest, OutsideSingleplayerTheLevelChangesWithoutASave) {
    requestLevel("GameLevel", "arena");
    ASSERT_EQ("GameLevel.arena", currentState());
    events.listenAll();
    start = clock;
    quietly([] { node("exit")->callComponentCallback("LoadLevel", "loadLevel"); });
    EXPECT_EQ((std::vector<std::string>{"levelEnds"}), events.lines);
    // Well past the times of the singleplayer path, so a late save would have shown up in the log.
    at(2.0);
    EXPECT_EQ((std::vector<std::string>{"levelEnds"}), events.lines);
    EXPECT_EQ("Singleplayer.forest", currentState());
}

TEST_F(LoadLevelTest, ANamedKindIsTheTargetAndAnEmptyOneKeepsTheCurrent) {
    start = clock;
    quietly([] { node("exitToArena")->callComponentCallback("LoadLevel", "loadLevel"); });
    // One step past both times: the save due at 0.5 and the change due at 0.6 run in the same
    // update.
    at(0.61);
    EXPECT_EQ("GameLevel.arena", currentState());
    // Back to Singleplayer first, since the second exit names no kind and takes over the one that
    // is running.
    requestLevel("Singleplayer", "meadow");
    start = clock;
    quietly([] { node("exit")->callComponentCallback("LoadLevel", "loadLevel"); });
    at(0.61);
    EXPECT_EQ("Singleplayer.forest", currentState());
}

TEST_F(LoadLevelTest, ASecondEntryADeadIntruderOrAnInactivePointDoNothing) {
    Node* other = node("rock");
    // The rock gets health of its own, so it is a living intruder and is not turned away merely
    // for lacking the component.
    auto* health = static_cast<Game::Health*>(
        other->addComponent(static_cast<TUL::u16>(Game::Health::s_componentType.id), nullptr));
    other->raiseComponentStage(health);

    // Dead, then switched off: nothing at all.
    on<Game::Health>(player())->health = 0.0f;
    enter("exit", player());
    // Health is restored before the point is switched off, so the second entry can fail just for
    // the inactive point.
    on<Game::Health>(player())->health = 80.0f;
    exitOf("exit")->setActive(false);
    enter("exit", player());
    EXPECT_TRUE(events.lines.empty());
    // A refused entry must not leave the bird protected or its grabber locked.
    EXPECT_FALSE(on<Game::Health>(player())->invincible());
    EXPECT_FALSE(on<Game::Grabber>(player())->holdLock);

    exitOf("exit")->setActive(true);
    start = clock;
    enter("exit", player());
    // The point is locked by the bird's entry, so neither another intruder nor the bird itself
    // starts a second run.
    enter("exit", other);
    enter("exit", player());
    EXPECT_EQ((std::vector<std::string>{"levelEnds", "showSavingIcon"}), events.lines);
    // The rock was turned away before it was given the protection that the bird got.
    EXPECT_FALSE(health->invincible());
    at(0.55);
    EXPECT_EQ(1, count("gameSaves"));
}

// A velocity that is not a number stops the entry before any event is sent or task planned, and
// the point stays open.
TEST_F(LoadLevelTest, ABrokenVelocityIsReportedAndALaterEntryTriesAgain) {
    TUL::Box2dBody* body = on<TUL::Box2dBody>(player());
    // Set on the physics body itself to put the broken value directly where the exit will find it.
    body->b2body()->SetLinearVelocity(b2Vec2(std::numeric_limits<float>::quiet_NaN(), 0.0f));
    testing::internal::CaptureStderr();
    // Sent without enter(), whose quietly() is meant to keep output away, because the message is
    // what is checked here.
    TUL::EventManager::instance().send(node("exit"), "onEnter", player());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, errors.find("FATAL ERROR: ")) << errors;
    EXPECT_NE(std::string::npos, errors.find("TulvarGames::LoadLevel::onEnter(void*)")) << errors;
    EXPECT_NE(std::string::npos,
              errors.find("physics got screwed -> not saving the progress, because this breaks the savegame!"))
        << errors;
    EXPECT_TRUE(events.lines.empty());
    // Protection and lock are set before the velocity is checked, so they are already in place
    // although the entry failed.
    EXPECT_TRUE(on<Game::Health>(player())->invincible());
    EXPECT_TRUE(on<Game::Grabber>(player())->holdLock);
    EXPECT_FALSE(exitOf("exit")->isLoading);

    // With a finite velocity the same point accepts the bird, which shows that the failed try did
    // not lock it.
    body->b2body()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    start = clock;
    enter("exit", player());
    EXPECT_EQ((std::vector<std::string>{"levelEnds", "showSavingIcon"}), events.lines);
}

// An entry needs a user, the callback does not: it still sends both events and changes the level,
// but the log shows no save.
TEST_F(LoadLevelTest, WithoutAUserEntriesAreIgnoredAndTheCallbackChangesWithoutSaving) {
    TUL::SavegameManager::instance().user = FixedSymbol();
    enter("exit", player());
    EXPECT_TRUE(events.lines.empty());
    EXPECT_FALSE(on<Game::Health>(player())->invincible());
    start = clock;
    quietly([] { node("exit")->callComponentCallback("LoadLevel", "loadLevel"); });
    at(0.55);
    EXPECT_EQ((std::vector<std::string>{"levelEnds", "showSavingIcon"}), events.lines);
    at(0.65);
    EXPECT_EQ("Singleplayer.forest", currentState());
}

// If the bird or the point is missing when the save is due, the game still saves and changes
// levels, but the transfer record and the carried object are left out.
TEST_F(LoadLevelTest, TheSaveGoesAheadWhenTheBirdOrThePointIsGoneDuringTheFade) {
    for (const char* gone : {"thePlayer", "exit"}) {
        SCOPED_TRACE(gone);
        requestLevel("Singleplayer", "meadow");
        ASSERT_EQ("Singleplayer.meadow", currentState());
        events.listenAll();
        // Stored beforehand so that an untouched record can be told from one written anew: spawn
        // node and health must still be these.
        Game::LevelTransfer marker;
        marker.spawnNode = FixedSymbol("kept");
        marker.health = 12;
        Game::storeLevelTransfer(marker);
        // With the crate in hand a normal exit would write the file of the carried node, so its
        // absence below means something.
        hold("crate");
        start = clock;
        enter("exit", player());
        // Another node may take the freed slot meanwhile.
        Node::destroy(node(gone), false);
        // Created at once to make reuse of the slot likely; the save has to notice that its node
        // is gone and must not take the newcomer for it.
        Node::create("newcomer", Symbol("level"));
        at(0.55);
        EXPECT_EQ(1, count("gameSaves"));
        EXPECT_EQ(FixedSymbol("kept"), Game::loadLevelTransfer().spawnNode);
        EXPECT_EQ(12, Game::loadLevelTransfer().health);
        EXPECT_FALSE(TUL::System::fileExists((sync() + "user.transcending.xml").c_str()));
        at(0.65);
        EXPECT_EQ("Singleplayer.forest", currentState());
        // Drops the marker, so the next row starts from an empty record.
        Game::resetLevelTransfer();
    }
}

} // namespace
} // namespace KestraneTest
