#pragma once
// The demo's sound effects: short mono sounds made sample by sample from
// fixed seeds (a wing beat of filtered noise, a dull thud, two bird calls,
// and the dusk's splash, wind, fire, blow, pickup and gate) and written as 16-bit PCM WAV files, so that two runs give the same bytes.
#include <cstdint>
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

// The dusk's sounds. Noisy ones (wind, fire) need no high frequencies and
// are made at half the rate, which halves their files.
constexpr int noiseRate = 22050;

// Something falling into water: a dropping "bloop" in a spray of noise,
// then a few bubbles.
std::vector<float> splash();
// Wind, a seamless loop at noiseRate: noise under a low-pass whose
// smoothing `airiness` (0..1, higher is brighter) sets its colour, its
// loudness breathing `swells` times per loop.
std::vector<float> windLoop(std::uint32_t seed, double seconds, double airiness, int swells);
// One gust of an updraft at noiseRate: wind that swells, rises in pitch and
// dies away.
std::vector<float> gust();
// A fire's crackle, a seamless loop at noiseRate: a low roar with pops.
std::vector<float> crackle();
// A sharp blow: a snap of noise over a short falling tone.
std::vector<float> hit();
// Something picked up: two quick bell notes, a fifth apart.
std::vector<float> pickup();
// Leaving through a gate: a rising four-note shimmer.
std::vector<float> exitChime();

// Writes mono samples at the rate; false with a message on standard error
// when it fails.
bool writeWav(const std::string& path, const std::vector<float>& samples, int rate = effectRate);

} // namespace DataGen
