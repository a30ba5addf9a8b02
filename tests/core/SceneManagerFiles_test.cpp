// The scene's resource files, the project statistics and the editor's save
// of a level's parts.
#include <sys/stat.h>
#include <stdexcept>
#include <string>
#include <tinyxml.h>

#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/ConfigurationManager.h"
#include "core/EditorView.h"
#include "ui/tulved/window/GwenManager.h"
#include "core/NodeTestSupport.h"
#include "core/SceneManager.h"
#include "core/TemplateManager.h"
#include "core/Layer.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer2D.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/AnimationManager.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/LanguageManager.h"
#include "platform/FMod/SoundManager.h"
#include "resources/TextureManager.h"
#include "core/properties/PropertyManager.h"
#include "support/FileFaults.h"
#include "support/TempDir.h"
#include "platform/System.h"
#include <dirent.h>
#include <vector>

namespace KestraneTest {
namespace {

std::vector<std::string> sceneFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* entry = readdir(d)) names.push_back(entry->d_name);
        closedir(d);
    }
    return names;
}

class SceneFilesTest : public NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        TemplateManager::instance().clear();
        TemplateManager::instance().missingTemplates.clear();
        LanguageManager::instance().clear();
        AnimationManager::instance().clear();
        SoundManager::instance().clear();
        ForceGridResourceManager::instance().clear();
        if (!PropertyManager::instance().findProperty("ForceGridResource::Def", "forces"))
            ForceGridResource::registerProperties();
        ASSERT_EQ(mkdir(dir.file("global").c_str(), 0755), 0);
        for (const char* folder : {"global/levels", "project", "project/levels", "project/environments"})
            ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0);
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        if (SceneManager::instance().isLevelLoaded())
            SceneManager::instance().unload();
        LanguageManager::instance().setCurrentLanguage(nullptr);
        LanguageManager::instance().clear();
        AnimationManager::instance().clear();
        SoundManager::instance().clear();
        ForceGridResourceManager::instance().clear();
        ForceGridResourceManager::instance().setCurrentLevel("", "");
        RenderManager::instance().reset();
        // The pictures of post-processed cameras leave their textures.
        TextureManager::instance().clear();
        testing::internal::GetCapturedStdout();
        for (const char* type : {"NodeProbe", "NodeBox"})
            ComponentManager::setExpectedCount(ComponentManager::getTypeId(Symbol(type)), 0);
        NodeFixture::TearDown();
    }

    SceneManager::LevelFiles files() const {
        SceneManager::LevelFiles level;
        level.dataFolder = dir.file("global/");
        level.globalDataFolder = dir.file("global/");
        level.projectFolder = dir.file("project/");
        level.gameDataFolder = dir.file("project/");
        level.levelName = "cave";
        level.environments = {"damp"};
        for (const char* part : {"objects", "config", "resources"}) {
            auto& list = part[0] == 'o' ? level.objectsFiles : part[0] == 'c' ? level.configFiles : level.resourcesFiles;
            list = {{level.dataFolder + "levels/" + part + ".xml", Symbol("global")},
                    {level.projectFolder + "project." + part + ".xml", Symbol("project")},
                    {level.projectFolder + "environments/damp." + part + ".xml", Symbol("damp")},
                    {level.projectFolder + "levels/cave." + part + ".xml", Symbol("level")}};
        }
        return level;
    }
    void load(const SceneManager::LevelFiles& level) {
        testing::internal::CaptureStdout();
        SceneManager::instance().loadLevel(level);
        output = testing::internal::GetCapturedStdout();
    }

    TempDir dir;
    GL::RecordingBackend gl;
    std::string output;
};

// Definitions come from the four scopes in order; the first scope that
// names a resource owns it, and names that are no resource kind are read
// past even when they are known symbols.
TEST_F(SceneFilesTest, ResourcesOfEveryScopeReachTheirManagers) {
    writeAll(dir.file("global/levels/resources.xml"),
             "<root>\n\t<language name=\"English\" />\n\t<animation name=\"wave\" duration=\"2\" />\n</root>\n");
    writeAll(dir.file("project/project.resources.xml"),
             "<root>\n\t<language name=\"English\" />\n\t<node name=\"NotAResource\" />\n"
             "\t<language filename=\"Deutsch\" />\n</root>\n");
    writeAll(dir.file("project/environments/damp.resources.xml"), "<root>\n\t<animation name=\"drip\" />\n</root>\n");
    writeAll(dir.file("project/levels/cave.resources.xml"), "<root>\n\t<language />\n</root>\n");
    load(files());

    LanguageManager& languages = LanguageManager::instance();
    ASSERT_NE(languages.find(FixedSymbol("English")), nullptr);
    EXPECT_EQ(languages.find(FixedSymbol("English"))->definition()->scope, FixedSymbol("global"));
    ASSERT_NE(languages.find(FixedSymbol("Deutsch")), nullptr);
    EXPECT_EQ(languages.find(FixedSymbol("Deutsch"))->definition()->scope, FixedSymbol("project"));
    // An element with neither name nor filename is registered under the empty name.
    EXPECT_NE(languages.find(FixedSymbol("")), nullptr);
    EXPECT_EQ(languages.find(FixedSymbol("NotAResource")), nullptr);
    // The load makes "English" the current language.
    EXPECT_EQ(languages.currentLanguage(), languages.find(FixedSymbol("English")));

    AnimationManager& animations = AnimationManager::instance();
    ASSERT_NE(animations.find(FixedSymbol("wave")), nullptr);
    ASSERT_NE(animations.find(FixedSymbol("drip")), nullptr);
    EXPECT_EQ(animations.find(FixedSymbol("drip"))->definition()->scope, FixedSymbol("damp"));
}

