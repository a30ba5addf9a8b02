// Resource files and the files they name that once hung, ended or blew up
// a level load, or changed what a save wrote: each loads with a log line
// and bounded work, and what loaded saves back to what it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <tinyxml.h>
#include <vector>

#include "core/SceneManager.h"
#include "core/properties/PropertyManager.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/AnimationManager.h"
#include "resources/FontManager.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/ImageDecoder.h"
#include "resources/Language.h"
#include "resources/LanguageManager.h"
#include "resources/TextureAtlas.h"
#include "resources/TextureImage.h"
#include "resources/TextureManager.h"
#include "support/Enumerations.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/XmlText.h"

namespace KestraneTest {
namespace {

using namespace TUL;

const std::string kDamaged = KestraneTest::fixturesDir() + "/resources/damaged/";

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++found;
    return found;
}

class DamagedResources : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::restoreStartupEnumerations();
        // What saving force grids compares.
        if (!PropertyManager::instance().findProperty("ForceGridResource::Def", "forces"))
            ForceGridResource::registerProperties();
        // The resource kinds a resource file's elements are looked up as.
        for (const char* kind : {"texture", "atlas", "animation", "forcegrid", "language"}) FixedSymbol{kind};
        ::mkdir(dir.file("package").c_str(), 0755);
        ForceGridResourceManager::instance().setCurrentLevel("world.damaged", dir.file("package/"));
        savedDefaultName = TextureManager::instance().defaultName();
        AnimationManager::instance().setBundleFolders(dir.file("package/"), kDamaged);
        // Counts of what the managers hold start from nothing, whatever an
        // earlier test left in them.
        TextureAtlasManager::instance().clear();
        TextureManager::instance().clear();
    }
    void TearDown() override {
        TextureAtlasManager::instance().clear();
        FontManager::instance().clear();
        TextureManager::instance().clear();
        TextureManager::instance().setDefaultName(savedDefaultName);
        AnimationManager::instance().clear();
        AnimationManager::instance().setBundleFolders("", "");
        ForceGridResourceManager::instance().clear();
        ForceGridResourceManager::instance().setCurrentLevel("", "");
    }

    // A level load's resource step over the fixture files, each with its
    // scope; what it wrote to standard output and error.
    static std::string loadResources(std::vector<SceneManager::ObjectsFile> resourceFiles, const char* kind = "") {
        SceneManager::LevelFiles files;
        files.dataFolder = files.projectFolder = files.globalDataFolder = files.gameDataFolder = kDamaged;
        files.resourcesFiles = std::move(resourceFiles);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        SceneManager::instance().loadResources(files, FixedSymbol(kind));
        const std::string out = testing::internal::GetCapturedStdout();
        return out + testing::internal::GetCapturedStderr();
    }

    // The elements the managers write for the scope.
    template <class Manager> static std::string saved(Manager& manager, const char* scope) {
        TiXmlElement root("root");
        manager.saveDefinitions(root, FixedSymbol(scope));
        return xmlText(root, false);
    }

    TempDir dir;
    GL::RecordingBackend gl;
    FixedSymbol savedDefaultName;
};

