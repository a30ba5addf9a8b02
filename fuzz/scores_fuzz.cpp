// The statistics and score boards ("scores.xml"): any file loads or is
// kept aside, never crashes, and what loaded saves to a file that loads
// again. A board's "limit" is read and never written, so a board longer
// than ten is cut once by the second load; from then on a load and a save
// give the same bytes.
#include <cstdlib>
#include "FuzzFiles.h"
#include "FuzzProgress.h"
#include "core/Symbol.h"
#include "platform/System.h"
#include "stats/StatisticsManager.h"

namespace {

// Loads the file into an empty manager and saves it; false when nothing was
// written (nothing loaded to write, or the write failed).
bool loadAndSave(const std::string& path) {
    TUL::StatisticsManager& stats = TUL::StatisticsManager::instance();
    stats.shutdown();
    // One defined statistic, as a game has, so stored values meet an entry.
    stats.addAchievement(TUL::FixedSymbol("shards"), TUL::FixedSymbol("Shards"), 5, 2);
    stats.loadScores();
    if (!TUL::System::fileExists(path.c_str())) return false;  // kept aside
    return stats.save() && KestraneFuzz::readFile(path) != "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KestraneFuzz::activateRunPackage();
    const std::string path = TUL::StatisticsManager::userFilePath();
    KestraneFuzz::writeInput(path, data, size);
    if (loadAndSave(path)) {
        // What was saved must load (not be kept aside as damaged).
        if (!loadAndSave(path)) std::abort();
        const std::string second = KestraneFuzz::readFile(path);
        if (!loadAndSave(path) || KestraneFuzz::readFile(path) != second) std::abort();
    }
    TUL::StatisticsManager::instance().shutdown();
    return 0;
}
