// Packages: built-in and user packages, ownership, the files the manager
// writes, copying and creating packages, activation and progress resets.
#include <algorithm>
#include <string>
#include <vector>

#include "core/gameManagement/GameDataFixture.h"
#include "core/gameManagement/LevelCollection.h"
#include "core/stateMachine/State.h"
#include "networking/ScriptedClient.h"
#include "support/HostileNames.h"
#include "support/TestPaths.h"
#include "utils/PathNames.h"
#include "support/EditorRows.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using Names = std::vector<std::string>;

// Turns symbols into plain strings so that whole level lists can be compared with one EXPECT_EQ
// and print readably when they differ. Order, duplicates and empty names are kept, which the list
// tests depend on.
Names packageTexts(const std::vector<FixedSymbol>& symbols) {
    Names out;
    for (const FixedSymbol& symbol : symbols)
        out.push_back(symbol.c_str());
    return out;
}

// The name that marks a package as the player's own in the username attribute. Tests build both
// their input files and the expected info texts from it, so they don't depend on who runs them.
std::string login() { return System::getUserName(); }

// The tests share one pattern: write files with the helpers below, call loadAll(), then look at
// the records or at the files the manager wrote. Files written after loading stay unnoticed until
// something reads them.
class PackageManagerTest : public GameDataFixture {
protected:
    // The version 1.4 and build 77 written here come back twice: as fields of the master package,
    // and as the gameVersion and buildNumber attributes in the info.xml of copies made from it.
    void SetUp() override {
        GameDataFixture::SetUp();
        put("data/Kestrane/versionInfo.xml",
            "<root><versionNumber value=\"1.4\"/><buildNumber value=\"77\"/></root>");
    }

    // The level text goes into the attribute unescaped, so it must not hold a quote, an ampersand
    // or a less-than sign. A second call replaces the file, but a loaded master record changes
    // only after clear() and another loadAll().
    void master(const std::string& levels = "a,b") {
        put("data/Kestrane/packages/master.package.xml",
            "<package friendlyName=\"Kestrane\" startKind=\"Menu\" startLevel=\"title\" levels=\"" + levels + "\"/>");
    }
    // A user package folder with its "info.xml" attributes.
    void userPackage(const std::string& id, const std::string& attributes) {
        // Only writes the file; the package becomes known through loadAll() or loadUserPackage().
        // The attributes are taken as raw XML text, so a caller can leave some out or give odd
        // values.
        putAt(userFolder() + "packages/" + id + "/info.xml", "<root " + attributes + "/>");
    }
    // Gives null for an id without a record. Tests call it again after clear() instead of holding
    // on to an older pointer.
    static PackageInfo* find(const char* id) { return PackageManager::findPackage(FixedSymbol(id)); }
    // Reads the list from disk, so it shows what a test or the last savePackagesXml() wrote, not
    // what the manager holds in memory.
    std::string packagesXml() const { return readAll(userFolder() + "packages.xml"); }
};

TEST_F(PackageManagerTest, BuiltInPackagesComeFromTheDataFolder) {
    // Covers the splitting rules in one list: blanks around a name are trimmed, two commas in a
    // row keep an empty name, and the comma at the very end adds nothing. The result is a, b, the
    // empty name and c.
    master(" a , b ,, c,");
    put("data/Kestrane/packages/extra.package.xml", "<p friendlyName=\"Extra\" levels=\"x\"/>");
    // The name contains ".package.xml" but doesn't end in it. It is read all the same and must get
    // an id of its own; if it took the id master, the friendly name checked below could turn into
    // Shadow.
    put("data/Kestrane/packages/master.package.xml.txt", "<p friendlyName=\"Shadow\"/>");
    PackageManager::loadAll();

    PackageInfo* m = find("master");
    ASSERT_NE(nullptr, m);
    // Compares pointers: the lookup by id and the master accessor must give the same record, not
    // two equal ones.
    EXPECT_EQ(m, PackageManager::getMasterPackage());
    EXPECT_STREQ("Kestrane", m->friendlyName.c_str());
    EXPECT_STREQ("./data/Kestrane/", m->folder.c_str());
    EXPECT_STREQ((userFolder() + "sync/master/").c_str(), m->syncFolder.c_str());
    // The doubled slash is part of the expected text. The file system reads it like a single one,
    // but EXPECT_STREQ doesn't, so tidying the path would fail here.
    EXPECT_STREQ("./data//global/", m->globalFolder.c_str());
    EXPECT_STREQ("1.4", m->gameVersion.c_str());
    EXPECT_STREQ("77", m->buildNumber.c_str());
    EXPECT_STREQ("Menu", m->startKind.c_str());
    EXPECT_STREQ("title", m->startLevel.c_str());
    EXPECT_TRUE(m->builtIn);
    EXPECT_FALSE(m->editable);
    EXPECT_EQ((Names{"a", "b", "", "c"}), packageTexts(m->levels));
    // No step of this test makes the folder, so it must be there once the package is loaded.
    EXPECT_TRUE(System::folderExists(m->syncFolder.c_str()));
    ASSERT_NE(nullptr, find("extra"));
    // "master.package.xml.txt" less twelve characters.
    ASSERT_NE(nullptr, find("master.pac"));
    EXPECT_STREQ("Shadow", find("master.pac")->friendlyName.c_str());
    // No list file: the last active package is the master package.
    EXPECT_EQ(m, PackageManager::getLastActivePackage());
    // Unlike the last active package, the last edited one has no fallback and stays null.
    EXPECT_EQ(nullptr, PackageManager::getLastEditedPackage());
}

