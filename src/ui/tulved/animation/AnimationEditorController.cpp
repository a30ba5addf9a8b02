/*
 * Drives the animation panel of the level editor: a list of states, a time cursor and one track
 * per animation of the chosen state. Loading a node fills the state list, choosing a state builds
 * its tracks and starts or positions their animators, and moving the cursor seeks them. The loaded
 * node and its components are held as handles and looked up again on each use, while tracks,
 * markers and pop-ups are raw pointers that clearTracks, forgetPanel and the closing handlers
 * reset. update() is meant to run repeatedly: it notices a lost node, follows the running state
 * machine, refreshes open setting rows and destroys retired ones. Edits work directly on the
 * animations' keyframe lists, after which the markers are rebuilt or renumbered to match.
 */
#include "ui/tulved/animation/AnimationEditorController.h"

#include <algorithm>
#include <cmath>
#include "components/animation/AnimationController.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/NodeAnimator.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/ValueType.h"
#include "resources/Animation.h"
#include "ui/tulved/animation/AnimationEditor.h"
#include "core/PropertyReference.h"
#include "ui/tulved/gwen/Controls/Property.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/widgets/HorizontalSlider.h"
#include "ui/tulved/animation/Keyframe.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/animation/Track.h"
#include "ui/tulved/animation/TrackController.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/Label.h"
#include "ui/tulved/gwen/Controls/ListBox.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace Gwen::Controllers {

using TUL::AnimationEditor;

namespace {

constexpr const char* animationPanelOwner = "AnimationEditorController";
// An animation gets a track, and is started by the panel, only when its lastState equals this
// symbol; onStateSelected passes over the others.
const TUL::FixedSymbol animationPanelAnyState("any");

AnimationEditor& animationPanelTool() { return AnimationEditor::instance(); }

// Stamped on a marker whose keyframe has been removed. It is the largest u32, so the check of the
// index against the list size in deleteSelectedKeyframes passes over such a marker.
constexpr TUL::u32 animationPanelGoneIndex = 0xffffffffu;

// The level's save writes every keyframe and track setting: each change is
// an unsaved edit of the level, which the undo history does not record.
void animationPanelNoteEdit() { TUL::GUIManager::instance().noteEdit(); }

// A setting or keyframe row whose every change of the value counts as an
// edit of the level; a text that leaves the value as it was does not.
class AnimationPanelRow final : public PropertyReferenceNodeController {
public:
    using PropertyReferenceNodeController::PropertyReferenceNodeController;
    // The value is read back as text before and after the write, so a rejected entry, or retyping
    // 30 over 30, does not mark the level as changed.
    void setValueText(const std::string& text) override {
        const std::string before = getValueText();
        PropertyReferenceNodeController::setValueText(text);
        if (getValueText() != before) animationPanelNoteEdit();
    }
};

} // namespace

// A bare control of the panel's host that tells the panel when the host's
// controls are deleted (with the window or its canvas), so the panel never
// reaches into them afterwards.
class AnimationPanelWatch : public Controls::Base {
public:
    AnimationPanelWatch(Controls::Base* parent, AnimationEditorController* watched)
        : Controls::Base(parent), owner(watched) {}
    // Runs when the host deletes its children. forgetPanel() then drops the controller's pointers
    // while the controller itself lives on and can be given a new host.
    ~AnimationPanelWatch() override {
        if (owner) owner->forgetPanel();
    }
    // Null once the controller has let go of this control, either because it was destroyed first
    // or because it was built into another host; the destructor then does nothing.
    AnimationEditorController* owner;
};

AnimationEditorController::AnimationEditorController() { registerProperties(); }

// The watch may outlive this object, so it is cut off first; otherwise its destructor would later
// call forgetPanel() on a dead controller. When the host went first, forgetPanel() has already set
// m_watch to null.
AnimationEditorController::~AnimationEditorController() {
    if (m_watch) static_cast<AnimationPanelWatch*>(m_watch)->owner = nullptr;
    for (TrackController* track : tracks) delete track;
    tracks.clear();
}

// Drops everything that refers to the host's controls without calling into them. It runs from the
// watch's destructor and at the start of buildPanel, so it must also cope with a panel that was
// never built.
void AnimationEditorController::forgetPanel() {
    for (TrackController* track : tracks) {
        // The track is parted from its row control before it is deleted, because that control
        // belongs to the host, which may be in the middle of its own destruction.
        track->row = nullptr;
        delete track;
    }
    tracks.clear();
    // The list is emptied directly rather than through clearKeyframeSelection(), which would write
    // the selected flag into markers that may no longer exist.
    selection.clear();
    currentTrack = nullptr;
    keyframeSettings = trackSettings = nullptr;
    m_keyframeMarker = nullptr;
    m_keyframeRecord = nullptr;
    // Both row lists are emptied before the rows are destroyed. Unlike the closing of a pop-up,
    // which leaves the rows to the next update(), this destroys them before returning.
    for (auto& row : trackRows) m_retiredRows.push_back(std::move(row));
    for (auto& row : keyframeRows) m_retiredRows.push_back(std::move(row));
    trackRows.clear();
    keyframeRows.clear();
    m_retiredRows.clear();
    panel = nullptr;
    stateList = nullptr;
    cursorSlider = nullptr;
    trackList = nullptr;
    m_watch = nullptr;
    // Null handles make update() return early and make controller() and machine() callers stop
    // until a node is loaded again.
    m_editedNode = m_currentNode = m_controller = m_stateMachine = TUL::PoolHandle();
}

// The property table is shared by the whole program, so a second controller must not register
// again. The first name stands for all six, which are registered together; a new property
// therefore belongs below this check with the others.
void AnimationEditorController::registerProperties() {
    TUL::PropertyManager& properties = TUL::PropertyManager::instance();
    if (properties.findProperty(animationPanelOwner, "allFramerates")) return;
    using C = AnimationEditorController;
    using TUL::f32;
    using TUL::i32;
    using TUL::RwProperty;
    namespace ValueType = TUL::ValueType;
    // The last argument of each registration equals what the getter gives when there is no common
    // value: -1 for rates and factors, -2 for loop points.
    properties.registerProperty(new RwProperty<C, f32, &C::allFramerates, &C::setAllFramerates>(
        ValueType::F32, animationPanelOwner, "allFramerates", "", true, -1.0f));
    properties.registerProperty(new RwProperty<C, f32, &C::framerate, &C::setFramerate>(
        ValueType::F32, animationPanelOwner, "framerate", "", true, -1.0f));
    properties.registerProperty(new RwProperty<C, i32, &C::allLoopAts, &C::setAllLoopAts>(
        ValueType::I32, animationPanelOwner, "allLoopAts", "", true, -2));
    properties.registerProperty(new RwProperty<C, i32, &C::loopAt, &C::setLoopAt>(ValueType::I32, animationPanelOwner,
                                                                                   "loopAt", "", true, -2));
    properties.registerProperty(new RwProperty<C, f32, &C::maxTorqueFactor, &C::setMaxTorqueFactor>(
        ValueType::F32, animationPanelOwner, "maxTorqueFactor", "", true, -1.0f));
    properties.registerProperty(new RwProperty<C, f32, &C::maxVelocityFactor, &C::setMaxVelocityFactor>(
        ValueType::F32, animationPanelOwner, "maxVelocityFactor", "", true, -1.0f));
}

