// The damage director: the reaction of every damage kind, the crash
// feathers, the hit sequence on real time, victims that are not the
// playable character, the test hook, and sequences that outlive their
// director or body.
#include <gtest/gtest.h>
#include <cmath>
#include "GameplayTestSupport.h"
#include "core/properties/PropertyManager.h"

namespace KestraneTest {

namespace {

using Game::Damage;
using Strings = std::vector<std::string>;

// Hits a node that carries a damage director and checks what comes out: the events in order, the
// state of body, health and feather emitter, and the handles of running sequences. A test builds a
// victim, hits it, then moves time by hand. passGameTime() brings the delayed events due on game
// time, while frame() and runFor() drive the sequences on real time. Heard events pile up in one
// shared record, so forget() separates the phases of a test. Comparisons with heardNames() cover
// just the names listened for, here these.
const char* const directorEvents[] = {"damaged",      "stun",         "ballisticDamage", "electricDamage",
                                      "kineticDamage", "stunDamage",  "scratchDamage",   "invincible",
                                      "vincible",      "recover",     "endDamageSequence", "die"};

class DamageDirectorTest : public GameplayFixture {
protected:
    void TearDown() override {
        // The nodes go before the players are reset and the base fixture is torn down, so
        // components are released while both are still in place.
        Node::destroyAll();
        Game::resetPlayers();
        GameplayFixture::TearDown();
    }
    DirectorVictim victim(const VictimParts& parts = VictimParts()) {
        DirectorVictim v = makeVictim("bird", parts);
        // Listening starts once the victim is complete, so events sent while it was being built
        // are not in the record.
        for (const char* name : directorEvents) listen(v.node, name);
        return v;
    }
};

TEST_F(DamageDirectorTest, StageTwoBindsTheSiblingsAndColoursTheIdleFeathers) {
    DirectorVictim v = victim();
    EXPECT_TRUE(v.director->isPlayableCharacter());
    EXPECT_EQ(v.health, v.director->health());
    EXPECT_EQ(v.body(), v.director->body());
    ASSERT_EQ(v.feathers, v.director->crashFeathers());
    EXPECT_FALSE(v.feathers->enabled()) << "disabled until a hit";
    EXPECT_FLOAT_EQ(0.2f, v.feathers->color.g) << "the player's colour";
    EXPECT_TRUE(v.health->hasDamageDirector());

    // The second half uses a node with a feather child but no character, Health or body. Reaching
    // stage 2 must still work there: the missing siblings are reported on stderr and the emitter
    // still gets a colour.
    Node* other = Node::create("nobody", Symbol());
    Node* child = Node::create("crashFeather", Symbol());
    other->addChild(child->handle());
    auto* emitter = addTo<ParticleSystem>(child);
    auto* director = addTo<Game::DamageDirector>(other);
    testing::internal::CaptureStderr();
    director->setInitStage(2);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(director->isPlayableCharacter());
    EXPECT_EQ(0.0f, emitter->color.a) << "no character: the colour is (0, 0, 0, 0)";
    EXPECT_NE(std::string::npos, log.find("no Health")) << log;
    EXPECT_NE(std::string::npos, log.find("no Box2dBody")) << log;
}

TEST_F(DamageDirectorTest, EveryKindGetsItsReaction) {
    struct Case {
        const char* what;
        // Kept as a plain number so that the table can hold 99, a value that is no named kind; it
        // is cast to Damage::Type at the hit.
        i32 kind;
        f32 recover;
        Strings events;
        // Whether the hit sets both the linear and the angular velocity to zero.
        bool stopped;
        bool invincible;
        bool recovers;
        bool feathers;
    };
    // Ballistic and electric stop the body, kinetic does not. These three also make the victim
    // invincible for a while. A stun recovers without invincibility, and with a delay of 0 no
    // recover is scheduled. Kinds without a reaction of their own still send "damaged".
    const Case cases[] = {
        {"ballistic", Damage::Ballistic, 0.5f, {"damaged", "stun", "ballisticDamage", "invincible"}, true, true, true,
         true},
        {"electric", Damage::Electric, 0.5f, {"damaged", "stun", "electricDamage", "invincible"}, true, true, true,
         false},
        {"kinetic", Damage::Kinetic, 0.5f, {"damaged", "stun", "kineticDamage", "invincible"}, false, true, true, true},
        {"scratch", Damage::Scratch, 0.5f, {"damaged", "scratchDamage"}, false, false, false, true},
        {"suffocation", Damage::Suffocation, 0.5f, {"damaged", "scratchDamage"}, false, false, false, false},
        {"stun", Damage::Stun, 0.5f, {"damaged", "stun", "stunDamage"}, false, false, true, false},
        {"stun without a delay", Damage::Stun, 0.0f, {"damaged", "stun", "stunDamage"}, false, false, false, false},
        {"none", Damage::None, 0.5f, {"damaged"}, false, false, false, false},
        {"fire", Damage::Fire, 0.5f, {"damaged"}, false, false, false, false},
        {"unknown", 99, 0.5f, {"damaged"}, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DirectorVictim v = victim();
        // The body moves and spins before the hit, so the velocity checks below tell a stopped
        // body from one left alone.
        v.body()->setVelocity(V2f(3.0f, 4.0f));
        v.body()->setAngularVelocity(1.0f);
        v.node->setRotation(0.5f);
        const double start = s_gameTime;
        v.hit(static_cast<Damage::Type>(c.kind), 1.0f, c.recover, 0.7f);
        EXPECT_EQ(c.events, heardNames());
        // Compared as two booleans, so the check works both ways: a kind that must not stop the
        // body fails if the velocity is zero.
        EXPECT_EQ(c.stopped, v.body()->velocity() == V2f(0.0f, 0.0f));
        EXPECT_EQ(c.stopped, v.body()->angularVelocity() == 0.0f);
        EXPECT_EQ(c.invincible, v.health->invincible());
        EXPECT_EQ(c.feathers, v.feathers->enabled());
        if (c.feathers) {
            // 0.5 rad is 0.5 * 180 / pi = 28.6479 degrees, and the sign is turned.
            EXPECT_NEAR(-28.6479f, v.feathers->angle, 1e-3f) << "the rotation negated, in degrees";
        }
        EXPECT_FALSE(v.director->hitSequence().isNull()) << "a survived hit plays the hit sequence";
        // Kinds that send no "stun" skip this block; the event list above has already proved
        // whether it was sent.
        if (const HeardEvent* stun = firstHeard("stun")) {
            EXPECT_TRUE(stun->hasDamage);
            EXPECT_EQ(c.kind, static_cast<i32>(stun->damage.type));
        }

        forget();
        // Game time lands on the two due times: start + 0.5 for the recover delay and start + 0.7
        // for the end of invincibility. One jump of 0.7 would give the recover event the wrong
        // time stamp.
        passGameTime(0.0);
        passGameTime(0.5);
        passGameTime(0.2);
        if (c.recovers) {
            ASSERT_NE(nullptr, firstHeard("recover"));
            EXPECT_DOUBLE_EQ(start + 0.5, firstHeard("recover")->gameTime);
            EXPECT_EQ(v.director, firstHeard("recover")->payload);
        } else {
            EXPECT_EQ(nullptr, firstHeard("recover"));
        }
        if (c.invincible) {
            ASSERT_NE(nullptr, firstHeard("vincible"));
            EXPECT_DOUBLE_EQ(start + 0.7, firstHeard("vincible")->gameTime);
        }
        // The hit sequence is still running here, because only game time was passed. It is cleared
        // before its node goes, and forget() comes last so that events sent during the destruction
        // do not reach the next case.
        ActionManager::instance().clear();
        Node::destroy(v.node, false);
        forget();
    }
}

TEST_F(DamageDirectorTest, KineticKnockBackIsReversedAndWeakenedOnlyForASurvivor) {
    // A hit of 1 leaves the victim alive and a hit of 5 kills it; all else about the two hits is
    // the same.
    for (const bool lethal : {false, true}) {
        SCOPED_TRACE(lethal ? "lethal" : "survived");
        DirectorVictim v = victim();
        // Both components count: a hit from below and behind.
        v.hit(Damage::Kinetic, lethal ? 5.0f : 1.0f, 0.5f, 0.7f, V2f(10.0f, 4.0f));
        ASSERT_NE(nullptr, firstHeard("stun"));
        // Refers into the recorded event, so it must not be used after forget().
        const Damage& sent = firstHeard("stun")->damage;
        // A survivor gets the direction times -0.15: (10, 4) becomes (-1.5, -0.6). A lethal hit
        // passes it on unchanged.
        EXPECT_TRUE(near2(sent.direction, lethal ? V2f(10.0f, 4.0f) : V2f(-1.5f, -0.6f)))
            << sent.direction.x << ", " << sent.direction.y;
        EXPECT_FLOAT_EQ(0.1f, sent.angularImpulse);
        EXPECT_FLOAT_EQ(-1.0f, sent.linearDampingFactor);
        EXPECT_FLOAT_EQ(-1.0f, sent.angularDampingFactor);
        EXPECT_EQ(1, countHeard("stun")) << "the death's own stun is not sent to a stunned node";
        ActionManager::instance().clear();
        Node::destroy(v.node, false);
        forget();
    }
}

TEST_F(DamageDirectorTest, FeathersBurstOnlyWhenTheEmitterIsIdle) {
    // Health of 30 keeps the victim alive through the three hits, so no death mixes into the
    // feather checks.
    DirectorVictim v = victim(VictimParts{true, true, true, true, 30.0f});
    v.node->setRotation(0.5f);
    v.hit(Damage::Scratch);
    EXPECT_TRUE(v.feathers->isEmitting());
    v.node->setRotation(1.0f);
    // The emitter ages on the fixed steps (180 a second) while game time passes.
    auto age = [&](double seconds) {
        passGameTime(seconds);
        for (int i = 0; i < static_cast<int>(seconds * 180.0 + 0.5); ++i) {
            v.feathers->update(UpdatePhase::FrameParticles);
            v.feathers->update(UpdatePhase::FixedPostPhysics);
        }
    };
    age(0.3);
    v.hit(Damage::Scratch);
    // The angle is written only when a burst starts, so it shows which hit started the last one.
    // At 0.3 s it still holds the value for 0.5 rad although the node now stands at 1 rad.
    EXPECT_NEAR(-28.6479f, v.feathers->angle, 1e-3f) << "busy: no new burst";
    age(0.3);
    EXPECT_FALSE(v.feathers->isEmitting());
    v.hit(Damage::Scratch);
    // At 0.6 s the emitter is idle again, so the third hit takes the new rotation: 1 rad is
    // 57.2958 degrees.
    EXPECT_NEAR(-57.2958f, v.feathers->angle, 1e-3f);
    EXPECT_TRUE(v.feathers->isEmitting());

    DirectorVictim bare = makeVictim("bare", VictimParts{true, true, false, true, 3.0f});
    EXPECT_EQ(nullptr, bare.director->crashFeathers());
    bare.hit(Damage::Scratch);
    EXPECT_FLOAT_EQ(2.0f, bare.health->health) << "no emitter, no feathers, the hit all the same";
}

TEST_F(DamageDirectorTest, AVictimThatIsNotThePlayerIsToldInsteadOfSequences) {
    VictimParts creature;
    creature.playable = false;
    DirectorVictim v = victim(creature);
    v.hit(Damage::Scratch);
    EXPECT_TRUE(v.director->hitSequence().isNull());
    // The event is deferred: it is not sent inside the hit but on the next pass of game time, even
    // one of zero length. Its payload is null.
    EXPECT_EQ(0, countHeard("endDamageSequence"));
    passGameTime(0.0);
    EXPECT_EQ(1, countHeard("endDamageSequence"));
    EXPECT_EQ(nullptr, firstHeard("endDamageSequence")->payload);

    forget();
    v.hit(Damage::Scratch, 5.0f);
    // This hit kills. The knock-back of a death comes as a "stun" after the reaction to the
    // damage, and "die" is held back like endDamageSequence above.
    EXPECT_EQ((Strings{"damaged", "scratchDamage", "stun"}), heardNames()) << "a death knocks back once";
    EXPECT_TRUE(v.director->deathSequence().isNull());
    EXPECT_EQ(0, countHeard("die"));
    passGameTime(0.0);
    EXPECT_EQ(1, countHeard("die"));
    EXPECT_TRUE(SavegameManager::instance().saveEnabled) << "only a player's death blocks saving";

    forget();
    DirectorVictim stunned = makeVictim("stunned", creature);
    listen(stunned.node, "stun");
    // Stuns the node directly. The listener is already in place, so the count of 0 below also
    // shows that this call sends no "stun" event itself.
    stunned.stun->stun(V2f(0.0f, 0.0f), 0.0f, -1.0f, -1.0f);
    stunned.hit(Damage::Scratch, 5.0f);
    EXPECT_EQ(0, countHeard("stun")) << "already stunned";

    forget();
    VictimParts plain = creature;
    plain.stunnable = false;
    DirectorVictim unstunnable = makeVictim("unstunnable", plain);
    listen(unstunnable.node, "stun");
    unstunnable.hit(Damage::Scratch, 5.0f);
    EXPECT_EQ(0, countHeard("stun")) << "no Stunnable, no death stun";
}

TEST_F(DamageDirectorTest, TheHitSequenceSlowsTheGameOnRealTimeAndShakesTheCamera) {
    Camera2D* camera = gameCamera();
    DirectorVictim v = victim(VictimParts{true, true, true, true, 30.0f});
    v.hit(Damage::Scratch);
    // The handle is kept to compare after the second hit: an equal handle means the running
    // sequence was neither restarted nor replaced.
    const PoolHandle sequence = v.director->hitSequence();
    ASSERT_FALSE(sequence.isNull());
    v.hit(Damage::Scratch);
    EXPECT_EQ(sequence, v.director->hitSequence()) << "one sequence at a time";
    EXPECT_EQ(2, countHeard("scratchDamage")) << "the second hit still gets its reaction";

    // Fine frames, so that the slow part is measured closely.
    const f32 step = 1.0f / 600.0f;
    double slow = 0.0, maxShake = 0.0;
    int frames = 0;
    // The limit of 2000 frames, about 3.3 s, keeps a sequence that does not end from hanging the
    // test; the check for endDamageSequence then fails.
    while (!v.director->hitSequence().isNull() && frames < 2000) {
        frame(step);
        ++frames;
        // Any scale clearly below 1 counts as slow motion, and it must then be exactly 0.3. Real
        // time is summed, not game time.
        if (s_lastFrameScale < 0.999f) {
            EXPECT_FLOAT_EQ(0.3f, s_lastFrameScale);
            slow += step;
        }
        maxShake = std::max(maxShake, static_cast<double>(camera->shakeStrength));
        // 150 frames of 1/600 s are 0.25 s, later than the slow part but before the sequence ends.
        if (frames == 150) {
            EXPECT_GT(camera->shakeStrength, 0.0f) << "still shaking at 0.25 s";
        }
    }
    EXPECT_NEAR(8.0 / 60.0, slow, 2.0 * step) << "8 frame drops of slow motion";
    EXPECT_GT(maxShake, 2.5);
    EXPECT_FLOAT_EQ(0.0f, camera->shakeStrength) << "the shake ends at 0";
    ASSERT_NE(nullptr, firstHeard("endDamageSequence"));
    // 0.08 + 8/30 is about 0.347 s. It is compared with the absolute clock, so real time must
    // start at 0 and none may pass before the hit.
    EXPECT_NEAR(0.08 + 8.0 / 30.0, firstHeard("endDamageSequence")->realTime, 2.0 * step);
    EXPECT_EQ(v.director, firstHeard("endDamageSequence")->payload);
    // 8/60 s at scale 0.3 advances the game by only 0.04 s, so it falls about 0.093 s behind.
    EXPECT_LT(s_gameTime, s_realTime) << "the game ran slower than real time";

    forget();
    v.hit(Damage::Scratch);
    EXPECT_FALSE(v.director->hitSequence().isNull()) << "after its end a hit plays it again";
}

TEST_F(DamageDirectorTest, TheDamageHookIsAScratchOfTen) {
    DirectorVictim v = victim(VictimParts{true, true, true, true, 30.0f});
    // Goes through the property system by name, so the registration of the hook is tested as well
    // as its effect: 30 - 10 = 20.
    PropertyManager::instance().findProperty("DamageDirector", "damage")->invoke(v.director);
    EXPECT_FLOAT_EQ(20.0f, v.health->health);
    EXPECT_EQ((Strings{"damaged", "scratchDamage"}), heardNames());
    EXPECT_TRUE(v.feathers->enabled());
    EXPECT_FALSE(v.health->invincible());
    passGameTime(0.0);
    passGameTime(1.0);
    EXPECT_EQ(0, countHeard("recover"));

    v.health->setInvincible(true);
    forget();
    v.director->damage();
    EXPECT_FLOAT_EQ(20.0f, v.health->health) << "nothing while invincible";
    EXPECT_TRUE(heardNames().empty());
}

// Removing the director or its body while a sequence runs (the editor does)
// leaves nothing behind that reaches them.
TEST_F(DamageDirectorTest, ReleaseEndsTheSequencesAndBodyStepsFindTheirBodyByHandle) {
    Game::progress.lives = 1;
    listen(nullptr, {"death", "playerDied"});
    DirectorVictim v = victim();
    listen(v.node, {"dispenseCoinOrbs", "spawnDeathCollision"});
    v.hit(Damage::Scratch, 5.0f);
    const PoolHandle death = v.director->deathSequence();
    ASSERT_NE(nullptr, ActionManager::instance().getAction(death));
    runFor(0.5);
    Game::DamageDirector* director = v.director;
    // Moves the music away from full volume, so that the 1.0 checked after the removal can only
    // come from a restore.
    SoundManager::instance().setGroupVolume(Symbol("music"), 0.25f);
    v.node->removeComponent(director, true);
    frame();
    EXPECT_EQ(nullptr, ActionManager::instance().getAction(death)) << "the death sequence went with the director";
    EXPECT_FLOAT_EQ(1.0f, SoundManager::instance().getGroupVolume(Symbol("music"))) << "a player's volumes come back";
    // Long enough for the steps of the one-life sequence had it gone on: the fall at 1.2 s, the
    // coins at 4.5 s and the death at 6.5 s.
    runFor(8.0);
    EXPECT_EQ(0, countHeard("dispenseCoinOrbs"));
    EXPECT_EQ(0, countHeard("spawnDeathCollision"));
    EXPECT_EQ(0, countHeard("death"));

    // A second victim loses its body in the middle of the sequence; a new
    // body takes the freed slot and is left alone.
    forget();
    DirectorVictim w = makeVictim("second");
    listen(w.node, "spawnDeathCollision");
    w.hit(Damage::Scratch, 5.0f);
    runFor(0.5);
    Box2dBody* old = w.body();
    // Read before the removal, because the old body must not be touched afterwards.
    const u16 slot = old->handle().index();
    w.node->removeComponent(old, true);
    Node* other = Node::create("bystander", Symbol());
    Box2dBody* fresh = addBody(other);
    // The case depends on this: only when the new body sits in the same slot could a stale
    // reference by index reach it.
    ASSERT_EQ(slot, fresh->handle().index()) << "the freed slot is taken again";
    const f32 gravity = fresh->gravityScale();
    // Brings the sequence to 2.0 s, past the start of the fall at 1.2 s, where a living body would
    // get its gravity and spin changed.
    runFor(1.5);
    ASSERT_EQ(1, countHeard("spawnDeathCollision")) << "the fall has begun";
    EXPECT_FLOAT_EQ(gravity, fresh->gravityScale()) << "not the dead bird's body";
    EXPECT_FLOAT_EQ(0.0f, fresh->angularVelocity());
}

TEST_F(DamageDirectorTest, ARecoverStillToComeOutlivesTheDirectorWithoutNamingIt) {
    DirectorVictim v = victim();
    const double start = s_gameTime;
    v.hit(Damage::Stun, 1.0f, 0.5f);
    passGameTime(0.2);
    v.node->removeComponent(v.director, true);
    // Now at start + 0.4, short of the 0.5 delay, so the recover must still be waiting.
    passGameTime(0.2);
    EXPECT_EQ(0, countHeard("recover"));
    // Steps of 0.01 s find the moment of the event to within one step, hence the tolerance of
    // 0.0101. The limit of 50 steps ends the loop if nothing comes.
    for (int i = 0; i < 50 && countHeard("recover") == 0; ++i) passGameTime(0.01);
    ASSERT_EQ(1, countHeard("recover"));
    EXPECT_NEAR(start + 0.5, firstHeard("recover")->gameTime, 0.0101) << "at the time it was due";
    EXPECT_EQ(nullptr, firstHeard("recover")->payload) << "the director is gone";
    EXPECT_FALSE(v.stun->stunned()) << "the stun ends as it would have";
}

TEST_F(DamageDirectorTest, DamagedWithoutARecordIsIgnoredWithOneLine) {
    DirectorVictim v = victim();
    testing::internal::CaptureStderr();
    // Sent twice with no payload: the second must not write the line again, which the search from
    // first + 1 checks.
    EventManager::instance().send(v.node, "damaged", nullptr);
    EventManager::instance().send(v.node, "damaged", nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(v.director->hitSequence().isNull());
    const std::size_t first = log.find("without a damage record");
    EXPECT_NE(std::string::npos, first) << log;
    EXPECT_EQ(std::string::npos, log.find("without a damage record", first + 1)) << log;
}

} // namespace

} // namespace KestraneTest
