/*
 * Turns pointer and key input into edits of one animated figure. The first click chooses the
 * figure and has the panel controller load it; from then on picking is limited to the figure's
 * animated nodes, and a picked node also selects its track. Mouse moves pass through the base tool
 * first and then record the resulting pose at the panel's cursor. The mode decides which input is
 * taken and whether the figure's root body is pinned. Since mode changes do nothing without a live
 * animated node, that node has to be set before a mode is entered and kept until it is left.
 */
#include "ui/tulved/animation/AnimationEditor.h"

#include <vector>
#include "components/animation/NodeAnimator.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/ValueType.h"
#include "graphics/Camera2D.h"
#include "graphics/DebugDraw.h"
#include "platform/Keys.h"
#include "resources/Animation.h"
#include "ui/tulved/animation/AnimationEditorController.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/animation/TrackController.h"
#include "ui/tulved/gwen/Controls/Canvas.h"

namespace TUL {

namespace {

// Serves as owner name of the registered properties; the configuration paths below begin with the
// same word, so the two must change together.
constexpr const char* animToolOwner = "AnimationEditor";

// The canvas the panel is built on, or null while it has no host.
Gwen::Controls::Canvas* animToolPanelCanvas(const Gwen::Controllers::AnimationEditorController* controller) {
    return controller && controller->panel ? controller->panel->GetCanvas() : nullptr;
}

// The physics animator of the node that drives no joint: the figure's root.
PhysicsAnimator* animToolRootAnimator(Node* node) {
    auto* animator = node ? node->getComponent<PhysicsAnimator>() : nullptr;
    return animator && !animator->joint() ? animator : nullptr;
}

} // namespace

AnimationEditor& AnimationEditor::instance() {
    static AnimationEditor editor;
    return editor;
}

AnimationEditor::AnimationEditor() = default;

AnimationEditor::~AnimationEditor() = default;

void AnimationEditor::registerSettings() {
    PropertyManager& properties = PropertyManager::instance();
    // Reset calls this each time, so one property, "rootTorque", stands for the whole group: once
    // it is found, none of the six is registered again. The configuration entries below are
    // outside this test and are passed on at each call.
    if (!properties.findProperty(animToolOwner, "rootTorque")) {
        using A = AnimationEditor;
        const color4f grey(0.3f, 0.3f, 0.3f, 0.3f);
        properties.registerProperty(new Property<A, color4f>(ValueType::Color4f, animToolOwner, "transformationColor",
                                                             "", true, &A::transformationColor, grey));
        properties.registerProperty(new Property<A, color4f>(ValueType::Color4f, animToolOwner, "physicsColor", "",
                                                             true, &A::physicsColor, grey));
        properties.registerProperty(new Property<A, color4f>(ValueType::Color4f, animToolOwner, "spriteColor", "",
                                                             true, &A::spriteColor, grey));
        properties.registerProperty(new Property<A, color4f>(ValueType::Color4f, animToolOwner, "propertyColor", "",
                                                             true, &A::propertyColor, grey));
        properties.registerProperty(new Property<A, f32>(ValueType::F32, animToolOwner, "rootTorque", "", true,
                                                         &A::rootTorque, defaultRootTorque));
        properties.registerProperty(new RwProperty<A, bool, &A::getShowEmptyTracks, &A::setShowEmptyTracks>(
            ValueType::Bool, animToolOwner, "showEmptyTracks", "", true, false));
    }
    ConfigurationManager& configuration = ConfigurationManager::instance();
    void* self = static_cast<void*>(&instance());
    const struct {
        const char* key;
        const char* path;
    } settings[] = {
        {"trackColorTransformation", "AnimationEditor.transformationColor"},
        {"trackColorPhysics", "AnimationEditor.physicsColor"},
        {"trackColorSprite", "AnimationEditor.spriteColor"},
        {"trackColorProperty", "AnimationEditor.propertyColor"},
        {"rootTorque", "AnimationEditor.rootTorque"},
        {"showEmptyTracks", "AnimationEditor.showEmptyTracks"},
    };
    for (const auto& setting : settings)
        configuration.registerProperty(setting.key, setting.path, self, "animation", true, true);
}

Gwen::Controllers::AnimationEditorController* AnimationEditor::panelToHost() {
    // Built on first demand and kept, so the editor window and a later reset work with the same
    // panel.
    if (!controller) controller = std::make_unique<Gwen::Controllers::AnimationEditorController>();
    return controller.get();
}

void AnimationEditor::reset() {
    animatedNode = PoolHandle();
    // The panel lives as long as the tool: the editor window builds it into
    // its host once, and a reset only unloads it.
    if (!controller) panelToHost();
    else controller->setActive(false);
    registerSettings();
    GraphicalEditor::reset();
    pauseOnMouseDown = false;
    // Assigned directly because setMode would return early here: the animated node has just been
    // cleared.
    mode = StateMachineMode;
    parentStaticOnlyWithAlt = false;
    animatorMotorKept = false;
    updateDefinitions = false;
}

// The handle is resolved anew at each use, so callers test the result for null instead of keeping
// the pointer.
Node* AnimationEditor::animatedNodePointer() const { return Actions::liveNode(animatedNode); }

// ---- Activation and modes ------------------------------------------------------------

void AnimationEditor::setActive(bool on) {
    GraphicalEditor::setActive(on);
    // The game's pause stays as the editor set it: a game resumed here would
    // move the level's bodies, and a later edit or save would take where
    // the simulation left them for the designer's placement.
    if (!on) {
        // The mode is left while the animated node is still set. After the node is cleared setMode
        // would do nothing, and the root body would stay pinned.
        setMode(StateMachineMode);
        if (animatedNodePointer() && selection) selection->selectOnly(animatedNode);
    }
    if (controller) controller->setActive(on);
    // The controller has the last word on which node is edited, so the handle is taken from it
    // after it has been switched.
    Node* current = controller ? controller->editedNode() : nullptr;
    animatedNode = current ? current->handle() : PoolHandle();
    // This has to follow the assignment above: without an animated node the call has no effect and
    // the tool stays in state-machine mode.
    if (on) setMode(EditMode);
}

void AnimationEditor::setMode(u32 newMode) {
    if (!animatedNodePointer() || newMode == mode) return;
    // Only crossing the border of state-machine mode touches the pin. Going from 2 to 1 pins the
    // body, 1 to 0 leaves it as it is, and 0 to 2 lets it go. The new mode is stored before
    // applyMode runs, so getMode already returns it there.
    if (mode == StateMachineMode || newMode == StateMachineMode) pinBody(nullptr, newMode != StateMachineMode);
    mode = newMode;
    if (controller) controller->applyMode();
}

void AnimationEditor::setAnimatedNode(Node* node) {
    // A null node, a missing controller and a refused load all end the same way: the previous
    // figure is dropped too, not kept.
    const bool accepted = controller && node && controller->loadNode(node->handle());
    animatedNode = accepted ? node->handle() : PoolHandle();
}

void AnimationEditor::selectAnimatedNode(Node* node) {
    if (!selection) return;
    // With a null node the selection is left empty, and the browser is refreshed in that case as
    // well.
    selection->clear();
    if (node) selection->add(node->handle());
    if (manager) manager->refreshNodeBrowser();
}

void AnimationEditor::setFocusHandle(Node* node) { focus = node ? node->handle() : PoolHandle(); }

void AnimationEditor::focusCameraOnAnimatedNode() {
    Node* node = animatedNodePointer();
    if (node && camera) camera->setTargetPosition(node->position(), true);
}

void AnimationEditor::setShowEmptyTracks(bool show) {
    // Stored before the reload, so a panel that asks for the setting while loading gets the new
    // value.
    showEmptyTracks = show;
    if (!controller) return;
    if (Node* node = controller->editedNode()) controller->loadNode(node->handle());
}

const color4f& AnimationEditor::trackColor(u32 type) const {
    // Type 2 and any number not listed share the sprite colour, so there is a result for every
    // value.
    switch (type) {
    case 0: return transformationColor;
    case 1: return physicsColor;
    case 3: return propertyColor;
    default: return spriteColor;
    }
}

// ---- Pin and drag ---------------------------------------------------------------------

void AnimationEditor::pinBody(Box2dBody*, bool pin) {
    Node* node = animatedNodePointer();
    // This test also covers a missing node, which is why the next line can use the pointer
    // unchecked. The base's pinBody is named explicitly because a plain call would come back to
    // this override.
    if (!animToolRootAnimator(node)) return;
    if (Box2dBody* body = node->getComponent<Box2dBody>()) TulvedEditorBase::pinBody(body, pin);
}

void AnimationEditor::createMouseJoint() {
    // The base makes the joint first, as the force limit is set on the finished joint. Without a
    // joint or a selected track nothing more happens, and a part whose animator drives a joint
    // keeps the limit the base gave it.
    TulvedEditorBase::createMouseJoint();
    if (!mouseJoint || !controller || !controller->currentTrack) return;
    // A track whose node's animator drives no joint is the figure's root.
    Node* node = controller->currentTrack->node();
    auto* animator = node ? node->getComponent<PhysicsAnimator>() : nullptr;
    if (!animator || !animator->joint()) mouseJoint->SetMaxForce(rootTorque);
}

// ---- Picking ----------------------------------------------------------------------------

void AnimationEditor::hoverPick(const V2f& point) {
    Node* root = animatedNodePointer();
    if (!root || !selection) return;
    std::vector<Node*> all;
    root->getDescendants(all);
    // The root joins its descendants so that it can be picked as well.
    all.push_back(root);
    std::vector<Node*> candidates;
    // Nodes for which no animator component is found are left out, so the pointer passes over the
    // purely static parts of the figure.
    for (Node* node : all)
        if (node->findComponent(static_cast<u16>(NodeAnimator::s_componentType.id), true, Symbol(), true, false))
            candidates.push_back(node);
    pickAmong(point, true, candidates);
}

void AnimationEditor::clickSelect(const V2f& point) {
    if (!selection) return;
    // The click that chooses the figure ends here; picking one of its parts takes another click.
    // If the panel refuses the node, no figure is set and the next click comes through this branch
    // again.
    if (!animatedNodePointer()) {
        GraphicalEditor::clickSelect(point);
        if (Node* first = selection->firstNode()) setAnimatedNode(first);
        return;
    }
    // Stacked parts are taken in turn, smallest first, whatever their layer.
    focusNextStacked(false);
    // The focus is a handle and may name no node, in which case the selection and the current
    // track stay as they were.
    if (Node* picked = Node::get(focus)) {
        selection->selectOnly(focus);
        if (controller) controller->selectTrackOfNode(picked);
    }
}

// ---- Pointer ----------------------------------------------------------------------------

bool AnimationEditor::mousePressed(i32 x, i32 y, u32 button) {
    if (!animatedNodePointer()) {
        // Pressed outside a figure: the release picks one.
        GraphicalEditor::mousePressed(x, y, button);
        return true;
    }
    // The base's press handling starts with the first selected node as focus, or with none when
    // the selection is empty.
    Node* first = selection ? selection->firstNode() : nullptr;
    focus = first ? first->handle() : PoolHandle();
    return GraphicalEditor::mousePressed(x, y, button);
}

bool AnimationEditor::doubleClicked(i32 x, i32 y, u32 button) {
    // The call goes to the tool base directly and passes over GraphicalEditor. The pick is then
    // repeated at the current world point so that the comparison below uses an up-to-date focus.
    TulvedEditorBase::doubleClicked(x, y, button);
    hoverPick(currentWorld);
    Node* first = selection ? selection->firstNode() : nullptr;
    Node* focused = Node::get(focus);
    // Nothing is done when the focused node is already the first selected one, so a double click
    // on the current part keeps its keyframe selection.
    if (first && focused && focused != first && controller) {
        controller->clearKeyframeSelection();
        controller->selectTrackOfNode(focused);
    }
    return true;
}

void AnimationEditor::recordPose() {
    if (controller && controller->currentTrack) controller->recordKeyframeAtCursor(controller->currentTrack);
}

bool AnimationEditor::mouseMoved(i32 x, i32 y) {
    // In play and state-machine mode the move ends before the base sees it, so neither dragging
    // nor hover picking takes place there.
    if (mode != EditMode) return false;
    const bool handled = GraphicalEditor::mouseMoved(x, y);
    // The base has already handled the move at this point, so the recorded pose includes it. While
    // a part is held, hover picking is left out and the focus stays where it is.
    if (mouseJoint || dragged) recordPose();
    else hoverPick(currentWorld);
    return handled;
}

bool AnimationEditor::mouseReleased(i32 x, i32 y, u32 button) {
    // Cleared before the base call and not after it, so a focus set while the release is handled
    // survives.
    focus = PoolHandle();
    return GraphicalEditor::mouseReleased(x, y, button);
}

// ---- Keys -------------------------------------------------------------------------------

bool AnimationEditor::keyDown(u32 key, bool alt, bool ctrl, bool shift) {
    // The base's own keys (space, Page Up, Page Down) are not this tool's.
    noteModifiersPressed(key, alt, ctrl, shift);
    // An open pop-up swallows the key, yet the modifiers were noted above, so their state stays
    // right once it closes.
    if (controller && !controller->noPopUpOpen()) return true;
    // Space switches edit to play, Alt+Space switches edit to state machine, and from either of
    // those modes both lead back to edit. The key counts as used even if setMode did nothing for
    // lack of a figure.
    if (key == Key::SPACE) {
        if (mode == EditMode) setMode(alt ? StateMachineMode : PlayMode);
        else setMode(EditMode);
        return true;
    }
    if (mode != EditMode) return false;
    focusFirstSelected();
    // The window is asked before the nudge because both want the arrow keys. The panel's answer is
    // final: a key it does not use is not tried as a nudge.
    if (windowHoldsInput()) return panelKey(key, alt, ctrl, shift);
    if (mouseJoint && nudge(key)) {
        recordPose();
        return true;
    }
    return false;
}

bool AnimationEditor::windowHoldsInput() const {
    const Gwen::Controls::Canvas* canvas = animToolPanelCanvas(controller.get());
    if (!canvas) return GwenManager::instance().isGuiBusy();
    return GwenManager::pointerHeldOn(canvas) || GwenManager::keyboardHeldOn(canvas);
}

bool AnimationEditor::windowHoldsKeyboard() const {
    const Gwen::Controls::Canvas* canvas = animToolPanelCanvas(controller.get());
    return canvas ? GwenManager::keyboardHeldOn(canvas) : GwenManager::instance().hasKeyboardFocus();
}

bool AnimationEditor::panelKey(u32 key, bool alt, bool ctrl, bool shift) {
    Gwen::Controllers::AnimationEditorController* panel = controller.get();
    if (!panel) return false;
    // Ctrl combinations come first; one that is not listed falls through to the arrow test below.
    if (ctrl) {
        switch (key) {
        case Key::A: panel->selectAllKeyframes(); return true;
        case Key::C: panel->copySelectedKeyframes(); return true;
        case Key::T: setShowEmptyTracks(!showEmptyTracks); return true;
        case Key::V: panel->pasteKeyframes(); return true;
        default: break;
        }
    }
    // Ctrl only widens the arrows' selections to every track.
    const bool arrow = key == Key::UP || key == Key::DOWN || key == Key::RIGHT || key == Key::LEFT;
    // Ctrl+Backspace therefore stops here and deletes nothing, while Ctrl+Shift+Right goes on and
    // passes ctrl to selectFromCursor.
    if (ctrl && !arrow) return false;
    switch (key) {
    case Key::ESCAPE: panel->clearKeyframeSelection(); return true;
    case Key::BACKSPACE:
        // While the window holds the keyboard, Backspace may be meant for a text being typed, so
        // the keyframes stay. The key is reported as used either way.
        if (!windowHoldsKeyboard()) panel->deleteSelectedKeyframes();
        return true;
    case Key::PLUS:
        if (alt) panel->addKeyframesAtCursorOnAllTracks();
        else panel->addKeyframeAtCursorOnCurrentTrack();
        return true;
    case Key::UP:
    case Key::DOWN:
        if (shift) panel->selectAtCursor(alt, key == Key::DOWN);
        else panel->selectAdjacentTrack(key == Key::DOWN);
        return true;
    case Key::RIGHT:
        if (shift) panel->selectFromCursor(alt, ctrl);
        else panel->setCursorFrame(panel->cursorFrame() + 1);
        return true;
    case Key::LEFT:
        if (shift) {
            panel->selectUpToCursor(alt, ctrl);
            return true;
        }
        // Frame 0 is the lower end of the cursor's range. The key is then reported as unused,
        // whereas Shift+Left was handled above and works at frame 0 too.
        if (panel->cursorFrame() == 0) return false;
        panel->setCursorFrame(panel->cursorFrame() - 1);
        return true;
    default: return false;
    }
}

bool AnimationEditor::keyUp(u32 key, bool alt, bool ctrl, bool shift) {
    TulvedEditorBase::keyUp(key, alt, ctrl, shift);
    // The focus returns to the first selected node when there is no current track or its type is
    // 0; with a track of another type it is left alone.
    if (!controller || !controller->currentTrack || controller->currentTrackType() == 0) focusFirstSelected();
    return false;
}

// ---- Drawing ----------------------------------------------------------------------------

void AnimationEditor::draw() {
    // The panel is updated before the node is resolved, so the frame is drawn for the node that is
    // still alive after the update.
    if (controller) controller->update();
    if (Node* node = animatedNodePointer()) {
        const Rect2f b = node->getLayerBounds(camera);
        drawRect(V2f(b.minX, b.minY), V2f(b.maxX, b.maxY), color4f(0.0f, 1.0f, 0.0f, 1.0f));
    }
    GraphicalEditor::draw();
}

bool AnimationEditor::recordKeyframePosition(const Node* node, const V2f& position) {
    Gwen::Controllers::AnimationEditorController* editorPanel = panel();
    if (!editorPanel || !node || mode != EditMode) return false;
    Gwen::Controllers::TrackController* track = editorPanel->currentTrack;
    // The position is taken only for the node of the selected track. Moving another part returns
    // false before any keyframe is added.
    if (!track || track->node() != node) return false;
    Gwen::ControlsInternal::Keyframe* marker = editorPanel->addKeyframeAtCursor(track);
    // The marker is the panel's control and the keyframe is the animation's data; the position
    // goes into the latter, so both lookups must succeed.
    Animation::Keyframe* keyframe = marker ? track->keyframeOf(marker) : nullptr;
    if (!keyframe) return false;
    keyframe->setPosition(position);
    return true;
}

} // namespace TUL
