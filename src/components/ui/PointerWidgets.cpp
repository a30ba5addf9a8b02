/*
 * Answers the questions pointer widgets ask before they use the pointer or a camera, from the
 * state of the editor view and the render manager.
 */
#include "components/ui/PointerWidgets.h"

#include <algorithm>
#include <vector>
#include "core/EditorView.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

namespace TUL::PointerWidgets {

bool editorHasPointer() { return EditorView::current().editorEnabled(); }

Camera2D* cameraFor(Layer::Value layer) { return RenderManager::instance().cameraForLayer(layer); }

// Only compares the address and never reads through it, so a pointer to a destroyed camera may be
// passed.
Camera2D* stillLive(Camera2D* camera) {
    if (!camera) return nullptr;
    const RenderManager& manager = RenderManager::instance();
    const std::vector<Camera2D*>& listed = manager.cameras();
    if (std::find(listed.begin(), listed.end(), camera) != listed.end()) return camera;
    for (const auto& [name, owned] : manager.camerasByNameMap())
        if (owned.get() == camera) return camera;
    return nullptr;
}

} // namespace TUL::PointerWidgets
