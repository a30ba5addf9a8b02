#include <gtest/gtest.h>
#include <dlfcn.h>
#include <link.h>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <fnmatch.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include "support/TempDir.h"

namespace {

// Every test runs with a HOME of its own, empty at its start and removed
// at its end: whatever the code under test keeps in the per-user folder
// (the options file, the log, saves) neither reaches the real one nor
// carries from one test to the next, whatever order or process they run in.
// A test that needs to see the folder holds a TempHome of its own.
class FreshStartForEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        home = std::make_unique<KestraneTest::TempHome>();
        // The C library's random sequence starts where a fresh process's
        // does, so a test draws the same numbers alone, whole or shuffled.
        std::srand(1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { home.reset(); }
    std::unique_ptr<KestraneTest::TempHome> home;
};

// What a failed run must say so that it can be replayed; the brief output
// the test command asks for leaves both out. A shuffled run prints its
// seed (the line the full output prints), and a test that a sanitizer's
// report ends (the whole run with it) is named after the report.
class ReplayNotes : public ::testing::EmptyTestEventListener {
    void OnTestIterationStart(const ::testing::UnitTest& unit, int) override {
        if (GTEST_FLAG_GET(brief) && GTEST_FLAG_GET(shuffle))
            std::printf("Note: Randomizing tests' orders with a seed of %d .\n", unit.random_seed());
        std::fflush(stdout);
    }
};

void replayNotesNameTheDyingTest() {
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
        std::fprintf(stderr, "[  FAILED  ] %s.%s, ended by the report above\n", test->test_suite_name(),
                     test->name());
}

// "--one-test-per-process=N": every test runs alone in a process of its
// own, N at a time. A started test program spends most of a short test's
// time starting and ending (the sanitizers register every global of the
// program and scan for leaks at exit, and an emulated 32-bit program
// translates its start-up code), so the children are forked from this
// process once it has started, before any test ran: each child begins from
// the state a fresh start gives and runs exactly one test.
//
// The children end without a leak check. The checker scans every global of
// the program, and the undefined-behaviour checks' records of their call
// sites make those a quarter of a gigabyte: the scan took half of each
// child's processor time (0.12 s of 0.25 s; 8.7 of 17.7 processor-minutes
// for the whole binary). The same tests run in the binary's whole run,
// which ends with the leak check: memory a test loses stays lost there, and
// the checker names the stack that allocated it.
//
// "--one-suite-per-process=N": the same, a test suite to a process. The
// emulated 32-bit program translates anew in every child the code its test
// runs, more than a second of processor time for a test of the game, where
// the test itself takes a tenth of that: a suite shares that cost among
// its tests, and the suites still start from a fresh process each.
//
// "--whole-run-first", with either of them: this process first runs the
// whole binary itself, as the command line's order flags say (shuffled),
// and then forks the children from there. An emulated program's children
// inherit the code the emulator translated for the whole run, and
// translate little anew; they start from the state the whole run left,
// whose tests have torn down what they set up (a native run checks each
// test in a fresh process of its own).
//
// "--test-time-limit=S" gives each test S seconds instead of 120: the
// display tests wait for their frames as long as the picture still changes.
constexpr const char* oneTestPerProcessFlag = "--one-test-per-process=";
constexpr const char* oneSuitePerProcessFlag = "--one-suite-per-process=";
constexpr const char* wholeRunFirstFlag = "--whole-run-first";
constexpr const char* testTimeLimitFlag = "--test-time-limit=";
// A test that runs longer than this is stopped and fails; a suite has this
// long for each of its tests.
unsigned testTimeoutSeconds = 120;

// What one child runs: a filter naming its tests, one by one.
struct Work {
    std::string name; // the test, or the suite
    std::string filter;
    int tests = 0;
};

struct Child {
    Work work;
    FILE* output = nullptr;
};

// Whether "Suite.name" passes a test filter as the framework reads one:
// patterns with * and ? split by ':', the ones after the first '-' take
// tests out; without positive patterns every test is in.
bool passesFilter(const std::string& test, const std::string& filter) {
    const std::size_t dash = filter.find('-');
    const std::string positive = filter.substr(0, dash);
    const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
    auto matchesAny = [&test](const std::string& patterns) {
        std::size_t start = 0;
        while (start <= patterns.size()) {
            const std::size_t end = std::min(patterns.find(':', start), patterns.size());
            const std::string pattern = patterns.substr(start, end - start);
            if (!pattern.empty() && fnmatch(pattern.c_str(), test.c_str(), 0) == 0) return true;
            start = end + 1;
        }
        return false;
    };
    return (positive.empty() || matchesAny(positive)) && !matchesAny(negative);
}

// The tests the command line's filter lets through, in the program's order:
// each alone, or grouped by suite.
std::vector<Work> allWork(bool bySuite) {
    std::vector<Work> work;
    const std::string filter = GTEST_FLAG_GET(filter);
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        const std::string suiteName = suite.name();
        if (suiteName.rfind("DISABLED_", 0) == 0)
            continue;
        Work whole{suiteName, std::string(), 0};
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const std::string name = suite.GetTestInfo(j)->name();
            const std::string test = suiteName + "." + name;
            if (name.rfind("DISABLED_", 0) == 0 || !passesFilter(test, filter))
                continue;
            if (!bySuite) {
                work.push_back(Work{test, test, 1});
                continue;
            }
            whole.filter += (whole.tests > 0 ? ":" : "") + test;
            ++whole.tests;
        }
        if (whole.tests > 0)
            work.push_back(std::move(whole));
    }
    return work;
}

