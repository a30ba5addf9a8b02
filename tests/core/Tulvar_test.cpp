// The engine object: the order of its manager calls at start-up, in normal
// and frozen frames and at shutdown (through a recorder of its services),
// and its clocks and fixed steps (on a fake clock).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>
#include "componentsystem/UpdatePhase.h"
#include "core/EngineServices.h"
#include "core/EventManager.h"
#include "core/Symbol.h"
#include "core/Tulvar.h"
#include "core/TulvarGame.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace {

using namespace TUL;
using Log = std::vector<std::string>;

// Records every call of the engine; the tests read the order.
class Recorder : public EngineServices {
public:
#define TUL_RECORD_ENGINE_STEP(name) \
    void name() override {                 \
        log.push_back(#name);              \
        if (onStep) onStep(#name);         \
    }
    TUL_ENGINE_SERVICE_STEPS(TUL_RECORD_ENGINE_STEP)
#undef TUL_RECORD_ENGINE_STEP

    void bindEngineSettings(Tulvar&) override { log.push_back("bindEngineSettings"); }
    void initTasks(Tulvar&) override { log.push_back("initTasks"); }
    void connectWindowClosed(Tulvar&) override { log.push_back("connectWindowClosed"); }
    void initActions(Tulvar&) override { log.push_back("initActions"); }
    void updateInput(f64 frameTime) override {
        char text[64];
        std::snprintf(text, sizeof text, "input %.4f", frameTime);
        log.push_back(text);
        ++inputCalls;
        if (onInput) onInput();
    }
    void updatePhase(u32 phase) override {
        log.push_back("phase " + std::to_string(phase));
        if (onPhase) onPhase(phase);
    }
    void stepPhysics(f32 dt) override {
        log.push_back("physics");
        physicsSteps.push_back(dt);
    }
    void updateActions(f32 scaledDelta, f32 frameDelta) override {
        log.push_back("updateActions");
        actionTimes.emplace_back(scaledDelta, frameDelta);
    }
    bool isSavingDisabled() override { return savingDisabled; }

    Log log;
    std::vector<f32> physicsSteps;
    std::vector<std::pair<f32, f32>> actionTimes;
    bool savingDisabled = false;
    u32 inputCalls = 0;
    std::function<void()> onInput;
    std::function<void(u32)> onPhase;
    std::function<void(const std::string&)> onStep;
};

class RecordingGame : public TulvarGame {
public:
    explicit RecordingGame(Log& log) : log(log) {}
    void onShutdown() override { log.push_back("game.onShutdown"); }
    void setupNames() override { log.push_back("game.setupNames"); }
    void registerSymbols() override { log.push_back("game.registerSymbols"); }
    void registerTypes() override { log.push_back("game.registerTypes"); }
    LevelState* createLevelState(FixedSymbol, FixedSymbol, u64) override { return nullptr; }
    Log& log;
};

// An engine on a fake clock that starts at 100 s.
struct EngineFixture : ::testing::Test {
    void SetUp() override {
        Tulvar::running = true;
        Tulvar::exitCode = 0;
        engine.setClock([this] { return now; });
    }
    void TearDown() override { Tulvar::running = true; }

    // Advances the clock and runs one frame; returns the steps it ran.
    u32 frame(f64 seconds) {
        now += seconds;
        const u32 before = engine.stepCount();
        engine.update();
        return engine.stepCount() - before;
    }
    void startAt(f64 seconds) {
        now = seconds;
        engine.init();
        services.log.clear();
    }

    f64 now = 100.0;
    Recorder services;
    Tulvar engine{&services};
};

// The log from `from` on.
Log tail(const Log& log, std::size_t from) {
    return Log(log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
}

TEST_F(EngineFixture, InitCallsEveryManagerInOrderAndStartsGameTimeAtZero) {
    RecordingGame game(services.log);
    // The first frame's input handling ends the run; only init's part of the
    // log matters here.
    services.onInput = [] { Tulvar::quit(); };
    engine.run(&game, 0, nullptr);
    const Log expected = {
        "registerPredefinedSymbols", "registerValueTypes", "game.setupNames", "runInitCallbacks", "preInit", "openLog",
        "initConfiguration", "initStore", "initPropertyReferences", "initComponentManager", "bindRenderSettings",
        "createWindow", "initRenderManager", "printSystemInfo", "initSessionLogger", "postInit", "bindEngineSettings", "game.registerTypes",
        "game.registerSymbols", "initPhysics", "initInput", "initTasks", "initActions", "initSound", "initMusic",
        "initTextures", "initAnimations", "initFonts", "connectGamePads", "connectWindowClosed", "initBrightness",
        "initEditorGui", "initGameStates", "loadPackages", "activateMasterPackage", "resetGameStates",
        "initStatistics", "initUniqueObjects", "initSavegames", "enterDefaultState"};
    ASSERT_GE(services.log.size(), expected.size());
    EXPECT_EQ(Log(services.log.begin(), services.log.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
}

TEST(EngineRun, RunsFramesUntilQuitThenShutsDownInOrderAndReturnsZero) {
    Tulvar::running = true;
    Tulvar::exitCode = 0;
    Recorder services;
    Tulvar engine(&services);
    f64 now = 10.0;
    engine.setClock([&now] { return now; });
    RecordingGame game(services.log);
    // The window closes during the third frame's input handling.
    services.onInput = [&] {
        now += 0.01;
        if (services.inputCalls == 3) Tulvar::quit();
    };
    char arg0[] = "kestrane";
    char arg1[] = "--windowed";
    char* argv[] = {arg0, arg1, nullptr};
    EXPECT_EQ(engine.run(&game, 2, argv), 0);
    Tulvar::running = true;

    EXPECT_EQ(services.inputCalls, 3u);
    // The engine keeps copies of the arguments.
    ASSERT_EQ(engine.argumentCount(), 2);
    EXPECT_STREQ(engine.arguments()[1], "--windowed");
    EXPECT_NE(engine.arguments()[1], arg1);

    // The third frame ends right after its input update; shutdown follows
    // completely.
    std::size_t lastInput = 0;
    for (std::size_t i = 0; i < services.log.size(); ++i)
        if (services.log[i].rfind("input ", 0) == 0) lastInput = i;
    const Log afterQuit = tail(services.log, lastInput + 1);
    const Log expected = {
        "quitGameStates", "closeLog", "shutdownSessionLogger", "shutdownEditorGui", "shutdownFinder", "shutdownGameStates", "clearSound",
        "shutdownScenes", "shutdownStore", "shutdownRenderManager", "clearFonts", "clearTextures", "clearShaders",
        "clearMaterials", "clearAnimations", "clearLanguages", "clearEvents", "clearForceGrid", "closeWindow",
        "destroyRenderContext", "shutdownInput", "shutdownPhysics", "clearActions", "clearProperties", "clearPropertyReferences",
        "shutdownConfiguration", "game.onShutdown", "runShutdownCallbacks", "clearFixedSymbols",
        "shutdownComponents"};
    EXPECT_EQ(afterQuit, expected);
}

TEST(EngineRun, AFailedStartRunsNoFrameAndReturnsOne) {
    Tulvar::running = true;
    Tulvar::exitCode = 0;
    struct NoWindow : Recorder {
        void createWindow() override {
            Recorder::createWindow();
            Tulvar::quitWithFailure();
        }
    } services;
    Tulvar engine(&services);
    EXPECT_EQ(engine.run(nullptr, 0, nullptr), 1);
    Tulvar::running = true;
    Tulvar::exitCode = 0;
    EXPECT_EQ(services.inputCalls, 0u);
    EXPECT_EQ(services.log.back(), "shutdownComponents");
}

TEST_F(EngineFixture, NormalFrameRunsFixedStepsThenThePerFramePasses) {
    services.savingDisabled = true;
    engine.setDebugStageActive(true);
    startAt(100.0);
    // 0.01 s of real time: one fixed step of 1/180 s.
    frame(0.01);
    const Log expected = {
        "updateSessionLogger", "phase 1", "phase 2", "phase 4", "phase 8", "physics", "phase 16", "input 0.0100", "phase 32", "phase 64",
        "phase 128", "phase 256", "prepareRender", "phase 512", "phase 1024", "updateActions", "processNodes",
        "updateStateMachine", "phase 2048", "phase 4096", "phase 8192", "drawPhysicsDebug", "updateRenderContext", "render", "phase 32768",
        "updateSound", "updateMusic", "phase 65536", "updateEditorGui", "runStoreCallbacks", "display",
        "updateTasks"};
    EXPECT_EQ(services.log, expected);
}

TEST_F(EngineFixture, DevelopmentDrawingOnlyWithoutASaveGameUser) {
    engine.setDebugStageActive(true);
    engine.setSoundDebugActive(true);
    startAt(100.0);
    services.savingDisabled = false;
    frame(0.001);
    EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "phase 8192"), 0);
    EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "drawPhysicsDebug"), 0);
    services.savingDisabled = true;
    services.log.clear();
    frame(0.001);
    EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "phase 8192"), 1);
    EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "phase 16384"), 1);
    EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "drawPhysicsDebug"), 1);
}

