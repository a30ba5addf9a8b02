/*
 * Carries out the engine's start-up, frame and shutdown steps by passing each on to the manager in
 * charge, mostly as one call. The caller decides the order; nothing here checks that an earlier
 * step has run. Some start-up steps also wire the program together: they bind configuration
 * entries to live objects and give managers lambdas that read engine state later, whenever the
 * manager calls them. Those that take the engine as an argument hand on its address, so that
 * engine has to live as long as the managers may use it. The class keeps no state of its own.
 */
#include "core/DefaultEngineServices.h"

#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "core/ConfigurationManager.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/MusicManager.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/SavegameManager.h"
#include "core/SceneManager.h"
#include "core/Symbol.h"
#include "core/Tulvar.h"
#include "core/UniqueObjectManager.h"
#include "core/actions/ActionManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/PackageManager.h"
#include "core/properties/PropertyManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/RenderManager.h"
#include "graphics/UserBrightnessConfig.h"
#include "networking/SteamClient.h"
#include "platform/FMod/SoundManager.h"
#include "platform/InputManager.h"
#include "platform/Logger.h"
#include "platform/SFML/RenderContext.h"
#include "platform/SessionLogger.h"
#include "platform/System.h"
#include "resources/AnimationManager.h"
#include "resources/FontManager.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/LanguageManager.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"
#include "stats/StatisticsManager.h"
#include "utils/Finder.h"