// ---- Building ----------------------------------------------------------------------------

void AnimationEditorController::buildPanel(Controls::Base* hostPanel) {
    // The old watch is silenced before anything else. If its host were deleted later, it would
    // otherwise call forgetPanel() and wipe the panel built below.
    if (m_watch) static_cast<AnimationPanelWatch*>(m_watch)->owner = nullptr;
    forgetPanel();
    // A null host is allowed and just leaves the controller without a panel; methods that can run
    // in that state test stateList, cursorSlider or panel before using them.
    if (!hostPanel) return;
    panel = hostPanel;
    // The watch is a child of the host, so it is deleted with it. It is hidden and takes no mouse
    // input, because it exists only for its destructor.
    auto* watch = new AnimationPanelWatch(panel, this);
    watch->SetHidden(true);
    watch->SetMouseInputEnabled(false);
    m_watch = watch;
    auto* column = new Controls::Base(panel);
    column->SetWidth(100);
    column->Dock(Pos::Left);
    stateList = new Controls::ListBox(column);
    stateList->SetWidth(100);
    stateList->SetAllowMultiSelect(false);
    stateList->Dock(Pos::Fill);

    trackList = new Controls::ListBox(panel);
    trackList->SetMargin(Margin(0, 0, 0, 0));
    trackList->SetPadding(Padding(0, 0, 0, 0));
    trackList->SetTabable(false);
    Controls::ListBoxRow* header = trackList->AddItem("", "");
    cursorSlider = new Controls::HorizontalSliderLabeled(header);
    cursorSlider->SetSize(Controls::Track::trackWidth, 24);
    // With as many notches as the range has frames, one notch stands for one frame. Together with
    // the clamping below, the cursor rests on whole frames, which cursorFrame() and the marker
    // lookups rely on.
    cursorSlider->SetNotchCount(Controls::Track::frameCount);
    cursorSlider->SetRange(0.0f, static_cast<float>(Controls::Track::frameCount));
    cursorSlider->Dock(264);
    cursorSlider->SetMargin(Margin(0, 0, 0, 0));
    cursorSlider->SetPadding(Padding(0, 0, 0, 0));
    cursorSlider->SetClampToNotches(true);
    cursorSlider->SetTabable(false);
    cursorSlider->onValueChanged.Add(this, &AnimationEditorController::onCursorMoved);
    // The header row holds the cursor and its cell's padding, so the cursor
    // never reaches over the first track.
    int headerHeight = cursorSlider->Height();
    if (Controls::Label* label = header->GetCellContents(0)) {
        cursorSlider->SetParent(label);
        label->SetMouseInputEnabled(true);
        label->SetWidth(cursorSlider->Width());
        // The row must hold the slider and the padding around it: a slider 24 high in a cell
        // padded by 3 above and 3 below needs a row of 30.
        headerHeight += label->GetPadding().top + label->GetPadding().bottom;
    }
    header->SetSize(cursorSlider->Width(), headerHeight);
    header->Dock(264);
    header->SetTabable(false);
    trackList->SetWidth(Controls::Track::trackWidth);
    trackList->SetKeyboardInputEnabled(false);
    trackList->Dock(Pos::Fill);

    m_editedNode = m_currentNode = m_controller = m_stateMachine = TUL::PoolHandle();
    keyframeSettings = trackSettings = nullptr;
    currentTrack = nullptr;
    // A fresh panel restores no earlier state, whereas unload() leaves displayedState alone so
    // that a reload can show the same state again.
    displayedState = TUL::Symbol();
}

// Activation loads the first node of the editor's selection, and with nothing selected the panel
// stays as it is. Deactivation also forgets the displayed state, so the next activation begins
// with no state chosen.
void AnimationEditorController::setActive(bool active) {
    if (active) {
        TUL::NodeSelection* nodes = TUL::GUIManager::instance().selection;
        TUL::Node* first = nodes ? nodes->firstNode() : nullptr;
        if (first) loadNode(first->handle());
        return;
    }
    unload();
    clearKeyframeSelection();
    displayedState = TUL::Symbol();
    closeKeyframeSettings();
    closeTrackSettings();
}

// ---- Handles -----------------------------------------------------------------------------

TUL::Node* AnimationEditorController::editedNode() const { return TUL::Actions::liveNode(m_editedNode); }

// The node whose track is current, which may differ from the edited one: selectTrack() moves this
// handle along while editedNode() stays on the figure that was loaded.
TUL::Node* AnimationEditorController::currentNode() const { return TUL::Actions::liveNode(m_currentNode); }

// Looked up through the handle on every call, since the figure can be destroyed between two
// updates. Callers have to handle null and should not store the pointer.
TUL::AnimationController* AnimationEditorController::controller() const {
    return TUL::Actions::liveComponent<TUL::AnimationController>(m_controller);
}

TUL::AnimationStateMachine* AnimationEditorController::machine() const {
    return TUL::Actions::liveComponent<TUL::AnimationStateMachine>(m_stateMachine);
}

// ---- Loading -----------------------------------------------------------------------------

void AnimationEditorController::clearTracks() {
    // The pop-up and the selection go before the tracks, because both refer to markers owned by
    // them and clearing the selection still writes to each marker.
    closeKeyframeSettings();
    clearKeyframeSelection();
    for (TrackController* track : tracks) delete track;
    tracks.clear();
    currentTrack = nullptr;
}

// Leaves displayedState untouched on purpose: loadNode() begins with this call and then looks for
// the same state among the new rows.
void AnimationEditorController::unload() {
    clearTracks();
    m_editedNode = m_currentNode = m_controller = m_stateMachine = TUL::PoolHandle();
    if (stateList) stateList->Clear();
}

