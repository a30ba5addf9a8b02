/*
 * Before each draw the label replaces its own text with the time left on a timer. update fetches
 * the timer bound at stage 2, formatTime turns its remaining seconds into text through timeText,
 * and the base label's update then runs with that text in place. timeText is static and uses no
 * label state.
 */
#include "components/ui/TimeLabel.h"

#include <cmath>
#include <cstdio>
#include "componentsystem/ComponentManager.h"
#include "components/ai/LiveComponent.h"
#include "components/logic/Timer.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(TimeLabel, UpdatePhase::FrameRender)

void TimeLabel::registerProperties() {
    const PropertyRegistrar<Def> defs{"TimeLabel::Def"};
    defs.field<bool>(ValueType::Bool, "showHundredths", "", &Def::showHundredths, false);
    // The default true is repeated in the Def, in the live member and at stage 0; they have to
    // agree, or a value left out as default would load as something else.
    defs.field<bool>(ValueType::Bool, "getFromTimer", "", &Def::getFromTimer, true);
    const PropertyRegistrar<TimeLabel> live{"TimeLabel"};
    live.field<bool>(ValueType::Bool, "showHundredths", "", &TimeLabel::showHundredths, false);
    live.field<bool>(ValueType::Bool, "getFromTimer", "", &TimeLabel::getFromTimer, true);
}

void TimeLabel::onInitStage(const Component::Def* def, u32 stage) {
    BitmapFontLabel::onInitStage(def, stage);
    if (stage == 0) {
        m_timer = PoolHandle();
        showHundredths = false;
        getFromTimer = true;
    } else if (stage == 2) {
        // Bound once: a timer added later is not looked for.
        Component* found =
            m_node ? ComponentManager::findComponent(Timer::s_componentType.id, m_node->root()->components()) : nullptr;
        m_timer = found ? found->handle() : PoolHandle();
    }
}

void TimeLabel::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    BitmapFontLabel::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    showHundredths = own->showHundredths;
    getFromTimer = own->getFromTimer;
    if (reinit)
        onInitStage(nullptr, 1);
}

void TimeLabel::writeDef(Component::Def* def) const {
    if (!def)
        return;
    BitmapFontLabel::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->showHundredths = showHundredths;
    own->getFromTimer = getFromTimer;
}

Component::Def* TimeLabel::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* TimeLabel::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Timer* TimeLabel::timer() const { return static_cast<Timer*>(liveComponent(Timer::s_componentType.id, m_timer)); }

void TimeLabel::update(u32 phase) {
    // While a live timer is bound the text is overwritten every frame, so text set by other code
    // lasts only until the next update.
    if (getFromTimer)
        if (const Timer* shown = timer())
            formatTime(shown->remaining());
    BitmapFontLabel::update(phase);
}

std::string TimeLabel::timeText(f32 seconds, bool hundredths) {
    // Beyond this the hundredths no longer fit 32 bits; no countdown of a
    // game gets near it (over a year).
    constexpr f32 longest = 42949672.0f;
    // Comparisons with a not-a-number are false, so it takes the 0 branch along with negative
    // times; converting it to an integer below would be undefined.
    const f32 t = seconds >= 0.0f ? std::fmin(seconds, longest) : 0.0f;
    const u32 whole = static_cast<u32>(t);
    const u32 minutes = static_cast<u32>(std::floor(t / 60.0f));
    // The part below a hundredth is dropped, never carried into the next
    // second; held in range where f32 rounding of t * 100 strays.
    const i64 cents = static_cast<i64>(t * 100.0f) - 100 * static_cast<i64>(whole);
    // At 700001 seconds, for example, t * 100 should be 70000100 but rounds to 70000096 in f32, so
    // cents is -4 and becomes 0.
    const u32 rest = cents < 0 ? 0u : cents > 99 ? 99u : static_cast<u32>(cents);
    char buffer[1024];
    // 75.25 seconds gives 1 minute, 75 % 60 = 15 seconds and 7525 - 7500 = 25 hundredths:
    // "01:15:25". The width 2 is only a minimum, so 6000 seconds gives "100:00:00".
    if (hundredths)
        std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", minutes, whole % 60u, rest);
    else
        std::snprintf(buffer, sizeof buffer, "%02u:%02u", minutes, whole % 60u);
    return buffer;
}

// The qualified name calls the base label's setter directly, without virtual dispatch.
void TimeLabel::formatTime(f32 seconds) { BitmapFontLabel::setText(timeText(seconds, showHundredths)); }

} // namespace TUL
