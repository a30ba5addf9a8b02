/*
 * Tests the System functions for folders, names, version data, time texts and the printed
 * information block, along with the platform hooks. Much of what they return is kept for the whole
 * process, so the folder tests set the game name first and work under a temporary home, and tests
 * that depend on "./data/" also move into a temporary working folder. Expected values are built
 * from the helpers' paths or from direct system calls such as uname and getpwuid, so they hold on
 * any machine and for any user.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <string>
#include <sys/utsname.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "platform/Linux/LocalTime.h"
#include "platform/SessionLogger.h"
#include "platform/System.h"
#include "platform/VideoPlayback.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace System = TUL::System;
using KestraneTest::readAll;
using KestraneTest::TempDir;
using KestraneTest::TempHome;
using KestraneTest::writeAll;

namespace {

// Runs a test inside a temporary working folder, so "./data/" lies in it.
class WorkingFolder {
public:
    // The temporary folder exists by now, since members are built before the body runs. Problems
    // are reported with ADD_FAILURE because googletest's fatal asserts return from the function
    // and can't be used in a constructor or destructor.
    WorkingFolder() {
        char buffer[PATH_MAX];
        if (::getcwd(buffer, sizeof buffer)) previous = buffer;
        if (::chdir(dir.path().c_str()) != 0) ADD_FAILURE() << "can't enter " << dir.path();
    }
    // Runs before the members are destroyed, so the process has left the folder by the time dir
    // goes away. An empty previous means that getcwd failed and there is nowhere to return to.
    ~WorkingFolder() {
        if (!previous.empty() && ::chdir(previous.c_str()) != 0) ADD_FAILURE() << "can't return to " << previous;
    }
    const TempDir& folder() const { return dir; }

private:
    TempDir dir;
    std::string previous;
};

// Home folder of the effective user according to the user database, or empty when there is no
// entry. The text is copied into a string because getpwuid's result may be overwritten by the next
// call.
std::string databaseHome() {
    passwd* entry = ::getpwuid(::geteuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

} // namespace

TEST(SystemInfo, UserFolderLiesInTheHomeFolder) {
    TempHome home;
    testing::internal::CaptureStdout();
    System::setGameName("Kestrane", "Wings of Kestrane");
    // The folder is named after the title, not the short game name: lower case, spaces turned into
    // hyphens and a dot in front. home.path() already ends with a slash.
    const std::string expected = home.path() + ".wings-of-kestrane/";
    EXPECT_STREQ(expected.c_str(), System::getUserFolder().c_str());
    // Built once; the line tells where it is.
    EXPECT_EQ(System::getUserFolder(), System::getUserFolder());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("created user folder path: '" + expected + "'\n"));
    // The first and the last occurrence are the same, so the line was printed once despite the
    // repeated requests.
    EXPECT_EQ(out.find("created user folder path"), out.rfind("created user folder path"));

    EXPECT_EQ(System::getUserFolder(), System::getConfigurationFolder());
    EXPECT_STREQ((expected + "packages/").c_str(), System::getPackagesFolder().c_str());
    EXPECT_STREQ((expected + "sync/").c_str(), System::getSyncFolder().c_str());
    // Nothing is created by asking.
    EXPECT_FALSE(System::fileExists(expected.c_str()));
}

// A process whose HOME moves (each test's home of its own) writes below the
// new one: built for the old one, the options of a later test were saved
// into the removed folder of an earlier one, made again.
TEST(SystemInfo, UserFolderFollowsAHomeMovedElsewhere) {
    TempHome first;
    testing::internal::CaptureStdout();
    System::setGameName("Kestrane", "Wings of Kestrane");
    EXPECT_STREQ((first.path() + ".wings-of-kestrane/packages/").c_str(), System::getPackagesFolder().c_str());
    {
        // The inner scope moves HOME and puts it back at its end, so the checks after it also
        // cover the way back to a home used before.
        TempHome second;
        const std::string expected = second.path() + ".wings-of-kestrane/";
        // The folders below it first: each follows the home on its own.
        EXPECT_STREQ((expected + "sync/").c_str(), System::getSyncFolder().c_str());
        EXPECT_STREQ((expected + "packages/").c_str(), System::getPackagesFolder().c_str());
        EXPECT_STREQ(expected.c_str(), System::getUserFolder().c_str());
    }
    EXPECT_STREQ((first.path() + ".wings-of-kestrane/").c_str(), System::getUserFolder().c_str());
    EXPECT_STREQ((first.path() + ".wings-of-kestrane/sync/").c_str(), System::getSyncFolder().c_str());
    // Ends the capture; the text itself doesn't matter here.
    testing::internal::GetCapturedStdout();
}

TEST(SystemInfo, UserFolderFallsBackToTheUserDatabase) {
    // Needed for its destructor, which puts HOME back after the loop below has changed it.
    TempHome home;
    const std::string database = databaseHome();
    if (database.empty()) GTEST_SKIP() << "no user database entry for this user";
    // A home of "/" would otherwise give "//.wings-of-kestrane/" in the comparison.
    const std::string trimmed = database == "/" ? "" : database;
    // A HOME that is set but empty counts as no home, just like one that isn't set.
    for (bool unset : {true, false}) {
        if (unset) ::unsetenv("HOME");
        else ::setenv("HOME", "", 1);
        System::setGameName("Kestrane", "Wings of Kestrane");
        EXPECT_EQ(trimmed + "/.wings-of-kestrane/", std::string(System::getUserFolder().c_str()));
    }
}

TEST(SystemInfo, GameNameSetsTheGameDataFolderButNotTheUserFolder) {
    TempHome home;
    System::setGameName("Kestrane", "Wings of Kestrane");
    EXPECT_STREQ("./data/Kestrane/", System::getGameDataFolder().c_str());
    EXPECT_STREQ("Kestrane", System::getGameName().c_str());
    EXPECT_STREQ("Wings of Kestrane", System::getGameTitle().c_str());
    const std::string userFolder = System::getUserFolder().c_str();

    System::setGameName("Other", "Another Game");
    EXPECT_STREQ("./data/Other/", System::getGameDataFolder().c_str());
    EXPECT_STREQ("Another Game", System::getGameTitle().c_str());
    // Changing the title later doesn't move the user folder: it was built from the first title and
    // is kept as long as the home stays the same.
    EXPECT_EQ(userFolder, System::getUserFolder().c_str());

    EXPECT_STREQ("./data/", System::getDataFolder().c_str());
    EXPECT_STREQ("./data//global/", System::getGlobalDataFolder().c_str());
    EXPECT_STREQ("/var/tmp/", System::getTempFolder().c_str());
}

TEST(SystemInfo, VersionInfoIsReadLazilyAndAgainWhileEmpty) {
    TempHome home;
    WorkingFolder work;
    System::setGameName("Kestrane", "Wings of Kestrane");
    // The working folder starts empty, so this call has to make both levels, data and Kestrane.
    ASSERT_TRUE(System::createDirectory("./data/Kestrane"));

    // No file yet: everything empty, nothing remembered.
    EXPECT_TRUE(System::getVersionNumber().empty());
    EXPECT_TRUE(System::getCompatibleVersion().empty());

    writeAll("./data/Kestrane/versionInfo.xml",
             readAll((KestraneTest::fixturesDir() + "/platform/versionInfo-noCompatible.xml")));
    EXPECT_STREQ("0.9", System::getVersionNumber().c_str());
    EXPECT_TRUE(System::getBuildNumber().empty());
    EXPECT_TRUE(System::getCompatibleVersion().empty());

    // The empty value is looked up again at each request.
    writeAll("./data/Kestrane/versionInfo.xml", readAll((KestraneTest::fixturesDir() + "/platform/versionInfo.xml")));
    // The compatible version is asked for first on purpose. It is still empty, so the request
    // reads the file again, and that also replaces the remembered 0.9 with 1.2. A version number
    // that isn't empty wouldn't cause a read by itself.
    EXPECT_STREQ("1.1", System::getCompatibleVersion().c_str());
    EXPECT_STREQ("1.2", System::getVersionNumber().c_str());
    EXPECT_STREQ("b417-linux", System::getBuildNumber().c_str());

    // A broken file leaves the values as they are.
    writeAll("./data/Kestrane/versionInfo.xml", "<versionInfo><versionNumber value=");
    // Called directly because the getters no longer read the file once their values are filled.
    System::readVersionInfo();
    EXPECT_STREQ("1.2", System::getVersionNumber().c_str());
}

TEST(SystemInfo, FolderValuesSurviveTheFixedTableBeingEmptied) {
    TempHome home;
    System::setGameName("Kestrane", "Wings of Kestrane");
    // Held as a string of its own, so the comparison doesn't depend on the symbol that is removed
    // next.
    const std::string before = System::getUserFolder().c_str();
    TUL::FixedSymbol::remove(System::getUserFolder());
    TUL::FixedSymbol::remove(System::getGameDataFolder());
    EXPECT_EQ(before, System::getUserFolder().c_str());
    // The text must not only be right again but also be back in the fixed table.
    EXPECT_TRUE(TUL::FixedSymbol::isFixed(System::getUserFolder().get()));
    EXPECT_STREQ("./data/Kestrane/", System::getGameDataFolder().c_str());
    EXPECT_TRUE(TUL::FixedSymbol::isFixed(System::getGameDataFolder().get()));
}

TEST(SystemInfo, OsVersionIsTheLeadingNumberOfTheRelease) {
    struct Case {
        const char* release;
        float version;
    };
    // The number runs up to the second dot or the first other character: "5.15.0-91-generic" gives
    // 5.15 and "10.1." gives 10.1. Text that doesn't start with a digit gives -1, and that
    // includes ".5".
    const Case cases[] = {
        {"5.15.0-91-generic", 5.15f}, {"3.2.0-23", 3.2f}, {"6", 6.0f},
        {"4.19-rc1", 4.19f},          {"10.1.", 10.1f},   {"abc", -1.0f},
        {"", -1.0f},                  {".5", -1.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(c.version, System::parseOsVersion(c.release)) << c.release;
    // A null pointer is treated like text without a number.
    EXPECT_EQ(-1.0f, System::parseOsVersion(nullptr));

    utsname info;
    ASSERT_EQ(0, ::uname(&info));
    EXPECT_EQ(System::parseOsVersion(info.release), System::getOsVersion());
    EXPECT_EQ(std::string(info.sysname) + " " + info.release + ":" + info.machine, System::getOsInfo());
}

TEST(SystemInfo, LocalTimeTextsInTheirFixedForms) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    struct Case {
        std::time_t when;
        const char* asctime;
        const char* stamp;
        const char* clock;
    };
    // The three forms pad differently: asctime fills the day with a space ("Jan  1"), the time
    // stamp with a zero ("Jan-01"). The last row is the leap day of 2000, a century year that has
    // one.
    const Case cases[] = {
        {0, "Thu Jan  1 00:00:00 1970", "1970-Jan-01-000000", "00:00:00"},
        {1700000000, "Tue Nov 14 22:13:20 2023", "2023-Nov-14-221320", "22:13:20"},
        {951782400, "Tue Feb 29 00:00:00 2000", "2000-Feb-29-000000", "00:00:00"},
    };
    for (const Case& c : cases) {
        const TUL::LocalTime::Fields fields = TUL::LocalTime::at(c.when);
        EXPECT_EQ(c.asctime, TUL::LocalTime::asctimeText(fields));
        EXPECT_EQ(c.stamp, TUL::LocalTime::timeStampText(fields));
        EXPECT_EQ(c.clock, TUL::LocalTime::clockText(fields));
    }
    // The current time can't be predicted, so only the shape of the text is checked.
    EXPECT_TRUE(testing::internal::RE::FullMatch(System::getTimeStamp(),
                                                 "[0-9][0-9][0-9][0-9]-[A-Z][a-z][a-z]-[0-9][0-9]-[0-9]+"));
    EXPECT_TRUE(testing::internal::RE::FullMatch(System::getClockTime(), "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]"));
}

TEST(SystemInfo, ClockRunsForwardInDoublePrecision) {
    // The type matters: a float has 24 significant bits, so at 100000 seconds its steps are
    // already 1/128 s, nearly 8 ms.
    static_assert(std::is_same_v<decltype(System::getTime()), TUL::f64>);
    const TUL::f64 start = System::getTime();
    EXPECT_GE(start, 0.0);
    System::sleep(20.0);
    const TUL::f64 later = System::getTime();
    // sleep takes milliseconds and getTime returns seconds. 1 ms is allowed for rounding, and
    // there is no upper limit because a busy machine may wake the process late.
    EXPECT_GE(later - start, 0.019);
}

TEST(SystemInfo, SystemInformationBlock) {
    TempHome home;
    // No game data here: the build line shows empty version fields.
    WorkingFolder work;
    System::setGameName("Kestrane", "Wings of Kestrane");
    // Filled in by hand, so the block can be checked without a GL context. The extension text and
    // the two flags agree with each other.
    System::GraphicsInfo info;
    info.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    info.vendor = "Mesa";
    info.versionText = "2.1 Mesa 22.3.6";
    info.version = 2.1f;
    info.extensions = "GL_ARB_instanced_arrays GL_ARB_multitexture";
    info.instancedArrays = true;
    info.gpuShader4 = false;
    System::setGraphicsInfo(info);
    EXPECT_EQ("llvmpipe (LLVM 15.0.6, 256 bits), Mesa", System::getGraphicsCard());
    EXPECT_EQ("Mesa", System::graphicsInfo().vendor);

    testing::internal::CaptureStdout();
    System::printSystemInfo();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string stars = "********************************\n";
    // The whole output is compared, including the order of the lines. With no version data the
    // build line keeps its fixed characters around two empty fields, which is where the double
    // space before the brackets comes from.
    EXPECT_EQ(stars + "* System infos:\n" + "* Version: " + System::getOsInfo() + "\n" +
                  "* Graphics card: llvmpipe (LLVM 15.0.6, 256 bits), Mesa\n"
                  "* OpenGL version: 2.1 (2.1 Mesa 22.3.6)\n"
                  "* Supported GL extensions: GL_ARB_instanced_arrays GL_ARB_multitexture\n"
                  "* GL extension GL_ARB_instanced_arrays: available\n"
                  "* GL extension GL_EXT_gpu_shader4: not found!\n" +
                  stars + "* Playing build:  ()\n" + stars,
              out);
}

TEST(SystemInfo, NamesOfTheUserAndThePlayer) {
    passwd* entry = ::getpwuid(::geteuid());
    if (entry) {
        EXPECT_EQ(entry->pw_name, System::getUserName());
    }
    EXPECT_FALSE(System::getUserName().empty());
    // With no persona source set, the player's name is the user's name.
    EXPECT_EQ(System::getUserName(), System::getPlayerName());

    System::setPersonaNameSource([] { return std::string("Skyward"); });
    EXPECT_EQ("Skyward", System::getPlayerName());
    // A source that returns nothing falls back to the user's name, just as having no source does.
    System::setPersonaNameSource([] { return std::string(); });
    EXPECT_EQ(System::getUserName(), System::getPlayerName());
    // Also leaves the process without a source, so later tests don't see this one's.
    System::setPersonaNameSource(nullptr);
    EXPECT_EQ(System::getUserName(), System::getPlayerName());
}

TEST(SystemInfo, ClipboardIsLocalAndKeepsItsText) {
    // Holds only while nothing earlier in the process has set the clipboard, since its text is
    // kept between calls.
    EXPECT_EQ("", System::getClipboardText());
    EXPECT_TRUE(System::setClipboardText("<node name=\"copied\"/>"));
    EXPECT_EQ("<node name=\"copied\"/>", System::getClipboardText());
    // Null clears the text and still counts as success.
    EXPECT_TRUE(System::setClipboardText(nullptr));
    EXPECT_EQ("", System::getClipboardText());
}

TEST(SystemInfo, PlatformHooksDoNothing) {
    TempHome home;
    testing::internal::CaptureStdout();
    System::preInit();
    System::postInit();
    TUL::SessionLogger::getInstance().init();
    TUL::SessionLogger::getInstance().update();
    TUL::SessionLogger::getInstance().shutdown();
    TUL::VideoPlayback& player = TUL::VideoPlayback::getInstance();
    EXPECT_EQ(&player, &TUL::VideoPlayback::getInstance());
    player.play();
    player.update();
    player.stop();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // Only the two standard entries may be left, which shows that the hooks created nothing in the
    // home folder. The names are sorted because a folder listing has no defined order.
    EXPECT_EQ((std::vector<std::string>{".", ".."}), [&] {
        std::vector<std::string> names;
        System::listEntries(names, home.path().c_str(), true, true);
        std::sort(names.begin(), names.end());
        return names;
    }());
}

TEST(SystemInfoDeathTest, QuitEndsTheProcessWithCodeZero) {
    // The call runs in a child process, so the exit doesn't end the test run. Suites whose names
    // end in DeathTest are run first by googletest, before other tests can start threads.
    EXPECT_EXIT(System::quit(), testing::ExitedWithCode(0), "");
}
