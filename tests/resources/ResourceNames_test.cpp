// Names from resource files that become parts of paths, run against the
// one table of hostile names: animation bundles, language tables, the
// level's force-grid file and resource file names. For each name a file is
// planted where the name, joined unchecked, would lead; a refused name
// reads none of it and writes nothing, a plain one is read as before.
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <tinyxml.h>
#include <unistd.h>

#include "ui/tulved/window/GwenManager.h"
#include "core/properties/PropertyManager.h"
#include "platform/System.h"
#include "resources/AnimationManager.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/LanguageManager.h"
#include "resources/ResourcePaths.h"
#include "support/Enumerations.h"
#include "support/HostileNames.h"
#include "support/TempDir.h"
#include "utils/PathNames.h"

namespace KestraneTest {
using namespace TUL;

namespace {

namespace fs = std::filesystem;

// Writes the file at the path, making its folders; false when the path
// can't be a file here (a name too long, a folder in the way).
bool plant(const std::string& path, const std::string& bytes) {
    // The error code overload keeps a bad path from throwing out of the test. A failure here is an
    // answer, not an error: the caller notes that this name has no file.
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    if (error)
        return false;
    writeAll(path, bytes);
    // Success is judged by reading the file back, so a row counts as planted when the exact bytes
    // are there under that path.
    return System::fileExists(path.c_str()) && readAll(path) == bytes;
}

// Every file below the folder, as paths relative to it.
std::set<std::string> resourceFilesBelow(const std::string& folder) {
    // A folder that can't be opened gives an empty set, and the error code form of increment ends
    // the walk instead of throwing. The set is ordered, so two snapshots can be compared with ==.
    std::set<std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file())
            files.insert(fs::relative(it->path(), folder).string());
    return files;
}

} // namespace

// ---- Animation bundles --------------------------------------------------------------

class AnimationBundleNamesTest : public ::testing::Test {
protected:
    // The enumerations are torn down first so that the properties register on an empty table.
    // TearDown has to restore them, since they are shared by the whole test process.
    void SetUp() override {
        EnumDescriptor::destroyAll();
        Animation::registerProperties();
        // Both folders end in a slash because the names are appended to them as text. The bundles
        // are planted below package/.
        AnimationManager::instance().setBundleFolders(dir.file("package/"), dir.file("data/"));
        TUL::GwenManager::instance().notifications.clear();
    }
    void TearDown() override {
        AnimationManager::instance().clear();
        AnimationManager::instance().setBundleFolders("", "");
        TUL::GwenManager::instance().notifications.clear();
        TestSupport::restoreStartupEnumerations();
    }
    TempDir dir;
};

// Each row plants a bundle, builds an animation that names it, then saves it again, so the read
// and the write path both meet the same name.
TEST_F(AnimationBundleNamesTest, EveryNameOfTheTable) {
    const std::string bundle = "<root>\n\t<animation state=\"fly\" nodeName=\"wing\">\n\t\t<keyframe index=\"4\" />\n"
                               "\t</animation>\n</root>\n";
    AnimationManager& manager = AnimationManager::instance();
    for (const NameCase& c : allNameCases()) {
        SCOPED_TRACE(shownName(c.name));
        // With a name such as "../x" this plants package/x.xml, the place an unchecked join would
        // reach. A refused name therefore has something to find, and a read that slips through
        // shows up in the entries.
        const bool planted = plant(dir.file("package/animations/" + c.name + ".xml"), bundle);
        // Taken after planting, so the planted file is part of the snapshot and whatever is added
        // later comes from the manager.
        const std::set<std::string> before = resourceFilesBelow(dir.path());
        auto definition = std::make_unique<Animation::Definition>();
        definition->bundle = FixedSymbol(c.name);
        // The scope has to equal the one passed to saveDefinitions below, which picks the
        // definitions to save by it.
        definition->scope = FixedSymbol("level");
        manager.addDefinition(FixedSymbol("bundled"), std::move(definition));
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        manager.refresh();
        Animation* animation = manager.find(FixedSymbol("bundled"));
        ASSERT_NE(nullptr, animation);
        // The definition was given no entries of its own, so entries here can come from nowhere
        // but the bundle file.
        const bool read = !animation->entries.empty();
        TiXmlElement parent("root");
        manager.saveDefinitions(parent, FixedSymbol("level"));
        ::testing::internal::GetCapturedStdout();
        // The captured log spans both refresh and save, so the refusal may be reported by either
        // step.
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (c.plain) {
            // Compared with planted rather than true, because a plain name may still be impossible
            // to create on this file system.
            EXPECT_EQ(planted, read);
        } else {
            EXPECT_FALSE(read);
            // The empty name is no bundle at all.
            if (!c.name.empty()) {
                EXPECT_NE(std::string::npos, log.find("it must be a plain file name")) << log;
            }
            EXPECT_EQ(before, resourceFilesBelow(dir.path())) << "a refused bundle writes nothing";
        }
        // Manager and folder are both emptied between rows. A definition or file left from one
        // name could otherwise satisfy the checks of the next.
        manager.clear();
        fs::remove_all(dir.file("package"));
    }
}

