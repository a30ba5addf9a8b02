// Force grids: "forcegrid" elements and the level's ".bfg" file.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <tinyxml.h>

#include "ui/tulved/window/GwenManager.h"
#include "core/properties/PropertyManager.h"
#include "resources/ForceGridResourceManager.h"
#include "support/TempDir.h"
#include "support/XmlText.h"
#include "support/TestPaths.h"
#include "support/EditorRows.h"

namespace KestraneTest {
using namespace TUL;

namespace {

// The closing slash matters: the manager puts "forcegrids/" directly behind the folder it is
// given, as "/p/" becomes "/p/forcegrids/cave_hard.bfg" further down.
const std::string fixtures = KestraneTest::fixturesDir() + "/resources/";

// The manager and the notifications are singletons that outlive a test, so both are reset around
// it. The level "world.cave" in a temporary folder makes "forcegrids/cave.bfg" the force file.
class ForceGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration lasts for the whole process while SetUp runs before each test, so a known
        // "forces" property means it is already done.
        if (!PropertyManager::instance().findProperty("ForceGridResource::Def", "forces")) {
            ForceGridResource::registerProperties();
        }
        ::mkdir(dir.file("forcegrids").c_str(), 0755);
        manager().setCurrentLevel("world.cave", dir.path());
        TUL::GwenManager::instance().notifications.clear();
    }
    void TearDown() override {
        // Runs while the temporary folder still exists, because members are destroyed after
        // TearDown.
        manager().clear();
        manager().setCurrentLevel("", "");
        TUL::GwenManager::instance().notifications.clear();
    }

    static ForceGridResourceManager& manager() { return ForceGridResourceManager::instance(); }

    // Parses an element without adding it to the manager. The forces come from the current level's
    // file, so setCurrentLevel has to come first. Null cells leave the attribute out, which
    // selects the default size.
    static std::unique_ptr<ForceGridResource::Def> parse(const char* cells, const char* suffix = "") {
        TiXmlElement element("forcegrid");
        element.SetAttribute("name", "staticgrid0");
        if (cells) element.SetAttribute("cells", cells);
        return std::unique_ptr<ForceGridResource::Def>(
            ForceGridResourceManager::parseDefinition(element, FixedSymbol(suffix)));
    }

    // Defines and loads a grid with these cells and forces in the scope "level".
    static ForceGridResource* load(const char* name, V2u cells, const V2fArray& forces) {
        define(name, cells, forces);
        // Definitions become grids here, so the lookup has to follow. The manager keeps ownership
        // of the grid returned.
        manager().refresh();
        return manager().find(FixedSymbol(name));
    }
    // Leaves out the refresh, so that a test can queue several grids and load them together. The
    // scope has to be "level", since saved() writes that one.
    static void define(const char* name, V2u cells, const V2fArray& forces) {
        auto definition = std::make_unique<ForceGridResource::Def>();
        definition->cells = cells;
        definition->forces = forces;
        definition->scope = FixedSymbol("level");
        manager().addDefinition(FixedSymbol(name), std::move(definition));
    }

    // One save of the level: its own check of who writes the force file.
    static std::string saved() {
        manager().beginLevelSave();
        TiXmlElement parent("root");
        manager().saveDefinitions(parent, FixedSymbol("level"));
        return xmlText(parent, false);
    }

    TempDir dir;
};

} // namespace

// The index is row * columns + column, and cells holds (columns, rows). In a grid of 3 by 2, row 0
// column 2 is index 2 and row 1 column 0 is index 3.
TEST_F(ForceGridTest, FixtureOfThreeByTwoReadsRowMajor) {
    manager().setCurrentLevel("world.cave", fixtures);
    auto definition = parse("3 2");
    ASSERT_EQ(6u, definition->forces.size());
    EXPECT_EQ(V2f(3, 0), definition->forces[0 * 3 + 2]);
    EXPECT_EQ(V2f(0, 1), definition->forces[1 * 3 + 0]);
    EXPECT_EQ(V2f(0, 3), definition->forces[5]);
    EXPECT_EQ(V2u(3, 2), definition->cells);
}

