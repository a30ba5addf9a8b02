/*
 * Renders a set of characters from a font file into one packed PNG page and an XML description of
 * their places, metrics and kerning. writeFont drives the work: renderGlyph copies each glyph out
 * of FreeType into a map keyed by code point, so the face can be released before any packing
 * starts. packShelves then measures candidate page widths and runs once more to place the glyphs
 * on the chosen one. The finished map feeds both the pixels and the XML, so the two agree on every
 * position.
 */
#include "FontPage.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <cstdio>
#include <map>
#include "Image.h"
#include "Png.h"

namespace DataGen {
namespace {

// Transparent pixels around every glyph: the layout samples a glyph's
// rectangle with linear filtering, which reaches half a pixel beyond it.
constexpr int gutter = 1;

struct Glyph {
    // Stays 0 until renderGlyph succeeds, which is how writeFont tells a fresh map entry from a
    // rendered one.
    unsigned code = 0;
    int width = 0, height = 0;
    int left = 0, top = 0;  // bearing: pen to the bitmap's left column, baseline to its top row
    int advance = 0;
    int x = 0, y = 0;       // place on the page
    // One byte per pixel, width * height of them, row by row without padding.
    std::vector<unsigned char> coverage;
    std::string name;
};

// A width of 0 means that no page has been found yet.
struct Packing {
    int width = 0, height = 0;
};

// Doubles from 1, so 33 gives 64, 64 stays 64 and anything below 2 gives 1.
int nextPowerOfTwo(int value) {
    int p = 1;
    while (p < value) p *= 2;
    return p;
}

// Shelves from the top: glyphs in the given order, left to right, a new
// shelf when one does not fit. Returns the used height, or -1 when a glyph
// is wider than the page.
int packShelves(std::vector<Glyph*>& order, int pageWidth, bool place) {
    // (x, y) is the corner of the next free cell, gutter included; shelf is the tallest cell on
    // the current shelf so far.
    int x = 0, y = 0, shelf = 0;
    for (Glyph* g : order) {
        // A blank glyph such as the space takes no cell, but keeps its entry and advance for the
        // XML.
        if (g->width == 0 || g->height == 0) continue;
        const int w = g->width + 2 * gutter, h = g->height + 2 * gutter;
        if (w > pageWidth) return -1;
        // On a page 32 wide with cells of 12, the third cell would end at 36 and so opens a new
        // shelf.
        if (x + w > pageWidth) {
            y += shelf;
            x = 0;
            shelf = 0;
        }
        if (place) {
            g->x = x + gutter;
            g->y = y + gutter;
        }
        x += w;
        shelf = std::max(shelf, h);
    }
    return y + shelf;
}

// Makes text fit for a double-quoted XML attribute. Each input character is looked at once, so the
// ampersand of a replacement is not escaped again.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

bool renderGlyph(FT_Face face, unsigned code, Glyph& glyph, const std::string& fontFile) {
    // Index 0 is the font's missing-glyph picture, which would otherwise load without an error.
    if (FT_Get_Char_Index(face, code) == 0) {
        std::fprintf(stderr, "datagen: %s has no glyph for U+%04X\n", fontFile.c_str(), code);
        return false;
    }
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
        std::fprintf(stderr, "datagen: %s: U+%04X does not render\n", fontFile.c_str(), code);
        return false;
    }
    // The slot belongs to the face and the next load overwrites it, hence the copy of the pixels
    // below.
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0) {
        std::fprintf(stderr, "datagen: %s: U+%04X is not a grey-level bitmap\n", fontFile.c_str(), code);
        return false;
    }
    glyph.code = code;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // Advances come in 64ths of a pixel; adding 32 rounds to the nearest: 680 (10.6 pixels)
    // becomes 712 >> 6 = 11.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
    // Source rows are pitch bytes apart, which can be more than the width, while the copy is
    // packed tight.
    for (int row = 0; row < glyph.height; ++row)
        for (int column = 0; column < glyph.width; ++column)
            glyph.coverage[static_cast<std::size_t>(row) * glyph.width + column] =
                bitmap.buffer[row * bitmap.pitch + column];
    return true;
}

} // namespace

