#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "platform/System.h"
#include "support/FileFaults.h"
#include "support/TempDir.h"

namespace System = TUL::System;
using KestraneTest::FileFaults;
using KestraneTest::readAll;
using KestraneTest::TempDir;
using KestraneTest::writeAll;

namespace {

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    System::listEntries(names, folder.c_str(), true, true);
    return sorted(names);
}

bool isLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

TEST(FileSystem, WriteReplacesAtomicallyAndRefusesNothingToWrite) {
    TempDir dir;
    const std::string path = dir.file("Options.xml");

    EXPECT_FALSE(System::writeFile(path.c_str(), "x", 0));
    EXPECT_FALSE(System::writeFile(path.c_str(), nullptr, 4));
    EXPECT_FALSE(System::fileExists(path.c_str()));

    ASSERT_TRUE(System::writeFile(path.c_str(), "first version", 13));
    ASSERT_TRUE(System::writeFile(path.c_str(), "second", 6));
    EXPECT_EQ("second", readAll(path));
    // Nothing to write leaves the file as it was.
    EXPECT_FALSE(System::writeFile(path.c_str(), "", 0));
    EXPECT_EQ("second", readAll(path));
    // No temporary file stays behind.
    EXPECT_EQ((std::vector<std::string>{".", "..", "Options.xml"}), entriesOf(dir.path()));
}

TEST(FileSystem, FailedWritesReportFalseAndLeaveNoTraces) {
    TempDir dir;
    // Into a folder that doesn't exist.
    EXPECT_FALSE(System::writeFile(dir.file("missing/file.xml").c_str(), "data", 4));
    // Over a folder: the rename fails, the folder and its content stay.
    ASSERT_TRUE(System::createDirectory(dir.file("taken").c_str()));
    writeAll(dir.file("taken/inside"), "kept");
    EXPECT_FALSE(System::writeFile(dir.file("taken").c_str(), "data", 4));
    EXPECT_EQ("kept", readAll(dir.file("taken/inside")));
    EXPECT_EQ((std::vector<std::string>{".", "..", "taken"}), entriesOf(dir.path()));
}

TEST(FileSystem, WriteKeepsTheModeOfTheFileItReplaces) {
    TempDir dir;
    const std::string path = dir.file("script.sh");
    writeAll(path, "old");
    ASSERT_EQ(0, ::chmod(path.c_str(), 0750));
    ASSERT_TRUE(System::writeFile(path.c_str(), "new", 3));
    struct stat st;
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(0750u, st.st_mode & 07777);
}

TEST(FileSystem, AFileThatCantBeReadIsNeverReplaced) {
    TempDir dir;
    const std::string path = dir.file("user.uo.xml");
    writeAll(path, "the player's records");
    writeAll(dir.file("source"), "new bytes");
    {
        // What a file of mode 000 gives a user who isn't root.
        FileFaults faults;
        faults.failOpen(path, EACCES);
        EXPECT_TRUE(System::existsUnreadable(path.c_str()));
        errno = 0;
        EXPECT_FALSE(System::writeFile(path.c_str(), "new", 3));
        EXPECT_EQ(EACCES, errno);
        EXPECT_FALSE(System::copyFile(path.c_str(), dir.file("source").c_str()));
        char* data = nullptr;
        TUL::i32 size = 0;
        errno = 0;
        EXPECT_FALSE(System::readFile(path.c_str(), data, size));
        EXPECT_EQ(EACCES, errno);
    }
    EXPECT_EQ("the player's records", readAll(path));
    EXPECT_FALSE(System::existsUnreadable(path.c_str()));
    EXPECT_FALSE(System::existsUnreadable(dir.file("missing").c_str()));
    EXPECT_EQ((std::vector<std::string>{".", "..", "source", "user.uo.xml"}), entriesOf(dir.path()));

    // The same with the file's own mode, where the system shows it.
    if (KestraneTest::runningAsRoot())
        return;  // root reads any file: the faults above stand in for it
    ASSERT_EQ(0, ::chmod(path.c_str(), 0));
    EXPECT_FALSE(System::writeFile(path.c_str(), "new", 3));
    EXPECT_FALSE(System::copyFile(path.c_str(), dir.file("source").c_str()));
    ASSERT_EQ(0, ::chmod(path.c_str(), 0600));
    EXPECT_EQ("the player's records", readAll(path));
}

