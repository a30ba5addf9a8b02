#include "core/SceneCameras.h"

#include "graphics/RenderManager.h"

namespace TUL::SceneCameras {

// The scene sees the render manager's own list of drawing cameras.
std::vector<Camera2D*>& cameras() { return RenderManager::instance().cameraList(); }

Camera2D* firstCamera() { return RenderManager::instance().firstCamera(); }

void reset() { cameras().clear(); }

} // namespace TUL::SceneCameras
