#pragma once
// What the engine object asks of the rest of the program: every manager call
// of start-up, of a frame and of shutdown, one operation each. The engine
// object decides when and in which order; the services only carry the call
// out. The program runs with DefaultEngineServices (the real managers);
// tests hand the engine a recorder to see the order of the calls, and a
// fake clock (Tulvar::setClock) to drive the frame loop.
#include "core/Types.h"

namespace TUL {

class Tulvar;

// The calls without arguments, in the order the engine makes them.
#define TUL_ENGINE_INIT_STEPS(X)                                                                   \
    X(registerPredefinedSymbols)                                                                   \
    X(registerValueTypes)                                                                          \
    X(runInitCallbacks)                                                                            \
    X(preInit)                                                                                     \
    X(openLog)                                                                                     \
    X(initConfiguration)                                                                           \
    X(initStore)                                                                                   \
    X(initPropertyReferences)                                                                      \
    X(initComponentManager)                                                                        \
    X(bindRenderSettings)                                                                          \
    X(createWindow)                                                                                \
    X(initRenderManager)                                                                           \
    X(printSystemInfo)                                                                             \
    X(initSessionLogger)                                                                           \
    X(postInit)                                                                                    \
    X(initPhysics)                                                                                 \
    X(initInput)                                                                                   \
    X(initSound)                                                                                   \
    X(initMusic)                                                                                   \
    X(initTextures)                                                                                \
    X(initAnimations)                                                                              \
    X(initFonts)                                                                                   \
    X(connectGamePads)                                                                             \
    X(initBrightness)                                                                              \
    X(initEditorGui)                                                                               \
    X(initGameStates)                                                                              \
    X(loadPackages)                                                                                \
    X(activateMasterPackage)                                                                       \
    X(resetGameStates)                                                                             \
    X(initStatistics)                                                                              \
    X(initUniqueObjects)                                                                           \
    X(initSavegames)                                                                               \
    X(enterDefaultState)

#define TUL_ENGINE_FRAME_STEPS(X)                                                                  \
    X(prepareRender)                                                                               \
    X(updateRenderContext)                                                                         \
    X(render)                                                                                      \
    X(updateSound)                                                                                 \
    X(updateMusic)                                                                                 \
    X(processNodes)                                                                                \
    X(updateStateMachine)                                                                          \
    X(drawPhysicsDebug)                                                                            \
    X(updateEditorGui)                                                                             \
    X(runStoreCallbacks)                                                                           \
    X(display)                                                                                     \
    X(updateTasks)                                                                                 \
    X(pauseSound)                                                                                  \
    X(resumeSound)                                                                                 \
    X(updateSessionLogger)

#define TUL_ENGINE_SHUTDOWN_STEPS(X)                                                               \
    X(quitGameStates)                                                                              \
    X(closeLog)                                                                                    \
    X(shutdownSessionLogger)                                                                       \
    X(shutdownEditorGui)                                                                           \
    X(shutdownFinder)                                                                              \
    X(shutdownGameStates)                                                                          \
    X(clearSound)                                                                                  \
    X(shutdownScenes)                                                                              \
    X(shutdownStore)                                                                               \
    X(shutdownRenderManager)                                                                       \
    X(clearFonts)                                                                                  \
    X(clearTextures)                                                                               \
    X(clearShaders)                                                                                \
    X(clearMaterials)                                                                              \
    X(clearAnimations)                                                                             \
    X(clearLanguages)                                                                              \
    X(clearEvents)                                                                                 \
    X(clearForceGrid)                                                                              \
    X(closeWindow)                                                                                 \
    X(destroyRenderContext)                                                                        \
    X(shutdownInput)                                                                               \
    X(shutdownPhysics)                                                                             \
    X(clearActions)                                                                                \
    X(clearProperties)                                                                             \
    X(clearPropertyReferences)                                                                     \
    X(shutdownConfiguration)                                                                       \
    X(runShutdownCallbacks)                                                                        \
    X(clearFixedSymbols)                                                                           \
    X(shutdownComponents)

#define TUL_ENGINE_SERVICE_STEPS(X) TUL_ENGINE_INIT_STEPS(X) TUL_ENGINE_FRAME_STEPS(X) TUL_ENGINE_SHUTDOWN_STEPS(X)

class EngineServices {
public:
    virtual ~EngineServices() = default;

#define TUL_DECLARE_ENGINE_STEP(name) virtual void name() = 0;
    TUL_ENGINE_SERVICE_STEPS(TUL_DECLARE_ENGINE_STEP)
#undef TUL_DECLARE_ENGINE_STEP

    // Start-up calls that need the engine object: binding its settings
    // ("Tulvar.timeScale", "Tulvar.debugStageActive"), giving the task
    // manager its room and the engine's game time, connecting the engine's
    // quit to the window-closed signal.
    virtual void bindEngineSettings(Tulvar& engine) = 0;
    virtual void initTasks(Tulvar& engine) = 0;
    virtual void connectWindowClosed(Tulvar& engine) = 0;
    // Resets the action manager and gives it the engine's time-scale limit
    // and game time.
    virtual void initActions(Tulvar& engine) = 0;

    // Per frame: the input update with the frame's real time, one update
    // phase of the component manager, one physics step of dt seconds.
    virtual void updateInput(f64 frameTime) = 0;
    virtual void updatePhase(u32 phase) = 0;
    virtual void stepPhysics(f32 dt) = 0;
    // The action manager's frame: the scaled, capped frame time and the
    // frame's real time.
    virtual void updateActions(f32 scaledDelta, f32 frameDelta) = 0;
    // True while no save-game user is set (development and editor runs).
    virtual bool isSavingDisabled() = 0;
};

} // namespace TUL