TEST(FileSystem, AFailedFlushOfTheFolderAfterTheRenameIsReported) {
    TempDir dir;
    const std::string path = dir.file("Options.xml");
    FileFaults faults;
    faults.failFolderSync(EIO);
    errno = 0;
    EXPECT_FALSE(System::writeFile(path.c_str(), "data", 4));
    EXPECT_EQ(EIO, errno);
    EXPECT_FALSE(System::copyFile(dir.file("copy").c_str(), path.c_str()));
    // A file system that can't flush folders at all has nothing to report.
    faults.failFolderSync(EINVAL);
    EXPECT_TRUE(System::writeFile(path.c_str(), "more", 4));
    EXPECT_EQ("more", readAll(path));
}

// A group whose commit fails part-way (at any of its renames or swaps, on
// a file system that swaps two names in one step and on one that can't)
// puts back what the steps before had replaced: every old file as it was,
// the group's new file gone, no temporary file left, and the failure names
// the file and says the old files are kept.
TEST(FileSystem, AGroupWhoseCommitFailsPartWayKeepsEveryOldFile) {
    for (const bool swaps : {true, false}) {
        SCOPED_TRACE(swaps ? "with swaps" : "without swaps");
        for (int failAt = 1;; ++failAt) {
            SCOPED_TRACE(failAt);
            ASSERT_LT(failAt, 20) << "the commit never succeeded";
            TempDir dir;
            writeAll(dir.file("a.xml"), "old a");
            writeAll(dir.file("b.xml"), "old b");
            FileFaults faults;
            if (!swaps) faults.failExchange(EINVAL);
            System::beginFileGroup();
            ASSERT_TRUE(System::writeFile(dir.file("a.xml").c_str(), "new a", 5));
            ASSERT_TRUE(System::writeFile(dir.file("c.xml").c_str(), "new c", 5));
            ASSERT_TRUE(System::writeFile(dir.file("b.xml").c_str(), "new b", 5));
            faults.failRenameOrSwap(failAt, EIO);
            if (System::commitFileGroup()) {
                EXPECT_GT(failAt, 3) << "every file took a step";
                EXPECT_EQ("new a", readAll(dir.file("a.xml")));
                EXPECT_EQ("new b", readAll(dir.file("b.xml")));
                EXPECT_EQ("new c", readAll(dir.file("c.xml")));
                EXPECT_EQ((std::vector<std::string>{".", "..", "a.xml", "b.xml", "c.xml"}), entriesOf(dir.path()));
                break;
            }
            EXPECT_EQ("old a", readAll(dir.file("a.xml")));
            EXPECT_EQ("old b", readAll(dir.file("b.xml")));
            EXPECT_EQ((std::vector<std::string>{".", "..", "a.xml", "b.xml"}), entriesOf(dir.path()));
            std::string path, reason;
            bool kept = false;
            System::fileGroupFailure(path, reason, &kept);
            EXPECT_TRUE(path == dir.file("a.xml") || path == dir.file("b.xml") || path == dir.file("c.xml")) << path;
            EXPECT_EQ(std::strerror(EIO), reason);
            EXPECT_TRUE(kept);
        }
    }
}

