/*
 * Checks names byte by byte against a set of allowed characters, splitting a path at '/' and
 * putting each piece through the same test as a single file name.
 */
#include "utils/PathNames.h"

#include <cstring>

namespace TUL::PathNames {

namespace {

bool isPortable(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

bool isPlainComponent(const char* name, std::size_t length) {
    // Length 0 is settled before name[0] is read, as the character there then belongs to no
    // component: it is a '/' or the closing zero.
    if (length == 0 || length > maxComponentLength || name[0] == '.')
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (!isPortable(name[i]))
            return false;
    return true;
}

} // namespace

bool isPlainFileName(const char* name) { return name && isPlainComponent(name, std::strlen(name)); }

bool isPlainFileName(const std::string& name) {
    // A zero byte inside would cut the name where the file system reads it.
    return name.find('\0') == std::string::npos && isPlainComponent(name.data(), name.size());
}

bool isRelativePathBelow(const char* path) {
    if (!path || std::strlen(path) > maxRelativePathLength)
        return false;
    const char* component = path;
    while (true) {
        const char* slash = std::strchr(component, '/');
        const std::size_t length = slash ? static_cast<std::size_t>(slash - component) : std::strlen(component);
        // A leading slash, a trailing one or two in a row leave a piece of length 0, which is
        // refused here: "a/" ends in an empty last piece.
        if (!isPlainComponent(component, length))
            return false;
        if (!slash)
            return true;
        component = slash + 1;
    }
}

bool isRelativePathBelow(const std::string& path) {
    return path.find('\0') == std::string::npos && isRelativePathBelow(path.c_str());
}

} // namespace TUL::PathNames
