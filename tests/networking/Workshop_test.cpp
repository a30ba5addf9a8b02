// Publishing packages to the workshop and downloading subscribed ones: two
// users on the local store sharing one workshop folder, and the scripted
// store for what the store answers badly.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

#include "core/EventManager.h"
#include "core/gameManagement/GameDataFixture.h"
#include "networking/LocalStore.h"
#include "networking/ScriptedClient.h"
#include "networking/UgcSubscriptionManager.h"
#include "platform/System.h"
#include "ui/tulved/window/GwenManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using StoreLayer::ScriptedStore;
using Names = std::vector<std::string>;

// Counts the sends of a named global event.
struct EventCounter {
    // The counter registers its own address as the listener, so it must stay where it was made
    // until the destructor disconnects it. The lambda captures nothing and gets the object back
    // through self.
    explicit EventCounter(const char* name) : key(FixedSymbol(name)) {
        EventManager::instance().getEvent(key)->connect(this, [](void* self, void* payload) {
            static_cast<EventCounter*>(self)->sends++;
            static_cast<EventCounter*>(self)->lastPayload = payload;
        });
    }
    ~EventCounter() {
        // The lookup can yield null, and then there is no event to disconnect from.
        if (Event* event = EventManager::instance().findEvent(key))
            event->disconnect(this);
    }
    FixedSymbol key;
    int sends = 0;
    // Null before the first send and also after a send without a payload, so it says something
    // only together with sends.
    void* lastPayload = nullptr;
};

// Returns the entry names in archive order, which the check that folders come before their
// contents depends on. An archive that can't be opened gives an empty list, just like one without
// entries.
Names zipEntries(const std::string& path) {
    Names names;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return names;
    // The name libzip returns belongs to the archive; push_back copies it into a string, so the
    // list stays valid after zip_close.
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.push_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    zip_close(archive);
    return names;
}

// Sets access and modification time to the same whole second. Call it after the files are in
// place, since creating an entry in a folder moves the folder's own time forward again. The
// assertion leaves this helper on failure, not the calling test.
void setModificationTime(const std::string& path, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0)) << path;
}

class WorkshopTest : public GameDataFixture {
protected:
    void SetUp() override {
        GameDataFixture::SetUp();
        // A value inherited from the surrounding environment must not decide which store the tests
        // run on.
        unsetenv("KESTRANE_STORE");
        put("data/Kestrane/versionInfo.xml", "<root><versionNumber value=\"1.4\"/><buildNumber value=\"77\"/></root>");
        put("data/Kestrane/packages/master.package.xml",
            "<package friendlyName=\"Kestrane\" startKind=\"Menu\" startLevel=\"title\" levels=\"a\"/>");
    }
    void TearDown() override {
        // The client is shut down first, while HOME and the fixture's folders are still the ones
        // it was working with.
        SteamClient::shutdown();
        unsetenv("KESTRANE_WORKSHOP");
        // savedHome stays empty in a test that never calls becomeUser, and HOME is then not
        // touched here.
        if (!savedHome.empty())
            setenv("HOME", savedHome.c_str(), 1);
        GameDataFixture::TearDown();
    }

