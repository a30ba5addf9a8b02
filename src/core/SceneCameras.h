#pragma once
// STAND-IN for the render manager's camera list as nodes, the editor and
// the camera actions see it, until the render manager lands and keeps its
// cameras itself. The list doesn't own the cameras.
#include <vector>
#include "graphics/Camera2D.h"

namespace TUL::SceneCameras {

// The render manager's cameras, in order.
std::vector<Camera2D*>& cameras();
// The first camera, or null.
Camera2D* firstCamera();
// Empties the list.
void reset();

} // namespace TUL::SceneCameras