TEST_F(ForceGridTest, FileShorterOrLongerThanTheGrid) {
    // The level name stays the same, so the file is still "cave.bfg", now in the fixtures folder.
    manager().setCurrentLevel("world.cave", fixtures);
    // Nine cells from six pairs: the pairs, then (0, 0).
    auto larger = parse("3 3");
    ASSERT_EQ(9u, larger->forces.size());
    EXPECT_EQ(V2f(0, 3), larger->forces[5]);
    EXPECT_EQ(V2f(0, 0), larger->forces[6]);
    EXPECT_EQ(V2f(0, 0), larger->forces[8]);
    // Four cells: the rest of the file is ignored.
    auto smaller = parse("2 2");
    // Pairs are taken in file order and not rearranged for the new width: (0, 1) starts the second
    // row at three columns, but at two columns it is index 3, the end of the second row.
    EXPECT_EQ((V2fArray{{1, 0}, {2, 0}, {3, 0}, {0, 1}}), smaller->forces);
}

// The temporary folder has no force file, so the forces stay (0, 0) and just the size varies. One
// side out of range brings back the default for both: "4097 1" gives 166 by 166, which is 27556
// cells. A side of 0 is accepted and gives no cells.
TEST_F(ForceGridTest, SizesFromTheElement) {
    struct Case {
        const char* cells;
        std::size_t count;
        V2u size;
    };
    const Case cases[] = {
        {nullptr, 27556, V2u(166, 166)},   {"3 2", 6, V2u(3, 2)},
        {"0 5", 0, V2u(0, 5)},             {"4096 1", 4096, V2u(4096, 1)},
        // Beyond 4096 per side: refused, the default size stays.
        {"60000 60000", 27556, V2u(166, 166)}, {"4097 1", 27556, V2u(166, 166)},
        {"1 70000", 27556, V2u(166, 166)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells ? c.cells : "no cells");
        auto definition = parse(c.cells);
        EXPECT_EQ(c.count, definition->forces.size());
        EXPECT_EQ(c.size, definition->cells);
        // ASSERT ends the test at the first wrong cell; EXPECT could report up to 27556 of them.
        for (const V2f& force : definition->forces) ASSERT_EQ(V2f(0, 0), force);
    }
}

// The first dot ends the prefix unless it opens the name: "a.b.c" gives "b.c.bfg", and a name
// without a dot is used whole.
TEST_F(ForceGridTest, FileNameOfTheCurrentLevel) {
    const std::pair<const char*, const char*> cases[] = {
        {"world.cave", "cave.bfg"}, {"cave", "cave.bfg"}, {".cave", ""}, {"a.b.c", "b.c.bfg"}};
    // ".cave.bfg" would be a hidden file: not a plain file name, so none.
    ::testing::internal::CaptureStderr();
    for (const auto& [level, file] : cases) {
        manager().setCurrentLevel(level, "/p/");
        EXPECT_EQ(file, ForceGridResourceManager::fileName(FixedSymbol())) << level;
    }
    ::testing::internal::GetCapturedStderr();
    manager().setCurrentLevel("world.cave", "/p/");
    // The suffix goes between the level's name and the extension.
    EXPECT_EQ("/p/forcegrids/cave_hard.bfg", ForceGridResourceManager::writePath(FixedSymbol("_hard")));
}

TEST_F(ForceGridTest, BytesAreLittleEndianFloatsOnEveryProcessor) {
    // A float whose four bytes all differ: 0x3F8A0B0C.
    const u32 bits = 0x3F8A0B0Cu;
    f32 mixed = 0.0f;
    // Copies the bit pattern; an assignment would convert the integer's value instead.
    std::memcpy(&mixed, &bits, sizeof mixed);
    const std::string bytes = ForceGridResourceManager::encode({{1.0f, -2.0f}, {0.5f, mixed}});
    // The length is given because the bytes contain zeros, and a plain C string would end at the
    // first. Each pair is x then y, lowest byte first: 1.0f is 0x3F800000, stored as 00 00 80 3f.
    EXPECT_EQ(std::string("\x00\x00\x80\x3f\x00\x00\x00\xc0\x00\x00\x00\x3f\x0c\x0b\x8a\x3f", 16), bytes);
    // Sized beforehand, because decode fills the elements the array already has.
    V2fArray back(2);
    ForceGridResourceManager::decode(bytes.data(), bytes.size(), back);
    EXPECT_EQ((V2fArray{{1.0f, -2.0f}, {0.5f, mixed}}), back);
}

