#pragma once
// File names of resources come from level data (resource files of packages
// that players share), so they are resolved only below the package's and
// the game data's folder of the kind.
#include <string>
#include "core/Symbol.h"

namespace TUL::ResourcePaths {

// Longest resolved path kept; longer ones are refused rather than cut, as a
// cut path would name another file.
constexpr std::size_t maxPathLength = 2047;

// Whether a file name from data stays inside the folder it is joined to: a
// relative path of plain file names (utils/PathNames.h). Sub-folders are
// fine.
bool isSafeRelativePath(const char* file);

// The package folder followed by the file name when a file or folder of
// that path exists, else the base folder followed by it. Both folders end
// with the kind's folder (such as "fonts/"); a null or empty package folder
// is skipped. An empty name gives the empty symbol; an unsafe or too long
// one is logged and gives the empty symbol too.
FixedSymbol resolve(const char* packageFolder, const char* baseFolder, const char* file);

// The part of a stored path after the last occurrence of the kind's folder
// (such as "/textures/"), as resource files write it back; the whole path
// when the folder does not occur.
std::string afterFolder(const char* path, const char* folder);

} // namespace TUL::ResourcePaths