namespace TUL {

// Made on the first call and held through a plain pointer, so no destructor runs at program exit
// and the services can still be reached from late shutdown code.
DefaultEngineServices& DefaultEngineServices::instance() {
    static DefaultEngineServices* services = new DefaultEngineServices();
    return *services;
}

// ---- Start-up ---------------------------------------------------------------

void DefaultEngineServices::registerPredefinedSymbols() { TUL::registerPredefinedSymbols(); }
void DefaultEngineServices::registerValueTypes() { PropertyManager::registerValueTypes(); }
// The TUL:: qualifier is needed here, as in registerPredefinedSymbols and runShutdownCallbacks:
// without it the name would find this member function, which would then call itself without end.
void DefaultEngineServices::runInitCallbacks() { TUL::runInitCallbacks(); }
void DefaultEngineServices::preInit() { System::preInit(); }
// Comes early in the start-up order, so the log is open before createWindow may have to report a
// failure.
void DefaultEngineServices::openLog() { theLogger().open(true); }
void DefaultEngineServices::initConfiguration() { ConfigurationManager::instance().init(); }

void DefaultEngineServices::initStore() {
    // The game runs without the store when it doesn't start.
    SteamClient::init();
}

void DefaultEngineServices::initPropertyReferences() { PropertyReferenceManager::instance().init(); }
void DefaultEngineServices::initComponentManager() { ComponentManager::init(); }

// Ties three configuration entries to the render context. It stands between initConfiguration and
// createWindow in the start-up order, so the bindings exist when the window is opened. The file
// query is installed before windowSize is registered, so a size that arrives through the binding
// can already be judged as chosen or default.
void DefaultEngineServices::bindRenderSettings() {
    ConfigurationManager& config = ConfigurationManager::instance();
    RenderContext& context = RenderContext::instance();
    // A window size the player chose is taken as it is; a default one is
    // fitted to the desktop.
    context.setWindowSizeFromFileQuery([] { return ConfigurationManager::instance().isInFile("windowSize", "rendering"); });
    // The object goes in as void*, which drops its type. The property name has to start with the
    // class the pointer really points to, here RenderContext, because the compiler can't notice a
    // mismatch.
    config.registerProperty("windowSize", "RenderContext.windowSize", static_cast<void*>(&context), "rendering", true, true);
    config.registerProperty("fullscreen", "RenderContext.fullscreen", static_cast<void*>(&context), "rendering", true, true);
    config.registerProperty("verticalSync", "RenderContext.verticalSync", static_cast<void*>(&context), "rendering", true,
                            true);
}

void DefaultEngineServices::createWindow() {
    if (!RenderContext::instance().createWindow()) {
        // Without a window nothing can be shown and nothing could ever close
        // the program: stop after start-up.
        TUL_LOG_ERROR("No window could be opened; the program stops");
        // The step has no result, so this call is how the failure reaches the engine. Steps after
        // this one, such as initRenderManager, may still be called without a window.
        Tulvar::quitWithFailure();
    }
}

void DefaultEngineServices::initRenderManager() { RenderManager::instance().init(); }
void DefaultEngineServices::printSystemInfo() { System::printSystemInfo(); }
void DefaultEngineServices::initSessionLogger() { SessionLogger::getInstance().init(); }
void DefaultEngineServices::postInit() { System::postInit(); }

// Binds the engine that is passed in, not the one Tulvar::instance() would give.
void DefaultEngineServices::bindEngineSettings(Tulvar& engine) {
    ConfigurationManager& config = ConfigurationManager::instance();
    // The fourth argument is the section the entry belongs to, as in the isInFile query for
    // windowSize in "rendering". Here timeScale goes to "runtime" and debugStageActive to "debug".
    config.registerProperty("timeScale", "Tulvar.timeScale", static_cast<void*>(&engine), "runtime", true, true);
    config.registerProperty("debugStageActive", "Tulvar.debugStageActive", static_cast<void*>(&engine), "debug", true,
                            true);
}

void DefaultEngineServices::initPhysics() { Box2dManager::init(); }
void DefaultEngineServices::initInput() {
    InputManager& input = InputManager::instance();
    input.init();
    // Both queries are evaluated each time they are called, so they give the state of that moment
    // and not the state at start-up. They capture nothing: the frozen state is asked of
    // Tulvar::instance().
    input.setEngineQueries([] { return Tulvar::running; }, [] { return Tulvar::instance().isFrozen(); });
}

// Sets the task manager's capacity first, then gives it the engine's game time as its clock.
void DefaultEngineServices::initTasks(Tulvar& engine) {
    TaskManager& tasks = TaskManager::instance();
    tasks.init(TaskManager::defaultCapacity);
    // The lambda copies this pointer, so it stays usable after the function has returned, for as
    // long as the engine itself exists.
    Tulvar* owner = &engine;
    tasks.setTimeSource([owner] { return owner->gameTime(); });
}

void DefaultEngineServices::initActions(Tulvar& engine) {
    ActionManager& actions = ActionManager::instance();
    actions.init();
    Tulvar* owner = &engine;
    // Lets an action limit the engine's time scale for the frame without the action manager
    // knowing the engine; the factor is passed through unchanged.
    actions.setTimeScaleLimiter([owner](f32 factor) { owner->limitFrameTimeScale(factor); });
    // Actions read currentTime() while tasks read gameTime(). These are two different engine
    // calls, so one source can't simply stand in for the other.
    actions.setGameTimeSource([owner] { return static_cast<f64>(owner->currentTime()); });
}

void DefaultEngineServices::initSound() { SoundManager::instance().init(); }
void DefaultEngineServices::initMusic() { MusicManager::instance().init(); }
void DefaultEngineServices::initTextures() { TextureManager::instance().init(); }
void DefaultEngineServices::initAnimations() { AnimationManager::instance().init(); }
void DefaultEngineServices::initFonts() { FontManager::instance().init(); }
// A step apart from initInput, which comes well before it in the start-up order and has to have
// set up the input manager.
void DefaultEngineServices::connectGamePads() { InputManager::instance().hookUpGamePads(); }

// The engine's address identifies the connection, while the handler itself captures nothing and
// quits through a static call.
void DefaultEngineServices::connectWindowClosed(Tulvar& engine) {
    // Unsaved edits of the editor are asked about before the window goes.
    InputManager::instance().windowClosed().connect(static_cast<const void*>(&engine), [] {
        // The view is looked up when the window is closed, so an editor installed after this step
        // is still the one asked. With the quiet default view the quit runs at once; an editor may
        // run it later or not at all, and then the program goes on.
        EditorView::current().whenEditsMayGo([] { Tulvar::quit(); });
    });
}

void DefaultEngineServices::initBrightness() { UserBrightnessConfig::instance().init(); }
void DefaultEngineServices::initEditorGui() { EditorView::current().init(); }
void DefaultEngineServices::initGameStates() { GameStateManager::instance().init(); }
void DefaultEngineServices::loadPackages() { PackageManager::instance().loadAll(); }
// Follows loadPackages in the start-up order, so the packages have been loaded by the time the
// master package is activated; resetGameStates comes after both.
void DefaultEngineServices::activateMasterPackage() { PackageManager::instance().activateMasterPackage(false); }
void DefaultEngineServices::resetGameStates() { GameStateManager::instance().resetStates(); }
void DefaultEngineServices::initStatistics() { StatisticsManager::instance().init(); }
void DefaultEngineServices::initUniqueObjects() { UniqueObjectManager::instance().init(); }
void DefaultEngineServices::initSavegames() { SavegameManager::instance().init(); }

// The last start-up step. It puts the state machine into its default state, from where
// updateStateMachine carries it on.
void DefaultEngineServices::enterDefaultState() {
    GameStateManager& states = GameStateManager::instance();
    states.stateMachine().changeState(states.defaultState());
}

// ---- Frame ------------------------------------------------------------------

void DefaultEngineServices::updateInput(f64 frameTime) { InputManager::instance().update(frameTime); }
// The phase is converted to a signed number. Small phases keep their value, but one above
// 2147483647 would turn negative.
void DefaultEngineServices::updatePhase(u32 phase) { ComponentManager::update(static_cast<i32>(phase)); }
void DefaultEngineServices::stepPhysics(f32 dt) { Box2dManager::step(dt); }
void DefaultEngineServices::prepareRender() { RenderManager::instance().prepareRender(); }
void DefaultEngineServices::updateRenderContext() { RenderContext::instance().update(); }
void DefaultEngineServices::updateSessionLogger() { SessionLogger::getInstance().update(); }
void DefaultEngineServices::render() { RenderManager::instance().render(); }
void DefaultEngineServices::updateSound() { SoundManager::instance().update(); }
void DefaultEngineServices::updateMusic() { MusicManager::instance().update(); }

void DefaultEngineServices::updateActions(f32 scaledDelta, f32 frameDelta) {
    ActionManager::instance().update(scaledDelta, frameDelta);
}

void DefaultEngineServices::processNodes() { Node::processPendingChanges(); }
void DefaultEngineServices::updateStateMachine() { GameStateManager::instance().stateMachine().update(); }
void DefaultEngineServices::drawPhysicsDebug() { Box2dManager::drawDebugData(); }
void DefaultEngineServices::updateEditorGui() { EditorView::current().update(); }
void DefaultEngineServices::runStoreCallbacks() { SteamClient::runCallbacks(); }
// Listed after render, the physics debug drawing and the editor's update, so that what they draw
// can be part of the picture shown.
void DefaultEngineServices::display() { RenderContext::instance().display(); }
void DefaultEngineServices::updateTasks() { TaskManager::instance().update(); }
void DefaultEngineServices::pauseSound() { SoundManager::instance().pauseAll(); }
void DefaultEngineServices::resumeSound() { SoundManager::instance().resumeAll(); }
// Asked anew on each call: saving counts as enabled as soon as the save-game manager has a user
// name that isn't empty.
bool DefaultEngineServices::isSavingDisabled() { return SavegameManager::instance().currentUser().empty(); }

// ---- Shutdown ---------------------------------------------------------------

void DefaultEngineServices::quitGameStates() { GameStateManager::instance().onQuit(); }
void DefaultEngineServices::shutdownSessionLogger() { SessionLogger::getInstance().shutdown(); }
void DefaultEngineServices::closeLog() { theLogger().close(); }
void DefaultEngineServices::shutdownEditorGui() { EditorView::current().shutdown(); }
void DefaultEngineServices::shutdownFinder() { Finder::shutdown(); }
// The second stage of ending the game states. quitGameStates runs first in the shutdown order,
// while the other managers are still up; this call follows once the editor and the finder are
// down.
void DefaultEngineServices::shutdownGameStates() { GameStateManager::instance().shutdown(); }
void DefaultEngineServices::clearSound() {
    SoundManager::instance().clear();
    // The level's sound definitions go with the sounds.
}
void DefaultEngineServices::shutdownScenes() { SceneManager::instance().shutdown(); }
void DefaultEngineServices::shutdownStore() { SteamClient::shutdown(); }
void DefaultEngineServices::shutdownRenderManager() { RenderManager::instance().shutdown(); }
// This and the following resource steps stand before closeWindow and destroyRenderContext in the
// shutdown order, so graphics resources are released while the render context still exists.
void DefaultEngineServices::clearFonts() { FontManager::instance().clear(); }
void DefaultEngineServices::clearTextures() { TextureManager::instance().clear(); }
void DefaultEngineServices::clearShaders() { ShaderManager::instance().clear(); }
void DefaultEngineServices::clearMaterials() { MaterialManager::instance().clear(); }
void DefaultEngineServices::clearAnimations() { AnimationManager::instance().clear(); }
void DefaultEngineServices::clearLanguages() { LanguageManager::instance().clear(); }
void DefaultEngineServices::clearEvents() { EventManager::instance().clear(); }
void DefaultEngineServices::clearForceGrid() { ForceGridResourceManager::instance().clear(); }
void DefaultEngineServices::closeWindow() { RenderContext::instance().closeWindow(); }
// Ends the singleton itself, so closeWindow, which still needs the instance, has to come first.
void DefaultEngineServices::destroyRenderContext() { RenderContext::destroyInstance(); }
void DefaultEngineServices::shutdownInput() { InputManager::instance().shutdown(); }
void DefaultEngineServices::shutdownPhysics() { Box2dManager::shutdown(); }
// Calls the manager's shutdown, although the step is named like the neighbouring ones that call
// clear.
void DefaultEngineServices::clearActions() { ActionManager::instance().shutdown(); }
void DefaultEngineServices::clearProperties() { PropertyManager::instance().clear(); }
void DefaultEngineServices::clearPropertyReferences() { PropertyReferenceManager::instance().clear(); }
void DefaultEngineServices::shutdownConfiguration() { ConfigurationManager::instance().shutdown(); }
void DefaultEngineServices::runShutdownCallbacks() { TUL::runShutdownCallbacks(); }
// Comes after clearEvents, which empties maps that use symbols as their keys.
void DefaultEngineServices::clearFixedSymbols() { FixedSymbol::clearFixedTable(); }
// Last in the shutdown order, so the component manager outlasts the shutdown callbacks and the
// other managers' teardown.
void DefaultEngineServices::shutdownComponents() { ComponentManager::shutdown(); }

} // namespace TUL