// ---- Language tables ------------------------------------------------------------------

class LanguageNamesTest : public ::testing::Test {
protected:
    // The language files are looked up below the working folder and the game name, so the test
    // moves into the temporary folder and sets a name that matches the planted data/Kestrane/
    // path.
    void SetUp() override {
        char cwd[4096];
        // If getcwd fails, previous stays empty and TearDown leaves the working folder alone.
        if (::getcwd(cwd, sizeof cwd))
            previous = cwd;
        ASSERT_EQ(0, ::chdir(dir.path().c_str()));
        // Both texts are copied into strings before setGameName replaces them.
        oldName = System::getGameName().c_str();
        oldTitle = System::getGameTitle().c_str();
        System::setGameName("Kestrane", "Wings of Kestrane");
    }
    // The working folder and the game name belong to the process, so they are put back for the
    // tests that run after this one.
    void TearDown() override {
        LanguageManager::instance().clear();
        System::setGameName(oldName.c_str(), oldTitle.c_str());
        if (!previous.empty()) {
            EXPECT_EQ(0, ::chdir(previous.c_str()));
        }
    }
    TempDir dir;
    std::string previous, oldName, oldTitle;
};

TEST_F(LanguageNamesTest, EveryNameOfTheTable) {
    LanguageManager& manager = LanguageManager::instance();
    for (const NameCase& c : allNameCases()) {
        SCOPED_TRACE(shownName(c.name));
        const bool planted = plant(dir.file("data/Kestrane/languages/" + c.name + ".strings"), "\"k\" = \"v\";\n");
        auto definition = std::make_unique<Language::Definition>();
        definition->scope = FixedSymbol("level");
        // Here the language's own name is the hostile input: it is the key in the manager and also
        // the stem of the file name.
        manager.addDefinition(FixedSymbol(c.name), std::move(definition));
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        manager.refresh();
        ::testing::internal::GetCapturedStdout();
        const std::string log = ::testing::internal::GetCapturedStderr();
        Language* language = manager.find(FixedSymbol(c.name));
        // A refused name still gives a registered language; what it lacks is the table from the
        // file.
        ASSERT_NE(nullptr, language);
        EXPECT_EQ(c.plain && planted, language->lookup("k") == "v");
        // Unlike the bundles above, the empty name gets no exception here: whatever the table
        // marks as not plain must be reported.
        EXPECT_EQ(!c.plain, log.find("its name must be a plain file name") != std::string::npos) << log;
        manager.clear();
        fs::remove_all(dir.file("data"));
    }
}

// ---- The level's force-grid file -------------------------------------------------------------

class ForceGridNamesTest : public ::testing::Test {
protected:
    // The registration is guarded because the property table outlives one test, and an earlier
    // test may have filled it already.
    void SetUp() override {
        if (!PropertyManager::instance().findProperty("ForceGridResource::Def", "forces"))
            ForceGridResource::registerProperties();
        TUL::GwenManager::instance().notifications.clear();
    }
    // The current level is state of the singleton that the path functions read, so it is reset
    // along with the resources.
    void TearDown() override {
        ForceGridResourceManager::instance().clear();
        ForceGridResourceManager::instance().setCurrentLevel("", "");
        TUL::GwenManager::instance().notifications.clear();
    }
    TempDir dir;
};