// Returns false, with the panel emptied, when the node is gone, when the panel has no state list
// or when either component is lacking. The handles are stored only after these checks, so a failed
// load leaves them null.
bool AnimationEditorController::loadNode(TUL::PoolHandle handle) {
    unload();
    TUL::Node* node = TUL::Actions::liveNode(handle);
    if (!node || !stateList) return false;
    auto* stateMachine = static_cast<TUL::AnimationStateMachine*>(
        node->findComponent(TUL::AnimationStateMachine::staticType().id, true, TUL::Symbol(), true, false));
    auto* animationController = node->getComponent<TUL::AnimationController>();
    if (!stateMachine || !animationController) return false;

    // While the game runs, a mirrored figure is turned back to its unmirrored side, followed by
    // one short physics step. While it is paused neither happens, and the figure is loaded as it
    // stands.
    if (!TUL::Tulvar::instance().isPaused()) {
        animationController->finishFlip();
        if (animationController->isMirrored()) {
            animationController->setFlipped(false);
            TUL::Box2dManager::step(1.0f / 180.0f);
        }
    }
    // The handles have to be set before rows are added: selecting a row in the loop below runs
    // onStateSelected(), which reads controller() and currentNode().
    m_editedNode = m_currentNode = node->handle();
    m_controller = animationController->handle();
    m_stateMachine = stateMachine->handle();

    const bool showEmpty = animationPanelTool().showEmptyTracks;
    for (TUL::Symbol state : stateMachine->collectStateNames()) {
        const TUL::AnimationController::Bindings* bindings = animationController->findStateAnimations(state);
        if (!bindings) continue;
        // Without empty tracks a state is listed only if at least one live animation of it has a
        // keyframe. A state with three animations holding 0, 0 and 2 keyframes is listed; one with
        // 0, 0 and 0 is not.
        if (!showEmpty) {
            bool anyKeyframe = false;
            for (const TUL::AnimationController::Binding& binding : *bindings) {
                TUL::Animation* animation = binding.liveTrack();
                if (animation && !animation->keyframes.empty()) anyKeyframe = true;
            }
            if (!anyKeyframe) continue;
        }
        // The state's name serves as both row text and row name. onStateSelected() reads the name
        // back to find the state, and stateRowNamed() searches by the text, so the two must stay
        // equal.
        Controls::ListBoxRow* row = stateList->AddItem(state.c_str(), state.c_str());
        row->SetColumnCount(1);
        row->onRowSelected.Add(this, &AnimationEditorController::onStateSelected);
        row->onRightClick.Add(this, &AnimationEditorController::onStateContextClick);
        // A state shown before the reload is selected again and its handler called, which rebuilds
        // the tracks while the loop is still adding rows.
        if (state == displayedState) {
            stateList->SetSelectedRow(row);
            row->onRowSelected.Call(row);
        }
    }
    stateList->SortByName();
    return true;
}

// Tracks always belong to a single state, so the old ones go first, even if the lookups after that
// fail and the track list stays empty. Bindings whose animation is no longer alive are passed
// over.
void AnimationEditorController::onStateSelected(Controls::Base* row) {
    clearTracks();
    TUL::AnimationController* animationController = controller();
    if (!row || !animationController) return;
    const TUL::Symbol state(row->GetName().c_str());
    const TUL::AnimationController::Bindings* bindings = animationController->findStateAnimations(state);
    if (!bindings) return;
    AnimationEditor& tool = animationPanelTool();
    for (const TUL::AnimationController::Binding& binding : *bindings) {
        TUL::Animation* animation = binding.liveTrack();
        if (!animation || animation->lastState != animationPanelAnyState) continue;
        if (!tool.showEmptyTracks && animation->keyframes.empty()) continue;
        auto* track = new TrackController(trackList, binding);
        tracks.push_back(track);
        track->onKeyframeRightClick.Add(this, &AnimationEditorController::onKeyframeContextClick);
    }
    // A second pass over the bindings, not over the tracks: an empty animation that was given no
    // track still has to reach its animator. In edit mode it is only assigned, otherwise it is
    // played. State-machine mode leaves the animators to the machine.
    if (tool.mode != AnimationEditor::StateMachineMode) {
        for (const TUL::AnimationController::Binding& binding : *bindings) {
            TUL::Animation* animation = binding.liveTrack();
            TUL::NodeAnimator* animator = binding.liveAnimator();
            if (!animation || !animator || animation->lastState != animationPanelAnyState) continue;
            if (tool.mode == AnimationEditor::EditMode) animator->setAnimation(animation);
            else animator->play(animation);
        }
    }
    displayedState = state;
    // m_currentNode outlives the rebuilding of the tracks, so changing the state keeps the same
    // node's track current if the new state has one.
    if (TUL::Node* node = currentNode()) selectTrackOfNode(node);
    // State-machine mode keeps running while the panel follows the
    // machine's states: showing one there does not move the cursor, which
    // would switch to edit mode.
    if (tool.mode != AnimationEditor::StateMachineMode) {
        // Each newly shown state starts at frame 0. onCursorMoved() is called directly afterwards,
        // so the new animators are positioned even if the slider already stood at 0.
        cursorSlider->SetFloatValue(0.0f, true);
        onCursorMoved();
    }
    trackList->SizeToChildren(false, true);
}

// A right click on a state opens the settings that apply to every track shown, while one on a
// track opens those of the current track.
void AnimationEditorController::onStateContextClick(Controls::Base* row) { openTrackSettings(row, true); }

void AnimationEditorController::onTrackContextClick(Controls::Base* track) { openTrackSettings(track, false); }

// ---- Cursor, update and modes ------------------------------------------------------------

void AnimationEditorController::onCursorMoved(Controls::Base*) {
    AnimationEditor& tool = animationPanelTool();
    // Moving the cursor by hand means editing, so playing or state-machine mode ends here. Code
    // that must not change the mode has to avoid this method.
    if (tool.mode != AnimationEditor::EditMode) tool.setMode(AnimationEditor::EditMode);
    if (!cursorSlider) return;
    // The cursor counts frames at a fixed 30 per second, whatever frameRate an animation has:
    // frame 45 seeks to 1.5 seconds.
    const float seconds = cursorSlider->GetFloatValue() / 30.0f;
    for (TrackController* track : tracks)
        if (TUL::NodeAnimator* animator = track->animator()) animator->seek(seconds);
}

// The cast cuts off any fraction, which loses nothing while the slider is clamped to its
// whole-frame notches. Without a panel the cursor counts as being at frame 0.
int AnimationEditorController::cursorFrame() const {
    return cursorSlider ? static_cast<int>(cursorSlider->GetFloatValue()) : 0;
}

void AnimationEditorController::setCursorFrame(int frame) {
    if (cursorSlider) cursorSlider->SetFloatValue(static_cast<float>(frame), true);
}

Controls::Base* AnimationEditorController::stateRowNamed(TUL::Symbol name) const {
    if (!stateList || name.empty()) return nullptr;
    for (Controls::Base* child : stateList->GetTable()->GetChildren()) {
        // Rows cleared from the list can remain its children until they are really deleted.
        // Without this test a reload could return the dying row of a state that has the same name
        // as a new one.
        if (child->IsPendingDelete()) continue;
        auto* row = static_cast<Controls::Layout::TableRow*>(child);
        for (int column = 0; column < row->GetColumnCount(); ++column) {
            Controls::Label* label = row->GetCellContents(column);
            if (label && label->GetText() == name.c_str()) return row;
        }
    }
    return nullptr;
}

