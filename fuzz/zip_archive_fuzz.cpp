// Workshop archives come from other players: any archive unpacks whole
// within its limits or is refused, and nothing is written outside the
// target folder.
#include "FuzzFiles.h"
#include "platform/System.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& run = KestraneFuzz::runFolder();
    const std::string archive = run + "package.zip";
    const std::string target = run + "unpacked";
    KestraneFuzz::writeInput(archive, data, size);
    TUL::System::extractZip(archive.c_str(), target.c_str());
    TUL::System::removeDirectory(target.c_str(), true);
    // Anything beside the archive and the target escaped it.
    std::vector<std::string> entries;
    TUL::System::listEntries(entries, run.c_str(), true, true);
    for (const std::string& name : entries)
        if (name != "." && name != ".." && name != "package.zip") std::abort();
    return 0;
}
