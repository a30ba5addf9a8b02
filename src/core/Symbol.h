#pragma once
// Interned names. Two equal texts are the same pointer, so names compare,
// sort and copy as cheaply as a pointer.
//
// There are two tables: the fixed table lives as long as the engine, the
// level table is emptied at the end of every scene unload so that names
// made up while a level runs do not pile up. A level symbol kept across an
// unload points to freed text; whatever must outlive a level holds a
// FixedSymbol (interning a level text as fixed promotes it in place).
//
// Main thread only: the tables are not locked.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace TUL {

class Symbol {
public:
    // The empty symbol (a null pointer). It never lives in a table.
    constexpr Symbol() = default;
    // Interns into the level table: white space around the text is trimmed
    // and at most 1023 characters are kept. A text that is already fixed
    // gives the fixed pointer. Null, empty or blank text gives the empty symbol.
    Symbol(const char* text);
    Symbol(const std::string& text);

    // The text; "" for the empty symbol.
    const char* c_str() const { return m_text ? m_text : ""; }
    // The raw pointer; null for the empty symbol.
    const char* get() const { return m_text; }
    bool empty() const { return m_text == nullptr; }
    explicit operator bool() const { return m_text != nullptr; }

    friend bool operator==(const Symbol& a, const Symbol& b) { return a.m_text == b.m_text; }
    friend bool operator!=(const Symbol& a, const Symbol& b) { return a.m_text != b.m_text; }
    // Pointer order: stable while the symbols live, not alphabetical.
    friend bool operator<(const Symbol& a, const Symbol& b) { return std::less<const char*>()(a.m_text, b.m_text); }

    // The existing symbol of exactly this text (level table first, then the
    // fixed table), or the empty symbol. Never creates, never trims.
    static Symbol find(const char* text);
    // Wraps a pointer without looking at it or interning it. Such a symbol
    // equals only symbols made from the very same pointer.
    static Symbol unchecked(const char* pointer);
    // Whether either table holds exactly this pointer.
    static bool isInterned(const char* pointer);
    // Frees one level text; empty symbols and pointers the level table does
    // not hold are ignored.
    static void remove(Symbol symbol);
    // Frees every level text. The last step of a scene unload.
    static void clearLevelTable();
    static bool isInList(Symbol symbol, const std::vector<Symbol>& list);
    // Number of texts in the level table (diagnostics and tests).
    static std::size_t levelTableSize();

protected:
    explicit constexpr Symbol(const char* pointer, int /*raw*/) : m_text(pointer) {}
    const char* m_text = nullptr;
};

class FixedSymbol : public Symbol {
public:
    constexpr FixedSymbol() = default;
    // Interns into the fixed table without trimming or cutting. A level text
    // with the same characters moves into the fixed table (its pointer stays
    // the same, so symbols already holding it now survive scene unloads).
    FixedSymbol(const char* text);
    FixedSymbol(const std::string& text);
    explicit FixedSymbol(Symbol symbol);

    // The existing fixed symbol of exactly this text, or the empty symbol.
    static FixedSymbol find(const char* text);
    // Whether the fixed table holds exactly this pointer.
    static bool isFixed(const char* pointer);
    // Frees one fixed text; empty symbols and pointers the fixed table does
    // not hold are ignored.
    static void remove(FixedSymbol symbol);
    // Frees every fixed text and turns the predefined constants back into
    // empty symbols. Called near the end of engine shutdown.
    static void clearFixedTable();
    // Number of texts in the fixed table (diagnostics and tests).
    static std::size_t fixedTableSize();

private:
    explicit constexpr FixedSymbol(const char* pointer, int raw) : Symbol(pointer, raw) {}
};