    // Makes the folder the HOME of the next steps (a second user).
    void becomeUser(const std::string& folder) {
        // Kept on the first switch and not overwritten by later ones, so going from A to B and
        // back to A still restores the HOME from before the test.
        if (savedHome.empty())
            savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        // The client and the package list are dropped before HOME changes, so nothing the previous
        // user had loaded is carried over. Packages have to be loaded and looked up again after a
        // switch.
        SteamClient::shutdown();
        PackageManager::clear();
        setenv("HOME", folder.c_str(), 1);
        System::setGameName("Kestrane", "Wings of Kestrane");
    }
    // Runs a fixed ten rounds instead of detecting quiet. Answers lead to further requests, such
    // as listing, details and download, and those are answered in later rounds; a longer chain may
    // need a higher count.
    static void pumpUntilQuiet() {
        // googletest allows one capturer per stream at a time, so a caller must end its own
        // capture of stdout before it pumps.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        for (int i = 0; i < 10; ++i)
            SteamClient::runCallbacks();
        testing::internal::GetCapturedStdout();
        lastErrors = testing::internal::GetCapturedStderr();
    }
    // Takes a plain function pointer returning void. A step whose result matters, such as
    // startPublishing, is captured by hand in the tests instead.
    static void quietly(void (*step)()) {
        testing::internal::CaptureStdout();
        step();
        testing::internal::GetCapturedStdout();
    }
    static std::string packages() { return userFolder() + "packages/"; }
    // The attributes are pasted into the root element as they are, so the caller supplies the
    // quoting. File names are relative to the package folder and may contain subfolders.
    static void userPackage(const std::string& id, const std::string& attributes,
                            const std::map<std::string, std::string>& files = {}) {
        putAt(packages() + id + "/info.xml", "<root " + attributes + "/>");
        for (const auto& [name, bytes] : files)
            putAt(packages() + id + "/" + name, bytes);
    }
    static PackageInfo* find(const char* id) { return PackageManager::findPackage(FixedSymbol(id)); }
    // The bytes of a package archive with these files.
    std::string archiveOf(const std::string& id, const std::map<std::string, std::string>& files) {
        const std::string folder = scratch.path() + "made/" + id + "/";
        // Files left by an earlier call with the same id would otherwise be packed too.
        System::removeDirectory(folder.c_str(), true);
        for (const auto& [name, bytes] : files)
            putAt(folder + name, bytes);
        // The archive lies beside the folder, not inside it, so it can't become part of what is
        // being zipped.
        const std::string archive = scratch.path() + "made/" + id + ".zip";
        EXPECT_TRUE(System::zipFolder(archive.c_str(), folder.c_str()));
        return readAll(archive);
    }

    // Holds the stderr of the latest pumpUntilQuiet; the next pump overwrites it, so it has to be
    // checked before pumping again. It is static because the pump is, and therefore outlives a
    // single test.
    static inline std::string lastErrors;
    std::string savedHome;
    TempDir scratch;
};

// ---- Two users on the local store ---------------------------------------------------

