// The player's bird as the demo's data builds it (its environment file,
// read from data/), standing on the demo level's own meadow: with the
// arrow key held it walks in the level's "landed" state, pushed by its
// ground movement (not sliding on what its landing left), a flap lifts it
// into flight, and a hit, a stun or a death while it stands takes it into
// the state its machine shows them with.
#include <gtest/gtest.h>

#include <tinyxml.h>
#include <cmath>
#include <functional>
#include <string>

#include "Kestrane/GameState.h"
#include "Kestrane/bird/BirdGroundMovement.h"
#include "core/PropertyReference.h"
#include "core/SavegameManager.h"
#include "core/actions/ActionManager.h"
#include "games/Kestrane/bird/BirdBodyTestSupport.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "platform/MappingManager.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using namespace TUL;
using namespace TulvarGames;

// What a headless run can't show or play: the bird's pictures, sounds and
// camera. Everything that moves it or decides its state stays.
const char* const demoBirdWalkPresentation[] = {"SpriteRenderer", "AnimationController", "SoundEvent",
                                                "CollisionSound", "CameraTracker"};

// The top of the demo meadow's ground body.
constexpr f32 demoBirdWalkMeadowTop = -240.0f;

class DemoBirdWalkTest : public KestraneTest::BirdBodyFixture {
protected:
    void SetUp() override {
        BirdBodyFixture::SetUp();
        // The engine's own gravity: the demo's settings leave it as it is.
        Box2dManager::setGravity(V2f(0.0f, -9.81f));
        // The level's property references, as a level load keeps them.
        PropertyReferenceManager::instance().clear();
        PropertyReferenceManager::instance().init();
        initGameState();
        releaseKeys();
        MappingManager::instance().clear();
    }
    void TearDown() override {
        releaseKeys();
        Node::destroyAll();
        MappingManager::instance().clear();
        ActionManager::instance().clear();
        SavegameManager::instance().saveEnabled = true;
        releaseGameState();
        resetProgress();
        resetPlayers();
        BirdBodyFixture::TearDown();
        PropertyReferenceManager::instance().clear();
    }
    static void releaseKeys() {
        for (u32 key = 0; key < Key::codeCount; ++key) InputManager::instance().setKeyState(key, false);
    }

    // The element of the named node among the file's top-level nodes.
    static TiXmlElement* topNode(TiXmlDocument& document, const std::string& file, const char* name) {
        const std::string text = KestraneTest::readAll(KestraneTest::sourceDir() + "/data/Kestrane/" + file);
        document.Parse(text.c_str());
        if (document.Error() || !document.RootElement()) {
            ADD_FAILURE() << file << ": " << document.ErrorDesc();
            return nullptr;
        }
        for (TiXmlElement* e = document.RootElement()->FirstChildElement("node"); e;
             e = e->NextSiblingElement("node"))
            if (const char* n = e->Attribute("name"); n && std::string(n) == name) return e;
        ADD_FAILURE() << file << " has no node " << name;
        return nullptr;
    }

    // The meadow's ground and the player's bird a little above it, as the
    // data has them; then frames until it stands, at most three seconds.
    Node* standingBird() {
        TiXmlDocument level, player;
        TiXmlElement* ground = topNode(level, "levels/demo.objects.xml", "meadowTop");
        TiXmlElement* bird = topNode(player, "environments/player_hoopoe.objects.xml", "thePlayer");
        if (!ground || !bird) return nullptr;
        for (const char* kind : demoBirdWalkPresentation)
            while (TiXmlElement* e = bird->FirstChildElement(kind)) bird->RemoveChild(e);
        bird->SetAttribute("position", "0.0 -215.0");
        Node::createFromXml(ground, Symbol("level"));
        m_bird = Node::createFromXml(bird, Symbol("level"));
        if (!m_bird) return nullptr;
        machine = m_bird->getComponent<BirdStateMachine>();
        body = m_bird->getComponent<Box2dBody>();
        if (!machine || !body) return nullptr;
        settle(3.0, [&] { return state() == "landed"; });
        return m_bird;
    }

    std::string state() const { return machine ? machine->currentStateName().c_str() : ""; }
    // Frames (and the task pass after each) until the test holds, at most
    // that long; whether it held.
    bool settle(f64 seconds, const std::function<bool()>& done) {
        for (f64 t = 0.0; t < seconds; t += 1.0 / 60.0) {
            if (done()) return true;
            tick();
        }
        return done();
    }
    // Frames for that long, noting every state the bird was in.
    std::string runNoting(f64 seconds) {
        std::string seen = state(), last = state();
        for (f64 t = 0.0; t < seconds; t += 1.0 / 60.0) {
            tick();
            if (state() != last) seen += " " + (last = state());
        }
        return seen;
    }
    void hit(Damage::Type type, f32 amount) {
        Damage damage;
        damage.type = type;
        damage.amount = amount;
        damage.direction = V2f(-1.0f, 0.5f);
        damage.recoverDuration = 0.5f;
        damage.invincibleDuration = 0.5f;
        EventManager::instance().send(m_bird, "damage", &damage);
    }

    Node* m_bird = nullptr;
    BirdStateMachine* machine = nullptr;
    Box2dBody* body = nullptr;
};

