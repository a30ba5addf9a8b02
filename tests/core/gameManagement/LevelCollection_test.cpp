// The level collection: description files, kind texts, hints, level sets,
// reports and copying level files.
#include <set>
#include <string>
#include <vector>

#include "core/gameManagement/GameDataFixture.h"
#include "core/gameManagement/LevelCollection.h"
#include "support/HostileNames.h"
#include "utils/PathNames.h"
#include "utils/Random.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using Names = std::vector<std::string>;

// Turning symbols into strings lets a whole list be compared at once, order and duplicates
// included, and makes a failed comparison print readable names.
Names texts(const std::vector<FixedSymbol>& symbols) {
    Names out;
    for (const FixedSymbol& symbol : symbols)
        out.push_back(symbol.c_str());
    return out;
}

// Gives one "kind:name" text per entry, in the set's own order. The lookup goes through find, so
// asking for a missing set does not create it. A missing set and an empty one both give an empty
// list, so tests that need the difference also check the sets map itself.
Names levelNames(const LevelCollection& collection, const char* set) {
    Names out;
    auto it = collection.sets.find(FixedSymbol(set));
    if (it != collection.sets.end())
        for (const LevelEntry& entry : it->second.entries)
            out.push_back(std::string(entry.kind.c_str()) + ":" + entry.name.c_str());
    return out;
}

// A null argument leaves the whole element out, which is a different case from an element with an
// empty value. Only the parts given are written, so one helper makes complete and incomplete
// description files.
std::string description(const char* kind, const char* envs) {
    std::string text = "<level>";
    if (kind)
        text += std::string("<kind value=\"") + kind + "\"/>";
    if (envs)
        text += std::string("<envs value=\"") + envs + "\"/>";
    return text + "</level>";
}

using LevelCollectionTest = GameDataFixture;

