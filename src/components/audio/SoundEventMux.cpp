/*
 * Keeps the pool's names beside a parallel list of serials, resolved when the pool is set, so that
 * a play only has to draw an index. The drawn name and its sound go to the base class as the
 * current choice, and the base class then does the playing. Defs carry names alone; the serials
 * are rebuilt whenever a def is read.
 */
#include "components/audio/SoundEventMux.h"

#include <cstdlib>
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/FMod/SoundManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(SoundEventMux, UpdatePhase::SoundDebugDraw)

void SoundEventMux::registerProperties() {
    const PropertyRegistrar<Def> defs{"SoundEventMux::Def"};
    defs.field<SymbolArray>(ValueType::SymbolList, "soundPool", "", &Def::soundPool, SymbolArray());
    using M = SoundEventMux;
    const PropertyRegistrar<M> own{"SoundEventMux"};
    own.rw<SymbolArray, &M::soundPool, &M::setSoundPool>(ValueType::SymbolList, "soundPool", "", SymbolArray());
}

void SoundEventMux::onInitStage(const Component::Def* def, u32 stage) {
    SoundEvent::onInitStage(def, stage);
    // A reused slot starts without the last owner's pool.
    if (stage == 0) setSoundPool(SymbolArray());
}

void SoundEventMux::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    const auto& own = *static_cast<const Def*>(def);
    readOwnDef(own);
    setSoundPool(own.soundPool);
    // Stage 1 and not 0, because stage 0 would empty the pool that was just read.
    if (reinit) onInitStage(nullptr, 1);
}

void SoundEventMux::writeDef(Component::Def* def) const {
    if (!def) return;
    auto& own = *static_cast<Def*>(def);
    writeOwnDef(own);
    own.soundPool = m_soundPool;
}

Component::Def* SoundEventMux::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SoundEventMux::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void SoundEventMux::setSoundPool(SymbolArray names) {
    m_soundPool = std::move(names);
    // Zeros go in first, so a name without a sound keeps 0 and both lists stay the same length.
    m_soundSerials.assign(m_soundPool.size(), 0);
    for (std::size_t i = 0; i < m_soundPool.size(); ++i)
        if (Sound* sound = findSound(m_soundPool[i])) m_soundSerials[i] = sound->serial();
}

void SoundEventMux::play(f32 volumeScale) {
    // A linked chain that came back here plays nothing and draws nothing.
    if (playReachedAlready()) return;
    if (!m_soundPool.empty()) {
        // The check above keeps the modulo from dividing by zero. With three names, a random value
        // of 7 gives index 1, the second name.
        const std::size_t i = static_cast<std::size_t>(std::rand()) % m_soundPool.size();
        chooseSound(m_soundPool[i], SoundManager::instance().soundOfSerial(m_soundSerials[i]));
    }
    SoundEvent::play(volumeScale);
}

} // namespace TUL
