/*
 * Ties the enumerator names used in text to their numeric values, one EnumDescriptor per
 * value-type code. Short lists are handed over whole, while layers and tags are added to an
 * obtained descriptor because their names or values are computed. registerAll() covers the
 * engine's enumerations only; the game's need their own call to registerGameEnums(). Nothing is
 * kept here, as the descriptors hold the result.
 */
#include "core/properties/SubsystemEnums.h"

#include <cstdio>
#include <initializer_list>
#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"

namespace TUL::SubsystemEnums {
void registerShapeType() { EnumDescriptor::define("ShapeType", ValueType::ShapeType, {{"circle", 0}, {"polygon", 2}}); }

// The values run without a gap from 0 to 54, and each block starts where the previous one ended,
// so a block can't grow without renumbering all that follow.
void registerLayer() {
    EnumDescriptor* layers = EnumDescriptor::obtain("Layer", ValueType::Layer);
    // Reused for every generated name; the longest, "frontParallax03", takes 15 characters and the
    // terminator.
    char name[32];
    layers->addValue(0, "back");
    // "backParallax10" (1) down to "backParallax01" (10), then "back10" (11)
    // down to "back01" (20).
    for (int i = 0; i < 10; ++i) {
        std::snprintf(name, sizeof name, "backParallax%02d", 10 - i);
        layers->addValue(static_cast<u64>(1 + i), FixedSymbol(name));
    }
    for (int i = 0; i < 10; ++i) {
        // The number in the name falls as the value rises: i = 3 gives "back07" with value 14.
        std::snprintf(name, sizeof name, "back%02d", 10 - i);
        layers->addValue(static_cast<u64>(11 + i), FixedSymbol(name));
    }
    layers->addValue(21, "main");
    layers->addValue(22, "triggers");
    layers->addValue(23, "particles");
    // In front of "main" the numbers rise with the value instead: "front01" is 24 and "front10" is
    // 33.
    for (int i = 1; i <= 10; ++i) {
        std::snprintf(name, sizeof name, "front%02d", i);
        layers->addValue(static_cast<u64>(23 + i), FixedSymbol(name));
    }
    // Ends at 36; a fourth pass would give 37, which is already "frontOverlay".
    for (int i = 1; i <= 3; ++i) {
        std::snprintf(name, sizeof name, "frontParallax%02d", i);
        layers->addValue(static_cast<u64>(33 + i), FixedSymbol(name));
    }
    layers->addValues(
        {{"frontOverlay", 37}, {"front", 38}, {"TulvarDirectorsCam.fb0", 39}, {"camera1.fb0", 40},
         {"camera2.fb0", 41}, {"lighting", 42}, {"UI world", 43}, {"UI world 1", 44}, {"UI world 2", 45},
         {"UI design", 46}, {"UI design 1", 47}, {"UI design 2", 48}, {"UI", 49}, {"UI 1", 50}, {"UI 2", 51},
         {"UI_EDITOR_WORLD", 52}, {"UI_EDITOR", 53}, {"none", 54}});
}

// The OpenGL texture wrap constants.
void registerWrapMode() {
    // In hexadecimal these are GL_CLAMP 0x2900, GL_REPEAT 0x2901 and GL_CLAMP_TO_EDGE 0x812F, so
    // they can't be renumbered like the other lists.
    EnumDescriptor::define("WrapMode", ValueType::WrapMode, {{"clamp", 10496}, {"repeat", 10497}, {"clampToEdge", 33071}});
}

void registerStretchMode() {
    // Here 0 means "fixed" and "none" is 5, unlike SoundType, where "none" is 0.
    EnumDescriptor::define("StretchMode", ValueType::StretchMode,
         {{"fixed", 0}, {"flex", 1}, {"half", 2}, {"max", 3}, {"relative", 4}, {"none", 5}});
}

void registerSoundType() {
    EnumDescriptor::define("SoundType", ValueType::SoundType,
         {{"none", 0}, {"sfx", 1}, {"environment", 2}, {"positional", 3}, {"music", 4}, {"menu", 5}, {"video", 6}});
}

void registerMusicTiming() {
    EnumDescriptor::define("MusicTiming", ValueType::MusicTiming, {{"direct", 0}, {"beat", 1}, {"bar", 2}, {"chunk", 3}});
}

void registerSpeakerType() {
    // The last value combines the two before it: 1 | 2 = 3.
    EnumDescriptor::define("SpeakerType", ValueType::SpeakerType, {{"default", 0}, {"tv", 1}, {"drc", 2}, {"drc + tv", 3}});
}

void registerForceType() {
    EnumDescriptor::define("ForceType", ValueType::ForceType, {{"combinedForce", 0}, {"staticForce", 1}, {"dynamicForce", 2}});
}

void registerGameEnums() {
    // "Stun" is 7 and stands before "Suffocation", 6: the written values count, not the position
    // in the list.
    EnumDescriptor::define("DamageKind", ValueType::DamageKind,
         {{"None", 0}, {"Ballistic", 1}, {"Electric", 2}, {"Fire", 3}, {"Kinetic", 4}, {"Scratch", 5}, {"Stun", 7},
          {"Suffocation", 6}});
    // Apart from "none", each category is a single bit, so several fit in one mask: player and
    // creature give 1 | 8 = 9.
    EnumDescriptor::define("CollisionCategory", ValueType::CollisionCategory,
         {{"none", 0}, {"player", 1}, {"environment", 2}, {"grabber", 4}, {"creature", 8}, {"shard", 16},
          {"dynamic", 32}, {"altar", 64}, {"sliver", 128}, {"canopy", 256}, {"destructor", 512}, {"water", 1024}});
    // Tag bits by bit number; 20, 33 and 39 carry no game tag.
    struct Bit {
        const char* name;
        // A bit index, not a mask. The shift below starts from a 64-bit one because indexes go up
        // to 40: "orb", bit 32, becomes 4294967296, which 32 bits can't hold.
        int bit;
    };
    EnumDescriptor* tags = EnumDescriptor::obtain("Tags", ValueType::Tags);
    // The first element names its type so that the list's element type can be deduced; the bare
    // braces after it don't supply one.
    for (const Bit& b :
         {Bit{"player", 0}, {"robin", 1}, {"buzzard", 2}, {"daw", 3}, {"lynx", 4}, {"stag", 5}, {"rabbit", 6},
          {"fox", 7}, {"bat", 8}, {"insects", 9}, {"squirrel", 10}, {"magpie", 11}, {"fish", 12}, {"creature", 13},
          {"mammal", 14}, {"baby", 15}, {"male", 16}, {"female", 17}, {"bird", 18}, {"spawned", 19},
          {"ripable", 21}, {"rooted", 22}, {"uprooted", 23}, {"canopy", 24}, {"weapon", 25}, {"rock", 26},
          {"heavyRock", 27}, {"egg", 28}, {"statue", 29}, {"shard", 30}, {"hasShard", 31}, {"orb", 32},
          {"alive", 34}, {"underwater", 35}, {"stunned", 36}, {"grabbed", 37}, {"unreachable", 38},
          {"grabbedAnchor", 40}})
        tags->addValue(u64(1) << b.bit, FixedSymbol(b.name));
}

void registerAll() {
    registerShapeType();
    registerLayer();
    registerWrapMode();
    registerStretchMode();
    registerSoundType();
    registerMusicTiming();
    registerSpeakerType();
    registerForceType();
}

} // namespace TUL::SubsystemEnums