void AnimationEditorController::update() {
    // Rows retired by a closing pop-up are destroyed here, outside the event they may have been
    // handling when it closed.
    m_retiredRows.clear();
    // A null handle means nothing is loaded, which differs from a handle whose node has died; that
    // case is handled next and empties the panel.
    if (m_editedNode.isNull()) return;
    if (!editedNode()) {
        // The figure died or was deleted while it was loaded.
        unload();
        return;
    }
    AnimationEditor& tool = animationPanelTool();
    if (tool.mode == AnimationEditor::StateMachineMode) {
        TUL::AnimationStateMachine* stateMachine = machine();
        const TUL::Symbol current = stateMachine ? stateMachine->currentState() : TUL::Symbol();
        // The rows follow the machine only when its state changes. A state without a row, for
        // example one hidden for having no keyframes, leaves the previous state on display.
        if (!current.empty() && current != displayedState)
            if (Controls::Base* row = stateRowNamed(current))
                static_cast<Controls::Layout::TableRow*>(row)->onRowSelected.Call(row);
    } else if (keyframeSettings && currentTrack) {
        // The rows of the pop-up write straight into the keyframe record, which the animator does
        // not notice by itself, so it is told on each update while the pop-up is open.
        if (TUL::NodeAnimator* animator = currentTrack->animator()) animator->onKeyframeChanged();
    }
    const float seconds = cursorSlider ? cursorSlider->GetFloatValue() / 30.0f : 0.0f;
    for (TrackController* track : tracks) {
        track->updateCursor();
        // In edit mode physics tracks are sought again on each update. The other types keep the
        // position that the last cursor move gave them.
        if (tool.mode == AnimationEditor::EditMode && track->getTrackType() == TUL::AnimationType::Physics)
            if (TUL::NodeAnimator* animator = track->animator()) animator->seek(seconds);
    }
    // The keyframe rows write into the record they were opened on: once the
    // marker no longer names it (the list changed), the pop-up closes.
    if (keyframeSettings && (!m_keyframeMarker || !m_keyframeMarker->owner ||
                             m_keyframeMarker->owner->keyframeOf(m_keyframeMarker) != m_keyframeRecord))
        closeKeyframeSettings();
    // Refreshing comes after the check above, because a row of a pop-up that has just been closed
    // would otherwise read from a record that may be gone.
    for (auto& row : keyframeRows) row->refresh();
    for (auto& row : trackRows) row->refresh();
}

// Covers the animators of every state of the machine, not just the displayed one, so no animator
// is left in the other mode when the state changes later.
void AnimationEditorController::setAllEditorControlled(bool on) {
    TUL::AnimationController* animationController = controller();
    TUL::AnimationStateMachine* stateMachine = machine();
    if (!animationController || !stateMachine) return;
    for (TUL::Symbol state : stateMachine->collectStateNames()) {
        const TUL::AnimationController::Bindings* bindings = animationController->findStateAnimations(state);
        if (!bindings) continue;
        for (const TUL::AnimationController::Binding& binding : *bindings)
            if (TUL::NodeAnimator* animator = binding.liveAnimator()) animator->setEditorControlled(on);
    }
}

// Brings the figure in line with the tool's mode. For playing, the animators are released first
// and then the machine or the shown tracks are started; for editing, the animators are taken over
// and the machine is parked.
void AnimationEditorController::applyMode() {
    if (!editedNode()) return;
    TUL::AnimationStateMachine* stateMachine = machine();
    const TUL::u32 mode = animationPanelTool().mode;
    if (mode == AnimationEditor::PlayMode || mode == AnimationEditor::StateMachineMode) {
        setAllEditorControlled(false);
        if (mode == AnimationEditor::StateMachineMode) {
            // The machine restarts from its default state rather than from the one on display;
            // update() then moves the panel along with it.
            if (stateMachine) {
                stateMachine->applyActive(true);
                stateMachine->switchToState(stateMachine->defaultState());
            }
        } else {
            for (TrackController* track : tracks) {
                TUL::NodeAnimator* animator = track->animator();
                TUL::Animation* animation = track->animation();
                if (animator && animation) animator->play(animation);
            }
        }
        return;
    }
    // This has to be read before the machine is switched below, since afterwards its current state
    // is the parking state and no longer one the panel can show.
    if (displayedState.empty() && stateMachine) displayedState = stateMachine->currentState();
    setAllEditorControlled(true);
    if (stateMachine) {
        stateMachine->applyActive(false);
        stateMachine->switchToState(TUL::Symbol("AnimationEditor"));
    }
    if (Controls::Base* row = stateRowNamed(displayedState)) {
        auto* stateRow = static_cast<Controls::ListBoxRow*>(row);
        // A row that is already selected is left alone: calling its handler would rebuild the
        // tracks and put the cursor back to frame 0.
        if (!stateRow->IsSelected()) {
            stateList->SetSelectedRow(stateRow);
            stateRow->onRowSelected.Call(stateRow);
        }
    }
}

// ---- Tracks ------------------------------------------------------------------------------

void AnimationEditorController::selectTrack(TrackController* track) {
    if (!track || track == currentTrack) return;
    if (currentTrack) currentTrack->setHighlighted(false);
    track->setHighlighted(true);
    currentTrack = track;
    TUL::Node* node = track->node();
    // Remembered by node, not by track, so the choice survives when the tracks are rebuilt for
    // another state.
    m_currentNode = node ? node->handle() : TUL::PoolHandle();
    animationPanelTool().selectAnimatedNode(node);
}

// Stops at both ends without wrapping round: with three tracks and the last one current, moving
// down changes nothing. With no current track there is no neighbour and the call does nothing.
void AnimationEditorController::selectAdjacentTrack(bool down) {
    auto at = std::find(tracks.begin(), tracks.end(), currentTrack);
    if (tracks.empty() || at == tracks.end()) return;
    if (down && at + 1 != tracks.end()) selectTrack(*(at + 1));
    if (!down && at != tracks.begin()) selectTrack(*(at - 1));
}

void AnimationEditorController::selectTrackOfNode(TUL::Node* node) {
    if (!node) {
        // The highlight goes with the current track, so the next selection
        // leaves no second bar lit.
        if (currentTrack) currentTrack->setHighlighted(false);
        m_currentNode = TUL::PoolHandle();
        currentTrack = nullptr;
        return;
    }
    TrackController* best = nullptr;
    // A node may have several tracks, and the one with the lowest type value wins. If the node has
    // none in this state, the current track and m_currentNode stay as they were.
    for (TrackController* track : tracks)
        if (track->node() == node && (!best || track->getTrackType() < best->getTrackType())) best = track;
    if (best) selectTrack(best);
}

void AnimationEditorController::hoverTrack(TrackController* track) {
    if (track) animationPanelTool().setFocusHandle(track->node());
}

int AnimationEditorController::currentTrackType() const { return currentTrack ? currentTrack->getTrackType() : 4; }

// ---- Keyframe selection ------------------------------------------------------------------

