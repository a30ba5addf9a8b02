#include "components/logic/CountdownProgress.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "components/ai/LiveComponent.h"
#include "components/logic/Timer.h"
#include "core/MathTypes.h"
#include "core/Node.h"

namespace TUL {

TUL_REGISTER_COMPONENT(CountdownProgress, UpdatePhase::FrameRender)

void CountdownProgress::registerProperties() {}

void CountdownProgress::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_timer = PoolHandle();
    } else if (stage == 2) {
        Component* found = m_node ? ComponentManager::findComponent(Timer::s_componentType.id, m_node->components())
                                  : nullptr;
        m_timer = found ? found->handle() : PoolHandle();
    }
}

void CountdownProgress::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    if (reinit)
        onInitStage(nullptr, 1);
}

void CountdownProgress::writeDef(Component::Def* def) const {
    if (def)
        Component::writeDef(def);
}

Component::Def* CountdownProgress::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CountdownProgress::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Timer* CountdownProgress::timer() const {
    return static_cast<Timer*>(liveComponent(Timer::s_componentType.id, m_timer));
}

void CountdownProgress::update(u32 /*phase*/) {
    const Timer* shown = timer();
    if (!shown || !m_node)
        return;
    const f32 alarmTime = shown->alarmTime();
    u32 units = 0;
    u32 notches = 0;
    f32 span = 0.0f;
    if (alarmTime >= 0.0f) {
        // Beyond what 32 bits count, the circle can't show the notches anyway.
        units = alarmTime < 4294967295.0f ? static_cast<u32>(std::floor(alarmTime)) : 0xFFFFFFFFu;
        notches = units / secondsPerNotch;
        span = alarmTime;
    }
    const f32 fraction = shown->remainingFraction();
    const f32 left = std::floor(std::max(0.0f, fraction) * span);
    // Never below 0, also when the remaining time rounds above the whole
    // seconds of the countdown.
    const u32 leftUnits = left < static_cast<f32>(units) ? static_cast<u32>(left) : units;
    const u32 active = (units - leftUnits) / secondsPerNotch;
    m_node->setComponentProperty("ProgressCircle", "notches", &notches);
    m_node->setComponentProperty("ProgressCircle", "activeNotches", &active);
    const V2f size(fraction * fullWidth, height);
    m_node->setComponentProperty("SpriteRenderer", "size", &size);
}

} // namespace TUL