// One kind alone reads the same files and refreshes that kind's manager only.
TEST_F(SceneFilesTest, LoadingOneKindRefreshesOnlyItsManager) {
    writeAll(dir.file("project/project.resources.xml"),
             "<root>\n\t<language name=\"English\" />\n\t<animation name=\"wave\" />\n"
             "\t<sound name=\"wind\" filename=\"wind.ogg\" />\n</root>\n");
    struct Row {
        const char* kind;
        bool animation, sound;
    } rows[] = {{"animation", true, false}, {"sound", false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        AnimationManager::instance().clear();
        SoundManager::instance().clear();
        SceneManager::instance().loadResources(files(), FixedSymbol(row.kind));
        EXPECT_EQ(AnimationManager::instance().find(FixedSymbol("wave")) != nullptr, row.animation);
        EXPECT_EQ(SoundManager::instance().find(FixedSymbol("wind")) != nullptr, row.sound);
        EXPECT_TRUE(AnimationManager::instance().definitions().empty());
        EXPECT_TRUE(SoundManager::instance().definitions().empty());
        EXPECT_EQ(LanguageManager::instance().find(FixedSymbol("English")), nullptr);
        EXPECT_TRUE(LanguageManager::instance().definitions().empty());
    }
}

// A resources file keeps its sounds through the editor's save, byte for
// byte; the sound's file is found below the package's "sounds/" folder.
TEST_F(SceneFilesTest, SoundDefinitionsSaveBackAsTheyWereWritten) {
    TempHome home;
    const std::string resources = "<root>\n\t<sound name=\"wind\" filename=\"wind.ogg\" />\n"
                                  "\t<language name=\"English\" />\n</root>\n";
    writeAll(dir.file("project/levels/cave.resources.xml"), resources);
    ASSERT_EQ(mkdir(dir.file("project/sounds").c_str(), 0755), 0);
    writeAll(dir.file("project/sounds/wind.ogg"), "");
    load(files());
    const Sound* wind = SoundManager::instance().find(FixedSymbol("wind"));
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(const_cast<Sound*>(wind)->definition()->scope, FixedSymbol("level"));
    EXPECT_STREQ(const_cast<Sound*>(wind)->definition()->path.c_str(),
                 dir.file("project/sounds/wind.ogg").c_str());

    testing::internal::CaptureStdout();
    EXPECT_TRUE(SceneManager::instance().saveLevel(files()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readAll(dir.file("project/levels/cave.resources.xml")), resources);
}

// The project's and the level's grids share the level's one force file: in
// a level's save the first grid with forces in save order (the project's)
// writes it, and the level's is refused with a log line and a notice.
TEST_F(SceneFilesTest, OneGridWritesTheForceFileOfALevelSave) {
    TempHome home;
    ASSERT_EQ(mkdir(dir.file("project/forcegrids").c_str(), 0755), 0);
    ForceGridResourceManager& grids = ForceGridResourceManager::instance();
    grids.setCurrentLevel("world.cave", dir.file("project/"));
    writeAll(dir.file("project/project.resources.xml"), "<root>\n\t<forcegrid name=\"wind\" cells=\"1 1\" />\n</root>\n");
    writeAll(dir.file("project/levels/cave.resources.xml"),
             "<root>\n\t<forcegrid name=\"breeze\" cells=\"1 1\" />\n</root>\n");
    load(files());
    const struct Grid {
        const char* name;
        V2f force;
    } forced[] = {{"wind", V2f(1.0f, 2.0f)}, {"breeze", V2f(3.0f, 4.0f)}};
    for (const Grid& grid : forced) {
        ForceGridResource* resource = grids.find(FixedSymbol(grid.name));
        ASSERT_NE(resource, nullptr) << grid.name;
        resource->forces = {grid.force};
        resource->definition()->forces = {grid.force};
    }

    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        TUL::GwenManager::instance().notifications.clear();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(SceneManager::instance().saveLevel(files()));
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout() + errors;
        EXPECT_EQ(readAll(dir.file("project/forcegrids/cave.bfg")),
                  ForceGridResourceManager::encode({V2f(1.0f, 2.0f)}));
        ASSERT_EQ(TUL::GwenManager::instance().notifications.size(), 1u);
        EXPECT_EQ(TUL::GwenManager::instance().notifications[0].level, 2u);
        EXPECT_NE(TUL::GwenManager::instance().notifications[0].text.find("'breeze' not saved: 'wind'"), std::string::npos);
        EXPECT_NE(out.find("'breeze' not saved"), std::string::npos) << out;
    }
}

// A save goes into the package of the files it is given, with the files
// kept per package: after a switch to a copy of a built-in package, the
// built-in one (where the level was loaded from) is never written.
TEST_F(SceneFilesTest, ASaveAfterAPackageSwitchWritesTheGridAndBundlesIntoTheNewPackage) {
    TempHome home;
    for (const char* folder : {"old", "old/forcegrids", "project/forcegrids"})
        ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0);
    ForceGridResourceManager& grids = ForceGridResourceManager::instance();
    grids.setCurrentLevel("world.cave", dir.file("old/"));
    AnimationManager::instance().setBundleFolders(dir.file("old/"), dir.file("project/"));
    writeAll(dir.file("project/levels/cave.resources.xml"), "<root>\n\t<forcegrid name=\"wind\" cells=\"1 1\" />\n</root>\n");
    load(files());
    ForceGridResource* wind = grids.find(FixedSymbol("wind"));
    ASSERT_NE(wind, nullptr);
    wind->forces = {V2f(1.0f, 2.0f)};
    wind->definition()->forces = {V2f(1.0f, 2.0f)};

    testing::internal::CaptureStdout();
    EXPECT_TRUE(SceneManager::instance().saveLevel(files()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readAll(dir.file("project/forcegrids/cave.bfg")), ForceGridResourceManager::encode({V2f(1.0f, 2.0f)}));
    struct stat written {};
    EXPECT_NE(stat(dir.file("old/forcegrids/cave.bfg").c_str(), &written), 0) << "the old package's grid was written";
    EXPECT_EQ(grids.currentLevelName(), "world.cave");
    EXPECT_EQ(AnimationManager::instance().bundleWritePath(FixedSymbol("hoopoe")),
              dir.file("project/") + "animations/hoopoe.xml");
}

TEST_F(SceneFilesTest, ResourceFoldersFollowTheKind) {
    const SceneManager::LevelFiles level = files();
    struct Row {
        const char* kind;
        const char* folder;
    } rows[] = {{"texture", "textures/"}, {"animation", "animations/"}, {"font", "fonts/"}, {"sound", "sounds/"},
                {"shader", "shaders/"},   {"atlas", "atlases/"},         {"material", ""},    {"forcegrid", ""},
                {"language", ""}};
    for (const Row& row : rows)
        EXPECT_STREQ(SceneManager::resourceSubfolder(FixedSymbol(row.kind)), row.folder) << row.kind;
}

// Component pools get twice the recorded count, at least 100; types the
// file doesn't know are skipped; each vertex format gets a batch with room
// for twice its recorded maxima.
TEST_F(SceneFilesTest, StatisticsSizeThePoolsAndTheBatches) {
    const u64 mask = Renderer2D::batchKeyMask & 0x3ull;
    const std::string statistics =
        "<stats>\n\t<componentCounts>\n\t\t<NodeProbe count=\"30\" />\n\t\t<NodeBox n=\"80\" />\n"
        "\t\t<NoSuchComponent count=\"5000\" />\n\t</componentCounts>\n\t<renderStats>\n\t\t<format mask=\"" +
        std::to_string(mask) +
        "\" vertexMax=\"50\" indexMax=\"70\" />\n\t</renderStats>\n\t<nodeCount count=\"10\" />\n</stats>\n";
    writeAll(dir.file("project/project.stats.xml"), statistics);
    SceneManager::LevelFiles level = files();
    level.statisticsFile = dir.file("project/project.stats.xml");
    load(level);
    EXPECT_EQ(ComponentManager::getPool(Symbol("NodeProbe"))->idPool().capacity(), 100u);
    EXPECT_EQ(ComponentManager::getPool(Symbol("NodeBox"))->idPool().capacity(), 160u);
    EXPECT_EQ(Node::nodePool().capacity(), 15u);

    const auto& batches = RenderManager::instance().batches();
    auto found = batches.find(mask);
    ASSERT_NE(found, batches.end());
    EXPECT_EQ(found->second->recordedVertexMax, 50u);
    EXPECT_EQ(found->second->recordedIndexMax, 70u);
    EXPECT_GE(found->second->indices.capacity(), 140u);
    EXPECT_GE(found->second->vertices.capacity(), 100u * found->second->floatsPerVertex);
}

// Saving writes each scope's nodes, templates and configuration to its own
// file, and a load of what was saved gives the same files again.
TEST_F(SceneFilesTest, SavingWritesEveryScopeAndLoadsBackTheSame) {
    writeAll(dir.file("project/project.objects.xml"), "<root>\n\t<node name=\"sky\" />\n</root>\n");
    writeAll(dir.file("project/levels/cave.objects.xml"),
             "<root>\n\t<node name=\"bat\" position=\"1.0 2.0\">\n\t\t<NodeProbe />\n\t</node>\n</root>\n");
    writeAll(dir.file("project/environments/damp.templates.xml"),
             "<root>\n\t<node templateName=\"Puddle\" />\n</root>\n");
    writeAll(dir.file("project/levels/cave.config.xml"),
             "<root>\n\t<camera1>\n\t\t<position value=\"3 4\" />\n\t</camera1>\n</root>\n");
    TempHome home;
    const SceneManager::LevelFiles level = files();
    load(level);
    ASSERT_EQ(Node::rootNodes().size(), 2u);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(SceneManager::instance().saveLevel(level));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("saving to " + dir.file("project/")), std::string::npos) << out;

    const std::string levelObjects = readAll(dir.file("project/levels/cave.objects.xml"));
    const std::string projectObjects = readAll(dir.file("project/project.objects.xml"));
    const std::string templates = readAll(dir.file("project/environments/damp.templates.xml"));
    const std::string config = readAll(dir.file("project/levels/cave.config.xml"));
    EXPECT_NE(levelObjects.find("bat"), std::string::npos);
    EXPECT_EQ(levelObjects.find("sky"), std::string::npos);
    EXPECT_NE(projectObjects.find("sky"), std::string::npos);
    EXPECT_NE(templates.find("Puddle"), std::string::npos);
    EXPECT_NE(config.find("camera1"), std::string::npos);
    // Scopes with nothing to write get no file.
    struct stat info;
    EXPECT_NE(stat(dir.file("global/levels/objects.xml").c_str(), &info), 0);
    EXPECT_NE(stat(dir.file("project/levels/cave.sync.xml").c_str(), &info), 0);
    EXPECT_NE(stat(dir.file("project/environments/damp.objects.xml").c_str(), &info), 0);

    load(level);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SceneManager::instance().saveLevel(level));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readAll(dir.file("project/levels/cave.objects.xml")), levelObjects);
    EXPECT_EQ(readAll(dir.file("project/project.objects.xml")), projectObjects);
    EXPECT_EQ(readAll(dir.file("project/environments/damp.templates.xml")), templates);
    EXPECT_EQ(readAll(dir.file("project/levels/cave.config.xml")), config);
}

