// The player's saved state of a level ("user.<level>.sync.xml") and the
// object carried into it ("user.transcending.xml"): read when the level
// loads in play, and the level's persistent nodes written back at every
// save. What loaded saves to a file that loads to the same nodes, and
// saving again gives the same bytes. An input with a zero byte carries the
// level's file before it and the carried object's file after it.
#include "FuzzEngine.h"
#include "FuzzFiles.h"
#include "FuzzProgress.h"
#include "core/SavegameManager.h"
#include "platform/System.h"

namespace {
using TUL::SavegameManager;

// Loads the level's persistent nodes as a level load in play does, then
// saves them; the bytes saved.
std::string loadAndSave(const std::string& levelFile) {
    SavegameManager& saves = SavegameManager::instance();
    saves.loadLevelSync(TUL::Symbol("fuzz"), KestraneFuzz::runFolder() + "package.fuzz.sync.xml");
    saves.saveLevelSync(TUL::Symbol("fuzz"));
    return KestraneFuzz::readFile(levelFile);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KestraneFuzz::startEngine();
    KestraneFuzz::activateRunPackage();
    SavegameManager& saves = SavegameManager::instance();
    saves.user = TUL::FixedSymbol("player");
    const std::string prefix = saves.getUserFilePrefix();
    const std::string levelFile = prefix + "fuzz.sync.xml";
    const std::string carriedFile = prefix + "transcending.xml";
    const auto [level, carried] = KestraneFuzz::splitAtZero(data, size);
    KestraneFuzz::writeText(levelFile, level);
    if (carried.empty())
        TUL::System::deleteFile(carriedFile.c_str());
    else
        KestraneFuzz::writeText(carriedFile, carried);

    const std::string first = loadAndSave(levelFile);
    // The carried object belongs to the level from now on.
    TUL::System::deleteFile(carriedFile.c_str());
    KestraneFuzz::unloadScene();
    const std::string second = loadAndSave(levelFile);
    KestraneFuzz::expectSame("the level loaded from what was saved, saved again", first, second);
    KestraneFuzz::unloadScene();
    TUL::System::deleteFile((levelFile + ".damaged").c_str());
    return 0;
}
