#include "core/actions/Actions.h"
#include "core/actions/ActionManager.h"
#include "platform/Logger.h"

namespace TUL::Actions {

ActionBase::~ActionBase() {
    // Only actions that have been run can stand in the manager's lists.
    if (!handle.isNull()) ActionManager::instance().forget(this);
}

void ActionBase::dump(int indent, const char* name) const {
    for (int i = 0; i < indent; ++i) TUL_LOG_PART("\t");
    TUL_LOG("%s  |  %.3f", name ? name : "genericAction", static_cast<double>(getDuration()));
}

void FiniteTimeAction::step(f32 dt) {
    if (needsStart) start();
    elapsed += dt;
    // A step that does not move forward (a paused frame, a seek back)
    // applies nothing.
    if (!(dt > 0.0f)) return;
    f32 t = 1.0f;
    if (duration != 0.0f) {
        t = elapsed / duration;
        if (t < 0.0f) t = 0.0f;
        if (t > 1.0f) t = 1.0f;
    }
    update(t);
}

} // namespace TUL::Actions
