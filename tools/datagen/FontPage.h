#pragma once
// Bitmap fonts rendered from a TrueType file through FreeType: one page
// image (white glyphs, coverage in alpha) and the font description in the
// XML form of the BMFont format that the engine reads.
#include <string>
#include <vector>

namespace DataGen {

struct NamedGlyph {
    const char* name;  // the tag a text writes between "<" and ">"
    unsigned codePoint;
};

struct FontRequest {
    std::string fontFile;    // the TrueType file
    std::string face;        // the face name written into the description
    int pixelSize;           // the em size in pixels
    std::string folder;      // where the two files go (ends with '/')
    std::string name;        // file stem of the description and the page
    std::vector<NamedGlyph> namedGlyphs;
    std::string pageFolder;  // where the page image goes (ends with '/')
    std::string pageRef;     // the page's folder as the description names it, from the description's folder
};

// Code points 32 to 126 and 160 to 255 and the named glyphs, shelf-packed
// into the smallest power-of-two page that holds them with a transparent
// gutter around every glyph. False with a message when the font can't be
// read or lacks a glyph.
bool writeFont(const FontRequest& request);

} // namespace DataGen