TEST_F(EngineFixture, FrozenFrameOnlyRendersAndKeepsTheClocks) {
    startAt(100.0);
    frame(0.02);
    const f64 gameTime = engine.gameTime();
    const u32 steps = engine.stepCount();
    engine.setFrozen(true);
    services.log.clear();
    frame(0.5);
    const Log expected = {"updateSessionLogger", "input 0.0000", "prepareRender", "phase 512", "phase 2048",
                          "updateRenderContext", "render", "updateSound", "display"};
    EXPECT_EQ(services.log, expected);
    EXPECT_EQ(engine.gameTime(), gameTime);
    EXPECT_EQ(engine.stepCount(), steps);
}

TEST_F(EngineFixture, AQuitOrALevelChangeDuringInputEndsTheFrame) {
    startAt(100.0);
    for (bool levelChange : {true, false}) {
        services.log.clear();
        services.onInput = [&] {
            if (levelChange)
                engine.skipFrame();
            else
                Tulvar::quit();
        };
        frame(0.001);
        ASSERT_FALSE(services.log.empty());
        EXPECT_EQ(services.log.back(), "input 0.0010") << (levelChange ? "level change" : "quit");
        Tulvar::running = true;
    }
    // The next frame is a whole one again.
    services.onInput = nullptr;
    services.log.clear();
    frame(0.001);
    EXPECT_EQ(services.log.back(), "updateTasks");
}

