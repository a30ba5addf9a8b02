/*
 * Sets up the inherited sort key, material and draw colour for untextured line drawing during the
 * init stages. Reading a definition with reinit runs stage 1 again, which puts the flat format and
 * the colour back over what the definition brought.
 */
#include "components/rendering/DebugRenderer.h"
#include "graphics/Renderer2D.h"

#include "componentsystem/ComponentManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(DebugRenderer, UpdatePhase::FrameRender)

namespace {
// Floats per vertex when a vertex holds a position alone.
constexpr u32 flatStride = 3;
} // namespace

void DebugRenderer::registerProperties() {}

void DebugRenderer::onInitStage(const Component::Def* def, u32 stage) {
    RenderBase2D::onInitStage(def, stage);
    if (stage == 0) {
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::lineLoop);
    } else if (stage == 1) {
        // The stride comes from the sort key, so the vertex format decides whether a material may
        // stay, not its name.
        if (!m_material || Renderer2D::vertexStride(drawEntry.sortKey) != flatStride)
            setMaterial(FixedSymbol("flat"));
        setBlendColor(color4f(0.5f, 1.0f, 0.5f, 1.0f));
    }
}

void DebugRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    applyRenderDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

Component::Def* DebugRenderer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DebugRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
