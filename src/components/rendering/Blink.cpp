/*
 * Switches a node's shown state on and off at two alternating intervals, for a set time or without
 * end. start() sets the end time, makes the first switch due at once and activates the component;
 * update() then does the switching and deactivates it when the time is up. Both that ending and
 * stop() leave the state shown.
 */
#include "components/rendering/Blink.h"

#include <limits>
#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Blink, UpdatePhase::FrameRender)

namespace {
// Intervals and durations are single-precision data added to a double
// clock: an instant meant for this update may come out a few nanoseconds
// late. Within a microsecond counts as reached.
constexpr f64 blinkTimeSlack = 1e-6;
} // namespace

void Blink::registerProperties() {
    const PropertyRegistrar<Def> defs{"Blink::Def"};
    defs.field<V2f>(ValueType::Vec2f, "interval", "", &Def::interval, V2f(0.1f, 0.1f));
    defs.field<f32>(ValueType::F32, "duration", "", &Def::duration, -1.0f);
    defs.field<bool>(ValueType::Bool, "realtime", "", &Def::realtime, false);

    const PropertyRegistrar<Blink> own{"Blink"};
    own.field<V2f>(ValueType::Vec2f, "interval", "", &Blink::interval, V2f(0.1f, 0.1f));
    own.field<f32>(ValueType::F32, "duration", "", &Blink::duration, -1.0f);
    own.field<bool>(ValueType::Bool, "realtime", "", &Blink::realtime, false);
    PropertyManager& pm = PropertyManager::instance();
    // The casts pick one overload of start() each: "blink" passes a duration, "start" takes no
    // argument.
    pm.registerProperty(new WoProperty<Blink, f32, static_cast<void (Blink::*)(f32)>(&Blink::start)>(
        ValueType::F32, "Blink", "blink", "", false));
    pm.registerProperty(
        new CallbackProperty<Blink, static_cast<void (Blink::*)()>(&Blink::start)>("Blink", "start", ""));
    pm.registerProperty(new CallbackProperty<Blink, &Blink::stop>("Blink", "stop", ""));
}

void Blink::onInitStage(const Component::Def* def, u32 stage) {
    Show::onInitStage(def, stage);
    if (stage == 0) {
        m_nextToggleTime = 0.0;
        m_endTime = 0.0;
    } else if (stage == 2) {
        applyActive(false);
    }
}

void Blink::start(f32 d) {
    // A negative duration blinks until stop(). With 0 the end is already reached, so a shown
    // object is hidden once for interval.y and then stays shown.
    m_endTime = d < -1e-6f ? std::numeric_limits<f64>::infinity() : now() + static_cast<f64>(d);
    // The next update switches.
    m_nextToggleTime = -std::numeric_limits<f64>::infinity();
    applyActive(true);
}

void Blink::stop() {
    applyActive(false);
    if (!shown())
        setShown(true);
}

void Blink::update(u32 /*phase*/) {
    const f64 t = now();
    // One switch at most per update, and the next is timed from t, so a long frame causes no burst
    // of catching up.
    if (t + blinkTimeSlack >= m_nextToggleTime) {
        setShown(!shown());
        m_nextToggleTime = t + static_cast<f64>(shown() ? interval.x : interval.y);
    }
    // Tested after the switch and only while shown. With intervals of 0.1 and a duration of 0.25,
    // a shown object is hidden at 0, shown at 0.1 and hidden at 0.2; it ends when shown again at
    // 0.3.
    if (shown() && t + blinkTimeSlack >= m_endTime)
        applyActive(false);
}

void Blink::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The base gets false, so stage 1 is rerun below, once the fields of this class are in.
    Show::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    interval = own->interval;
    duration = own->duration;
    realtime = own->realtime;
    if (reinit)
        onInitStage(nullptr, 1);
}

void Blink::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Show::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->interval = interval;
    own->duration = duration;
    own->realtime = realtime;
}

Component::Def* Blink::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Blink::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
