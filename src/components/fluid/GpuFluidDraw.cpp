#include "components/fluid/GpuFluidDraw.h"

#include <algorithm>

#include "components/fluid/ForceGrid.h"
#include "componentsystem/ComponentManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(GpuFluidDraw, UpdatePhase::FrameRender)

void GpuFluidDraw::registerProperties() {
    registerLinkedTextureDrawingProperties("GpuFluidDraw::Def", "GpuFluidDraw");
}

// Its shader has the stream drawing's uniforms but the particle scale; of
// them only the grid offset, forceGridT, the frame time and the state
// texture's size get values.
GpuFluidDraw::GpuFluidDraw()
    : LinkedTextureDrawing(&s_componentType, "psFluidDrawShader", "psFluidDrawMaterial",
                           allUniforms & ~uniformBit(ParticleScale)) {}

void GpuFluidDraw::onInitStage(const Component::Def* def, u32 stage) {
    if (stage == 0)
        m_noAreaReported = false;
    if (stage == 3) {
        m_currentIndex = 1;
        m_previousIndex = 0;
    }
    LinkedTextureDrawing::onInitStage(def, stage);
}

std::vector<V3f> GpuFluidDraw::shape(V2f lowerLeft, V2f upperRight, f32 z) {
    return {V3f(lowerLeft.x, lowerLeft.y, z), V3f(lowerLeft.x, upperRight.y, z), V3f(upperRight.x, lowerLeft.y, z),
            V3f(upperRight.x, upperRight.y, z)};
}

void GpuFluidDraw::setSize(const V2f& size) {
    LinkedTextureDrawing::setSize(size);
    m_vertices.clear();
}

void GpuFluidDraw::queueDraw(u32 phase) {
    if (initStage() > 2 && m_vertices.empty()) {
        const V2f own = size();
        V2f lowerLeft(-own.x / 2.0f, -own.y / 2.0f), upperRight(own.x / 2.0f, own.y / 2.0f);
        if (!(own.x > 0.0f && own.y > 0.0f)) {
            // Without a size of its own: the whole grid, in the node's space.
            // Both nodes may sit under parents, so the grid's corners go
            // through the world into this node's frame.
            if (const ForceGrid* grid = ForceGridTexture::findGrid()) {
                const V2f half = grid->size() * 0.5f;
                const V2f g = grid->getNode() ? grid->getNode()->worldPosition() : V2f(0.0f, 0.0f);
                V2f a = g - half, b = g + half;
                if (m_node) {
                    a = m_node->worldToLocal(a);
                    b = m_node->worldToLocal(b);
                }
                lowerLeft = V2f(std::min(a.x, b.x), std::min(a.y, b.y));
                upperRight = V2f(std::max(a.x, b.x), std::max(a.y, b.y));
            }
        }
        if (upperRight.x > lowerLeft.x && upperRight.y > lowerLeft.y) {
            m_vertices = shape(lowerLeft, upperRight, Layer::depthOf(this));
        } else if (!m_noAreaReported) {
            TUL_LOG("GpuFluidDraw: no size and no force grid to cover: nothing is drawn");
            m_noAreaReported = true;
        }
    }
    LinkedTextureDrawing::queueDraw(phase);
}

void GpuFluidDraw::preRender() {
    m_previousIndex = m_currentIndex;
    m_currentIndex = static_cast<u8>((m_currentIndex + 1) & 1);
    uploadFrameUniforms();
    bindTextures(m_currentIndex);
}

Component::Def* GpuFluidDraw::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GpuFluidDraw::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