// The log tells once when a level is on the screen: after the third frame
// presented since the level changed. A level change, whether it cuts the
// frame (during input) or comes later in it (a level's own logic), starts
// the count again; frozen frames are presented too.
TEST_F(EngineFixture, TheLogSaysOnceWhenALevelsFirstFramesArePresented) {
    enum Change { None, DuringInput, DuringLogic, DuringTasks };
    // How often the line was logged over the frames; the first frame
    // changes the level as asked.
    auto linesOver = [&](int frames, Change change) {
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < frames; ++i) {
            const Change now = i == 0 ? change : None;
            services.onInput = [&, now] {
                if (now == DuringInput) engine.skipFrame();
            };
            services.onPhase = [&, now](u32 phase) {
                if (now == DuringLogic && phase == static_cast<u32>(UpdatePhase::FrameLogic)) engine.skipFrame();
            };
            // The editor's level list changes the level in a task, after
            // the frame was presented.
            services.onStep = [&, now](const std::string& step) {
                if (now == DuringTasks && step == "updateTasks") engine.skipFrame();
            };
            frame(0.001);
        }
        services.onInput = nullptr;
        services.onPhase = nullptr;
        services.onStep = nullptr;
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string line = "First 3 frames of the level presented";
        int count = 0;
        for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++count;
        return count;
    };
    startAt(100.0);
    EXPECT_EQ(0, linesOver(2, None));
    EXPECT_EQ(1, linesOver(1, None));
    EXPECT_EQ(0, linesOver(5, None)) << "logged again without a level change";
    for (Change change : {DuringInput, DuringLogic}) {
        EXPECT_EQ(0, linesOver(3, change)) << change;
        EXPECT_EQ(1, linesOver(1, None)) << change;
    }
    // Changed at the end of a frame: the three frames after it show it.
    EXPECT_EQ(0, linesOver(3, DuringTasks));
    EXPECT_EQ(1, linesOver(1, None)) << "tasks";
    EXPECT_EQ(0, linesOver(1, DuringInput));
    engine.setFrozen(true);
    EXPECT_EQ(1, linesOver(3, None)) << "frozen frames";
    engine.setFrozen(false);
}

