/*
 * Answers global video events by switching the transition panel, the node's sprite, the sound mode
 * and the component's own activity. A table pairs event names with handlers, and the last
 * initialisation step handled here connects them. A play request shows the panel, schedules
 * playback and activates the component after a delay; once active, its update drives the shared
 * playback object. Stopping and ending both run the same clean-up, which deactivates it again.
 */
#include "components/audio/VideoPlaybackControls.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionManager.h"
#include "core/actions/InstantActions.h"
#include "core/actions/NodeActions.h"
#include "core/actions/TimingActions.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/FMod/SoundManager.h"
#include "platform/VideoPlayback.h"

namespace TUL {

TUL_REGISTER_COMPONENT(VideoPlaybackControls, UpdatePhase::FrameAnimation)

void VideoPlaybackControls::registerProperties() {}

namespace {

using VideoPlaybackControlsHandler = void (VideoPlaybackControls::*)(void*);

struct VideoEvent {
    const char* name;
    EventHandler handler;
};

// Turns a member handler into a plain function that fits the event's listener and payload
// arguments. Each handler gets its own instance, so the table can hold ordinary function pointers.
template <VideoPlaybackControlsHandler Method> void call(void* listener, void* payload) {
    (static_cast<VideoPlaybackControls*>(listener)->*Method)(payload);
}

// Stage 3 walks this table, so a further event needs a handler and a row here but no change to the
// connecting loop.
const VideoEvent videoEvents[] = {
    {"playVideo", &call<&VideoPlaybackControls::onPlayVideo>},
    {"stopVideo", &call<&VideoPlaybackControls::onStopVideo>},
    {"videoPlaybackLoading", &call<&VideoPlaybackControls::onVideoPlaybackLoading>},
    {"videoPlaybackStarting", &call<&VideoPlaybackControls::onVideoPlaybackStarting>},
    {"videoPlaybackEnding", &call<&VideoPlaybackControls::onVideoPlaybackEnding>},
};

// How long the panel covers the start before the component drives
// playback, in real seconds.
constexpr f32 panelSeconds = 1.0f;

} // namespace

void VideoPlaybackControls::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3) return;
    // Global events by their plain names, not relative to the node.
    EventManager& events = EventManager::instance();
    // Connecting does not depend on the component being active, and it must not: onPlayVideo is
    // what leads to its activation. Events that are missing or already connected are passed over,
    // so running stage 3 again adds no second connection.
    for (const VideoEvent& video : videoEvents) {
        Event* event = events.getEvent(Symbol(video.name));
        if (!event || event->isConnected(this)) continue;
        event->connect(this, video.handler);
        events.addListener(this, event);
    }
}

void VideoPlaybackControls::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    // Stage 1 connects nothing here; the events are bound in stage 3 alone.
    if (reinit) onInitStage(nullptr, 1);
}

void VideoPlaybackControls::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
}

Component::Def* VideoPlaybackControls::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* VideoPlaybackControls::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void VideoPlaybackControls::update(u32) { VideoPlayback::getInstance().update(); }

void VideoPlaybackControls::showSprite(bool shown) const {
    if (!m_node) return;
    // Found by type name at each call, so no pointer to the renderer is kept that could outlive
    // it.
    if (Component* sprite = ComponentManager::findComponentByTypeName(Symbol("SpriteRenderer"), m_node->components()))
        sprite->applyActive(shown);
}

void VideoPlaybackControls::showPanel(bool shown) {
    // Looked up by name across nodes, not below this component's own node, which is why the
    // function can be static.
    if (Node* panel = Node::find(Symbol("videoTransitionPanel"))) panel->setActive(shown);
}

void VideoPlaybackControls::onPlayVideo(void*) {
    // The panel goes up before playback is even scheduled, so it already covers the start.
    showPanel(true);
    // Playback starts in the task pass at the end of this frame.
    auto* start = new Task0<void, VideoPlayback>(&VideoPlayback::getInstance(), &VideoPlayback::play);
    TaskManager::instance().schedule(start->handle(), true, false, 0.0f);
    // The activation goes by this component's handle, so a component
    // released meanwhile is not touched; deleting the sequence takes the
    // start task with it if it has not run.
    ActionManager::instance().runSequenceUnscaled(new Actions::Delay(panelSeconds),
                                                  new Actions::SetComponentActive(this, true),
                                                  new Actions::Task(start, true), nullptr);
}

void VideoPlaybackControls::onStopVideo(void* sender) {
    // The clean-up is called directly after the stop instead of waiting for an ending event. It
    // sets fixed states, so it does not depend on whether the loading or starting handler ran
    // before.
    VideoPlayback::getInstance().stop();
    onVideoPlaybackEnding(sender);
}

void VideoPlaybackControls::onVideoPlaybackLoading(void*) { SoundManager::instance().setVideoMode(true); }

void VideoPlaybackControls::onVideoPlaybackStarting(void*) {
    // The sprite is shown before the panel that covers it is hidden, both within one call.
    showSprite(true);
    showPanel(false);
}

void VideoPlaybackControls::onVideoPlaybackEnding(void*) {
    // Undoes the video mode that onVideoPlaybackLoading switched on. The final applyActive(false)
    // ends the per-frame driving of playback until a later play request activates the component
    // again.
    SoundManager::instance().setVideoMode(false);
    showSprite(false);
    applyActive(false);
}

} // namespace TUL