TEST_F(PackageManagerTest, OwnershipFollowsTheStoreAccountOrTheLogin) {
    const std::string me = "username=\"" + login() + "\"";
    // The columns follow one rule. With the store running, a steamId other than 0 decides alone:
    // account 42 owns myAccount despite the foreign name, and doesn't own otherAccount despite the
    // right one. Without the store, or with a steamId that is 0 or left out, the username is
    // compared with the login.
    struct Package {
        const char* id;
        std::string attributes;
        bool editableWithoutStore;
        bool editableWithStore;  // running as account 42
    } packages[] = {
        {"mine", me, true, true},
        {"theirs", "username=\"somebodyElse\"", false, false},
        {"myAccount", "username=\"somebodyElse\" steamId=\"42\"", false, true},
        {"otherAccount", me + " steamId=\"99\"", true, false},
        {"zeroAccount", me + " steamId=\"0\"", true, true},
    };
    for (bool store : {false, true}) {
        SCOPED_TRACE(store ? "store running" : "no store");
        // Known ids keep their first record, so without this reset the second round would see the
        // editable flags worked out in the first.
        resetManagers();
        // The account number is the low 32 bits of the 64-bit id, so adding 42 to the base makes
        // this client account 42, the number in the steamId of myAccount.
        StoreLayer::ScriptedStore* script = store ? startScriptedClient(0x0110000100000000ull + 42u) : nullptr;
        master();
        for (const Package& p : packages)
            userPackage(p.id, p.attributes + " friendlyName=\"F\" levels=\"l1,l2\" workshopId=\"18446744073709551615\"");
        // Taken just before loading, so that the check at the end of the round measures this load
        // alone, whatever was counted earlier.
        const TUL::u32 refreshesBefore = TUL::GwenManager::instance().counts.packageListRefreshes;
        PackageManager::loadAll();
        for (const Package& p : packages) {
            SCOPED_TRACE(p.id);
            PackageInfo* info = find(p.id);
            ASSERT_NE(nullptr, info);
            EXPECT_EQ(store ? p.editableWithStore : p.editableWithoutStore, info->editable);
            EXPECT_FALSE(info->builtIn);
            EXPECT_STREQ((userFolder() + "packages/" + p.id + "/").c_str(), info->folder.c_str());
            // A user package has a global folder inside its own folder, while the built-in ones
            // use the one beside the game's data.
            EXPECT_STREQ((userFolder() + "packages/" + p.id + "/global/").c_str(), info->globalFolder.c_str());
            EXPECT_STREQ((userFolder() + "sync/" + p.id + "/").c_str(), info->syncFolder.c_str());
            EXPECT_TRUE(System::folderExists(info->syncFolder.c_str()));
            // This is 2 to the power of 64 less 1, the largest value 64 bits hold. Reading the
            // attribute as a signed or a 32-bit number would lose it.
            EXPECT_EQ(18446744073709551615ull, info->workshopId);
            EXPECT_EQ((Names{"l1", "l2"}), packageTexts(info->levels));
        }
        // The workshop is asked for its items once per load.
        if (script) {
            // Counted before the explicit refresh below, which may send the same two requests
            // again and would spoil the count.
            EXPECT_EQ(1u, script->count("EnumerateUserSubscribedFiles 0"));
            EXPECT_EQ(1u, script->count("EnumerateUserPublishedFiles 0"));
        }
        // The return value tells whether a store was there to ask, so it equals the store flag of
        // the round.
        EXPECT_EQ(store, SteamClient::refreshWorkshopItems());
        // One refresh of the list for the whole load, although five user packages were read in it.
        EXPECT_EQ(1u, TUL::GwenManager::instance().counts.packageListRefreshes - refreshesBefore);
    }
}

TEST_F(PackageManagerTest, KnownIdsKeepTheirFirstRecord) {
    master();
    userPackage("p1", "friendlyName=\"First\"");
    PackageManager::loadAll();
    PackageInfo* first = find("p1");
    ASSERT_NE(nullptr, first);
    // The file on disk now says Second, but the id is already known. The call therefore hands back
    // the old record without reading the file again, and pointers held elsewhere stay good.
    userPackage("p1", "friendlyName=\"Second\"");
    EXPECT_EQ(first, PackageManager::loadUserPackage(FixedSymbol("p1")));
    EXPECT_STREQ("First", first->friendlyName.c_str());
    // Without a folder there is no info.xml to read, and the call gives null instead of an empty
    // record.
    EXPECT_EQ(nullptr, PackageManager::loadUserPackage(FixedSymbol("noSuchFolder")));
}

TEST_F(PackageManagerTest, DotAndHiddenFoldersAreNeverPackages) {
    master();
    const std::string packages = userFolder() + "packages/";
    // What "." and ".." would read, and what a crashed unpack leaves.
    putAt(packages + "info.xml", "<root friendlyName=\"dot\"/>");
    // Joining ".." to the packages folder leads here. A loader that took the two dot entries of a
    // folder listing for packages would find a readable info.xml and list the user folder itself.
    putAt(userFolder() + "info.xml", "<root friendlyName=\"dotdot\"/>");
    putAt(userFolder() + "keep.txt", "precious");
    putAt(packages + ".kestrane-unpack-1/info.xml", "<root friendlyName=\"half\"/>");
    // Here the package real exists as well, so this old copy has no gap to fill. The next test has
    // the case where it does.
    putAt(packages + ".kestrane-old-real/info.xml", "<root friendlyName=\"old\"/>");
    putAt(packages + ".hidden/info.xml", "<root friendlyName=\"hidden\"/>");
    userPackage("real", "friendlyName=\"Real\"");
    // Loading reports on stdout what it repairs among such leftovers. The text is dropped here, as
    // only the resulting packages matter.
    testing::internal::CaptureStdout();
    PackageManager::loadAll();
    testing::internal::GetCapturedStdout();

    Names ids;
    for (const auto& entry : PackageManager::getPackages())
        ids.push_back(entry.first.c_str());
    // Sorted so that the check doesn't depend on the order in which the container yields its
    // entries.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((Names{"master", "real"}), ids);
    // The sync folder of ".." would be the user folder itself, and a reset empties the folder it
    // is given. The call must refuse, and keep.txt checked at the end shows that nothing was
    // deleted.
    EXPECT_FALSE(PackageManager::resetPackageProgress(FixedSymbol("..")));
    EXPECT_EQ(nullptr, PackageManager::loadUserPackage(FixedSymbol("..")));
    EXPECT_EQ(nullptr, PackageManager::loadUserPackage(FixedSymbol("a/b")));
    EXPECT_EQ("precious", readAll(userFolder() + "keep.txt"));
}

