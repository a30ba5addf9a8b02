#pragma once
// A bitmap font: where each character's image lies on the page texture and
// how to place it, read from the XML form of a bitmap-font description.
// Laying out a text turns it into textured quads, four vertices and six
// indices per drawn glyph.
//
//   Font* font = FontManager::instance().get(FixedSymbol("menuFont"));
//   std::vector<f32> vertices(4 * Font::vertexCountFor(text));   // x, y, u, v
//   std::vector<u16> indices(Font::indexCountFor(text));
//   V2f size;
//   u32 glyphs = font->layoutText(text, vertices.data(), indices.data(), 0, size, 0.0f, 0, false,
//                                 Geometry::Center, false);
//
// Texts may hold line breaks ("\n" or a backslash and n), a doubled
// backslash for one, named glyphs between "<" and ">" (icons inside text)
// and, for expandPlaceholders, action names between "{" and "}" that become
// the name of the key or button the player mapped to the action.
#include <map>
#include <string>
#include <vector>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "resources/Resource.h"
#include "core/GeometryAlignment.h"

class TiXmlElement;

namespace TUL {

class Font : public Resource {
public:
    struct Definition : Resource::Definition {
        // The font file.
        FixedSymbol path;
    };

    struct Glyph {
        i32 id = -1;
        // The glyph's rectangle on the page in pixels, y from the first row.
        f32 x = 0.0f;
        f32 y = 0.0f;
        f32 width = 0.0f;
        f32 height = 0.0f;
        i32 xoffset = 0;
        i32 yoffset = 0;
        i32 xadvance = 0;
        i32 page = 0;
        // Amount by code of the character this one follows.
        std::map<i32, i32> kerning;
    };

    // What an action is bound to, as a placeholder's display name needs it.
    struct InputBinding {
        i32 button = 17;       // JoyButton, 17 "None"
        i32 mouseButton = 5;   // MouseButton, 5 "None"
        i32 keyCode = 305;     // Keys, 305 "NONE"
        // A game pad sits in controller slot 0.
        bool padConnected = false;
    };

    explicit Font(const Definition& definition);

    Definition* definition() override { return &ownDefinition; }
    // Marks the page texture too, so the pair survives scene changes.
    void setPersistent(bool persistent) override;

    // Reads the font file. A missing, unreadable or foreign file is logged
    // and leaves a font without glyphs (it draws nothing). False then.
    bool load(const char* path);

    const Glyph* glyph(i32 code) const;
    // The code of a named glyph, or -1.
    i32 namedGlyph(const std::string& name) const;

    // Room to reserve for laying out the text: 4 vertices and 6 indices per
    // byte (every drawn glyph takes at least one byte).
    static u32 vertexCountFor(const std::string& text) { return 4u * static_cast<u32>(text.size()); }
    static u32 indexCountFor(const std::string& text) { return 6u * static_cast<u32>(text.size()); }

    // Replaces each "{action}" by the display name of what the action is
    // mapped to for controller 0, in capitals.
    static std::string expandPlaceholders(const std::string& text);
    // The display name of an action with this binding: the pad button's
    // name when a pad is connected, else the mouse button's, else the key's,
    // else the action itself; upper-cased.
    static std::string displayNameOf(const std::string& action, const InputBinding& binding);
    // What the action is mapped to for controller 0, from the mapping
    // manager, and whether a pad is connected in slot 0.
    static InputBinding bindingOf(const std::string& action);

    // Writes the glyph quads of the text (placeholders are not expanded) into
    // the caller's arrays, sized with vertexCountFor and indexCountFor
    // (vertices of 4 floats x, y, u, v, or 5 with z after y). Writes the
    // text's width and height into size and returns the number of glyphs.
    // Without a page texture nothing is drawn: 0 glyphs, size (0, lineHeight).
    u32 layoutText(const std::string& text, f32* vertices, u16* indices, u16 firstVertex, V2f& size, f32 z,
                   i32 tracking, bool raw, Geometry::Alignment alignment, bool withZ) const;

    struct TextGeometry {
        std::vector<f32> vertices;
        u32 vertexCount = 0;
        std::vector<u16> indices;
        u32 indexCount = 0;
        V2f size{0.0f, 0.0f};
    };
    // Expands the placeholders and lays the text out from vertex 0.
    TextGeometry createTextGeometry(const std::string& text, f32 z, i32 tracking, bool raw,
                                    Geometry::Alignment alignment, bool withZ) const;

    i32 size = 0;
    i32 lineHeight = 0;
    i32 base = 0;
    i32 scaleW = 0;
    i32 scaleH = 0;
    f32 spacingX = 0.0f;
    f32 spacingY = 0.0f;
    // The file had a "pages" element: the font draws from the texture of its
    // own name.
    bool hasPage = false;

    const std::map<i32, Glyph>& glyphs() const { return glyphTable; }
    const std::map<std::string, i32>& namedGlyphs() const { return namedTable; }

private:
    void readInfo(const TiXmlElement& info);
    void readCommon(const TiXmlElement& common);
    void readChars(const TiXmlElement& chars);
    void readKernings(const TiXmlElement& kernings);

    Definition ownDefinition;
    std::map<i32, Glyph> glyphTable;
    std::map<std::string, i32> namedTable;
};

} // namespace TUL
