/*
 * Switches the drawing of the "modeHUD" node off and on with the editor. Going on hides the
 * visible renderers and notes their handles in one shared list; going off shows those still alive
 * and empties it.
 */
#include "Kestrane/hud/HudInEditor.h"

#include <vector>
#include "componentsystem/ComponentManager.h"
#include "components/rendering/RenderBase2D.h"
#include "core/Node.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

using namespace TUL;

namespace {

// The drawing components the editor's switch hid, by handle: the HUD may
// die with its level before they come back.
std::vector<PoolHandle>& hudHiddenForEditor() {
    static std::vector<PoolHandle> hidden;
    return hidden;
}

} // namespace

void hudFollowsEditor(bool editorOn) {
    std::vector<PoolHandle>& hidden = hudHiddenForEditor();
    if (!editorOn) {
        for (PoolHandle handle : hidden)
            if (auto* renderer = static_cast<RenderBase2D*>(
                    ComponentManager::getComponentIfValid(static_cast<u32>(handle.typeId()), handle)))
                renderer->setVisible(true);
        hidden.clear();
        return;
    }
    const Symbol name = Symbol::find("modeHUD");
    Node* hud = name.empty() ? nullptr : Node::find(name);
    // Without a HUD node or a registered renderer type there is nothing to hide, and the list
    // stays as it is.
    if (!hud || RenderBase2D::s_componentType.id == ComponentType::noId) return;
    std::vector<Component*> found;
    hud->getComponents(found, static_cast<u16>(RenderBase2D::s_componentType.id), true, true, true);
    for (Component* component : found) {
        auto* renderer = static_cast<RenderBase2D*>(component);
        // Skipping hidden renderers also keeps a repeated "on" from listing the same one twice.
        if (!renderer->visible()) continue;
        renderer->setVisible(false);
        hidden.push_back(renderer->handle());
    }
}

void hudOnEditorToggled(void*, void* payload) {
    // An event without a payload tells no state, so it changes nothing.
    if (payload) hudFollowsEditor(*static_cast<const bool*>(payload));
}

} // namespace TulvarGames
