// The death sequence on real time while it slows the game: the three
// variants by lives and coins, the save block, a second death before the
// revival, where the fall starts, and what it does to body and sound.
#include <gtest/gtest.h>
#include <cmath>
#include "GameplayTestSupport.h"
#include "components/audio/SoundEvent.h"
#include "core/properties/PropertyManager.h"

namespace KestraneTest {

namespace {

using Game::Damage;
using Strings = std::vector<std::string>;

// Kills a player's bird and follows the long sequence after it, mostly by when each event is heard
// in real seconds after the death. die() notes the real time and gives a lethal hit, runFor()
// moves the frames on, and at() turns a heard event into an offset from that death. Lives and
// coins in Game::progress choose the variant, so a test sets them before it calls die(). This
// constant is one frame, the finest grain at which a step can be seen to happen.
constexpr double deathFrameTime = 1.0 / 60.0;

class DeathSequenceTest : public GameplayFixture {
protected:
    void TearDown() override {
        Node::destroyAll();
        Game::resetPlayers();
        GameplayFixture::TearDown();
    }
    // The global events are heard once per test, the player's per player.
    DirectorVictim player() {
        // A test may build several players. Each gets listeners on its own node, but the global
        // ones are added once: a second set would record "death" twice and break the counts.
        DirectorVictim v = makeVictim("thePlayer");
        listen(v.node, {"die", "dispenseCoinOrbs", "spawnDeathCollision", "endDeathSequence", "stun"});
        if (!m_globalsHeard) listen(nullptr, {"reloadHealth", "lifeOver", "playerDied", "death"});
        m_globalsHeard = true;
        return v;
    }
    bool m_globalsHeard = false;
    // Real seconds from the death to the first time the event was heard.
    double at(const char* event) const {
        const HeardEvent* heard = firstHeard(event);
        // An event that was not heard gives -1, far from the expected times, so the comparison
        // fails instead of following a null pointer.
        return heard ? heard->realTime - m_deathTime : -1.0;
    }
    void die(const DirectorVictim& v) {
        // Taken before the hit, because the first events are sent inside it.
        m_deathTime = s_realTime;
        v.hit(Damage::Scratch, 5.0f);
    }
    double m_deathTime = 0.0;
};

TEST_F(DeathSequenceTest, TheVariantsFollowTheLivesAndCoins) {
    struct Case {
        const char* what;
        i32 lives, coins;
        Strings announcements;
        // Seconds after the death. A negative dispense time means that no coins may be dispensed.
        double dispense, fall, end;
        bool endsInTheFade;
        double sequenceEnd;
    };
    // With one life left the fall comes before the coins, at 1.2 s and 4.5 s. Without lives the
    // coins come first, at 1.0 s, and having none moves the fall from 3.7 s to 2.7 s. The sequence
    // runs on for many seconds after "death" is sent.
    const Case cases[] = {
        {"one life", 1, 37, {"die", "reloadHealth", "playerDied"}, 4.5, 1.2, 6.5, false, 22.0},
        {"no life, coins", 0, 120, {"die", "lifeOver", "playerDied"}, 1.0, 3.7, 12.5, true, 22.5},
        {"no life, no coins", 0, 0, {"die", "lifeOver", "playerDied"}, -1.0, 2.7, 11.0, true, 20.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Camera2D* camera = gameCamera();
        // A case that ends in the fade leaves the master volume at 0, so both groups are set to
        // full for the next one.
        SoundManager::instance().setGroupVolume(Symbol("master"), 1.0f);
        SoundManager::instance().setGroupVolume(Symbol("environment"), 1.0f);
        Game::progress.lives = c.lives;
        Game::progress.coins = c.coins;
        DirectorVictim v = player();
        die(v);
        Strings expected = {"stun"};
        expected.insert(expected.end(), c.announcements.begin(), c.announcements.end());
        EXPECT_EQ(expected, heardNames()) << "the death stun, then the announcements at once";
        EXPECT_FALSE(SavegameManager::instance().saveEnabled);
        const PoolHandle sequence = v.director->deathSequence();
        ASSERT_FALSE(sequence.isNull());

        // The two runs bracket the end: still there 0.05 s before the expected time, gone 0.05 s
        // after it.
        runFor(c.sequenceEnd - 0.05);
        EXPECT_NE(nullptr, ActionManager::instance().getAction(sequence)) << "still running";
        EXPECT_LT(s_gameTime - m_deathTime, s_realTime - m_deathTime) << "the game was slowed";
        runFor(0.1);
        EXPECT_EQ(nullptr, ActionManager::instance().getAction(sequence)) << "ended";

        // One frame, since a step happens on the first frame at or after its time, plus a
        // millisecond for rounding.
        const double slack = deathFrameTime + 1e-3;
        if (c.dispense < 0.0) {
            EXPECT_EQ(0, countHeard("dispenseCoinOrbs"));
        } else {
            EXPECT_NEAR(c.dispense, at("dispenseCoinOrbs"), slack);
            EXPECT_EQ(v.director, firstHeard("dispenseCoinOrbs")->payload);
        }
        EXPECT_NEAR(c.fall, at("spawnDeathCollision"), slack);
        EXPECT_NEAR(c.end, at("death"), slack);
        EXPECT_EQ(1, countHeard("death"));
        if (c.endsInTheFade) {
            EXPECT_NEAR(c.end, at("endDeathSequence"), slack);
            const Strings names = heardNames();
            const auto end = std::find(names.begin(), names.end(), "endDeathSequence");
            ASSERT_NE(names.end(), end);
            // The order check below reads the element after the found one, so that element must
            // exist.
            ASSERT_NE(names.end(), end + 1);
            EXPECT_EQ("death", *(end + 1)) << "the fade's last two steps, in order";
            EXPECT_EQ(nullptr, firstHeard("death")->payload);
            EXPECT_TRUE(SavegameManager::instance().saveEnabled) << "the end of the fade unblocks saving";
            EXPECT_FLOAT_EQ(0.0f, SoundManager::instance().getGroupVolume(Symbol("master")));
            EXPECT_NEAR(50.0f, camera->zoom, 1e-3f) << "the long zoom out";
        } else {
            EXPECT_EQ(0, countHeard("endDeathSequence"));
            EXPECT_EQ(v.director, firstHeard("death")->payload);
            EXPECT_FALSE(SavegameManager::instance().saveEnabled) << "blocked until the revival";
            // With a life left the sequence does not lift the save block itself; the revival does,
            // and it also brings back the master volume and the zoom.
            sendGlobal("playerRevived");
            EXPECT_TRUE(SavegameManager::instance().saveEnabled);
            EXPECT_FLOAT_EQ(1.0f, SoundManager::instance().getGroupVolume(Symbol("master")));
            EXPECT_NEAR(10.0f, camera->zoom, 1e-3f);
        }
        EXPECT_FLOAT_EQ(0.0f, SoundManager::instance().getGroupVolume(Symbol("environment")));

        // Destroyed before the volume check, because the release of the director is what restores
        // the environment group.
        Node::destroy(v.node, false);
        EXPECT_FLOAT_EQ(1.0f, SoundManager::instance().getGroupVolume(Symbol("environment")))
            << "the director's release gives the player's sound back";
        RenderManager::instance().clearCameras();
        forget();
    }
}

TEST_F(DeathSequenceTest, TheBodyStopsFloatsAndFallsFromWhereItIsThen) {
    Game::progress.lives = 1;
    DirectorVictim v = player();
    Box2dBody* body = v.body();
    body->setVelocity(V2f(4.0f, 2.0f));
    die(v);
    // One frame past 1.0 s: the body is already stopped and floating, but the fall at 1.2 s has
    // not begun.
    runFor(1.0 + deathFrameTime);
    EXPECT_TRUE(near2(body->velocity(), V2f(0.0f, 0.0f))) << "stopped after the first slow-down";
    EXPECT_FLOAT_EQ(0.1f, body->gravityScale()) << "floating";
    EXPECT_FLOAT_EQ(1.0f, body->savedGravityScale());
    // Moved while it floats, so the death position can tell the start of the fall, (5, 6), from
    // the place of the hit, (0, 0).
    body->teleport(V2f(5.0f, 6.0f));
    EXPECT_TRUE(near2(v.director->deathPosition(), V2f(0.0f, 0.0f))) << "nothing before the fall";

    // Reaches about 1.27 s, just past the start of the fall.
    runFor(0.25);
    EXPECT_EQ(1, countHeard("spawnDeathCollision"));
    EXPECT_TRUE(near2(v.director->deathPosition(), V2f(5.0f, 6.0f))) << "where the fall starts";
    EXPECT_FLOAT_EQ(2.0f, body->gravityScale()) << "heavy";
    EXPECT_FLOAT_EQ(2.0f, body->angularDamping()) << "damped";
    EXPECT_GT(body->angularVelocity(), 0.0f) << "spinning";
    V2f position;
    PropertyBase* property = PropertyManager::instance().findProperty("DamageDirector", "deathPosition");
    ASSERT_NE(nullptr, property);
    property->get(v.director, &position);
    EXPECT_TRUE(near2(position, V2f(5.0f, 6.0f)));
}

TEST_F(DeathSequenceTest, ADeathBeforeTheRevivalRepeatsOnlyTheAnnouncements) {
    Game::progress.lives = 1;
    DirectorVictim v = player();
    die(v);
    const PoolHandle first = v.director->deathSequence();
    runFor(2.0);
    // Set back by hand, so that the check below sees the second death block saving again and not
    // the first block still standing.
    SavegameManager::instance().saveEnabled = true;
    forget();
    // Health must be above zero for the next hit to count as a death again.
    v.health->heal(1.0f);
    v.hit(Damage::Scratch, 5.0f);
    EXPECT_EQ((Strings{"die", "reloadHealth", "playerDied"}), heardNames()) << "a stunned bird gets no second stun";
    EXPECT_FALSE(SavegameManager::instance().saveEnabled) << "the block comes again";
    EXPECT_EQ(first, v.director->deathSequence());
    EXPECT_EQ(1u, ActionManager::instance().runningCount());

    // After the revival the next death plays a sequence of its own.
    EventManager::instance().send(v.node, "revive", nullptr);
    EXPECT_TRUE(v.director->deathSequence().isNull());
    EXPECT_TRUE(v.health->alive());
    die(v);
    EXPECT_FALSE(v.director->deathSequence().isNull());
    EXPECT_NE(first, v.director->deathSequence());
}

// The bird's impact stays audible while the environment fades: its
// "collision" sound moves over to the effects for the last fade.
TEST_F(DeathSequenceTest, TheImpactSoundLeavesTheFadingEnvironmentForTheEffects) {
    Game::progress.lives = 0;
    Game::progress.coins = 0;
    DirectorVictim v = player();
    SoundEvent::Def def;
    def.name = Symbol("collision");
    auto* impact = static_cast<SoundEvent*>(
        v.node->addComponent(static_cast<u16>(SoundEvent::s_componentType.id), nullptr));
    ASSERT_NE(nullptr, impact);
    // The definition is read before the stage is raised, so the component comes up with the name
    // "collision", by which the sequence finds it.
    impact->readDef(&def, true);
    v.node->raiseComponentStage(impact);
    EXPECT_EQ(Symbol("environment"), impact->groupName());
    die(v);
    // Past the end of the variant without lives or coins at 20.5 s, so the last fade is over and
    // the move to the effects must have happened.
    runFor(21.0);
    EXPECT_EQ(Sound::sfx, impact->soundType());
    EXPECT_EQ(Symbol("sfx"), impact->groupName());
}

} // namespace

} // namespace KestraneTest
