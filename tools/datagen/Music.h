#pragma once
// The demo's music: short loops of plucked tones on a steady pulse, made
// sample by sample and written as Ogg Vorbis through libvorbis with a fixed
// stream serial, so that two runs give the same bytes.
#include <string>
#include <vector>

namespace DataGen {

constexpr int musicRate = 48000;

// One loop of the demo piece: `bars` bars of 4 beats at `bpm`, one note
// (a frequency in Hz) on each beat.
std::vector<float> musicLoop(const std::vector<double>& notes, double bpm, int bars);

// One loop of the dusk's piece, a slow waltz of soft bells over a drone:
// `bars` bars of `beatsPerBar` beats at `bpm`, one bell note on each beat
// and the bar's root (`roots`, one per bar in turn) held under it.
std::vector<float> duskLoop(const std::vector<double>& notes, const std::vector<double>& roots, double bpm,
                            int beatsPerBar, int bars);

// Encodes mono samples at musicRate; false with a message on standard error
// when it fails.
bool writeOggVorbis(const std::string& path, const std::vector<float>& samples);

} // namespace DataGen
