#pragma once
// The engine object: one per process. It starts every manager in a fixed
// order, runs frames while the process-wide running flag is set, and tears
// the managers down in a fixed order. It owns the game clock: real time,
// frozen time, time lost to scaling and capping, the time scale with its
// one-frame limit, the accumulator of fixed simulation steps of
// timeScale/180 s, the ring of the last 60 frame times with the frames per
// second, and the paused and frozen states.
//
// Game time (currentTime) is the clock without the frozen intervals and
// without lost time: a frame advances it by at most 0.05 s, times the
// frame's time scale. Fixed steps (update phases 1, 2, 4, 8, the physics
// step and phase 16) run 180 times per second of capped real time, each
// timeScale/180 s long; the per-frame phases run once per frame.
//
// Main thread only.
#include <cfloat>
#include <functional>
#include <string>
#include <vector>
#include "core/Types.h"

namespace TUL {

class EngineServices;
class TulvarGame;

// Called about once per second of real time (frozen time excluded).
class SecondListener {
public:
    virtual ~SecondListener() = default;
    // Whole seconds elapsed since the previous call.
    virtual void onSeconds(f32 seconds) = 0;
};

class Tulvar {
public:
    // The engine's clock in seconds.
    using Clock = std::function<f64()>;

    // Cleared by quit(); the frame loop runs while it is set.
    static bool running;
    // What run returns.
    static i32 exitCode;

    // The engine object of the program (real managers, platform clock),
    // created on first use and never deleted.
    static Tulvar& instance();

    // An engine object that makes its manager calls through `services`
    // (not owned; null: the real managers).
    explicit Tulvar(EngineServices* services = nullptr);
    Tulvar(const Tulvar&) = delete;
    Tulvar& operator=(const Tulvar&) = delete;

    // Keeps copies of the arguments and the game object, runs init, frames
    // while running is set, and shutdown. Returns 0, or 1 after
    // quitWithFailure.
    i32 run(TulvarGame* game, i32 argc, char** argv);
    void init();
    // One frame: a frozen frame while frozen, else a normal one.
    void update();
    void shutdown();
    // Ends the loop after the current frame.
    static void quit();
    // As quit, for a start-up that failed (no window): run returns 1.
    static void quitWithFailure();

    // Replaces the clock (tests); an empty function restores the platform's.
    void setClock(Clock clock);
    f64 clockNow() const;

    // ---- Time scale ----------------------------------------------------------
    // Values below 0 are stored as 0; values that are not finite are refused
    // (the scale keeps its value), since one would poison every clock.
    void setTimeScale(f32 scale);
    f32 timeScale() const { return m_timeScale; }
    // The next normal frame runs at most at factor x timeScale; several calls
    // in one frame: the smallest factor wins, for that frame only. A NaN is
    // ignored; a factor below 0 or above maxTimeScaleFactor is ignored with
    // a line.
    void limitFrameTimeScale(f32 factor);
    // The largest time-scale factor the clocks can take. The game clock that
    // tasks, timers and actions read is an f32: up to 65536 s it still
    // tells one fixed step of 1/180 s from the next, past that steps at the
    // normal pace stop moving it. One longest frame (0.05 s) at a larger
    // factor carries it past that point at once, for the rest of the run.
    static constexpr f32 maxTimeScaleFactor = 65536.0f / 0.05f;
    f32 frameTimeScaleLimit() const { return m_frameTimeScaleLimit; }
    // Drops a limit no frame has used yet (tests give the engine back clean).
    void clearFrameTimeScaleLimit() { m_frameTimeScaleLimit = FLT_MAX; }

