// The player's bird in the dusk level, loaded from the game's own data/ and
// stepped by the engine's frame loop, driven by key events as the window
// hands them over: each frame the window's events go through the event
// pump (which also drives the keyboard's stand-in game pad), then the key
// mappings are read and the frame runs, as in the program. Keys a player
// presses together arrive in the same frame.
#include <gtest/gtest.h>

#include <SFML/Window/Event.hpp>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>

#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/hud/FlapButtonHUD.h"
#include "Kestrane/environment/Grabable.h"
#include "components/box2d/Box2dBody.h"
#include "components/rendering/RenderBase2D.h"
#include "components/ui/LocalizedLabel.h"
#include "core/Node.h"
#include "core/gameManagement/GameStateManager.h"
#include "platform/GamePadEmulator.h"
#include "platform/InputManager.h"
#include "platform/MappingManager.h"
#include "platform/SFML/WindowEventPump.h"
#include "data/DemoLevelFixture.h"

namespace {

using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
namespace Game = TulvarGames;

template <class C> C* birdKeysComponent(Node* node) {
    if (!node) return nullptr;
    return static_cast<C*>(
        node->findComponent(static_cast<TUL::u16>(C::s_componentType.id), true, Symbol(), false, false));
}

// The window as the pump reads it: the events the test queued.
class BirdKeysWindow : public TUL::WindowEventSource {
public:
    std::deque<sf::Event> events;
    bool pollEvent(sf::Event& event) override {
        if (events.empty()) return false;
        event = events.front();
        events.pop_front();
        return true;
    }
    TUL::u32 clientHeight() const override { return 720; }
    void setHasFocus(bool) override {}
};

class DemoBirdKeysTest : public KestraneTest::DemoLevelFixture {
protected:
    void SetUp() override {
        KestraneTest::DemoLevelFixture::SetUp();
        TUL::GamePadEmulator::instance().setDefaultMapping();
        machine = birdKeysComponent<Game::BirdStateMachine>(player());
        body = birdKeysComponent<TUL::Box2dBody>(player());
        grabber = birdKeysComponent<Game::Grabber>(player());
        ASSERT_TRUE(machine && body && grabber);
    }
    void TearDown() override {
        for (sf::Keyboard::Key held : {sf::Keyboard::Up, sf::Keyboard::Down, sf::Keyboard::Left, sf::Keyboard::Right,
                                       sf::Keyboard::Space, sf::Keyboard::Q})
            queue(held, false);
        pump.pump();
        TUL::GamePadEmulator::instance().detach();
        TUL::InputManager::instance().releaseAllKeys();
        KestraneTest::DemoLevelFixture::TearDown();
    }

    void queue(sf::Keyboard::Key code, bool down) {
        sf::Event event{};
        event.type = down ? sf::Event::KeyPressed : sf::Event::KeyReleased;
        event.key.code = code;
        window.events.push_back(event);
    }
    // The keys go down (or up) together, before the next frame.
    void press(std::initializer_list<sf::Keyboard::Key> codes) {
        for (sf::Keyboard::Key code : codes) queue(code, true);
    }
    void release(std::initializer_list<sf::Keyboard::Key> codes) {
        for (sf::Keyboard::Key code : codes) queue(code, false);
    }
    // One frame of the program: the window's events, the mappings, the frame.
    // `beforeMappings` runs once the events are in, before the mappings
    // are read.
    void keyFrame(const std::function<void()>& beforeMappings = nullptr) {
        pump.pump();
        if (beforeMappings) beforeMappings();
        TUL::MappingManager::instance().update();
        frame();
    }
    void keyFrames(int count) {
        for (int i = 0; i < count; ++i) keyFrame();
    }

    std::string state() const { return machine->currentStateName().c_str(); }
    // The bird put down there and left to stand; whether it stood.
    bool standAt(V2f at) {
        body->teleport(at);
        body->setVelocity(V2f(0.0f, 0.0f));
        return runUntil([&] { return state() == "landed"; }, 4.0);
    }
    // Open ground east of the lone shard, under the coins: nothing there can
    // be grabbed and nothing stands in the way of a take-off.
    static V2f openGround() { return node("shard2")->worldPosition() + V2f(100.0f, 30.0f); }

