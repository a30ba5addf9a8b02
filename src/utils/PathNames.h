#pragma once
// Names that come from data (level descriptions, package lists, resource
// files, store items, other players' packages) and become parts of paths.
// Every such name passes one of these two rules before it reaches the file
// system, so a name never reaches outside the folder it is joined to, never
// names a hidden file (the unpacker's and the saves' temporary folders are
// hidden) and reads the same on every machine a package travels to.
//
// A plain file-name component is 1 to 255 bytes of the portable file-name
// set: ASCII letters, digits, '.', '_' and '-', and does not begin with a
// '.'. So ".", "..", ".hidden" and "..x" are refused alike, and so are
// separators of any system ('/' and '\\'), blanks, control characters and
// bytes past ASCII (which archives and other file systems may re-encode).
// "a..b" and "name.with.dots" are plain.
//
// A relative path below a folder is one or more plain components joined by
// single '/': not absolute, no empty, "." or ".." component, at most 4095
// bytes.
#include <cstddef>
#include <string>

namespace TUL::PathNames {

constexpr std::size_t maxComponentLength = 255;
constexpr std::size_t maxRelativePathLength = 4095;

bool isPlainFileName(const char* name);
bool isPlainFileName(const std::string& name);

bool isRelativePathBelow(const char* path);
bool isRelativePathBelow(const std::string& path);

} // namespace TUL::PathNames