TEST_F(PackageManagerTest, AnInstallKilledBetweenItsRenamesGetsItsOldCopyBackAtStart) {
    master();
    const std::string packages = userFolder() + "packages/";
    // The old copy was renamed aside; the new one never came in.
    putAt(packages + ".kestrane-old-mine/info.xml", "<root friendlyName=\"Mine\" username=\"someone\"/>");
    // A newer copy whose unpacking may not have finished. It must not be taken for the package:
    // only the copy renamed aside is known to have been installed.
    putAt(packages + ".kestrane-unpack-Ab12Cd/info.xml", "<root friendlyName=\"Mine, new\"/>");
    testing::internal::CaptureStdout();
    PackageManager::loadAll();
    const std::string out = testing::internal::GetCapturedStdout();
    // The repair has to tell the player what it did, so the message is part of the checked
    // behaviour.
    EXPECT_NE(std::string::npos, out.find("brought '")) << out;
    PackageInfo* mine = find("mine");
    ASSERT_NE(nullptr, mine);
    // "Mine" and not "Mine, new" shows that the old copy came back rather than the unpacked one.
    EXPECT_STREQ("Mine", mine->friendlyName.c_str());
    std::vector<std::string> entries;
    TUL::System::listFolders(entries, packages.c_str());
    std::sort(entries.begin(), entries.end());
    // listFolders() reports the two dot entries too. The exact list shows that the old copy was
    // renamed to mine, not duplicated, and that the unpack folder was removed.
    EXPECT_EQ((Names{".", "..", "mine"}), entries);
}

TEST_F(PackageManagerTest, MissingMasterIsReportedAndTheGameRunsOn) {
    userPackage("mine", "friendlyName=\"Mine\"");
    // The capture spans loading and activation, so the messages may come from either of the two
    // calls.
    testing::internal::CaptureStderr();
    PackageManager::loadAll();
    PackageManager::activateMasterPackage(false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos,
              err.find("master package (./data/Kestrane/packages/master.package.xml) is missing or corrupt!)"))
        << err;
    EXPECT_NE(std::string::npos, err.find("runs on without levels")) << err;
    // The folder of mine is valid, yet it isn't read: without a master package loading stops
    // before the user packages.
    EXPECT_TRUE(PackageManager::getPackages().empty()) << "no user packages are read";
    // With nothing active the accessors must still answer: null, an empty path and false. Callers
    // therefore have to expect a null active package.
    EXPECT_EQ(nullptr, PackageManager::getActivePackage());
    EXPECT_TRUE(PackageManager::getActivePackageFolder().empty());
    EXPECT_FALSE(PackageManager::isMasterPackageActive());
}

TEST_F(PackageManagerTest, PackageListNamesLastPackagesAndLevels) {
    master();
    userPackage("u1", "friendlyName=\"U1\" levels=\"cave\"");
    // An element's name is the letter p followed by the package id, so pu1 belongs to u1. The
    // ghost entries name a package without a folder, both as last active package and as element,
    // and must be passed over without harm to the entries around them.
    putAt(userFolder() + "packages.xml",
          "<root lastActivePackage=\"ghost\" lastEditedPackage=\"u1\">"
          "<pu1 lastEditedLevelName=\"cave\" lastEditedLevelKind=\"neverInterned-kind\"/>"
          "<pghost lastEditedLevelName=\"cave\"/><pmaster lastEditedLevelName=\"b\" lastEditedLevelKind=\"Menu\"/>"
          "</root>");
    // Interned before loading because the kinds in the list are only looked up. The check of
    // master's kind then doesn't depend on some other code having added the text first.
    FixedSymbol menu("Menu");
    PackageManager::loadAll();
    EXPECT_EQ(find("master"), PackageManager::getLastActivePackage()) << "an unknown id falls back";
    EXPECT_EQ(find("u1"), PackageManager::getLastEditedPackage());
    EXPECT_STREQ("cave", find("u1")->lastEditedLevelName.c_str());
    EXPECT_TRUE(find("u1")->lastEditedLevelKind.empty()) << "texts are looked up, never added";
    // The lookup itself must not add the text either, or this check would hide what loading did.
    EXPECT_TRUE(FixedSymbol::find("neverInterned-kind").empty());
    EXPECT_STREQ("b", find("master")->lastEditedLevelName.c_str());
    EXPECT_EQ(menu, find("master")->lastEditedLevelKind);
}