// The files differ in one point each: noEnvs lacks the environments and noKind lacks the kind, and
// neither shows up among the expected levels, so a level needs both elements. x.config.xml is in
// the same folder but is no description file.
TEST_F(LevelCollectionTest, DescriptionFilesGiveKindsEnvironmentsAndTheDefaultSet) {
    put("pack/levels/x.desc.xml", description("K", " a , b "));
    put("pack/levels/noEnvs.desc.xml", description("K", nullptr));
    put("pack/levels/noKind.desc.xml", description(nullptr, "a"));
    // This name only contains ".desc.xml" and does not end in it, yet the level is expected. Its
    // name is the file name less its last nine characters: "old.desc.xml.bak" has 16, which leaves
    // the seven of "old.des".
    put("pack/levels/old.desc.xml.bak", description("Menu", "c"));
    put("pack/levels/x.config.xml", "<root/>");

    // withList keeps a null list apart from an empty one: null admits every level found, an empty
    // list admits none. A listed name without a description file, such as "ghost", adds nothing.
    struct Case {
        const char* name;
        bool withList;
        Names allowed;
        std::set<std::string> levels;
    } cases[] = {
        {"no list", false, {}, {"K:x", "Menu:old.des"}},
        {"list names x", true, {"x", "ghost"}, {"K:x"}},
        {"empty list admits none", true, {}, {}},
        {"a listed level without a file", true, {"ghost"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelCollection collection;
        // An entry in a set that load does not fill. Were load to add to the old sets instead of
        // replacing them, "other" would remain and the size check below would count one set too
        // many.
        collection.addLevel(FixedSymbol("stale"), FixedSymbol("K"), FixedSymbol(), FixedSymbol("other"));
        std::vector<FixedSymbol> allowed;
        for (const std::string& name : c.allowed)
            allowed.push_back(FixedSymbol(name));
        collection.load((work.path() + "pack/").c_str(), c.withList ? &allowed : nullptr);
        const Names loaded = levelNames(collection, "default");
        // Compared as sets because the order in which a folder lists its files is not fixed.
        EXPECT_EQ(c.levels, std::set<std::string>(loaded.begin(), loaded.end()));
        // When no level is admitted not even an empty "default" set is made, so the expected count
        // is then 0 and not 1.
        EXPECT_EQ(c.levels.empty() ? 0u : 1u, collection.sets.size()) << "sets are replaced";
        if (c.levels.count("K:x")) {
            // The file holds " a , b ", so this also checks that blanks around each name are cut
            // off.
            EXPECT_EQ((Names{"a", "b"}), texts(collection.getEnvironments(FixedSymbol("env.x.K"))));
            const auto& entries = collection.sets.at(FixedSymbol("default")).entries;
            // The entries are searched by name because the case without a list also loads
            // "old.des", and x may stand at either place.
            for (const LevelEntry& entry : entries) {
                if (entry.name == FixedSymbol("x")) {
                    EXPECT_STREQ("env.x.K", entry.environmentKey.c_str());
                }
            }
        } else {
            // A level that the list keeps out must not leave its environments behind under its key
            // either.
            EXPECT_TRUE(collection.getEnvironments(FixedSymbol("env.x.K")).empty());
        }
    }
}

// A refused name costs only itself: of the items in the list just "a" and "c" remain, in their
// order, and the level still loads.
TEST_F(LevelCollectionTest, EnvironmentNamesThatLeaveTheirFolderAreSkipped) {
    put("pack/levels/x.desc.xml", description("K", "a,../../secret, b\\c ,/etc/passwd,,c,.."));
    LevelCollection collection;
    testing::internal::CaptureStderr();
    collection.load((work.path() + "pack/").c_str(), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ((Names{"a", "c"}), texts(collection.getEnvironments(FixedSymbol("env.x.K"))));
    // Each refused item is logged in quotes after trimming, so " b\c " appears as 'b\c'. The empty
    // item between the two commas is reported as well, as name ''.
    for (const char* bad : {"'../../secret'", "'b\\c'", "'/etc/passwd'", "'..'", "name ''"})
        EXPECT_NE(std::string::npos, log.find(bad)) << log;
}

// Level names, kinds and environment names end up in file names: each name
// of the table is taken only when it is a plain file name (a kind also
// holds no '.', which would split its state name "<kind>.<level>"
// elsewhere).
TEST_F(LevelCollectionTest, EveryNameOfTheTableAsKindEnvironmentAndLevel) {
    for (const NameCase& c : allNameCases()) {
        SCOPED_TRACE(shownName(c.name));
        // The dot rule applies to kinds only. A plain name with a dot in it is refused as a kind
        // but still taken as an environment or a level name.
        const bool kindTaken = c.plain && c.name.find('.') == std::string::npos;
        put("pack/levels/k.desc.xml", description(c.name.c_str(), "a"));
        // The trailing "a" shows that reading goes on after a refused name.
        put("pack/levels/e.desc.xml", description("K", (c.name + ",a").c_str()));
        // As a level name: where the description file can be made at all.
        const bool levelFile = c.name.find('/') == std::string::npos && c.name.size() + 9 <= 255;
        // A '/' would turn the name into a path, and ".desc.xml" adds nine characters to a file
        // name that may hold 255, so 246 characters is the longest name tried as a level.
        if (levelFile)
            put("pack/levels/" + c.name + ".desc.xml", description("L", "a"));
        LevelCollection collection;
        testing::internal::CaptureStderr();
        collection.load((work.path() + "pack/").c_str(), nullptr);
        const std::string log = testing::internal::GetCapturedStderr();
        const Names loaded = levelNames(collection, "default");
        const std::set<std::string> levels(loaded.begin(), loaded.end());
        // The level k exists only if its kind was taken, so a refused kind drops the whole level.
        // The next check ties that to the log: the refusal line appears exactly when the level is
        // absent.
        EXPECT_EQ(kindTaken, levels.count(c.name + ":k") == 1) << log;
        EXPECT_EQ(kindTaken, log.find("Level k refused") == std::string::npos) << log;
        const Names environments = texts(collection.getEnvironments(FixedSymbol("env.e.K")));
        // A plain name comes first and "a" after it, as in the file; otherwise "a" stands alone.
        EXPECT_EQ(c.plain ? (Names{c.name, "a"}) : (Names{"a"}), environments);
        if (levelFile) {
            EXPECT_EQ(c.plain, levels.count("L:" + c.name) == 1) << log;
        }
        // The description file named after this case would otherwise be loaded again in the
        // following rounds, so the whole pack folder goes before the next name.
        TUL::System::removeDirectory((work.path() + "pack").c_str(), true);
    }
}

// Names of template levels and new levels, and the names the level files
// are copied under.
TEST_F(LevelCollectionTest, EveryNameOfTheTableForNewLevelsAndCopies) {
    put("data/Kestrane/packages/master.package.xml", "<package levels=\"a\"/>");
    // The packages have to be loaded before the master package can be activated, and new levels
    // are entered in the active one.
    PackageManager::loadAll();
    PackageManager::activateMasterPackage(false);
    LevelCollection collection;
    for (const NameCase& c : allNameCases()) {
        SCOPED_TRACE(shownName(c.name));
        testing::internal::CaptureStderr();
        // The name is tried first as the template and then as the new level, each time with a
        // plain partner, so the result depends on this name alone. No template files exist in this
        // test, so a true result means the names were accepted, not that something was copied.
        EXPECT_EQ(c.plain, collection.createLevelFromTemplate(c.name.c_str(), "fresh"));
        EXPECT_EQ(c.plain, collection.createLevelFromTemplate("cave", c.name.c_str()));
        LevelCollection::copyLevelFiles((work.path() + "data/Kestrane/").c_str(), "a",
                                        (work.path() + "copy/").c_str(), c.name.c_str());
        const std::string log = testing::internal::GetCapturedStderr();
        // Copying goes by the table's relative flag and not by plain, so the two checks in this
        // loop may judge the same name differently.
        EXPECT_EQ(!c.relative, log.find("not copied") != std::string::npos) << log;
    }
}

TEST_F(LevelCollectionTest, LongNamesMakeWholeKeys) {
    // With ".desc.xml" the file name has 249 characters and still fits into 255. The key is then 4
    // + 240 + 1 + 255 = 500 characters long, and a shortened copy anywhere on the way would fail
    // the comparison.
    const std::string level(240, 'l');
    const std::string kind(255, 'K');
    put("pack/levels/" + level + ".desc.xml", description(kind.c_str(), "a"));
    LevelCollection collection;
    collection.load((work.path() + "pack/").c_str(), nullptr);
    ASSERT_EQ(1u, collection.environments.size());
    EXPECT_EQ("env." + level + "." + kind, std::string(collection.environments.begin()->first.c_str()));
}

TEST_F(LevelCollectionTest, KindTextsPreferTheGlobalFolder) {
    // "Menu" is defined three times, twice here and once in the game's own file. The first
    // definition in the global file has to win over both others, while "Race", known only to the
    // game's file, must still be found.
    put("data/global/configuration/kinds.xml",
        "<kinds><kind name=\"Menu\" displayName=\"Global menu\" description=\"d1\"/>"
        "<kind name=\"Menu\" displayName=\"Second\"/></kinds>");
    put("data/Kestrane/configuration/kinds.xml",
        "<kinds><kind name=\"Menu\" displayName=\"Game menu\"/>"
        "<kind name=\"Race\" displayName=\"Race!\" description=\"fast\" alternativeDescription=\"faster\"/></kinds>");
    LevelCollection collection;
    collection.loadKinds();
    struct Case {
        const char* kind;
        const char* display;
        const char* description;
        const char* alternative;
    } cases[] = {
        {"Menu", "Global menu", "d1", ""},
        {"Race", "Race!", "fast", "faster"},
        {"Unknown", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const FixedSymbol kind(c.kind);
        // An unknown kind, or a text its element does not give, comes back as an empty string.
        EXPECT_STREQ(c.display, collection.getKindDisplayName(kind).c_str());
        EXPECT_STREQ(c.description, collection.getKindDescription(kind).c_str());
        EXPECT_STREQ(c.alternative, collection.getKindAlternativeDescription(kind).c_str());
    }
}

TEST_F(LevelCollectionTest, MissingConfigurationFilesAreReported) {
    LevelCollection collection;
    // These messages go to standard output, while the refusals checked in other tests go to
    // standard error, so the capture has to match.
    testing::internal::CaptureStdout();
    collection.loadKinds();
    collection.loadHints();
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char* line : {"Cannot load kind file './data//global/configuration/kinds.xml', skipping\n",
                             "Cannot load kind file './data/Kestrane/configuration/kinds.xml', skipping\n",
                             "No hints file to load: './data/Kestrane/configuration/hints.xml'\n"})
        EXPECT_NE(std::string::npos, out.find(line)) << out;
    // A missing file is no failure for the caller: the collection just stays empty.
    EXPECT_TRUE(collection.kindDisplayNames.empty());
    EXPECT_TRUE(collection.hints.empty());
}

TEST_F(LevelCollectionTest, RandomHintsComeFromTheKindsHints) {
    put("data/Kestrane/configuration/hints.xml",
        "<hints><hint kind=\"A\" hint=\"one\"/><hint kind=\"A\" hint=\"two\"/><hint kind=\"B\" hint=\"only\"/>"
        "<hint kind=\"A\" hint=\"\"/><hint hint=\"orphan\"/><hint kind=\"A\" hint=\"three\"/></hints>");
    LevelCollection collection;
    collection.loadHints();
    // Six hints are in the file and four are kept: the one with an empty text and the one without
    // a kind are dropped.
    EXPECT_EQ(4u, collection.hints.size());
    std::set<std::string> seen;
    // The draws are fixed by their seeds, so the outcome does not change from run to run. Forty of
    // them are enough for each of the three hints of "A" to turn up.
    for (u32 seed = 1; seed <= 40; ++seed) {
        setRandomSeed(seed);
        const std::string first = collection.randomHint(FixedSymbol("A")).c_str();
        // The first draw has moved the generator on, so it must be seeded again before the draw
        // can be repeated.
        setRandomSeed(seed);
        EXPECT_EQ(first, collection.randomHint(FixedSymbol("A")).c_str()) << "the same seed, the same hint";
        seen.insert(first);
        EXPECT_STREQ("only", collection.randomHint(FixedSymbol("B")).c_str());
    }
    EXPECT_EQ((std::set<std::string>{"one", "two", "three"}), seen);
    // A kind without hints gives an empty symbol.
    EXPECT_TRUE(collection.randomHint(FixedSymbol("C")).empty());
}

// Each set gets the next index when it first appears, and getSetNames lists by that index and not
// by name. Here "first" gets 0, "second" 1, "third" 2, "fourth" 3 and "RANDOM" 4.
TEST_F(LevelCollectionTest, SetsKeepTheirCreationOrder) {
    LevelCollection collection;
    const FixedSymbol k("K");
    collection.addLevel(FixedSymbol("a"), k, FixedSymbol("env.a.K"), FixedSymbol("first"));
    collection.defineSet(FixedSymbol("second"), FixedSymbol("Second set"));
    // Sets made on the fly take the next index too.
    EXPECT_FALSE(collection.setContains(FixedSymbol("third"), FixedSymbol("a"), k));
    collection.addLevelWithEnvironments(FixedSymbol("b"), k, {FixedSymbol("e")}, FixedSymbol("first"));
    collection.addLevel(FixedSymbol("c"), FixedSymbol("J"), FixedSymbol(), FixedSymbol("first"));
    // Copying an unknown set creates it before "RANDOM", which is why "fourth" precedes it in the
    // list.
    collection.copySetToRandom(FixedSymbol("fourth"));
    EXPECT_EQ((Names{"first", "second", "third", "fourth", "RANDOM"}), texts(collection.getSetNames()));

    EXPECT_TRUE(collection.setContains(FixedSymbol("first"), FixedSymbol("b"), k));
    // Name and kind must both match: "b" is in the set, but only under "K".
    EXPECT_FALSE(collection.setContains(FixedSymbol("first"), FixedSymbol("b"), FixedSymbol("J")));
    // Environments given as a list are held in the entry itself and its key stays empty. The
    // reference points into the set's entries, so it is read before the next level is added.
    const LevelEntry& b = collection.sets.at(FixedSymbol("first")).entries[1];
    EXPECT_TRUE(b.environmentKey.empty());
    EXPECT_EQ(Names{"e"}, texts(b.environmentList));

    // The same name and kind may be added twice; the set then holds a, b, c, a, and the copy keeps
    // all four.
    collection.addLevel(FixedSymbol("a"), k, FixedSymbol(), FixedSymbol("first"));
    collection.copySetToRandom(FixedSymbol("first"));
    EXPECT_EQ((Names{"K:a", "K:b", "J:c", "K:a"}), levelNames(collection, "RANDOM"));
    // Only the first match goes, so the later "K:a" stays. The next call changes nothing because
    // "c" is there under kind "J".
    collection.removeFromRandom(FixedSymbol("a"), k);
    collection.removeFromRandom(FixedSymbol("c"), k);
    EXPECT_EQ((Names{"K:b", "J:c", "K:a"}), levelNames(collection, "RANDOM"));

    // Defining an existing set again empties it and replaces its label, but its index, and so its
    // place in the order, stays.
    collection.defineSet(FixedSymbol("first"), FixedSymbol("Relabelled"));
    EXPECT_TRUE(collection.sets.at(FixedSymbol("first")).entries.empty());
    EXPECT_STREQ("Relabelled", collection.sets.at(FixedSymbol("first")).label.c_str());
    EXPECT_EQ(0, collection.sets.at(FixedSymbol("first")).index);
    collection.clearSet(FixedSymbol("RANDOM"));
    // Unlike setContains, clearing an unknown set must not create it, as the last check confirms.
    collection.clearSet(FixedSymbol("absent"));
    EXPECT_TRUE(levelNames(collection, "RANDOM").empty());
    EXPECT_EQ(0u, collection.sets.count(FixedSymbol("absent")));
}

TEST_F(LevelCollectionTest, PrintsSetsAndEnvironments) {
    put("pack/levels/x.desc.xml", description("K", "a,b"));
    LevelCollection collection;
    collection.load((work.path() + "pack/").c_str(), nullptr);
    testing::internal::CaptureStdout();
    // Sets print the bare level names without kinds, and environments print in quotes. Unknown
    // names give a message in the same stream, so a single comparison covers text and order.
    collection.printSet(FixedSymbol("default"));
    collection.printEnvironment(FixedSymbol("env.x.K"));
    collection.printSet(FixedSymbol("nothing"));
    collection.printEnvironment(FixedSymbol("env.y.K"));
    EXPECT_EQ("Level set default:\nx\nEnvironment env.x.K:\n\"a\"\n\"b\"\n"
              "LevelCollection::printSet: Set nothing not found!\n"
              "LevelCollection::printEnvironment: Environment env.y.K not found!\n",
              testing::internal::GetCapturedStdout());
}

TEST_F(LevelCollectionTest, CopyLevelFilesSkipsMissingSources) {
    put("from/levels/a.config.xml", "config");
    put("from/levels/a.objects.xml", "objects");
    put("from/forcegrids/a.bfg", "grid");
    TUL::System::createDirectory((work.path() + "to/levels").c_str());
    TUL::System::createDirectory((work.path() + "to/forcegrids").c_str());
    // Only the level's name changes from "a" to "b"; folders and suffixes stay. Both target
    // folders were made beforehand, so this test does not show whether the copy would create them.
    LevelCollection::copyLevelFiles((work.path() + "from/").c_str(), "a", (work.path() + "to/").c_str(), "b");
    EXPECT_EQ("config", read("to/levels/b.config.xml"));
    EXPECT_EQ("objects", read("to/levels/b.objects.xml"));
    EXPECT_EQ("grid", read("to/forcegrids/b.bfg"));
    // A missing source must leave no target at all, not even an empty file.
    for (const char* absent : {"to/levels/b.desc.xml", "to/levels/b.resources.xml", "to/levels/b.sync.xml"})
        EXPECT_FALSE(exists(absent)) << absent;
}

TEST_F(LevelCollectionTest, LevelsFromTemplatesGoIntoTheActivePackage) {
    put("data/Kestrane/packages/master.package.xml", "<package levels=\"a\"/>");
    put("data/Kestrane/levels/templates/cave.config.xml", "cave config");
    put("data/Kestrane/levels/templates/cave.desc.xml", "cave desc");
    PackageManager::loadAll();
    PackageManager::activateMasterPackage(false);
    LevelCollection collection;
    EXPECT_TRUE(collection.createLevelFromTemplate("cave", "newCave"));
    EXPECT_EQ("cave config", read("data/Kestrane/levels/newCave.config.xml"));
    EXPECT_EQ("cave desc", read("data/Kestrane/levels/newCave.desc.xml"));
    // The new level is added behind those the package already lists.
    EXPECT_EQ((Names{"a", "newCave"}), texts(PackageManager::getMasterPackage()->levels));

    // Each pair has one bad name, on either side, so both arguments are shown to be checked:
    // parent folders, a subfolder, an absolute path, ".." and the empty name.
    for (auto names : {std::pair{"../cave", "x"}, std::pair{"cave", "../x"}, std::pair{"cave", "a/b"},
                       std::pair{"cave", "/abs"}, std::pair{"..", "x"}, std::pair{"cave", ""}}) {
        SCOPED_TRACE(std::string(names.first) + " -> " + names.second);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(collection.createLevelFromTemplate(names.first, names.second));
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("not plain names"));
    }
    // A refusal must come before the package is touched, so the list still holds just "a" and
    // "newCave".
    EXPECT_EQ(2u, PackageManager::getMasterPackage()->levels.size());
    // This is where "../x" would lead from the levels folder.
    EXPECT_FALSE(exists("data/Kestrane/x.config.xml"));
}

} // namespace
} // namespace KestraneTest
