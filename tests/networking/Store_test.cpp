// The remote files the store backends write: each stream collects its own
// file until it is closed, and a closed or unknown stream takes nothing.
// The local store's list of subscriptions, damaged or unreadable.
#include <gtest/gtest.h>
#include <cerrno>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/gameManagement/GameDataFixture.h"
#include "networking/LocalStore.h"
#include "networking/ScriptedStore.h"
#include "networking/UgcSubscriptionManager.h"
#include "platform/System.h"
#include "support/FileFaults.h"
#include "support/HostileNames.h"
#include "utils/PathNames.h"

namespace KestraneTest {
namespace {

using namespace TUL;

class StoreTest : public GameDataFixture {};

TEST_F(StoreTest, EachWriteStreamKeepsItsOwnFileUntilItIsClosed) {
    using Make = std::unique_ptr<StoreLayer::Backend> (*)();
    // What the backend holds under the name once its stream is closed.
    using Remote = std::string (*)(StoreLayer::Backend&, const std::string&);
    struct Case {
        const char* backend;
        Make make;
        Remote remote;
    };
    const Case cases[] = {
        {"local", []() -> std::unique_ptr<StoreLayer::Backend> { return std::make_unique<StoreLayer::LocalStore>(); },
         [](StoreLayer::Backend& store, const std::string& name) {
             const std::string path = static_cast<StoreLayer::LocalStore&>(store).storeFolder() + "remote/" + name;
             return System::fileExists(path.c_str()) ? readAll(path) : std::string("(none)");
         }},
        {"scripted",
         []() -> std::unique_ptr<StoreLayer::Backend> { return std::make_unique<StoreLayer::ScriptedStore>(); },
         [](StoreLayer::Backend& store, const std::string& name) {
             const auto& files = static_cast<StoreLayer::ScriptedStore&>(store).remoteFiles;
             const auto it = files.find(name);
             return it == files.end() ? std::string("(none)") : it->second;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backend);
        std::unique_ptr<StoreLayer::Backend> store = c.make();
        ASSERT_TRUE(store->start());
        const StoreLayer::StreamHandle first = store->fileWriteStreamOpen("first.bin");
        const StoreLayer::StreamHandle second = store->fileWriteStreamOpen("second.bin");
        ASSERT_NE(first, StoreLayer::invalidStream);
        ASSERT_NE(second, StoreLayer::invalidStream);
        EXPECT_NE(first, second);
        EXPECT_TRUE(store->fileWriteStreamWriteChunk(first, "ab", 2));
        EXPECT_TRUE(store->fileWriteStreamWriteChunk(second, "xyz", 3));
        EXPECT_TRUE(store->fileWriteStreamWriteChunk(first, "cd", 2));
        EXPECT_FALSE(store->fileWriteStreamWriteChunk(second, "x", -1));
        EXPECT_TRUE(store->fileWriteStreamClose(first));
        EXPECT_EQ(c.remote(*store, "first.bin"), "abcd");
        EXPECT_EQ(c.remote(*store, "second.bin"), "(none)");

        // A closed stream takes nothing more, and its handle is never given
        // to a new stream.
        EXPECT_FALSE(store->fileWriteStreamWriteChunk(first, "ef", 2));
        EXPECT_FALSE(store->fileWriteStreamClose(first));
        const StoreLayer::StreamHandle third = store->fileWriteStreamOpen("third.bin");
        EXPECT_NE(third, first);
        EXPECT_NE(third, second);
        EXPECT_FALSE(store->fileWriteStreamWriteChunk(third + 100, "gh", 2));
        EXPECT_TRUE(store->fileWriteStreamWriteChunk(third, "gh", 2));

        EXPECT_TRUE(store->fileWriteStreamClose(second));
        EXPECT_TRUE(store->fileWriteStreamClose(third));
        EXPECT_EQ(c.remote(*store, "first.bin"), "abcd");
        EXPECT_EQ(c.remote(*store, "second.bin"), "xyz");
        EXPECT_EQ(c.remote(*store, "third.bin"), "gh");
        store->stop();
    }
}

TEST_F(StoreTest, ADamagedSubscriptionListIsKeptAsideAndOneThatCantBeReadStays) {
    StoreLayer::LocalStore store;
    ASSERT_TRUE(store.start());
    const std::string path = store.storeFolder() + "subscriptions.xml";
    ASSERT_TRUE(store.subscribe(7));
    const std::string listed = readAll(path);

    // Cut short: the items it held are not lost to the next subscription.
    const std::string damaged = "<subscriptions>\n\t<item id=\"7\" />\n\t<item id=\"8\"";
    writeAll(path, damaged);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(store.subscribe(9));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find(path + ".damaged")) << err;
    EXPECT_EQ(damaged, readAll(path + ".damaged"));
    EXPECT_EQ("<subscriptions>\n\t<item id=\"9\" />\n</subscriptions>\n", readAll(path));

    // Unreadable: it stays as it is and the subscription is refused.
    writeAll(path, listed);
    {
        FileFaults faults;
        faults.failOpen(path, EACCES);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(store.subscribe(11));
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(listed, readAll(path));
    EXPECT_EQ(damaged, readAll(path + ".damaged"));
}

// Remote file names and workshop archive names come from other users: the
// local store writes a remote file and the workshop takes an archive only
// under a plain file name.
TEST_F(StoreTest, EveryNameOfTheTableAsRemoteFileAndArchive) {
    // Started as the store, so its answers are delivered.
    auto owned = std::make_unique<StoreLayer::LocalStore>();
    StoreLayer::LocalStore& store = *owned;
    StoreLayer::install(std::move(owned));
    ASSERT_TRUE(StoreLayer::start());
    const std::string remote = store.storeFolder() + "remote/";
    for (const NameCase& c : allNameCases()) {
        SCOPED_TRACE(shownName(c.name));
        const StoreLayer::StreamHandle stream = store.fileWriteStreamOpen(c.name.c_str());
        EXPECT_EQ(c.plain, stream != StoreLayer::invalidStream);
        if (stream != StoreLayer::invalidStream) {
            EXPECT_TRUE(store.fileWriteStreamWriteChunk(stream, "x", 1));
            EXPECT_TRUE(store.fileWriteStreamClose(stream));
        }
        EXPECT_EQ(PathNames::isPlainFileName(c.name + ".zip") && c.plain,
                  UgcSubscriptionManager::isPackageArchiveName(c.name + ".zip"));
    }
    // Only the plain ones were written, each in the remote folder.
    std::vector<std::string> written;
    System::listFiles(written, remote.c_str());
    std::sort(written.begin(), written.end());
    std::vector<std::string> expected;
    for (const NameCase& c : plainNames())
        expected.push_back(c.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, written);

    // An item's file name read from the shared workshop folder (another
    // user's item.xml) is looked at only when it is plain: the size of a
    // file elsewhere is never told.
    u64 id = 1000;
    for (const NameCase& c : allNameCases()) {
        SCOPED_TRACE(shownName(c.name));
        const std::string folder = store.workshopFolder() + std::to_string(++id) + "/";
        putAt(folder + "item.xml", "<item owner=\"7\" fileName=\"" + c.name + "\" />");
        if (c.name.find('/') == std::string::npos && c.name.size() <= 255 && !c.name.empty() && c.name != "." &&
            c.name != "..")
            putAt(folder + c.name, "12345");
        StoreLayer::CallResult<StoreLayer::FileDetailsResult> details;
        i32 size = -1;
        details.set(store.getPublishedFileDetails(id, 0),
                    [&size](const StoreLayer::FileDetailsResult& r) { size = r.fileSize; });
        StoreLayer::runCallbacks();
        EXPECT_EQ(c.plain ? 5 : 0, size);
    }
    StoreLayer::shutdown();
}

} // namespace
} // namespace KestraneTest