TEST_F(WorkshopTest, AUserPublishesAndAnotherDownloads) {
    TempDir shared, homeA, homeB;
    const std::string workshop = shared.path() + "workshop/";
    // Set before the first init and kept through the user switches, so both users' stores work on
    // the same workshop folder.
    setenv("KESTRANE_WORKSHOP", workshop.c_str(), 1);

    // ---- User A publishes three packages; the game data has no preview.
    becomeUser(homeA.path());
    const std::string me = "username=\"" + System::getUserName() + "\"";
    userPackage("cliffs", me + " friendlyName=\"Cliffs\" levels=\"a\"",
                {{"levels/a.objects.xml", "<root/>"}, {"levels/sub/x.txt", "x"}, {"project.stats.xml", "<s/>"}});
    userPackage("caves", me + " friendlyName=\"Caves\" levels=\"a\"", {{"levels/a.objects.xml", "<caves/>"}});
    userPackage("dunes", me + " friendlyName=\"Dunes\" levels=\"a\"", {{"levels/a.objects.xml", "<dunes/>"}});
    quietly(SteamClient::init);
    ASSERT_TRUE(SteamClient::isInitialized());
    const u32 accountA = SteamClient::getAccountId();
    PackageManager::loadAll();
    pumpUntilQuiet();

    EventCounter started("SteamPublishingStarted"), published("SteamPublished");
    PackageInfo* cliffs = find("cliffs");
    ASSERT_NE(nullptr, cliffs);
    ASSERT_TRUE(cliffs->editable);
    testing::internal::CaptureStdout();
    // True means that publishing got under way, not that it succeeded: the started event has been
    // sent by now, while the published event and the new id come with the callbacks pumped below.
    EXPECT_TRUE(SteamClient::startPublishing(cliffs));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, started.sends);
    EXPECT_EQ(nullptr, started.lastPayload);
    // The temporary archive is already removed when startPublishing returns, before any callback
    // has run.
    EXPECT_FALSE(System::fileExists((packages() + "cliffs.zip").c_str()));
    EXPECT_EQ(0, published.sends);
    pumpUntilQuiet();
    EXPECT_EQ(1, published.sends);
    const u64 cliffsId = cliffs->workshopId;
    ASSERT_NE(0u, cliffsId);
    const std::string info = readAll(packages() + "cliffs/info.xml");
    EXPECT_NE(std::string::npos, info.find("workshopId=\"" + std::to_string(cliffsId) + "\"")) << info;

    // The uploaded archive: entries relative to the package folder, each
    // folder before what it holds.
    const std::string item = workshop + std::to_string(cliffsId) + "/";
    const Names entries = zipEntries(item + "cliffs.zip");
    // The set compares which entries exist and ignores their order; the loop below checks the
    // order.
    EXPECT_EQ((std::set<std::string>{"info.xml", "levels/", "levels/a.objects.xml", "levels/sub/", "levels/sub/x.txt",
                                     "project.stats.xml"}),
              std::set<std::string>(entries.begin(), entries.end()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i];
        // Starting at size - 2 skips the slash that ends a folder entry. "levels/sub/" has 11
        // characters, so the search starts at index 9 and finds the slash at 6, giving the parent
        // "levels/". "levels/" itself yields npos and counts as top level.
        const std::size_t slash = name.rfind('/', name.size() - 2);
        if (slash == std::string::npos)
            continue;
        // A parent that is missing gives end(), whose distance is the number of entries. That is
        // larger than i, so the comparison fails for a missing folder as well as for a late one.
        const auto parent = std::find(entries.begin(), entries.end(), name.substr(0, slash + 1));
        EXPECT_LT(parent - entries.begin(), static_cast<std::ptrdiff_t>(i)) << name;
    }
    EXPECT_FALSE(System::fileExists((item + "workshopPreview.jpg").c_str()));

    // Publishing again updates the same item.
    putAt(packages() + "cliffs/levels/b.objects.xml", "<new/>");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SteamClient::startPublishing(cliffs));
    testing::internal::GetCapturedStdout();
    pumpUntilQuiet();
    // The counters run on from the first publish, so two means one more of each.
    EXPECT_EQ(2, started.sends);
    EXPECT_EQ(2, published.sends);
    EXPECT_EQ(cliffsId, cliffs->workshopId);
    const Names updated = zipEntries(item + "cliffs.zip");
    EXPECT_NE(updated.end(), std::find(updated.begin(), updated.end(), "levels/b.objects.xml"));

    for (const char* id : {"caves", "dunes"}) {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(SteamClient::startPublishing(find(id)));
        testing::internal::GetCapturedStdout();
        // Finishes one package before the next is started, so that its id is there to be checked.
        pumpUntilQuiet();
        EXPECT_NE(0u, find(id)->workshopId);
    }
    EXPECT_EQ(4, published.sends);
    std::vector<std::string> items;
    System::listFolders(items, workshop.c_str());
    // Entries with a leading dot are dropped, which leaves the item folders: three, although four
    // publishes were made.
    items.erase(std::remove_if(items.begin(), items.end(), [](const std::string& n) { return n[0] == '.'; }),
                items.end());
    EXPECT_EQ(3u, items.size());
    // The ids are copied out now because becomeUser clears the package list that find searches.
    const u64 cavesId = find("caves")->workshopId, dunesId = find("dunes")->workshopId;

    // ---- User B subscribes to all three; an older copy of one is on disk.
    becomeUser(homeB.path());
    userPackage("cliffs", "username=\"someoneElse\" friendlyName=\"Old\" levels=\"a\"", {{"levels/gone.txt", "old"}});
    // 1000 seconds after the epoch is far older than the item A has just published, which makes
    // this copy due for a download.
    setModificationTime(packages() + "cliffs", 1000);
    // Progress is kept outside the package folder, so replacing that folder would not remove it;
    // the update has to do so itself.
    putAt(userFolder() + "sync/cliffs/user.progress.xml", "<progress/>");
    quietly(SteamClient::init);
    ASSERT_TRUE(SteamClient::isInitialized());
    EXPECT_NE(accountA, SteamClient::getAccountId());
    // subscribe is called on the local store's own type. The cast also proves that this is the
    // store that was started.
    auto* local = dynamic_cast<StoreLayer::LocalStore*>(StoreLayer::backend());
    ASSERT_NE(nullptr, local);
    for (u64 id : {cliffsId, cavesId, dunesId})
        ASSERT_TRUE(local->subscribe(id));
    // The count belongs to a shared instance and already includes user A's refreshes, so
    // differences are compared: one from loadAll, and a second after the downloads.
    const u32 refreshesBefore = TUL::GwenManager::instance().counts.packageListRefreshes;
    PackageManager::loadAll();
    EXPECT_EQ(1u, TUL::GwenManager::instance().counts.packageListRefreshes - refreshesBefore);
    pumpUntilQuiet();
    // One rescan, after the last of the three.
    EXPECT_EQ(2u, TUL::GwenManager::instance().counts.packageListRefreshes - refreshesBefore);

    EXPECT_EQ("<root/>", readAll(packages() + "cliffs/levels/a.objects.xml"));
    EXPECT_EQ("<new/>", readAll(packages() + "cliffs/levels/b.objects.xml"));
    // The old folder is replaced, not merged with the archive's contents.
    EXPECT_FALSE(System::fileExists((packages() + "cliffs/levels/gone.txt").c_str()));
    EXPECT_NE(std::string::npos, readAll(packages() + "cliffs/info.xml").find("friendlyName=\"Cliffs\""));
    EXPECT_NE(std::string::npos, readAll(packages() + "caves/info.xml").find("friendlyName=\"Caves\""));
    EXPECT_EQ("<dunes/>", readAll(packages() + "dunes/levels/a.objects.xml"));
    // The updated package starts over; the rescan read the new ones.
    EXPECT_FALSE(System::fileExists((userFolder() + "sync/cliffs/user.progress.xml").c_str()));
    ASSERT_NE(nullptr, find("dunes"));
    EXPECT_STREQ("Dunes", find("dunes")->friendlyName.c_str());
    for (const char* archive : {"cliffs.zip", "caves.zip", "dunes.zip"})
        EXPECT_FALSE(System::fileExists((packages() + archive).c_str())) << archive;

    // ---- Back to A: the own items are not downloaded, only renamed.
    becomeUser(homeA.path());
    std::string renamed = readAll(packages() + "cliffs/info.xml");
    const std::size_t at = renamed.find("friendlyName=\"Cliffs\"");
    ASSERT_NE(std::string::npos, at) << renamed;
    // 21 is the length of friendlyName="Cliffs": 13 characters up to and including the equals
    // sign, then 8 for the quoted name. It has to change along with the name.
    putAt(packages() + "cliffs/info.xml", renamed.replace(at, 21, "friendlyName=\"Mine!\""));
    // This file is not in the uploaded archive, so it would vanish if the own item were downloaded
    // over the folder.
    putAt(packages() + "cliffs/local-only.txt", "kept");
    quietly(SteamClient::init);
    EXPECT_EQ(accountA, SteamClient::getAccountId());
    PackageManager::loadAll();
    ASSERT_NE(nullptr, find("cliffs"));
    // Before the pump the name comes from the edited info.xml; afterwards it is the item's title
    // again.
    EXPECT_STREQ("Mine!", find("cliffs")->friendlyName.c_str());
    pumpUntilQuiet();
    EXPECT_STREQ("Cliffs", find("cliffs")->friendlyName.c_str());
    EXPECT_EQ("kept", readAll(packages() + "cliffs/local-only.txt"));
}

