/*
 * Turns activation calls into node actions and leaves the fading over time to the action manager.
 * The handle in m_fadeAction is the link to the fade in progress: fadeIn and fadeOut both remove
 * what it names before they store their own.
 */
#include "components/rendering/FadeInOut.h"

#include "componentsystem/ComponentManager.h"
#include "core/actions/ActionManager.h"
#include "core/actions/NodeActions.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(FadeInOut, UpdatePhase::None)

void FadeInOut::registerProperties() {
    const PropertyRegistrar<Def> defs{"FadeInOut::Def"};
    defs.field<f32>(ValueType::F32, "duration", "step=0.25 min=0 max=1000", &Def::duration, 1.0f);
    const PropertyRegistrar<FadeInOut> own{"FadeInOut"};
    own.field<f32>(ValueType::F32, "duration", "step=0.25 min=0 max=1000", &FadeInOut::duration, 1.0f);
}

void FadeInOut::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0)
        m_fadeAction = PoolHandle();
}

u32 FadeInOut::applyActive(bool active) {
    const u32 state = Component::applyActive(active);
    // Tests the requested state and not a change of it, so a repeated activation starts again from
    // alpha 0.
    if (active)
        fadeIn();
    else
        fadeOut();
    return state;
}

void FadeInOut::fadeIn() {
    ActionManager& actions = ActionManager::instance();
    actions.removeAction(m_fadeAction);
    // The order matters: with the alpha set last, the node would end up invisible.
    m_fadeAction = actions.runSequence(static_cast<Actions::ActionBase*>(new Actions::SetNodeAlpha(m_node, 0.0f)),
                                       static_cast<Actions::ActionBase*>(new Actions::FadeInNode(m_node, duration)),
                                       static_cast<Actions::ActionBase*>(nullptr));
}

void FadeInOut::fadeOut() {
    ActionManager& actions = ActionManager::instance();
    actions.removeAction(m_fadeAction);
    // No alpha is set first, unlike in fadeIn: a fade-in cut off at 0.4 goes down from 0.4 without
    // a jump, and this fade is still given the full duration.
    m_fadeAction = actions.runAction(new Actions::FadeOutNode(m_node, duration));
}

void FadeInOut::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The duration first: the Def's activation below starts a fade with it.
    duration = static_cast<const Def*>(def)->duration;
    Component::readDef(def, false);
    if (reinit)
        onInitStage(nullptr, 1);
}

void FadeInOut::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    static_cast<Def*>(def)->duration = duration;
}

Component::Def* FadeInOut::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FadeInOut::defaultDef() const {
    // Built at the first call and shared by all later ones, while createDef allocates a new Def
    // each time.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