void printOutput(FILE* output) {
    std::fflush(output);
    std::rewind(output);
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, output)) > 0)
        std::fwrite(buffer, 1, read, stdout);
}

std::string describe(int status) {
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "timed out after " + std::to_string(testTimeoutSeconds) + " s"
                                           : std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

int runEachInAChild(unsigned jobs, bool bySuite) {
    // Listed before any run, from the command line's filter.
    const std::vector<Work> work = allWork(bySuite);
    std::map<pid_t, Child> running;
    std::vector<std::string> failed;
    std::size_t next = 0;
    while (next < work.size() || !running.empty()) {
        while (next < work.size() && running.size() < jobs) {
            Child child{work[next++], std::tmpfile()};
            if (!child.output) {
                std::perror("one test per process: no temporary file for a test's output");
                return 2;
            }
            std::fflush(stdout);
            std::fflush(stderr);
            const pid_t pid = fork();
            if (pid < 0) {
                std::perror("one test per process: fork");
                return 2;
            }
            if (pid == 0) {
                dup2(fileno(child.output), STDOUT_FILENO);
                dup2(fileno(child.output), STDERR_FILENO);
                alarm(testTimeoutSeconds * static_cast<unsigned>(child.work.tests));
                GTEST_FLAG_SET(filter, child.work.filter);
                GTEST_FLAG_SET(brief, true);
                // In the order the program lists them, as in a fresh start.
                GTEST_FLAG_SET(shuffle, false);
                int result = RUN_ALL_TESTS();
                // The filter names the child's tests: anything else ran the wrong set.
                const int ran = ::testing::UnitTest::GetInstance()->test_to_run_count();
                if (ran != child.work.tests) {
                    std::printf("one %s per process: %s ran %d tests, not %d\n", bySuite ? "suite" : "test",
                                child.work.name.c_str(), ran, child.work.tests);
                    result = 3;
                }
                std::fflush(stdout);
                std::fflush(stderr);
                // Out without the static destructors (and without the leak
                // check at exit, see above): running the destructors in
                // every child (code the parent never ran, which an emulated
                // program translates anew in each one) cost more than most
                // tests. The folders its tests kept (a suite's own,
                // held by a static) go all the same.
                KestraneTest::removeOwnTempDirs();
                std::_Exit(result);
            }
            running.emplace(pid, std::move(child));
        }
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            std::perror("one test per process: waitpid");
            return 2;
        }
        auto done = running.find(pid);
        if (done == running.end())
            continue;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            const std::string& name = done->second.work.name;
            std::printf("---- %s failed (%s); its output:\n", name.c_str(), describe(status).c_str());
            printOutput(done->second.output);
            std::printf("---- end of %s\n", name.c_str());
            failed.push_back(name);
        }
        std::fclose(done->second.output);
        running.erase(done);
    }
    int tests = 0;
    for (const Work& each : work)
        tests += each.tests;
    std::printf("%zu %s (%d tests), each in a process of its own: %zu passed, %zu failed\n", work.size(),
                bySuite ? "test suites" : "tests", tests, work.size() - failed.size(), failed.size());
    for (const std::string& test : failed)
        std::printf("FAILED: %s\n", test.c_str());
    return failed.empty() ? 0 : 1;
}

} // namespace

// Set by the sanitizers' runtimes; absent from a build without them.
// Each sanitizer's runtime keeps a death callback of its own (ASan and
// UBSan are two libraries side by side in one program): it is set in each
// loaded object that offers it.
int replayNotesSetDeathCallback(dl_phdr_info* info, std::size_t, void*) {
    void* object = dlopen(info->dlpi_name && *info->dlpi_name ? info->dlpi_name : nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (!object)
        return 0;
    using SetDeathCallback = void (*)(void (*)());
    if (auto set = reinterpret_cast<SetDeathCallback>(dlsym(object, "__sanitizer_set_death_callback")))
        set(replayNotesNameTheDyingTest);
    dlclose(object);
    return 0;
}

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    // Tests hear nothing: the sound manager mixes on the silent device,
    // moved by the tests themselves.
    setenv("KESTRANE_SOUND_DEVICE", "manual", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStartForEachTest);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReplayNotes);
    dl_iterate_phdr(replayNotesSetDeathCallback, nullptr);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], testTimeLimitFlag, std::strlen(testTimeLimitFlag)) == 0) {
            const long seconds = std::strtol(argv[i] + std::strlen(testTimeLimitFlag), nullptr, 10);
            if (seconds > 0)
                testTimeoutSeconds = static_cast<unsigned>(seconds);
        }
    }
    bool wholeRunFirst = false;
    for (int i = 1; i < argc; ++i)
        wholeRunFirst = wholeRunFirst || std::strcmp(argv[i], wholeRunFirstFlag) == 0;
    for (int i = 1; i < argc; ++i) {
        for (const char* flag : {oneTestPerProcessFlag, oneSuitePerProcessFlag}) {
            if (std::strncmp(argv[i], flag, std::strlen(flag)) != 0)
                continue;
            const long jobs = std::strtol(argv[i] + std::strlen(flag), nullptr, 10);
            int whole = 0;
            if (wholeRunFirst) {
                whole = RUN_ALL_TESTS();
                std::printf("the whole run %s; now each %s in a process of its own\n",
                            whole == 0 ? "passed" : "FAILED", flag == oneSuitePerProcessFlag ? "suite" : "test");
                if (whole != 0)
                    std::printf("FAILED: the whole run\n");
            }
            const int each = runEachInAChild(jobs > 0 ? static_cast<unsigned>(jobs) : 1u, flag == oneSuitePerProcessFlag);
            return whole != 0 ? 1 : each;
        }
    }
    return RUN_ALL_TESTS();
}