TEST_F(EngineFixture, SteadyFramesOfOneFiftiethRunThreeOrFourStepsAveragingThreePointSix) {
    startAt(100.0);
    const u32 frames = 500;
    u32 threes = 0, fours = 0;
    for (u32 i = 0; i < frames; ++i) {
        const u32 steps = frame(0.02);
        ASSERT_TRUE(steps == 3 || steps == 4) << "frame " << i << " ran " << steps;
        (steps == 3 ? threes : fours)++;
        ASSERT_GE(engine.stepAlpha(), 0.0);
        ASSERT_LT(engine.stepAlpha(), 1.0);
    }
    // Steps and the remainder add up to 180 per second of real time.
    EXPECT_NEAR(engine.stepCount() + engine.stepAlpha(), 3.6 * frames, 1e-6);
    EXPECT_EQ(threes * 3 + fours * 4, engine.stepCount());
    EXPECT_NEAR(engine.gameTime(), 0.02 * frames, 1e-9);
    EXPECT_NEAR(engine.fps(), 50.0f, 1e-3f);
    // Each step is 1/180 s long.
    for (f32 dt : services.physicsSteps) ASSERT_EQ(dt, static_cast<f32>(1.0 / 180.0));
}

TEST_F(EngineFixture, ALongFrameAdvancesAtMostOneTwentiethAndLosesTheRest) {
    startAt(100.0);
    const f64 lostBefore = engine.lostTime();
    EXPECT_EQ(frame(0.2), 9u);
    EXPECT_NEAR(engine.gameTime(), 0.05, 1e-7);
    EXPECT_NEAR(engine.lostTime() - lostBefore, 0.15, 1e-7);
    EXPECT_NEAR(engine.frameDelta(), 0.2, 1e-12);
    // The frames per second count the whole 0.2 s.
    EXPECT_FLOAT_EQ(engine.fps(), 60.0f / 0.2f);
    EXPECT_NEAR(engine.timeSinceStart(), 0.2, 1e-12);
}

TEST_F(EngineFixture, HalfTimeScaleHalvesEachStepButKeepsTheStepCount) {
    startAt(100.0);
    engine.setTimeScale(0.5f);
    const f64 lostBefore = engine.lostTime();
    services.physicsSteps.clear();
    u32 total = 0;
    for (int i = 0; i < 50; ++i) total += frame(0.02);
    EXPECT_NEAR(total + engine.stepAlpha(), 3.6 * 50, 1e-6);
    ASSERT_FALSE(services.physicsSteps.empty());
    for (f32 dt : services.physicsSteps) ASSERT_EQ(dt, static_cast<f32>(0.5 / 180.0));
    // Half of each capped frame time is lost.
    EXPECT_NEAR(engine.lostTime() - lostBefore, 0.5, 1e-9);
    EXPECT_NEAR(engine.gameTime(), 0.5, 1e-9);
    EXPECT_NEAR(engine.scaledDelta(), 0.01, 1e-12);
}