// A disk that fills up in the middle of a save: every file of the level
// keeps its old bytes (the force grid included), no temporary file stays,
// the save says false, and one error row names the file and the reason.
// Wherever the disk runs full, the level is old or new, never both.
TEST_F(SceneFilesTest, ASaveThatRunsOutOfDiskLeavesEveryOldFileAndSaysWhy) {
    TempHome home;
    ASSERT_EQ(mkdir(dir.file("project/forcegrids").c_str(), 0755), 0);
    ForceGridResourceManager& grids = ForceGridResourceManager::instance();
    grids.setCurrentLevel("world.cave", dir.file("project/"));
    writeAll(dir.file("project/levels/cave.objects.xml"),
             "<root>\n\t<node name=\"bat\" position=\"1.0 2.0\" />\n</root>\n");
    writeAll(dir.file("project/levels/cave.resources.xml"),
             "<root>\n\t<forcegrid name=\"wind\" cells=\"1 1\" />\n</root>\n");
    load(files());
    ForceGridResource* wind = grids.find(FixedSymbol("wind"));
    ASSERT_NE(wind, nullptr);
    wind->forces = {V2f(1.0f, 2.0f)};
    wind->definition()->forces = {V2f(1.0f, 2.0f)};
    const std::string oldGrid = ForceGridResourceManager::encode({V2f(9.0f, 9.0f)});
    writeAll(dir.file("project/forcegrids/cave.bfg"), oldGrid);

    const std::vector<std::string> paths = {"project/levels/cave.objects.xml", "project/levels/cave.resources.xml",
                                            "project/forcegrids/cave.bfg"};
    std::vector<std::string> before;
    for (const std::string& path : paths) before.push_back(readAll(dir.file(path)));
    // More room at each try, until the save fits: every save that did not
    // fit leaves the old level.
    bool saved = false;
    int failures = 0;
    for (long long room = 0; !saved && room < 65536; room += 16) {
        SCOPED_TRACE(room);
        TUL::GwenManager::instance().notifications.clear();
        {
            FileFaults faults;
            faults.diskFullAfter(room);
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            saved = SceneManager::instance().saveLevel(files());
            testing::internal::GetCapturedStderr();
            testing::internal::GetCapturedStdout();
        }
        for (const char* folder : {"project/levels", "project/forcegrids", "project", "global/levels"})
            for (const std::string& name : sceneFilesIn(dir.file(folder)))
                EXPECT_FALSE(System::isTemporaryFileName(name.c_str())) << folder << "/" << name;
        if (saved) break;
        ++failures;
        for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(readAll(dir.file(paths[i])), before[i]) << paths[i];
        const auto& rows = TUL::GwenManager::instance().notifications;
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].level, 2u);
        EXPECT_NE(rows[0].text.find("Level 'cave' not saved: '/"), std::string::npos) << rows[0].text;
        EXPECT_NE(rows[0].text.find("' could not be written (No space left on device)"), std::string::npos)
            << rows[0].text;
    }
    EXPECT_TRUE(saved);
    EXPECT_GT(failures, 3);
    EXPECT_NE(readAll(dir.file("project/levels/cave.objects.xml")).find("bat"), std::string::npos);
    EXPECT_EQ(readAll(dir.file("project/forcegrids/cave.bfg")), ForceGridResourceManager::encode({V2f(1.0f, 2.0f)}));
}