// The level part of "<kind>.<level>" (after its first '.') with ".bfg" is
// the file name: it is read and written only when it is a plain name.
TEST_F(ForceGridNamesTest, EveryNameOfTheTable) {
    ForceGridResourceManager& manager = ForceGridResourceManager::instance();
    // The bytes are not zero, so a force read from them differs from the 0, 0 a grid holds when no
    // file was read.
    const std::string bytes(16, '\x01');
    for (const NameCase& c : allNameCases()) {
        SCOPED_TRACE(shownName(c.name));
        // The check is made on the whole file name, not on the table's plain flag, since the
        // suffix can change the verdict: the empty name becomes ".bfg", and a long name grows by
        // four characters.
        const bool fileNamePlain = PathNames::isPlainFileName(c.name + ".bfg");
        // The level part starts after the first '.', so dots inside the name survive: "world.a.b"
        // leads to "a.b.bfg".
        manager.setCurrentLevel("world." + c.name, dir.file("package/"));
        const bool planted = plant(dir.file("package/forcegrids/" + c.name + ".bfg"), bytes);
        EXPECT_EQ(fileNamePlain, !ForceGridResourceManager::fileName(FixedSymbol()).empty());
        EXPECT_EQ(fileNamePlain, !ForceGridResourceManager::readPath(FixedSymbol()).empty());
        EXPECT_EQ(fileNamePlain, !ForceGridResourceManager::writePath(FixedSymbol()).empty());

        TiXmlElement element("forcegrid");
        element.SetAttribute("name", "grid");
        element.SetAttribute("cells", "1 1");
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        std::unique_ptr<ForceGridResource::Def> definition(
            ForceGridResourceManager::parseDefinition(element, FixedSymbol()));
        ::testing::internal::GetCapturedStdout();
        std::string log = ::testing::internal::GetCapturedStderr();
        // One cell gives one force whether or not a file was read, and the checks on forces[0]
        // below depend on it.
        ASSERT_EQ(1u, definition->forces.size());
        EXPECT_EQ(fileNamePlain && planted, definition->forces[0] != V2f(0.0f, 0.0f));
        // A plain name without a file must not produce this message; it is about the name, not
        // about the file being absent.
        EXPECT_EQ(!fileNamePlain, log.find("is not a plain file name") != std::string::npos) << log;

        // Saving a grid with forces writes only a plain file name.
        fs::remove_all(dir.file("package"));
        // The extra file makes the forcegrids folder exist again for the save, and it must still
        // be there, alone or beside the one new file, afterwards.
        ASSERT_TRUE(plant(dir.file("package/forcegrids/keep"), "x"));
        // Force and scope are set before the definition is moved into the manager, as the pointer
        // is empty after that.
        definition->forces[0] = V2f(1.0f, 2.0f);
        definition->scope = FixedSymbol("level");
        manager.addDefinition(FixedSymbol("grid"), std::move(definition));
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        manager.refresh();
        TiXmlElement parent("root");
        manager.saveDefinitions(parent, FixedSymbol("level"));
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        std::set<std::string> expected{"package/forcegrids/keep"};
        if (fileNamePlain)
            expected.insert("package/forcegrids/" + c.name + ".bfg");
        // Comparing the whole tree also catches a file written at an unexpected place below the
        // temporary folder.
        EXPECT_EQ(expected, resourceFilesBelow(dir.path()));
        manager.clear();
        TUL::GwenManager::instance().notifications.clear();
        fs::remove_all(dir.file("package"));
    }
}

// ---- Resource file names ----------------------------------------------------------------

TEST(ResourceFileNamesTest, EveryNameOfTheTable) {
    TempDir dir;
    const std::string package = dir.file("package/textures/");
    const std::string data = dir.file("data/textures/");
    for (const NameCase& c : allNameCases()) {
        SCOPED_TRACE(shownName(c.name));
        ::testing::internal::CaptureStderr();
        // Nothing is planted in this test, so an accepted name falls through the package folder
        // and resolves to the data path even though no file is there.
        const FixedSymbol resolved = ResourcePaths::resolve(package.c_str(), data.c_str(), c.name.c_str());
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.relative ? data + c.name : std::string(), resolved.c_str());
        // The empty name must not be logged as refused, whatever the table says of it.
        EXPECT_EQ(!c.relative && !c.name.empty(), log.find("refused") != std::string::npos) << log;
    }
}

} // namespace KestraneTest
