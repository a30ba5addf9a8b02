/*
 * Keeps two shader parameters in a material copy that belongs to one sprite. Each setter records
 * the value in the component, makes sure that the copy exists and then writes the parameter; the
 * getters read the copy first and fall back on the record. Because the sprite can drop the copy
 * when its material changes, stage 1 makes a new one and fills it from the record.
 */
#include "components/rendering/MovingTextureRenderer.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"
#include "resources/Material.h"

namespace TUL {

TUL_REGISTER_COMPONENT(MovingTextureRenderer, UpdatePhase::FrameRender)

namespace {
// Looked up at each use: the fixed table may be emptied between engine runs.
FixedSymbol baseMaterialName() { return FixedSymbol("movingTextureAlpha"); }
FixedSymbol scaleName() { return FixedSymbol("scale"); }
FixedSymbol speedName() { return FixedSymbol("speed"); }
} // namespace

// Live properties go through the setters, so an edit also reaches the material copy. The zero
// defaults repeat those of Def and must change with them.
void MovingTextureRenderer::registerProperties() {
    using M = MovingTextureRenderer;
    const PropertyRegistrar<Def> defs{"MovingTextureRenderer::Def"};
    const PropertyRegistrar<M> props{"MovingTextureRenderer"};
    const V2f zero(0.0f, 0.0f);
    defs.field<V2f>(ValueType::Vec2f, "scale", "", &Def::scale, zero);
    defs.field<V2f>(ValueType::Vec2f, "speed", "", &Def::speed, zero);
    props.rw<V2f, &M::scale, &M::setScale>(ValueType::Vec2f, "scale", "", zero);
    props.rw<V2f, &M::speed, &M::setSpeed>(ValueType::Vec2f, "speed", "", zero);
}

void MovingTextureRenderer::onInitStage(const Component::Def* def, u32 stage) {
    SpriteRenderer::onInitStage(def, stage);
    if (stage == 0) {
        // The fields are reset directly, since the setters would already ask for a material copy
        // at this stage.
        m_scale = V2f(0.0f, 0.0f);
        m_speed = V2f(0.0f, 0.0f);
        m_refusalLogged = false;
    } else if (stage == 1 && !m_materialInstance) {
        // The sprite's stage may have replaced the material (and dropped
        // the instance with it): the values come back from what was set.
        if (ensureInstance()) {
            storeParameter(scaleName(), m_scale);
            storeParameter(speedName(), m_speed);
        }
    }
}

void MovingTextureRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    // The sprite's values go first because they can change the material; the setters below then
    // write into the copy that exists by then, or make one.
    applySpriteDef(d);
    setTextureScale(d.textureScale);
    setScale(d.scale);
    setSpeed(d.speed);
    if (reinit)
        onInitStage(nullptr, 1);
}

void MovingTextureRenderer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    SpriteRenderer::writeDef(def);
    auto* d = static_cast<Def*>(def);
    // The getters are used here, so a value changed in the material copy itself is saved too.
    d->scale = scale();
    d->speed = speed();
}

Component::Def* MovingTextureRenderer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MovingTextureRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Whatever material the sprite had is replaced by the base material before the copy is made. After
// a refusal each later call tries again, but the log line is written once until stage 0 clears the
// flag.
Material* MovingTextureRenderer::ensureInstance() {
    if (m_materialInstance)
        return m_materialInstance;
    setMaterial(baseMaterialName());
    Material* made = createMaterialInstance();
    if (!made && !m_refusalLogged) {
        m_refusalLogged = true;
        TUL_LOG("MovingTextureRenderer on '%s': no private copy of material '%s' could be made; it draws with "
                "the shared material and its own scale and speed are not drawn",
                m_node ? m_node->fullName().c_str() : "", material().c_str());
    }
    return made;
}

void MovingTextureRenderer::storeParameter(const FixedSymbol& name, const V2f& value) {
    if (!m_materialInstance)
        return;
    // A shader without the parameter (or with another kind under its name)
    // simply does not get it.
    if (auto* parameter = dynamic_cast<Shader::Parameter<V2f>*>(m_materialInstance->parameter(name)))
        parameter->value = value;
}

// The copy wins over the record. After setScale with (2, 1), a parameter changed to (3, 1) in the
// copy reads as (3, 1), while m_scale stays (2, 1) and is what stage 1 gives to a new copy.
V2f MovingTextureRenderer::parameterValue(const FixedSymbol& name, const V2f& kept) const {
    if (!m_materialInstance)
        return kept;
    if (auto* parameter = dynamic_cast<Shader::Parameter<V2f>*>(m_materialInstance->parameter(name)))
        return parameter->value;
    return kept;
}

V2f MovingTextureRenderer::scale() const { return parameterValue(scaleName(), m_scale); }
V2f MovingTextureRenderer::speed() const { return parameterValue(speedName(), m_speed); }

void MovingTextureRenderer::setScale(const V2f& scale) {
    // Recorded before the copy is asked for, so the value survives a refusal.
    m_scale = scale;
    ensureInstance();
    storeParameter(scaleName(), scale);
}

void MovingTextureRenderer::setSpeed(const V2f& speed) {
    m_speed = speed;
    ensureInstance();
    storeParameter(speedName(), speed);
}

} // namespace TUL
