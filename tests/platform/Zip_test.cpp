/*
 * Packs folders and files into zip archives and unpacks archives into folders, on the real file
 * system. The tests build their input with System::zipFolder, by hand through libzip, or from
 * fixtures, and then compare exact folder listings and file bytes. Unpacking puts the content into
 * a folder named after the archive, so p.zip unpacked into d ends up as d/p. The recurring rule is
 * all or nothing: d/p holds either the complete old copy or the complete new one, and no helper
 * folders remain beside it. Temporary folders belong to a single test or loop pass, so no files
 * are shared between cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zip.h>

#include "platform/System.h"
#include "support/FileFaults.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace System = TUL::System;
using KestraneTest::readAll;
using KestraneTest::TempDir;
using KestraneTest::writeAll;

namespace {

// Entry names of an archive, in archive order.
std::vector<std::string> entryNames(const std::string& archivePath) {
    // An archive that can't be opened gives an empty list, just like one without entries. A test
    // that has to tell the two apart must open the archive itself.
    std::vector<std::string> names;
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
    if (!archive) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.push_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    // zip_get_name returns memory that belongs to the archive. The names have been copied into
    // strings by now, so the archive can be closed; zip_discard does that without writing
    // anything.
    zip_discard(archive);
    return names;
}

// Writes an archive with exactly these entries, in this order; a name
// ending in "/" is a folder entry. Entries are stored uncompressed so a
// test can find and damage their bytes.
void makeArchive(const std::string& archivePath, const std::vector<std::pair<std::string, std::string>>& entries) {
    // A failed ASSERT returns from this helper only, not from the calling test, which then goes on
    // with an incomplete archive or none.
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(nullptr, archive);
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_RAW), 0) << name;
            continue;
        }
        // The last argument 0 means libzip neither copies nor frees the buffer. The strings in
        // entries must therefore stay alive until zip_close has read them, which holds because the
        // caller's list outlives this call.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        ASSERT_NE(nullptr, source);
        // Once this succeeds the archive owns the source, so there is no zip_source_free here.
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << name;
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // Until here the entries are only queued. zip_close reads the buffers and writes the file, so
    // errors in writing show up at this point.
    ASSERT_EQ(0, zip_close(archive));
}

// Lists files and folders together, including ".", ".." and other names that start with a dot.
// Tests compare the whole list, so a leftover hidden folder makes them fail. Sorting removes the
// dependence on directory order and puts the dot names first.
std::vector<std::string> zipEntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    System::listEntries(names, folder.c_str(), true, true);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Zip, PackingAndUnpackingKeepEntriesOrderAndBytes) {
    TempDir dir;
    const std::string package = dir.file("package/");
    // createDirectory also makes missing parents, here the package folder itself.
    ASSERT_TRUE(System::createDirectory((package + "levels").c_str()));
    ASSERT_TRUE(System::createDirectory((package + "empty").c_str()));
    writeAll(package + "info.xml", "<info/>");
    writeAll(package + "levels/x.xml", "<level name=\"x\"/>");
    writeAll(package + "levels/blank.txt", "");

    const std::string archive = dir.file("p.zip");
    ASSERT_TRUE(System::zipFolder(archive.c_str(), package.c_str()));
    const std::vector<std::string> names = entryNames(archive);
    // The five are levels/, its two files, empty/ and info.xml. The packed folder itself gets no
    // entry.
    ASSERT_EQ(5u, names.size()) << testing::PrintToString(names);
    // Each folder entry before what it holds; sub-folders before the files
    // of their parent.
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    // A name that isn't found gives 5, the end of the list, so a missing name on the left side
    // fails its comparison. The check of names.back() covers info.xml.
    EXPECT_LT(at("levels/"), at("levels/x.xml"));
    EXPECT_LT(at("levels/"), at("levels/blank.txt"));
    EXPECT_LT(at("levels/x.xml"), at("info.xml"));
    EXPECT_LT(at("empty/"), at("info.xml"));
    EXPECT_EQ("info.xml", names.back());

    // The destination doesn't exist yet; extractZip creates it. The folder inside it takes its
    // name from p.zip, not from the packed folder, so package/info.xml comes back as d/p/info.xml.
    const std::string destination = dir.file("d/");
    ASSERT_TRUE(System::extractZip(archive.c_str(), destination.c_str()));
    EXPECT_EQ("<info/>", readAll(destination + "p/info.xml"));
    EXPECT_EQ("<level name=\"x\"/>", readAll(destination + "p/levels/x.xml"));
    // A zero-length file stays a file, an empty folder a folder.
    EXPECT_TRUE(System::fileExists((destination + "p/levels/blank.txt").c_str()));
    // Checked both ways because an entry without bytes could be mistaken for a folder.
    EXPECT_FALSE(System::folderExists((destination + "p/levels/blank.txt").c_str()));
    EXPECT_TRUE(System::folderExists((destination + "p/empty").c_str()));
    // No temporary folders stay next to the target.
    EXPECT_EQ((std::vector<std::string>{".", "..", "p"}), zipEntriesOf(destination));
}

// With one sub-folder and one file the complete order is determined and can be compared as a list.
// The larger package above leaves the order of siblings such as levels/ and empty/ open, so it
// only compares positions.
TEST(Zip, PackingExactEntryOrder) {
    TempDir dir;
    const std::string package = dir.file("package/");
    ASSERT_TRUE(System::createDirectory((package + "levels").c_str()));
    writeAll(package + "info.xml", "i");
    writeAll(package + "levels/x.xml", "x");
    ASSERT_TRUE(System::zipFolder(dir.file("p.zip").c_str(), package.c_str()));
    EXPECT_EQ((std::vector<std::string>{"levels/", "levels/x.xml", "info.xml"}), entryNames(dir.file("p.zip")));
}

TEST(Zip, PackingReplacesAnExistingArchive) {
    TempDir dir;
    // The old archive holds a file and a folder entry, to show that packing starts afresh and
    // doesn't add to what is there.
    makeArchive(dir.file("p.zip"), {{"old.txt", "old"}, {"older/", ""}});
    writeAll(dir.file("single.xml"), "one file");
    // A single file can be packed too. Its entry is the bare file name, without the path that led
    // to it.
    ASSERT_TRUE(System::zipFolder(dir.file("p.zip").c_str(), dir.file("single.xml").c_str()));
    EXPECT_EQ((std::vector<std::string>{"single.xml"}), entryNames(dir.file("p.zip")));
}

TEST(Zip, PackingReportsAnArchiveThatCantBeWritten) {
    TempDir dir;
    writeAll(dir.file("f.txt"), "x");
    // The archive's parent folder doesn't exist. Packing must fail and not create it.
    EXPECT_FALSE(System::zipFolder(dir.file("missing/p.zip").c_str(), dir.file("f.txt").c_str()));
    EXPECT_FALSE(System::fileExists(dir.file("missing").c_str()));
    // Nothing to pack.
    EXPECT_FALSE(System::zipFolder(dir.file("q.zip").c_str(), dir.file("none.txt").c_str()));
    // A pack without a source must not leave an empty archive behind that looks like a valid
    // result.
    EXPECT_FALSE(System::fileExists(dir.file("q.zip").c_str()));
}

// An empty folder is content too: it packs into a valid archive without
// entries that replaces an older one, and unpacks into an empty folder.
TEST(Zip, AnEmptyFolderPacksIntoAValidEmptyArchive) {
    TempDir dir;
    ASSERT_TRUE(System::createDirectory(dir.file("empty").c_str()));
    // By default libzip writes no file when an archive without entries is closed, so an empty
    // folder needs its own handling. The older archive shows that its content doesn't survive in
    // that case.
    makeArchive(dir.file("p.zip"), {{"old.txt", "old"}});
    ASSERT_TRUE(System::zipFolder(dir.file("p.zip").c_str(), dir.file("empty/").c_str()));
    int error = 0;
    // Opened directly because entryNames would return an empty list for a broken file as well.
    // ZIP_CHECKCONS adds libzip's stricter consistency checks.
    zip_t* archive = zip_open(dir.file("p.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(nullptr, archive) << "libzip error " << error;
    EXPECT_EQ(0, zip_get_num_entries(archive, 0));
    zip_discard(archive);
    ASSERT_TRUE(System::extractZip(dir.file("p.zip").c_str(), dir.file("d").c_str()));
    EXPECT_EQ((std::vector<std::string>{".", ".."}), zipEntriesOf(dir.file("d/p")));
}

// Archives that unpack to far more than a level package holds: too many
// entries, or a small archive of highly compressible entries. Nothing is
// written, the old copy stays and the log says which limit.
TEST(Zip, ArchivesBeyondTheUnpackLimitsWriteNothing) {
    // One mebibyte of zeros, which deflate shrinks to a tiny fraction, so the archive stays small
    // while its unpacked size grows.
    const std::string zeros(1024 * 1024, '\0');
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* logged;
    };
    std::vector<Case> cases;
    cases.push_back({"entries", {}, "entries, more than 4096"});
    // 4097 empty entries are one more than the limit of 4096, and without any bytes the size limit
    // can't be what refuses them.
    for (int i = 0; i < 4097; ++i) cases.back().entries.emplace_back("e" + std::to_string(i), "");
    cases.push_back({"size", {}, "unpacks to more than 67108864 bytes"});
    // 65 entries of 1048576 bytes make 68157440, above the limit of 67108864. 64 entries would be
    // exactly the limit, and 65 is far below the entry limit.
    for (int i = 0; i < 65; ++i) cases.back().entries.emplace_back("z" + std::to_string(i), zeros);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(System::createDirectory(dir.file("d/p").c_str()));
        writeAll(dir.file("d/p/keep.xml"), "player's copy");
        int error = 0;
        // Not built with makeArchive, which stores entries uncompressed. Here libzip's default
        // compression is wanted, so that the size case is a small file with a large content.
        zip_t* archive = zip_open(dir.file("p.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(nullptr, archive);
        for (const auto& [name, content] : c.entries) {
            zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
            ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW), 0);
        }
        ASSERT_EQ(0, zip_close(archive));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(System::extractZip(dir.file("p.zip").c_str(), dir.file("d").c_str()));
        const std::string err = testing::internal::GetCapturedStderr();
        // Both cases fail with the same return value. Only the log text proves that the intended
        // limit stopped the unpack.
        EXPECT_NE(std::string::npos, err.find(c.logged)) << err;
        EXPECT_EQ((std::vector<std::string>{".", "..", "keep.xml"}), zipEntriesOf(dir.file("d/p")));
        // The listing of the destination shows that no half-filled temporary folder stays beside
        // p.
        EXPECT_EQ((std::vector<std::string>{".", "..", "p"}), zipEntriesOf(dir.file("d")));
    }
}

TEST(Zip, AnArchiveWithItsOwnTopFolderLandsInTheSamePlace) {
    TempDir dir;
    // The top folder has the archive's own name, so it is not nested again: p/info.xml goes to
    // d/p/info.xml, not to d/p/p/info.xml.
    makeArchive(dir.file("p.zip"), {{"p/", ""}, {"p/levels/", ""}, {"p/levels/x.xml", "x"}, {"p/info.xml", "i"}});
    ASSERT_TRUE(System::extractZip(dir.file("p.zip").c_str(), dir.file("d").c_str()));
    EXPECT_EQ("x", readAll(dir.file("d/p/levels/x.xml")));
    EXPECT_EQ("i", readAll(dir.file("d/p/info.xml")));
    EXPECT_EQ((std::vector<std::string>{".", "..", "p"}), zipEntriesOf(dir.file("d")));
}

TEST(Zip, UnpackingReplacesTheOldCopyCompletely) {
    TempDir dir;
    // The old copy has a folder that the new archive lacks. Unpacking over it file by file would
    // leave stale/old.xml in place, which the exact listing below rules out.
    ASSERT_TRUE(System::createDirectory(dir.file("d/p/stale").c_str()));
    writeAll(dir.file("d/p/stale/old.xml"), "old");
    writeAll(dir.file("d/p/info.xml"), "old info");
    makeArchive(dir.file("p.zip"), {{"info.xml", "new info"}});
    ASSERT_TRUE(System::extractZip(dir.file("p.zip").c_str(), dir.file("d/").c_str()));
    EXPECT_EQ((std::vector<std::string>{".", "..", "info.xml"}), zipEntriesOf(dir.file("d/p")));
    EXPECT_EQ("new info", readAll(dir.file("d/p/info.xml")));
    EXPECT_EQ((std::vector<std::string>{".", "..", "p"}), zipEntriesOf(dir.file("d")));
}

TEST(Zip, AnInstallKilledAtAnyRenameLeavesTheOldOrTheNewCopyWhole) {
    // With the one-step swap, and where the file system has none.
    for (const bool swapInOneStep : {true, false}) {
        // The number of renames isn't fixed here. The loop kills one step later on each pass and
        // ends with the first pass whose child finishes.
        for (int killedAt = 1;; ++killedAt) {
            SCOPED_TRACE(testing::Message() << (swapInOneStep ? "swapped" : "renamed") << ", killed before rename "
                                            << killedAt);
            TempDir dir;
            ASSERT_TRUE(System::createDirectory(dir.file("d/p/levels").c_str()));
            writeAll(dir.file("d/p/info.xml"), "old info");
            writeAll(dir.file("d/p/levels/a.xml"), "old level");
            makeArchive(dir.file("p.zip"), {{"info.xml", "new info"}, {"levels/", ""}, {"levels/b.xml", "new level"}});

            // The kill ends a whole process, so the unpack runs in a child while the parent
            // survives to inspect the files. The injected faults exist in the child only.
            const pid_t child = ::fork();
            ASSERT_NE(-1, child);
            if (child == 0) {
                KestraneTest::FileFaults faults;
                // The exchange of two folders fails with EINVAL, as on a file system without it.
                // The unpack must then still succeed with plain renames.
                if (!swapInOneStep)
                    faults.failExchange(EINVAL);
                // The 3 differs from both exit codes used below, 0 for a finished unpack and 1 for
                // a failed one, so the parent can tell a kill from either.
                faults.dieBeforeRenameOrSwap(killedAt, 3);
                KestraneTest::dropOutput();
                // The child leaves through _exit, which runs no destructors or exit handlers. Its
                // copy of dir therefore doesn't touch the folder the parent is about to read.
                const bool unpacked = System::extractZip(dir.file("p.zip").c_str(), dir.file("d").c_str());
                ::_exit(unpacked ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(child, ::waitpid(child, &status, 0));
            ASSERT_TRUE(WIFEXITED(status));
            const int code = WEXITSTATUS(status);
            ASSERT_NE(1, code) << "the unpack failed";

            // The next start finishes what the kill cut short.
            testing::internal::CaptureStdout();
            // Also called when the child finished. It must then change nothing, so the same checks
            // hold for all passes.
            System::finishInterruptedUnpacks(dir.file("d/").c_str());
            testing::internal::GetCapturedStdout();
            EXPECT_EQ((std::vector<std::string>{".", "..", "p"}), zipEntriesOf(dir.file("d")));
            const std::string info = readAll(dir.file("d/p/info.xml"));
            // info.xml decides which copy is expected, and levels must match it: only a.xml with
            // the old one, only b.xml with the new one. A mixture of both fails.
            if (info == "old info") {
                EXPECT_EQ("old level", readAll(dir.file("d/p/levels/a.xml")));
                EXPECT_EQ((std::vector<std::string>{".", "..", "a.xml"}), zipEntriesOf(dir.file("d/p/levels")));
            } else {
                EXPECT_EQ("new info", info);
                EXPECT_EQ((std::vector<std::string>{".", "..", "b.xml"}), zipEntriesOf(dir.file("d/p/levels")));
            }
            if (code == 0) {
                EXPECT_EQ("new info", info) << "a finished unpack brings the new copy";
                break;
            }
            // Stops a loop that would otherwise run forever if the child kept dying.
            ASSERT_LT(killedAt, 10) << "the unpack never finished";
        }
    }
}

TEST(Zip, TheStartAfterAKilledInstallBringsBackTheOldCopyAndRemovesLeftovers) {
    TempDir dir;
    // q's old copy was set aside and its new one never came; p's new copy
    // is in place and its old one was still to go; an unpack never ended.
    const std::pair<const char*, const char*> files[] = {{".kestrane-old-q", "q"},
                                                         {".kestrane-old-p", "old p"},
                                                         {"p", "new p"},
                                                         {".kestrane-unpack-x1Y2z3", "half"},
                                                         {".hidden", "not ours"}};
    for (const auto& [folder, info] : files) {
        ASSERT_TRUE(System::createDirectory(dir.file(std::string("d/") + folder).c_str()));
        writeAll(dir.file(std::string("d/") + folder + "/info.xml"), info);
    }
    testing::internal::CaptureStdout();
    // The three are q brought back, p's old copy removed and the unfinished unpack removed. The
    // finished p and .hidden don't count.
    EXPECT_EQ(3u, System::finishInterruptedUnpacks(dir.file("d").c_str()));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("brought '" + dir.file("d/q") + "' back")) << out;
    EXPECT_EQ((std::vector<std::string>{".", "..", ".hidden", "p", "q"}), zipEntriesOf(dir.file("d")));
    EXPECT_EQ("q", readAll(dir.file("d/q/info.xml")));
    EXPECT_EQ("new p", readAll(dir.file("d/p/info.xml")));
    // A second run finds nothing left to do, so repeating the clean-up at each start does no harm.
    EXPECT_EQ(0u, System::finishInterruptedUnpacks(dir.file("d").c_str()));
}

TEST(Zip, HostileArchivesWriteNothingAndKeepTheOldCopy) {
    const std::vector<std::vector<std::pair<std::string, std::string>>> hostile = {
        {{"fine.txt", "ok"}, {"../x", "escaped"}},
        {{"fine.txt", "ok"}, {"/abs", "escaped"}},
        {{"fine.txt", "ok"}, {"a/../../b", "escaped"}},
        {{"fine.txt", "ok"}, {"a\\..\\..\\b", "escaped"}},
        {{"fine.txt", "ok"}, {"./x", "odd"}},
        {{"fine.txt", "ok"}, {"a//b", "odd"}},
        {{"fine.txt", "ok"}, {"..", "odd"}},
        {{"fine.txt", "ok"}, {"../", ""}},
        // With its own top folder, every entry must lie inside it.
        {{"p/", ""}, {"p/fine.txt", "ok"}, {"x", "beside the target"}},
    };
    // Nearly all of these archives begin with a valid entry and the refused name comes last. Had
    // names been checked only while writing, fine.txt would already be on disk by then.
    for (size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE("archive " + std::to_string(i) + ": " + hostile[i].back().first);
        TempDir dir;
        // The sandbox: only the folder "d" may change.
        ASSERT_TRUE(System::createDirectory(dir.file("sandbox/d/p").c_str()));
        writeAll(dir.file("sandbox/d/p/keep.xml"), "player's copy");
        const std::string archive = dir.file("sandbox/p.zip");
        makeArchive(archive, hostile[i]);

        EXPECT_FALSE(System::extractZip(archive.c_str(), dir.file("sandbox/d/").c_str()));
        EXPECT_EQ("player's copy", readAll(dir.file("sandbox/d/p/keep.xml")));
        // The listings go outwards from the target to the temporary folder itself, so a file that
        // landed one or more levels too high is found. With d/p as base, for example, ../x would
        // appear in d.
        EXPECT_EQ((std::vector<std::string>{".", "..", "keep.xml"}), zipEntriesOf(dir.file("sandbox/d/p")));
        EXPECT_EQ((std::vector<std::string>{".", "..", "p"}), zipEntriesOf(dir.file("sandbox/d")));
        EXPECT_EQ((std::vector<std::string>{".", "..", "d", "p.zip"}), zipEntriesOf(dir.file("sandbox")));
        EXPECT_EQ((std::vector<std::string>{".", "..", "sandbox"}), zipEntriesOf(dir.path()));
    }
}

TEST(Zip, ADamagedEntryFailsTheUnpackAndKeepsTheOldCopy) {
    TempDir dir;
    ASSERT_TRUE(System::createDirectory(dir.file("d/p").c_str()));
    writeAll(dir.file("d/p/keep.xml"), "player's copy");
    const std::string archive = dir.file("p.zip");
    const std::string payload = "PAYLOAD-0123456789-PAYLOAD";
    // The first entry is intact, so the unpack can fail only at the second. The good file must not
    // reach d/p either.
    makeArchive(archive, {{"first.xml", "fine"}, {"second.xml", payload}});
    // Damage the stored bytes so the entry's checksum no longer matches.
    std::string bytes = readAll(archive);
    size_t at = bytes.find(payload);
    ASSERT_NE(std::string::npos, at);
    // Offset 10 is the digit 2 in the payload, and flipping one bit turns 0x32 into 0x12. The
    // length stays the same, so the archive still opens and the error shows only when the entry is
    // read.
    bytes[at + 10] ^= 0x20;
    writeAll(archive, bytes);

    EXPECT_FALSE(System::extractZip(archive.c_str(), dir.file("d").c_str()));
    EXPECT_EQ((std::vector<std::string>{".", "..", "keep.xml"}), zipEntriesOf(dir.file("d/p")));
    EXPECT_EQ("player's copy", readAll(dir.file("d/p/keep.xml")));
    EXPECT_EQ((std::vector<std::string>{".", "..", "p"}), zipEntriesOf(dir.file("d")));
}

TEST(Zip, UnpackingRefusesWhatIsNoArchiveOrHasNoName) {
    TempDir dir;
    writeAll(dir.file("broken.zip"), "this is not a zip archive");
    EXPECT_FALSE(System::extractZip(dir.file("broken.zip").c_str(), dir.file("d").c_str()));
    EXPECT_FALSE(System::extractZip(dir.file("missing.zip").c_str(), dir.file("d").c_str()));

    // An archive whose name leaves nothing (or a dot) would unpack over the
    // destination itself.
    makeArchive(dir.file(".zip"), {{"a.txt", "a"}});
    // Without the ending, .zip leaves an empty name and ..zip leaves a single dot. Both would make
    // d itself the folder to replace.
    makeArchive(dir.file("..zip"), {{"a.txt", "a"}});
    ASSERT_TRUE(System::createDirectory(dir.file("d").c_str()));
    writeAll(dir.file("d/keep"), "k");
    EXPECT_FALSE(System::extractZip(dir.file(".zip").c_str(), dir.file("d").c_str()));
    EXPECT_FALSE(System::extractZip(dir.file("..zip").c_str(), dir.file("d").c_str()));
    // The exact listing shows that keep wasn't replaced and that a.txt wasn't put beside it.
    EXPECT_EQ((std::vector<std::string>{".", "..", "keep"}), zipEntriesOf(dir.file("d")));
}

TEST(Zip, ALinkInTheTargetsPlaceIsReplacedWithoutTouchingItsTarget) {
    TempDir dir;
    ASSERT_TRUE(System::createDirectory(dir.file("elsewhere").c_str()));
    writeAll(dir.file("elsewhere/keep.xml"), "keep");
    ASSERT_TRUE(System::createDirectory(dir.file("d").c_str()));
    // d/p is a link to a folder with content, so following it would place the new files in
    // elsewhere, or delete what is there.
    ASSERT_EQ(0, ::symlink(dir.file("elsewhere").c_str(), dir.file("d/p").c_str()));
    makeArchive(dir.file("p.zip"), {{"info.xml", "new"}});

    ASSERT_TRUE(System::extractZip(dir.file("p.zip").c_str(), dir.file("d").c_str()));
    EXPECT_EQ("new", readAll(dir.file("d/p/info.xml")));
    // Reading d/p/info.xml would succeed through the link as well. Only this listing proves that
    // the link was replaced and not followed.
    EXPECT_EQ((std::vector<std::string>{".", "..", "keep.xml"}), zipEntriesOf(dir.file("elsewhere")));
}

// The archive fixtures (also the fuzz seeds): a package with its own top
// folder unpacks into place; one whose entry climbs out is refused whole.
TEST(Zip, FixtureArchivesUnpackOrAreRefused) {
    const std::string fixtures = (KestraneTest::fixturesDir() + "/zip/");
    TempDir dir;
    ASSERT_TRUE(System::extractZip((fixtures + "package.zip").c_str(), dir.file("d").c_str()));
    EXPECT_EQ("<root>\n\t<node name=\"crate\" />\n</root>\n", readAll(dir.file("d/package/levels/meadow.xml")));
    // The folder package inside the archive matches the archive's name, so it isn't doubled to
    // d/package/package.
    EXPECT_EQ((std::vector<std::string>{".", "..", "info.xml", "levels"}), zipEntriesOf(dir.file("d/package")));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(System::extractZip((fixtures + "escape.zip").c_str(), dir.file("d").c_str()));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("unsafe entry name '../outside.txt'"));
    // The refused archive leaves no d/escape, and the package unpacked before it is still there.
    EXPECT_EQ((std::vector<std::string>{".", "..", "package"}), zipEntriesOf(dir.file("d")));
    EXPECT_EQ((std::vector<std::string>{".", "..", "d"}), zipEntriesOf(dir.path()));
}
