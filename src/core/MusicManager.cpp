#include "core/MusicManager.h"

#include <cmath>
#include "componentsystem/DataChecks.h"
#include "componentsystem/StartupCallbacks.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/ValueType.h"
#include "platform/FMod/SoundManager.h"
#include "platform/Logger.h"

namespace TUL {

namespace {

constexpr const char* beatKey = "onBeat";
constexpr const char* barKey = "onBar";

// Whole units of the clock, as the 32-bit count the beat numbers are kept
// in. Integer division gives the truncated quotient for every clock value,
// and the count wraps the way a 32-bit number does instead of leaving the
// range of its type.
i32 unitsAt(u64 clock, u64 unitLength) {
    if (unitLength == 0) return 0;
    return static_cast<i32>(static_cast<u32>(clock / unitLength));
}

struct MusicManagerRegisterAtStartup {
    MusicManagerRegisterAtStartup() {
        addInitCallback(&MusicManager::registerTimingEnumeration);
        addInitCallback(&MusicManager::registerProperties);
    }
} musicManagerRegisterAtStartup;

} // namespace

MusicManager& MusicManager::instance() {
    static MusicManager* manager = new MusicManager();
    return *manager;
}

void MusicManager::registerTimingEnumeration() {
    EnumDescriptor::define("MusicTiming", ValueType::MusicTiming,
                           {{"direct", MusicTiming::direct},
                            {"beat", MusicTiming::beat},
                            {"bar", MusicTiming::bar},
                            {"chunk", MusicTiming::chunk}});
}

void MusicManager::registerProperties() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new RwProperty<MusicManager, f32, &MusicManager::savedBpm, &MusicManager::setSavedBpm>(
        ValueType::F32, "MusicManager", "bpm", "", true, 120.0f));
    pm.registerProperty(
        new RwProperty<MusicManager, u32, &MusicManager::savedBeatsPerBar, &MusicManager::setSavedBeatsPerBar>(
            ValueType::U32, "MusicManager", "beatsPerBar", "", true, 4u));
}

void MusicManager::init() {
    m_beatsPerBar = 4;
    m_bpm = m_savedBpm = 120.0f;
    setBpm(120.0f);
    m_savedBeatsPerBar = m_beatsPerBar;
    setBeatsPerBar(m_beatsPerBar);
    m_beatIndex = m_barIndex = 0;
    registerProperties();
    ConfigurationManager& config = ConfigurationManager::instance();
    config.registerProperty("bpm", "MusicManager.bpm", static_cast<void*>(this), "music", true, true);
    config.registerProperty("beatsPerBar", "MusicManager.beatsPerBar", static_cast<void*>(this), "music", true, true);
    bindEvents();
}

bool MusicManager::usableBpm(f32 bpm) const {
    if (bpm >= 1.0f && std::isfinite(bpm)) return true;
    // Asked again by every piece that sets it: said once a level.
    static const char reportKey = 0;
    if (EventManager::instance().firstReport(&reportKey))
        TUL_LOG_ERROR("MusicManager: bpm %s is not a finite tempo of at least 1; the tempo stays %s",
                      DataChecks::text(bpm).c_str(), DataChecks::text(m_bpm).c_str());
    return false;
}

void MusicManager::setBpm(f32 bpm) {
    if (!usableBpm(bpm)) return;
    m_bpm = bpm;
    updateLengths();
}

void MusicManager::setBeatsPerBar(u32 beats) {
    if (beats == 0) return;
    m_beatsPerBar = beats;
    updateLengths();
}

void MusicManager::setSavedBpm(f32 bpm) {
    // A stored tempo below 1 is kept as the saved one and leaves the clock;
    // one that is no finite number is refused for both, so that the
    // settings never write it back.
    if (!std::isfinite(bpm)) {
        usableBpm(bpm);
        return;
    }
    m_savedBpm = bpm;
    setBpm(bpm);
}

void MusicManager::setSavedBeatsPerBar(u32 beats) {
    m_savedBeatsPerBar = beats;
    setBeatsPerBar(beats);
}

u64 MusicManager::samplesPerBeat(f64 beatSeconds, u32 sampleRate) {
    const f64 samples = static_cast<f64>(sampleRate) * beatSeconds + 0.5;
    // A tempo so fast that a beat rounds to no sample would leave the grid
    // without units: a beat is at least one sample long.
    if (!(samples >= 1.0)) return 1;
    if (samples >= 4611686018427387904.0) return u64(1) << 62;
    return static_cast<u64>(samples);
}

void MusicManager::updateLengths() {
    m_beatSeconds = 60.0 / static_cast<f64>(m_bpm);
    m_beatLength = samplesPerBeat(m_beatSeconds, SoundManager::instance().sampleRate());
    m_barLength = m_beatLength * m_beatsPerBar;
}

u64 MusicManager::nextBoundary(u64 unitLength, u32 count) const {
    const i32 n = unitsAt(SoundManager::instance().dspClock(), unitLength);
    return static_cast<u64>(static_cast<u32>(n) + count) * unitLength;
}

void MusicManager::bindEvents() {
    EventManager& events = EventManager::instance();
    m_onBeat = events.getEvent(FixedSymbol(beatKey));
    m_onBar = events.getEvent(FixedSymbol(barKey));
}

void MusicManager::unbindEvents() {
    m_onBeat = nullptr;
    m_onBar = nullptr;
}

void MusicManager::sendBound(Event* bound, const char* key) {
    if (!bound) return;
    if (Event* live = EventManager::instance().findEvent(FixedSymbol(key))) live->send(this);
}

void MusicManager::update() {
    const u64 now = SoundManager::instance().dspClock();
    const i32 beat = unitsAt(now, m_beatLength);
    if (beat != m_beatIndex) {
        m_beatIndex = beat;
        sendBound(m_onBeat, beatKey);
    }
    const i32 bar = static_cast<i32>(static_cast<u32>(beat) / m_beatsPerBar);
    if (bar != m_barIndex) {
        m_barIndex = bar;
        sendBound(m_onBar, barKey);
    }
}

} // namespace TUL
