// A level description whose kind climbs out of the package
// ("x./../../../../escaped"): the force-grid file of the level would be
// "<package>/forcegrids//../../../../escaped.cave.bfg", which is the home
// folder for a user package. Nothing there is read at the load or written
// at the editor's save.
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "core/NodeTestSupport.h"
#include "core/SceneManager.h"
#include "core/gameManagement/GameDataFixture.h"
#include "core/gameManagement/LevelCollection.h"
#include "core/gameManagement/LevelState.h"
#include "core/properties/PropertyManager.h"
#include "resources/AnimationManager.h"
#include "resources/ForceGridResourceManager.h"
#include "support/TestPaths.h"

namespace KestraneTest {
namespace {

using namespace TUL;
namespace fs = std::filesystem;

const char* const escapingKind = "x./../../../../escaped";

// Every file below the folder with its bytes.
std::set<std::pair<std::string, std::string>> filesBelow(const std::string& folder) {
    std::set<std::pair<std::string, std::string>> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file())
            files.emplace(it->path().string(), readAll(it->path().string()));
    return files;
}

class EscapingKindTest : public GameDataFixture {
protected:
    void SetUp() override {
        GameDataFixture::SetUp();
        registerNodeTestTypes();
        if (!PropertyManager::instance().findProperty("ForceGridResource::Def", "forces"))
            ForceGridResource::registerProperties();
        ForceGridResourceManager::instance().setCurrentLevel("", "");
        AnimationManager::instance().setBundleFolders("", "");
        put("data/Kestrane/packages/master.package.xml", "<package friendlyName=\"Test\" levels=\"\" />");
        // The fixture as a user package of this user, so the editor may save it.
        const std::string fixture = KestraneTest::fixturesDir() + "/scene/escaping-kind/";
        package = userFolder() + "packages/escape/";
        std::string info = readAll(fixture + "info.xml");
        info.replace(info.find("<root "), 6, "<root username=\"" + System::getUserName() + "\" ");
        putAt(package + "info.xml", info);
        for (const char* file : {"levels/cave.desc.xml", "levels/cave.resources.xml"})
            putAt(package + file, readAll(fixture + file));
        // What the unchecked path would read, and overwrite at a save.
        bait = home->path() + "escaped.cave.bfg";
        writeAll(bait, std::string("\x00\x00\x80\x3f\x00\x00\x00\x40", 8));
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        if (SceneManager::instance().isLevelLoaded())
            SceneManager::instance().unload();
        ForceGridResourceManager::instance().clear();
        ForceGridResourceManager::instance().setCurrentLevel("", "");
        AnimationManager::instance().setBundleFolders("", "");
        testing::internal::GetCapturedStdout();
        Node::destroyAll();
        EventManager::instance().clear();
        GameDataFixture::TearDown();
    }

    std::string package;
    std::string bait;
};

TEST_F(EscapingKindTest, NothingOutsideThePackageIsReadOrWritten) {
    testing::internal::CaptureStdout();
    PackageManager::loadAll();
    PackageManager::setActivePackageById(FixedSymbol("escape"), false);
    testing::internal::GetCapturedStdout();
    PackageInfo* active = PackageManager::getActivePackage();
    ASSERT_NE(nullptr, active);
    ASSERT_STREQ(package.c_str(), active->folder.c_str());
    ASSERT_TRUE(active->editable);

    // The level collection leaves the level out: the game has no state for it.
    LevelCollection collection;
    testing::internal::CaptureStderr();
    collection.load(package.c_str(), &active->levels);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(collection.sets.empty());
    EXPECT_NE(std::string::npos, log.find(std::string("kind '") + escapingKind + "' is not a plain name")) << log;

    // A level state of that kind made all the same: its load reads no
    // force-grid file and its save writes none.
    const auto homeBefore = filesBelow(home->path());
    const auto workBefore = filesBelow(work.path());
    LevelState level(Symbol("cave"), Symbol(escapingKind), {});
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    SceneManager::instance().loadLevel(&level);
    testing::internal::GetCapturedStdout();
    log = testing::internal::GetCapturedStderr();
    ForceGridResource* grid = ForceGridResourceManager::instance().find(FixedSymbol("staticgrid0"));
    ASSERT_NE(nullptr, grid);
    ASSERT_EQ(1u, grid->definition()->forces.size());
    EXPECT_EQ(V2f(0.0f, 0.0f), grid->definition()->forces[0]) << "the bait was read";
    EXPECT_NE(std::string::npos, log.find("is not a plain file name")) << log;

    grid->definition()->forces[0] = V2f(3.0f, 4.0f);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    SceneManager::instance().saveLevel(&level);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();

    // Beside the user folder (where the settings and the package are
    // written) and in the game data nothing changed, and the package has no
    // force-grid file.
    const std::string user = userFolder();
    auto outside = [&user](std::set<std::pair<std::string, std::string>> files) {
        std::set<std::pair<std::string, std::string>> kept;
        for (const auto& file : files)
            if (file.first.compare(0, user.size(), user) != 0)
                kept.insert(file);
        return kept;
    };
    EXPECT_EQ(outside(homeBefore), outside(filesBelow(home->path())));
    EXPECT_EQ(workBefore, filesBelow(work.path()));
    EXPECT_EQ(std::string("\x00\x00\x80\x3f\x00\x00\x00\x40", 8), readAll(bait));
    for (const auto& file : filesBelow(package))
        EXPECT_EQ(std::string::npos, file.first.find(".bfg")) << file.first;
}

} // namespace
} // namespace KestraneTest
