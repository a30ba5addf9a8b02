// A level's force grid: the "forcegrid" elements of its resources file
// (their cells) and its binary ".bfg" file (little-endian float pairs),
// read when the level loads and written back by the editor's save. What
// loaded saves to files that load to the same grids, and saving again
// gives the same bytes. An input with a zero byte carries the resources
// file before it and the ".bfg" file after it; one without is the ".bfg"
// file of a grid of 16 x 8 cells.
#include "FuzzFiles.h"
#include "FuzzResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KestraneFuzz::startResources();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string resources = "<root>\n\t<forcegrid name=\"fuzzGrid\" cells=\"16 8\" />\n</root>\n";
    std::string grid = input;
    if (input.find('\0') != std::string::npos) {
        const auto parts = KestraneFuzz::splitAtZero(data, size);
        resources = parts.first;
        grid = parts.second;
    }
    KestraneFuzz::writeText(KestraneFuzz::resourcesFile(), resources);
    KestraneFuzz::writeText(KestraneFuzz::forceGridFile(), grid);
    KestraneFuzz::resourcesRoundTrip();
    return 0;
}
