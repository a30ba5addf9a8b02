/*
 * Moves the blend colours of the gathered renderers to `color`, or from it back to their saved
 * colours, and sends "fadeDone" at the end. fade, fadeBack and an activation only set the
 * direction and isFading; update does the work and starts the clock when it first sees the flag.
 * Both directions write through applyColour, which honours the two ignore flags. finish
 * deactivates the component and resets the clock for the next fade.
 */
#include "components/rendering/FadeTo.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(FadeTo, UpdatePhase::FrameLogic)

void FadeTo::registerProperties() {
    const color4f white(1.0f, 1.0f, 1.0f, 1.0f);
    const PropertyRegistrar<Def> defs{"FadeTo::Def"};
    defs.field<color4f>(ValueType::Color4f, "color", "", &Def::color, white);
    defs.field<f32>(ValueType::F32, "duration", "min=0 step=0.05", &Def::duration, 1.0f);
    defs.field<bool>(ValueType::Bool, "ignoreAlpha", "", &Def::ignoreAlpha, false);
    defs.field<bool>(ValueType::Bool, "ignoreColor", "", &Def::ignoreColor, false);
    defs.field<bool>(ValueType::Bool, "fadeOnActivate", "", &Def::fadeOnActivate, true);
    defs.field<bool>(ValueType::Bool, "isFading", "visible=false", &Def::isFading, false);

    const PropertyRegistrar<FadeTo> own{"FadeTo"};
    own.field<color4f>(ValueType::Color4f, "color", "", &FadeTo::color, white);
    own.field<f32>(ValueType::F32, "duration", "min=0 step=0.05", &FadeTo::duration, 1.0f);
    own.field<bool>(ValueType::Bool, "ignoreAlpha", "", &FadeTo::ignoreAlpha, false);
    own.field<bool>(ValueType::Bool, "ignoreColor", "", &FadeTo::ignoreColor, false);
    own.field<bool>(ValueType::Bool, "fadeOnActivate", "", &FadeTo::fadeOnActivate, true);
    own.field<bool>(ValueType::Bool, "isFading", "visible=false", &FadeTo::isFading, false);
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<FadeTo, &FadeTo::fade>("FadeTo", "fade", ""));
    pm.registerProperty(new CallbackProperty<FadeTo, &FadeTo::fadeBack>("FadeTo", "fadeBack", ""));
}

void FadeTo::onInitStage(const Component::Def* def, u32 stage) {
    Show::onInitStage(def, stage);
    if (stage == 0) {
        m_startTime = 0.0;
        m_started = false;
        m_fadingBack = false;
    } else if (stage == 2) {
        if (m_node)
            m_node->setBlendable(true);
    }
}

u32 FadeTo::applyActive(bool active) {
    // Activations during the earlier init stages go to the base alone and start no fade.
    if (initStage() < 4)
        return Component::applyActive(active);
    const bool wasActive = isActive();
    const u32 state = Component::applyActive(active);
    // Only a change from inactive to active starts a fade, and only if none is set already. fade
    // and fadeBack rely on the second test: they set isFading before they call this, otherwise a
    // fadeBack on an inactive component would be turned into a forward fade.
    if (fadeOnActivate && !isFading && !wasActive && active) {
        m_fadingBack = false;
        isFading = true;
    }
    return state;
}

void FadeTo::fade() {
    m_fadingBack = false;
    isFading = true;
    applyActive(true);
}

void FadeTo::fadeBack() {
    m_fadingBack = true;
    isFading = true;
    applyActive(true);
}

void FadeTo::applyColour(RenderBase2D& renderer, const color4f& value) const {
    // Starts from the present colour so that the channels left out keep their value. If both flags
    // are set, ignoreAlpha wins: red, green and blue are written and alpha stays.
    color4f draw = renderer.blendColor();
    if (ignoreAlpha) {
        draw.r = value.r;
        draw.g = value.g;
        draw.b = value.b;
    } else if (ignoreColor) {
        draw.a = value.a;
    } else {
        draw = value;
    }
    renderer.setBlendColor(draw);
}

void FadeTo::update(u32 /*phase*/) {
    if (!isFading)
        return;
    const f64 now = scaledTime();
    // The clock starts here and not in fade(), so time that passes before the first update does
    // not count and elapsed is 0 on that update.
    if (!m_started) {
        m_startTime = now;
        m_started = true;
    }
    // Only the difference goes to single precision: the clock itself may
    // be hours in.
    const f32 elapsed = static_cast<f32>(now - m_startTime);
    // A zero duration would make 0/0 on the first update: it counts as not
    // done yet (done on the next update, as any elapsed time ends it), and a
    // backward fade shows the saved colour at once.
    const bool instant = duration == 0.0f;
    const f32 progress = instant ? (elapsed > 0.0f ? 1.0f : 0.0f) : elapsed / duration;

    if (m_fadingBack) {
        // The share of `color` still shown, falling from 1 to 0: with duration 2 and 0.5 elapsed,
        // progress is 0.25 and e is 0.75. Each update mixes anew from the saved colour, so no
        // rounding adds up.
        const f32 e = instant ? 0.0f : std::clamp(1.0f - progress, 0.0f, 1.0f);
        forEachRenderer([this, e](RenderBase2D& renderer) {
            const color4f saved = renderer.savedBlendColor();
            applyColour(renderer, saved + (color - saved) * e);
        });
    } else {
        const f32 remaining = duration - elapsed;
        // The share of the remaining way to cover in this frame, which needs no stored start
        // colour and still gives an even fade. With duration 1 and frames of 0.25 the steps are
        // 1/4, 1/3, 1/2 and 1, which bring a channel going from 0 to 1 to 0.25, 0.5, 0.75 and 1.
        // With no time remaining the step is 1, which avoids the division and lands on `color`.
        const f32 step =
            remaining <= 0.0f ? 1.0f : std::clamp(static_cast<f32>(frameTime()) / remaining, 0.0f, 1.0f);
        forEachRenderer([this, step](RenderBase2D& renderer) {
            const color4f draw = renderer.blendColor();
            applyColour(renderer, draw + (color - draw) * step);
        });
    }

    // Tested after the colours are written, so the end colour is in place before listeners hear of
    // it.
    if (progress >= 1.0f)
        finish();
}

void FadeTo::finish() {
    // Settled before the announcement, so that a fade a listener starts
    // from "fadeDone" is the one that runs next.
    applyActive(false);
    isFading = false;
    m_started = false;
    m_startTime = 0.0;
    if (Event* done = EventManager::instance().getNodeEvent(m_node, "fadeDone"))
        done->send(this);
}

void FadeTo::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Show::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    color = own->color;
    duration = own->duration;
    ignoreAlpha = own->ignoreAlpha;
    ignoreColor = own->ignoreColor;
    fadeOnActivate = own->fadeOnActivate;
    // Assigned after the base part, so the Def has the last word over a fade that an activation in
    // there may have set. A true value is enough to make update run a fade.
    isFading = own->isFading;
    if (reinit)
        onInitStage(nullptr, 1);
}

void FadeTo::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Show::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->color = color;
    own->duration = duration;
    own->ignoreAlpha = ignoreAlpha;
    own->ignoreColor = ignoreColor;
    own->fadeOnActivate = fadeOnActivate;
    // The direction and the elapsed time are not part of a Def, only the fact that a fade is on.
    own->isFading = isFading;
}

Component::Def* FadeTo::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FadeTo::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
