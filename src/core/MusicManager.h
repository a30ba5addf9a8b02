#pragma once
// The music clock: beats and bars counted on the sound manager's clock
// (output samples less the paused spans) at a settable tempo. Every normal
// frame it sends the global events "onBeat" and "onBar" when their numbers
// change (each at most once per frame), and it tells music pieces the clock
// time of the next beat or bar boundary, so that they hand their loops to
// the mixer ahead of time and start them on the exact sample.
//
// The settings ("bpm" and "beatsPerBar" in the section "music") keep the
// saved tempo; levels change the tempo in use through setBpm and
// setBeatsPerBar, which the settings never see.
//
// Main thread only.
#include "core/Types.h"

namespace TUL {

class Event;

// When a music piece starts and stops, and the unit of its fades.
// Registered as "MusicTiming" (code 67).
namespace MusicTiming {
enum Type : i32 { direct = 0, beat = 1, bar = 2, chunk = 3 };
} // namespace MusicTiming

class MusicManager {
public:
    static MusicManager& instance();

    // Tempo 120 in bars of 4, the indices at 0, the two settings bound
    // ("bpm" first), the events bound.
    void init();
    // Values below 1, infinite ones and values that are not numbers are
    // refused, with a line once a level.
    void setBpm(f32 bpm);
    // 0 is ignored.
    void setBeatsPerBar(u32 beats);
    // The settings' setters: the saved value, then the one in use (a tempo
    // below 1 is saved only, one that is no finite number changes neither).
    void setSavedBpm(f32 bpm);
    void setSavedBeatsPerBar(u32 beats);
    f32 savedBpm() const { return m_savedBpm; }
    u32 savedBeatsPerBar() const { return m_savedBeatsPerBar; }
    void updateLengths();
    // A beat of that many seconds at the output rate, rounded to whole
    // samples (at least one).
    static u64 samplesPerBeat(f64 beatSeconds, u32 sampleRate);

    // The start of the unit `count` units after the one the clock is in
    // (count 0: the current unit's start).
    u64 nextBoundary(u64 unitLength, u32 count) const;
    u64 nextBeat() const { return nextBoundary(m_beatLength, 1); }
    u64 nextBar() const { return nextBoundary(m_barLength, 1); }
    u64 nextBarBoundary(u32 bars) const { return nextBoundary(m_barLength, bars); }

    // A scene's events: looked up (made when missing) after a load,
    // forgotten at unload, when the event manager deletes every record.
    void bindEvents();
    void unbindEvents();
    bool eventsBound() const { return m_onBeat != nullptr; }
    // Once per normal frame, right after the sound manager's update.
    void update();

    f32 bpm() const { return m_bpm; }
    u32 beatsPerBar() const { return m_beatsPerBar; }
    u64 beatLength() const { return m_beatLength; }
    u64 barLength() const { return m_barLength; }
    f64 beatSeconds() const { return m_beatSeconds; }
    i32 beatIndex() const { return m_beatIndex; }
    i32 barIndex() const { return m_barIndex; }

    // "MusicManager.bpm" and "MusicManager.beatsPerBar" (start-up list).
    static void registerProperties();
    // "MusicTiming"; safe to call again.
    static void registerTimingEnumeration();

private:
    MusicManager() = default;
    // While bound, sends the record the key names now, looked up again
    // (creating none): a record deleted since binding is never touched.
    void sendBound(Event* bound, const char* key);

    // A tempo below 1 or not finite is refused, with a line once a level.
    bool usableBpm(f32 bpm) const;
    f32 m_bpm = 120.0f;
    f32 m_savedBpm = 120.0f;
    u32 m_beatsPerBar = 4;
    u32 m_savedBeatsPerBar = 4;
    u64 m_beatLength = 24000;
    u64 m_barLength = 96000;
    f64 m_beatSeconds = 0.5;
    i32 m_beatIndex = 0;
    i32 m_barIndex = 0;
    Event* m_onBeat = nullptr;
    Event* m_onBar = nullptr;
};

} // namespace TUL
