/*
 * Joins a file name from data to the package's or the base folder and later cuts it back for
 * saving, checking the name before the disk is asked about it.
 */
#include "resources/ResourcePaths.h"

#include <cstring>
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/PathNames.h"

namespace TUL::ResourcePaths {

bool isSafeRelativePath(const char* file) { return PathNames::isRelativePathBelow(file); }

FixedSymbol resolve(const char* packageFolder, const char* baseFolder, const char* file) {
    if (!file || !*file) {
        return FixedSymbol();
    }
    if (!isSafeRelativePath(file)) {
        TUL_LOG_ERROR("Resource file name '%s' refused: it must stay inside the resource folders", file);
        return FixedSymbol();
    }
    std::string path;
    if (packageFolder && *packageFolder) {
        path = std::string(packageFolder) + file;
        if (!System::fileExists(path.c_str()) && !System::folderExists(path.c_str())) {
            path.clear();
        }
    }
    // The base path is returned without a look at the disk, so a missing file shows only when the
    // result is read.
    if (path.empty()) {
        path = std::string(baseFolder ? baseFolder : "") + file;
    }
    if (path.size() > maxPathLength) {
        TUL_LOG_ERROR("Resource file name '%s' refused: the path is longer than %zu characters", file,
                      maxPathLength);
        return FixedSymbol();
    }
    return FixedSymbol(path);
}

// "data/shaders/post/blur.fsh" with "/shaders/" gives "post/blur.fsh". A null path counts as empty
// text, but the folder must not be null.
std::string afterFolder(const char* path, const char* folder) {
    const std::string text = path ? path : "";
    const std::size_t at = text.rfind(folder);
    if (at == std::string::npos) {
        return text;
    }
    return text.substr(at + std::strlen(folder));
}

} // namespace TUL::ResourcePaths
