#include "components/rendering/SpriteRenderer.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(SpriteRendererBase)
TUL_REGISTER_COMPONENT(SpriteRenderer, UpdatePhase::None)

void SpriteRendererBase::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new RwProperty<SpriteRendererBase, u32, &SpriteRendererBase::frame, &SpriteRendererBase::setFrame>(
        ValueType::U32, "SpriteRendererBase", "frame", "", true, 0u));
    pm.registerProperty(
        new RwProperty<SpriteRendererBase, Symbol, &SpriteRendererBase::texture, &SpriteRendererBase::setTexture>(
            ValueType::TextureName, "SpriteRendererBase", "texture", "", true, Symbol()));
}

void SpriteRenderer::registerProperties() {}

} // namespace TUL
