// A texture atlas file ("atlases/<name>.xml": its image and the sprites
// packed in it), named by an "atlas" element of a level's resources file.
// Atlases are only read: its sprites enter the program's sprite table and
// its image becomes a texture, and the atlas element the editor saves
// loads the same sprites again.
#include "FuzzFiles.h"
#include "FuzzResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KestraneFuzz::startResources();
    KestraneFuzz::writeText(KestraneFuzz::resourcesFile(),
                            "<root>\n\t<atlas name=\"fuzzAtlas\" filename=\"fuzz.xml\" />\n</root>\n");
    KestraneFuzz::writeInput(KestraneFuzz::atlasFile(), data, size);
    KestraneFuzz::resourcesRoundTrip();
    return 0;
}