TEST_F(EngineFixture, OneFrameTimeScaleLimitTakesTheSmallestFactorForOneFrame) {
    startAt(100.0);
    engine.setTimeScale(2.0f);
    engine.limitFrameTimeScale(0.25f);
    engine.limitFrameTimeScale(0.5f);
    frame(0.01);
    EXPECT_DOUBLE_EQ(engine.effectiveTimeScale(), 0.5);
    EXPECT_FLOAT_EQ(services.actionTimes.back().first, 0.005f);
    frame(0.01);
    EXPECT_DOUBLE_EQ(engine.effectiveTimeScale(), 2.0);
    // Neither a NaN nor a negative factor changes anything; 0 stops the
    // frame. The negative one is said once, until the record of reports is
    // cleared.
    engine.limitFrameTimeScale(std::nanf(""));
    EXPECT_EQ(engine.frameTimeScaleLimit(), FLT_MAX);
    // Nor does one past what the game clock can take: said once the same way.
    const struct {
        f32 first, second;
        const char* said;
        const char* unsaid;
    } ignored[] = {
        {-3.0f, -1.0f, "-3", "-1"},
        {1e30f, 2e30f, "1e+30", "2e+30"},
        {std::nextafter(Tulvar::maxTimeScaleFactor, INFINITY), 1e38f, "above 1.31072e+06", "1e+38"},
    };
    for (const auto& c : ignored)
        for (int record = 0; record < 2; ++record) {
            SCOPED_TRACE(std::string(c.said) + " record " + std::to_string(record));
            EventManager::instance().clear();
            testing::internal::CaptureStderr();
            engine.limitFrameTimeScale(c.first);
            engine.limitFrameTimeScale(c.second);
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_EQ(said.find(c.unsaid), std::string::npos) << said;
            EXPECT_EQ(engine.frameTimeScaleLimit(), FLT_MAX);
        }
    // The largest factor the clock takes is a limit like any other.
    engine.limitFrameTimeScale(Tulvar::maxTimeScaleFactor);
    EXPECT_EQ(engine.frameTimeScaleLimit(), Tulvar::maxTimeScaleFactor);
    engine.clearFrameTimeScaleLimit();
    EXPECT_EQ(engine.frameTimeScaleLimit(), FLT_MAX);
    frame(0.01);
    EXPECT_DOUBLE_EQ(engine.effectiveTimeScale(), 2.0);
    engine.limitFrameTimeScale(0.0f);
    frame(0.01);
    EXPECT_DOUBLE_EQ(engine.effectiveTimeScale(), 0.0);
}

// A scale that falls between frames leaves the rest of one of its longer
// steps to be run in shorter ones. A dash's build-up (a tenth after full
// speed) owes ten more, which the next frame runs; the rest of a step a
// million times longer is more than a frame can catch up: it runs its bound
// of sixty, drops the rest with one line and plays on at its own pace.
TEST_F(EngineFixture, StepsOwedByALargerScaleRunAtMostSixtyAFrameAndTheRestIsDroppedWithALine) {
    const struct {
        f32 before, after;
        u32 mostSteps;
        bool dropped;
    } cases[] = {
        {1.0f, 0.1f, 19, false},
        {5.0f, 0.1f, 59, false},
        {1e6f, 1.0f, 60, true},
        {Tulvar::maxTimeScaleFactor, 1e-3f, 60, true},
        {1.0f, 1e-30f, 60, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.after));
        EventManager::instance().clear();
        startAt(100.0);
        u32 most = 0;
        testing::internal::CaptureStderr();
        // Frames of changing lengths at the larger scale leave some of a
        // step behind, then long frames at the smaller one.
        for (int i = 0; i < 20; ++i) {
            engine.limitFrameTimeScale(c.before);
            frame(0.02 + 0.0011 * i);
        }
        for (int i = 0; i < 20; ++i) {
            engine.limitFrameTimeScale(c.after);
            most = std::max(most, frame(0.05));
            ASSERT_GE(engine.stepAlpha(), 0.0);
            ASSERT_LT(engine.stepAlpha(), 1.0);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_LE(most, c.mostSteps);
        if (c.dropped) {
            EXPECT_EQ(most, 60u);
            // One line, whatever the frames after it owe.
            const std::size_t line = said.find("fixed steps, more than the 60 it runs");
            EXPECT_NE(line, std::string::npos) << said;
            EXPECT_EQ(said.find("fixed steps", line + 1), std::string::npos) << said;
            // After the drop the frames run their own steps only.
            EXPECT_LE(frame(0.02), 4u);
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

TEST_F(EngineFixture, PausingStopsGameTimeButKeepsTheAccumulator) {
    startAt(100.0);
    frame(0.02);
    frame(0.02);
    const f64 accumulator = engine.accumulator();
    const f64 gameTime = engine.gameTime();
    const u32 steps = engine.stepCount();
    ASSERT_GT(accumulator, 0.0);

    engine.setPaused(true);
    services.log.clear();
    for (int i = 0; i < 10; ++i) frame(0.02);
    EXPECT_EQ(engine.accumulator(), accumulator);
    EXPECT_EQ(engine.stepCount(), steps);
    EXPECT_NEAR(engine.gameTime(), gameTime, 1e-12);
    // The per-frame passes and rendering go on.
    EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "phase 32"), 10);
    EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "render"), 10);

    engine.setPaused(false);
    frame(0.02);
    // The carried remainder joins the next frame: 0.02 s plus what was kept.
    EXPECT_NEAR((engine.stepCount() - steps) + engine.stepAlpha(), 3.6 + accumulator * 180.0, 1e-6);
}

