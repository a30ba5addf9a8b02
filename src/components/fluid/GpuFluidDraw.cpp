#include "components/fluid/GpuFluidDraw.h"

#include "componentsystem/ComponentManager.h"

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
    if (stage == 3) {
        m_currentIndex = 1;
        m_previousIndex = 0;
    }
    LinkedTextureDrawing::onInitStage(def, stage);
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
