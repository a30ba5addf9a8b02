// Writes the binary files of the game's demo data, and the font
// descriptions that go with the font pages, below the given data folder:
//
//   kestrane_datagen <data folder>
//
// Everything comes from Debian's DejaVu fonts and from fixed seeds, in a
// fixed order, with no time stamps: two runs give the same bytes.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include "CreaturePictures.h"
#include "Effects.h"
#include "FontPage.h"
#include "Music.h"
#include "Pictures.h"
#include "Png.h"

namespace {

const char* const fontFolder = "/usr/share/fonts/truetype/dejavu/";
const char* const fontLicence = "/usr/share/doc/fonts-dejavu-core/copyright";

// Glyphs that texts insert by name ("<right>" draws an arrow).
const std::vector<DataGen::NamedGlyph> namedGlyphs = {
    {"left", 0x2190}, {"up", 0x2191}, {"right", 0x2192}, {"down", 0x2193}, {"star", 0x2605}, {"heart", 0x2665},
};

// The fonts' licence travels with the pages made from them.
bool copyLicence(const std::string& folder) {
    std::ifstream in(fontLicence, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "datagen: can't read the font licence %s\n", fontLicence);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return DataGen::writeFile(folder + "DejaVu-LICENSE.txt", text.str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    std::string data = argv[1];
    if (data.empty() || data.back() != '/') data += '/';
    const std::string global = data + "global/", game = data + "Kestrane/";

    // The demo font's description lies with the fonts, its page with the
    // textures: a texture resource is found below "textures/" only.
    const std::string editorFonts = global + "fonts/editor/", gameFonts = game + "fonts/";
    const std::string gamePages = game + "textures/fonts/";
    const std::string editorTextures = global + "textures/editor/", globalTextures = global + "textures/";
    const std::string gameTextures = game + "textures/";
    const std::string gameMusic = game + "sounds/music/", gameSounds = game + "sounds/";
    bool ok = true;
    for (const std::string& folder : {editorFonts, gameFonts, gamePages, editorTextures, gameTextures, gameMusic}) ok = ok && DataGen::makeFolders(folder);
    if (!ok) return 1;

    // The editor's font of about 12 pixels, and the demo's larger title font.
    ok = ok && DataGen::writeFont({std::string(fontFolder) + "DejaVuSans.ttf", "DejaVu Sans", 12, editorFonts, "editor",
                                   namedGlyphs, editorFonts, ""});
    ok = ok && copyLicence(editorFonts);
    ok = ok && DataGen::writeFont({std::string(fontFolder) + "DejaVuSans-Bold.ttf", "DejaVu Sans Bold", 32, gameFonts,
                                   "title", namedGlyphs, gamePages, "../textures/fonts/"});
    ok = ok && DataGen::writeFont({std::string(fontFolder) + "DejaVuSans-Bold.ttf", "DejaVu Sans Bold", 22, gameFonts,
                                   "menu", namedGlyphs, gamePages, "../textures/fonts/"});
    ok = ok && copyLicence(gamePages);

    ok = ok && DataGen::writePng(globalTextures + "default.png", DataGen::defaultTexture());
    ok = ok && DataGen::writePng(globalTextures + "noise.png", DataGen::noise());
    ok = ok && DataGen::writePng(globalTextures + "logoQuennelworks.png", DataGen::logo());
    ok = ok && DataGen::writePng(globalTextures + "boulder.png", DataGen::boulder());
    ok = ok && DataGen::writePng(editorTextures + "DarkSkin2.png", DataGen::editorSkin());
    ok = ok && DataGen::writePng(gameTextures + "sky.png", DataGen::sky());
    ok = ok && DataGen::writePng(gameTextures + "sun.png", DataGen::sun());
    ok = ok && DataGen::writePng(gameTextures + "clouds.png", DataGen::clouds());
    ok = ok && DataGen::writePng(gameTextures + "hills.png", DataGen::farHills());
    ok = ok && DataGen::writePng(gameTextures + "ground.png", DataGen::ground());
    ok = ok && DataGen::writePng(gameTextures + "hoopoe.png", DataGen::hoopoe());
    ok = ok && DataGen::writePng(gameTextures + "hoopoeWing.png", DataGen::hoopoeWing());
    ok = ok && DataGen::writePng(gameTextures + "woods.png", DataGen::woods());
    ok = ok && DataGen::writePng(gameTextures + "grassFront.png", DataGen::grassFront());
    ok = ok && DataGen::writePng(gameTextures + "menuArrow.png", DataGen::menuArrow());
    ok = ok && DataGen::writePng(gameTextures + "hudBar.png", DataGen::hudBar());
    ok = ok && DataGen::writePng(gameTextures + "feather.png", DataGen::feather());
    ok = ok && DataGen::writePng(gameTextures + "sliver.png", DataGen::sliver());
    // The meadow's creatures: the pond's fish and the bird at its perch.
    ok = ok && DataGen::writePng(gameTextures + "fish.png", DataGen::fish());
    ok = ok && DataGen::writePng(gameTextures + "finchCalm.png", DataGen::finchCalm());
    ok = ok && DataGen::writePng(gameTextures + "finchAlarm.png", DataGen::finchAlarm());

    // The rabbit of the meadow and the daw in the air, west of the pond.
    ok = ok && DataGen::writePng(gameTextures + "rabbitCalm.png", DataGen::rabbitCalm());
    ok = ok && DataGen::writePng(gameTextures + "rabbitPanic.png", DataGen::rabbitPanic());
    ok = ok && DataGen::writePng(gameTextures + "dawCalm.png", DataGen::dawCalm());
    ok = ok && DataGen::writePng(gameTextures + "dawAlarm.png", DataGen::dawAlarm());

    // The demo level's piece: two loops of two bars at 120 beats per minute
    // in A minor, which its music chunk plays in turn.
    const double a3 = 220.0, c4 = 261.63, d4 = 293.66, e4 = 329.63, g4 = 392.0, a4 = 440.0, c5 = 523.25;
    ok = ok && DataGen::writeOggVorbis(gameMusic + "meadowA.ogg", DataGen::musicLoop({a3, c4, e4, g4, a4, g4, e4, c4}, 120.0, 2));
    ok = ok && DataGen::writeOggVorbis(gameMusic + "meadowB.ogg", DataGen::musicLoop({d4, a4, c5, a4, g4, e4, d4, e4}, 120.0, 2));

    // The dusk's piece: a slow waltz in D minor, two loops of two bars of
    // three beats at 90 beats per minute (a bar lasts as long as the
    // meadow's), which the dusk's music chunk plays in turn.
    const double d3 = 146.83, f3 = 174.61, bb2 = 116.54, c3 = 130.81;
    const double f4 = 349.23, a4d = 440.0, bb4 = 466.16, c5d = 523.25, d5 = 587.33, e5 = 659.25, f5 = 698.46;
    ok = ok && DataGen::writeOggVorbis(gameMusic + "duskA.ogg",
                                       DataGen::duskLoop({d5, a4d, f4, e5, c5d, a4d}, {d3, c3}, 90.0, 3, 2));
    ok = ok && DataGen::writeOggVorbis(gameMusic + "duskB.ogg",
                                       DataGen::duskLoop({f5, d5, bb4, e5, c5d, a4d}, {bb2, f3}, 90.0, 3, 2));

    // The dusk's sounds: the pond's splash, the wind of the level and of
    // the updraft, the fire, the thorns' and the storm's blows, the
    // pickups and the gate.
    ok = ok && DataGen::writeWav(gameSounds + "splash.wav", DataGen::splash());
    ok = ok && DataGen::writeWav(gameSounds + "windLoopAmbient.wav", DataGen::windLoop(0x5EED0107u, 2.5, 0.1, 2), DataGen::noiseRate);
    ok = ok && DataGen::writeWav(gameSounds + "windLoopFlight.wav", DataGen::windLoop(0x5EED0108u, 2.0, 0.7, 1), DataGen::noiseRate);
    ok = ok && DataGen::writeWav(gameSounds + "windGust.wav", DataGen::gust(), DataGen::noiseRate);
    ok = ok && DataGen::writeWav(gameSounds + "fireCrackle.wav", DataGen::crackle(), DataGen::noiseRate);
    ok = ok && DataGen::writeWav(gameSounds + "hit.wav", DataGen::hit());
    ok = ok && DataGen::writeWav(gameSounds + "pickup.wav", DataGen::pickup());
    ok = ok && DataGen::writeWav(gameSounds + "exit.wav", DataGen::exitChime());

    // The demo's sound effects: the bird's wing beat and its landing, and
    // the calls of the songbird by the nest.
    ok = ok && DataGen::writeWav(gameSounds + "flap.wav", DataGen::flap());
    ok = ok && DataGen::writeWav(gameSounds + "collision.wav", DataGen::thud());
    ok = ok && DataGen::writeWav(gameSounds + "chirpA.wav", DataGen::chirp(2600.0, 3800.0, 3));
    ok = ok && DataGen::writeWav(gameSounds + "chirpB.wav", DataGen::chirp(4200.0, 3000.0, 2));
    return ok ? 0 : 1;
}