// ---- The scripted store ---------------------------------------------------------------

class ScriptedWorkshopTest : public WorkshopTest {
protected:
    void SetUp() override {
        WorkshopTest::SetUp();
        script = startScriptedClient(0x0110000100000000ull + 42u);
        // Both lists start out empty, so what gets listed is what the test itself offers or
        // assigns.
        script->subscribed.publishedFileIds.clear();
        script->published.publishedFileIds.clear();
    }
    // A listed item whose download yields a package archive.
    void offer(u64 id, const std::string& fileName, const std::string& title, u32 updated = 1000) {
        // Registers the details under the item's id and the archive under its file handle, then
        // subscribes to the item. The order of the offers is the order in which the items are
        // listed.
        StoreLayer::FileDetailsResult details;
        details.result = StoreLayer::resultOk;
        details.publishedFileId = id;
        details.title = title;
        details.fileName = fileName;
        // Handle and id differ, so the recorded calls show which was used: item 1 is asked for
        // with "GetPublishedFileDetails 1" but downloaded with "UGCDownload 5001".
        details.file = id + 5000;
        details.timeUpdated = updated;
        script->details[id] = details;
        // Made under a name of the test's own: hostile names stay data.
        script->downloads[id + 5000] = {StoreLayer::resultOk, fileName,
                                        archiveOf("item" + std::to_string(id),
                                                  {{"info.xml", "<root friendlyName=\"packed\"/>"},
                                                         {"levels/a.objects.xml", "<" + std::to_string(id) + "/>"}})};
        script->subscribed.publishedFileIds.push_back(id);
    }
    // Lists the items and lets every answer arrive; the rescans counted.
    int refreshAndCountRescans() {
        // The count is not reset between calls, so the result is the difference. A result of 1
        // means that the items ended with a single common rescan.
        const TUL::u32 before = TUL::GwenManager::instance().counts.packageListRefreshes;
        EXPECT_TRUE(SteamClient::refreshWorkshopItems());
        pumpUntilQuiet();
        return static_cast<int>(TUL::GwenManager::instance().counts.packageListRefreshes - before);
    }
    ScriptedStore* script = nullptr;
};

