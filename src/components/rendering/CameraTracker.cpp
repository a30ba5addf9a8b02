#include "components/rendering/CameraTracker.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(CameraTracker, UpdatePhase::None)

void CameraTracker::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new RwProperty<CameraTracker, f32, &CameraTracker::getForceSafeFrame, &CameraTracker::setForceSafeFrame>(
            ValueType::F32, "CameraTracker", "forceSafeFrame", "", true, -1.0f));
}

void CameraTracker::setForceSafeFrame(f32 value) {
    forceSafeFrame = value;
    if (CameraTrackedEntry* tracked = entry()) tracked->forceSafeFrame = value;
}

void CameraTracker::fadeoutWeight(f32 time) {
    CameraTrackedEntry* tracked = entry();
    if (!tracked) return;
    tracked->targetWeight = 0.0f;
    if (time <= 0.0f) {
        tracked->weight = 0.0f;
        tracked->weightChangeSpeed = 0.0f;
    } else {
        tracked->weightChangeSpeed = tracked->weight / time;
    }
}

} // namespace TUL
