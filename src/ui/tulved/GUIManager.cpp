/*
 * Joins the engine, the editor's window and its tools. The engine calls in through an installed
 * EditorView that forwards to the single GUIManager; init builds tools and controls, and switching
 * the editor on connects the input, which goes to the current tool first and to the camera
 * navigator where the tool declines it. Counts of edits tell whether the level has unsaved
 * changes; on them rest the question asked before edits are lost and the recovery copy, written at
 * intervals and offered at a later switch-on. Work that may unload the level after an answer is
 * scheduled as a task.
 */
#include "ui/tulved/GUIManager.h"

#include <cstdio>
#include <string>

#include "componentsystem/Component.h"
#include "components/box2d/Box2dBody.h"
#include "core/ConfigurationManager.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SceneManager.h"
#include "core/TemplateManager.h"
#include "core/Tulvar.h"
#include "core/UndoManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/ValueType.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/InputManager.h"
#include "platform/InputSignal.h"
#include "platform/Keys.h"
#include "resources/Animation.h"
#include "ui/tulved/animation/AnimationEditor.h"
#include "ui/tulved/animation/AnimationEditorController.h"
#include "ui/tulved/tools/CameraNavigator.h"
#include "ui/tulved/tools/GraphicalEditor.h"
#include "ui/tulved/tools/ForceGridEditor.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/tools/JointEditor.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/tools/PathEditor.h"
#include "ui/tulved/animation/TrackController.h"
#include "ui/tulved/tools/TulvedEditorBase.h"

namespace TUL {

namespace {

// The editor as the engine sees it: every call goes to the editor's own
// classes, which are made on first use as before.
class GUIManagerEditorView final : public EditorView {
public:
    void init() override { GUIManager::instance().init(); }
    void update() override { GUIManager::instance().update(); }
    void shutdown() override { GUIManager::instance().shutdown(); }

    bool editorEnabled() const override { return GUIManager::instance().editorEnabled; }
    bool isPausedForEditing() const override { return GUIManager::instance().isPausedForEditing(); }
    // Compares the code, not the tool: before init setTool keeps a code without any tool behind
    // it, and that code counts here too.
    bool isAnimationToolCurrent() const override {
        return GUIManager::instance().currentToolCode == GUIManager::animationToolCode;
    }
    V2f pointerWorldPosition() const override { return GUIManager::instance().pointerWorldPosition(); }
    bool isSelected(const Node* node) const override {
        // The selection exists between init and shutdown only; outside that, and for a null node,
        // nothing is selected.
        const NodeSelection* selection = GUIManager::instance().selection;
        return node && selection && selection->contains(node->handle());
    }

    f32 animationRootTorque() const override { return AnimationEditor::instance().rootTorque; }
    Box2dRevoluteJoint* pinJoint() const override { return TulvedEditorBase::pinJointComponent(); }
    Box2dBody* dragTarget() const override { return TUL::dragTarget(); }
    bool recordKeyframePosition(const Node* node, const V2f& position) override {
        // The keyframe is saved with the level: an edit like any other.
        const bool recorded = AnimationEditor::instance().recordKeyframePosition(node, position);
        if (recorded) GUIManager::instance().noteEdit();
        return recorded;
    }

    void setEditorEnabled(bool on) override { GUIManager::instance().setEditorEnabled(on); }
    void saveCamera() override { GUIManager::instance().saveCamera(); }
    void restoreCamera() override { GUIManager::instance().restoreCamera(); }
    void onSceneLoaded() override { GUIManager::instance().onSceneLoaded(); }
    void showNewSceneDialog() override { GwenManager::instance().showNewSceneDialog(); }
    void refreshPackageList() override { GwenManager::instance().refreshPackageList(); }
    void whenEditsMayGo(std::function<void()> then) override {
        // The result is dropped: a caller of the view learns that the edits may go only by its
        // function being run, at once, later or not at all.
        GUIManager::instance().whenEditsMayGo(std::move(then));
    }
    void noteSaved() override { GUIManager::instance().noteLevelWritten(); }
    void keepEditsForRecovery() override { GUIManager::instance().keepEditsForRecovery(); }