TEST_F(ScriptedWorkshopTest, HostileItemFileNamesEndTheItemAndWriteNothingOutside) {
    // Stands in the user folder, outside the packages folder, to show that its content is left
    // alone.
    putAt(userFolder() + "Options.xml", "<options/>");
    const char* names[] = {"../../x.zip", "...zip", ".zip", "a.zi", "zip", "a/b.zip", ".hidden.zip",
                           "x.zip/..", "", "a b.zip", "..\\x.zip", "/abs.zip"};
    // The twelve bad names take the ids 1 to 12, so the good item becomes 13: its download is 5013
    // and its level file holds "<13/>".
    u64 id = 1;
    for (const char* name : names)
        offer(id++, name, "Hostile");
    offer(id, "fine.zip", "Fine");
    EXPECT_EQ(1, refreshAndCountRescans());
    // Only the good one was downloaded.
    EXPECT_EQ((Names{"UGCDownload " + std::to_string(id + 5000) + " 0"}), script->callsStartingWith("UGCDownload"));
    EXPECT_NE(std::string::npos, lastErrors.find("'../../x.zip', which can't name a package archive")) << lastErrors;
    EXPECT_EQ("<options/>", readAll(userFolder() + "Options.xml"));
    EXPECT_EQ("<13/>", readAll(packages() + "fine/levels/a.objects.xml"));
    // Nothing beside the user folder in HOME, nothing but the one package
    // in the packages folder.
    Names inHome, inPackages;
    // The dot entries are listed as well, which is why they appear in the expected lists.
    System::listEntries(inHome, home->path().c_str(), true, true);
    System::listEntries(inPackages, packages().c_str(), true, true);
    std::sort(inHome.begin(), inHome.end());
    std::sort(inPackages.begin(), inPackages.end());
    EXPECT_EQ((Names{".", "..", ".wings-of-kestrane"}), inHome);
    EXPECT_EQ((Names{".", "..", "fine"}), inPackages);
    EXPECT_TRUE(SteamClient::workshopItemDone().listenerCount() > 0);
}