void AnimationEditorController::selectKeyframe(ControlsInternal::Keyframe* marker, bool toggle, bool exclusive) {
    if (!marker) return;
    // exclusive matters only for a marker that is not yet selected. Picking one that already
    // belongs to a group, without toggle, keeps the whole group, while toggle takes just that
    // marker out.
    if (!marker->selected) {
        if (exclusive) clearKeyframeSelection();
        addToSelection(marker);
    } else if (toggle) {
        deselectKeyframe(marker);
    }
}

// The marker's flag and its place in the list change together. Testing the flag here keeps a
// marker from being listed twice, which would move it twice in moveSelectedKeyframes().
void AnimationEditorController::addToSelection(ControlsInternal::Keyframe* marker) {
    if (!marker || marker->selected) return;
    marker->selected = true;
    selection.push_back(marker);
}

void AnimationEditorController::deselectKeyframe(ControlsInternal::Keyframe* marker) {
    if (!marker) return;
    marker->selected = false;
    selection.erase(std::remove(selection.begin(), selection.end(), marker), selection.end());
}

void AnimationEditorController::clearKeyframeSelection() {
    for (ControlsInternal::Keyframe* marker : selection) marker->selected = false;
    selection.clear();
}

void AnimationEditorController::moveSelectedKeyframes(int frames) {
    if (selection.empty() || frames == 0) return;
    // It is all or nothing: if one marker cannot go to its target frame, none is moved and the
    // spacing within the group is kept.
    for (ControlsInternal::Keyframe* marker : selection)
        if (!marker->canMoveToFrame(marker->currentFrame() + frames)) return;
    // Markers are moved from the end they move towards, so none passes a
    // selected neighbour that has not moved yet.
    std::vector<ControlsInternal::Keyframe*> order = selection;
    // With keyframes at frames 5 and 6 and a move of +1, the one at 6 goes to 7 first and then 5
    // goes to 6. For -1 the order is reversed.
    std::sort(order.begin(), order.end(), [frames](auto* a, auto* b) {
        return frames > 0 ? a->currentFrame() > b->currentFrame() : a->currentFrame() < b->currentFrame();
    });
    bool moved = false;
    for (ControlsInternal::Keyframe* marker : order) {
        const int from = marker->currentFrame();
        marker->moveToFrame(from + frames);
        // The frame is compared after the move, so the level counts as changed only if a marker
        // really ended up elsewhere.
        moved = moved || marker->currentFrame() != from;
    }
    if (moved) animationPanelNoteEdit();
}

// ---- Keyframe editing ----------------------------------------------------------------

std::vector<ControlsInternal::Keyframe*> AnimationEditorController::markersOf(const TrackController* track) {
    std::vector<ControlsInternal::Keyframe*> markers;
    if (!track || !track->trackWidget) return markers;
    // Every child of the track widget is taken to be a keyframe marker and cast without a check,
    // so no other kind of control may be added there. Markers waiting for deletion are left out.
    for (Controls::Base* child : track->trackWidget->GetChildren())
        if (!child->IsPendingDelete()) markers.push_back(static_cast<ControlsInternal::Keyframe*>(child));
    return markers;
}

void AnimationEditorController::rebuildTracksOf(const TUL::Animation* animation) {
    // Several tracks may show the same animation, so they are matched by animation rather than
    // stopping at the first hit.
    for (TrackController* track : tracks)
        if (track->animation() == animation) track->rebuildKeyframes();
}

// Fills the record from the figure's present pose. Transformation and physics tracks are captured
// here; for other types, or without a live animator, the record stays as it is.
void AnimationEditorController::captureKeyframe(const TrackController& track, TUL::Animation::Keyframe& record) {
    TUL::NodeAnimator* animator = track.animator();
    if (!animator) return;
    switch (track.getTrackType()) {
    case TUL::AnimationType::Transformation: animator->capturePose(record); return;
    case TUL::AnimationType::Physics: break;
    default: return;
    }
    auto* physics = dynamic_cast<TUL::PhysicsAnimator*>(animator);
    TUL::f32 target = 0.0f;
    if (TUL::Box2dJoint* joint = physics ? physics->joint() : nullptr) {
        // A revolute joint gives its position unchanged. Any other joint is divided by the node's
        // horizontal scale: position 6 at scale 2 is stored as 3. A scale of 0 leaves the target
        // at 0 instead of dividing by it.
        if (joint->getType() == &TUL::Box2dRevoluteJoint::s_componentType) {
            target = joint->jointPosition();
        } else {
            // A slider's target is kept in the node's own scale.
            TUL::Node* node = animator->getNode();
            const TUL::f32 scaleX = node ? node->worldScale().x : 1.0f;
            if (scaleX != 0.0f) target = joint->jointPosition() / scaleX;
        }
    } else if (TUL::Box2dBody* body = physics ? physics->body() : nullptr) {
        constexpr TUL::f32 pi = 3.14159265358979f;
        // Without a joint, the body's angle is folded into the range from -pi to pi. An angle of
        // 4.0 becomes about -2.28; -10.0 leaves about -3.72 after fmod and becomes about 2.57.
        target = std::fmod(body->angle(), 2.0f * pi);
        if (target > pi) target -= 2.0f * pi;
        else if (target < -pi) target += 2.0f * pi;
    }
    record.setTarget(target);
}

ControlsInternal::Keyframe* AnimationEditorController::addKeyframe(TrackController* track, int frame, bool record) {
    TUL::Animation* animation = track ? track->animation() : nullptr;
    if (!animation) return nullptr;
    const auto count = static_cast<TUL::u32>(animation->keyframes.size());
    ControlsInternal::Keyframe* after = track->findKeyframeAfter(frame);
    // The new keyframe goes in front of the next later one, which keeps the list ordered by frame.
    // With keyframes at 0, 10 and 20, frame 12 is inserted at index 2; with no later one it is
    // appended.
    const TUL::u32 at = after && after->index < count ? after->index : count;
    TUL::Animation::Keyframe& made = animation->insertKeyframe(at, frame);
    // pasteKeyframes() passes false, because it overwrites the new record with copied data and has
    // no use for the current pose.
    if (record) captureKeyframe(*track, made);
    animationPanelNoteEdit();
    // Every track of this animation names its keyframes by list index.
    rebuildTracksOf(animation);
    // The marker is looked up again because rebuilding comes in between; pointers to markers from
    // before that call should not be used afterwards.
    return track->findKeyframeAt(frame);
}

// An existing keyframe at the cursor is returned unchanged, so repeated calls create no duplicates
// and overwrite no pose. recordKeyframeAtCursor() is the variant that does overwrite.
ControlsInternal::Keyframe* AnimationEditorController::addKeyframeAtCursor(TrackController* track) {
    if (!track) return nullptr;
    if (ControlsInternal::Keyframe* there = track->findKeyframeAt(cursorFrame())) return there;
    return addKeyframe(track, cursorFrame(), true);
}