    void notify(u32 level, const char* text) override { GUIManager::instance().notify(level, text); }
    void notifyNode(u32 level, const char* text, Node* node) override {
        GUIManager::instance().notifyNode(level, text, node);
    }
    void notifyComponent(u32 level, const char* text, const Component* component) override {
        GUIManager::instance().notifyComponent(level, text, component);
    }
};

// Installed before main, as components register themselves: the engine
// finds the editor from its first frame, and so does every test. Never
// destroyed, so that teardown code run at exit still finds it.
[[maybe_unused]] const bool guiManagerViewInstalled = (EditorView::install(new GUIManagerEditorView()), true);

} // namespace

GUIManager& GUIManager::instance() {
    static GUIManager manager;
    return manager;
}

// Registered on first use of the instance, so the names exist before init ties configuration
// entries to them.
GUIManager::GUIManager() { registerProperties(); }

void GUIManager::registerProperties() {
    PropertyManager& properties = PropertyManager::instance();
    // One name stands for the whole set: the properties are registered together, so finding "grid"
    // means the others are there too.
    if (properties.findProperty("GUIManager", "grid")) return;
    properties.registerProperty(new Property<GUIManager, V2f>(ValueType::Vec2f, "GUIManager", "grid", "", true,
                                                              &GUIManager::grid, V2f(1.0f, 1.0f)));
    properties.registerProperty(new Property<GUIManager, bool>(ValueType::Bool, "GUIManager", "showGrid", "", true,
                                                               &GUIManager::showGrid, false));
    properties.registerProperty(new Property<GUIManager, bool>(ValueType::Bool, "GUIManager",
                                                               "selectPartiallyVisibleNodes", "", true,
                                                               &GUIManager::selectPartiallyVisibleNodes, false));
    properties.registerProperty(new Property<GUIManager, bool>(ValueType::Bool, "GUIManager", "pauseWhileEditing",
                                                               "", true, &GUIManager::pauseWhileEditing, true));
    properties.registerProperty(new Property<GUIManager, std::vector<Symbol>>(
        ValueType::SymbolList, "GUIManager", "stackedObjects", "", true, &GUIManager::stackedObjects, {}));
    properties.registerProperty(new Property<GUIManager, f32>(ValueType::F32, "GUIManager", "recoveryInterval", "",
                                                              true, &GUIManager::recoveryInterval, 60.0f));
    properties.registerProperty(new Property<GUIManager, color4f>(ValueType::Color4f, "GUIManager", "gridcolor", "",
                                                                  true, &GUIManager::gridcolor,
                                                                  color4f(0.0f, 0.8f, 0.3f, 0.3f)));
}

void GUIManager::init() {
    initialised = true;
    noteSaved();
    // The editor's first start offers what an earlier run left of the level.
    recoveryToOffer = true;
    editorEnabled = false;
    navigatorEnabled = false;

    // Objects left from an earlier init are used again, not made anew; shutdown sets the pointers
    // to null so that the next init builds fresh ones.
    if (!navigator) navigator = new CameraNavigator();
    if (!selection) selection = new NodeSelection();

    ConfigurationManager& configuration = ConfigurationManager::instance();
    void* self = static_cast<void*>(this);
    configuration.registerProperty("gridSize", "GUIManager.grid", self, "editor", true, true);
    configuration.registerProperty("showGrid", "GUIManager.showGrid", self, "editor", true, true);
    configuration.registerProperty("selectNodesOutsideView", "GUIManager.selectPartiallyVisibleNodes", self,
                                   "editor", true, true);
    configuration.registerProperty("pauseWhileEditing", "GUIManager.pauseWhileEditing", self, "editor", true, true);
    configuration.registerProperty("stackedObjects", "GUIManager.stackedObjects", self, "editor", true, true);
    configuration.registerProperty("gridcolor", "GUIManager.gridcolor", self, "colors", true, true);
    configuration.registerProperty("recoveryInterval", "GUIManager.recoveryInterval", self, "editor", false, true);

    GwenManager& window = GwenManager::instance();
    window.init();
    window.resizeCanvas();

    AnimationEditor::instance().reset();
    if (!graphicalEditor) graphicalEditor = new GraphicalEditor();
    graphicalEditor->reset();
    if (!pathEditor) pathEditor = new PathEditor();
    pathEditor->reset();
    if (!forceGridEditor) forceGridEditor = new ForceGridEditor();
    forceGridEditor->reset();
    if (!jointEditor) jointEditor = new JointEditor();
    jointEditor->reset();
    currentTool = graphicalEditor;
    // The select tool is current under code 1 before the first setTool, so
    // that setTool (1) below activates nothing twice.
    currentToolCode = 0;

    pressInScene = false;
    rememberedToolCode = 0;
    showGrid = false;
    grid = V2f(0.5f, 0.5f);
    savedCameraPosition = V2f(0.0f, 0.0f);

    window.createGraphicalEditorControls();
    window.createForceGridEditorControls();
    window.createJointEditorControls();
    window.createPathEditorControls();
    window.createColorToolControls();

    // Follows the create calls, because setTool ends by showing the tool's controls. Code 1 has no
    // case in toolFor and so means the select tool.
    setTool(1);
    // Connected here and not with the other input: the canvas has to follow the window's size even
    // while the editor is off.
    InputSignals::onWindowResized.connect(this, &GUIManager::onWindowResized);
}

void GUIManager::update() { update(static_cast<f32>(Tulvar::instance().frameDelta())); }

void GUIManager::update(f32 frameSeconds) {
    // The copy is kept up while edits are unsaved, the editor shown or not:
    // edits followed by a play-test that crashes are not lost either.
    passEditingTime(frameSeconds);
    if (!editorEnabled) return;
    GwenManager::instance().update();
    if (!currentTool) return;
    currentTool->update();
    currentTool->draw();
}

// Order matters: pending answers are dropped unrun, the editor is switched off while its tools
// still exist, then the signals are cut, and only then are the tools deleted.
void GUIManager::shutdown() {
    afterAnswer = nullptr;
    answered = nullptr;
    editorOnForQuestion = false;
    // A copy left now is one of unsaved edits: it stays for the next start.
    ownCopy = RecoveryCopy();
    offeredCopy = RecoveryCopy();
    restoringCopy = RecoveryCopy();
    recoveryToOffer = false;
    offeringRecovery = false;
    editingTime = 0.0f;
    setEditorEnabled(false);
    // Whatever the flag says (a caller may have written it), nothing of the
    // editor hears the window after its shutdown.
    disconnectInput();
    GwenManager::instance().shutdown();
    InputSignals::onKeyDown.disconnect(this);
    InputSignals::onKeyUp.disconnect(this);
    InputSignals::onWindowResized.disconnect(this);
    if (currentTool) {
        currentTool->endBodyDrag();
        currentTool->clearHistory();
        // init made the current tool active (its resume task) even with the
        // editor off.
        if (currentTool->active) currentTool->setActive(false);
    }
    // The animation tool is a singleton that is not deleted here, so a drag it still holds is
    // ended by hand.
    AnimationEditor::instance().endBodyDrag();
    delete selection;
    selection = nullptr;
    delete pathEditor;
    delete forceGridEditor;
    delete graphicalEditor;
    delete jointEditor;
    // With these null toolFor finds nothing, and setTool goes back to keeping the code alone.
    pathEditor = forceGridEditor = graphicalEditor = jointEditor = nullptr;
    currentTool = nullptr;
    delete navigator;
    navigator = nullptr;
    currentToolCode = 1;
    rememberedToolCode = 0;
    initialised = false;
}

TulvedEditorBase* GUIManager::toolFor(u32 code) const {
    TulvedEditorBase* tool = nullptr;
    switch (code) {
    case 2:
        tool = pathEditor;
        break;
    case 4:
        tool = forceGridEditor;
        break;
    case animationToolCode:
        // The singleton can be had even before init, so graphicalEditor is tested as the sign that
        // init has run.
        return graphicalEditor ? &AnimationEditor::instance() : nullptr;
    case 6:
        tool = jointEditor;
        break;
    default:
        break;
    }
    // Codes without a case, such as 1 or 3, get the select tool, and so does a code whose tool is
    // missing. Before init graphicalEditor is null too and the result is null.
    return tool ? tool : graphicalEditor;
}

void GUIManager::setTool(u32 code) {
    // Code 0 means no change, which restoreTool relies on when nothing is remembered. The current
    // code returns early so that the tool isn't stopped and started again.
    if (code == 0 || code == currentToolCode) return;
    // Before init there are no tools: the code alone is kept.
    TulvedEditorBase* next = toolFor(code);
    if (!next) {
        currentToolCode = code;
        return;
    }
    // The old tool is stopped before the new one starts; tool and code are changed in between, so
    // setActive(true) and the controls already see the new pair.
    if (currentTool) currentTool->setActive(false);
    currentTool = next;
    currentToolCode = code;
    currentTool->setActive(true);
    GwenManager::instance().showToolControls();
}

void GUIManager::switchToolTemporarily(u32 code) {
    if (code == currentToolCode) return;
    // From tool 2 a switch to 6 remembers 2, and restoreTool goes back to 2. There is one memory
    // only: a second switch before the restore overwrites it.
    rememberedToolCode = currentToolCode;
    setTool(code);
}

void GUIManager::restoreTool() {
    if (rememberedToolCode != 1) setTool(rememberedToolCode);
    rememberedToolCode = 0;
}

void GUIManager::setNavigatorEnabled(bool on) {
    // The flag also gates the mouse handlers, which pass events to the navigator only while it is
    // set.
    navigatorEnabled = on;
    RenderManager& render = RenderManager::instance();
    render.useDirectorsCamera(on);
    if (navigator) navigator->setUp(on, render.directorsCamera());
}

bool GUIManager::isPausedForEditing() const { return editorEnabled && Tulvar::instance().isPaused(); }

void GUIManager::saveCamera() {
    Camera2D* camera = RenderManager::instance().directorsCamera();
    if (!camera) return;
    savedCameraPosition = camera->position;
    savedCameraZoom = camera->zoom;
}

void GUIManager::restoreCamera() {
    Camera2D* camera = RenderManager::instance().directorsCamera();
    if (!camera) return;
    // The position is set as the target as well, so the camera has nowhere left to travel.
    camera->setPosition(savedCameraPosition);
    camera->setTargetPosition(savedCameraPosition, true);
    camera->setZoom(true, savedCameraZoom);
    camera->updateProjection(2);
    GwenManager::instance().logEditorCamera();
}

void GUIManager::onSceneLoaded() {
    // What was loaded is what the files hold, unless it was the recovery
    // copy: then it holds the unsaved edits of that copy, which is this
    // run's own from here on.
    noteSaved();
    editingTime = 0.0f;
    // An offer still open was for the level just left. Assigning an empty copy forgets it without
    // deleting the files, so edits kept on disk can be offered later.
    if (offeringRecovery) GwenManager::instance().closeRecoveryDialog();
    offeringRecovery = false;
    offeredCopy = RecoveryCopy();
    ownCopy = RecoveryCopy();
    recoveryToOffer = true;
    if (restoringCopy.valid()) {
        RecoveryCopy restored = restoringCopy;
        restoringCopy = RecoveryCopy();
        const LevelState* state = GameStateManager::instance().currentLevelState();
        // If another level came up than the one asked for, its content isn't the copy's, so it
        // stays marked as saved.
        if (state && state->levelName == restored.level()) {
            noteEdit();
            ownCopy = restored;
            // Taken after noteEdit has raised the count: the copy on disk then counts as up to
            // date, and passEditingTime leaves it alone until the next edit.
            copiedEditCount = editCount();
            recoveryToOffer = false;
            TUL_LOG("Level '%s' restored from its recovery copy: its changes are unsaved", restored.level().c_str());
        }
    }
    GwenManager::instance().onLevelChanged();
    if (currentTool) currentTool->onSceneLoaded();
}

void GUIManager::clearSelection() {
    if (selection) selection->clear();
}

void GUIManager::cancelTool() {
    if (currentTool) currentTool->cancel();
    GwenManager::instance().refresh();
}

void GUIManager::refreshNodeBrowser() { GwenManager::instance().refreshNodeBrowser(); }

void GUIManager::placeNewNode(Node* node) {
    if (!node) return;
    // A child starts at its parent's origin; a root node starts at the navigator's camera
    // position, or at (0, 0) when there is no navigator.
    const V2f position = node->parent() || !navigator ? V2f(0.0f, 0.0f) : navigator->cameraPosition();
    node->setPosition(position);
    node->invalidateTransform();
    node->markTransformChanged(true, true);
    // The node, its def, the template override mark and the physics body each hold the position or
    // a sign of it; updating the node alone would leave them apart.
    if (Node::Def* def = node->def()) def->position = position;
    TemplateManager::instance().setOverridden(node, Node::defPropertyHandles().position, true);
    if (Box2dBody* body = node->getComponent<Box2dBody>()) body->syncBodyFromNode(true, true);
    EventManager::instance().getNodeEvent(node, "onPositionEdited")->send(nullptr);
    if (selection) selection->selectOnly(node->handle());
    refreshNodeBrowser();
}

// ---- Switching -------------------------------------------------------------------

void GUIManager::connectInput() {
    // Whatever is connected here needs its line in disconnectInput, or the editor goes on hearing
    // it when switched off.
    InputSignals::onKeyDown.connect(this, &GUIManager::onKeyDown);
    InputSignals::onKeyUp.connect(this, &GUIManager::onKeyUp);
    InputSignals::onMouseEntered.connect(this, &GUIManager::onMouseEntered);
    InputSignals::onMouseLeft.connect(this, &GUIManager::onMouseLeft);
    InputSignals::onMouseWheel.connect(this, &GUIManager::onMouseWheel);
    InputSignals::onMousePressed.connect(this, &GUIManager::onMousePressed);
    InputSignals::onMouseDoubleClicked.connect(this, &GUIManager::onDoubleClick);
    InputSignals::onMouseReleased.connect(this, &GUIManager::onMouseReleased);
    InputSignals::onMouseMoved.connect(this, &GUIManager::onMouseMoved);
    // Touches come as the left button.
    InputSignals::onTouchBegan.connect(this, [this](i32 x, i32 y) { onMousePressed(x, y, 0); });
    InputSignals::onTouchMoved.connect(this, [this](i32 x, i32 y) { onMouseMoved(x, y); });
    InputSignals::onTouchEnded.connect(this, [this](i32 x, i32 y) { onMouseReleased(x, y, 0); });
    InputSignals::onFocusLost.connect(this, &GUIManager::onLostFocus);
    EventManager& events = EventManager::instance();
    // Connect and addListener go together, as do disconnect and forgetListener; the test keeps a
    // repeated call from adding a second connection.
    Event* changed = events.getEvent(Symbol("Tulvared_SelectionChanged"));
    if (!changed->isConnected(this)) {
        changed->connect(this, &GUIManager::onSelectionChanged);
        events.addListener(this, changed);
    }
}

// Also run by shutdown after the editor was already switched off, so it has to cope with signals
// that aren't connected.
void GUIManager::disconnectInput() {
    InputSignals::onKeyDown.disconnect(this);
    InputSignals::onKeyUp.disconnect(this);
    InputSignals::onMouseEntered.disconnect(this);
    InputSignals::onMouseLeft.disconnect(this);
    InputSignals::onMouseWheel.disconnect(this);
    InputSignals::onMousePressed.disconnect(this);
    InputSignals::onMouseDoubleClicked.disconnect(this);
    InputSignals::onMouseReleased.disconnect(this);
    InputSignals::onMouseMoved.disconnect(this);
    InputSignals::onTouchBegan.disconnect(this);
    InputSignals::onTouchMoved.disconnect(this);
    InputSignals::onTouchEnded.disconnect(this);
    InputSignals::onFocusLost.disconnect(this);
    EventManager& events = EventManager::instance();
    Event* changed = events.getEvent(Symbol("Tulvared_SelectionChanged"));
    changed->disconnect(this);
    events.forgetListener(this, changed);
}

namespace {
// Any control of the window under the pointer keeps the pointer's events,
// the notification window too (which leaves the keys to the scene).
bool guiManagerPointerOnWindow() { return GwenManager::pointerHeldOn(GwenManager::instance().canvas); }
} // namespace

void GUIManager::setEditorEnabled(bool on) {
    if (on == editorEnabled) return;
    // Told while editorEnabled still holds the old state, so a tool must go by the argument.
    if (currentTool) currentTool->setActive(on);
    editorEnabled = on;
    // One dead handle clears the whole selection, not just that node.
    if (selection && !selection->allAlive()) selection->clear();

    Tulvar& engine = Tulvar::instance();
    if (on) {
        connectInput();
        if (selection) selection->purgeDead();
        if (pauseWhileEditing) engine.setPaused(true);
        setNavigatorEnabled(true);
    } else {
        disconnectInput();
        if (pauseWhileEditing) engine.setPaused(false);
        setNavigatorEnabled(false);
        // The undo history doesn't outlive the switch, and keys held during it are let go so the
        // game doesn't find them still down.
        UndoManager::instance().clear();
        InputManager::instance().releaseAllKeys();
    }
    GwenManager::instance().setVisible(on);

    EventManager& events = EventManager::instance();
    events.sendKey(Symbol("onEditorToggled"), &editorEnabled);
    Event* pauseToggled = events.getEvent(Symbol("pauseToggled"));
    if (on) {
        if (!pauseToggled->isConnected(this)) {
            pauseToggled->connect(this, &GUIManager::onPauseToggled);
            events.addListener(this, pauseToggled);
        }
        events.sendKey(Symbol("editorOn"), nullptr);
        events.sendKey(Symbol("hideMenu"), this);
    } else {
        pauseToggled->disconnect(this);
        events.forgetListener(this, pauseToggled);
        events.sendKey(Symbol("editorOff"), nullptr);
    }
    // With the engine paused the new state is announced here; pauses that come later while the
    // editor is on reach the same event through onPauseToggled.
    if (engine.isPaused()) {
        bool requested = on;
        events.sendKey(Symbol("onBox2dEditModeToggled"), &requested);
    }
    if (on && recoveryToOffer) offerRecoveryCopy();
}

// ---- Unsaved edits ----------------------------------------------------------------

bool GUIManager::hasUnsavedEdits() const {
    // Saved at count 7 and now at 8 means unsaved; so does one noteEdit at an unchanged count, as
    // such edits are not counted by the history.
    return editedOutsideHistory || UndoManager::instance().changeCount() != savedChangeCount;
}

void GUIManager::noteEdit() {
    editedOutsideHistory = true;
    // noteSaved doesn't lower this, so editCount still tells a further edit apart when the flag
    // was already set.
    ++outsideEdits;
}

void GUIManager::noteLevelWritten() {
    noteSaved();
    dropOwnCopy();
}

// Moves the baseline only; recovery files stay, which is why loading uses this and a real save
// uses noteLevelWritten.
void GUIManager::noteSaved() {
    savedChangeCount = UndoManager::instance().changeCount();
    editedOutsideHistory = false;
}

bool GUIManager::whenEditsMayGo(std::function<void()> then) {
    if (!then) return false;
    if (afterAnswer) {
        TUL_LOG("The editor is asking about unsaved changes already: the request waits for no answer");
        return false;
    }
    // Without the editor nothing was edited in it.
    if (!initialised || !hasUnsavedEdits()) {
        // True tells the caller that then has already run; a question, a refusal or a missing
        // window gives false.
        then();
        return true;
    }
    GwenManager& window = GwenManager::instance();
    if (!window.canvas) {
        TUL_LOG_ERROR("The level has unsaved changes and there is no editor window to ask: they are kept");
        return false;
    }
    // Stored before the editor is switched on: that switch may try to offer a recovery copy, which
    // holds back while this question is open.
    afterAnswer = std::move(then);
    // The question is asked in the editor's window, which must be shown.
    editorOnForQuestion = !editorEnabled;
    if (editorOnForQuestion) setEditorEnabled(true);
    window.showUnsavedEditsDialog();
    return false;
}

void GUIManager::answerUnsavedEdits(Answer answer) {
    if (!afterAnswer) return;
    // Taken out and cleared before anything else, so a second answer to the same question finds
    // nothing to do. The explicit null is needed because a moved-from std::function may still hold
    // something.
    std::function<void()> then = std::move(afterAnswer);
    afterAnswer = nullptr;
    GwenManager::instance().closeUnsavedEditsDialog();
    if (answer == Answer::Save && !GameStateManager::instance().saveCurrentLevel()) {
        // The save said why; nothing else happens and the edits stay.
        answer = Answer::Cancel;
    }
    if (answer == Answer::Cancel) {
        if (editorOnForQuestion) setEditorEnabled(false);
        editorOnForQuestion = false;
        return;
    }
    editorOnForQuestion = false;
    if (answer == Answer::Discard) {
        // Marking the edits as saved keeps the next request from asking about them again, and
        // without the copy they aren't offered back.
        noteSaved();
        dropOwnCopy();
    }
    // At the end of the frame: the pop-up's own event is still running,
    // and what follows may unload the level and the window's controls.
    answered = std::move(then);
    auto* task = new Task0<void, GUIManager>(this, &GUIManager::runAfterAnswer);
    TaskManager::instance().schedule(task->handle(), true, false, 0.0f);
}

void GUIManager::runAfterAnswer() {
    // Moved to a local first: the function may shut the editor down, which clears answered, while
    // it is still running.
    std::function<void()> then = std::move(answered);
    answered = nullptr;
    if (then) then();
}

// ---- Recovery copy ----------------------------------------------------------------

u64 GUIManager::editCount() const { return UndoManager::instance().changeCount() + outsideEdits; }

void GUIManager::dropOwnCopy() {
    ownCopy.remove();
    ownCopy = RecoveryCopy();
}

// The comparisons are negated so that a NaN frame time, which compares false with everything,
// returns as well.
void GUIManager::passEditingTime(f32 seconds) {
    // A frame time that is no finite positive number counts as none.
    if (!initialised || !(seconds > 0.0f) || !(seconds < 1e30f)) return;
    editingTime += seconds;
    // The interval comes from the user's settings: one that is no sound
    // number of seconds is the usual minute.
    const f32 interval = recoveryInterval >= 0.0f && recoveryInterval <= 86400.0f ? recoveryInterval : 60.0f;
    // An interval of 0 lets every frame through; -5, 90000 or NaN become 60.
    if (editingTime < interval) return;
    // Reset before the tests and the write, so a failed write is tried again after a full interval
    // and not on the next frame.
    editingTime = 0.0f;
    if (!hasUnsavedEdits()) return;
    // Seven history changes and two outside edits make 9: a copy written at 9 is left alone until
    // the sum moves.
    if (ownCopy.valid() && copiedEditCount == editCount()) return;
    // The earlier run's copy is not written over while it is offered.
    if (offeringRecovery) return;
    writeOwnCopy();
}

bool GUIManager::writeOwnCopy() {
    const RecoveryCopy copy = RecoveryCopy::ofOpenLevel();
    if (!copy.valid()) return false;
    // The level moved (a package copied for the save): the old copy goes.
    if (ownCopy.valid() && ownCopy.folder() != copy.folder()) dropOwnCopy();
    // Copy and count are recorded only after a good write, so a failed one still looks out of date
    // and the next interval tries again.
    if (!copy.write()) return false;
    ownCopy = copy;
    copiedEditCount = editCount();
    return true;
}

void GUIManager::keepEditsForRecovery() {
    if (!initialised || !hasUnsavedEdits()) return;
    const RecoveryCopy copy = RecoveryCopy::ofOpenLevel();
    const std::string level = copy.valid() ? copy.level().c_str() : "";
    // The copy an earlier run left is not written over while it is offered.
    const bool kept = !offeringRecovery && ((ownCopy.valid() && ownCopy.folder() == copy.folder() &&
                                             copiedEditCount == editCount()) ||
                                            writeOwnCopy());
    // A copy that already matches the edit count and folder is enough; otherwise one is written
    // now. While an earlier copy is on offer neither is done, and the message below reports the
    // edits as not kept.
    if (kept) {
        TUL_LOG("Level '%s' is left with unsaved changes: they are kept in its recovery copy, offered when the "
                "editor opens the level again",
                level.c_str());
        return;
    }
    const std::string text = "Level '" + level + "' was left with unsaved changes that no recovery copy could keep";
    TUL_LOG_ERROR("%s", text.c_str());
    notify(2, text.c_str());
}

void GUIManager::offerRecoveryCopy() {
    // Returns before recoveryToOffer is cleared, so the offer is put off to a later switch-on and
    // not lost.
    if (isAskingAboutUnsavedEdits() || offeringRecovery) return;
    recoveryToOffer = false;
    const RecoveryCopy copy = RecoveryCopy::ofOpenLevel();
    // No offer when there is no copy on disk, or when it is the one this run wrote itself, whose
    // edits are in the open level.
    if (!copy.exists() || (ownCopy.valid() && ownCopy.folder() == copy.folder())) return;
    std::string why;
    if (!copy.check(why)) {
        const std::string text = "The recovery copy of level '" + std::string(copy.level().c_str()) +
                                 "' is not whole (" + why + "): it is dropped, the level's own files are as they were";
        TUL_LOG_ERROR("%s", text.c_str());
        notify(2, text.c_str());
        copy.remove();
        return;
    }
    GwenManager& window = GwenManager::instance();
    if (!window.canvas) {
        TUL_LOG("Level '%s' has a recovery copy; with no editor window to offer it in, it is kept",
                copy.level().c_str());
        return;
    }
    TUL_LOG("Level '%s' has a recovery copy of unsaved changes in %s: offered", copy.level().c_str(),
            copy.folder().c_str());
    // Set before the dialog opens: from here until the answer no own copy is written over the
    // offered one.
    offeredCopy = copy;
    offeringRecovery = true;
    window.showRecoveryDialog();
}

void GUIManager::answerRecovery(RecoveryAnswer answer) {
    if (!offeringRecovery) return;
    // Cleared first, so a second answer is ignored. For a restore offeredCopy stays set, as the
    // scheduled task reads it.
    offeringRecovery = false;
    GwenManager::instance().closeRecoveryDialog();
    if (answer == RecoveryAnswer::Discard) {
        TUL_LOG("The recovery copy of level '%s' is discarded", offeredCopy.level().c_str());
        offeredCopy.remove();
        offeredCopy = RecoveryCopy();
        return;
    }
    // At the end of the frame: the pop-up's own event is still running,
    // and the load takes down the level and the window's controls.
    auto* task = new Task0<void, GUIManager>(this, &GUIManager::restoreOfferedCopy);
    TaskManager::instance().schedule(task->handle(), true, false, 0.0f);
}

void GUIManager::restoreOfferedCopy() {
    const RecoveryCopy copy = offeredCopy;
    offeredCopy = RecoveryCopy();
    // Empty when a shutdown or another level load came between the answer and this task.
    if (!copy.valid()) return;
    // Edits made while the offer was shown are asked about first.
    whenEditsMayGo([this, copy] {
        // The question may have been answered much later, so the open level is compared again
        // before the load is pointed at the copy.
        const LevelState* state = GameStateManager::instance().currentLevelState();
        if (!state || state->levelName != copy.level()) return;
        SceneManager::instance().readNextLoadFrom(copy.level(), copy.folder());
        // Set before the restart, since onSceneLoaded looks at it to mark the loaded level as
        // unsaved. That call has to come within restartLevel, as both requests are taken back
        // right after.
        restoringCopy = copy;
        GameStateManager::instance().restartLevel();
        // A load that never came leaves nothing asked for.
        SceneManager::instance().readNextLoadFrom(FixedSymbol(), std::string());
        restoringCopy = RecoveryCopy();
    });
}

// ---- Notifications ----------------------------------------------------------------

void GUIManager::notify(u32 level, const char* text) { GwenManager::instance().notify(level, text, nullptr); }

void GUIManager::notifyNode(u32 level, const char* text, Node* node) {
    GwenManager::instance().notify(level, text, node);
}

void GUIManager::notifyComponent(u32 level, const char* text, const Component* component) {
    // A null component, a missing type and a null class name all come out as an empty name, and a
    // null text as empty text.
    const char* typeName = component && component->getType() ? component->getType()->className : "";
    // Longer messages are cut at 127 characters: a class name of 8 and the ": " leave 117 for the
    // text.
    char buffer[128] = {};
    std::snprintf(buffer, sizeof buffer, "%s: %s", typeName ? typeName : "", text ? text : "");
    notifyNode(level, buffer, component ? component->getNode() : nullptr);
}

V2f GUIManager::pointerWorldPosition() const { return currentTool ? currentTool->currentWorld : V2f(0.0f, 0.0f); }

// ---- Input --------------------------------------------------------------------------

void GUIManager::onKeyDown(u32 key, bool alt, bool ctrl, bool shift) {
    // The tool has first claim on a key; only what it declines reaches cancel, undo and redo.
    // Ctrl+Z undoes, Ctrl+Shift+Z redoes, and Alt blocks both.
    if (editorEnabled && currentTool && currentTool->keyDown(key, alt, ctrl, shift)) return;
    if (key == Key::ESCAPE && currentTool) currentTool->cancel();
    if (ctrl && !alt && !shift && key == Key::Z) UndoManager::instance().undo();
    if (ctrl && !alt && shift && key == Key::Z) UndoManager::instance().redo();
    // The path tool lists the points the undo or redo just changed.
    if (ctrl && !alt && key == Key::Z && currentTool && currentTool == pathEditor)
        static_cast<PathEditor*>(pathEditor)->rebuildPoints(false);
}

void GUIManager::onKeyUp(u32 key, bool alt, bool ctrl, bool shift) {
    if (editorEnabled && currentTool) currentTool->keyUp(key, alt, ctrl, shift);
}

void GUIManager::onMousePressed(i32 x, i32 y, u32 button) {
    if (guiManagerPointerOnWindow()) return;
    // A true result means the tool used the press; the navigator gets it only after a false one.
    if (editorEnabled && currentTool && !currentTool->mousePressed(x, y, button) && navigatorEnabled && navigator)
        navigator->onMousePressed(static_cast<u32>(x), static_cast<u32>(y), button);
    // Lets releases through from now on, until the pointer leaves the window.
    pressInScene = true;
}

void GUIManager::onDoubleClick(i32 x, i32 y, u32 button) {
    if (guiManagerPointerOnWindow()) return;
    if (editorEnabled && currentTool) currentTool->doubleClicked(x, y, button);
    pressInScene = true;
}

void GUIManager::onMouseReleased(i32 x, i32 y, u32 button) {
    // A release with no press in the scene since the pointer last left belongs to a press made
    // elsewhere, and is ignored.
    if (guiManagerPointerOnWindow() || !pressInScene || !editorEnabled || !currentTool) return;
    if (!currentTool->mouseReleased(x, y, button) && navigatorEnabled && navigator)
        navigator->onMouseReleased(static_cast<u32>(x), static_cast<u32>(y), button);
}

void GUIManager::onMouseMoved(i32 x, i32 y) {
    if (guiManagerPointerOnWindow() || !editorEnabled || !currentTool) return;
    if (!currentTool->mouseMoved(x, y) && navigatorEnabled && navigator)
        navigator->onMouseMoved(static_cast<u32>(x), static_cast<u32>(y));
}

void GUIManager::onMouseWheel(i32 delta) {
    // editorEnabled needs no test: the wheel is connected only while the editor is on.
    if (guiManagerPointerOnWindow() || !currentTool) return;
    if (!currentTool->wheel(delta) && navigatorEnabled && navigator) navigator->onMouseWheel(delta);
}

// Releases that happen outside the window may not arrive here, so buttons and keys are let go now
// and the navigator is locked until the pointer comes back.
void GUIManager::onMouseLeft() {
    if (currentTool) currentTool->releaseButtons();
    if (navigator) navigator->lock();
    pressInScene = false;
    InputManager::instance().releaseAllKeys();
}

void GUIManager::onMouseEntered() {
    if (currentTool) currentTool->pointerEntered();
    if (navigator) navigator->unlock();
}

void GUIManager::onLostFocus() {
    // The key-up of a held modifier may go to another window after this, which would leave it
    // seeming stuck.
    if (currentTool) currentTool->clearModifiers();
}

void GUIManager::onWindowResized(u32, u32) { GwenManager::instance().resizeCanvas(); }

void GUIManager::onPauseToggled(void* /*listener*/, void* /*payload*/) {
    // Passes the address of the engine's own flag, not a copy.
    bool* paused = Tulvar::instance().pausedFlag();
    EventManager::instance().sendKey(Symbol("onBox2dEditModeToggled"), paused);
}

void GUIManager::onSelectionChanged(void* listener, void* /*payload*/) {
    static_cast<GUIManager*>(listener)->refreshNodeBrowser();
}

} // namespace TUL