TEST_F(ScriptedWorkshopTest, AFailingItemStillLetsTheRescanCome) {
    offer(1, "one.zip", "One");
    offer(2, "two.zip", "Two");
    offer(3, "three.zip", "Three");
    offer(4, "four.zip", "Four");
    // The first three items fail at successive stages: details, download and unpacking. The rescan
    // must wait for item 4 and still come exactly once.
    script->details[1].result = StoreLayer::resultFail;  // no details
    script->downloads[2 + 5000].result = StoreLayer::resultFail;  // the download fails
    script->downloads[3 + 5000].bytes = "not an archive";  // can't be unpacked
    EXPECT_EQ(1, refreshAndCountRescans());
    EXPECT_EQ("<4/>", readAll(packages() + "four/levels/a.objects.xml"));
    // A failed unpacking leaves neither a package folder nor the downloaded archive behind.
    EXPECT_FALSE(System::folderExists((packages() + "three").c_str()));
    EXPECT_FALSE(System::fileExists((packages() + "three.zip").c_str()));

    // Requests the store refuses end their items too.
    script->calls.clear();
    script->subscribed.publishedFileIds = {7, 8};
    script->refused = {"GetPublishedFileDetails"};
    EXPECT_EQ(1, refreshAndCountRescans());
    // Assigning replaces the earlier refusal, so the details of item 9 are answered and its
    // download is the step that gets refused.
    script->refused = {"UGCDownload"};
    offer(9, "nine.zip", "Nine");
    script->subscribed.publishedFileIds = {9};
    EXPECT_EQ(1, refreshAndCountRescans());
    // The refused request is recorded too. The calls were cleared after the first refresh, so its
    // downloads don't count here.
    EXPECT_EQ(1u, script->callsStartingWith("UGCDownload").size());
}