TEST_F(PackageManagerTest, CopyPackageLaysOutANewPackage) {
    master("a,b");
    // The sources come in pairs of what is copied and what isn't. Of the top folder only the
    // project files go along, environments are copied without their subfolders, templates with
    // them, and of the levels only those the package lists. The global objects come from the
    // shared data folder and end up inside the copy.
    put("data/Kestrane/project.stats.xml", "stats");
    put("data/Kestrane/project.templates.xml", "templates");
    put("data/Kestrane/other.xml", "not a project file");
    put("data/Kestrane/environments/forest.templates.xml", "forest");
    put("data/Kestrane/environments/deep/ignored.xml", "not recursive");
    put("data/Kestrane/animations/flap.xml", "flap");
    put("data/global/levels/global.objects.xml", "global");
    put("data/Kestrane/levels/a.config.xml", "a config");
    put("data/Kestrane/levels/a.desc.xml", "a desc");
    put("data/Kestrane/levels/unlisted.config.xml", "unlisted");
    put("data/Kestrane/forcegrids/a.bfg", "a grid");
    put("data/Kestrane/levels/templates/t.config.xml", "template");
    put("data/Kestrane/levels/templates/sub/t2.config.xml", "deeper template");
    PackageManager::loadAll();
    PackageManager::activateMasterPackage(false);

    PackageInfo* copy = PackageManager::copyPackage(FixedSymbol("master"), FixedSymbol("myCopy"), "My copy");
    ASSERT_NE(nullptr, copy);
    const std::string d = userFolder() + "packages/myCopy/";
    struct File {
        const char* path;
        const char* bytes;  // null: must not exist
    } files[] = {
        {"project.stats.xml", "stats"},
        {"project.templates.xml", "templates"},
        {"other.xml", nullptr},
        {"environments/forest.templates.xml", "forest"},
        {"environments/deep/ignored.xml", nullptr},
        {"animations/flap.xml", "flap"},
        {"global/levels/global.objects.xml", "global"},
        {"levels/a.config.xml", "a config"},
        {"levels/a.desc.xml", "a desc"},
        {"levels/unlisted.config.xml", nullptr},
        {"forcegrids/a.bfg", "a grid"},
        {"levels/templates/t.config.xml", "template"},
        {"levels/templates/sub/t2.config.xml", "deeper template"},
    };
    // Files that must be absent are checked as strictly as copied ones, so a copy that simply took
    // the whole folder would fail here.
    for (const File& f : files) {
        SCOPED_TRACE(f.path);
        if (f.bytes)
            EXPECT_EQ(f.bytes, readAll(d + f.path));
        else
            EXPECT_FALSE(System::fileExists((d + f.path).c_str()));
    }
    // The whole text is compared, so the order of the attributes counts too. There is no steamId
    // because no store runs, and no workshopId because the copy hasn't been published.
    EXPECT_EQ("<root username=\"" + login() +
                  "\" gameVersion=\"1.4\" buildNumber=\"77\" friendlyName=\"My copy\" startLevel=\"title\" "
                  "startKind=\"Menu\" levels=\"a,b\" />\n",
              readAll(d + "info.xml"));
    // The copy carries the player's login name, so it can be edited although its source, a
    // built-in package, can't.
    EXPECT_TRUE(copy->editable);
    EXPECT_EQ(copy, find("myCopy"));
    EXPECT_EQ((Names{"a", "b"}), packageTexts(copy->levels));

    // While the store runs the owner account follows the login name.
    startScriptedClient(0x0110000180000001ull);
    // This time the source is a user package, so the files are taken from its folder below
    // packages and not from the game's data.
    ASSERT_NE(nullptr, PackageManager::copyPackage(FixedSymbol("myCopy"), FixedSymbol("second"), "Second"));
    // The account is written as a signed 32-bit number: 0x80000001 is 2147483649, and less
    // 4294967296 that gives -2147483647. The record keeps it unsigned, as checked below.
    EXPECT_EQ("<root username=\"" + login() +
                  "\" steamId=\"-2147483647\" gameVersion=\"1.4\" buildNumber=\"77\" friendlyName=\"Second\" "
                  "startLevel=\"title\" startKind=\"Menu\" levels=\"a,b\" />\n",
              readAll(userFolder() + "packages/second/info.xml"));
    EXPECT_EQ(0x80000001u, find("second")->steamId);
    EXPECT_TRUE(find("second")->editable);
    EXPECT_EQ("a config", readAll(userFolder() + "packages/second/levels/a.config.xml"));
}

TEST_F(PackageManagerTest, LevelNamesThatLeaveTheirFolderAreSkipped) {
    // Four of the six names aren't plain: one climbs out, one has a slash, one a backslash (the
    // doubled one is a single character here) and one is absolute. The good names stand first and
    // last, so skipping must not end the list early.
    master("a,../../escape,sub/b,..\\c,/abs,d");
    put("data/Kestrane/levels/a.config.xml", "a");
    // This is where "../../escape" leads from data/Kestrane/levels. The file has to exist,
    // otherwise a copy that followed the name would find nothing to copy and the last check would
    // pass for the wrong reason.
    put("data/escape.config.xml", "outside the package");
    put("data/Kestrane/levels/d.config.xml", "d");
    testing::internal::CaptureStderr();
    PackageManager::loadAll();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("level name '../../escape' is not a plain name")) << err;
    // The names are dropped while loading, so copying and saving work from a list that no longer
    // holds them.
    EXPECT_EQ((Names{"a", "d"}), packageTexts(find("master")->levels));
    PackageManager::activateMasterPackage(false);
    PackageInfo* copy = PackageManager::copyPackage(FixedSymbol("master"), FixedSymbol("copy"), "Copy");
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ("a", readAll(userFolder() + "packages/copy/levels/a.config.xml"));
    EXPECT_EQ("d", readAll(userFolder() + "packages/copy/levels/d.config.xml"));
    // "levels/../../escape" of the new package would be here.
    EXPECT_FALSE(System::fileExists((userFolder() + "packages/escape.config.xml").c_str()));
}

