#include "core/actions/ActionTypes.h"
#include <cstring>
#include "componentsystem/StartupCallbacks.h"
#include "core/actions/ActionManager.h"

namespace TUL::Actions {

namespace {

// In registration order: the core set, then the camera, node, sound and
// sprite actions. "PrintTimeAction" and "Reverse" name no class.
const char* const typeNames[] = {
    // core
    "ActionBase", "ChangeTimeScale", "Delay", "Ease", "EaseIn", "EaseInOut", "EaseOut", "FiniteTimeAction",
    "Oneshot", "Parallel", "Print", "PrintTimeAction", "Queue", "RandomDelay", "Repeat", "RepeatForever",
    "Reverse", "SendEvent", "Sequence", "Speed", "Task",
    // camera actions
    "CameraAction", "SetForceSafeFrame", "FrameZoomCameraTo", "MoveCameraTo", "ZoomCameraTo",
    // node actions
    "FadeInNode", "FadeNodeTo", "FadeOutNode", "MoveNodeBy", "MoveNodeTo", "NodeAction", "RotateNodeBy",
    "RotateNodeTo", "ScaleNodeBy", "ScaleNodeTo", "SetNodeColor",
    // sound actions
    "BypassLowpass", "BypassPitchShift", "FadeLowpassCutoff", "FadeGroupVolume", "FadePitchShift",
    "FadeSoundVolume",
    // sprite actions
    "Blink", "Fade", "FadeAlpha", "Scale", "SetAlpha", "SetBlendColor", "SetFrame", "SetSize",
};

std::vector<ActionType*>& records() {
    // Built on first use, so a static initialiser anywhere may ask for them.
    static std::vector<ActionType*>* list = [] {
        auto* made = new std::vector<ActionType*>();
        for (const char* text : typeNames) made->push_back(new ActionType(text));
        return made;
    }();
    return *list;
}

void registerActionTypes() {
    for (ActionType* type : records()) {
        type->name = FixedSymbol(type->text);
        type->id = ActionManager::instance().nextTypeId();
    }
}

[[maybe_unused]] const bool queued = [] {
    records();
    addInitCallback(&registerActionTypes);
    return true;
}();

} // namespace

const std::vector<ActionType*>& actionTypes() {
    return records();
}

const ActionType* findActionType(const char* name) {
    if (!name) return nullptr;
    for (const ActionType* type : records())
        if (std::strcmp(type->text, name) == 0) return type;
    return nullptr;
}

} // namespace TUL::Actions