TEST_F(EngineFixture, FrozenTimeIsExcludedAndTheNextFrameTakesAtMostOneSixtieth) {
    startAt(100.0);
    frame(1.0 / 60.0);
    const f64 gameTime = engine.gameTime();
    const f64 sinceStart = engine.timeSinceStart();
    engine.setFrozen(true);
    for (int i = 0; i < 10; ++i) frame(1.0);
    engine.setFrozen(false);
    EXPECT_NEAR(engine.frozenTime(), 10.0, 1e-9);
    services.log.clear();
    frame(0.5);
    EXPECT_NEAR(engine.frameDelta(), static_cast<f64>(1.0f / 60.0f), 1e-12);
    EXPECT_NEAR(engine.gameTime() - gameTime, static_cast<f64>(1.0f / 60.0f), 1e-9);
    EXPECT_NEAR(engine.timeSinceStart() - sinceStart, 0.5, 1e-9);
    // The second normal frame is not limited.
    frame(0.04);
    EXPECT_NEAR(engine.frameDelta(), 0.04, 1e-9);
}

TEST_F(EngineFixture, FreezingPausesAndResumesSound) {
    startAt(100.0);
    engine.setFrozen(true);
    engine.setFrozen(true);
    engine.setFrozen(false);
    EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "pauseSound"), 1);
    EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "resumeSound"), 1);
}

TEST_F(EngineFixture, NegativeFrameTimeCountsAsZero) {
    startAt(100.0);
    frame(0.02);
    const f64 gameTime = engine.gameTime();
    frame(-5.0);
    EXPECT_EQ(engine.frameDelta(), 0.0);
    EXPECT_NEAR(engine.gameTime(), gameTime, 1e-9);
}

// Pausing and freezing each announce a change, and only a change, through
// their own named event with the engine as payload.
TEST_F(EngineFixture, PauseAndFreezeToggleEventsAreSentOnlyOnAChange) {
    struct Counter {
        int calls = 0;
        void* payload = nullptr;
        void onToggle(void* p) {
            ++calls;
            payload = p;
        }
    };
    const struct {
        const char* event;
        void (Tulvar::*set)(bool);
    } cases[] = {{"pauseToggled", &Tulvar::setPaused}, {"frozenToggled", &Tulvar::setFrozen}};
    for (const auto& c : cases) {
        Counter counter, other;
        Event* event = EventManager::instance().getEvent(Symbol(c.event));
        ASSERT_NE(event, nullptr) << c.event;
        event->connect<Counter, &Counter::onToggle>(&counter);
        // The other case's event hears nothing of this one.
        Event* otherEvent = EventManager::instance().getEvent(Symbol(c.set == &Tulvar::setPaused ? "frozenToggled"
                                                                                                 : "pauseToggled"));
        otherEvent->connect<Counter, &Counter::onToggle>(&other);
        (engine.*c.set)(true);
        (engine.*c.set)(true);
        EXPECT_EQ(counter.calls, 1) << c.event;
        EXPECT_EQ(counter.payload, &engine) << c.event;
        (engine.*c.set)(false);
        EXPECT_EQ(counter.calls, 2) << c.event;
        EXPECT_EQ(other.calls, 0) << c.event;
        event->disconnect(&counter);
        otherEvent->disconnect(&other);
    }
}

struct SecondCounter : SecondListener {
    std::vector<std::pair<f64, f32>> calls;
    const Tulvar* engine = nullptr;
    void onSeconds(f32 seconds) override { calls.emplace_back(engine->timeSinceStart(), seconds); }
};

