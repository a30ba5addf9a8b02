#pragma once
// What the GPU effects share of the level's wind: one float texture
// "forceGridTexture" holding the static force of every cell of the grid of
// the node "forceGrid" (texel (c, r) = cell (c, r), row 0 at the bottom),
// made by whichever effect gets there first and bound on texture unit 1 by
// all of them; and the naming by which a simulation publishes its state
// textures ("<base>_<index>") for a drawing component to find and bind on
// unit 2.
//
//   ForceGridTexture gridTexture;       // a member of the effect
//   gridTexture.acquire("MyEffect");    // at init stage 3
//   if (ForceGrid* grid = ForceGridTexture::findGrid())
//       Shader::setUniformVec2(offsetAt, ForceGridTexture::offset(*grid, m_node));
//
// The texture belongs to the texture manager; users keep only its GL name
// and size. It is never refreshed from dynamic wind.
#include <string>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class ForceGrid;
class Node;
class Texture;

struct ForceGridTexture {
    static constexpr const char* textureName = "forceGridTexture";
    static constexpr const char* gridNodeName = "forceGrid";
    // GL_TEXTURE1: the unit every user binds the texture on.
    static constexpr u32 unit = 1;

    // Makes the texture when the texture manager has none, binds it on unit
    // 1 (clamped, linear) and leaves unit 0 active; fills textureId and
    // textureSize. Without the grid node or its grid nothing is made and the
    // user is told once, by the log line naming `user`; false then.
    bool acquire(const char* user);
    // Binds textureId on unit 1 and makes unit 0 active again; nothing
    // without a texture.
    void bind() const;
    bool ready() const { return textureId != 0; }

    // The grid of the node "forceGrid", or null. Looked up at each call: the
    // grid goes with its level.
    static ForceGrid* findGrid();
    // (S.x / 2 - G.x + P.x, S.y / 2 - G.y + P.y): S the grid's size, G its
    // node's position, P that of the user's node (none: the origin). It
    // turns a point of the user's local space into one measured from the
    // grid's lower-left corner.
    static V2f offset(const ForceGrid& grid, const Node* user);

    u32 textureId = 0;
    V2f textureSize{0.0f, 0.0f};
    bool missingGridReported = false;
};

// The reading side of linked textures, a member of a drawing component:
// the base name and the two texture names made of it. The textures are
// looked up by name at each draw, not kept: the writer's render targets
// may be made again (a resize) or unloaded with their level.
struct LinkedTextures {
    // The name of index i of the base: "<base>_<i>", of any length (two
    // long bases that differ only late must never name the same texture).
    static std::string textureName(Symbol base, u32 index);

    // Stores the base, names indices 0 and 1 and logs the base and both
    // names.
    void set(Symbol base);
    Symbol base() const { return m_base; }
    FixedSymbol name(u32 index) const { return index < 2 ? m_names[index] : FixedSymbol(); }
    // Looks up texture k (the default texture for an unknown name), sends its size to "u_stateTextureDim" (when the
    // location is not -1) and binds it on unit 2; unit 0 is active again
    // afterwards. Nothing for an index past 1.
    void bind(u32 index, i32 stateTextureDimLocation);
    // Unit 2 gets texture 0; unit 0 is active again.
    static void unbind();

    static constexpr u32 unit = 2;

private:
    Symbol m_base;
    FixedSymbol m_names[2];
};

} // namespace TUL