bool writeFont(const FontRequest& request) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "datagen: FreeType does not start\n");
        return false;
    }
    FT_Face face = nullptr;
    bool ok = FT_New_Face(library, request.fontFile.c_str(), 0, &face) == 0;
    if (!ok) std::fprintf(stderr, "datagen: can't read the font %s\n", request.fontFile.c_str());
    ok = ok && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(request.pixelSize)) == 0;

    std::map<unsigned, Glyph> glyphs;
    // Printable ASCII and the upper half of Latin-1, without the control codes 127 to 159. A
    // single missing glyph fails the whole font.
    for (unsigned code = 32; ok && code <= 255; ++code) {
        if (code > 126 && code < 160) continue;
        ok = renderGlyph(face, code, glyphs[code], request.fontFile);
    }
    for (const NamedGlyph& named : request.namedGlyphs) {
        if (!ok) break;
        Glyph& glyph = glyphs[named.codePoint];
        // A named code point already rendered above only gains its name; if it is listed twice,
        // the first non-empty name stays.
        if (glyph.code == 0) ok = renderGlyph(face, named.codePoint, glyph, request.fontFile);
        if (glyph.name.empty()) glyph.name = named.name;
    }

    int lineHeight = 0, base = 0;
    std::vector<std::string> kernings;
    if (ok) {
        lineHeight = static_cast<int>((face->size->metrics.height + 32) >> 6);
        base = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
        if (FT_HAS_KERNING(face)) {
            for (unsigned first = 32; first <= 126; ++first)
                for (unsigned second = 32; second <= 126; ++second) {
                    FT_Vector kern{};
                    // Kerning is read from the open face, so this has to come before FT_Done_Face.
                    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, first), FT_Get_Char_Index(face, second),
                                       FT_KERNING_DEFAULT, &kern) != 0)
                        continue;
                    const long amount = (kern.x + 32) >> 6;  // grid-fitted already
                    if (amount == 0) continue;
                    char line[128];
                    std::snprintf(line, sizeof line, "\t\t<kerning first=\"%u\" second=\"%u\" amount=\"%ld\" />\n",
                                  first, second, amount);
                    kernings.push_back(line);
                }
        }
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok) return false;

    // Tallest first, then by code point, so the order and the page are fixed.
    std::vector<Glyph*> order;
    // The pointers lead into the map's nodes and stay valid because nothing is inserted or erased
    // from here on. The map yields ascending codes, which the stable sort keeps among equal
    // heights.
    for (auto& [code, glyph] : glyphs) order.push_back(&glyph);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->height > b->height; });
    Packing best;
    for (int width = 32; width <= 4096; width *= 2) {
        const int used = packShelves(order, width, false);
        if (used < 0) continue;
        const int height = nextPowerOfTwo(std::max(used, 1));
        // For equal areas, 128 x 256 beats 64 x 512; 256 x 128 then ties with it on the longer
        // side too, so the narrower page found first stays.
        const long area = static_cast<long>(width) * height, bestArea = static_cast<long>(best.width) * best.height;
        // The smallest page; of two alike, the squarer one.
        if (best.width == 0 || area < bestArea ||
            (area == bestArea && std::max(width, height) < std::max(best.width, best.height)))
            best = Packing{width, height};
    }
    if (best.width == 0) {
        std::fprintf(stderr, "datagen: %s: the glyphs fit no page\n", request.name.c_str());
        return false;
    }
    // The order must be the one measured above, or the glyphs could outgrow the chosen height.
    packShelves(order, best.width, true);

    // White even where transparent, so linear filtering at a glyph's edge blends only the alpha
    // and draws no dark fringe.
    Image page(best.width, best.height, 4, Rgba{255, 255, 255, 0});
    for (const auto& [code, glyph] : glyphs)
        for (int row = 0; row < glyph.height; ++row)
            for (int column = 0; column < glyph.width; ++column)
                page.set(glyph.x + column, glyph.y + row,
                         Rgba{255, 255, 255, glyph.coverage[static_cast<std::size_t>(row) * glyph.width + column]});

    std::string xml = "<?xml version=\"1.0\" ?>\n<font>\n";
    char line[512];
    std::snprintf(line, sizeof line,
                  "\t<info face=\"%s\" size=\"%d\" bold=\"0\" italic=\"0\" charset=\"\" unicode=\"1\" stretchH=\"100\" "
                  "smooth=\"1\" aa=\"1\" padding=\"0,0,0,0\" spacing=\"0,0\" />\n",
                  escape(request.face).c_str(), request.pixelSize);
    xml += line;
    std::snprintf(line, sizeof line,
                  "\t<common lineHeight=\"%d\" base=\"%d\" scaleW=\"%d\" scaleH=\"%d\" pages=\"1\" packed=\"0\" />\n",
                  lineHeight, base, best.width, best.height);
    xml += line;
    xml += "\t<pages>\n\t\t<page id=\"0\" file=\"" + escape(request.pageRef + request.name) + ".png\" />\n\t</pages>\n";
    std::snprintf(line, sizeof line, "\t<chars count=\"%zu\">\n", glyphs.size());
    xml += line;
    for (const auto& [code, glyph] : glyphs) {
        // The vertical offset counts down from the top of the line: with base 20 and a glyph top
        // 14 above the baseline it is 6.
        const bool empty = glyph.width == 0 || glyph.height == 0;
        std::snprintf(line, sizeof line,
                      "\t\t<char id=\"%u\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" xoffset=\"%d\" yoffset=\"%d\" "
                      "xadvance=\"%d\" page=\"0\" chnl=\"15\"",
                      code, empty ? 0 : glyph.x, empty ? 0 : glyph.y, empty ? 0 : glyph.width,
                      empty ? 0 : glyph.height, empty ? 0 : glyph.left, empty ? 0 : base - glyph.top,
                      glyph.advance);
        xml += line;
        if (!glyph.name.empty()) xml += " name=\"" + escape(glyph.name) + "\"";
        xml += " />\n";
    }
    xml += "\t</chars>\n";
    std::snprintf(line, sizeof line, "\t<kernings count=\"%zu\">\n", kernings.size());
    xml += line;
    for (const std::string& kerning : kernings) xml += kerning;
    xml += "\t</kernings>\n</font>\n";

    // The description is written only once the page has been, so a failed PNG leaves no new .fnt
    // pointing at it.
    return writePng(request.pageFolder + request.name + ".png", page) && writeFile(request.folder + request.name + ".fnt", xml);
}

} // namespace DataGen
