/*
 * Reads a bitmap font from an XML file and turns text into textured quads. The load step fills the
 * glyph, name and kerning tables that layout later reads. Layout walks the text byte by byte and
 * hands each glyph found to a pen, which writes four vertices and six indices and advances. Once
 * the text is done, the whole block is shifted for its alignment. Texture coordinates are divided
 * by the page size that FontPage reports under the font's name, so without a page no geometry is
 * produced.
 */
#include "resources/Font.h"

#include <cmath>
#include <cstring>
#include <tinyxml.h>
#include "platform/Logger.h"
#include "resources/FontPage.h"
#include "utils/StringConversions.h"
#include "utils/StringUtils.h"
#include "utils/XmlUtils.h"

namespace TUL {
namespace {

// The fallback stands in only for an absent attribute. Text that is present goes to the parser,
// with 0 as the starting value.
i32 intAttribute(const TiXmlElement& element, const char* name, i32 fallback) {
    const char* text = element.Attribute(name);
    if (!text) {
        return fallback;
    }
    i32 value = 0;
    StringUtils::fromStringI32(value, text);
    return value;
}

// Everything one layout pass keeps between glyphs.
struct Pen {
    // layoutText fills the ten fields from here to spacingY by position, so their order must match
    // the initializer there.
    f32* vertices;
    u16* indices;
    u16 firstVertex;
    f32 z;
    i32 tracking;
    bool withZ;
    f32 pageWidth;
    f32 pageHeight;
    f32 spacingX;
    f32 spacingY;
    f32 x = 0.0f;
    f32 y = 0.0f;
    f32 lineWidth = 0.0f;
    V2f size{0.0f, 0.0f};
    // Glyphs drawn so far. It also places the next quad, at vertex 4 * count and index 6 * count.
    u32 count = 0;
    // Meaningful only while hasPrevious is set.
    i32 previous = -1;
    bool hasPrevious = false;

    u32 stride() const { return withZ ? 5u : 4u; }

    // Moves down one line, since y grows upwards. The height grows with each break while size.x
    // keeps the widest line so far. Clearing hasPrevious stops the first glyph of the new line
    // from kerning against the last one of the old.
    void lineBreak(i32 lineHeight) {
        y -= static_cast<f32>(lineHeight);
        size.y += static_cast<f32>(lineHeight);
        x = 0.0f;
        lineWidth = 0.0f;
        hasPrevious = false;
    }

    // The position counts vertices, not floats: with z, vertex 6 starts at float 30. The order is
    // x, y, then z if asked for, then u, v.
    void writeVertex(u32 at, f32 vx, f32 vy, f32 u, f32 v) {
        f32* out = vertices + static_cast<std::size_t>(at) * stride();
        *out++ = vx;
        *out++ = vy;
        if (withZ) {
            *out++ = z;
        }
        *out++ = u;
        *out = v;
    }

    void draw(const Font::Glyph& glyph, i32 code) {
        // Tracking and kerning add up to one offset that shifts both this quad and the advance, so
        // later glyphs move along. With tracking 2, kerning -1, xoffset 1 and xadvance 10, k is 1:
        // the quad starts at x + 2 and the pen advances by 11.
        i32 k = tracking;
        if (hasPrevious) {
            // The kerning table belongs to the right-hand glyph of a pair and is keyed by the code
            // on its left.
            auto kern = glyph.kerning.find(previous);
            if (kern != glyph.kerning.end()) {
                k += kern->second;
            }
        }
        const f32 left = x + static_cast<f32>(glyph.xoffset + k);
        const f32 right = left + glyph.width;
        const f32 top = y - static_cast<f32>(glyph.yoffset);
        const f32 bottom = top - glyph.height;
        const f32 uLeft = (glyph.x - 2.0f * spacingX) / pageWidth;
        const f32 uRight = (glyph.x + glyph.width) / pageWidth;
        const f32 vTop = (glyph.y - 2.0f * spacingY) / pageHeight;
        const f32 vBottom = (glyph.y + glyph.height) / pageHeight;
        const u32 first = 4u * count;
        writeVertex(first + 0, left, top, uLeft, vTop);
        writeVertex(first + 1, right, top, uRight, vTop);
        writeVertex(first + 2, right, bottom, uRight, vBottom);
        writeVertex(first + 3, left, bottom, uLeft, vBottom);
        u16* out = indices + static_cast<std::size_t>(count) * 6u;
        // Indices count from firstVertex, so a quad can follow others in a shared vertex buffer.
        // With firstVertex 8 and two glyphs already drawn, b is 16 and the indices are 16, 17, 18
        // and 16, 19, 18. The sum must fit in 16 bits.
        const u16 b = static_cast<u16>(firstVertex + first);
        out[0] = b;
        out[1] = static_cast<u16>(b + 1);
        out[2] = static_cast<u16>(b + 2);
        out[3] = b;
        out[4] = static_cast<u16>(b + 3);
        out[5] = static_cast<u16>(b + 2);
        x += static_cast<f32>(glyph.xadvance + k);
        lineWidth += static_cast<f32>(glyph.xadvance + k);
        // Width is the sum of the advances, not the right edge of the last quad.
        size.x = std::max(size.x, lineWidth);
        previous = code;
        hasPrevious = true;
        ++count;
    }

