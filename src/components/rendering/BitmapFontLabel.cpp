#include "components/rendering/BitmapFontLabel.h"
#include "graphics/Renderer2D.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "core/Layer.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "graphics/RenderManager.h"
#include "resources/FontManager.h"
#include "resources/Material.h"

namespace TUL {

TUL_REGISTER_COMPONENT(BitmapFontLabel, UpdatePhase::FrameRender)

namespace {
// The font lays glyphs out as x, y, z, u, v.
constexpr u32 glyphStride = 5;
// Room every label starts with.
constexpr std::size_t initialFloats = 30;
constexpr std::size_t initialIndices = 180;

// Grows to exactly n elements when smaller; never shrinks.
template <class T> void growTo(std::vector<T>& array, std::size_t n) {
    if (array.size() < n)
        std::vector<T>(n).swap(array);
}

// Case changes of ASCII letters only: the bytes of multi-byte UTF-8
// characters stay as they are, whatever the process's locale.
void toUpperAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}
void toLowerAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}
} // namespace

void BitmapFontLabel::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    using L = BitmapFontLabel;
    pm.registerProperty(new Property<Def, Geometry::Alignment>(ValueType::Geometry, "BitmapFontLabel::Def",
                                                               "alignment", "", true, &Def::alignment,
                                                               Geometry::Center));
    pm.registerProperty(
        new Property<Def, bool>(ValueType::Bool, "BitmapFontLabel::Def", "uppercase", "", true, &Def::uppercase, true));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, "BitmapFontLabel::Def", "lowercase", "", true,
                                                &Def::lowercase, false));
    pm.registerProperty(
        new Property<Def, i32>(ValueType::I32, "BitmapFontLabel::Def", "tracking", "", true, &Def::tracking, 1));
    pm.registerProperty(new Property<Def, Symbol>(ValueType::SymbolName, "BitmapFontLabel::Def", "font", "", true,
                                                  &Def::font, Symbol()));
    pm.registerProperty(new Property<Def, std::string>(ValueType::String, "BitmapFontLabel::Def", "text", "", true,
                                                       &Def::text, std::string()));

    pm.registerProperty(new Property<L, Geometry::Alignment>(ValueType::Geometry, "BitmapFontLabel", "alignment", "",
                                                             true, &L::alignment, Geometry::Center));
    pm.registerProperty(
        new Property<L, bool>(ValueType::Bool, "BitmapFontLabel", "uppercase", "", true, &L::uppercase, true));
    pm.registerProperty(
        new Property<L, bool>(ValueType::Bool, "BitmapFontLabel", "lowercase", "", true, &L::lowercase, false));
    pm.registerProperty(new Property<L, i32>(ValueType::I32, "BitmapFontLabel", "tracking", "", true, &L::tracking, 1));
    pm.registerProperty(
        new RwProperty<L, Symbol, &L::font, &L::setFont>(ValueType::SymbolName, "BitmapFontLabel", "font", "", true, Symbol()));
    pm.registerProperty(new RwProperty<L, std::string, &L::text, &L::setText>(ValueType::String, "BitmapFontLabel",
                                                                             "text", "", true, std::string()));
}

void BitmapFontLabel::onInitStage(const Component::Def* def, u32 stage) {
    // The sprite base's stages would reset the size and impose a minimum
    // one; a label's size is its text's.
    RenderBase2D::onInitStage(def, stage);
    if (stage == 0) {
        m_dirty = true;
        // A pooled object is reused: no texture or text of its former owner.
        m_texture = nullptr;
        m_frame = 0;
        m_frameEntry = 0;
        m_font = nullptr;
        m_text.clear();
        m_vertexCount = 0;
        m_indexCount = 0;
        uppercase = true;
        lowercase = false;
        alignment = Geometry::Center;
        tracking = 1;
        growTo(m_vertices, initialFloats);
        growTo(m_indices, initialIndices);
        drawEntry.owner = this;
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangles);
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::SeparateBatchField, 1);
        setTransparent(true);
    } else if (stage == 1) {
        const bool ownMaterialFits = m_material && m_material->name() != FixedSymbol("defaultMaterial") &&
                                     Renderer2D::vertexStride(drawEntry.sortKey) == glyphStride;
        if (!ownMaterialFits)
            setMaterial(FixedSymbol("font"));
    }
}