// Images that hung, aborted or crashed the decoder, or declared a gigapixel
// in 73 bytes: none is created, each with one line; lookups get the default.
TEST_F(DamagedResources, DamagedImagesAreNotLoadedAndFallBackToTheDefault) {
    TextureManager& textures = TextureManager::instance();
    Texture::Definition fallback;
    fallback.width = fallback.height = 4;
    textures.setDefaultName(FixedSymbol("defaultTexture"));
    Texture* defaultTexture = textures.create(FixedSymbol("defaultTexture"), fallback);
    ASSERT_NE(nullptr, defaultTexture);
    defaultTexture->setPersistent(true);

    const std::string log = loadResources({{kDamaged + "images.resources.xml", Symbol("level")}});
    for (const char* name : {"neverReturns", "aborts", "crashes", "hugeImage"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(nullptr, textures.find(FixedSymbol(name)));
        EXPECT_EQ(defaultTexture, textures.get(FixedSymbol(name)));
        EXPECT_EQ(1u, count(log, std::string("could not load texture ") + name + " ")) << log;
    }
    EXPECT_NE(std::string::npos, log.find("21760 x 63495")) << log;
    // Nothing was uploaded but the default's storage.
    EXPECT_EQ(1u, gl.count("glTexImage2D"));
}

// The readers report each file's damage and never allocate what a file
// can't hold.
TEST_F(DamagedResources, DecodersReportTheDamage) {
    const struct {
        const char* file;
        const char* problem;
    } cases[] = {
        {"decoder-never-returns.png", "damaged PNG"},
        {"decoder-aborts.png", "damaged PNG"},
        {"decoder-crashes.tga", "more than the"},
        {"tiny-file-huge-image.tga", "more than the"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TextureImage::Image image;
        std::string problem;
        EXPECT_FALSE(TextureImage::decode((kDamaged + "textures/" + c.file).c_str(), image, &problem));
        EXPECT_NE(std::string::npos, problem.find(c.problem)) << problem;
        EXPECT_TRUE(image.pixels.empty());
    }
    // A mutation of one of the game's images that the fuzz target found:
    // SOIL's inflate never returned on it. Its pixel data is damaged (a
    // wrong checksum, and less data than its 256 x 64 pixels).
    {
        TextureImage::Image image;
        std::string problem;
        EXPECT_FALSE(TextureImage::decode(
            (KestraneTest::fixturesDir() + "/fuzz-findings/texture/png-inflate-never-returns.png").c_str(), image,
            &problem));
        EXPECT_NE(std::string::npos, problem.find("damaged PNG")) << problem;
        EXPECT_TRUE(image.pixels.empty());
    }
    // Sizes that are allowed but that the file's bytes can't hold are
    // refused before the pixels are allocated: an uncompressed TGA of
    // 8192 x 8192 in 30 bytes, a run-length one, and a PNG of as many
    // pixels whose compressed data is a few bytes.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[13] = 0x20;
    tga[15] = 0x20;
    tga[16] = 24;
    tga += "twelve bytes";
    for (char type : {char(2), char(10)}) {
        tga[2] = type;
        TextureImage::Image image;
        std::string problem;
        EXPECT_FALSE(ImageDecoder::decodeTga(reinterpret_cast<const u8*>(tga.data()), tga.size(), image, problem));
        EXPECT_NE(std::string::npos, problem.find("ends before its pixels")) << problem;
    }
    std::string png = readAll(kDamaged + "textures/decoder-never-returns.png");
    // IHDR's width and height (its CRC no longer fits, which the size check
    // must not need).
    png[18] = png[22] = 0x20;
    png[19] = png[23] = 0;
    TextureImage::Image image;
    std::string problem;
    EXPECT_FALSE(ImageDecoder::decodePng(reinterpret_cast<const u8*>(png.data()), png.size(), image, problem));
    EXPECT_NE(std::string::npos, problem.find("damaged PNG")) << problem;
}

// A 256 x 256 sheet of alternating pixels (16512 sprites, the scan
// skipping what the sprites of the row above cover) and a grid of 200 x
// 200: found in one pass and interned through a hash, so the work grows
// with the pixels and frames, not with their square; a grid of 300 x 300
// asks for more frames than a texture may have and is refused with one
// line.
TEST_F(DamagedResources, FramesAreFoundAndInternedInBoundedWork) {
    TextureImage::Image sheet;
    ASSERT_TRUE(TextureImage::decode((kDamaged + "textures/key-colour-checkerboard-256.png").c_str(), sheet));
    u64 steps = 0;
    const std::vector<TextureImage::PixelRect> sprites =
        TextureImage::findKeyColorRects(sheet, ~std::size_t(0), &steps);
    EXPECT_EQ(16512u, sprites.size());
    // A few visits per pixel and per sprite, and a walk of the index
    // (log2 of the width) per stop; searching every sprite found for every
    // pixel took hundreds of millions.
    const u64 pixels = u64(sheet.width) * sheet.height;
    EXPECT_LE(steps, 12 * pixels);

    TextureManager& textures = TextureManager::instance();
    const std::string log = loadResources({{kDamaged + "frames.resources.xml", Symbol("level")}});
    Texture* checkerboard = textures.find(FixedSymbol("checkerboard"));
    Texture* grid = textures.find(FixedSymbol("grid200"));
    ASSERT_NE(nullptr, checkerboard);
    ASSERT_NE(nullptr, grid);
    EXPECT_EQ(16512u, checkerboard->frameCount());
    EXPECT_EQ(40000u, grid->frameCount());
    EXPECT_EQ(56512u, textures.frameRectCount());
    EXPECT_LE(textures.frameRectComparisons(), 4u * textures.frameRectCount());
    // Frame 201 is the second row's second cell.
    const TextureImage::FrameRect& cell = grid->frameRect(201);
    EXPECT_FLOAT_EQ(1.0f / 200.0f, cell.u(0));
    EXPECT_FLOAT_EQ(1.0f / 200.0f, cell.v(1));

    EXPECT_EQ(nullptr, textures.find(FixedSymbol("grid300")));
    EXPECT_EQ(1u, count(log, "could not load texture grid300: a grid of 300 x 300 frames")) << log;
    EXPECT_EQ(1u, count(log, "could not load texture")) << log;

    // Loading the level again interns nothing new and finds each frame once.
    textures.unload(FixedSymbol("grid200"));
    const u64 before = textures.frameRectComparisons();
    loadResources({{kDamaged + "frames.resources.xml", Symbol("level")}});
    EXPECT_EQ(56512u, textures.frameRectCount());
    EXPECT_LE(textures.frameRectComparisons() - before, 4u * 40000u);
}

// A sheet with more sprites than a texture may have frames stops looking
// once it has found one too many.
TEST_F(DamagedResources, KeyColourSheetPastTheFrameBoundIsRefused) {
    TextureImage::Image sheet;
    ASSERT_TRUE(TextureImage::decode((kDamaged + "textures/key-colour-checkerboard-256.png").c_str(), sheet));
    u64 all = 0, cut = 0;
    TextureImage::findKeyColorRects(sheet, ~std::size_t(0), &all);
    EXPECT_EQ(1001u, TextureImage::findKeyColorRects(sheet, 1000, &cut).size());
    EXPECT_LT(cut, all / 4);

    Texture::Definition definition;
    definition.path = FixedSymbol(kDamaged + "textures/key-colour-checkerboard-256.png");
    definition.useKeyColor = true;
    auto texture = std::make_unique<Texture>(definition);
    ASSERT_TRUE(texture->loadImage());
    EXPECT_FALSE(texture->detectKeyColorFrames(16511));
    EXPECT_EQ(0u, texture->frameCount());
    EXPECT_TRUE(texture->detectKeyColorFrames(16512));
    EXPECT_EQ(16512u, texture->frameCount());
}

// Twelve grids of 4096 x 4096 cells in a resource file of half a
// kilobyte, after a grid of the usual size: the usual grid loads, the
// twelve pass the level's budget of cells and get none, with one line;
// what loaded saves back to a file that loads the same.
TEST_F(DamagedResources, ForceGridsOfOneLevelShareABudgetOfCells) {
    ForceGridResourceManager& grids = ForceGridResourceManager::instance();
    const std::string log = loadResources({{kDamaged + "forcegrids.resources.xml", Symbol("level")}}, "forcegrid");
    ASSERT_EQ(13u, grids.resources().size());
    ForceGridResource* usual = grids.find(FixedSymbol("staticgrid0"));
    ASSERT_NE(nullptr, usual);
    EXPECT_EQ(V2u(166u, 166u), usual->cells);
    EXPECT_EQ(std::size_t(166) * 166, usual->forces.size());
    for (int i = 0; i < 12; ++i) {
        char name[4];
        std::snprintf(name, sizeof name, "g%02d", i);
        ForceGridResource* grid = grids.find(FixedSymbol(name));
        ASSERT_NE(nullptr, grid) << name;
        EXPECT_EQ(V2u(0u, 0u), grid->cells) << name;
        EXPECT_TRUE(grid->forces.empty()) << name;
    }
    EXPECT_EQ(1u, count(log, "cells refused")) << log;
    // The refresh gave the next level the whole budget again.
    EXPECT_EQ(0u, grids.cellsParsed());

    const std::string written = saved(grids, "level");
    EXPECT_EQ(12u, count(written, "cells=\"0 0\""));
    writeAll(dir.file("again.resources.xml"), written);
    const std::string again = loadResources({{dir.file("again.resources.xml"), Symbol("level")}}, "forcegrid");
    EXPECT_EQ(0u, count(again, "cells refused")) << again;
    EXPECT_EQ(written, saved(grids, "level"));
}

// Two animations naming one bundle file: both hold its entries, and a save
// writes the file once, with every entry.
TEST_F(DamagedResources, AnimationsSharingABundleFileSaveItWhole) {
    AnimationManager& animations = AnimationManager::instance();
    loadResources({{kDamaged + "shared-bundle.resources.xml", Symbol("level")}}, "animation");
    Animation* walk = animations.find(FixedSymbol("aaWalk"));
    Animation* run = animations.find(FixedSymbol("zzRun"));
    ASSERT_NE(nullptr, walk);
    ASSERT_NE(nullptr, run);
    Animation* legs = animations.find(FixedSymbol("lvbundle.legs.any.run.Transformation"));
    ASSERT_NE(nullptr, legs);
    EXPECT_EQ(legs, walk->entries.at(FixedSymbol("run")).at(FixedSymbol("legs"))[0].at(0));
    EXPECT_EQ(legs, run->entries.at(FixedSymbol("run")).at(FixedSymbol("legs"))[0].at(0));

    EXPECT_EQ("<root><animation name=\"aaWalk\" bundle=\"lvbundle\" /><animation name=\"zzRun\" bundle=\"lvbundle\" />"
              "</root>",
              saved(animations, "level"));
    const std::string bundle = readAll(kDamaged + "animations/lvbundle.xml");
    EXPECT_EQ(bundle, readAll(dir.file("package/animations/lvbundle.xml")));

    // Loaded again from the saved file (a refresh replaces both), and
    // with one of the two gone: the other reads the file itself.
    loadResources({{kDamaged + "shared-bundle.resources.xml", Symbol("level")}}, "animation");
    saved(animations, "level");
    EXPECT_EQ(bundle, readAll(dir.file("package/animations/lvbundle.xml")));
    writeAll(dir.file("run-only.resources.xml"), "<root><animation name=\"zzRun\" bundle=\"lvbundle\" /></root>");
    loadResources({{dir.file("run-only.resources.xml"), Symbol("level")}}, "animation");
    EXPECT_EQ(nullptr, animations.find(FixedSymbol("aaWalk")));
    run = animations.find(FixedSymbol("zzRun"));
    ASSERT_NE(nullptr, run);
    ASSERT_EQ(2u, run->entries.size());
    saved(animations, "level");
    EXPECT_EQ(bundle, readAll(dir.file("package/animations/lvbundle.xml")));
}

// Inputs the fuzz targets found in the animation files: what loads is what
// a save writes, so the file loads the same before and after a save.
//  - a bundle file with an entry that has no keyframes: a save leaves such
//    an entry out, so the load leaves it out too, with one line;
//  - a level's resource file with an "animation" that has a "state": the
//    save wrote only animations without one, so it was gone after a save.
TEST_F(DamagedResources, AnimationFindingsLoadWhatASaveWrites) {
    AnimationManager& animations = AnimationManager::instance();
    const std::string findings = KestraneTest::fixturesDir() + "/fuzz-findings/";
    ::mkdir(dir.file("package/animations").c_str(), 0755);
    writeAll(dir.file("package/animations/empty.xml"), readAll(findings + "animation/entry-without-keyframes.xml"));
    writeAll(dir.file("bundle.resources.xml"), "<root><animation name=\"walker\" bundle=\"empty\" /></root>");
    std::string log = loadResources({{dir.file("bundle.resources.xml"), Symbol("level")}}, "animation");
    Animation* walker = animations.find(FixedSymbol("walker"));
    ASSERT_NE(nullptr, walker);
    EXPECT_TRUE(walker->entries.empty());
    EXPECT_EQ(nullptr, animations.find(FixedSymbol("empty.any.idle.Transformation")));
    EXPECT_EQ(1u, count(log, "entry 'empty.any.idle.Transformation' has no keyframes and is left out")) << log;
    const std::size_t loaded = animations.resources().size();
    saved(animations, "level");
    EXPECT_EQ("<root />\n", readAll(dir.file("package/animations/empty.xml")));
    loadResources({{dir.file("bundle.resources.xml"), Symbol("level")}}, "animation");
    EXPECT_EQ(loaded, animations.resources().size());

    const std::string withState = findings + "resources/animation-with-a-state.resources.xml";
    loadResources({{withState, Symbol("level")}}, "animation");
    Animation* blink = animations.find(FixedSymbol("blink"));
    ASSERT_NE(nullptr, blink);
    EXPECT_EQ(FixedSymbol("walk"), blink->state);
    ASSERT_EQ(1u, blink->keyframes.size());
    const std::string written = saved(animations, "level");
    EXPECT_EQ("<root><animation name=\"blink\" state=\"walk\"><keyframe position=\"1.0 0.0\" /></animation></root>",
              written);
    writeAll(dir.file("again.resources.xml"), written);
    loadResources({{dir.file("again.resources.xml"), Symbol("level")}}, "animation");
    blink = animations.find(FixedSymbol("blink"));
    ASSERT_NE(nullptr, blink);
    EXPECT_EQ(FixedSymbol("walk"), blink->state);
    EXPECT_EQ(written, saved(animations, "level"));
}

// A level's resource file naming the editor's built-in font and its page
// ("editorFont", made at start-up for every scene, persistent, of no
// scope): each built-in keeps its own scope and stays loaded, so no save
// writes it into a level's file, while the level's own font is written.
TEST_F(DamagedResources, ABuiltInNamedByALevelKeepsItsScope) {
    TextureManager& textures = TextureManager::instance();
    FontManager& fonts = FontManager::instance();
    Texture::Definition page;
    page.path = FixedSymbol(kDamaged + "textures/key-colour-checkerboard-256.png");
    Texture* editorPage = textures.create(FixedSymbol("editorFont"), page);
    ASSERT_NE(nullptr, editorPage);
    editorPage->setPersistent(true);
    Font::Definition fontFile;
    fontFile.path = FixedSymbol(kDamaged + "fonts/editor.fnt");
    Font* editorFont = fonts.create(FixedSymbol("editorFont"), fontFile);
    ASSERT_NE(nullptr, editorFont);
    editorFont->setPersistent(true);

    for (const char* kind : {"texture", "font"}) {
        const std::string log = loadResources({{kDamaged + "builtin.resources.xml", Symbol("level")}}, kind);
        EXPECT_EQ(1u, count(log, "editorFont is built in")) << log;
    }
    EXPECT_EQ(editorPage, textures.find(FixedSymbol("editorFont")));
    EXPECT_EQ(editorFont, fonts.find(FixedSymbol("editorFont")));
    EXPECT_TRUE(editorPage->definition()->scope.empty());
    EXPECT_TRUE(editorFont->definition()->scope.empty());
    EXPECT_EQ(kDamaged + "fonts/editor.fnt", editorFont->definition()->path.c_str());
    EXPECT_EQ("<root />", saved(textures, "level"));
    EXPECT_EQ("<root><font name=\"levelFont\" filename=\"editor.fnt\" /></root>", saved(fonts, "level"));
    // The next level, which doesn't name them, doesn't get them either, and
    // they stay loaded.
    loadResources({}, "texture");
    loadResources({}, "font");
    EXPECT_EQ(editorPage, textures.find(FixedSymbol("editorFont")));
    EXPECT_EQ(editorFont, fonts.find(FixedSymbol("editorFont")));
    EXPECT_EQ("<root />", saved(textures, "level"));
    EXPECT_EQ("<root />", saved(fonts, "level"));
}

// Two atlases listing one sprite name ("dmShared": x 1 in the project's,
// x 3 in the level's): the table holds the one registered first (the
// refresh's order), and unloading either atlas leaves the other's sprite
// in the table, never a hole, while the names only the unloaded atlas
// listed go.
TEST_F(DamagedResources, UnloadingAnAtlasLeavesTheSpritesOthersOwn) {
    const SceneManager::ObjectsFile project{kDamaged + "atlases.project.resources.xml", Symbol("project")};
    const SceneManager::ObjectsFile level{kDamaged + "atlases.level.resources.xml", Symbol("level")};
    auto& table = TextureAtlas::spriteTable();
    const struct {
        SceneManager::ObjectsFile kept;
        const char* gone;
        const char* goneAtlas;
        i16 sharedX;
        const char* keptOnly;
    } cases[] = {
        {project, "dmLevelOnly", "dmLevelAtlas", 1, "dmProjectOnly"},
        {level, "dmProjectOnly", "dmProjectAtlas", 3, "dmLevelOnly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goneAtlas);
        loadResources({project, level}, "atlas");
        ASSERT_EQ(1u, table.count(FixedSymbol("dmShared")));
        EXPECT_EQ(1u, table.count(FixedSymbol(c.gone)));

        loadResources({c.kept}, "atlas");
        EXPECT_EQ(nullptr, TextureAtlasManager::instance().find(FixedSymbol(c.goneAtlas)));
        EXPECT_EQ(0u, table.count(FixedSymbol(c.gone)));
        ASSERT_EQ(1u, table.count(FixedSymbol("dmShared")));
        EXPECT_EQ(c.sharedX, table.at(FixedSymbol("dmShared")).x);
        EXPECT_EQ(1u, table.count(FixedSymbol(c.keptOnly)));
        loadResources({}, "atlas");
        EXPECT_TRUE(table.empty());
    }
}

// Language tables whose formats would make snprintf fill gigabytes, and
// reals given to integer conversions: bounded, saturated, never undefined.
TEST_F(DamagedResources, LanguageFormatsAreBoundedAndRealsSaturate) {
    const std::string bytes = readAll(kDamaged + "languages/Hostile.strings");
    Language hostile{Language::Definition()};
    hostile.parse(bytes.data(), bytes.size());
    auto localize = [&](const char* key, std::vector<LanguageManager::Argument> arguments) {
        return LanguageManager::format(hostile.lookup(key), arguments);
    };
    EXPECT_EQ("[%.2147483647f]", localize("precise", {1.5}));
    EXPECT_EQ("[%2147483647lld]", localize("wide", {i64(7)}));
    EXPECT_EQ("[   1.500|7   ]", localize("fair", {1.5, i64(7)}));

    const f64 infinity = std::numeric_limits<f64>::infinity();
    const struct {
        const char* key;
        f64 value;
        const char* text;
    } reals[] = {
        {"integer", std::nan(""), "0"},
        {"integer", infinity, "9223372036854775807"},
        {"integer", -infinity, "-9223372036854775808"},
        {"integer", 1e19, "9223372036854775807"},
        {"integer", -1e19, "-9223372036854775808"},
        {"integer", 9223372036854774784.0, "9223372036854774784"},
        {"integer", -2.9, "-2"},
        {"hex", 255.9, "ff"},
        {"hex", infinity, "7fffffffffffffff"},
        {"char", 65.7, "A"},
    };
    for (const auto& real : reals) {
        EXPECT_EQ(real.text, localize(real.key, {real.value})) << real.key << " " << real.value;
    }

    // The fuzz target's finding: "%lo" given 1e300, saturated.
    const std::string finding =
        readAll(KestraneTest::fixturesDir() + "/fuzz-findings/language/real-to-integer-conversion.strings");
    Language found{Language::Definition()};
    found.parse(finding.data(), finding.size());
    EXPECT_EQ("777777777777777777777", LanguageManager::format(found.lookup("hint"), {1e300}));
    EXPECT_EQ("1000000000000000000000", LanguageManager::format(found.lookup("hint"), {-1e300}));
}

} // namespace
} // namespace KestraneTest
