/*
 * Sets renderers and node to a flash colour and scale at once, then blends them back a little
 * further at each update. `flash` stores the start time and the first values, `update` derives the
 * progress from that time alone, and `applyActive` restores the saved state on the way out. The
 * end of a flash is therefore an ordinary deactivation, and one cut short from outside is undone
 * by the same code. `flash` and `applyActive` can call each other, so the order of the steps
 * inside both matters.
 */
#include "components/rendering/Flash.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Flash, UpdatePhase::FrameRender)

void Flash::registerProperties() {
    const color4f white(1.0f, 1.0f, 1.0f, 1.0f);
    // Each setting is registered for the Def and again for the live component. The defaults repeat
    // the initialisers in the header and have to change together with them.
    const PropertyRegistrar<Def> defs{"Flash::Def"};
    defs.field<color4f>(ValueType::Color4f, "color", "", &Def::color, white);
    defs.field<V2f>(ValueType::Vec2f, "scale", "", &Def::scale, V2f(1.0f, 1.0f));
    defs.field<f32>(ValueType::F32, "duration", "", &Def::duration, 0.1f);
    defs.field<bool>(ValueType::Bool, "keepAlpha", "", &Def::keepAlpha, false);
    defs.field<bool>(ValueType::Bool, "autoStart", "", &Def::autoStart, false);
    defs.field<bool>(ValueType::Bool, "flashOnActivate", "", &Def::flashOnActivate, false);

    const PropertyRegistrar<Flash> own{"Flash"};
    own.field<color4f>(ValueType::Color4f, "color", "", &Flash::color, white);
    own.field<V2f>(ValueType::Vec2f, "scale", "", &Flash::scale, V2f(1.0f, 1.0f));
    own.field<f32>(ValueType::F32, "duration", "", &Flash::duration, 0.1f);
    own.field<bool>(ValueType::Bool, "keepAlpha", "", &Flash::keepAlpha, false);
    own.field<bool>(ValueType::Bool, "autoStart", "", &Flash::autoStart, false);
    own.field<bool>(ValueType::Bool, "flashOnActivate", "", &Flash::flashOnActivate, false);
    PropertyManager::instance().registerProperty(new CallbackProperty<Flash, &Flash::flash>("Flash", "flash", ""));
}

void Flash::onInitStage(const Component::Def* def, u32 stage) {
    Show::onInitStage(def, stage);
    if (stage == 0) {
        m_startTime = 0.0;
    } else if (stage == 2) {
        if (m_node) {
            // Deactivation writes this scale to the node whether or not a flash has run, so it
            // needs a real value from the start.
            m_savedScale = m_node->scale();
            m_node->setBlendable(true);
        }
        applyActive(false);
    } else if (stage == 4) {
        if (autoStart)
            flash();
    }
}

u32 Flash::applyActive(bool active) {
    // During the earlier stages only the plain switch happens: nothing flashes and no colours or
    // scale are put back.
    if (initStage() < 4)
        return Component::applyActive(active);
    const bool wasActive = isActive();
    // The switch must come before flash(), which itself calls applyActive(true) while the
    // component is inactive; the other way round the two would call each other without end.
    const u32 state = Component::applyActive(active);
    if (flashOnActivate && !wasActive && active)
        flash();
    if (wasActive && !active) {
        forEachRenderer([](RenderBase2D& renderer) { renderer.setBlendColor(renderer.savedBlendColor()); });
        if (m_node)
            m_node->setScale(m_savedScale);
    }
    return state;
}

void Flash::flash() {
    const f64 now = realTime();
    // No flash running: the scale to return to is the node's own.
    if (now - static_cast<f64>(duration) > m_startTime && m_node)
        m_savedScale = m_node->scale();
    // Stored before applyActive(true) below. With flashOnActivate that call runs flash() a second
    // time, and the fresh start time keeps it from saving the flash scale as the node's own.
    // Likewise, with a duration of 0.1, a flash at 5.05 after one at 5.0 compares 4.95 with 5.0
    // and keeps the saved scale.
    m_startTime = now;
    if (m_node)
        m_node->setScale(scale);
    forEachRenderer([this](RenderBase2D& renderer) {
        color4f draw = color;
        if (keepAlpha)
            draw.a = renderer.blendColor().a;
        renderer.setBlendColor(draw);
    });
    if (!isActive())
        applyActive(true);
}

void Flash::update(u32 /*phase*/) {
    const f32 t = static_cast<f32>(realTime() - m_startTime) / duration;
    // Also a zero duration (0/0) ends here.
    if (!(t < 1.0f)) {
        // The last step is not drawn from t: applyActive puts back the exact saved values, however
        // far past 1 the frame landed.
        applyActive(false);
        return;
    }
    if (m_node)
        m_node->setScale(scale + (m_savedScale - scale) * t);
    forEachRenderer([this, t](RenderBase2D& renderer) {
        const color4f saved = renderer.savedBlendColor();
        color4f draw = color + (saved - color) * t;
        if (keepAlpha)
            draw.a = renderer.blendColor().a;
        renderer.setBlendColor(draw);
    });
}

void Flash::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // Passes false so that the base does not reinitialise before the fields below are read; the
    // call at the end does it once for all of them.
    Show::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    color = own->color;
    scale = own->scale;
    duration = own->duration;
    keepAlpha = own->keepAlpha;
    autoStart = own->autoStart;
    flashOnActivate = own->flashOnActivate;
    if (reinit)
        onInitStage(nullptr, 1);
}

void Flash::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Show::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->color = color;
    own->scale = scale;
    own->duration = duration;
    own->keepAlpha = keepAlpha;
    own->autoStart = autoStart;
    own->flashOnActivate = flashOnActivate;
}

Component::Def* Flash::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Flash::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
