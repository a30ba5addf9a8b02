// A texture's image (any format the decoder takes) and the way its
// "texture" element frames it: whole, as a grid, or as sprites separated
// by a key colour, with or without premultiplied alpha. The input is the
// image file; its size picks the element (so image files seed it as they
// are). What loaded saves to an element that loads the same texture and
// frames again.
#include "FuzzFiles.h"
#include "FuzzResources.h"

namespace {
const char* const elements[] = {
    "<texture name=\"fuzzTexture\" filename=\"fuzz.img\" />",
    "<texture name=\"fuzzTexture\" filename=\"fuzz.img\" cols=\"4\" rows=\"3\" />",
    "<texture name=\"fuzzTexture\" filename=\"fuzz.img\" useKeyColor=\"true\" />",
    "<texture name=\"fuzzTexture\" filename=\"fuzz.img\" preMultiplyAlpha=\"true\" keepBitmapData=\"true\" />",
    "<texture name=\"fuzzTexture\" filename=\"fuzz.img\" numChannels=\"3\" particleTexture=\"true\" />",
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KestraneFuzz::startResources();
    const char* element = elements[size % (sizeof elements / sizeof elements[0])];
    KestraneFuzz::writeText(KestraneFuzz::resourcesFile(), std::string("<root>\n\t") + element + "\n</root>\n");
    KestraneFuzz::writeInput(KestraneFuzz::imageFile(), data, size);
    KestraneFuzz::resourcesRoundTrip();
    return 0;
}
