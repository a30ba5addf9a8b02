/*
 * Draws a sprite whose shader takes a float and two colours from this component. Stage 1 fixes the
 * material and finds the uniform locations, `update` picks the pass and submits the sprite, and
 * `preRender` later uploads the values when the entry's turn to draw comes. The values are thus
 * read at draw time, while the choice of pass was made at submission.
 */
#include "components/rendering/GradientRenderer.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/OpenGL/GL.h"
#include "resources/Material.h"
#include "resources/Shader.h"

namespace TUL {

TUL_REGISTER_COMPONENT(GradientRenderer, UpdatePhase::FrameRender)

void GradientRenderer::registerProperties() {
    using G = GradientRenderer;
    const PropertyRegistrar<Def> defs{"GradientRenderer::Def"};
    const PropertyRegistrar<G> props{"GradientRenderer"};
    const color4f white(1.0f, 1.0f, 1.0f, 1.0f), black(0.0f, 0.0f, 0.0f, 1.0f);
    defs.field<f32>(ValueType::F32, "scale", "", &Def::scale, 1.0f);
    defs.field<color4f>(ValueType::Color4f, "blendcolorTop", "", &Def::blendcolorTop, white);
    defs.field<color4f>(ValueType::Color4f, "blendcolorBottom", "", &Def::blendcolorBottom, black);
    props.field<f32>(ValueType::F32, "scale", "", &G::scale, 1.0f);
    props.field<color4f>(ValueType::Color4f, "blendcolorTop", "", &G::blendcolorTop, white);
    props.field<color4f>(ValueType::Color4f, "blendcolorBottom", "", &G::blendcolorBottom, black);
}

void GradientRenderer::onInitStage(const Component::Def* def, u32 stage) {
    SpriteRenderer::onInitStage(def, stage);
    if (stage == 0) {
        scale = 1.0f;
        blendcolorTop = color4f(1.0f, 1.0f, 1.0f, 1.0f);
        blendcolorBottom = color4f(0.0f, 0.0f, 0.0f, 1.0f);
        // -1 marks a uniform as not found, so preRender uploads nothing until stage 1 has looked
        // them up.
        m_scaleLocation = m_topLocation = m_bottomLocation = -1;
        // The shader tells the quad's upper edge from its lower one by the
        // sign of the vertex's own y.
        keepLocalVertices();
    } else if (stage == 1) {
        // Runs after the sprite's own stage 1 and so overrides whatever material that left. The
        // lookup has to come last, because it asks the material just set for its shader.
        setMaterial(FixedSymbol("gradient"));
        drawEntry.owner = this;
        lookUpUniforms();
    }
}

// Locations belong to one linked program, so a change of material or shader calls for a new
// lookup. Without a material, shader or program all three become -1.
void GradientRenderer::lookUpUniforms() {
    const Material* material = drawMaterial();
    const Shader* shader = material ? material->shader() : nullptr;
    const u32 program = shader ? shader->program() : 0;
    m_scaleLocation = program ? GL::getUniformLocation(program, "scale") : -1;
    m_topLocation = program ? GL::getUniformLocation(program, "blendcolorTop") : -1;
    m_bottomLocation = program ? GL::getUniformLocation(program, "blendcolorBottom") : -1;
}

void GradientRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    applySpriteDef(d);
    setTextureScale(d.textureScale);
    scale = d.scale;
    blendcolorTop = d.blendcolorTop;
    blendcolorBottom = d.blendcolorBottom;
    // Stage 1 runs again after the sprite's fields are applied, which brings back the "gradient"
    // material and refreshes the locations. The three fields above need no such step, as they are
    // plain values read at each draw.
    if (reinit)
        onInitStage(nullptr, 1);
}

void GradientRenderer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    // The sprite's part is written first through the same object, so `def` must really be a
    // GradientRenderer::Def; the cast below does not check it.
    SpriteRenderer::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->scale = scale;
    d->blendcolorTop = blendcolorTop;
    d->blendcolorBottom = blendcolorBottom;
}

Component::Def* GradientRenderer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GradientRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void GradientRenderer::preRender() {
    // GL ignores location -1, but the call would still be made each draw.
    if (m_scaleLocation >= 0)
        Shader::setUniformFloat(m_scaleLocation, scale);
    if (m_topLocation >= 0)
        Shader::setUniformVec4(m_topLocation, blendcolorTop);
    if (m_bottomLocation >= 0)
        Shader::setUniformVec4(m_bottomLocation, blendcolorBottom);
}

void GradientRenderer::update(u32 phase) {
    // Decided anew each update, because a property can write the colour without any call to this
    // class. It must precede the submission below to count for this frame. A bottom alpha of 0.5
    // selects the blended pass and 1 the opaque one; the top colour's alpha plays no part.
    setTransparent(blendcolorBottom.a < 1.0f);
    SpriteRenderer::update(phase);
}

} // namespace TUL