// The predefined names that the engine and the game compare against by
// identity. Each is a constant in namespace TUL::Sym named after its text;
// characters that can't appear in a name become '_' ("Node::Def.layer" is
// Sym::Node_Def_layer) and the two keywords get a trailing '_'
// ("true" is Sym::true_, "false" is Sym::false_). They are empty symbols
// until registerPredefinedSymbols() runs (first step of engine init) and
// fixed symbols from then on.
#define TUL_PREDEFINED_SYMBOLS(X) \
    X(accomplished, "accomplished") X(active, "active") X(alarm, "alarm") \
    X(alarmPostponed, "alarmPostponed") X(alarmWarning, "alarmWarning") X(alert, "alert") \
    X(ALL, "ALL") X(angle, "angle") X(animation, "animation") \
    X(AnimationEditor, "AnimationEditor") X(animatorName, "animatorName") X(any, "any") \
    X(atlas, "atlas") X(blendColor, "blendColor") X(Box2dBody, "Box2dBody") \
    X(bundle, "bundle") X(camera1, "camera1") X(camera2, "camera2") \
    X(cameraDrc, "cameraDrc") X(cameraUI, "cameraUI") X(collision, "collision") \
    X(collisionCategories, "collisionCategories") X(cols, "cols") X(Component, "Component") \
    X(Configuration, "Configuration") X(configuration, "configuration") X(conscious, "conscious") \
    X(copy, "copy") X(cut, "cut") X(dead, "dead") \
    X(defaultEditorMaterial, "defaultEditorMaterial") X(defaultMaterial, "defaultMaterial") \
    X(defaultSkin, "defaultSkin") X(defaultShader, "defaultShader") X(defaultSound, "defaultSound") \
    X(defaultTexture, "defaultTexture") X(defaultTextureAtlas, "defaultTextureAtlas") \
    X(deleted, "deleted") X(dontDraw, "dontDraw") X(dstBlendFactor, "dstBlendFactor") \
    X(dt, "dt") X(enableBlending, "enableBlending") X(enableTexture, "enableTexture") \
    X(environment, "environment") X(English, "English") X(false_, "false") \
    X(filename, "filename") X(flatVColored, "flatVColored") X(font, "font") \
    X(forcegrid, "forcegrid") X(forces, "forces") X(fragmentProgram, "fragmentProgram") \
    X(frame, "frame") X(frameRate, "frameRate") X(German, "German") \
    X(TulvarDirectorsCam, "TulvarDirectorsCam") X(global, "global") X(gshShader, "gshShader") \
    X(idle, "idle") X(index, "index") X(Intro, "Intro") \
    X(keepBitmapData, "keepBitmapData") X(language, "language") X(lastState, "lastState") \
    X(level, "level") X(Level, "Level") X(Levels, "Levels") \
    X(levelStarted, "levelStarted") X(lib, "lib") X(limitEnabled, "limitEnabled") \
    X(limits, "limits") X(lineWidth, "lineWidth") X(loop, "loop") \
    X(loopAt, "loopAt") X(master, "master") X(Material, "Material") \
    X(material, "material") X(maxMotorTorque, "maxMotorTorque") X(Menu, "Menu") \
    X(menu, "menu") X(movingTextureAlpha, "movingTextureAlpha") \
    X(movingTextureOverlay, "movingTextureOverlay") X(music, "music") X(name, "name") \
    X(Node, "Node") X(node, "node") X(Node_Def, "Node::Def") \
    X(Node_Def_layer, "Node::Def.layer") X(Node_Def_name, "Node::Def.name") \
    X(Node_Def_position, "Node::Def.position") X(Node_Def_rotation, "Node::Def.rotation") \
    X(Node_Def_scale, "Node::Def.scale") X(Node_Def_shear, "Node::Def.shear") \
    X(nodeName, "nodeName") X(none, "none") X(numChannels, "numChannels") \
    X(onlyDraw, "onlyDraw") X(owner, "owner") X(panic, "panic") \
    X(particleTexture, "particleTexture") X(path, "path") X(pathChanged, "pathChanged") \
    X(pivot, "pivot") X(pixelExactOffset, "pixelExactOffset") X(pointSize, "pointSize") \
    X(position, "position") X(preMultiplyAlpha, "preMultiplyAlpha") X(pressed, "pressed") \
    X(project, "project") X(radius, "radius") X(RANDOM, "RANDOM") \
    X(released, "released") X(Resource, "Resource") X(root, "root") \
    X(rotation, "rotation") X(routine, "routine") X(rows, "rows") \
    X(scale, "scale") X(sfx, "sfx") X(shader, "shader") \
    X(shear, "shear") X(size, "size") X(sound, "sound") \
    X(speed, "speed") X(spriteAnimator, "spriteAnimator") X(SpriteRenderer, "SpriteRenderer") \
    X(srcBlendFactor, "srcBlendFactor") X(state, "state") X(staticgrid0, "staticgrid0") \
    X(stunned, "stunned") X(target, "target") X(temp, "temp") \
    X(Template, "Template") X(texture, "texture") X(textureScale, "textureScale") \
    X(time, "time") X(trackForce, "trackForce") X(trackObject, "trackObject") \
    X(transformation, "transformation") X(true_, "true") X(type, "type") \
    X(resting, "resting") X(u_blendcolor, "u_blendcolor") X(u_screensize, "u_screensize") \
    X(unconscious, "unconscious") X(UniqueObjects, "UniqueObjects") X(used, "used") \
    X(useKeyColor, "useKeyColor") X(useLimits, "useLimits") X(user, "user") \
    X(value, "value") X(vertexProgram, "vertexProgram") X(video, "video") \
    X(viewPort, "viewPort") X(visible, "visible") X(world, "world") \
    X(worldFrame, "worldFrame") X(wrapMode, "wrapMode") X(zoomRange, "zoomRange")

namespace Sym {
#define TUL_DECLARE_PREDEFINED_SYMBOL(identifier, text) extern const FixedSymbol& identifier;
TUL_PREDEFINED_SYMBOLS(TUL_DECLARE_PREDEFINED_SYMBOL)
#undef TUL_DECLARE_PREDEFINED_SYMBOL
// How many predefined names there are, and their texts in interning order.
extern const std::size_t predefinedCount;
extern const char* const predefinedNames[];
} // namespace Sym

// Interns the predefined names as fixed symbols, in their listed order, and
// fills the constants of TUL::Sym. The first step of engine init.
void registerPredefinedSymbols();

} // namespace TUL

template <> struct std::hash<TUL::Symbol> {
    std::size_t operator()(const TUL::Symbol& symbol) const noexcept { return std::hash<const char*>()(symbol.get()); }
};
template <> struct std::hash<TUL::FixedSymbol> {
    std::size_t operator()(const TUL::FixedSymbol& symbol) const noexcept { return std::hash<const char*>()(symbol.get()); }
};