void BitmapFontLabel::release() {
    m_font = nullptr;
    RenderBase2D::release();
}

void BitmapFontLabel::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    applySpriteDef(d);
    alignment = d.alignment;
    uppercase = d.uppercase;
    lowercase = d.lowercase;
    tracking = d.tracking;
    setFont(d.font);
    setText(std::string(d.text));
    if (reinit)
        onInitStage(nullptr, 1);
}

void BitmapFontLabel::writeDef(Component::Def* def) const {
    if (!def)
        return;
    SpriteRendererBase::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->alignment = alignment;
    d->uppercase = uppercase;
    d->lowercase = lowercase;
    d->tracking = tracking;
    d->font = font();
    d->text = text();
}

Component::Def* BitmapFontLabel::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BitmapFontLabel::defaultDef() const {
    static const Def defaults;
    return &defaults;
}

void BitmapFontLabel::setText(const std::string& text) {
    if (&text != &m_text)
        m_text = text;
    if (m_initStage > 3)
        rebuildText();
    else
        m_dirty = true;
}

Symbol BitmapFontLabel::font() const { return m_font ? Symbol(m_font->name()) : Symbol(); }

void BitmapFontLabel::setFont(Symbol name) {
    m_font = FontManager::instance().get(FixedSymbol::find(name.c_str()));
    m_dirty = true;
    // The page is the texture of the font's own name: of the default font's
    // when the name asked for is not loaded.
    setTexture(m_font ? Symbol(m_font->name()) : name);
}

void BitmapFontLabel::rebuildText() {
    const std::string& shown = drawnText();
    if (shown.empty()) {
        // A label emptied after it showed something keeps no old glyphs.
        m_vertexCount = 0;
        m_indexCount = 0;
        return;
    }
    if (!m_font)
        return;
    std::string display = Font::expandPlaceholders(shown);
    if (uppercase)
        toUpperAscii(display);
    else if (lowercase)
        toLowerAscii(display);
    m_indexCount = Font::indexCountFor(display);
    m_vertexCount = Font::vertexCountFor(display);
    // The font writes five floats a vertex whatever the key says; the arrays
    // never hold less than that.
    const u32 stride = std::max(Renderer2D::vertexStride(drawEntry.sortKey), glyphStride);
    growTo(m_vertices, std::size_t(stride) * m_vertexCount);
    growTo(m_indices, std::size_t(m_indexCount));
    const f32 z = Layer::depthOf(this);
    V2f blockSize(0.0f, 0.0f);
    const u32 glyphs = m_font->layoutText(display, m_vertices.data(), m_indices.data(), 0, blockSize, z, tracking,
                                          false, alignment, true);
    m_vertexCount = 4 * glyphs;
    m_indexCount = 6 * glyphs;
    setSize(blockSize);
}

void BitmapFontLabel::update(u32 /*phase*/) {
    if (drawnText().empty() || !m_visible)
        return;
    if (m_dirty) {
        rebuildText();
        m_dirty = false;
    }
    if (!m_font || m_indexCount == 0 || m_vertexCount == 0)
        return;
    // The glyph arrays hold five floats a vertex; a material set later with
    // another vertex format would have the batch read them wrongly. Such a
    // label draws nothing and says so once per material.
    if (!keyHasVertexFormat(glyphStride))
        return;
    const u32 mask = cameraMask();
    if (mask == 0)
        return;
    noteDraw(RenderManager::instance().addIndexedVertices(mask, drawEntry, m_vertices.data(), m_vertexCount, m_indices.data(),
                                                 m_indexCount));
}

} // namespace TUL
