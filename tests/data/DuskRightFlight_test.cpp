// The bird flown east by the player's keys in the dusk level, headless:
// Right held and SPACE tapped as a player flaps, from a take-off on the
// ground and from a start inside the updraft. Whatever the flaps and the
// wind do, the bird held to the east keeps its beak out of a dive and
// does not drift west.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include <string>

#include "Kestrane/bird/BirdStateMachine.h"
#include "components/box2d/Box2dBody.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "platform/MappingManager.h"
#include "utils/AngleUtils.h"
#include "data/DemoLevelFixture.h"

namespace {

using TUL::V2f;
namespace Game = TulvarGames;
using KestraneTest::componentOf;

class DuskRightFlightTest : public KestraneTest::DemoLevelFixture {
protected:
    void TearDown() override {
        for (const TUL::u32 key : {TUL::u32(TUL::Key::RIGHT), TUL::u32(TUL::Key::LEFT), TUL::u32(TUL::Key::UP), TUL::u32(TUL::Key::SPACE)})
            TUL::InputManager::instance().setKeyState(key, false);
        KestraneTest::DemoLevelFixture::TearDown();
    }
    // One frame with the key mappings read first, as the program's input
    // pass does.
    void keyFrame() {
        TUL::MappingManager::instance().update();
        frame();
    }
    // Up + SPACE, as the prompt says, then ten frames with Up still held:
    // the bird is lifted, and no key is left held but the ones held before.
    void takeOffWithUp() {
        TUL::InputManager& input = TUL::InputManager::instance();
        input.setKeyState(TUL::Key::UP, true);
        input.setKeyState(TUL::Key::SPACE, true);
        keyFrame();
        keyFrame();
        input.setKeyState(TUL::Key::SPACE, false);
        for (int i = 0; i < 10; ++i) keyFrame();
        input.setKeyState(TUL::Key::UP, false);
    }
};

// What one flight showed: the lowest the beak pointed (the body's angle,
// wrapped) and the furthest the bird went west over any second of it.
struct DuskRightFlightRecord {
    float lowestBeak = 0.0f;
    float westmostSecond = 0.0f; // the most negative x travel over one second
    std::string where;
};

TEST_F(DuskRightFlightTest, RightHeldWithFlapsKeepsTheBirdLevelAndEastbound) {
    auto* bird = componentOf<TUL::Box2dBody>(player());
    auto* machine = componentOf<Game::BirdStateMachine>(player());
    ASSERT_TRUE(bird && machine);
    TUL::InputManager& input = TUL::InputManager::instance();
    const V2f draft = node("updraft") ? node("updraft")->worldPosition() : V2f(0.0f, 0.0f);
    ASSERT_NE(nullptr, node("updraft"));

    struct Start {
        const char* name;
        bool inUpdraft;
        int flapEvery; // frames between the taps of SPACE
        int leftFirst = 0; // frames flown west (Left and flaps) before Right
        int idleFirst = 0; // frames with no key before Right
    };
    const Start starts[] = {{"a take-off, a flap every half second", false, 30},
                            {"a take-off, a flap every second", false, 60},
                            {"in the updraft, a flap every half second", true, 30},
                            {"in the updraft, a flap every second", true, 60},
                            {"in the updraft, no flap", true, 0},
                            {"in the updraft, west first", true, 30, 150},
                            {"a take-off, west first", false, 30, 150},
                            {"a take-off, west first long", false, 30, 300},
                            {"in the updraft, hanging first", true, 30, 0, 180}};
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        if (start.inUpdraft) {
            bird->teleport(draft + V2f(-60.0f, 60.0f));
            bird->setVelocity(V2f(0.0f, 0.0f));
        }
        // Up + SPACE lifts the bird; then Right alone steers it.
        input.setKeyState(TUL::Key::RIGHT, true);
        takeOffWithUp();
        if (start.leftFirst > 0) {
            input.setKeyState(TUL::Key::RIGHT, false);
            input.setKeyState(TUL::Key::LEFT, true);
            for (int i = 0; i < start.leftFirst; ++i) {
                input.setKeyState(TUL::Key::SPACE, i % 30 < 2);
                keyFrame();
            }
            input.setKeyState(TUL::Key::LEFT, false);
            input.setKeyState(TUL::Key::RIGHT, true);
        }
        if (start.idleFirst > 0) {
            input.setKeyState(TUL::Key::RIGHT, false);
            input.setKeyState(TUL::Key::SPACE, false);
            for (int i = 0; i < start.idleFirst; ++i) keyFrame();
            input.setKeyState(TUL::Key::RIGHT, true);
        }

        DuskRightFlightRecord record;
        std::vector<float> xs;
        const int frames = 8 * 60;
        for (int i = 0; i < frames; ++i) {
            const bool tap = start.flapEvery > 0 && i % start.flapEvery < 2;
            input.setKeyState(TUL::Key::SPACE, tap);
            keyFrame();
            const float angle = TUL::wrapAngle(bird->angle());
            xs.push_back(bird->position().x);
            // How far the beak points below the horizon, whichever way the
            // bird faces: level flight west is at an angle of pi, which the
            // two builds may read as +pi or -pi.
            const float beak = std::sin(angle) < 0.0f ? -std::asin(std::min(1.0f, -std::sin(angle))) : 0.0f;
            if (beak < record.lowestBeak || (std::cos(angle) < 0.0f && record.where.empty())) {
                char text[160];
                std::snprintf(text, sizeof text, "frame %d: angle %.2f rad, velocity (%.1f, %.1f), state %s", i, angle,
                              bird->velocity().x, bird->velocity().y, machine->currentStateName().c_str());
                record.where = text;
                record.lowestBeak = std::min(record.lowestBeak, beak);
            }
            if (i >= 60) record.westmostSecond = std::min(record.westmostSecond, xs[i] - xs[i - 60]);
        }
        input.setKeyState(TUL::Key::SPACE, false);
        input.setKeyState(TUL::Key::RIGHT, false);
        EXPECT_GT(record.lowestBeak, -1.2f) << "the beak went into a dive with Right held: " << record.where;
        EXPECT_GT(record.westmostSecond, -20.0f) << "the bird drifted west with Right held: " << record.where;
        // Back on the ground for the next start.
        run(2.0);
    }
}

