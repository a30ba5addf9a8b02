/*
 * Copies the grid's static wind into a two-channel float texture shared by the effects, and binds
 * state textures that are found by name. acquire asks the texture manager first and reads the grid
 * only when the texture does not exist, so the texture keeps the forces of that moment. It must
 * succeed before ForceGridTexture's bind has any effect, just as LinkedTextures needs set before
 * its bind. Whenever one of the binding calls changes the active texture unit, it returns to unit
 * 0, which other drawing code can then rely on.
 */
#include "components/fluid/ForceGridTexture.h"

#include <vector>
#include "components/fluid/ForceGrid.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "platform/Logger.h"
#include "platform/OpenGL/GL.h"
#include "resources/Shader.h"
#include "resources/Texture.h"
#include "resources/TextureManager.h"

namespace TUL {

ForceGrid* ForceGridTexture::findGrid() {
    Node* node = Node::findNode(Symbol(gridNodeName));
    // Until the component type has been given an id there is nothing to search the node's
    // components for.
    if (!node || ForceGrid::s_componentType.id == ComponentType::noId)
        return nullptr;
    return static_cast<ForceGrid*>(ComponentManager::findComponent(ForceGrid::s_componentType.id, node->components()));
}

V2f ForceGridTexture::offset(const ForceGrid& grid, const Node* user) {
    const V2f size = grid.size();
    const Node* gridNode = grid.getNode();
    const V2f g = gridNode ? gridNode->position() : V2f(0.0f, 0.0f);
    const V2f p = user ? user->position() : V2f(0.0f, 0.0f);
    // For a 60 x 40 grid centred on (0, 0) and a user at (5, 0) this gives (35, 20): the user's
    // origin lies 35 right of and 20 above the grid's corner. Only positions enter, no rotation or
    // scale.
    return V2f(size.x / 2.0f - g.x + p.x, size.y / 2.0f - g.y + p.y);
}

bool ForceGridTexture::acquire(const char* user) {
    TextureManager& textures = TextureManager::instance();
    const FixedSymbol name(textureName);
    Texture* texture = textures.find(name);
    if (!texture) {
        ForceGrid* grid = findGrid();
        if (!grid) {
            // The flag silences repeats for this user only; each ForceGridTexture has its own.
            if (!missingGridReported)
                TUL_LOG_ERROR("%s: no node \"%s\" with a force grid: drawn without the wind texture",
                              user ? user : "?", gridNodeName);
            missingGridReported = true;
            // Zeroing the name makes ready() false and turns bind into a no-op.
            textureId = 0;
            textureSize = V2f(0.0f, 0.0f);
            return false;
        }
        const u32 columns = grid->columns, rows = grid->rows;
        // Width and height are stored as 16-bit values below, so 65535 is the most a side can
        // have. The product is compared with the array because the copy loop reads that many
        // cells.
        if (columns > 0xFFFFu || rows > 0xFFFFu || std::size_t(columns) * rows > grid->cells.size()) {
            TUL_LOG_ERROR("%s: the force grid's %u x %u cells don't fit a texture: drawn without the wind texture",
                          user ? user : "?", columns, rows);
            missingGridReported = true;
            return false;
        }
        std::vector<f32> forces(std::size_t(columns) * rows * 2);
        for (u32 r = 0; r < rows; ++r)
            for (u32 c = 0; c < columns; ++c) {
                const std::size_t cell = std::size_t(r) * columns + c;
                // Two floats per cell, x then y: cell 33 fills entries 66 and 67. Row 0 comes
                // first, which OpenGL takes as the bottom row.
                forces[2 * cell] = grid->cells[cell].staticForce.x;
                forces[2 * cell + 1] = grid->cells[cell].staticForce.y;
            }
        Texture::Definition definition;
        definition.cols = 1;
        definition.rows = 1;
        definition.numChannels = 2;
        definition.width = static_cast<u16>(columns);
        definition.height = static_cast<u16>(rows);
        texture = textures.create(name, definition);
        if (!texture) {
            TUL_LOG_ERROR("%s: \"%s\" could not be made", user ? user : "?", textureName);
            return false;
        }
        GL::bindTexture2D(texture->glName());
        // An empty grid passes null, with which OpenGL takes no texel data.
        GL::texImage2DRGFloat(static_cast<i32>(columns), static_cast<i32>(rows), forces.empty() ? nullptr : forces.data());
        GL::bindTexture2D(0);
    }
    textureId = texture->glName();
    GL::setActiveTextureUnit(GL_TEXTURE0 + unit);
    GL::bindTexture2D(textureId);
    GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // No mipmaps are uploaded here, and OpenGL's default minifying filter expects them; without
    // this the texture would be incomplete. Linear filtering also blends neighbouring cells.
    GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    GL::setActiveTextureUnit(GL_TEXTURE0);
    textureSize = V2f(static_cast<f32>(texture->width()), static_cast<f32>(texture->height()));
    return true;
}

// Wrapping and filtering are not set again, as OpenGL stores them with the texture object.
void ForceGridTexture::bind() const {
    if (textureId == 0)
        return;
    GL::setActiveTextureUnit(GL_TEXTURE0 + unit);
    GL::bindTexture2D(textureId);
    GL::setActiveTextureUnit(GL_TEXTURE0);
}

// A base of "smoke" and index 1 give "smoke_1"; an empty base gives "_1".
std::string LinkedTextures::textureName(Symbol base, u32 index) {
    std::string name = base.empty() ? std::string() : std::string(base.c_str());
    name += '_';
    name += std::to_string(index);
    return name;
}

void LinkedTextures::set(Symbol base) {
    m_base = base;
    TUL_LOG("Streams: linkedTextures = %s", base.empty() ? "" : base.c_str());
    for (u32 i = 0; i < 2; ++i) {
        // Built once here so that drawing does not assemble strings each time; a changed base
        // needs another call to set.
        m_names[i] = FixedSymbol(textureName(base, i).c_str());
        TUL_LOG("Streams: linkedTexturesFBO = %s", m_names[i].c_str());
    }
}

void LinkedTextures::bind(u32 index, i32 stateTextureDimLocation) {
    // Only two names exist, so a larger index would read past m_names.
    if (index >= 2)
        return;
    Texture* texture = TextureManager::instance().get(m_names[index]);
    // OpenGL reports -1 for a uniform the program does not use. A valid location belongs to the
    // program in use, so the shader must be active before this call.
    if (stateTextureDimLocation >= 0) {
        const V2f size = texture ? V2f(static_cast<f32>(texture->width()), static_cast<f32>(texture->height()))
                                 : V2f(0.0f, 0.0f);
        Shader::setUniformVec2(stateTextureDimLocation, size);
    }
    GL::setActiveTextureUnit(GL_TEXTURE0 + unit);
    // Texture 0 clears the unit when the lookup returns null, so a texture from an earlier draw is
    // not sampled by mistake.
    GL::bindTexture2D(texture ? texture->glName() : 0);
    GL::setActiveTextureUnit(GL_TEXTURE0);
}

// Freeing the unit matters when one of these textures is drawn into next: OpenGL leaves sampling a
// texture while rendering to it undefined.
void LinkedTextures::unbind() {
    GL::setActiveTextureUnit(GL_TEXTURE0 + unit);
    GL::bindTexture2D(0);
    GL::setActiveTextureUnit(GL_TEXTURE0);
}

} // namespace TUL