    // Needs the final size, so it runs after the last glyph. The block moves as a whole; shorter
    // lines are not aligned within it. Halves are floored to keep whole units: a centered block of
    // 101 by 40 moves by -50 and +20.
    void align(Geometry::Alignment alignment) {
        const f32 halfW = std::floor(size.x / 2.0f);
        const f32 halfH = std::floor(size.y / 2.0f);
        V2f move{0.0f, 0.0f};
        switch (alignment) {
        case Geometry::Center: move = {-halfW, halfH}; break;
        case Geometry::Top:
        case Geometry::TopLeft: move = {0.0f, size.y}; break;
        case Geometry::TopRight: move = {-size.x, size.y}; break;
        case Geometry::Right: move = {-size.x, 0.0f}; break;
        // "bottom right" stays where it was laid out, as "bottom left" does.
        default: break;
        }
        if (move.x == 0.0f && move.y == 0.0f) {
            return;
        }
        // Only x and y change, and they lead the vertex in both formats, so the stride is all that
        // differs.
        for (u32 i = 0; i < 4u * count; ++i) {
            f32* vertex = vertices + static_cast<std::size_t>(i) * stride();
            vertex[0] += move.x;
            vertex[1] += move.y;
        }
    }
};

} // namespace

Font::Font(const Definition& definition) : ownDefinition(definition) {}

void Font::setPersistent(bool persistent) {
    Resource::setPersistent(persistent);
    // Passes the flag on under the font's name, the same key layoutText uses to ask for the page
    // size.
    FontPage::setPersistent(name(), persistent);
}

// Fails only when the file can't be read or its root is not "font". The sections below are
// optional, and a missing one leaves its fields and tables as they are.
bool Font::load(const char* path) {
    TiXmlDocument document;
    if (!path || !*path || !XmlUtils::loadDocument(&document, path, true)) {
        TUL_LOG_ERROR("Font '%s' has no glyphs: its file '%s' can't be read", name().c_str(), path ? path : "");
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (!root || std::strcmp(root->Value(), "font") != 0) {
        TUL_LOG_ERROR("Font '%s' has no glyphs: '%s' is not a font file", name().c_str(), path);
        return false;
    }
    if (const TiXmlElement* info = root->FirstChildElement("info")) {
        readInfo(*info);
    }
    if (const TiXmlElement* common = root->FirstChildElement("common")) {
        readCommon(*common);
    }
    // Only the presence of the element counts here. Without it layoutText returns no glyphs.
    if (root->FirstChildElement("pages")) {
        hasPage = true;
    }
    if (const TiXmlElement* chars = root->FirstChildElement("chars")) {
        readChars(*chars);
    }
    // Must follow the chars, because each pair is stored in a glyph that already exists.
    if (const TiXmlElement* kernings = root->FirstChildElement("kernings")) {
        readKernings(*kernings);
    }
    return true;
}

void Font::readInfo(const TiXmlElement& info) {
    size = intAttribute(info, "size", 0);
    if (const char* spacing = info.Attribute("spacing")) {
        const std::string text = spacing;
        const std::size_t comma = text.find(',');
        f32 horizontal = 0.0f;
        f32 vertical = 0.0f;
        StringUtils::fromStringF32(horizontal, text.substr(0, comma).c_str());
        if (comma != std::string::npos) {
            StringUtils::fromStringF32(vertical, text.substr(comma + 1).c_str());
        }
        // Stored as the floor of half the spacing, which draw doubles again, so an odd value loses
        // one: "3,2" gives 1 and 1, used as 2 and 2. Without a comma the vertical spacing is 0.
        spacingX = std::floor(horizontal * 0.5f);
        spacingY = std::floor(vertical * 0.5f);
    }
}

void Font::readCommon(const TiXmlElement& common) {
    lineHeight = intAttribute(common, "lineHeight", 0);
    base = intAttribute(common, "base", 0);
    scaleW = intAttribute(common, "scaleW", 0);
    scaleH = intAttribute(common, "scaleH", 0);
}

void Font::readChars(const TiXmlElement& chars) {
    for (const TiXmlElement* element = chars.FirstChildElement("char"); element;
         element = element->NextSiblingElement("char")) {
        Glyph glyph;
        // A glyph without an id is filed under -1, which layout can't reach: codes of 0 or less
        // are skipped, and -1 from namedGlyph means unknown.
        glyph.id = intAttribute(*element, "id", -1);
        glyph.x = static_cast<f32>(intAttribute(*element, "x", 0));
        glyph.y = static_cast<f32>(intAttribute(*element, "y", 0));
        glyph.width = static_cast<f32>(intAttribute(*element, "width", 0));
        glyph.height = static_cast<f32>(intAttribute(*element, "height", 0));
        glyph.xoffset = intAttribute(*element, "xoffset", 0);
        glyph.yoffset = intAttribute(*element, "yoffset", 0);
        glyph.xadvance = intAttribute(*element, "xadvance", 0);
        glyph.page = intAttribute(*element, "page", 0);
        const i32 code = glyph.id;
        glyphTable.emplace(code, std::move(glyph));
        if (const char* glyphName = element->Attribute("name")) {
            namedTable.emplace(glyphName, code);
        }
    }
}

void Font::readKernings(const TiXmlElement& kernings) {
    for (const TiXmlElement* element = kernings.FirstChildElement("kerning"); element;
         element = element->NextSiblingElement("kerning")) {
        // A pair whose right-hand glyph is not in the font is dropped. If a pair is repeated, the
        // last amount wins.
        auto second = glyphTable.find(intAttribute(*element, "second", 0));
        if (second == glyphTable.end()) {
            continue;
        }
        second->second.kerning[intAttribute(*element, "first", 0)] = intAttribute(*element, "amount", 0);
    }
}

const Font::Glyph* Font::glyph(i32 code) const {
    auto found = glyphTable.find(code);
    return found == glyphTable.end() ? nullptr : &found->second;
}

i32 Font::namedGlyph(const std::string& glyphName) const {
    auto found = namedTable.find(glyphName);
    return found == namedTable.end() ? -1 : found->second;
}

// The caller provides room for four vertices (of four floats, or five with z) and six indices per
// glyph drawn, as nothing here checks capacity. Returns the number of glyphs drawn.
u32 Font::layoutText(const std::string& text, f32* vertices, u16* indices, u16 firstVertex, V2f& textSize, f32 z,
                     i32 tracking, bool raw, Geometry::Alignment alignment, bool withZ) const {
    // Set before the early return and then taken over by the pen, so the first line's height is
    // already counted and empty text measures 0 by one line.
    textSize = V2f(0.0f, static_cast<f32>(lineHeight));
    const FontPage::Size page = hasPage ? FontPage::sizeOf(name()) : FontPage::Size{};
    if (page.width == 0 || page.height == 0) {
        // No page to take texture coordinates from: nothing to draw.
        return 0;
    }
    Pen pen{vertices, indices, firstVertex, z, tracking, withZ, static_cast<f32>(page.width),
            static_cast<f32>(page.height), spacingX, spacingY};
    pen.size = textSize;
    const char* bytes = text.c_str();
    const std::size_t length = text.size();
    std::size_t at = 0;
    // A code without a glyph leaves the pen untouched: no advance, and the next glyph kerns
    // against the last one drawn.
    auto drawCode = [&](i32 code) {
        if (const Glyph* found = glyph(code)) {
            pen.draw(*found, code);
        }
    };
    while (at < length) {
        const i32 code = StringUtils::decodeUtf8(bytes + at);
        if (code <= 0) {
            // A stray or continuation byte (the tail of a character drawn at
            // its first byte), or a zero byte.
            ++at;
            continue;
        }
        // Raw text skips line breaks, escapes and glyph names, and each code is looked up as it
        // stands.
        if (!raw) {
            if (code == '\n') {
                pen.lineBreak(lineHeight);
                ++at;
                continue;
            }
            if (code == '\\' && at + 1 < length) {
                const char next = bytes[at + 1];
                if (next == 'n' || next == 'N') {
                    pen.lineBreak(lineHeight);
                    at += 2;
                    continue;
                }
                // Taking both bytes keeps the second backslash from starting an escape: two
                // backslashes and an n draw a backslash and the letter n.
                if (next == '\\') {
                    if (const Glyph* backslash = glyph('\\')) {
                        pen.draw(*backslash, '\\');
                        at += 2;
                    } else {
                        ++at;
                    }
                    continue;
                }
            }
            // A known name in angle brackets draws one glyph and is skipped whole. With an unknown
            // name or no closing bracket, the "<" is drawn as an ordinary character.
            if (code == '<') {
                const std::size_t close = text.find('>', at + 1);
                if (close != std::string::npos) {
                    const i32 named = namedGlyph(text.substr(at + 1, close - at - 1));
                    if (named != -1) {
                        drawCode(named);
                        at = close + 1;
                        continue;
                    }
                }
            }
        }
        drawCode(code);
        ++at;
    }
    pen.align(alignment);
    textSize = pen.size;
    return pen.count;
}

Font::TextGeometry Font::createTextGeometry(const std::string& text, f32 z, i32 tracking, bool raw,
                                            Geometry::Alignment alignment, bool withZ) const {
    TextGeometry geometry;
    // Sizing and layout must both use the expanded text, since its length can differ from the
    // original.
    const std::string expanded = expandPlaceholders(text);
    geometry.vertices.resize(static_cast<std::size_t>(vertexCountFor(expanded)) * (withZ ? 5u : 4u));
    geometry.indices.resize(indexCountFor(expanded));
    const u32 glyphs = layoutText(expanded, geometry.vertices.data(), geometry.indices.data(), 0, geometry.size, z,
                                  tracking, raw, alignment, withZ);
    // The buffers were sized before layout, and markup or missing glyphs can leave part of them
    // unused. These counts mark the part that was written.
    geometry.vertexCount = 4u * glyphs;
    geometry.indexCount = 6u * glyphs;
    return geometry;
}

} // namespace TUL