// A part of the level that is refused (an animation bundle that did not
// read when it loaded, one whose name is no plain file name) fails the
// save whole: the row names what was refused and why, not the project
// folder with an I/O error, and every old file stays.
TEST_F(SceneFilesTest, ARefusedBundleFailsTheSaveAndItsRowNamesWhatWasRefused) {
    TempHome home;
    ASSERT_EQ(mkdir(dir.file("project/animations").c_str(), 0755), 0);
    AnimationManager::instance().setBundleFolders(dir.file("project/"), dir.file("project/"));
    struct Case {
        const char* bundle;
        std::string named;
        const char* why;
    };
    const Case cases[] = {
        {"B", dir.file("project/animations/B.xml"), "the animation bundle could not be read when it loaded: written now, it would lose what it holds"},
        {"../B", "../B", "the animation bundle of 'flap' must be a plain file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        writeAll(dir.file("project/animations/B.xml"), "<root><animation state=\"fly\"><keyframe");
        writeAll(dir.file("project/levels/cave.objects.xml"), "<root>\n\t<node name=\"bat\" />\n</root>\n");
        writeAll(dir.file("project/levels/cave.resources.xml"),
                 std::string("<root>\n\t<animation name=\"flap\" bundle=\"") + c.bundle + "\" />\n</root>\n");
        const std::vector<std::string> paths = {"project/levels/cave.objects.xml", "project/levels/cave.resources.xml",
                                                "project/animations/B.xml"};
        std::vector<std::string> before;
        for (const std::string& path : paths) before.push_back(readAll(dir.file(path)));
        load(files());
        TUL::GwenManager::instance().notifications.clear();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SceneManager::instance().saveLevel(files()));
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(readAll(dir.file(paths[i])), before[i]) << paths[i];
        for (const char* folder : {"project/levels", "project/animations", "project", "global/levels"})
            for (const std::string& name : sceneFilesIn(dir.file(folder)))
                EXPECT_FALSE(System::isTemporaryFileName(name.c_str())) << folder << "/" << name;
        const auto& rows = TUL::GwenManager::instance().notifications;
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().level, 2u);
        EXPECT_EQ(rows.back().text, "Level 'cave' not saved: '" + c.named + "' could not be written (" + c.why +
                                        "); its old files are kept");
        testing::internal::CaptureStdout();
        SceneManager::instance().unload();
        AnimationManager::instance().clear();
        testing::internal::GetCapturedStdout();
    }
}