// Package ids name folders and level names name files: each name of the
// table is a package only when it is a plain file name, and a level of a
// list only when it is plain (the empty name of two commas is kept in the
// list, as the list was written, but names no file).
TEST_F(PackageManagerTest, EveryNameOfTheTableAsPackageIdAndLevelName) {
    std::string levels = "a";
    // Names with a comma are left out here, since the list would split them into two other names.
    // They are still tried as package ids below.
    for (const NameCase& c : allNameCases())
        if (c.name.find(',') == std::string::npos)
            levels += "," + c.name;
    master(levels);
    put("data/Kestrane/levels/a.config.xml", "a");
    // What "." and ".." would read.
    putAt(userFolder() + "info.xml", "<root friendlyName=\"outside\"/>");
    putAt(userFolder() + "packages/info.xml", "<root friendlyName=\"outside\"/>");
    testing::internal::CaptureStderr();
    PackageManager::loadAll();
    std::string log = testing::internal::GetCapturedStderr();
    // The expected list follows the order of the table, so the check also shows that skipped names
    // don't move the others.
    Names expected{"a"};
    for (const NameCase& c : allNameCases())
        if (c.plain || c.name.empty())
            expected.push_back(c.name);
    EXPECT_EQ(expected, packageTexts(find("master")->levels)) << log;
    PackageManager::activateMasterPackage(false);

    for (const NameCase& c : allNameCases()) {
        SCOPED_TRACE(shownName(c.name));
        // A package folder where the name, joined unchecked, leads below the
        // packages folder.
        const std::string folder = userFolder() + "packages/" + c.name + "/";
        // These three names would lead to the packages folder or the user folder itself, and
        // writing an info.xml there would overwrite the two "outside" files that are checked at
        // the end.
        const bool below = !c.name.empty() && c.name != "." && c.name != "..";
        // A name over 255 characters is more than common file systems take for one entry, so no
        // folder is attempted for it. Then made stays false and the loader is expected to give
        // null.
        const bool made = below && c.name.size() <= 255 && System::createDirectory(folder.c_str());
        if (made)
            putAt(folder + "info.xml", "<root friendlyName=\"named\"/>");
        testing::internal::CaptureStderr();
        PackageInfo* read = PackageManager::loadUserPackage(FixedSymbol(c.name));
        PackageInfo* copied = PackageManager::copyPackage(FixedSymbol("master"), FixedSymbol(c.name + "2"), "Copy");
        log = testing::internal::GetCapturedStderr();
        // Judged anew because the added 2 can change the verdict: the empty name, for one, becomes
        // the name 2. The suffix also keeps the copy apart from the folder just made.
        const bool copyPlain = PathNames::isPlainFileName(c.name + "2");
        // A record needs both a plain name and a folder. A folder that exists under a name that
        // isn't plain must still be refused.
        EXPECT_EQ(c.plain && made, read != nullptr) << log;
        if (read) {
            EXPECT_STREQ("named", read->friendlyName.c_str());
        }
        EXPECT_EQ(copyPlain, copied != nullptr) << log;
        // A refusal must leave a trace in the log, so that a player can find out why a package is
        // missing.
        if (!c.plain) {
            EXPECT_NE(std::string::npos, log.find("can't name a")) << log;
        }
    }
    // The copies hold the plain levels only; nothing was written beside
    // the user folder.
    EXPECT_EQ("a", readAll(userFolder() + "packages/cave2/levels/a.config.xml"));
    // Both files still hold the text from the start, so no copy was written through a name that
    // leads back to these folders.
    EXPECT_EQ("<root friendlyName=\"outside\"/>", readAll(userFolder() + "info.xml"));
    EXPECT_EQ("<root friendlyName=\"outside\"/>", readAll(userFolder() + "packages/info.xml"));
    Names home;
    // The parent of the user folder may hold the user folder and nothing else. A name that climbed
    // out and wrote one level up would show as an extra entry.
    System::listEntries(home, (userFolder() + "..").c_str(), true, true);
    std::sort(home.begin(), home.end());
    EXPECT_EQ((Names{".", "..", ".wings-of-kestrane"}), home);
}

// A built-in package file whose id can't name a sync folder is no package.
TEST_F(PackageManagerTest, BuiltInPackageIdsArePlainNames) {
    master();
    // The id is the file name less the twelve characters of ".package.xml". These three files thus
    // give the empty id, a single dot and "a b", none of which may name a package.
    put("data/Kestrane/packages/.package.xml", "<p friendlyName=\"empty id\"/>");
    put("data/Kestrane/packages/..package.xml", "<p friendlyName=\"dot\"/>");
    put("data/Kestrane/packages/a b.package.xml", "<p friendlyName=\"blank\"/>");
    testing::internal::CaptureStderr();
    PackageManager::loadAll();
    const std::string log = testing::internal::GetCapturedStderr();
    Names ids;
    for (const auto& entry : PackageManager::getPackages())
        ids.push_back(entry.first.c_str());
    EXPECT_EQ((Names{"master"}), ids);
    EXPECT_NE(std::string::npos, log.find("'a b' can't name a package")) << log;
    // The id is refused before its sync folder is made, so nothing is left behind on disk.
    EXPECT_FALSE(System::folderExists((userFolder() + "sync/a b").c_str()));
}