// 166 by 166 is the default size, so the element carries no cells attribute, and parsing without
// one still restores the whole grid.
TEST_F(ForceGridTest, SavingWritesNameCellsAndTheLevelFile) {
    V2fArray forces(166u * 166u, V2f(0, 0));
    forces[1] = V2f(1.0f, -2.0f);
    load("staticgrid0", V2u(166, 166), forces);
    EXPECT_EQ("<root><forcegrid name=\"staticgrid0\" /></root>", saved());
    const std::string bytes = readAll(dir.file("forcegrids/cave.bfg"));
    // 27556 cells of two four-byte floats make 220448 bytes. Cell 1 therefore starts at byte 8.
    ASSERT_EQ(220448u, bytes.size());
    EXPECT_EQ(std::string("\x00\x00\x80\x3f\x00\x00\x00\xc0", 8), bytes.substr(8, 8));

    // Read back by a new level load.
    auto definition = parse(nullptr);
    EXPECT_EQ(forces, definition->forces);
}

TEST_F(ForceGridTest, GridWithoutForcesWritesNoFile) {
    load("staticgrid0", V2u(0, 5), {});
    EXPECT_EQ("<root><forcegrid name=\"staticgrid0\" cells=\"0 5\" /></root>", saved());
    struct stat info;
    // stat returns 0 for a file that exists, so any other result means none was written.
    EXPECT_NE(0, ::stat(dir.file("forcegrids/cave.bfg").c_str(), &info));
}

// A level has one force file, and the first grid saved with forces gets it. Saving goes by name,
// so "a" wins although "b" was defined first. Both elements are still written, and the
// notification names the grid whose forces were left out.
TEST_F(ForceGridTest, SecondGridWithForcesIsRefusedNotWrittenOverTheFirst) {
    define("b", V2u(1, 1), {V2f(2, 2)});
    define("a", V2u(1, 1), {V2f(1, 1)});
    manager().refresh();
    EXPECT_EQ("<root><forcegrid name=\"a\" cells=\"1 1\" /><forcegrid name=\"b\" cells=\"1 1\" /></root>", saved());
    EXPECT_EQ(ForceGridResourceManager::encode({V2f(1, 1)}), readAll(dir.file("forcegrids/cave.bfg")));
    ASSERT_EQ(1u, TUL::GwenManager::instance().notifications.size());
    EXPECT_EQ(2u, TUL::GwenManager::instance().notifications[0].level);
    EXPECT_NE(std::string::npos, TUL::GwenManager::instance().notifications[0].text.find("'b'"));
}

TEST_F(ForceGridTest, FailedWriteIsReportedAndTheElementWritten) {
    // The folder "nowhere" is never created, so the force file can't be opened for writing.
    manager().setCurrentLevel("world.cave", dir.file("nowhere/"));
    load("staticgrid0", V2u(1, 1), {V2f(1, 1)});
    EXPECT_EQ("<root><forcegrid name=\"staticgrid0\" cells=\"1 1\" /></root>", saved());
    ASSERT_EQ(1u, TUL::GwenManager::instance().notifications.size());
    EXPECT_EQ(2u, TUL::GwenManager::instance().notifications[0].level);
}

// A refresh updates the existing grid in place, so pointers to it stay valid while its cells,
// forces and definition change.
TEST_F(ForceGridTest, DefinedAgainTheGridTakesTheNewDefinition) {
    ForceGridResource* grid = load("staticgrid0", V2u(1, 1), {V2f(1, 1)});
    EXPECT_EQ(grid, load("staticgrid0", V2u(2, 1), {V2f(3, 3), V2f(4, 4)}));
    EXPECT_EQ(V2u(2, 1), grid->cells);
    EXPECT_EQ((V2fArray{{3, 3}, {4, 4}}), grid->forces);
    EXPECT_EQ(V2u(2, 1), grid->definition()->cells);
}

TEST_F(ForceGridTest, GetOfAnUnloadedNameIsAFatalReportWithItsFallback) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, manager().get(FixedSymbol("staticgrid0")));
    // This also ends the capture. googletest allows one stderr capture at a time, so it has to
    // come before the next one starts.
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, report.find("FATAL ERROR: "));
    EXPECT_NE(std::string::npos, report.find("ForceGridResourceManager::get"));
    EXPECT_NE(std::string::npos,
              report.find("There is no default forcegrid - probably 'staticgrid0' is missing from the resource file"));

    // The fallback is an ordinary grid found by this fixed name. With it loaded, get returns it
    // for an unknown name but still reports the error.
    ForceGridResource* fallback = load("defaultForceGridResource", V2u(1, 1), {});
    testing::internal::CaptureStderr();
    EXPECT_EQ(fallback, manager().get(FixedSymbol("staticgrid0")));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("FATAL ERROR: "));
    EXPECT_EQ(fallback, manager().get(FixedSymbol("defaultForceGridResource")));
}

} // namespace KestraneTest