// An exception on the way through a save fails it, and closes its file
// group: the next write outside a group is a write again, not a temporary
// file left while it says it wrote.
TEST_F(SceneFilesTest, AnExceptionInASaveFailsItAndClosesItsFileGroup) {
    TempHome home;
    ASSERT_EQ(mkdir(dir.file("project/animations").c_str(), 0755), 0);
    AnimationManager::instance().setBundleFolders(dir.file("project/"), dir.file("project/"));
    // The row of the unreadable bundle throws, once: an exception inside
    // the save's parts.
    class ThrowingView : public TUL::EditorView {
    public:
        void notifyNode(TUL::u32 level, const char* text, TUL::Node*) override {
            if (thrown++ == 0) throw std::runtime_error("planted");
            rows.push_back(std::to_string(level) + " " + text);
        }
        int thrown = 0;
        std::vector<std::string> rows;
    } view;
    writeAll(dir.file("project/animations/B.xml"), "<root><animation state=\"fly\"><keyframe");
    writeAll(dir.file("project/levels/cave.objects.xml"), "<root>\n\t<node name=\"bat\" />\n</root>\n");
    writeAll(dir.file("project/levels/cave.resources.xml"),
             "<root>\n\t<animation name=\"flap\" bundle=\"B\" />\n</root>\n");
    const std::string objects = readAll(dir.file("project/levels/cave.objects.xml"));
    load(files());
    TUL::EditorView* before = TUL::EditorView::install(&view);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool saved = true;
    EXPECT_NO_THROW(saved = SceneManager::instance().saveLevel(files()));
    const std::string log = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    TUL::EditorView::install(before);
    EXPECT_FALSE(saved);
    EXPECT_NE(log.find("stopped: planted"), std::string::npos) << log;
    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_NE(view.rows[0].find("the save stopped: planted); its old files are kept"), std::string::npos)
        << view.rows[0];
    EXPECT_EQ(readAll(dir.file("project/levels/cave.objects.xml")), objects);
    for (const char* folder : {"project/levels", "project/animations", "project", "global/levels"})
        for (const std::string& name : sceneFilesIn(dir.file(folder)))
            EXPECT_FALSE(System::isTemporaryFileName(name.c_str())) << folder << "/" << name;
    const std::string other = dir.file("project/other.txt");
    ASSERT_TRUE(System::writeFile(other.c_str(), "written", 7));
    EXPECT_EQ(readAll(other), "written");
}

// A file whose scope has nothing left becomes an empty root; one that does
// not parse is left alone for its owner to mend.
TEST_F(SceneFilesTest, APartWithNothingLeftEmptiesItsFileButKeepsABrokenOne) {
    TempHome home;
    writeAll(dir.file("project/environments/damp.objects.xml"), "<root>\n\t<node name=\"moss\" />\n</root>\n");
    load(files());
    Node::destroyAll();
    Node::rebuildRootList();
    writeAll(dir.file("project/levels/cave.templates.xml"), "<root><node templateName=");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SceneManager::instance().saveLevel(files()));
    testing::internal::GetCapturedStdout();
    const std::string emptied = readAll(dir.file("project/environments/damp.objects.xml"));
    EXPECT_EQ(emptied.find("moss"), std::string::npos);
    EXPECT_NE(emptied.find("<root"), std::string::npos);
    EXPECT_EQ(readAll(dir.file("project/levels/cave.templates.xml")), "<root><node templateName=");
}