TEST(FileSystem, AReadTellsAMissingFileFromOneThatFailedToRead) {
    TempDir dir;
    const std::string path = dir.file("user.a.sync.xml");
    char* data = nullptr;
    TUL::i32 size = 0;
    errno = 0;
    EXPECT_FALSE(System::readFile(path.c_str(), data, size));
    EXPECT_EQ(ENOENT, errno);
    writeAll(path, "<root />");
    FileFaults faults;
    faults.failRead(path, EIO);
    errno = 0;
    EXPECT_FALSE(System::readFile(path.c_str(), data, size));
    EXPECT_EQ(EIO, errno);
    EXPECT_EQ(nullptr, data);
    // The fault was once: the next read gets the bytes.
    ASSERT_TRUE(System::readFile(path.c_str(), data, size));
    EXPECT_EQ("<root />", std::string(data, static_cast<size_t>(size)));
    delete[] data;
}

TEST(FileSystem, TheTemporaryFilesOfKilledWritesAreRemovedAndNoOthers) {
    TempDir dir;
    const std::string path = dir.file("user.uo.xml");
    writeAll(path, "saved before");
    // A write killed just before its rename, in a process of its own.
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        FileFaults faults;
        faults.dieBeforeRenameOrSwap(1, 0);
        System::writeFile(path.c_str(), "never complete", 14);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status)) << "the write went past its rename";
    EXPECT_EQ("saved before", readAll(path));
    std::vector<std::string> names = entriesOf(dir.path());
    ASSERT_EQ(4u, names.size());
    const std::string left = names[2];
    EXPECT_TRUE(System::isTemporaryFileName(left.c_str())) << left;

    // A write of a running process (the first process is always there),
    // and names that only look alike.
    for (const char* name : {".~kestrane-1-7.tmp", ".~kestrane-x-1.tmp", ".~kestrane-12-3.tmp.bak", "a.tmp"})
        writeAll(dir.file(name), "other");
    EXPECT_FALSE(System::isTemporaryFileName(".~kestrane-x-1.tmp"));
    EXPECT_FALSE(System::isTemporaryFileName("user.uo.xml"));

    EXPECT_EQ(1u, System::removeStaleTemporaryFiles(dir.path().c_str()));
    EXPECT_EQ((std::vector<std::string>{".", "..", ".~kestrane-1-7.tmp", ".~kestrane-12-3.tmp.bak",
                                        ".~kestrane-x-1.tmp", "a.tmp", "user.uo.xml"}),
              entriesOf(dir.path()));
    EXPECT_EQ("saved before", readAll(path));
}

TEST(FileSystem, ReadGivesTheBytesWithATrailingZero) {
    TempDir dir;
    char* data = reinterpret_cast<char*>(1);
    TUL::i32 size = 99;

    writeAll(dir.file("empty"), "");
    ASSERT_TRUE(System::readFile(dir.file("empty").c_str(), data, size));
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(0, size);
    EXPECT_EQ(0, data[0]);
    delete[] data;

    const std::string bytes("a\0b\xff", 4);
    writeAll(dir.file("binary"), bytes);
    ASSERT_TRUE(System::readFile(dir.file("binary").c_str(), data, size));
    EXPECT_EQ(4, size);
    EXPECT_EQ(bytes, std::string(data, 4));
    EXPECT_EQ(0, data[4]);
    delete[] data;

    for (const std::string& bad : {dir.file("missing"), dir.path()}) {
        data = reinterpret_cast<char*>(1);
        size = 99;
        EXPECT_FALSE(System::readFile(bad.c_str(), data, size)) << bad;
        EXPECT_EQ(nullptr, data);
        EXPECT_EQ(0, size);
    }
}

TEST(FileSystem, AppendCreatesAndExtends) {
    TempDir dir;
    const std::string path = dir.file("Tulvar.log");
    EXPECT_FALSE(System::appendFile(path.c_str(), "x", 0));
    EXPECT_FALSE(System::fileExists(path.c_str()));
    ASSERT_TRUE(System::appendFile(path.c_str(), "one\n", 4));
    ASSERT_TRUE(System::appendFile(path.c_str(), "two\n", 4));
    EXPECT_EQ("one\ntwo\n", readAll(path));
    EXPECT_FALSE(System::appendFile(dir.file("missing/x").c_str(), "x", 1));
}

