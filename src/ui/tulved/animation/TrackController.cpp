/*
 * Ties one animator binding to a row of the track list, with a bar and one marker per keyframe.
 * The animation's keyframe list holds the data; markers refer to it by index, and rebuildKeyframes
 * makes them anew from it. In the other direction, each marker move fires onDragged, and
 * onKeyframeDragged stores the marker's frame in its record. Clicks and hovers go to the panel,
 * which keeps the current track and the selection. The animator and its animation may be missing
 * at any call, so they are fetched and tested at each use.
 */
#include "ui/tulved/animation/TrackController.h"

#include "components/animation/NodeAnimator.h"
#include "core/Node.h"
#include "resources/Animation.h"
#include "ui/tulved/animation/AnimationEditor.h"
#include "ui/tulved/animation/AnimationEditorController.h"
#include "ui/tulved/widgets/HorizontalSlider.h"
#include "ui/tulved/animation/Keyframe.h"
#include "ui/tulved/animation/Track.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/Label.h"
#include "ui/tulved/gwen/Controls/ListBox.h"

namespace Gwen::Controllers {

namespace {

AnimationEditorController* trackPanel() { return TUL::AnimationEditor::instance().panel(); }

// The negated test also sends NaN to 0, and the upper bound keeps the cast in range. Fractions are
// cut off: 0.5 gives 127.5 and so 127.
unsigned char trackColourByte(float channel) {
    const float scaled = channel * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255 : static_cast<unsigned char>(scaled);
}

} // namespace

// Indents by 8 spaces plus 8 for each ancestor, so a node with two ancestors starts after 24.
// Without a node the text is the 8 spaces alone.
std::string TrackController::rowText(const TUL::Node* node, const std::string& animatorName) {
    std::string text(8, ' ');
    if (!node) return text;
    for (const TUL::Node* up = node->parent(); up; up = up->parent()) text.append(8, ' ');
    text += node->name().c_str();
    if (!animatorName.empty()) text += "(" + animatorName + ")";
    return text;
}

TrackController::TrackController(Controls::ListBox* list, const TUL::AnimationController::Binding& binding)
    : trackList(list), track(binding) {
    TUL::Animation* animationNow = animation();
    const std::string animatorName = animationNow ? animationNow->animatorName.c_str() : "";
    row = trackList->AddItem(rowText(node(), animatorName), track.track.c_str());

    trackWidget = new Controls::Track(row);
    trackWidget->SetSize(Controls::Track::trackWidth, Controls::Track::trackHeight);
    trackWidget->Dock(264);
    trackWidget->onClick.Add(this, &TrackController::onTrackClicked);
    trackWidget->onMouseEnter.Add(this, &TrackController::onTrackHovered);
    if (AnimationEditorController* panel = trackPanel()) {
        trackWidget->onRightRelease.Add(panel, &AnimationEditorController::onTrackContextClick);
        // The bar hands its presses to this slider, which is how a click on a track reaches the
        // frame cursor.
        trackWidget->cursor = panel->cursorSlider;
    }

    const TUL::color4f& colour = TUL::AnimationEditor::instance().trackColor(static_cast<TUL::u32>(getTrackType()));
    trackWidget->color = Gwen::Color(trackColourByte(colour.r), trackColourByte(colour.g), trackColourByte(colour.b),
                                     trackColourByte(colour.a));

    // The bar moves from the row into its first cell because Track::RenderOver takes the name,
    // font and text position from a parent that is a label.
    if (Controls::Label* label = row->GetCellContents(0)) {
        trackWidget->SetParent(label);
        label->SetMouseInputEnabled(true);
        label->SetPadding(Padding(1, 1, 1, 1));
        label->SetWidth(Controls::Track::trackWidth);
    }
    row->SetSize(Controls::Track::trackWidth, Controls::Track::trackHeight);
    row->Dock(264);
    row->SetTabable(false);
    // Comes after the sizing above, since createKeyframe takes the marker height from the bar.
    rebuildKeyframes();
}

// The row is only marked for deletion here; the bar and its markers lie inside it and go with it.
TrackController::~TrackController() {
    if (row) row->DelayedDelete();
}

TUL::Node* TrackController::node() const {
    TUL::NodeAnimator* live = animator();
    return live ? live->getNode() : nullptr;
}

// Answers 4 when there is no animation, so the constructor still has an index for the track
// colour.
int TrackController::getTrackType() const {
    TUL::Animation* live = animation();
    return live ? static_cast<int>(live->type) : 4;
}

// The index is tested against the present list: with three keyframes, a marker of index 3 gets
// null. The result points into the animation's own list, so writing through it changes the
// animation.
TUL::Animation::Keyframe* TrackController::keyframeOf(const ControlsInternal::Keyframe* marker) const {
    TUL::Animation* live = animation();
    if (!live || !marker || marker->index >= live->keyframes.size()) return nullptr;
    return &live->keyframes[marker->index];
}

// Answers -1 for a marker without a record, which is below every frame on the bar.
int TrackController::keyframeFrame(const ControlsInternal::Keyframe* marker) const {
    const TUL::Animation::Keyframe* record = keyframeOf(marker);
    return record ? record->index : -1;
}

// The cast relies on the bar having no children but keyframe markers. Those pending deletion are
// skipped because after a rebuild the old markers can still be children beside the new ones.
ControlsInternal::Keyframe* TrackController::firstMarker() const {
    for (Controls::Base* child : trackWidget->GetChildren())
        if (!child->IsPendingDelete()) return static_cast<ControlsInternal::Keyframe*>(child);
    return nullptr;
}

int TrackController::markerCount() const {
    int count = 0;
    for (Controls::Base* child : trackWidget->GetChildren())
        if (!child->IsPendingDelete()) ++count;
    return count;
}

// Takes the first match, so the markers must stand in ascending frame order. With keyframes at 0,
// 10 and 20, frame 10 finds the one at 20 and frame 20 finds none.
ControlsInternal::Keyframe* TrackController::findKeyframeAfter(int frame) const {
    for (Controls::Base* child : trackWidget->GetChildren()) {
        if (child->IsPendingDelete()) continue;
        auto* marker = static_cast<ControlsInternal::Keyframe*>(child);
        if (keyframeFrame(marker) > frame) return marker;
    }
    return nullptr;
}

ControlsInternal::Keyframe* TrackController::findKeyframeAtOrBefore(int frame) const {
    ControlsInternal::Keyframe* found = nullptr;
    for (Controls::Base* child : trackWidget->GetChildren()) {
        if (child->IsPendingDelete()) continue;
        auto* marker = static_cast<ControlsInternal::Keyframe*>(child);
        const int at = keyframeFrame(marker);
        // A marker without a record reads as -1 and would otherwise pass as lying before the
        // frame.
        if (at < 0) continue;
        if (at > frame) break;
        found = marker;
    }
    return found;
}

// Stops at the first marker beyond the frame, so it too depends on ascending order.
ControlsInternal::Keyframe* TrackController::findKeyframeAt(int frame) const {
    for (Controls::Base* child : trackWidget->GetChildren()) {
        if (child->IsPendingDelete()) continue;
        auto* marker = static_cast<ControlsInternal::Keyframe*>(child);
        const int at = keyframeFrame(marker);
        if (at == frame) return marker;
        if (at > frame) break;
    }
    return nullptr;
}

void TrackController::rebuildKeyframes() {
    // The selection holds plain pointers to markers, so it is emptied before those of this bar are
    // deleted. This drops selected markers of other tracks as well.
    if (AnimationEditorController* panel = trackPanel()) panel->clearKeyframeSelection();
    for (Controls::Base* child : trackWidget->GetChildren()) child->DelayedDelete();
    TUL::Animation* live = animation();
    if (!live) return;
    ControlsInternal::Keyframe* previous = nullptr;
    for (TUL::u32 i = 0; i < live->keyframes.size(); ++i) {
        // Linking is left off because the loop chains the neighbours itself, in list order.
        ControlsInternal::Keyframe* marker = createKeyframe(live->keyframes[i].index, i, false);
        marker->previous = previous;
        if (previous) previous->next = marker;
        previous = marker;
    }
}

ControlsInternal::Keyframe* TrackController::createKeyframe(int frame, TUL::u32 index, bool link) {
    // The neighbours are looked up before the new marker exists, as it becomes a child of the bar
    // at once and the searches could return it.
    ControlsInternal::Keyframe* previous = link ? findKeyframeAtOrBefore(frame) : nullptr;
    ControlsInternal::Keyframe* next = link ? findKeyframeAfter(frame) : nullptr;
    auto* marker = new ControlsInternal::Keyframe(trackWidget);
    marker->index = index;
    const int width = Controls::Track::pixelsPerFrame;
    const int height = trackWidget->Height();
    // Placed off the grid first, so that the move below always lands and
    // writes the frame back.
    marker->SetBounds(-1, 0, width, height);
    // Centres a square in the bar's height: 15 high and 13 wide leaves 1 pixel above and below.
    const int vertical = (height - width) / 2;
    marker->SetPadding(Padding(vertical, vertical, 0, 0));
    marker->onDragged.Add(this, &TrackController::onKeyframeDragged);
    marker->onDoubleClick.Add(this, &TrackController::onKeyframeDoubleClick);
    marker->onPress.Add(this, &TrackController::onKeyframePressed);
    marker->onRelease.Add(this, &TrackController::onKeyframeReleased);
    marker->onRightRelease.Add(this, &TrackController::onKeyframeRightRelease);
    marker->owner = this;
    // The index and the onDragged handler must be set by now, because this move fires the event
    // that writes the frame back. A record at frame 300 thus becomes 249, the last one the bar can
    // show.
    marker->moveToFrame(frame);
    if (link) {
        marker->previous = previous;
        marker->next = next;
    }
    return marker;
}

void TrackController::setHighlighted(bool highlighted) { trackWidget->highlighted = highlighted; }

// In edit mode every track shows the panel's cursor; in the other modes each follows its own
// animator's current frame, or 0 without an animation.
void TrackController::updateCursor() {
    AnimationEditorController* panel = trackPanel();
    if (TUL::AnimationEditor::instance().mode == TUL::AnimationEditor::EditMode) {
        trackWidget->cursorFrame = panel ? panel->cursorFrame() : 0;
        return;
    }
    TUL::NodeAnimator* live = animator();
    trackWidget->cursorFrame = live && live->animation() ? live->currentFrame() : 0;
}

void TrackController::onTrackClicked(Controls::Base*) {
    AnimationEditorController* panel = trackPanel();
    if (!panel) return;
    panel->selectTrack(this);
    panel->closeKeyframeSettings();
}

void TrackController::onTrackHovered(Controls::Base*) {
    if (AnimationEditorController* panel = trackPanel()) panel->hoverTrack(this);
}

// A marker whose record is gone is ignored. Otherwise its track becomes current and the cursor
// jumps to its frame before it is selected; holding Shift asks for a selection that is not
// exclusive. Without a canvas Shift counts as released.
void TrackController::onKeyframePressed(Controls::Base* control) {
    AnimationEditorController* panel = trackPanel();
    auto* marker = static_cast<ControlsInternal::Keyframe*>(control);
    if (!panel || !keyframeOf(marker)) return;
    panel->selectTrack(this);
    panel->setCursorFrame(marker->currentFrame());
    Controls::Canvas* canvas = marker->GetCanvas();
    const bool shift = canvas && canvas->IsShiftDown();
    panel->selectKeyframe(marker, false, !shift);
}

// Runs on every move made through moveToFrame, not just on mouse drags, and so keeps the record in
// step with the marker's position.
void TrackController::onKeyframeDragged(Controls::Base* control) {
    auto* marker = static_cast<ControlsInternal::Keyframe*>(control);
    if (TUL::Animation::Keyframe* record = keyframeOf(marker)) record->index = marker->currentFrame();
}

void TrackController::onKeyframeDoubleClick(Controls::Base* control) { onKeyframeDoubleClickEvent.Call(control); }

// Passed on only while the marker still has a record, so subscribers are not called for a keyframe
// that is gone.
void TrackController::onKeyframeRightRelease(Controls::Base* control) {
    if (keyframeOf(static_cast<ControlsInternal::Keyframe*>(control))) onKeyframeRightClick.Call(control);
}

} // namespace Gwen::Controllers