// A bird turned on its tail (or on its beak) while it hangs in the updraft
// comes back to level flight once Right is held: the flight turns its body
// by torque, and nothing else on the bird may swallow that turn.
TEST_F(DuskRightFlightTest, RightHeldTurnsABirdHangingUprightInTheUpdraftLevel) {
    auto* bird = componentOf<TUL::Box2dBody>(player());
    auto* machine = componentOf<Game::BirdStateMachine>(player());
    ASSERT_TRUE(bird && machine);
    ASSERT_NE(nullptr, node("updraft"));
    TUL::InputManager& input = TUL::InputManager::instance();
    const V2f draft = node("updraft")->worldPosition();
    const struct {
        const char* name;
        float angle;
    } poses[] = {{"beak up", 1.5707963f}, {"beak down", -1.5707963f}};
    for (const auto& pose : poses) {
        SCOPED_TRACE(pose.name);
        bird->teleport(draft + V2f(-60.0f, 60.0f));
        bird->setVelocity(V2f(0.0f, 0.0f));
        // Up + SPACE lifts the bird into the draft, where it hangs for a
        // while with no key held.
        takeOffWithUp();
        for (int i = 0; i < 180; ++i) keyFrame();
        bird->setAngle(pose.angle);
        bird->setAngularVelocity(0.0f);
        keyFrame();
        input.setKeyState(TUL::Key::RIGHT, true);
        int levelAt = -1;
        float angle = 0.0f;
        for (int i = 0; i < 60 && levelAt < 0; ++i) {
            keyFrame();
            angle = TUL::wrapAngle(bird->angle());
            if (std::fabs(angle) < 0.5f) levelAt = i;
        }
        input.setKeyState(TUL::Key::RIGHT, false);
        EXPECT_GE(levelAt, 0) << "a second of Right left the bird at " << angle << " rad, state "
                              << machine->currentStateName().c_str();
        run(2.0);
    }
}

} // namespace
