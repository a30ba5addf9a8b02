#include "components/rendering/RenderBase2D.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(RenderBase2D)

RenderBase2D::RenderBase2D(const ComponentType* type) : Spatial2d(type) {}

void RenderBase2D::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new RwProperty<RenderBase2D, bool, &RenderBase2D::isVisible, &RenderBase2D::setVisible>(
        ValueType::Bool, "RenderBase2D", "visible", "", true, true));
    pm.registerProperty(new WoProperty<RenderBase2D, f32, &RenderBase2D::setAlpha>(ValueType::F32, "RenderBase2D",
                                                                                   "alpha", "", false));
    pm.registerProperty(
        new RwProperty<RenderBase2D, color4f, &RenderBase2D::savedBlendColor, &RenderBase2D::setSavedBlendColor>(
            ValueType::Color4f, "RenderBase2D", "blendColor", "", true, color4f(1.0f, 1.0f, 1.0f, 1.0f)));
}

void RenderBase2D::setLayerZ(f32 z) {
    m_layerZ = z;
    if (m_node)
        EventManager::instance().send(m_node, "depthChanged", nullptr);
}

void RenderBase2D::refreshRenderTransform() {
    Node* node = m_node;
    if (!node)
        return;
    Renderer2D::setKeyField(renderEntry.sortKey, Renderer2D::LayerField, static_cast<u32>(node->layer()));
    renderEntry.transform = useNodeTransform ? node->worldTransform() : MathUtils::m23Identity();
}

u32 RenderBase2D::drawId() const { return static_cast<u32>(handle().value()); }

} // namespace TUL
