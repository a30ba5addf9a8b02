// The unique-object records ("uo.xml"): any file loads or is kept aside,
// never crashes, and what loaded saves to a file that loads again to the
// same records (the same bytes once saved again).
#include <cstdlib>
#include "FuzzFiles.h"
#include "FuzzProgress.h"
#include "core/UniqueObjectManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KestraneFuzz::activateRunPackage();
    TUL::UniqueObjectManager& records = TUL::UniqueObjectManager::instance();
    const std::string path = TUL::UniqueObjectManager::filePath();
    KestraneFuzz::writeInput(path, data, size);
    records.load();
    if (records.save()) {
        const std::string first = KestraneFuzz::readFile(path);
        records.load();
        if (!records.save() || KestraneFuzz::readFile(path) != first) std::abort();
    }
    records.clear();
    return 0;
}
