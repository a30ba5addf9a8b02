// The settings file: any Options.xml loads or is refused (its bytes kept
// aside), and the settings save to a file that loads again with the same
// entries.
#include <cstdlib>
#include "FuzzFiles.h"
#include "core/ConfigurationManager.h"
#include "platform/System.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The per-user folder lives below the run's temporary folder.
    ::setenv("HOME", KestraneFuzz::runFolder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TUL::ConfigurationManager& options = TUL::ConfigurationManager::instance();
    TUL::System::createDirectory(TUL::System::getConfigurationFolder().c_str());
    const std::string path = TUL::ConfigurationManager::optionsPath();
    KestraneFuzz::writeInput(path, data, size);
    options.clear(false);
    options.getSection(nullptr);
    if (options.load() && options.save()) {
        const std::string first = KestraneFuzz::readFile(path);
        options.clear(false);
        options.getSection(nullptr);
        // What was saved reads back to the same settings.
        if (!options.load() || !options.save() || KestraneFuzz::readFile(path) != first) std::abort();
    }
    options.clear(false);
    return 0;
}