// Walking is the ground movement's push along the meadow while the bird
// stands in "landed": without the push the same held key moves it nowhere.
TEST_F(DemoBirdWalkTest, TheHeldArrowWalksTheLandedBirdAlongTheMeadow) {
    for (const bool walker : {true, false}) {
        SCOPED_TRACE(walker ? "with its ground movement" : "its ground movement switched off");
        Node::destroyAll();
        ASSERT_NE(standingBird(), nullptr);
        ASSERT_EQ(state(), "landed");
        m_bird->getComponent<BirdGroundMovement>()->setActive(walker);
        const f32 startX = m_bird->worldPosition().x;
        InputManager::instance().setKeyState(Key::RIGHT, true);
        const std::string seen = runNoting(1.5);
        InputManager::instance().setKeyState(Key::RIGHT, false);
        const f32 walked = m_bird->worldPosition().x - startX;
        EXPECT_EQ(seen, "landed");
        // On its feet: still on the meadow, not lifted off it.
        EXPECT_LT(m_bird->worldPosition().y, demoBirdWalkMeadowTop + 30.0f);
        if (walker)
            EXPECT_GT(walked, 20.0f);
        else
            EXPECT_LT(std::fabs(walked), 2.0f);
    }
}

// A player walks the bird across a good part of the view in a few seconds:
// once under way, the held arrow keeps it at a steady pace of more than a
// hundred units a second.
TEST_F(DemoBirdWalkTest, TheHeldArrowWalksTheBirdAtAPaceThatCrossesTheViewInSeconds) {
    ASSERT_NE(standingBird(), nullptr);
    ASSERT_EQ(state(), "landed");
    InputManager::instance().setKeyState(Key::RIGHT, true);
    runNoting(1.0);
    const f32 from = m_bird->worldPosition().x;
    const std::string seen = runNoting(1.0);
    InputManager::instance().setKeyState(Key::RIGHT, false);
    EXPECT_EQ(seen, "landed");
    EXPECT_GT(m_bird->worldPosition().x - from, 100.0f) << "units walked in the second second";
    EXPECT_LT(m_bird->worldPosition().y, demoBirdWalkMeadowTop + 30.0f) << "still on its feet";
}

// The camera follows the bird's pivot child: it stands above the bird, so a
// bird on the meadow sees more of the sky than of the soil below it.
TEST_F(DemoBirdWalkTest, TheCameraLooksAboveTheStandingBirdSoTheSoilTakesLessThanAThirdOfTheView) {
    ASSERT_NE(standingBird(), nullptr);
    Node* pivot = m_bird->findChild(Symbol("trackedNodePivot"), false);
    ASSERT_NE(nullptr, pivot) << "the camera would centre the bird itself";
    const f32 viewHeight = 720.0f;
    const f32 centre = pivot->pivotWorldPosition().y;
    const f32 soil = demoBirdWalkMeadowTop - (centre - viewHeight / 2.0f);
    EXPECT_LT(soil, viewHeight / 3.0f) << "the view's centre at " << centre;
    EXPECT_GT(centre, m_bird->worldPosition().y) << "above the bird";
    EXPECT_LT(centre - m_bird->worldPosition().y, viewHeight / 4.0f) << "the bird stays well inside the view";
}

TEST_F(DemoBirdWalkTest, AFlapLiftsTheStandingBirdIntoFlight) {
    ASSERT_NE(standingBird(), nullptr);
    ASSERT_EQ(state(), "landed");
    // The flap's start is the signal: the bird is in flight at once, and
    // its machine takes it on from there.
    m_bird->getComponent<Pilot>()->setFlapping(true);
    EXPECT_EQ(state(), "fly");
    m_bird->getComponent<Pilot>()->setFlapping(false);
}

// Each hit while standing: the state at once, then the states the bird
// passes through in the next second. A scratch that leaves it alive is
// shown by feathers alone, in flight as well.
TEST_F(DemoBirdWalkTest, AHitAStunOrADeathWhileStandingLeavesLanded) {
    struct Case {
        Damage::Type type;
        f32 amount;
        const char* states;
    };
    const Case cases[] = {
        {Damage::Ballistic, 10.0f, "stunned idleAir idleGround landed"},
        {Damage::Kinetic, 10.0f, "stunned idleAir idleGround landed"},
        {Damage::Stun, 0.0f, "stunned idleAir idleGround landed"},
        {Damage::Ballistic, 500.0f, "stunned dead"},
        {Damage::Scratch, 500.0f, "stunned dead"},
        {Damage::Scratch, 10.0f, "landed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " of " + std::to_string(c.amount));
        Node::destroyAll();
        ActionManager::instance().clear();
        ASSERT_NE(standingBird(), nullptr);
        ASSERT_EQ(state(), "landed");
        hit(c.type, c.amount);
        // Then until the stun is over (half a second) and a little beyond:
        // a bird that falls back onto the meadow stunned or dead is not set
        // on its feet, one that recovers on it stands up again.
        const std::string seen = runNoting(1.0);
        EXPECT_EQ(seen, c.states);
        // A flap brings a dead bird back to nothing.
        if (std::string(c.states).find("dead") != std::string::npos) {
            EventManager::instance().send(m_bird, "flapStarted", nullptr);
            tick();
            EXPECT_EQ(state(), "dead");
        }
    }
}

} // namespace