TEST_F(PackageManagerTest, LongLevelListsAreWrittenWhole) {
    std::string levels;
    std::vector<std::string> names;
    // Starting at 1000 gives all names the same length of nine characters, which makes the size of
    // the list easy to work out.
    for (int i = 0; i < 500; ++i) {
        names.push_back("level" + std::to_string(1000 + i));
        levels += (i ? "," : "") + names.back();
    }
    // 500 names of nine characters and 499 commas make 4999. The check keeps the test from losing
    // its point if someone shortens the names or the count.
    ASSERT_GT(levels.size(), 4095u);
    master(levels);
    PackageManager::loadAll();
    PackageManager::activateMasterPackage(false);
    PackageInfo* copy = PackageManager::copyPackage(FixedSymbol("master"), FixedSymbol("big"), "Big");
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(names, packageTexts(copy->levels));
    const std::string info = readAll(userFolder() + "packages/big/info.xml");
    // The search text includes the opening and the closing quote, so a list cut short or followed
    // by anything else isn't found.
    EXPECT_NE(std::string::npos, info.find("levels=\"" + levels + "\""));

    // Changes only the record in memory; saveInfo() must then write the long list again with the
    // new name at its end.
    copy->levels.push_back(FixedSymbol("one_more"));
    ASSERT_TRUE(copy->saveInfo());
    EXPECT_NE(std::string::npos, readAll(userFolder() + "packages/big/info.xml").find(levels + ",one_more\""));
}

// The empty name is kept where the list has it, the end too: a copy and its
// info saved and read again hold the same list (one ending in the empty
// name lost it, since a comma at the very end gives no piece).
TEST_F(PackageManagerTest, ALevelListRoundTripsWithEmptyNamesAnywhere) {
    struct Row {
        const char* written;
        Names levels;
    };
    // A comma ends a name rather than starting the next one. So "," holds one empty name, "a," is
    // the same as "a", and a list ending in the empty name needs one more comma: {"a", ""} is
    // written "a,,".
    const Row rows[] = {
        {"a,,", {"a", ""}}, {",", {""}}, {",,a", {"", "", "a"}}, {"a,,b", {"a", "", "b"}}, {"a,", {"a"}}, {"", {}},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.written);
        master(row.written);
        // Without clear() the master record of the row before would stay, since known ids aren't
        // read again, and the new file would go unnoticed.
        PackageManager::clear();
        PackageManager::loadAll();
        ASSERT_NE(nullptr, find("master"));
        EXPECT_EQ(row.levels, packageTexts(find("master")->levels));
        PackageManager::activateMasterPackage(false);
        // The copies of earlier rows are still in the user folder, so each row needs an id that
        // isn't taken.
        const std::string id = "copy" + std::to_string(n++);
        PackageInfo* copy = PackageManager::copyPackage(FixedSymbol("master"), FixedSymbol(id.c_str()), "Copy");
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(row.levels, packageTexts(copy->levels)) << "the copy";
        PackageManager::clear();
        PackageManager::loadAll();
        ASSERT_NE(nullptr, find(id.c_str()));
        EXPECT_EQ(row.levels, packageTexts(find(id.c_str())->levels)) << "the copy's info read again";
        // Set by hand so that saving doesn't depend on whom the info names as owner. The flag
        // belongs to the record and is worked out anew on the next load.
        find(id.c_str())->editable = true;
        ASSERT_TRUE(find(id.c_str())->saveInfo());
        PackageManager::clear();
        PackageManager::loadAll();
        EXPECT_EQ(row.levels, packageTexts(find(id.c_str())->levels)) << "saved and read again";
    }

    // The package fuzz target's finding: a user package's info whose list
    // ends in the empty name, saved by its owner and read again.
    const std::string finding =
        readAll(KestraneTest::fixturesDir() + "/fuzz-findings/package/info-levels-ending-in-empty-name.xml");
    // Stops here if the fixture can't be read, because the checks below would then say nothing
    // about the finding.
    ASSERT_FALSE(finding.empty());
    putAt(userFolder() + "packages/found/info.xml", finding);
    PackageManager::clear();
    PackageManager::loadAll();
    ASSERT_NE(nullptr, find("found"));
    EXPECT_EQ((Names{"a", ""}), packageTexts(find("found")->levels));
    find("found")->editable = true;
    ASSERT_TRUE(find("found")->saveInfo());
    const std::string saved = readAll(userFolder() + "packages/found/info.xml");
    PackageManager::clear();
    PackageManager::loadAll();
    EXPECT_EQ((Names{"a", ""}), packageTexts(find("found")->levels));
    find("found")->editable = true;
    ASSERT_TRUE(find("found")->saveInfo());
    // The first save may word the file differently from the fixture, but from then on reading and
    // saving must give the same bytes, so repeated saves can't make the list grow or shrink.
    EXPECT_EQ(saved, readAll(userFolder() + "packages/found/info.xml")) << "saved again alike";
}