void AnimationEditorController::addKeyframesAtCursorOnAllTracks() {
    // The loop runs over a copy of the list, so its iterators stay valid whatever an insertion
    // does to the tracks.
    for (TrackController* track : std::vector<TrackController*>(tracks)) addKeyframeAtCursor(track);
}

ControlsInternal::Keyframe* AnimationEditorController::addKeyframeAtCursorOnCurrentTrack() {
    return currentTrack ? addKeyframeAtCursor(currentTrack) : nullptr;
}

void AnimationEditorController::recordKeyframeAtCursor(TrackController* track) {
    if (!track) return;
    ControlsInternal::Keyframe* marker = addKeyframeAtCursor(track);
    if (TUL::Animation::Keyframe* record = marker ? track->keyframeOf(marker) : nullptr) {
        // For a keyframe that was already there this is the step that replaces its stored pose
        // with the present one; addKeyframeAtCursor() alone would leave the old values.
        captureKeyframe(*track, *record);
        animationPanelNoteEdit();
    }
}

void AnimationEditorController::deleteSelectedKeyframes() {
    // Nothing is deleted while the keyframe pop-up is open, since its rows write into a record of
    // such a list.
    if (keyframeSettings) return;
    const std::vector<ControlsInternal::Keyframe*> order = selection;
    for (ControlsInternal::Keyframe* marker : order) {
        TUL::Animation* animation = marker->owner ? marker->owner->animation() : nullptr;
        if (!animation || marker->index >= animation->keyframes.size()) continue;
        const TUL::u32 removed = marker->index;
        // The remaining markers are renumbered after each removal, so later entries still hit the
        // right record. With indices 1 and 3 selected, removing 1 turns 3 into 2, and the next
        // pass removes index 2, the keyframe meant from the start.
        animation->removeKeyframe(removed);
        animationPanelNoteEdit();
        // Two tracks may show one animation: every marker of it follows the
        // list, and one that named the removed keyframe names nothing.
        for (TrackController* track : tracks) {
            if (track->animation() != animation) continue;
            for (ControlsInternal::Keyframe* other : markersOf(track)) {
                if (other->index == animationPanelGoneIndex) continue;
                if (other->index == removed) other->index = animationPanelGoneIndex;
                else if (other->index > removed) --other->index;
            }
        }
    }
    // Rebuilding waits until the loop is finished, because the loop still reads the index and
    // owner of the old markers.
    for (TrackController* track : tracks) track->rebuildKeyframes();
}

// Replaces the clipboard, so copying with nothing selected empties it. Each entry also notes track
// type, node and animator name, by which a paste can find the track again after the tracks have
// been rebuilt.
void AnimationEditorController::copySelectedKeyframes() {
    clipboard.clear();
    clipboardSpansTracks = false;
    TrackController* previous = nullptr;
    for (ControlsInternal::Keyframe* marker : selection) {
        TrackController* track = marker->owner;
        const TUL::Animation::Keyframe* record = track ? track->keyframeOf(marker) : nullptr;
        if (!record) continue;
        ClipboardEntry entry;
        entry.keyframe = *record;
        entry.type = track->getTrackType();
        TUL::Node* node = track->node();
        entry.node = node ? node->handle() : TUL::PoolHandle();
        if (TUL::Animation* animation = track->animation()) entry.animatorName = animation->animatorName;
        clipboard.push_back(entry);
        // Comparing neighbours is enough: if the entries come from more than one track, at least
        // one adjacent pair must differ.
        if (previous && previous != track) clipboardSpansTracks = true;
        previous = track;
    }
}

void AnimationEditorController::pasteKeyframes() {
    int base = 65535;
    // The earliest copied frame lands on the cursor and the others keep their distance. Frames 10
    // and 14 pasted at cursor 30 arrive at 30 and 34.
    for (const ClipboardEntry& entry : clipboard) base = std::min(base, static_cast<int>(entry.keyframe.index));
    const std::vector<ClipboardEntry> entries = clipboard;
    for (const ClipboardEntry& entry : entries) {
        TrackController* target = nullptr;
        // Keyframes from a single track may go to another one, as long as the current track has
        // the same type. Otherwise each entry looks for its own node, type and animator name, and
        // is dropped if that node has died or has no such track here.
        if (!clipboardSpansTracks && currentTrack && currentTrack->getTrackType() == entry.type) {
            target = currentTrack;
        } else if (TUL::Node* node = TUL::Actions::liveNode(entry.node)) {
            for (TrackController* track : tracks) {
                TUL::Animation* animation = track->animation();
                if (animation && track->node() == node && track->getTrackType() == entry.type &&
                    animation->animatorName == entry.animatorName) {
                    target = track;
                    break;
                }
            }
        }
        if (!target) continue;
        const int frame = cursorFrame() + static_cast<int>(entry.keyframe.index) - base;
        // A frame that is already taken keeps its keyframe, and the copied one is skipped without
        // affecting the rest.
        if (target->findKeyframeAt(frame)) continue;
        ControlsInternal::Keyframe* marker = addKeyframe(target, frame, false);
        TUL::Animation::Keyframe* record = marker ? target->keyframeOf(marker) : nullptr;
        if (!record) continue;
        *record = entry.keyframe;
        // Copying the whole record also brought along the frame it was copied from, so the target
        // frame must be written again afterwards.
        record->index = frame;
    }
}

void AnimationEditorController::selectAllKeyframes() {
    clearKeyframeSelection();
    for (TrackController* track : tracks)
        for (ControlsInternal::Keyframe* marker : markersOf(track)) addToSelection(marker);
}

// Selects the keyframes exactly at the cursor's frame. With four tracks and the second one
// current, downwards covers tracks two to four and upwards covers one and two. Without a current
// track, downwards covers all of them and upwards just the first.
void AnimationEditorController::selectAtCursor(bool toggle, bool downwards) {
    if (tracks.empty()) return;
    auto current = std::find(tracks.begin(), tracks.end(), currentTrack);
    std::size_t from = 0, to = 0;
    if (downwards) {
        from = current == tracks.end() ? 0 : static_cast<std::size_t>(current - tracks.begin());
        to = tracks.size() - 1;
    } else {
        to = current == tracks.end() ? 0 : static_cast<std::size_t>(current - tracks.begin());
    }
    // exclusive is false, so each track adds to the selection instead of clearing what the
    // previous one added. Tracks with no keyframe at that frame pass null, which selectKeyframe()
    // ignores.
    for (std::size_t i = from; i <= to; ++i) selectKeyframe(tracks[i]->findKeyframeAt(cursorFrame()), toggle, false);
}