TEST_F(EngineFixture, FirstSecondListenerCallComesAtSixWholeSeconds) {
    startAt(100.0);
    SecondCounter counter;
    counter.engine = &engine;
    engine.addSecondListener(&counter);
    for (int i = 0; i < 40; ++i) frame(0.25);
    engine.removeSecondListener(&counter);
    ASSERT_EQ(counter.calls.size(), 5u);  // at 6, 7, 8, 9 and 10 s
    EXPECT_NEAR(counter.calls[0].first, 6.0, 1e-9);
    EXPECT_EQ(counter.calls[0].second, 1.0f);
    // A long gap reports all its seconds at once.
    counter.calls.clear();
    engine.addSecondListener(&counter);
    frame(3.0);
    ASSERT_EQ(counter.calls.size(), 1u);
    EXPECT_EQ(counter.calls[0].second, 3.0f);
    engine.removeSecondListener(&counter);
}

TEST_F(EngineFixture, WithoutListenersTheWholeSecondsStillAdvance) {
    startAt(100.0);
    EXPECT_EQ(engine.lastWholeSecond(), 5u);
    for (int i = 0; i < 30; ++i) frame(0.25);
    EXPECT_EQ(engine.lastWholeSecond(), 7u);
}

TEST(EngineTimeScale, NegativeIsStoredAsZeroAndNonFiniteIsRefused) {
    Tulvar engine(nullptr);
    struct Case {
        f32 value;
        f32 stored;
    };
    engine.setTimeScale(0.75f);
    const Case cases[] = {{-1.0f, 0.0f},
                          {std::nanf(""), 0.0f},
                          {1.5f, 1.5f},
                          {INFINITY, 1.5f},
                          {-INFINITY, 1.5f},
                          {std::nanf(""), 1.5f},
                          {0.0f, 0.0f}};
    for (const Case& c : cases) {
        engine.setTimeScale(c.value);
        EXPECT_EQ(engine.timeScale(), c.stored) << "after " << c.value;
    }
}

TEST(EngineProperties, EngineSettingsAreReflected) {
    Tulvar::registerProperties();
    Tulvar engine(nullptr);
    PropertyManager& pm = PropertyManager::instance();
    const PropertyBase* timeScale = pm.findProperty("Tulvar", "timeScale");
    const PropertyBase* debugStage = pm.findProperty("Tulvar", "debugStageActive");
    ASSERT_NE(timeScale, nullptr);
    ASSERT_NE(debugStage, nullptr);
    // What the editor and the definition writers read of each: the hint as
    // registered (the read-only mark once), the flags, the value type and
    // whether a fresh engine holds the default.
    const struct {
        const char* name;
        u32 typeCode;
        const char* hint;
        bool serialisable;
        bool readOnly;
        bool freshIsDefault;
    } expected[] = {
        {"timeScale", ValueType::F32, "step=0.005 min=0 ", true, false, true},
        {"currentTime", ValueType::F32, " readonly=true ", false, true, false},
        {"fps", ValueType::F32, " readonly=true ", false, true, false},
        {"debugStageActive", ValueType::Bool, "", true, false, true},
    };
    for (const auto& e : expected) {
        const PropertyBase* property = pm.findProperty("Tulvar", e.name);
        ASSERT_NE(property, nullptr) << e.name;
        EXPECT_EQ(property->typeCode, e.typeCode) << e.name;
        EXPECT_EQ(property->hint, e.hint) << e.name;
        EXPECT_EQ(property->serialisable, e.serialisable) << e.name;
        EXPECT_EQ(property->readOnly, e.readOnly) << e.name;
        if (e.freshIsDefault) {
            EXPECT_TRUE(property->isDefault(&engine)) << e.name;
        }
    }
    timeScale->fromText(&engine, "0.5");
    EXPECT_EQ(engine.timeScale(), 0.5f);
    timeScale->fromText(&engine, "nan");
    EXPECT_EQ(engine.timeScale(), 0.5f);
    debugStage->fromText(&engine, "true");
    EXPECT_TRUE(engine.debugStageActive());
    std::string text;
    timeScale->toText(&engine, text);
    EXPECT_EQ(text, "0.5");
}

} // namespace
