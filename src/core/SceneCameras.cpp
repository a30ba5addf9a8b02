#include "core/SceneCameras.h"

namespace TUL::SceneCameras {

std::vector<Camera2D*>& cameras() {
    static std::vector<Camera2D*> list;
    return list;
}

Camera2D* firstCamera() { return cameras().empty() ? nullptr : cameras().front(); }

void reset() { cameras().clear(); }

} // namespace TUL::SceneCameras