TEST(FileSystem, CopyLeavesExactlyTheSourceBytes) {
    TempDir dir;
    writeAll(dir.file("source"), "short");
    writeAll(dir.file("target"), "a much longer old content");
    ASSERT_TRUE(System::copyFile(dir.file("target").c_str(), dir.file("source").c_str()));
    EXPECT_EQ("short", readAll(dir.file("target")));

    ASSERT_TRUE(System::copyFile(dir.file("new").c_str(), dir.file("source").c_str()));
    EXPECT_EQ("short", readAll(dir.file("new")));

    writeAll(dir.file("empty"), "");
    ASSERT_TRUE(System::copyFile(dir.file("new").c_str(), dir.file("empty").c_str()));
    EXPECT_EQ("", readAll(dir.file("new")));
    EXPECT_TRUE(System::fileExists(dir.file("new").c_str()));

    EXPECT_FALSE(System::copyFile(dir.file("other").c_str(), dir.file("missing").c_str()));
    EXPECT_FALSE(System::fileExists(dir.file("other").c_str()));
    EXPECT_FALSE(System::copyFile(dir.file("missing/x").c_str(), dir.file("source").c_str()));
}

TEST(FileSystem, ExistenceTests) {
    TempDir dir;
    writeAll(dir.file("file"), "x");
    EXPECT_TRUE(System::fileExists(dir.file("file").c_str()));
    EXPECT_TRUE(System::fileExists(dir.path().c_str()));
    EXPECT_FALSE(System::fileExists(dir.file("none").c_str()));
    EXPECT_FALSE(System::fileExists(nullptr));

    EXPECT_TRUE(System::folderExists(dir.path().c_str()));
    EXPECT_FALSE(System::folderExists(dir.file("file").c_str()));
    EXPECT_FALSE(System::folderExists(""));
    EXPECT_FALSE(System::folderExists(nullptr));
}

TEST(FileSystem, ListingsClassifyThroughLinksAndFilterByName) {
    TempDir dir;
    const std::string root = dir.file("pack");
    ASSERT_TRUE(System::createDirectory((root + "/levels").c_str()));
    ASSERT_TRUE(System::createDirectory((root + "/textures").c_str()));
    writeAll(root + "/info.xml", "i");
    writeAll(root + "/notes.txt", "n");
    ASSERT_EQ(0, ::symlink((root + "/levels").c_str(), (root + "/levelLink").c_str()));
    ASSERT_EQ(0, ::symlink((root + "/gone").c_str(), (root + "/dangling").c_str()));

    std::vector<std::string> names;
    System::listFolders(names, root.c_str());
    EXPECT_EQ((std::vector<std::string>{".", "..", "levelLink", "levels", "textures"}), sorted(names));
    System::listFiles(names, root.c_str());
    EXPECT_EQ((std::vector<std::string>{"dangling", "info.xml", "notes.txt"}), sorted(names));
    System::listFiles(names, root.c_str(), ".xml");
    EXPECT_EQ((std::vector<std::string>{"info.xml"}), names);
    System::listEntries(names, root.c_str(), true, true, "lev");
    EXPECT_EQ((std::vector<std::string>{"levelLink", "levels"}), sorted(names));

    names = {"stale"};
    System::listEntries(names, dir.file("missing").c_str(), true, true);
    EXPECT_TRUE(names.empty());
}

// Builds a folder below base whose path is exactly length bytes, from names
// of at most 200 bytes.
std::string folderOfLength(const std::string& base, size_t length) {
    std::string path = base;
    if (path.back() == '/') path.pop_back();
    while (path.size() < length) {
        const size_t room = length - path.size() - 1;  // after the slash
        size_t part = std::min<size_t>(200, room);
        if (room - part == 1) part = 150;  // never leave room for a slash alone
        path += "/" + std::string(part, 'd');
    }
    return path;
}