    BirdKeysWindow window;
    TUL::WindowEventPump pump{window, TUL::InputManager::instance()};
    Game::BirdStateMachine* machine = nullptr;
    TUL::Box2dBody* body = nullptr;
    Game::Grabber* grabber = nullptr;
};

// An arrow and Space pressed together on the ground: the flap takes the bird
// off, whichever way the arrow points, and steers it that way. Up lifts it
// straight; the side arrows lift it too, and carry it their way.
TEST_F(DemoBirdKeysTest, AnArrowAndSpaceTogetherLiftTheStandingBirdTheArrowsWay) {
    struct Case {
        const char* arrow;
        sf::Keyboard::Key key;
        float side;  // -1 west, 0 either, 1 east
    };
    const Case cases[] = {{"Up", sf::Keyboard::Up, 0.0f},
                          {"Right", sf::Keyboard::Right, 1.0f},
                          {"Left", sf::Keyboard::Left, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrow);
        ASSERT_TRUE(standAt(openGround())) << "the bird never stood: " << state();
        const V2f from = body->position();
        press({c.key, sf::Keyboard::Space});
        float highest = from.y;
        for (int i = 0; i < 45; ++i) {
            if (i == 6) release({sf::Keyboard::Space});
            keyFrame();
            highest = std::max(highest, body->position().y);
        }
        release({c.key});
        keyFrame();
        EXPECT_GT(highest - from.y, 30.0f) << "the flap did not lift the bird; it is " << state();
        if (c.side != 0.0f) {
            EXPECT_GT((body->position().x - from.x) * c.side, 5.0f) << "not carried the arrow's way";
        }
    }
}

// Flying west the bird shows upright and faces west: its own up (crest,
// the side away from its feet) points up on the screen and its beak west;
// flying east again it faces east, upright.
TEST_F(DemoBirdKeysTest, FlyingWestTheBirdShowsUprightAndFacesWest) {
    ASSERT_TRUE(standAt(openGround())) << "the bird never stood: " << state();
    // Up into the open air first.
    press({sf::Keyboard::Up});
    for (int flap = 0; flap < 3; ++flap) {
        press({sf::Keyboard::Space});
        keyFrames(4);
        release({sf::Keyboard::Space});
        keyFrames(20);
    }
    release({sf::Keyboard::Up});
    struct Leg {
        const char* way;
        sf::Keyboard::Key key;
        float beak;
    };
    for (const Leg leg : {Leg{"west", sf::Keyboard::Left, -1.0f}, Leg{"east", sf::Keyboard::Right, 1.0f}}) {
        SCOPED_TRACE(leg.way);
        press({leg.key});
        // Flaps along, as a player keeps a bird up, until the bird's body
        // has pointed the arrow's way (within 45 degrees) for a quarter of a
        // second: it turns round first, and the mirroring takes its time.
        int along = 0;
        const auto pointsAlong = [&] {
            const float a = body->angle();
            return std::cos(a) * leg.beak > std::cos(0.25f * 3.14159265f);
        };
        for (int flap = 0; flap < 12 && along < 15; ++flap) {
            press({sf::Keyboard::Space});
            for (int i = 0; i < 20 && along < 15; ++i) {
                if (i == 4) release({sf::Keyboard::Space});
                keyFrame();
                along = pointsAlong() && body->velocity().x * leg.beak > 0.0f ? along + 1 : 0;
            }
            release({sf::Keyboard::Space});
        }
        ASSERT_GE(along, 15) << "the bird never flew " << leg.way << "; " << state();
        Node* bird = player();
        const V2f middle = bird->localToWorld(V2f(0.0f, 0.0f));
        const V2f beak = bird->localToWorld(V2f(10.0f, 0.0f)) - middle;
        const V2f crest = bird->localToWorld(V2f(0.0f, 10.0f)) - middle;
        EXPECT_GT(beak.x * leg.beak, 5.0f) << "the beak points " << beak.x << ", " << beak.y << "; " << state();
        EXPECT_GT(crest.y, 5.0f) << "the crest points " << crest.x << ", " << crest.y << "; " << state();
        release({leg.key});
    }
}

// The flap prompt asks for a few flaps; once the player has flapped them,
// the prompt made again with the next level, or with the same level
// started again (as after a death), stays away.
TEST_F(DemoBirdKeysTest, TheFlapPromptStaysAwayOnceThePlayerHasFlapped) {
    const auto prompt = [] {
        return birdKeysComponent<Game::FlapButtonHUD>(node("modeHUD.HUD.flapPrompt"));
    };
    ASSERT_NE(nullptr, prompt());
    ASSERT_TRUE(standAt(openGround())) << "the bird never stood: " << state();
    press({sf::Keyboard::Up});
    for (int flap = 0; flap < prompt()->playerFlapsNeeded && !prompt()->done(); ++flap) {
        press({sf::Keyboard::Space});
        keyFrames(4);
        release({sf::Keyboard::Space});
        keyFrames(20);
    }
    release({sf::Keyboard::Up});
    keyFrame();
    ASSERT_TRUE(prompt()->done()) << "the prompt still asks after " << prompt()->flapCount() << " flaps";
    for (const char* next : {"demo", "dusk"}) {
        SCOPED_TRACE(next);
        TUL::GameStateManager::instance().requestLevel(Symbol("Singleplayer"), Symbol(next));
        ASSERT_TRUE(runUntil([&] { return level() == std::string("Singleplayer.") + next && prompt(); }, 10.0))
            << "the level never started: " << level();
        auto* box = birdKeysComponent<TUL::RenderBase2D>(node("modeHUD.HUD.flapPrompt"));
        ASSERT_NE(nullptr, box);
        // A whole blink of the prompt, and more.
        for (int i = 0; i < 90; ++i) {
            keyFrame();
            ASSERT_EQ(0.0f, box->alpha()) << "the prompt is back, frame " << i;
        }
    }
}

// Q beside the lone shard, as a player uses it: a tap seizes the shard (in
// the frames the key is down) and lets it go with the key, a held Q keeps
// it; so the controls page says that the grab key is held.
TEST_F(DemoBirdKeysTest, ATapOfQSeizesTheShardAndTheControlsPageSaysTheKeyIsHeld) {
    Node* shard = node("shard2");
    auto* shardBody = birdKeysComponent<TUL::Box2dBody>(shard);
    ASSERT_TRUE(shard && shardBody);
    ASSERT_TRUE(runUntil([&] {
        const V2f v = shardBody->velocity();
        return v.x * v.x + v.y * v.y < 1.0f;
    }, 5.0)) << "the shard never came to rest";
    ASSERT_TRUE(standAt(shard->worldPosition() + V2f(-34.0f, 30.0f))) << "the bird never stood: " << state();
    press({sf::Keyboard::Q});
    bool seized = false;
    for (int i = 0; i < 6; ++i) {
        keyFrame();
        seized = seized || (grabber->isGrabbing() && grabber->heldGrabable() &&
                            grabber->heldGrabable()->getNode() == shard);
    }
    release({sf::Keyboard::Q});
    keyFrames(2);
    EXPECT_TRUE(seized) << "a tap of Q took nothing; the bird is " << state();
    EXPECT_FALSE(grabber->isGrabbing()) << "the shard is still held with Q up";

    auto* caption = birdKeysComponent<TUL::LocalizedLabel>(node("controlsMenu.caption_grab"));
    ASSERT_NE(nullptr, caption);
    std::string said = caption->text();
    std::transform(said.begin(), said.end(), said.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(std::string::npos, said.find("hold")) << "the controls page says \"" << caption->text()
                                                    << "\", not that the grab key is held";
}

// Beside the lone shard (west of it, the bird's body clear of it), the bird
// standing: Q pressed with Up and Space, as a player presses them together
// (in one frame, or a frame or two apart either way), takes the shard off
// the ground with the bird. The flap and the grab each change the bird's
// state in the frame of their press, so the other key comes as the state
// changes. Space is tapped, Q and Up held on. Pressed in one frame, the two
// reach the bird one after the other, in the order the mappings are read:
// both orders are played (the pilot is told in that order as the frame's
// keys come in, and the mappings then find nothing new).
struct GrabWithFlap {
    int qAfterFlap;
    bool grabFirst;  // in one frame: the grab reaches the bird first
};

void PrintTo(const GrabWithFlap& timing, std::ostream* out) {
    *out << "Q " << timing.qAfterFlap << " frames after the flap" << (timing.grabFirst ? ", the grab first" : "");
}

class DemoBirdGrabWithFlapTest : public DemoBirdKeysTest, public ::testing::WithParamInterface<GrabWithFlap> {};

TEST_P(DemoBirdGrabWithFlapTest, GrabUpAndFlapTogetherTakeTheShardBesideTheBird) {
    const GrabWithFlap timing = GetParam();
    Node* shard = node("shard2");
    auto* shardBody = birdKeysComponent<TUL::Box2dBody>(shard);
    auto* pilot = birdKeysComponent<Game::Pilot>(player());
    ASSERT_TRUE(shard && shardBody && pilot);
    ASSERT_TRUE(runUntil([&] {
        const V2f v = shardBody->velocity();
        return v.x * v.x + v.y * v.y < 1.0f;
    }, 5.0)) << "the shard never came to rest";
    ASSERT_TRUE(standAt(shard->worldPosition() + V2f(-34.0f, 30.0f))) << "the bird never stood: " << state();
    ASSERT_GT(shard->worldPosition().x - body->position().x, 28.0f) << "the bird stands on the shard";
    const float from = shard->worldPosition().y;
    float highest = from;
    for (int i = 0; i < 60; ++i) {
        if (i == 2 + timing.qAfterFlap) press({sf::Keyboard::Q});
        if (i == 2) press({sf::Keyboard::Up, sf::Keyboard::Space});
        if (i == 8) release({sf::Keyboard::Space});
        std::function<void()> inOrder;
        if (i == 2 && timing.qAfterFlap == 0) {
            inOrder = timing.grabFirst ? std::function<void()>([&] {
                pilot->setGrabbing(true);
                pilot->setFlapping(true);
            })
                                       : std::function<void()>([&] {
                                             pilot->setFlapping(true);
                                             pilot->setGrabbing(true);
                                         });
        }
        keyFrame(inOrder);
        highest = std::max(highest, shard->worldPosition().y);
    }
    EXPECT_TRUE(grabber->isGrabbing()) << "the bird took nothing; it is " << state();
    EXPECT_EQ(shard, grabber->heldGrabable() ? grabber->heldGrabable()->getNode() : nullptr);
    EXPECT_GT(highest, from + 20.0f) << "the shard never left the ground: " << state();
}

INSTANTIATE_TEST_SUITE_P(QFramesAfterTheFlap, DemoBirdGrabWithFlapTest,
                         ::testing::Values(GrabWithFlap{-2, false}, GrabWithFlap{-1, false}, GrabWithFlap{0, false},
                                           GrabWithFlap{0, true}, GrabWithFlap{1, false}, GrabWithFlap{2, false}));

} // namespace
