#pragma once
// The animation tool's panel: for one edited figure (a node with an
// animation state machine and an animation controller) the list of its
// animation states on the left and, for the chosen state, the frame cursor
// over one track row per animator (TrackController). Two pop-ups edit the
// tracks' frame rates and loop keyframes with the physics factors of the
// selected keyframes, and the values of one keyframe. The panel switches
// the tool between play (0), edit (1) and state-machine (2) modes.
//
// Figures are edited with the game running, so one may die while it is
// loaded: the edited and current nodes, the controller and the state
// machine are held by pool handle and checked at every use; an edited node
// that is gone unloads the panel at the next update. The clipboard keeps
// each copied keyframe's node by handle too, so a node gone before the
// paste (or a new node in its pool slot) takes nothing.
//
// The panel belongs to the animation tool and outlives the window: when the
// window's controls go, the panel forgets them without touching them.
#include <memory>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"
#include "resources/Animation.h"
#include "ui/tulved/examiner/PropertyReferenceNodeController.h"
#include "ui/tulved/gwen/Events.h"

namespace TUL {
class AnimationController;
class AnimationStateMachine;
class Node;
} // namespace TUL

namespace Gwen::Controls {
class Base;
class HorizontalSliderLabeled;
class ListBox;
class PopUpWindow;
} // namespace Gwen::Controls
namespace Gwen::ControlsInternal {
class Keyframe;
}

namespace Gwen::Controllers {

class TrackController;

class AnimationEditorController : public Event::Handler {
public:
    AnimationEditorController();
    ~AnimationEditorController() override;

    // Builds the state list, the frame cursor and the track list in the
    // host panel (controls of an earlier host are forgotten).
    void buildPanel(Controls::Base* hostPanel);
    // On: the editor's first selected node is loaded. Off: unloaded, the
    // keyframe selection emptied, the pop-ups closed.
    void setActive(bool active);
    // The host's controls are being deleted: every pointer into them goes.
    void forgetPanel();
    // False (and nothing listed) for a gone handle or a node without
    // animation state machine or animation controller.
    bool loadNode(TUL::PoolHandle node);
    void onStateSelected(Controls::Base* row);
    void onStateContextClick(Controls::Base* row);
    void onTrackContextClick(Controls::Base* track);
    void openTrackSettings(Controls::Base* anchor, bool allTracks);
    void openKeyframeSettings(int trackType, ControlsInternal::Keyframe* marker);
    void onKeyframeContextClick(Controls::Base* marker);
    void closeKeyframeSettings();
    void closeTrackSettings();
    void onCursorMoved(Controls::Base* control = nullptr);
    void update();
    void applyMode();

    void selectTrack(TrackController* track);
    void selectAdjacentTrack(bool down);
    void selectTrackOfNode(TUL::Node* node);
    void hoverTrack(TrackController* track);
    int currentTrackType() const;
    int cursorFrame() const;
    void setCursorFrame(int frame);
    bool noPopUpOpen() const { return !keyframeSettings && !trackSettings; }
    TUL::Node* editedNode() const;
    TUL::Node* currentNode() const;

    // Keyframe editing. Adding inserts a copy of the keyframe before the
    // frame (capturing the node's state when recording) and answers the
    // marker at the frame, none when it could not be placed there.
    ControlsInternal::Keyframe* addKeyframe(TrackController* track, int frame, bool record);
    ControlsInternal::Keyframe* addKeyframeAtCursor(TrackController* track);
    void addKeyframesAtCursorOnAllTracks();
    ControlsInternal::Keyframe* addKeyframeAtCursorOnCurrentTrack();
    // The keyframe at the cursor (made when there is none) takes the pose.
    void recordKeyframeAtCursor(TrackController* track);
    // The node's present state into the record, by the track's type.
    static void captureKeyframe(const TrackController& track, TUL::Animation::Keyframe& record);
    // Refused while the keyframe pop-up is open.
    void deleteSelectedKeyframes();
    void copySelectedKeyframes();
    // Never overwrites a keyframe.
    void pasteKeyframes();
    void selectAllKeyframes();
    void selectAtCursor(bool toggle, bool downwards);
    void selectFromCursor(bool toggle, bool allTracks);
    void selectUpToCursor(bool toggle, bool allTracks);