TEST_F(PackageManagerTest, CreatedIdsArePlainFolderNames) {
    master();
    PackageManager::loadAll();
    PackageManager::activateMasterPackage(false);
    // Replacement works byte by byte. The two bytes of the second letter and the blank give three
    // underscores, the slash and the two dots three more, and the last blank one, which makes
    // J___D___e_x.
    System::setPersonaNameSource([] { return std::string("J\xC3\xB6 D/..e x"); });

    struct Case {
        const char* name;
        bool store;
        const char* prefix;
    } cases[] = {
        {"player name", false, "J___D___e_x"},
        {"store account", true, "-2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.store)
            startScriptedClient(0x0110000180000001ull);
        else
            SteamClient::shutdown();
        PackageInfo* created = PackageManager::createPackage("Created");
        ASSERT_NE(nullptr, created);
        // Copied into a string of its own, since the id is still needed after clear(), when the
        // created record is no longer used.
        const std::string id = created->id.c_str();
        // All 64 bits of the clock.
        const std::string prefix = std::string(c.prefix) + "_";
        // The prefix is followed by 16 hexadecimal digits, four bits each. The fixed width means
        // that leading zeros are written too.
        ASSERT_EQ(prefix.size() + 16, id.size()) << id;
        EXPECT_EQ(prefix, id.substr(0, prefix.size())) << id;
        EXPECT_EQ(std::string::npos, id.find_first_not_of("0123456789abcdef", prefix.size())) << id;
        EXPECT_TRUE(System::fileExists((userFolder() + "packages/" + id + "/info.xml").c_str()));

        // Edited in the editor, it is remembered in a list that reads back.
        PackageManager::setActivePackage(created, false);
        EXPECT_EQ(created, PackageManager::getLastEditedPackage());
        ASSERT_TRUE(PackageManager::savePackagesXml());
        PackageManager::clear();
        PackageManager::loadAll();
        EXPECT_NE(nullptr, find(id.c_str()));
        EXPECT_EQ(find(id.c_str()), PackageManager::getLastEditedPackage()) << packagesXml();
        // The p in front matters for these ids: an XML element name can't begin with a minus sign,
        // as the store account does. The blank after the id makes sure the whole name matches.
        EXPECT_NE(std::string::npos, packagesXml().find("<p" + id + " ")) << packagesXml();
        // The next round then starts with the master package active, as the first one did.
        PackageManager::activateMasterPackage(false);
    }
}

TEST_F(PackageManagerTest, ActivationRemembersPlayedAndEditedPackages) {
    master();
    userPackage("mine", "username=\"" + login() + "\" friendlyName=\"Mine\"");
    userPackage("theirs", "username=\"somebodyElse\"");
    // A set user means playing, and then a user package becomes the last active one. Without a
    // user the editor is in charge, and only a package the player may edit becomes the last edited
    // one. The master package is never the last edited, and it shows as last active in these rows
    // because that is the fallback.
    struct Case {
        const char* name;
        bool playing;
        const char* package;
        const char* lastActive;
        const char* lastEdited;  // "" for none
    } cases[] = {
        {"master while playing", true, "master", "master", ""},
        {"user package while playing", true, "theirs", "theirs", ""},
        {"own package in the editor", false, "mine", "master", "mine"},
        {"another's package in the editor", false, "theirs", "master", ""},
        {"master in the editor", false, "master", "master", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetManagers();
        // Made after resetManagers(), so it counts the loads of this round only.
        SaveEventCounter loads(SavegameManager::loadEvent());
        PackageManager::loadAll();
        SavegameManager::instance().user = c.playing ? FixedSymbol("player") : FixedSymbol();
        // The second pass activates the package that is already active, this time with a restart.
        // The remembered packages must be the same after both.
        for (bool restart : {false, true}) {
            PackageManager::setActivePackageById(FixedSymbol(c.package), restart);
            EXPECT_EQ(find(c.package), PackageManager::getActivePackage());
            EXPECT_EQ(find(c.lastActive), PackageManager::getLastActivePackage());
            EXPECT_EQ(*c.lastEdited ? find(c.lastEdited) : nullptr, PackageManager::getLastEditedPackage());
        }
        // Two activations, but one reset and one start of the game: switching packages without
        // asking for a restart must not start the game again.
        EXPECT_EQ(1u, GameStateManager::instance().resetCount());
        EXPECT_EQ(1u, GameStateManager::instance().startGameCount());
        // While playing, the savegame is loaded once over both activations. In the editor there is
        // no user whose savegame could be loaded.
        EXPECT_EQ(c.playing ? 1u : 0u, loads.count);
        EXPECT_EQ(std::string(c.package) == "master", PackageManager::isMasterPackageActive());
    }
}

// The master package never becomes the last played package: activated
// after another while playing, it leaves that one as the last active.
TEST_F(PackageManagerTest, TheMasterPackageLeavesTheLastPlayedPackageAlone) {
    master();
    userPackage("theirs", "username=\"somebodyElse\"");
    PackageManager::loadAll();
    SavegameManager::instance().user = FixedSymbol("player");
    PackageManager::setActivePackageById(FixedSymbol("theirs"), false);
    // Makes sure there is a played package to lose; otherwise the loop would only see the fallback
    // to the master package.
    ASSERT_EQ(find("theirs"), PackageManager::getLastActivePackage());
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "with restart" : "without restart");
        PackageManager::activateMasterPackage(restart);
        EXPECT_TRUE(PackageManager::isMasterPackageActive());
        EXPECT_EQ(find("theirs"), PackageManager::getLastActivePackage());
    }
    // The list on disk must agree with the memory, or the played package would be forgotten at the
    // next start.
    ASSERT_TRUE(PackageManager::savePackagesXml());
    EXPECT_NE(std::string::npos, packagesXml().find("lastActivePackage=\"theirs\"")) << packagesXml();
}

