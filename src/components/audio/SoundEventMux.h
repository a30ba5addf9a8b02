#pragma once
// A sound event that picks its sound at random from a pool of sound names
// each time it plays; everything else is the sound event's:
//
//   <SoundEventMux name="chirp" soundPool="chirpA,chirpB,chirpC" playEvent="sing"/>
//
// The choice stays in its "sound" after the play. With an empty pool it
// plays its own sound.
#include <vector>
#include "components/audio/SoundEvent.h"
#include "core/properties/ValueType.h"

namespace TUL {

class SoundEventMux : public SoundEvent {
    TUL_COMPONENT(SoundEventMux, SoundEvent)
public:
    struct Def : SoundEvent::Def {
        SymbolArray soundPool;
    };

    SoundEventMux() : SoundEvent(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void play(f32 volumeScale) override;

    SymbolArray soundPool() const { return m_soundPool; }
    // Looks each name up as "sound" is looked up; takes effect at the next play.
    void setSoundPool(SymbolArray names);

private:
    SymbolArray m_soundPool;
    // The serial of each name's sound (0: none), in the pool's order.
    std::vector<u64> m_soundSerials;
};

} // namespace TUL
