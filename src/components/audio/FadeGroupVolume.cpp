/*
 * Moves a channel group's volume in a straight line from a start volume to the target, one step
 * per update, and switches itself off at the end. fade() notes the time and the group's volume and
 * activates the component; update() then works out each volume from those two notes and the time
 * gone by. Nothing is accumulated from frame to frame, so uneven frame times don't change how long
 * a fade lasts.
 */
#include "components/audio/FadeGroupVolume.h"

#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/FMod/SoundManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(FadeGroupVolume, UpdatePhase::FrameRender)

void FadeGroupVolume::registerProperties() {
    const PropertyRegistrar<Def> defs{"FadeGroupVolume::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "group", "", &Def::group, Symbol("master"));
    defs.field<f32>(ValueType::F32, "volume", "min=0 max=1 step=0.05", &Def::volume, 1.0f);
    defs.field<f32>(ValueType::F32, "duration", "min=0 step=0.05", &Def::duration, 1.0f);

    using F = FadeGroupVolume;
    const PropertyRegistrar<F> own{"FadeGroupVolume"};
    own.field<Symbol>(ValueType::ObjectName, "group", "", &F::group, Symbol("master"));
    own.field<f32>(ValueType::F32, "volume", "min=0 max=1 step=0.05 ", &F::volume, 1.0f);
    own.field<f32>(ValueType::F32, "duration", "min=0 step=0.05 ", &F::duration, 1.0f);
    PropertyManager::instance().registerProperty(new CallbackProperty<F, &F::fade>("FadeGroupVolume", "fade", ""));
}

void FadeGroupVolume::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_fadeStart = 0.0f;
        m_startVolume = 0.0f;
        m_hasStart = false;
    }
}

void FadeGroupVolume::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    group = own->group;
    volume = own->volume;
    duration = own->duration;
    // Stage 1 skips the reset in stage 0, so a fade under way keeps its start time and start
    // volume when the Def is read again.
    if (reinit) onInitStage(nullptr, 1);
}

void FadeGroupVolume::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->group = group;
    own->volume = volume;
    own->duration = duration;
}

Component::Def* FadeGroupVolume::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FadeGroupVolume::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void FadeGroupVolume::fade() {
    m_fadeStart = static_cast<f32>(MotionClock::realTime());
    m_startVolume = SoundManager::instance().getGroupVolume(group);
    m_hasStart = true;
    applyActive(true);
}

void FadeGroupVolume::update(u32) {
    SoundManager& sound = SoundManager::instance();
    // The flag keeps later updates from taking a volume that the fade itself has already changed
    // as their start.
    if (!m_hasStart) {
        m_startVolume = sound.getGroupVolume(group);
        m_hasStart = true;
    }
    // A duration of 0, or one below 0 or not a number from bad data, ends
    // the fade at once rather than dividing by it (a negative one would
    // run backwards forever).
    const f32 now = static_cast<f32>(MotionClock::realTime());
    // With a duration of 3, a start at 10 and now at 11.5, t is 0.5, and a fade from 1.0 to 0.2
    // stands at 0.6. The 2.0 stands for any value above 1: it skips the interpolation and goes
    // straight to the end below.
    const f32 t = duration > 0.0f ? (now - m_fadeStart) / duration : 2.0f;
    if (t <= 1.0f) {
        sound.setGroupVolume(group, m_startVolume + (volume - m_startVolume) * t);
        return;
    }
    sound.setGroupVolume(group, volume);
    applyActive(false);
}

} // namespace TUL
