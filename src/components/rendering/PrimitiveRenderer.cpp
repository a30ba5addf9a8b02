/*
 * Turns a size and a depth into a four-corner strip and queues it each frame for the cameras that
 * see the node. The base class fixes the primitive type and the vertex format during
 * initialisation, and the rectangle relies on both when it hands over its corner array. The
 * corners are cached: size and depth changes rebuild them, while the frame update only checks
 * format and visibility before submitting.
 */
#include "components/rendering/PrimitiveRenderer.h"
#include "graphics/Renderer2D.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/RenderManager.h"
#include "resources/Material.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(PrimitiveRenderer)
TUL_REGISTER_COMPONENT(RectRenderer, UpdatePhase::FrameRender)

namespace {
// The GL drawing mode of the sort key's primitive field.
} // namespace

// ---- PrimitiveRenderer ---------------------------------------------------------------

void PrimitiveRenderer::registerProperties() {}

void PrimitiveRenderer::onInitStage(const Component::Def* def, u32 stage) {
    RenderBase2D::onInitStage(def, stage);
    if (stage == 0) {
        // At stage 0 the base call has just replaced the whole draw entry, so the strip mode has
        // to be written after it.
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangleStrip);
    } else if (stage == 1) {
        // The stride comes from the sort key, where setMaterial put the material's format: one of
        // 5 floats per vertex gives way to "flat" even when it was named on purpose.
        const bool ownMaterialFits = m_material && m_material->name() != FixedSymbol("defaultMaterial") &&
                                     Renderer2D::vertexStride(drawEntry.sortKey) == flatStride;
        if (!ownMaterialFits)
            setMaterial(FixedSymbol("flat"));
    }
}

void PrimitiveRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The Def may bring in a material that is not flat; on a reinit the rerun of stage 1 checks it
    // again. Stage 0 is left out, as it would wipe the values just read.
    applyRenderDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

Component::Def* PrimitiveRenderer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PrimitiveRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- RectRenderer --------------------------------------------------------------------

void RectRenderer::registerProperties() {}

void RectRenderer::onInitStage(const Component::Def* def, u32 stage) {
    PrimitiveRenderer::onInitStage(def, stage);
    if (stage == 1 && m_node) {
        EventManager& events = EventManager::instance();
        Event* depth = events.getNodeEvent(m_node, "depthChanged");
        // Stage 1 runs again at each reinit, so an existing connection is kept rather than
        // doubled.
        if (depth && !depth->isConnected(this)) {
            depth->connect<RectRenderer, &RectRenderer::onDepthChanged>(this);
            events.addListener(this, depth);
        }
        // readDef set layerZ before the connection existed.
        rebuildCorners();
    }
}

void RectRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    applyRenderDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

Component::Def* RectRenderer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* RectRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void RectRenderer::setSize(const V2f& size) {
    PrimitiveRenderer::setSize(size);
    rebuildCorners();
}

void RectRenderer::onDepthChanged(void* /*payload*/) { rebuildCorners(); }

void RectRenderer::rebuildCorners() {
    const f32 halfWidth = 0.5f * m_size.x;
    const f32 halfHeight = 0.5f * m_size.y;
    const f32 z = m_node ? Layer::depthOf(this) : 0.0f;
    // A size of 4 x 2 gives (-2, -1), (-2, 1), (2, -1), (2, 1), around the origin; the draw
    // entry's transform places them.
    const f32 xy[4][2] = {{-halfWidth, -halfHeight}, {-halfWidth, halfHeight}, {halfWidth, -halfHeight},
                          {halfWidth, halfHeight}};
    for (u32 j = 0; j < 4; ++j) {
        f32* vertex = m_corners + j * flatStride;
        vertex[0] = xy[j][0];
        vertex[1] = xy[j][1];
        vertex[2] = z;
    }
}

void RectRenderer::update(u32 /*phase*/) {
    // The corners are three floats each: a material of another format
    // (set later through the property, or the default a missing name falls
    // back to) would have the render manager read past them.
    if (!keyHasVertexFormat(flatStride))
        return;
    const u32 mask = cameraMask();
    if (mask == 0)
        return;
    noteDraw(RenderManager::instance().addVertices(mask, drawEntry, m_corners, 4));
}

} // namespace TUL