TEST_F(PackageManagerTest, LeavingAnEditablePackageSavesItsInfo) {
    master();
    userPackage("mine", "username=\"" + login() + "\" steamId=\"0\" friendlyName=\"Mine\" levels=\"a\"");
    userPackage("theirs", "username=\"somebodyElse\" levels=\"x\"");
    PackageManager::loadAll();
    // Started after loading on purpose: mine was judged by the login name alone, and the save
    // later writes account 7 in place of the 0 in the file.
    startScriptedClient(7);
    find("mine")->workshopId = 12345678901234ull;
    find("mine")->levels.push_back(FixedSymbol("b"));
    // This package is changed as well, but it belongs to somebody else, so the change must never
    // reach its file.
    find("theirs")->levels.push_back(FixedSymbol("y"));
    // Saving happens on leaving: the second call leaves mine and writes it, the third leaves
    // theirs and writes nothing.
    PackageManager::setActivePackageById(FixedSymbol("mine"), false);
    PackageManager::setActivePackageById(FixedSymbol("theirs"), false);
    PackageManager::activateMasterPackage(false);
    EXPECT_EQ("<root username=\"" + login() +
                  "\" steamId=\"7\" friendlyName=\"Mine\" levels=\"a,b\" workshopId=\"12345678901234\" />\n",
              readAll(userFolder() + "packages/mine/info.xml"));
    // The file still ends without a blank before the slash, as the fixture wrote it, while the
    // manager puts one there. So it wasn't even rewritten with the same content.
    EXPECT_EQ("<root username=\"somebodyElse\" levels=\"x\"/>", readAll(userFolder() + "packages/theirs/info.xml"));
}

TEST_F(PackageManagerTest, PackageListIsWrittenAsExpected) {
    master();
    userPackage("mine", "username=\"" + login() + "\" friendlyName=\"Mine\"");
    userPackage("theirs", "username=\"somebodyElse\"");
    PackageManager::loadAll();
    // The user is set for the first activation and cleared for the second, so that theirs counts
    // as played and mine as edited, and the two attributes of the list differ.
    SavegameManager::instance().user = FixedSymbol("player");
    PackageManager::setActivePackageById(FixedSymbol("theirs"), false);
    SavegameManager::instance().user = FixedSymbol();
    PackageManager::setActivePackageById(FixedSymbol("mine"), false);

    // The editor has the level cave of kind Menu open.
    StateMachine& machine = GameStateManager::instance().stateMachine();
    machine.registerState(new State("Menu.cave", false, nullptr));
    machine.changeState("Menu.cave");
    ASSERT_TRUE(PackageManager::savePackagesXml());
    // Only mine gets an element. There is no remembered level for theirs or master, and packages
    // without one are left out of the list.
    EXPECT_EQ("<root lastActivePackage=\"theirs\" lastEditedPackage=\"mine\">\n"
              "\t<pmine lastEditedLevelName=\"cave\" lastEditedLevelKind=\"Menu\" />\n"
              "</root>\n",
              packagesXml());
    // Saving also brings the record up to date, not just the file.
    EXPECT_STREQ("cave", find("mine")->lastEditedLevelName.c_str());

    // A state that isn't a level keeps the remembered level.
    machine.registerState(new State("splash", false, nullptr));
    machine.changeState("splash");
    ASSERT_TRUE(PackageManager::savePackagesXml());
    EXPECT_NE(std::string::npos, packagesXml().find("lastEditedLevelName=\"cave\""));
    // The first and the last place of the element are the same, so the second save replaced the
    // entry instead of adding another.
    EXPECT_EQ(packagesXml().find("<pmine"), packagesXml().rfind("<pmine"));
}

TEST_F(PackageManagerTest, UnreadablePackageListIsKeptAside) {
    master();
    // Breaks off inside an attribute value, so it is no well-formed XML and none of it can be
    // used, the half id included.
    const std::string damaged = "<root lastActivePackage=\"mas";
    putAt(userFolder() + "packages.xml", damaged);
    testing::internal::CaptureStderr();
    PackageManager::loadAll();
    PackageManager::activateMasterPackage(false);
    // Saving would overwrite the damaged file. The text must be moved aside by then, or whatever a
    // player could still rescue from it would be lost.
    ASSERT_TRUE(PackageManager::savePackagesXml());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("damaged file is kept as")) << err;
    EXPECT_EQ(damaged, readAll(userFolder() + "packages.xml.damaged"));
    // Nothing of the damaged list is taken over. The master package stands as the fallback, and
    // the attribute for the last edited package is left out because there is none.
    EXPECT_EQ("<root lastActivePackage=\"master\" />\n", packagesXml());
}

TEST_F(PackageManagerTest, ProgressResetsEmptyTheSyncFolder) {
    master();
    userPackage("u1", "friendlyName=\"U1\"");
    PackageManager::loadAll();
    PackageManager::activateMasterPackage(false);
    SaveEventCounter resets(SavegameManager::resetEvent());
    const std::string sync = userFolder() + "sync/";
    putAt(sync + "u1/user.player.xml", "progress");
    putAt(sync + "master/user.player.xml", "master progress");

    // An id without a package is refused, and neither the files of others nor the event counter
    // may change.
    EXPECT_FALSE(PackageManager::resetPackageProgress(FixedSymbol("notDownloadedYet")));
    EXPECT_EQ("progress", readAll(sync + "u1/user.player.xml"));
    EXPECT_EQ(0u, resets.count);

    EXPECT_TRUE(PackageManager::resetPackageProgress(FixedSymbol("u1")));
    EXPECT_FALSE(System::fileExists((sync + "u1/user.player.xml").c_str()));
    // Only the content goes. The folder was made when the package was loaded and has to stay for
    // later progress.
    EXPECT_TRUE(System::folderExists((sync + "u1").c_str()));
    EXPECT_EQ("master progress", readAll(sync + "master/user.player.xml"));
    // No event for u1, since it isn't the active package and the running game holds none of its
    // progress.
    EXPECT_EQ(0u, resets.count);

    EXPECT_TRUE(PackageManager::resetPackageProgress(FixedSymbol("master")));
    EXPECT_FALSE(System::fileExists((sync + "master/user.player.xml").c_str()));
    // The master package is active, so its reset must also tell the savegame side, which might
    // otherwise go on with the old progress.
    EXPECT_EQ(1u, resets.count);
}

} // namespace
} // namespace KestraneTest
