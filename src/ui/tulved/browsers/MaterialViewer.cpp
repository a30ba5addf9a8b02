/*
 * Draws one material through the skin, resolving the stored name at each Render.
 */
#include "ui/tulved/browsers/MaterialViewer.h"

#include "resources/MaterialManager.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

MaterialViewer::MaterialViewer(Base* parent, const std::string& name) : Base(parent, name) {
    // Without mouse input the swatch lets presses through to the control it lies on.
    SetMouseInputEnabled(false);
    SetSize(32, 32);
}

MaterialViewer::~MaterialViewer() = default;

void MaterialViewer::setMaterial(TUL::Symbol material) { m_Material = material; }

void MaterialViewer::Render(Skin::Base* skin) {
    // An empty name skips the lookup and hands the skin null.
    TUL::Material* material =
        !m_Material.empty() ? TUL::MaterialManager::instance().getUnchecked(TUL::FixedSymbol(m_Material)) : nullptr;
    skin->DrawMaterialPreview(this, material);
}

} // namespace Gwen::Controls