void AnimationEditorController::selectRangeOn(TrackController* track, bool toggle, bool fromCursor) {
    if (!track) return;
    const int cursor = cursorFrame();
    ControlsInternal::Keyframe* first = nullptr;
    ControlsInternal::Keyframe* last = nullptr;
    if (fromCursor) {
        // The range begins at the keyframe under the cursor or else at the next one after it. If
        // there is neither, no marker matches below and nothing is selected.
        first = track->findKeyframeAt(cursor);
        if (!first) first = track->findKeyframeAfter(cursor);
    } else {
        last = track->findKeyframeAtOrBefore(cursor);
        if (!last) return;
    }
    // Towards the end the walk starts outside the range and enters it at first; towards the
    // beginning it starts inside and stops after last. With keyframes at 0, 10 and 20 and the
    // cursor at 12, the former takes 20 and the latter takes 0 and 10.
    bool inside = !fromCursor;
    for (ControlsInternal::Keyframe* marker : markersOf(track)) {
        if (fromCursor && marker == first) inside = true;
        if (inside) selectKeyframe(marker, toggle, false);
        if (!fromCursor && marker == last) break;
    }
}

void AnimationEditorController::selectFromCursor(bool toggle, bool allTracks) {
    if (!allTracks) {
        selectRangeOn(currentTrack, toggle, true);
        return;
    }
    for (TrackController* track : tracks) selectRangeOn(track, toggle, true);
}

void AnimationEditorController::selectUpToCursor(bool toggle, bool allTracks) {
    if (!allTracks) {
        selectRangeOn(currentTrack, toggle, false);
        return;
    }
    for (TrackController* track : tracks) selectRangeOn(track, toggle, false);
}

// ---- Settings ----------------------------------------------------------------------------

TUL::f32 AnimationEditorController::allFramerates() const {
    // -1 stands for no rate at all as well as for differing rates. Animations at -1 are left out
    // of the comparison: 30, -1 and 30 give 30, while 30 and 24 give -1.
    TUL::f32 common = -1.0f;
    for (TrackController* track : tracks) {
        TUL::Animation* animation = track->animation();
        if (!animation || animation->frameRate == -1.0f) continue;
        if (common == -1.0f) common = animation->frameRate;
        else if (animation->frameRate != common) return -1.0f;
    }
    return common;
}

void AnimationEditorController::setAllFramerates(TUL::f32 rate) {
    // Writes to every shown track, including those whose rates differed before. Marking the level
    // as changed is left to the setting row through which the value is entered.
    for (TrackController* track : tracks)
        if (TUL::Animation* animation = track->animation()) animation->frameRate = rate;
}

TUL::f32 AnimationEditorController::framerate() const {
    TUL::Animation* animation = currentTrack ? currentTrack->animation() : nullptr;
    return animation ? animation->frameRate : -1.0f;
}

void AnimationEditorController::setFramerate(TUL::f32 rate) {
    if (TUL::Animation* animation = currentTrack ? currentTrack->animation() : nullptr) animation->frameRate = rate;
}

TUL::i32 AnimationEditorController::allLoopAts() const {
    // Works like allFramerates(), but with -2 as the value for no common loop point, so -1 counts
    // as an ordinary value here and is compared like any other.
    TUL::i32 common = -2;
    for (TrackController* track : tracks) {
        TUL::Animation* animation = track->animation();
        if (!animation || animation->loopAt == -2) continue;
        if (common == -2) common = animation->loopAt;
        else if (animation->loopAt != common) return -2;
    }
    return common;
}

void AnimationEditorController::setAllLoopAts(TUL::i32 loop) {
    for (TrackController* track : tracks)
        if (TUL::Animation* animation = track->animation()) animation->loopAt = loop;
}

TUL::i32 AnimationEditorController::loopAt() const {
    TUL::Animation* animation = currentTrack ? currentTrack->animation() : nullptr;
    return animation ? animation->loopAt : -2;
}

void AnimationEditorController::setLoopAt(TUL::i32 loop) {
    if (TUL::Animation* animation = currentTrack ? currentTrack->animation() : nullptr) animation->loopAt = loop;
}

namespace {

template <class Read>
TUL::f32 animationPanelCommonFactor(const std::vector<ControlsInternal::Keyframe*>& selection, Read read) {
    // Markers without a record and factors of -1 are passed over. Selected factors of 0.5, -1 and
    // 0.5 give 0.5, whereas 0.5 and 1.0 give -1; so does an empty selection.
    TUL::f32 common = -1.0f;
    for (ControlsInternal::Keyframe* marker : selection) {
        const TUL::Animation::Keyframe* record = marker->owner ? marker->owner->keyframeOf(marker) : nullptr;
        if (!record || read(*record) == -1.0f) continue;
        if (common == -1.0f) common = read(*record);
        else if (read(*record) != common) return -1.0f;
    }
    return common;
}

} // namespace

TUL::f32 AnimationEditorController::maxTorqueFactor() const {
    return animationPanelCommonFactor(selection, [](const TUL::Animation::Keyframe& k) { return k.maxTorqueFactor(); });
}

// Applies to the selected keyframes, wherever they are, and not to the current track; the same
// setting is offered by the track pop-up and the keyframe pop-up.
void AnimationEditorController::setMaxTorqueFactor(TUL::f32 factor) {
    for (ControlsInternal::Keyframe* marker : selection)
        if (TUL::Animation::Keyframe* record = marker->owner ? marker->owner->keyframeOf(marker) : nullptr)
            record->setMaxTorqueFactor(factor);
}

TUL::f32 AnimationEditorController::maxVelocityFactor() const {
    return animationPanelCommonFactor(selection,
                                      [](const TUL::Animation::Keyframe& k) { return k.maxVelocityFactor(); });
}

void AnimationEditorController::setMaxVelocityFactor(TUL::f32 factor) {
    for (ControlsInternal::Keyframe* marker : selection)
        if (TUL::Animation::Keyframe* record = marker->owner ? marker->owner->keyframeOf(marker) : nullptr)
            record->setMaxVelocityFactor(factor);
}

// ---- Pop-ups -----------------------------------------------------------------------------

Controls::PopUpWindow* AnimationEditorController::makePopUp(Controls::Base* anchor, int placement, int width,
                                                           int height) {
    // The pop-up is a child of the canvas, not of the panel, so it is not clipped to the panel's
    // area or deleted with its controls. Without a panel the result is null, which callers have to
    // check.
    Controls::Base* canvas = panel ? static_cast<Controls::Base*>(panel->GetCanvas()) : nullptr;
    if (!canvas) return nullptr;
    auto* popUp = new Controls::PopUpWindow(canvas);
    popUp->SetAnchor(anchor, placement);
    popUp->SetDeleteOnClose(true);
    popUp->ShowCloseButton(true);
    popUp->SetSize(width, height);
    return popUp;
}

