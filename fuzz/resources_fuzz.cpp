// A level's resources file ("<level>.resources.xml"): every element a
// resource definition of its kind (textures, atlases, fonts, materials,
// shaders, animations, force grids, languages), read by the scene loader
// into every manager and written back by the editor's save, with the
// bundles and force grids its resources write. What loaded saves to files
// that load to the same resources, and saving again gives the same bytes.
#include "FuzzFiles.h"
#include "FuzzResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KestraneFuzz::startResources();
    KestraneFuzz::writeInput(KestraneFuzz::resourcesFile(), data, size);
    KestraneFuzz::resourcesRoundTrip();
    return 0;
}
