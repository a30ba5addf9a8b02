#pragma once
// The demo's sound effects: short mono sounds made sample by sample from
// fixed seeds (a wing beat of filtered noise, a dull thud, two bird calls)
// and written as 16-bit PCM WAV files, so that two runs give the same bytes.
#include <string>
#include <vector>

namespace DataGen {

constexpr int effectRate = 44100;

// A wing beat: a burst of low-passed noise that swells and fades.
std::vector<float> flap();
// A body landing: a low tone falling in pitch under a short noise click.
std::vector<float> thud();
// A bird's call: `notes` quick chirps sweeping from `fromHz` to `toHz`.
std::vector<float> chirp(double fromHz, double toHz, int notes);

// Writes mono samples at effectRate; false with a message on standard error
// when it fails.
bool writeWav(const std::string& path, const std::vector<float>& samples);

} // namespace DataGen