    // The keyframe selection.
    void selectKeyframe(ControlsInternal::Keyframe* marker, bool toggle, bool exclusive);
    void addToSelection(ControlsInternal::Keyframe* marker);
    void deselectKeyframe(ControlsInternal::Keyframe* marker);
    void clearKeyframeSelection();
    // All selected markers move by the frames, or none does.
    void moveSelectedKeyframes(int frames);

    // The six settings, with -1.0 (-2 for loop keyframes) for "none" or
    // "they differ".
    TUL::f32 allFramerates() const;
    void setAllFramerates(TUL::f32 rate);
    TUL::f32 framerate() const;
    void setFramerate(TUL::f32 rate);
    TUL::i32 allLoopAts() const;
    void setAllLoopAts(TUL::i32 loopAt);
    TUL::i32 loopAt() const;
    void setLoopAt(TUL::i32 loopAt);
    TUL::f32 maxTorqueFactor() const;
    void setMaxTorqueFactor(TUL::f32 factor);
    TUL::f32 maxVelocityFactor() const;
    void setMaxVelocityFactor(TUL::f32 factor);
    static void registerProperties();

    TUL::Symbol displayedState;
    Controls::Base* panel = nullptr;
    Controls::ListBox* stateList = nullptr;
    Controls::HorizontalSliderLabeled* cursorSlider = nullptr;
    Controls::ListBox* trackList = nullptr;
    Controls::PopUpWindow* keyframeSettings = nullptr;
    Controls::PopUpWindow* trackSettings = nullptr;
    std::vector<TrackController*> tracks;
    std::vector<ControlsInternal::Keyframe*> selection;
    TrackController* currentTrack = nullptr;

    struct ClipboardEntry {
        TUL::Animation::Keyframe keyframe;
        int type = 0;
        TUL::PoolHandle node;
        TUL::FixedSymbol animatorName;
    };
    std::vector<ClipboardEntry> clipboard;
    bool clipboardSpansTracks = false;
    // The rows of the open pop-ups, owned; dropped with their pop-up. Each
    // binds its property and object through a property reference.
    std::vector<std::unique_ptr<PropertyReferenceNodeController>> trackRows;
    std::vector<std::unique_ptr<PropertyReferenceNodeController>> keyframeRows;

private:
    TUL::AnimationController* controller() const;
    TUL::AnimationStateMachine* machine() const;
    void clearTracks();
    void unload();
    // The state row one of whose column texts is the name; rows being
    // deleted are skipped.
    Controls::Base* stateRowNamed(TUL::Symbol name) const;
    // Every animator of every state of the controller.
    void setAllEditorControlled(bool on);
    Controls::PopUpWindow* makePopUp(Controls::Base* anchor, int placement, int width, int height);
    void addSettingRow(Controls::PopUpWindow* popUp, const char* name);
    void addKeyframeRow(Controls::PopUpWindow* popUp, const char* name, void* record);
    void addRow(Controls::PopUpWindow* popUp, const char* owner, const char* name, void* object, int labelWidth,
                int valueWidth, bool keyframeRow);
    void onTrackSettingsGone(Controls::Base* control);
    void onKeyframeSettingsGone(Controls::Base* control);
    // Every track showing the animation rebuilds its markers.
    void rebuildTracksOf(const TUL::Animation* animation);
    static std::vector<ControlsInternal::Keyframe*> markersOf(const TrackController* track);
    void selectRangeOn(TrackController* track, bool toggle, bool fromCursor);

    std::vector<std::unique_ptr<PropertyReferenceNodeController>> m_retiredRows;
    // The control whose deletion tells the panel its host is going.
    Controls::Base* m_watch = nullptr;
    ControlsInternal::Keyframe* m_keyframeMarker = nullptr;
    TUL::Animation::Keyframe* m_keyframeRecord = nullptr;
    TUL::PoolHandle m_editedNode;
    TUL::PoolHandle m_currentNode;
    TUL::PoolHandle m_controller;
    TUL::PoolHandle m_stateMachine;
};

} // namespace Gwen::Controllers
