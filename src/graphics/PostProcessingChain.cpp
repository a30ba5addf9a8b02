/*
 * Gives cameras a render target and a sprite that shows it, then draws a camera's frame in two
 * stages: the world into the target, the picture into the window. rebuild walks the cameras and
 * has createTarget make node and target together; both carry the same name, which is how the
 * sprite finds its texture and clear finds the node. Targets are filed under camera addresses, so
 * an entry must be dropped before its camera is deleted. render does not touch the node itself:
 * the sprite reaches the window through the camera's queue like other draws.
 */
#include "graphics/PostProcessingChain.h"

#include <algorithm>
#include <cstdio>
#include "core/Layer.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "core/TemplateManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer2D.h"
#include "platform/Logger.h"
#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/RenderTarget.h"
#include "resources/Material.h"
#include "resources/MaterialManager.h"
#include "resources/Shader.h"

namespace TUL {

PostProcessingChain::PostProcessingChain() = default;
// Defined here because deleting a target needs the full RenderTarget type, which the header only
// declares.
PostProcessingChain::~PostProcessingChain() { dropTargets(); }

std::string PostProcessingChain::nodeName(const char* cameraName, u32 path) {
    // Camera "camera1" on path 0 gives "pp_camera1_0"; snprintf ends the text within the buffer
    // however long the camera's name is.
    char name[255];
    std::snprintf(name, sizeof name, "pp_%s_%u", cameraName ? cameraName : "", path);
    return name;
}

void PostProcessingChain::writeParameter(Material* material, FixedSymbol name, f32 value) {
    if (!material || name.empty())
        return;
    // dynamic_cast yields null both for a missing parameter and for one of another value type, so
    // either is ignored.
    if (auto* parameter = dynamic_cast<Shader::Parameter<f32>*>(material->parameter(name)))
        parameter->value = value;
}

void PostProcessingChain::writeParameter(Material* material, FixedSymbol name, const V3f& value) {
    if (!material || name.empty())
        return;
    if (auto* parameter = dynamic_cast<Shader::Parameter<V3f>*>(material->parameter(name)))
        parameter->value = value;
}

void PostProcessingChain::rebuild() {
    RenderManager& manager = RenderManager::instance();
    const u32 path = manager.postProcessingPath();
    u32 cameraIndex = 0;
    for (const auto& [name, camera] : manager.camerasByNameMap()) {
        const Camera2D* key = camera.get();
        // Dropped even when no new target follows, so a camera without a layer or a template does
        // not keep an old picture.
        targets.erase(key);
        // The picture of a camera lies on its frame-buffer layer; past the
        // last one lie the lighting and UI layers, which every pass draws.
        if (cameraIndex >= pictureLayerCount) {
            TUL_LOG("post-processing: camera %s has no frame-buffer layer left (there are %u); it is drawn without "
                    "post-processing",
                    camera->name.c_str(), pictureLayerCount);
        } else {
            const V2i size(static_cast<i32>(camera->resolution.x), static_cast<i32>(camera->resolution.y));
            RenderTarget* made = createTarget(camera->name.c_str(), cameraIndex, path, size, true);
            if (made)
                targets[key].reset(made);
        }
        // Counts skipped cameras too: the index is the camera's place in the map, and createTarget
        // turns it into a layer.
        ++cameraIndex;
    }
}

RenderTarget* PostProcessingChain::createTarget(const char* cameraName, u32 cameraIndex, u32 path, V2i size,
                                                bool withDepth) {
    const std::string name = nodeName(cameraName, path);
    const auto& materials = RenderManager::instance().postProcessingMaterials();
    const FixedSymbol materialName = path < materials.size() ? materials[path] : FixedSymbol();

    // A missing template would give a plain node that shows nothing; then
    // the camera is better drawn directly.
    if (!TemplateManager::instance().getNodeTemplate(Symbol::find("sprite"))) {
        TUL_LOG_ERROR("post-processing: there is no node template \"sprite\"; camera %s is drawn without "
                      "post-processing",
                      cameraName ? cameraName : "");
        return nullptr;
    }
    Node* node = Node::createFromTemplate("sprite", name.c_str(), Symbol());
    if (!node)
        return nullptr;

    if (Material* material = MaterialManager::instance().get(materialName)) {
        const Symbol materialSymbol(material->name().c_str());
        node->setComponentProperty("SpriteRenderer", "material", &materialSymbol);
        if (Shader::ParameterBase* textureSize = material->parameter(FixedSymbol("u_textureSize"))) {
            if (auto* v2 = dynamic_cast<Shader::Parameter<V2f>*>(textureSize))
                v2->value = V2f(static_cast<f32>(size.x), static_cast<f32>(size.y));
        }
    }

    // Made before the sprite's texture is set, since the target registers its colour texture under
    // the name that property refers to. Ownership passes to the caller; rebuild puts it in
    // targets.
    auto* target = new RenderTarget(size, 1, name, withDepth, RenderTarget::formatRGBA8);

    // Textures of frame buffers are upside down to the sprite's texture
    // coordinates.
    node->setScale(V2f(1.0f, -1.0f));
    node->invalidateTransform();
    node->markTransformChanged(true, true);

    const Symbol texture(name.c_str());
    node->setComponentProperty("SpriteRenderer", "texture", &texture);
    const i32 downscale = target->downscale();
    // Whole-number division: a width of 1281 at downscale 2 would give a sprite 640 wide.
    const V2f spriteSize(static_cast<f32>(size.x / downscale), static_cast<f32>(size.y / downscale));
    node->setComponentProperty("SpriteRenderer", "size", &spriteSize);

    // Index 0 goes to layer 39 and index 2 to layer 41; rebuild's check keeps the index below
    // pictureLayerCount.
    node->setLayer(static_cast<Layer::Value>(firstPictureLayer + cameraIndex));
    return target;
}

void PostProcessingChain::clear() {
    if (SceneState::loadState() == SceneState::Running) {
        for (const auto& [name, camera] : RenderManager::instance().camerasByNameMap()) {
            // Goes through every path because the current one may differ from the path the nodes
            // were made for.
            for (u32 path = 0; path < pathCount; ++path) {
                const Symbol nodePath = Symbol::find(nodeName(camera->name.c_str(), path).c_str());
                if (nodePath.empty())
                    continue;
                if (Node* node = Node::find(nodePath))
                    Node::destroy(node, false);
            }
        }
    }
    dropTargets();
}

void PostProcessingChain::dropTargets() { targets.clear(); }

void PostProcessingChain::dropTarget(const Camera2D* camera) { targets.erase(camera); }

RenderTarget* PostProcessingChain::target(const Camera2D* camera) const {
    auto found = targets.find(camera);
    return found == targets.end() ? nullptr : found->second.get();
}

bool PostProcessingChain::render(Camera2D* camera, u32 path) {
    RenderTarget* picture = target(camera);
    if (!camera || !picture)
        return false;
    Renderer2D& queue = *camera->renderer;
    GL::enableScissorTest();
    const RenderTarget::Rect rect{camera->viewportRect.x, camera->viewportRect.y, camera->viewportRect.z,
                                  camera->viewportRect.w};
    picture->bind(rect);

    // The world into the picture: opaque draws front to back with depth
    // writes, then the blended ones back to front.
    GL::enableDepthTest();
    GL::setDepthWrite(true);
    queue.render(camera, Layer::front, 0, 2);
    queue.render(camera, Layer::lighting, Layer::lighting, 2);
    // Path 1 with at least one material gives n = 1, and the UI layers 43 to 51 go into the
    // picture and are graded with it. Path 0, or path 2 with two materials, leaves them to be
    // drawn over the finished picture, ungraded.
    const u32 n = std::min<u32>(path, static_cast<u32>(RenderManager::instance().postProcessingMaterials().size()));
    const bool uiProcessed = n == 1;
    if (uiProcessed) {
        queue.render(camera, 51, 43, 2);
        // Blended draws are tested against the depth of the opaque ones but must not hide each
        // other, so writes go off; they run from low layers to high.
        GL::setDepthWrite(false);
        queue.render(camera, 0, Layer::front, 1);
        queue.render(camera, Layer::lighting, Layer::lighting, 1);
        queue.render(camera, 43, 51, 1);
    } else {
        GL::setDepthWrite(false);
        queue.render(camera, 0, Layer::front, 1);
        queue.render(camera, Layer::lighting, Layer::lighting, 1);
    }
    GL::disableDepthTest();

    // The picture into the window through its sprite's material.
    RenderTarget::bindScreen(rect);
    RenderTarget::clear(color4f(0.0f, 0.0f, 0.0f, 1.0f));
    // Layers 39 to 41 carry the picture sprites; the 3 takes opaque and blended draws alike.
    queue.render(camera, firstPictureLayer, firstPictureLayer + pictureLayerCount - 1, 3);

    if (!uiProcessed) {
        GL::enableDepthTest();
        GL::setDepthWrite(true);
        queue.render(camera, 51, 43, 2);
        GL::setDepthWrite(false);
        queue.render(camera, 43, 51, 1);
        GL::disableDepthTest();
    }
    queue.render(camera, Layer::uiEditorWorld, Layer::uiEditor, 3);

    RenderTarget::endPass();
    GL::resetState();
    // Emptied only after the last pass, as the passes above all read the same queue.
    queue.clear();
    return true;
}

} // namespace TUL