void AnimationEditorController::openTrackSettings(Controls::Base* anchor, bool allTracks) {
    closeTrackSettings();
    trackSettings = makePopUp(anchor, 4, 180, 70);
    if (!trackSettings) return;
    trackSettings->onHidden.Add(this, &AnimationEditorController::onTrackSettingsGone);
    trackSettings->onDelete.Add(this, &AnimationEditorController::onTrackSettingsGone);
    if (allTracks) {
        addSettingRow(trackSettings, "allLoopAts");
        addSettingRow(trackSettings, "allFramerates");
        return;
    }
    addSettingRow(trackSettings, "loopAt");
    addSettingRow(trackSettings, "framerate");
    // These two rows read and write the selected keyframes, although they are shown among the
    // settings of the track.
    if (currentTrackType() == static_cast<int>(TUL::AnimationType::Physics)) {
        addSettingRow(trackSettings, "maxTorqueFactor");
        addSettingRow(trackSettings, "maxVelocityFactor");
    }
}

void AnimationEditorController::onKeyframeContextClick(Controls::Base* control) {
    auto* marker = static_cast<ControlsInternal::Keyframe*>(control);
    if (!marker || !marker->owner) return;
    // A right click on a marker outside the selection makes it the only selected one, while a
    // click inside a group keeps the group. This comes before the pop-up opens because its factor
    // rows act on the selection.
    if (!marker->selected) {
        clearKeyframeSelection();
        addToSelection(marker);
    }
    closeKeyframeSettings();
    openKeyframeSettings(marker->owner->getTrackType(), marker);
}

void AnimationEditorController::openKeyframeSettings(int trackType, ControlsInternal::Keyframe* marker) {
    TUL::Animation::Keyframe* record = marker && marker->owner ? marker->owner->keyframeOf(marker) : nullptr;
    if (!record) return;
    keyframeSettings = makePopUp(marker, 2, 230, 80);
    if (!keyframeSettings) return;
    keyframeSettings->onHidden.Add(this, &AnimationEditorController::onKeyframeSettingsGone);
    keyframeSettings->onDelete.Add(this, &AnimationEditorController::onKeyframeSettingsGone);
    // Marker and record are kept as a pair: update() compares them and closes the pop-up as soon
    // as the marker leads to a different record.
    m_keyframeMarker = marker;
    m_keyframeRecord = record;
    static const char* const transformationRows[] = {"position", "rotation", "scale", "shear", nullptr};
    static const char* const spriteRows[] = {"texture", "frame", "useBlendColor", "blendColor", nullptr};
    static const char* const propertyRows[] = {"propertyPath", "propertyValue", "event", nullptr};
    // Stays null for physics tracks, whose rows are bound to the controller and the selection, and
    // for unknown types, so the loop at the end adds nothing for them.
    const char* const* names = nullptr;
    switch (trackType) {
    case TUL::AnimationType::Transformation: names = transformationRows; break;
    case TUL::AnimationType::Physics:
        addSettingRow(keyframeSettings, "maxTorqueFactor");
        addSettingRow(keyframeSettings, "maxVelocityFactor");
        break;
    case TUL::AnimationType::Sprite: names = spriteRows; break;
    case TUL::AnimationType::Property: names = propertyRows; break;
    default: break;
    }
    for (; names && *names; ++names) addKeyframeRow(keyframeSettings, *names, record);
}

// The controller itself is the object edited, so the value passes through its getters and setters
// and can reach several animations or keyframes at once.
void AnimationEditorController::addSettingRow(Controls::PopUpWindow* popUp, const char* name) {
    addRow(popUp, animationPanelOwner, name, this, 100, 50, false);
}

// Bound to this one record, so a change affects a single keyframe even if more are selected. The
// pointer is valid only as long as the record stays where it is in its list.
void AnimationEditorController::addKeyframeRow(Controls::PopUpWindow* popUp, const char* name, void* record) {
    addRow(popUp, "Animation::Keyframe", name, record, 70, 130, true);
}

void AnimationEditorController::addRow(Controls::PopUpWindow* popUp, const char* owner, const char* name,
                                       void* object, int labelWidth, int valueWidth, bool keyframeRow) {
    const TUL::PropertyBase* property = TUL::PropertyManager::instance().findProperty(owner, name);
    // A name that is not registered for this owner adds no row and leaves the pop-up's size as it
    // is.
    if (!property) return;
    auto* row = new Controls::Base(popUp);
    row->SetMouseInputEnabled(true);
    row->SetWidth(popUp->Width());
    row->Dock(Pos::Top);
    auto* label = new Controls::Label(row);
    label->SetText(name);
    label->SizeToContents();
    label->SetWidth(labelWidth);
    label->Dock(258);
    label->SetMouseInputEnabled(true);
    // The panel and the keyframe records are objects it holds itself: a
    // plain reference, whose rows the pop-up's closing drops.
    auto reference = std::make_unique<TUL::PropertyReference>();
    reference->property = const_cast<TUL::PropertyBase*>(property);
    reference->object = object;
    reference->name = TUL::Symbol(name);
    // The controls on screen belong to the pop-up, while this object, which links them to the
    // property, is owned by keyframeRows or trackRows and has to be retired separately.
    std::unique_ptr<PropertyReferenceNodeController> valueRow =
        std::make_unique<AnimationPanelRow>(row, property->typeCode, std::move(reference));
    valueRow->getEditor()->SetWidth(valueWidth);
    valueRow->getEditor()->Dock(258);
    valueRow->refresh();
    // A committed keyframe value is shown on the figure at once.
    if (keyframeRow) valueRow->getEditor()->onCommit.Add(this, &AnimationEditorController::onCursorMoved);
    row->SetMargin(Margin(0, 5, 0, 0));
    row->SetHeight(label->Height());
    // The pop-up grows with each row it gets: starting at a height of 70, two rows of 20 make it
    // 110.
    popUp->SetSize(popUp->Width(), popUp->Height() + row->Height());
    (keyframeRow ? keyframeRows : trackRows).push_back(std::move(valueRow));
}

// A row may be inside its own event when its pop-up goes, so it is only
// dropped at the next update.
void AnimationEditorController::onTrackSettingsGone(Controls::Base*) {
    trackSettings = nullptr;
    for (auto& row : trackRows) m_retiredRows.push_back(std::move(row));
    trackRows.clear();
}

// Marker and record are forgotten together with the window, so nothing compares or writes through
// them once the pop-up has gone.
void AnimationEditorController::onKeyframeSettingsGone(Controls::Base*) {
    keyframeSettings = nullptr;
    m_keyframeMarker = nullptr;
    m_keyframeRecord = nullptr;
    for (auto& row : keyframeRows) m_retiredRows.push_back(std::move(row));
    keyframeRows.clear();
}

void AnimationEditorController::closeKeyframeSettings() {
    if (!keyframeSettings) return;
    Controls::PopUpWindow* popUp = keyframeSettings;
    // The pointers are cleared and the rows retired at once, while the window itself is deleted
    // later. Code that runs in between already sees the pop-up as closed.
    onKeyframeSettingsGone(popUp);
    popUp->DelayedDelete();
}

void AnimationEditorController::closeTrackSettings() {
    if (!trackSettings) return;
    Controls::PopUpWindow* popUp = trackSettings;
    onTrackSettingsGone(popUp);
    popUp->DelayedDelete();
}

} // namespace Gwen::Controllers
