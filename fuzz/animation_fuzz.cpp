// An animation bundle file ("animations/<bundle>.xml"): the animations of
// every state, node and type of one creature, read when a resources file
// names the bundle and written back whole by the editor's save. What loaded
// saves to a bundle that loads to the same animations, and saving again
// gives the same bytes. An input with a zero byte carries the level's
// resources file before it (the animations naming bundles), the bundle
// "fuzz" after it.
#include <tuple>
#include "FuzzFiles.h"
#include "FuzzResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KestraneFuzz::startResources();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string resources = "<root>\n\t<animation name=\"fuzzWalker\" bundle=\"fuzz\" />\n</root>\n";
    std::string bundle = input;
    if (input.find('\0') != std::string::npos)
        std::tie(resources, bundle) = KestraneFuzz::splitAtZero(data, size);
    KestraneFuzz::writeText(KestraneFuzz::resourcesFile(), resources);
    KestraneFuzz::writeText(KestraneFuzz::bundleFile("fuzz"), bundle);
    KestraneFuzz::resourcesRoundTrip();
    return 0;
}
