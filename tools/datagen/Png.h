#pragma once
// PNG files through libpng: 8 bits per channel, RGB or RGBA, no time stamp
// or other chunk that would change between runs.
#include <string>
#include "Image.h"

namespace DataGen {

// Writes the image to the path (its folder must exist); false with a message
// on standard error when it fails.
bool writePng(const std::string& path, const Image& image);

// Writes text or bytes to the path, replacing the file; false with a
// message on standard error when it fails.
bool writeFile(const std::string& path, const std::string& bytes);

// Creates the folder and its parents; false when one can't be made.
bool makeFolders(const std::string& path);

} // namespace DataGen
