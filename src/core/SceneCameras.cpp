#include "core/SceneCameras.h"

namespace TUL::SceneCameras {
namespace {
f32 g_parallax[Layer::count] = {};
} // namespace

std::vector<Camera2D*>& cameras() {
    static std::vector<Camera2D*> list;
    return list;
}

Camera2D* firstCamera() { return cameras().empty() ? nullptr : cameras().front(); }

f32 parallax(Layer::Value layer) {
    if (layer < 0 || layer >= Layer::count)
        return 0.0f;
    return g_parallax[layer];
}

void setParallax(Layer::Value layer, f32 factor) {
    if (layer >= 0 && layer < Layer::count)
        g_parallax[layer] = factor;
}

void reset() {
    cameras().clear();
    for (f32& f : g_parallax)
        f = 0.0f;
}

} // namespace TUL::SceneCameras
