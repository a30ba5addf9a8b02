/*
 * Runs the atlas manager against small XML sheets and a 2 x 2 image in a temporary game folder,
 * then compares sprites, textures, saved XML and log output with fixed values. loadScene drives
 * one scene load through both managers; other tests call create and unload directly to control the
 * order. The managers and the sprite table are reached through static functions and outlive a
 * single test, so the fixture clears the managers on teardown. A recording backend stands in for
 * OpenGL, which lets a test tell an old texture from a renewed one by its GL name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <SOIL/SOIL.h>
#include <tinyxml.h>

#include "platform/OpenGL/RecordingBackend.h"
#include "platform/System.h"
#include "resources/TextureAtlas.h"
#include "resources/TextureManager.h"
#include "support/TempDir.h"
#include "support/XmlText.h"

using TUL::FixedSymbol;
using TUL::TextureAtlas;
using TUL::TextureAtlasManager;
using TUL::TextureManager;

namespace {

// Atlas images live below the game data folder, which is relative to the
// working folder: the tests work inside a temporary one.
class TextureAtlasTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown. The old
    // working folder has to be read before chdir, since TearDown needs it to go back.
    void SetUp() override {
        char here[4096];
        ASSERT_NE(nullptr, ::getcwd(here, sizeof here));
        previous = here;
        ASSERT_EQ(0, ::chdir(dir.path().c_str()));
        TUL::System::setGameName("Kestrane", "Wings of Kestrane");
        TUL::System::createDirectory("./data/Kestrane/textures/atlases");
        TUL::System::createDirectory("./data/Kestrane/atlases");
        // 4 channels for 2 x 2 pixels make 16 zero bytes; the tests look at the texture's identity
        // and frames, not at its colours.
        const unsigned char pixels[4 * 2 * 2] = {};
        SOIL_save_image("./data/Kestrane/textures/atlases/sheet.tga", SOIL_SAVE_TYPE_TGA, 2, 2, 4, pixels);
    }
    void TearDown() override {
        // Atlases go before textures, because an atlas hands out a pointer to a texture that the
        // texture manager also holds.
        TextureAtlasManager::instance().clear();
        TextureManager::instance().clear();
        TUL::System::setGameName("", "");
        // The fixture's members are destroyed after TearDown, so the process has left the
        // temporary folder by the time dir goes.
        EXPECT_EQ(0, ::chdir(previous.c_str()));
    }

    // The sprites are pasted in as raw XML. The 64 x 32 size is deliberately not that of the 2 x 2
    // image, so a test can see that the atlas reports the size from its XML.
    void writeAtlas(const char* file, const std::string& sprites, const char* image = "sheet.tga") {
        KestraneTest::writeAll(std::string("./data/Kestrane/atlases/") + file,
                               std::string("<TextureAtlas imagePath=\"") + image +
                                   "\" width=\"64\" height=\"32\">" + sprites + "</TextureAtlas>");
    }
    // One scene load: textures first, then atlases.
    std::string loadScene(std::initializer_list<std::pair<const char*, const char*>> atlases) {
        // GoogleTest allows one capture per stream at a time, so both started here must be ended
        // below before the next load. The returned text covers the texture refresh too.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        TextureManager::instance().refresh();
        for (const auto& [name, file] : atlases) {
            TiXmlElement element("atlas");
            element.SetAttribute("filename", file);
            std::unique_ptr<TextureAtlas::Definition> definition(
                TextureAtlasManager::parseDefinition(element, "", "./data/Kestrane/atlases/"));
            // The first test passes this same scope to saveDefinitions to get its atlas written
            // out.
            definition->scope = FixedSymbol("level");
            // The manager takes ownership here; definition is empty afterwards.
            TextureAtlasManager::instance().addDefinition(FixedSymbol(name), std::move(definition));
        }
        TextureAtlasManager::instance().refresh();
        // Ends the stderr capture and drops its text; only stdout is returned.
        testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout();
    }

    KestraneTest::TempDir dir;
    std::string previous;
    // Outlives TearDown, so GL calls made while the managers are cleared still reach the recorder.
    TUL::GL::RecordingBackend gl;
};

TEST_F(TextureAtlasTest, SpritesAreReadAndTheImageBecomesATextureOfOneFrame) {
    // The first sprite leaves out oY, which must read as 0, and carries an unknown attribute that
    // must not disturb the others.
    writeAtlas("heroes.xml", "<sprite n=\"atHero\" x=\"1\" y=\"2\" w=\"3\" h=\"4\" oX=\"5\" extra=\"9\"/>"
                             "<sprite n=\"atFoe\" x=\"10\"/>");
    const std::string out = loadScene({{"atHeroes", "heroes.xml"}});
    EXPECT_NE(std::string::npos, out.find("Loading atlas sprite atHero\n"));
    TextureAtlas* atlas = TextureAtlasManager::instance().find(FixedSymbol("atHeroes"));
    ASSERT_NE(nullptr, atlas);
    EXPECT_EQ(64, atlas->width());
    EXPECT_EQ(32, atlas->height());
    EXPECT_EQ((std::vector<FixedSymbol>{FixedSymbol("atHero"), FixedSymbol("atFoe")}), atlas->spriteNames());
    const TextureAtlas::Sprite& hero = TextureAtlas::spriteTable().at(FixedSymbol("atHero"));
    EXPECT_EQ(1, hero.x);
    EXPECT_EQ(2, hero.y);
    EXPECT_EQ(3, hero.w);
    EXPECT_EQ(4, hero.h);
    EXPECT_EQ(5, hero.oX);
    EXPECT_EQ(0, hero.oY);
    ASSERT_NE(nullptr, atlas->texture());
    // The atlas's texture is registered in the texture manager under the atlas's own name.
    EXPECT_EQ(atlas->texture(), TextureManager::instance().find(FixedSymbol("atHeroes")));
    EXPECT_EQ(1u, atlas->texture()->frameCount());

    TiXmlElement root("root");
    TextureAtlasManager::instance().saveDefinitions(root, FixedSymbol("level"));
    EXPECT_EQ("<root><atlas name=\"atHeroes\" filename=\"heroes.xml\" /></root>", KestraneTest::xmlText(root, false));
}

// Two atlases with a sprite of one name: the first keeps the entry, and it
// goes with the first, not with the second, which only lists the name.
TEST_F(TextureAtlasTest, SharedSpriteNameKeepsTheFirstAndGoesWithIt) {
    writeAtlas("one.xml", "<sprite n=\"atShared\" x=\"1\"/>");
    writeAtlas("two.xml", "<sprite n=\"atShared\" x=\"2\"/>");
    TextureAtlasManager& manager = TextureAtlasManager::instance();
    testing::internal::CaptureStdout();
    TextureAtlas::Definition one, two;
    one.path = FixedSymbol("./data/Kestrane/atlases/one.xml");
    two.path = FixedSymbol("./data/Kestrane/atlases/two.xml");
    manager.create(FixedSymbol("atOne"), one);
    manager.create(FixedSymbol("atTwo"), two);
    testing::internal::GetCapturedStdout();
    // The x values differ, 1 in one.xml and 2 in two.xml, so x shows whose entry the table holds.
    EXPECT_EQ(1, TextureAtlas::spriteTable().at(FixedSymbol("atShared")).x);
    // The second atlas goes first on purpose: removing names just because an atlas lists them
    // would already lose the entry here.
    manager.unload(FixedSymbol("atTwo"));
    ASSERT_EQ(1u, TextureAtlas::spriteTable().count(FixedSymbol("atShared")));
    EXPECT_EQ(1, TextureAtlas::spriteTable().at(FixedSymbol("atShared")).x);
    manager.unload(FixedSymbol("atOne"));
    EXPECT_EQ(0u, TextureAtlas::spriteTable().count(FixedSymbol("atShared")));
}

// Defined in two scenes in a row: the texture is unloaded and made again,
// and the atlas points at the new one.
TEST_F(TextureAtlasTest, AtlasOfTwoScenesTakesTheRenewedTexture) {
    writeAtlas("keep.xml", "<sprite n=\"atKeep\"/>");
    loadScene({{"atKeep", "keep.xml"}});
    TextureAtlas* atlas = TextureAtlasManager::instance().find(FixedSymbol("atKeep"));
    ASSERT_NE(nullptr, atlas);
    // Kept as a number, because the texture behind it is gone after the second load. Comparing
    // texture pointers would prove little, as a new object can get the old address.
    const TUL::u32 firstName = atlas->texture()->glName();
    loadScene({{"atKeep", "keep.xml"}});
    // The atlas object itself survives the second load, so pointers to it stay valid; only its
    // texture changes.
    EXPECT_EQ(atlas, TextureAtlasManager::instance().find(FixedSymbol("atKeep")));
    ASSERT_NE(nullptr, atlas->texture());
    EXPECT_EQ(atlas->texture(), TextureManager::instance().find(FixedSymbol("atKeep")));
    EXPECT_NE(firstName, atlas->texture()->glName());
    EXPECT_EQ(1u, TextureAtlas::spriteTable().count(FixedSymbol("atKeep")));
}

// A missing or empty atlas file: the atlas exists without sprites or
// texture, with one log line.
TEST_F(TextureAtlasTest, MissingOrEmptyFileGivesAnAtlasWithoutSprites) {
    KestraneTest::writeAll("./data/Kestrane/atlases/empty.xml", "");
    for (const char* file : {"absent.xml", "empty.xml"}) {
        SCOPED_TRACE(file);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        TextureAtlas::Definition definition;
        definition.path = FixedSymbol(std::string("./data/Kestrane/atlases/") + file);
        TextureAtlas* atlas = TextureAtlasManager::instance().create(FixedSymbol("atBroken"), definition);
        testing::internal::GetCapturedStdout();
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_NE(nullptr, atlas);
        EXPECT_TRUE(atlas->spriteNames().empty());
        EXPECT_EQ(nullptr, atlas->texture());
        EXPECT_NE(std::string::npos, errors.find("atBroken"));
        // Lets the second file start without an atlas named atBroken from the first round.
        TextureAtlasManager::instance().unloadAll();
    }
}

} // namespace