// Nothing is written with a save-game user set (sync mode), nor over a
// level that did not load whole.
TEST_F(SceneFilesTest, SavingIsRefusedInSyncModeAndForALevelThatDidNotLoadWhole) {
    TempHome home;
    const std::string original = "<root>\n\t<node name=\"bat\" />\n</root>\n";
    writeAll(dir.file("project/levels/cave.objects.xml"), original);
    load(files());
    Node::create("added", Symbol("level"));
    Node::rebuildRootList();

    SavegameManager::instance().user = FixedSymbol("player");
    EXPECT_FALSE(SceneManager::instance().saveLevel(files()));
    SavegameManager::instance().user = FixedSymbol();
    ASSERT_FALSE(TUL::GwenManager::instance().notifications.empty());
    EXPECT_EQ(TUL::GwenManager::instance().notifications.back().text,
              "Cannot save in sync mode! your changes will be lost. sorry.");
    EXPECT_EQ(TUL::GwenManager::instance().notifications.back().level, 2u);
    EXPECT_EQ(readAll(dir.file("project/levels/cave.objects.xml")), original);

    // A component that makes 150 probes while the level loads, with the
    // probe pool at its floor of 100 (no statistics, and no probe in the
    // files): the last ones don't fit.
    const std::string crowded = "<root>\n\t<node name=\"crowd\">\n\t\t<NodeProbeMaker />\n\t</node>\n</root>\n";
    writeAll(dir.file("project/levels/cave.objects.xml"), crowded);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    SceneManager::instance().loadLevel(files());
    testing::internal::GetCapturedStderr();
    output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(SceneManager::instance().wholeLevelLoaded()) << output;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SceneManager::instance().saveLevel(files()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readAll(dir.file("project/levels/cave.objects.xml")), crowded);
}

// The component pools hold every component of the level's files, those of
// template instances included, whether the statistics count fewer (or none
// at all, as in a level written by hand); the statistics still size the
// pools of what they count. The level loads whole and saves back as it was.
TEST_F(SceneFilesTest, EveryComponentOfTheFilesLoadsWhateverTheStatisticsCount) {
    TempHome home;
    // 130 probes on nodes of their own, and 110 instances of a template
    // that carries one.
    std::string objects = "<root>\n";
    for (int i = 0; i < 13; ++i) {
        objects += "\t<node name=\"rock" + std::to_string(i) + "\">\n";
        for (int k = 0; k < 10; ++k)
            objects += "\t\t<NodeProbe />\n";
        objects += "\t</node>\n";
    }
    for (int i = 0; i < 110; ++i)
        objects += "\t<node name=\"post" + std::to_string(i) + "\" ref=\"Post\" />\n";
    objects += "</root>\n";
    const std::string templates = "<root>\n\t<node templateName=\"Post\">\n\t\t<NodeProbe />\n\t</node>\n</root>\n";
    const u32 probeType = ComponentManager::getTypeId(Symbol("NodeProbe"));
    struct Case {
        const char* what;
        const char* statistics; // null: no statistics file
        u32 capacity;
        bool noted;
    };
    const Case cases[] = {
        {"statistics that count 10 probes", "<stats>\n\t<componentCounts>\n\t\t<NodeProbe count=\"10\" />\n"
                                            "\t</componentCounts>\n</stats>\n",
         482, true},
        {"no statistics file", nullptr, 482, true},
        {"statistics that count 300 probes", "<stats>\n\t<componentCounts>\n\t\t<NodeProbe count=\"300\" />\n"
                                             "\t</componentCounts>\n</stats>\n",
         600, false},
    };
    for (const Case& c : cases) {
        writeAll(dir.file("project/levels/cave.objects.xml"), objects);
        writeAll(dir.file("project/levels/cave.templates.xml"), templates);
        SceneManager::LevelFiles level = files();
        if (c.statistics) {
            writeAll(dir.file("project/project.stats.xml"), c.statistics);
            level.statisticsFile = dir.file("project/project.stats.xml");
        }
        load(level);
        EXPECT_TRUE(SceneManager::instance().wholeLevelLoaded()) << c.what << "\n" << output;
        EXPECT_EQ(ComponentManager::usedCount(probeType), 240u) << c.what;
        EXPECT_EQ(ComponentManager::getPool(probeType)->idPool().capacity(), c.capacity) << c.what;
        // The template's probe counts once more, for what game code may
        // make of it.
        EXPECT_EQ(output.find("the level's files hold 241 NodeProbe components") != std::string::npos, c.noted)
            << c.what << "\n" << output;

        testing::internal::CaptureStdout();
        EXPECT_TRUE(SceneManager::instance().saveLevel(level)) << c.what;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(readAll(dir.file("project/levels/cave.objects.xml")), objects) << c.what;
        ComponentManager::setExpectedCount(probeType, 0);
    }
}

