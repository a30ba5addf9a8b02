#include "core/Tulvar.h"

#include <algorithm>
#include <cmath>
#include "core/DefaultEngineServices.h"
#include "core/EngineServices.h"
#include "core/EventManager.h"
#include "core/TulvarGame.h"
#include "componentsystem/UpdatePhase.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"
#include "platform/System.h"

namespace TUL {

namespace {

// The longest stretch of real time one frame simulates; the rest is lost.
const f64 frameCap = static_cast<f64>(0.05f);
// The longest first frame after frozen frames.
const f64 afterFrozenCap = static_cast<f64>(1.0f / 60.0f);
// Fixed steps per second of scaled time.
const f64 stepsPerSecond = 180.0;
// The most fixed steps one frame runs. A frame's own (capped) time holds
// nine, and the carried remainder one more at a steady scale; a scale that
// falls between frames carries the rest of one of its longer steps over as
// more of the shorter ones (a dash's build-up at a tenth after full speed:
// ten more, after the development cheat's fivefold speed fifty). Past this
// the owed steps take longer to run than they simulate, and the game would
// stand still catching up.
const u32 maxStepsPerFrame = 60;
// The frames a level presents before the log says it is on the screen. A
// frame's picture leaves the program at its buffer swap and each frame's
// event poll flushes the window system's queue, so by the third swap the
// first pictures have certainly reached the screen.
const u32 framesToShowALevel = 3;

void sendNamedEvent(const char* name, void* payload) {
    EventManager& events = EventManager::instance();
    if (Event* event = events.findEvent(Symbol::find(name))) event->send(payload);
}

} // namespace

bool Tulvar::running = true;
i32 Tulvar::exitCode = 0;

Tulvar& Tulvar::instance() {
    static Tulvar* engine = new Tulvar();
    return *engine;
}

Tulvar::Tulvar(EngineServices* services) : m_services(services) {}

EngineServices& Tulvar::services() {
    return m_services ? *m_services : DefaultEngineServices::instance();
}

void Tulvar::setClock(Clock clock) {
    m_clock = std::move(clock);
}

f64 Tulvar::clockNow() const {
    return m_clock ? m_clock() : System::getTime();
}

void Tulvar::registerProperties() {
    PropertyManager& properties = PropertyManager::instance();
    if (properties.findProperty("Tulvar", "timeScale")) return;
    properties.registerProperty(new RwProperty<Tulvar, f32, &Tulvar::timeScale, &Tulvar::setTimeScale>(
        ValueType::F32, "Tulvar", "timeScale", "step=0.005 min=0 ", true, 1.0f));
    properties.registerProperty(
        new RoProperty<Tulvar, f32, &Tulvar::currentTime>(ValueType::F32, "Tulvar", "currentTime", " readonly=true ", false));
    properties.registerProperty(
        new RoProperty<Tulvar, f32, &Tulvar::fps>(ValueType::F32, "Tulvar", "fps", " readonly=true ", false));
    properties.registerProperty(new Property<Tulvar, bool>(ValueType::Bool, "Tulvar", "debugStageActive", "", true,
                                                           &Tulvar::m_debugStageActive, false));
}

i32 Tulvar::run(TulvarGame* game, i32 argc, char** argv) {
    // The engine keeps its own copies of the arguments for the whole run.
    m_argc = argc > 0 && argv ? argc : 0;
    m_argumentCopies.clear();
    m_argumentPointers.clear();
    for (i32 i = 0; i < m_argc; ++i) m_argumentCopies.emplace_back(argv[i] ? argv[i] : "");
    for (std::string& copy : m_argumentCopies) m_argumentPointers.push_back(copy.data());
    m_argumentPointers.push_back(nullptr);
    m_argv = m_argumentPointers.data();
    if (game) m_game = game;

    init();
    while (running) update();
    shutdown();
    return exitCode;
}

void Tulvar::init() {
    EngineServices& s = services();
    // 1. Names and value types everything else registers with.
    s.registerPredefinedSymbols();
    s.registerValueTypes();
    // 2. The engine's own properties.
    registerProperties();
    // 3. The game's name and title (its data folder follows from them).
    if (m_game) m_game->setupNames();
    // 4. Component types, their pools and properties.
    s.runInitCallbacks();
    // 5.-9. The platform's start-up hook comes just before the log opens.
    s.preInit();
    s.openLog();
    s.initConfiguration();
    s.initStore();
    s.initPropertyReferences();
    s.initComponentManager();
    // 10. The window and the renderer.
    s.bindRenderSettings();
    s.createWindow();
    s.initRenderManager();
    s.printSystemInfo();
    s.initSessionLogger();
    s.postInit();
    // 11. The stored engine settings apply here.
    s.bindEngineSettings(*this);
    // 12.
    if (m_game) {
        m_game->registerTypes();
        m_game->registerSymbols();
    }
    // 13.-17.
    s.initPhysics();
    s.initInput();
    s.initTasks(*this);
    s.initActions(*this);
    s.initSound();
    s.initMusic();
    s.initTextures();
    s.initAnimations();
    s.initFonts();
    // 18.
    m_lastFrameTime = 0.0;
    m_lastWholeSecond = 5;
    // 19.-21.
    s.connectGamePads();
    s.connectWindowClosed(*this);
    s.initBrightness();
    // 22.
    m_frameTimeScaleLimit = FLT_MAX;
    m_afterFrozen = false;
    m_paused = false;
    m_frozen = false;
    // 23.-26.
    s.initEditorGui();
    s.initGameStates();
    s.loadPackages();
    s.activateMasterPackage();
    s.resetGameStates();
    s.initStatistics();
    s.initUniqueObjects();
    s.initSavegames();
    s.enterDefaultState();
    // 27. Game time starts at 0 here.
    const f64 t = clockNow();
    m_timeSinceStart = 0.0;
    m_lastFrameTime = t;
    m_startTime = t;
    m_lostTime = t;
    m_frozenTime = 0.0;
}

void Tulvar::update() {
    if (m_frozen)
        frozenFrame();
    else
        normalFrame();
}

void Tulvar::frozenFrame() {
    EngineServices& s = services();
    s.updateSessionLogger();
    m_frameCut = false;
    s.updateInput(0.0);
    s.prepareRender();
    s.updatePhase(UpdatePhase::FrameAnimation);
    s.updatePhase(UpdatePhase::FrameRender);
    s.updateRenderContext();
    s.render();
    s.updateSound();
    s.display();
    framePresented();
    m_afterFrozen = true;
}

void Tulvar::framePresented() {
    // A frame cut by a level change is not the new level's.
    if (m_frameCut) return;
    if (m_framesSinceLevelChange < framesToShowALevel && ++m_framesSinceLevelChange == framesToShowALevel)
        TUL_LOG("------------- First %u frames of the level presented -------------", framesToShowALevel);
}

void Tulvar::normalFrame() {
    EngineServices& s = services();
    s.updateSessionLogger();

    // 1. The frame's time scale.
    const f64 scale = m_paused ? 0.0 : static_cast<f64>(m_timeScale);
    m_effectiveTimeScale = scale;
    if (m_frameTimeScaleLimit != FLT_MAX) {
        m_effectiveTimeScale = static_cast<f64>(m_frameTimeScaleLimit) * scale;
        m_frameTimeScaleLimit = FLT_MAX;
    }

    // 2.-5. The frame's real time.
    const f64 now = clockNow() - m_frozenTime;
    const f64 elapsed = now - m_lastFrameTime;
    f64 delta = elapsed;
    if (m_afterFrozen && delta > afterFrozenCap) delta = afterFrozenCap;
    m_afterFrozen = false;
    if (!(delta >= 0.0)) delta = 0.0;
    m_lastFrameTime = now;
    m_frameDelta = delta;
    recordFrameTime(static_cast<f32>(delta));

    // 6.-7. Capped, scaled, and what is lost. Everything of the clock's
    // advance that the frame does not simulate is lost time, also what the
    // corrections above took away (a clock going backwards, the limit after
    // frozen frames): game time then advances by exactly the scaled, capped
    // frame time, never backwards and never by what the frame skipped.
    const f64 capped = delta < frameCap ? delta : frameCap;
    const f64 e = m_effectiveTimeScale;
    m_scaledDelta = e * capped;
    m_lostTime += (1.0 - e) * capped + (elapsed - capped);
    m_timeSinceStart = now - m_startTime;
    m_gameTime = now - m_lostTime;
    m_stepTime = m_gameTime + m_accumulator;
    m_accumulator += e * capped;

    // 8. Fixed steps.
    const f64 stepLength = e * (1.0 / stepsPerSecond);
    if (stepLength > 0.0) {
        const f64 steps = std::floor(std::max(m_accumulator, 0.0) / stepLength);
        u32 n = static_cast<u32>(std::min(steps, static_cast<f64>(maxStepsPerFrame)));
        if (steps > static_cast<f64>(maxStepsPerFrame)) {
            // Owed by a larger scale than this frame's (the remainder of its
            // longer steps): catching it up would take longer than it
            // simulates. The whole steps past the bound are dropped, the
            // part of a step that is left stays.
            static const char droppedStepsKey = 0;
            if (EventManager::instance().firstReport(&droppedStepsKey))
                TUL_LOG_ERROR("Tulvar: a frame owes %.0f fixed steps, more than the %u it runs; %g s of game time "
                              "are not simulated",
                              steps, maxStepsPerFrame, (steps - static_cast<f64>(maxStepsPerFrame)) * stepLength);
            m_accumulator = std::fmod(std::max(m_accumulator, 0.0), stepLength) +
                            static_cast<f64>(maxStepsPerFrame) * stepLength;
            n = maxStepsPerFrame;
        }
        for (u32 i = 0; i < n; ++i) {
            ++m_stepCount;
            s.updatePhase(UpdatePhase::FixedStart);
            s.updatePhase(UpdatePhase::FixedEarly);
            s.updatePhase(UpdatePhase::FixedMotion);
            s.updatePhase(UpdatePhase::FixedLogic);
            s.stepPhysics(static_cast<f32>(stepLength));
            s.updatePhase(UpdatePhase::FixedPostPhysics);
            m_stepTime += stepLength;
        }
        m_accumulator -= static_cast<f64>(n) * stepLength;
        m_stepAlpha = m_accumulator / stepLength;
    }

    // 9.-10. Input; a quit or a level change ends the frame here.
    m_frameCut = false;
    s.updateInput(m_frameDelta);
    if (!running || m_frameCut) return;

    // 11.-13.
    s.updatePhase(UpdatePhase::FrameLogic);
    s.updatePhase(UpdatePhase::FrameParticles);
    s.updatePhase(UpdatePhase::FrameAffectors);
    s.updatePhase(UpdatePhase::FrameInterpolation);
    s.prepareRender();
    s.updatePhase(UpdatePhase::FrameAnimation);
    s.updatePhase(UpdatePhase::FrameLate);
    s.updateActions(static_cast<f32>(m_scaledDelta), static_cast<f32>(m_frameDelta));
    s.processNodes();
    s.updateStateMachine();
    s.updatePhase(UpdatePhase::FrameRender);
    s.updatePhase(UpdatePhase::FrameRenderLate);

    // 14. Development drawing, only while no player saves.
    if (s.isSavingDisabled()) {
        if (m_debugStageActive) s.updatePhase(UpdatePhase::DebugDraw);
        if (m_soundDebugActive) s.updatePhase(UpdatePhase::SoundDebugDraw);
        s.drawPhysicsDebug();
    }

    // 15. Once-per-second listeners.
    const f64 whole = std::floor(m_timeSinceStart);
    const u32 seconds = whole <= 0.0 ? 0u : (whole >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<u32>(whole));
    // The mark only moves forward, so the first call comes at six whole
    // seconds (init sets it to 5).
    if (seconds > m_lastWholeSecond) {
        const f32 wholeSeconds = static_cast<f32>(seconds) - static_cast<f32>(m_lastWholeSecond);
        // A listener may remove itself (or another) while the list runs.
        const std::vector<SecondListener*> listeners = m_secondListeners;
        for (SecondListener* listener : listeners)
            if (std::find(m_secondListeners.begin(), m_secondListeners.end(), listener) != m_secondListeners.end())
                listener->onSeconds(wholeSeconds);
        m_lastWholeSecond = seconds;
    }

    // 16.-19. The render context's frame hook runs just before drawing.
    s.updateRenderContext();
    s.render();
    s.updatePhase(UpdatePhase::PostRender);
    s.updateSound();
    s.updateMusic();
    s.updatePhase(UpdatePhase::PostSound);
    s.updateEditorGui();
    s.runStoreCallbacks();
    s.display();
    framePresented();
    s.updateTasks();
}

void Tulvar::shutdown() {
    EngineServices& s = services();
    s.quitGameStates();
    s.closeLog();
    s.shutdownSessionLogger();
    s.shutdownEditorGui();
    s.shutdownFinder();
    s.shutdownGameStates();
    s.clearSound();
    s.shutdownScenes();
    s.shutdownStore();
    s.shutdownRenderManager();
    s.clearFonts();
    s.clearTextures();
    s.clearShaders();
    s.clearMaterials();
    s.clearAnimations();
    s.clearLanguages();
    s.clearEvents();
    s.clearForceGrid();
    s.closeWindow();
    s.destroyRenderContext();
    s.shutdownInput();
    s.shutdownPhysics();
    s.clearActions();
    s.clearProperties();
    s.clearPropertyReferences();
    s.shutdownConfiguration();
    if (m_game) m_game->onShutdown();
    s.runShutdownCallbacks();
    s.clearFixedSymbols();
    s.shutdownComponents();
}

void Tulvar::quit() {
    running = false;
}

void Tulvar::quitWithFailure() {
    running = false;
    exitCode = 1;
}

void Tulvar::setTimeScale(f32 scale) {
    if (!std::isfinite(scale)) return;
    m_timeScale = scale < 0.0f ? 0.0f : scale;
}

void Tulvar::limitFrameTimeScale(f32 factor) {
    if (std::isnan(factor)) return;
    // 0 stops the frame's time; below 0 is no speed at all. Its callers
    // check what they take from data, so the line is said once, in the
    // record of reports the data checks share.
    if (factor < 0.0f) {
        static const char negativeFrameScaleKey = 0;
        if (EventManager::instance().firstReport(&negativeFrameScaleKey))
            TUL_LOG_ERROR("Tulvar: a one-frame time scale of %g is below 0 and is ignored", static_cast<double>(factor));
        return;
    }
    if (factor > maxTimeScaleFactor) {
        static const char hugeFrameScaleKey = 0;
        if (EventManager::instance().firstReport(&hugeFrameScaleKey))
            TUL_LOG_ERROR("Tulvar: a one-frame time scale of %g is above %g, more than the game clock can take, and "
                          "is ignored",
                          static_cast<double>(factor), static_cast<double>(maxTimeScaleFactor));
        return;
    }
    if (factor < m_frameTimeScaleLimit) m_frameTimeScaleLimit = factor;
}

void Tulvar::recordFrameTime(f32 seconds) {
    m_frameTimeSum = m_frameTimeSum - m_frameTimes[m_frameTimeIndex] + seconds;
    m_frameTimes[m_frameTimeIndex] = seconds;
    m_frameTimeIndex = (m_frameTimeIndex + 1) % frameTimeCount;
    m_fps = 60.0f / m_frameTimeSum;
}

void Tulvar::setPaused(bool paused) {
    if (paused == m_paused) return;
    m_paused = paused;
    sendNamedEvent("pauseToggled", this);
}

void Tulvar::setFrozen(bool frozen) {
    if (frozen == m_frozen) return;
    if (frozen) {
        m_frozenSince = clockNow();
        services().pauseSound();
    } else {
        m_frozenTime += clockNow() - m_frozenSince;
        services().resumeSound();
    }
    m_frozen = frozen;
    sendNamedEvent("frozenToggled", this);
}

bool Tulvar::isSavingDisabled() {
    return services().isSavingDisabled();
}

void Tulvar::addSecondListener(SecondListener* listener) {
    if (listener && std::find(m_secondListeners.begin(), m_secondListeners.end(), listener) == m_secondListeners.end())
        m_secondListeners.push_back(listener);
}

void Tulvar::removeSecondListener(SecondListener* listener) {
    m_secondListeners.erase(std::remove(m_secondListeners.begin(), m_secondListeners.end(), listener),
                            m_secondListeners.end());
}

} // namespace TUL