TEST(FileSystem, ListingLimitsFolderAndEntryPathsTo4095Bytes) {
    TempDir dir;
    const std::string path = folderOfLength(dir.path(), 4095);
    ASSERT_EQ(4095u, path.size());
    ASSERT_TRUE(System::createDirectory(path.c_str()));
    EXPECT_TRUE(System::folderExists(path.c_str()));
    // The same folder, named with 4096 bytes.
    EXPECT_FALSE(System::folderExists((path + "/").c_str()));

    // In a folder of 4093 bytes, "f" and "." join to 4095 bytes and are
    // listed; "fg" and ".." would join to 4096 and are skipped.
    const std::string folder = folderOfLength(dir.file("other"), 4093);
    ASSERT_TRUE(System::createDirectory(folder.c_str()));
    writeAll(folder + "/f", "x");
    writeAll(folder + "/fg", "x");
    std::vector<std::string> names;
    System::listEntries(names, folder.c_str(), true, true);
    EXPECT_EQ((std::vector<std::string>{".", "f"}), sorted(names));
    System::listEntries(names, (folder + "///").c_str(), true, true);
    EXPECT_TRUE(names.empty());
}

TEST(FileSystem, CreateDirectoryMakesTheWholeChain) {
    TempDir dir;
    ASSERT_TRUE(System::createDirectory(dir.file("a").c_str()));
    EXPECT_TRUE(System::createDirectory(dir.file("a/b/c").c_str()));
    EXPECT_TRUE(System::folderExists(dir.file("a/b").c_str()));
    EXPECT_TRUE(System::folderExists(dir.file("a/b/c").c_str()));
    EXPECT_TRUE(System::createDirectory(dir.file("a/b/c/").c_str()));
    EXPECT_TRUE(System::createDirectory(dir.file("x//y/").c_str()));
    EXPECT_TRUE(System::folderExists(dir.file("x/y").c_str()));

    writeAll(dir.file("plain"), "x");
    EXPECT_FALSE(System::createDirectory(dir.file("plain").c_str()));
    EXPECT_FALSE(System::createDirectory(dir.file("plain/sub").c_str()));
    EXPECT_FALSE(System::createDirectory(dir.file("plain/sub/deeper").c_str()));
    EXPECT_EQ("x", readAll(dir.file("plain")));
    EXPECT_FALSE(System::createDirectory(""));
}

TEST(FileSystem, NonRecursiveRemovalDeletesFilesThenFailsOnSubFolders) {
    TempDir dir;
    const std::string root = dir.file("r");
    ASSERT_TRUE(System::createDirectory((root + "/sub").c_str()));
    writeAll(root + "/a", "a");
    writeAll(root + "/sub/b", "b");
    EXPECT_FALSE(System::removeDirectory(root.c_str(), false));
    EXPECT_FALSE(System::fileExists((root + "/a").c_str()));
    EXPECT_TRUE(System::fileExists((root + "/sub/b").c_str()));

    EXPECT_TRUE(System::removeDirectory(root.c_str(), true));
    EXPECT_FALSE(System::fileExists(root.c_str()));
    EXPECT_FALSE(System::removeDirectory(root.c_str(), true));
    EXPECT_FALSE(System::removeEmptyDirectory(root.c_str()));
}

TEST(FileSystem, RecursiveRemovalNeverFollowsLinks) {
    TempDir dir;
    const std::string outside = dir.file("precious");
    ASSERT_TRUE(System::createDirectory((outside + "/deep").c_str()));
    writeAll(outside + "/save.xml", "progress");
    writeAll(outside + "/deep/more.xml", "more");

    const std::string root = dir.file("doomed");
    ASSERT_TRUE(System::createDirectory((root + "/sub").c_str()));
    writeAll(root + "/sub/file", "x");
    ASSERT_EQ(0, ::symlink(outside.c_str(), (root + "/folderLink").c_str()));
    ASSERT_EQ(0, ::symlink(outside.c_str(), (root + "/sub/nestedLink").c_str()));
    ASSERT_EQ(0, ::symlink((outside + "/save.xml").c_str(), (root + "/fileLink").c_str()));

    EXPECT_TRUE(System::removeDirectory((root + "/").c_str(), true));
    EXPECT_FALSE(System::fileExists(root.c_str()));
    EXPECT_EQ("progress", readAll(outside + "/save.xml"));
    EXPECT_EQ("more", readAll(outside + "/deep/more.xml"));

    // A link named as the folder to remove goes itself, as a link.
    const std::string link = dir.file("alias");
    ASSERT_EQ(0, ::symlink(outside.c_str(), link.c_str()));
    EXPECT_TRUE(System::removeDirectory((link + "/").c_str(), true));
    EXPECT_FALSE(isLink(link));
    EXPECT_EQ("progress", readAll(outside + "/save.xml"));
}