    // ---- Clocks ------------------------------------------------------------
    // Game time as f32 (the "currentTime" property).
    f32 currentTime() const { return static_cast<f32>(m_gameTime); }
    f64 gameTime() const { return m_gameTime; }
    f64 timeSinceStart() const { return m_timeSinceStart; }
    f64 lostTime() const { return m_lostTime; }
    f64 frozenTime() const { return m_frozenTime; }
    f64 startTime() const { return m_startTime; }
    f64 frameDelta() const { return m_frameDelta; }
    f64 scaledDelta() const { return m_scaledDelta; }
    f64 stepTime() const { return m_stepTime; }
    f64 stepAlpha() const { return m_stepAlpha; }
    f64 accumulator() const { return m_accumulator; }
    f64 effectiveTimeScale() const { return m_effectiveTimeScale; }
    u32 stepCount() const { return m_stepCount; }
    u32 lastWholeSecond() const { return m_lastWholeSecond; }
    f32 fps() const { return m_fps; }
    // Puts a frame time into the ring of the last 60 and updates fps.
    void recordFrameTime(f32 seconds);

    // ---- States --------------------------------------------------------------
    // Sends "pauseToggled" (payload: the engine object) when the state changes.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    // The flag itself, for the editor's events that carry it as payload.
    bool* pausedFlag() { return &m_paused; }
    // Frozen frames only render; the frozen interval is taken out of every
    // engine time. Sends "frozenToggled" when the state changes.
    void setFrozen(bool frozen);
    bool isFrozen() const { return m_frozen; }
    // A level change during this frame's input handling: the frame ends
    // after the input update. Wherever it comes from (the editor's level
    // list changes the level from the last frame's tasks), the count of the
    // new level's first frames starts again.
    void skipFrame() {
        m_frameCut = true;
        m_framesSinceLevelChange = 0;
    }
    bool frameCut() const { return m_frameCut; }
    bool isSavingDisabled();

    bool debugStageActive() const { return m_debugStageActive; }
    void setDebugStageActive(bool active) { m_debugStageActive = active; }
    bool soundDebugActive() const { return m_soundDebugActive; }
    void setSoundDebugActive(bool active) { m_soundDebugActive = active; }

    // Listeners are not owned; each is called at most once per call.
    void addSecondListener(SecondListener* listener);
    void removeSecondListener(SecondListener* listener);

    TulvarGame* game() const { return m_game; }
    i32 argumentCount() const { return m_argc; }
    char** arguments() { return m_argv; }

    // Registers "Tulvar.timeScale", "currentTime", "fps" and
    // "debugStageActive" with the property manager (once).
    static void registerProperties();

private:
    void frozenFrame();
    void normalFrame();
    // Counts the frames shown since the last level change; logs when the
    // level is on the screen.
    void framePresented();
    EngineServices& services();

    f64 m_startTime = 0.0;
    f64 m_lastFrameTime = 0.0;
    f64 m_lostTime = 0.0;
    f64 m_frozenTime = 0.0;
    f64 m_frozenSince = 0.0;
    f64 m_frameDelta = 0.0;
    f64 m_timeSinceStart = 0.0;
    f64 m_gameTime = 0.0;
    f64 m_stepTime = 0.0;
    f64 m_scaledDelta = 0.0;
    f64 m_stepAlpha = 0.0;
    f64 m_accumulator = 0.0;
    u32 m_stepCount = 0;
    u32 m_lastWholeSecond = 0;
    u32 m_framesSinceLevelChange = 0;
    f32 m_timeScale = 1.0f;
    f32 m_frameTimeScaleLimit = FLT_MAX;
    f64 m_effectiveTimeScale = 1.0;
    static constexpr u32 frameTimeCount = 60;
    f32 m_frameTimes[frameTimeCount] = {};
    u32 m_frameTimeIndex = 0;
    f32 m_frameTimeSum = 0.0f;
    f32 m_fps = 0.0f;
    bool m_frameCut = false;
    bool m_afterFrozen = false;
    bool m_paused = false;
    bool m_frozen = false;
    bool m_debugStageActive = false;
    bool m_soundDebugActive = false;
    i32 m_argc = 0;
    char** m_argv = nullptr;
    std::vector<std::string> m_argumentCopies;
    std::vector<char*> m_argumentPointers;
    std::vector<SecondListener*> m_secondListeners;
    TulvarGame* m_game = nullptr;
    EngineServices* m_services = nullptr;
    Clock m_clock;
};

} // namespace TUL