// Whether a level filled its node pool is judged by that level alone: a
// larger scene before it, whose nodes are gone, leaves it whole and savable.
TEST_F(SceneFilesTest, ALevelAfterALargerSceneLoadsWholeAndSaves) {
    TempHome home;
    // 40 nodes, more than the next level's pool of 15 holds.
    Node::initPool(60);
    for (int i = 0; i < 40; ++i)
        ASSERT_NE(Node::create(nullptr, Symbol("level")), nullptr);
    Node::destroyAll();
    ASSERT_GE(Node::highWaterCount(), 40u);

    writeAll(dir.file("project/project.stats.xml"), "<stats>\n\t<nodeCount count=\"10\" />\n</stats>\n");
    writeAll(dir.file("project/levels/cave.objects.xml"), "<root>\n\t<node name=\"bat\" />\n</root>\n");
    SceneManager::LevelFiles level = files();
    level.statisticsFile = dir.file("project/project.stats.xml");
    load(level);
    EXPECT_TRUE(SceneManager::instance().wholeLevelLoaded()) << output;
    // The save writes the level's file again: its node comes back.
    writeAll(dir.file("project/levels/cave.objects.xml"), "<root />\n");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SceneManager::instance().saveLevel(level));
    output = testing::internal::GetCapturedStdout();
    EXPECT_NE(readAll(dir.file("project/levels/cave.objects.xml")).find("bat"), std::string::npos) << output;
}

// Pools sized alike for every level keep their storage from one level to
// the next: a level loaded again after another one comes back exactly as
// the first time (the same saved bytes, stages, slots and free lists),
// while handles of the earlier loads stay stale.
TEST_F(SceneFilesTest, ALevelLoadedAgainAfterAnotherIsTheSame) {
    TempHome home;
    writeAll(dir.file("project/project.stats.xml"),
             "<stats>\n\t<nodeCount count=\"10\" />\n\t<componentCounts>\n\t\t<NodeProbe count=\"60\" />\n"
             "\t\t<NodeBox count=\"60\" />\n\t</componentCounts>\n</stats>\n");
    writeAll(dir.file("project/levels/cave.objects.xml"),
             "<root>\n\t<node name=\"bat\" position=\"1.0 2.0\">\n\t\t<NodeProbe />\n"
             "\t\t<node name=\"wing\" rotation=\"30.0\">\n\t\t\t<NodeBox />\n\t\t\t<NodeProbe />\n\t\t</node>\n"
             "\t</node>\n\t<node name=\"rock\">\n\t\t<NodeProbe />\n\t</node>\n</root>\n");
    writeAll(dir.file("project/levels/pit.objects.xml"),
             "<root>\n\t<node name=\"mole\">\n\t\t<NodeBox />\n\t\t<NodeProbe />\n\t\t<NodeProbe />\n"
             "\t\t<node name=\"claw\">\n\t\t\t<NodeProbe />\n\t\t</node>\n\t</node>\n"
             "\t<node name=\"bat\" />\n\t<node name=\"root\" />\n</root>\n");
    SceneManager::LevelFiles cave = files();
    cave.statisticsFile = dir.file("project/project.stats.xml");
    SceneManager::LevelFiles pit = cave;
    pit.levelName = "pit";
    pit.objectsFiles.back().path = dir.file("project/levels/pit.objects.xml");

    ComponentPoolBase* probes = ComponentManager::getPool(Symbol("NodeProbe"));
    ComponentPoolBase* boxes = ComponentManager::getPool(Symbol("NodeBox"));
    struct Snapshot {
        std::string saved;
        std::vector<std::string> trace;
        std::vector<u32> nodeIds, probeIds, boxIds;
        PoolHandle bat, batProbe;
    };
    auto ids = [](const IdPool& pool) {
        std::vector<u32> used;
        for (u32 i = 0; i < pool.usedCount(); ++i)
            used.push_back(pool.idAt(i));
        return used;
    };
    auto loadCave = [&] {
        testing::internal::CaptureStdout();
        if (SceneManager::instance().isLevelLoaded())
            SceneManager::instance().unload();
        testing::internal::GetCapturedStdout();
        nodeTrace().clear();
        load(cave);
        Snapshot shot;
        shot.trace = nodeTrace();
        shot.nodeIds = ids(Node::nodePool());
        shot.probeIds = ids(probes->idPool());
        shot.boxIds = ids(boxes->idPool());
        Node* bat = Node::find(Symbol("bat"));
        EXPECT_NE(bat, nullptr);
        if (bat) {
            shot.bat = bat->handle();
            shot.batProbe = bat->getComponent<NodeProbe>()->handle();
        }
        testing::internal::CaptureStdout();
        EXPECT_TRUE(SceneManager::instance().saveLevel(cave));
        testing::internal::GetCapturedStdout();
        shot.saved = readAll(dir.file("project/levels/cave.objects.xml"));
        return shot;
    };

    const Snapshot first = loadCave();
    ASSERT_EQ(probes->idPool().capacity(), 120u);
    ASSERT_EQ(boxes->idPool().capacity(), 120u);
    EXPECT_EQ(first.probeIds.size(), 3u);
    EXPECT_EQ(first.boxIds.size(), 1u);

    load(pit);
    ASSERT_EQ(probes->idPool().capacity(), 120u);
    EXPECT_EQ(probes->idPool().usedCount(), 3u);
    EXPECT_EQ(Node::get(first.bat), nullptr);
    EXPECT_EQ(probes->get(first.batProbe), nullptr);
    // The slot the old probe had holds one of this level's now.
    EXPECT_NE(probes->at(first.batProbe.index())->getNode(), nullptr);

    const Snapshot again = loadCave();
    EXPECT_EQ(again.saved, first.saved);
    EXPECT_EQ(again.trace, first.trace);
    EXPECT_EQ(again.nodeIds, first.nodeIds);
    EXPECT_EQ(again.probeIds, first.probeIds);
    EXPECT_EQ(again.boxIds, first.boxIds);
    // The same slots, other serials: what the first load handed out is stale.
    EXPECT_EQ(again.bat.index(), first.bat.index());
    EXPECT_NE(again.bat, first.bat);
    EXPECT_EQ(Node::get(first.bat), nullptr);
    EXPECT_NE(Node::get(again.bat), nullptr);
    EXPECT_EQ(again.batProbe.index(), first.batProbe.index());
    EXPECT_EQ(probes->get(first.batProbe), nullptr);
    ASSERT_NE(probes->get(again.batProbe), nullptr);
    EXPECT_EQ(probes->get(again.batProbe)->getNode(), Node::get(again.bat));
}

