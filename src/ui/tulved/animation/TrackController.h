#pragma once
// One row of the animation panel's track list: the row text (the animated
// node indented eight blanks per level, then "(animatorName)" for a named
// animator), a Track bar in the track type's colour and one Keyframe marker
// per keyframe of the track's animation, linked in list order. It answers
// questions about its markers and hands their events to the panel.
//
// The track is the animation controller's binding: the animator by pool
// handle and the animation by name, both looked up at every use, so a
// figure deleted while the panel shows it leaves the row doing nothing.
#include <string>
#include "components/animation/AnimationController.h"
#include "resources/Animation.h"
#include "ui/tulved/gwen/Events.h"

namespace TUL {
class Node;
class NodeAnimator;
} // namespace TUL

namespace Gwen::Controls {
class ListBox;
class ListBoxRow;
class Track;
} // namespace Gwen::Controls
namespace Gwen::ControlsInternal {
class Keyframe;
}

namespace Gwen::Controllers {

class TrackController : public Event::Handler {
public:
    TrackController(Controls::ListBox* trackList, const TUL::AnimationController::Binding& track);
    ~TrackController() override;

    ControlsInternal::Keyframe* findKeyframeAfter(int frame) const;
    ControlsInternal::Keyframe* findKeyframeAtOrBefore(int frame) const;
    ControlsInternal::Keyframe* findKeyframeAt(int frame) const;
    // The animation's type; 4 when the animation is gone.
    int getTrackType() const;
    void rebuildKeyframes();
    ControlsInternal::Keyframe* createKeyframe(int frame, TUL::u32 index, bool link);
    void setHighlighted(bool highlighted);
    void updateCursor();

    void onTrackClicked(Controls::Base* control);
    void onTrackHovered(Controls::Base* control);
    void onKeyframePressed(Controls::Base* control);
    void onKeyframeDragged(Controls::Base* control);
    void onKeyframeReleased(Controls::Base*) {}
    void onKeyframeDoubleClick(Controls::Base* control);
    void onKeyframeRightRelease(Controls::Base* control);

    // The live animator, animation and animated node, or null.
    TUL::NodeAnimator* animator() const { return track.liveAnimator(); }
    TUL::Animation* animation() const { return track.liveTrack(); }
    TUL::Node* node() const;
    // The record of the marker's keyframe, or null when its index is gone.
    TUL::Animation::Keyframe* keyframeOf(const ControlsInternal::Keyframe* marker) const;
    // The markers, in list order (the bar's children waiting for deletion
    // left out).
    ControlsInternal::Keyframe* firstMarker() const;
    int markerCount() const;

    // The row text: eight blanks per level from the root, the node's name,
    // "(animatorName)" for a named animator.
    static std::string rowText(const TUL::Node* node, const std::string& animatorName);

    Controls::ListBox* trackList;
    Controls::ListBoxRow* row = nullptr;
    Controls::Track* trackWidget = nullptr;
    TUL::AnimationController::Binding track;

    Event::Caller onKeyframeDoubleClickEvent;
    Event::Caller onKeyframeRightClick;

private:
    // The frame position of the marker's keyframe; -1 when it is gone.
    int keyframeFrame(const ControlsInternal::Keyframe* marker) const;
};

} // namespace Gwen::Controllers