TEST(FileSystem, RecursiveOperationsFailBeforeTouchingOverlongPaths) {
    TempDir dir;
    std::string folder = dir.path();
    while (folder.size() < 1900) folder += std::string(200, 'f') + "/";
    ASSERT_TRUE(System::createDirectory(folder.c_str()));
    folder.pop_back();
    const std::string longName(200, 'n');
    writeAll(folder + "/" + longName, "x");
    ASSERT_GT(folder.size() + 1 + longName.size(), 2047u);

    EXPECT_FALSE(System::removeDirectory(folder.c_str(), true));
    EXPECT_TRUE(System::fileExists((folder + "/" + longName).c_str()));
    EXPECT_FALSE(System::copyDirectory(dir.file("copy").c_str(), folder.c_str(), true));
}

TEST(FileSystem, CopyDirectoryCopiesWhatPassesTheFilter) {
    TempDir dir;
    const std::string source = dir.file("src");
    ASSERT_TRUE(System::createDirectory((source + "/levels.a").c_str()));
    ASSERT_TRUE(System::createDirectory((source + "/other").c_str()));
    writeAll(source + "/top.a", "top");
    writeAll(source + "/skip.b", "skip");
    writeAll(source + "/levels.a/in.a", "in");
    writeAll(source + "/levels.a/out.b", "out");
    writeAll(source + "/other/x.a", "x");

    ASSERT_TRUE(System::copyDirectory(dir.file("all").c_str(), source.c_str(), true));
    EXPECT_EQ("x", readAll(dir.file("all/other/x.a")));
    EXPECT_EQ("out", readAll(dir.file("all/levels.a/out.b")));

    ASSERT_TRUE(System::copyDirectory(dir.file("filtered").c_str(), source.c_str(), true, ".a"));
    EXPECT_EQ((std::vector<std::string>{".", "..", "levels.a", "top.a"}), entriesOf(dir.file("filtered")));
    EXPECT_EQ((std::vector<std::string>{".", "..", "in.a"}), entriesOf(dir.file("filtered/levels.a")));

    ASSERT_TRUE(System::copyDirectory(dir.file("flat").c_str(), source.c_str(), false));
    EXPECT_EQ((std::vector<std::string>{".", "..", "skip.b", "top.a"}), entriesOf(dir.file("flat")));

    ASSERT_TRUE(System::createDirectory(dir.file("parent").c_str()));
    ASSERT_TRUE(System::copySubfolder(dir.file("parent").c_str(), source.c_str(), "levels.a", true, nullptr));
    EXPECT_EQ("in", readAll(dir.file("parent/levels.a/in.a")));

    writeAll(dir.file("blocker"), "file");
    EXPECT_FALSE(System::copyDirectory(dir.file("blocker/sub").c_str(), source.c_str(), true));
}

TEST(FileSystem, ModificationTimeInSecondsOrZero) {
    TempDir dir;
    writeAll(dir.file("f"), "x");
    utimbuf times{1000000000, 1234567890};
    ASSERT_EQ(0, ::utime(dir.file("f").c_str(), &times));
    EXPECT_EQ(1234567890u, System::getModificationTime(dir.file("f").c_str()));
    EXPECT_EQ(0u, System::getModificationTime(dir.file("missing").c_str()));
    EXPECT_EQ(0u, System::getModificationTime(nullptr));
}