TEST_F(ScriptedWorkshopTest, WhichItemsAreDownloaded) {
    // Both subscribed and published: handled once.
    offer(1, "both.zip", "Both");
    script->published.publishedFileIds = {1};
    // On disk and newer than the item: not downloaded, but done.
    offer(2, "current.zip", "Current", 1'000'000);
    userPackage("current", "friendlyName=\"Current\"", {{"levels/a.objects.xml", "<mine/>"}});
    // Set after userPackage, as writing the files would renew the folder's time. The item dates
    // from 1,000,000: a folder at 2,000,000 or at the same second is kept, one at 500,000 is
    // replaced.
    setModificationTime(packages() + "current", 2'000'000);
    // On disk and exactly as new as the item: not downloaded either.
    offer(4, "same.zip", "Same", 1'000'000);
    userPackage("same", "friendlyName=\"Same\"", {{"levels/a.objects.xml", "<mine/>"}});
    setModificationTime(packages() + "same", 1'000'000);
    // On disk and older: downloaded.
    offer(3, "stale.zip", "Stale", 1'000'000);
    userPackage("stale", "friendlyName=\"Stale\"", {{"levels/a.objects.xml", "<old/>"}});
    setModificationTime(packages() + "stale", 500'000);
    EXPECT_EQ(1, refreshAndCountRescans());
    // The space after the id keeps the prefix from matching longer ids such as 10.
    EXPECT_EQ(1u, script->callsStartingWith("GetPublishedFileDetails 1 ").size());
    // Details are requested in the order of the offers, 1, 2, 4, 3, and once for item 1 although
    // both lists name it.
    EXPECT_EQ((Names{"GetPublishedFileDetails 1 0", "GetPublishedFileDetails 2 0", "GetPublishedFileDetails 4 0",
                     "GetPublishedFileDetails 3 0"}),
              script->callsStartingWith("GetPublishedFileDetails"));
    EXPECT_EQ((Names{"UGCDownload 5001 0", "UGCDownload 5003 0"}), script->callsStartingWith("UGCDownload"));
    EXPECT_EQ("<mine/>", readAll(packages() + "current/levels/a.objects.xml"));
    EXPECT_EQ("<mine/>", readAll(packages() + "same/levels/a.objects.xml"));
    EXPECT_EQ("<3/>", readAll(packages() + "stale/levels/a.objects.xml"));
    // The packed info.xml says "packed"; the name found after the download is the item's title.
    EXPECT_NE(std::string::npos, readAll(packages() + "stale/info.xml").find("friendlyName=\"Stale\""));
}

TEST_F(ScriptedWorkshopTest, ANewListingReplacesTheOutstandingOne) {
    offer(1, "first.zip", "First");
    script->subscribed.publishedFileIds = {1};
    // No callbacks run between the two refreshes, so the first listing is still unanswered when
    // the second is requested.
    EXPECT_TRUE(SteamClient::refreshWorkshopItems());
    offer(2, "second.zip", "Second");
    script->subscribed.publishedFileIds = {2};
    EXPECT_TRUE(SteamClient::refreshWorkshopItems());
    pumpUntilQuiet();
    EXPECT_EQ((Names{"GetPublishedFileDetails 2 0"}), script->callsStartingWith("GetPublishedFileDetails"));
    EXPECT_FALSE(System::folderExists((packages() + "first").c_str()));
}

TEST_F(ScriptedWorkshopTest, ShutdownWithItemsInHandCallsNothingAfterwards) {
    offer(1, "one.zip", "One");
    EXPECT_TRUE(SteamClient::refreshWorkshopItems());
    testing::internal::CaptureStdout();
    // A single round delivers the listing and no more, which leaves the request for the details
    // open when the client shuts down.
    SteamClient::runCallbacks();  // the listing: details requested
    testing::internal::GetCapturedStdout();
    SteamClient::shutdown();
    // An answer that still reached the old listeners would turn up in these rounds and could start
    // the download.
    for (int i = 0; i < 3; ++i)
        SteamClient::runCallbacks();
    EXPECT_FALSE(System::folderExists((packages() + "one").c_str()));
}

// Publishing against the scripted store: failures keep the package's id.
class ScriptedPublishTest : public ScriptedWorkshopTest {
protected:
    void SetUp() override {
        ScriptedWorkshopTest::SetUp();
        userPackage("mine", "username=\"" + System::getUserName() + "\" friendlyName=\"Mine\" levels=\"a\"",
                    {{"levels/a.objects.xml", "<a/>"}});
        quietly(PackageManager::loadAll);
        pumpUntilQuiet();
        package = find("mine");
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests use
        // package without checking it.
        ASSERT_NE(nullptr, package);
        // Loading the packages may already have made calls to the store; the tests count those
        // made by publishing.
        script->calls.clear();
    }
    // Returns startPublishing's immediate answer, then pumps. A failure that arrives as a later
    // answer therefore still gives true, while a step refused on the spot gives false.
    bool publish() {
        testing::internal::CaptureStdout();
        const bool made = SteamClient::startPublishing(package);
        testing::internal::GetCapturedStdout();
        pumpUntilQuiet();
        return made;
    }
    PackageInfo* package = nullptr;
};

TEST_F(ScriptedPublishTest, AFailedPublishKeepsTheOldId) {
    EventCounter published("SteamPublished");
    // An id of 0 leads to a new item and a nonzero one, here 55, to an update of that item. A
    // failed share ends the attempt before either call is made.
    struct Case {
        const char* name;
        u64 startId;
        i32 share, publish, update;
        std::size_t publishCalls, updateCalls;
    } cases[] = {
        {"share fails", 0, StoreLayer::resultFail, StoreLayer::resultOk, StoreLayer::resultOk, 0, 0},
        {"publish fails", 0, StoreLayer::resultOk, StoreLayer::resultAccessDenied, StoreLayer::resultOk, 1, 0},
        {"update fails", 55, StoreLayer::resultOk, StoreLayer::resultOk, StoreLayer::resultFail, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        package->workshopId = c.startId;
        const std::string before = readAll(packages() + "mine/info.xml");
        script->calls.clear();
        script->shareResult = c.share;
        // Even a failing publish answer carries the id 999, which must not find its way into the
        // package or its info.xml.
        script->publishResult = {c.publish, 999};
        script->updateResult = c.update;
        EXPECT_TRUE(publish());
        EXPECT_EQ(c.publishCalls, script->callsStartingWith("PublishWorkshopFile mine.zip workshopPreview.jpg Mine").size());
        EXPECT_EQ(c.updateCalls, script->callsStartingWith("CommitPublishedFileUpdate").size());
        EXPECT_EQ(c.startId, package->workshopId);
        EXPECT_EQ(before, readAll(packages() + "mine/info.xml"));
        EXPECT_TRUE(script->openedPages.empty());
        EXPECT_EQ(0, published.sends);
        EXPECT_FALSE(System::fileExists((packages() + "mine.zip").c_str()));
        EXPECT_NE(std::string::npos, lastErrors.find("Workshop: ")) << lastErrors;
    }

    // And the sound path for comparison: the new id, its page, the event.
    package->workshopId = 0;
    script->shareResult = StoreLayer::resultOk;
    // The largest 64-bit value shows that the id stays unsigned and whole in memory, in info.xml
    // and in the page's address; taken as signed it would read -1.
    script->publishResult = {StoreLayer::resultOk, 18446744073709551615ull};
    EXPECT_TRUE(publish());
    EXPECT_EQ(18446744073709551615ull, package->workshopId);
    EXPECT_EQ(1, published.sends);
    ASSERT_EQ(1u, script->openedPages.size());
    EXPECT_EQ(std::string(StoreLayer::communityHost) + "/sharedfiles/filedetails/?id=18446744073709551615",
              script->openedPages[0]);
    EXPECT_NE(std::string::npos,
              readAll(packages() + "mine/info.xml").find("workshopId=\"18446744073709551615\""));
}

TEST_F(ScriptedPublishTest, UploadsInChunksAndStopsAtARefusal) {
    // An archive a few chunks long, and a preview in the game data.
    // Bytes that don't compress, so the archive spans several chunks.
    std::minstd_rand random(7);
    std::string big;
    // The generator's sequence is fixed by the standard and its seed is constant, so the same 5000
    // bytes are made on each run.
    for (int i = 0; i < 5000; ++i)
        big += static_cast<char>(random());
    putAt(packages() + "mine/levels/big.bin", big);
    put("data/Kestrane/textures/interface/workshopPreview.jpg", std::string(1500, 'p'));
    EXPECT_TRUE(publish());
    // Indexing adds an empty string when the name is absent, so the assertion below also catches
    // an archive that was never uploaded.
    const std::string archive = script->remoteFiles["mine.zip"];
    ASSERT_FALSE(archive.empty());
    EXPECT_EQ(std::string(1500, 'p'), script->remoteFiles["workshopPreview.jpg"]);
    const Names chunks = script->callsStartingWith("FileWriteStreamWriteChunk");
    ASSERT_GE(chunks.size(), 4u);
    // Chunks hold up to 1024 bytes. The 1500 bytes of the preview split into 1024 and 476, and
    // since 476 comes last, the preview is uploaded after the archive.
    EXPECT_EQ("FileWriteStreamWriteChunk 1024", chunks[0]);
    EXPECT_EQ("FileWriteStreamWriteChunk 476", chunks.back());

    struct Case {
        const char* refused;
        bool published;
    } cases[] = {
        {"FileWriteStreamOpen", false},
        {"FileWriteStreamWriteChunk", false},
        {"FileWriteStreamClose", false},
        {"FileShare", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        script->refused = {c.refused};
        script->calls.clear();
        // These steps are refused while startPublishing is still running, so it reports false
        // itself, and the temporary archive must be gone all the same.
        EXPECT_EQ(c.published, publish());
        EXPECT_EQ(0u, script->callsStartingWith("PublishWorkshopFile").size());
        EXPECT_FALSE(System::fileExists((packages() + "mine.zip").c_str()));
    }
    // A refused preview does not stop the publishing.
    for (const char* refused : {"FileWriteStreamOpen workshopPreview.jpg", "FileWriteStreamClose workshopPreview.jpg"}) {
        SCOPED_TRACE(refused);
        // Naming the file along with the call limits the refusal to the preview's stream, so the
        // archive still goes up. The id is put back to 0 so that a new item is published instead
        // of an update.
        script->refused = {refused};
        script->calls.clear();
        package->workshopId = 0;
        EXPECT_TRUE(publish());
        EXPECT_EQ(1u, script->callsStartingWith("PublishWorkshopFile").size());
    }
}

TEST_F(ScriptedPublishTest, NothingIsUploadedWithoutAnArchive) {
    // The package folder went away after the packages were read.
    System::removeDirectory((packages() + "mine").c_str(), true);
    EventCounter published("SteamPublished");
    // The package is still in the list although its folder is gone, so publishing ends while the
    // archive is being made, before the store is asked for anything.
    EXPECT_FALSE(publish());
    // The prefix covers opening, writing and closing a stream alike.
    EXPECT_TRUE(script->callsStartingWith("FileWriteStream").empty());
    EXPECT_TRUE(script->callsStartingWith("FileShare").empty());
    EXPECT_FALSE(System::fileExists((packages() + "mine.zip").c_str()));
    EXPECT_EQ(0, published.sends);
    EXPECT_EQ(0u, package->workshopId);
}

} // namespace
} // namespace KestraneTest