// Every load builds the cameras of its own level, numbered from 0: a level
// loaded again numbers them alike, and a level without camera2 has none,
// so no picture of an earlier level's camera takes a frame-buffer layer.
TEST_F(SceneFilesTest, EachLoadHasTheCamerasOfItsOwnLevel) {
    TempHome home;
    writeAll(dir.file("project/project.templates.xml"), "<root>\n\t<node templateName=\"sprite\" />\n</root>\n");
    writeAll(dir.file("project/levels/cave.config.xml"),
             "<root>\n\t<camera1>\n\t\t<used value=\"true\" />\n\t</camera1>\n"
             "\t<camera2>\n\t\t<used value=\"true\" />\n\t</camera2>\n</root>\n");
    writeAll(dir.file("project/levels/pit.config.xml"),
             "<root>\n\t<camera1>\n\t\t<used value=\"true\" />\n\t</camera1>\n</root>\n");
    const SceneManager::LevelFiles cave = files();
    SceneManager::LevelFiles pit = cave;
    pit.levelName = "pit";
    pit.configFiles.back().path = dir.file("project/levels/pit.config.xml");

    RenderManager& rm = RenderManager::instance();
    rm.setPostProcessingMaterials({FixedSymbol("pp_pass")});
    rm.setPostProcessingPath(0);
    rm.setPostProcessing(true);
    struct Layered {
        const char* camera;
        i32 index;  // -1: no such camera
        Layer::Value pictureLayer;
    };
    struct Row {
        const char* name;
        const SceneManager::LevelFiles* level;
        std::vector<Layered> cameras;
        std::size_t listed;
    } rows[] = {
        {"cave", &cave, {{"camera1", 0, 40}, {"camera2", 1, 41}, {"TulvarDirectorsCam", 2, 39}}, 2},
        {"cave again", &cave, {{"camera1", 0, 40}, {"camera2", 1, 41}, {"TulvarDirectorsCam", 2, 39}}, 2},
        {"pit", &pit, {{"camera1", 0, 40}, {"camera2", -1, 0}, {"TulvarDirectorsCam", 1, 39}}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        load(*row.level);
        EXPECT_EQ(rm.cameras().size(), row.listed);
        // The pictures are made at the next frame's update.
        testing::internal::CaptureStdout();
        rm.update();
        testing::internal::GetCapturedStdout();
        for (const Layered& expected : row.cameras) {
            SCOPED_TRACE(expected.camera);
            Camera2D* camera = rm.camera(Symbol(expected.camera));
            Node* picture = Node::find(Symbol(std::string("pp_") + expected.camera + "_0"));
            if (expected.index < 0) {
                EXPECT_EQ(camera, nullptr);
                EXPECT_EQ(picture, nullptr);
                continue;
            }
            ASSERT_NE(camera, nullptr);
            EXPECT_EQ(camera->index, expected.index);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->layer(), expected.pictureLayer);
        }
        for (std::size_t i = 0; i < rm.cameras().size(); ++i)
            EXPECT_EQ(rm.cameras()[i]->index, static_cast<i32>(i));
    }
}

// After an unload, a value named by both the project's and the level's
// config files has the project's text again.
TEST_F(SceneFilesTest, TheFirstScopeOwnsAConfigurationValueAgainAfterAnUnload) {
    TempHome home;
    writeAll(dir.file("project/project.config.xml"), "<root>\n\t<fog>\n\t\t<depth value=\"3\" />\n\t</fog>\n</root>\n");
    writeAll(dir.file("project/levels/cave.config.xml"),
             "<root>\n\t<fog>\n\t\t<depth value=\"9\" />\n\t</fog>\n</root>\n");
    ConfigurationManager& config = ConfigurationManager::instance();
    for (int round = 0; round < 2; ++round) {
        load(files());
        ConfigurationValue* depth = config.findValue("depth", "fog");
        ASSERT_NE(depth, nullptr) << round;
        EXPECT_EQ(config.getValueText(depth), "3") << round;
        EXPECT_EQ(depth->owner, Symbol("project")) << round;
        SceneManager::instance().unload();
    }
}

} // namespace
} // namespace KestraneTest
