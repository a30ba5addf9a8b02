#pragma once
// Post-processing: with it on, every camera draws its world into a render
// target of its own, and the window shows that picture through a
// full-screen sprite whose material grades it. The chain owns one target
// per camera and makes the sprite nodes; the render manager owns the chain,
// rebuilds it when the settings or the cameras change and has it draw each
// listed camera.
//
//   chain.clear();
//   chain.rebuild();                  // a target and a sprite node per camera
//   if (!chain.render(camera, path))  // no target: draw the camera directly
//       camera->renderer->draw(camera);
//
// The sprite node of a camera is the root node "pp_<camera>_<path>" made
// from the template "sprite"; it lies on the camera's frame-buffer layer
// (39 + the camera's place in the by-name camera map), and its texture is
// the target's colour texture, registered under the node's name. Only the
// three frame-buffer layers take pictures: a camera past them gets no
// target. Main thread only.
#include <map>
#include <memory>
#include <string>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class Camera2D;
class Material;
class RenderTarget;

class PostProcessingChain {
public:
    // The frame-buffer layers that hold the cameras' pictures.
    static constexpr u32 firstPictureLayer = 39;
    static constexpr u32 pictureLayerCount = 3;
    // Paths whose sprite nodes a clear looks for.
    static constexpr u32 pathCount = 16;

    PostProcessingChain();
    ~PostProcessingChain();
    PostProcessingChain(const PostProcessingChain&) = delete;
    PostProcessingChain& operator=(const PostProcessingChain&) = delete;

    // A fresh target and sprite node for every camera of the render
    // manager's by-name map, with the manager's current path.
    void rebuild();
    // One camera's sprite node and target; null when the template "sprite"
    // is missing or the node can't be made.
    RenderTarget* createTarget(const char* cameraName, u32 cameraIndex, u32 path, V2i size, bool withDepth);
    // Destroys the sprite nodes (only while the scene runs: otherwise they
    // are the scene's to take down), deletes every target.
    void clear();
    // Deletes every target and leaves the nodes alone: for cameras that are
    // about to go, whose nodes the scene takes down with the level.
    void dropTargets();
    // Deletes the target of one camera that is going.
    void dropTarget(const Camera2D* camera);
    // Draws the camera's queue through its target and shows the picture in
    // the camera's viewport. False, with nothing drawn and the queue left
    // as it is, when the camera has no target: the caller draws it directly.
    bool render(Camera2D* camera, u32 path);

    RenderTarget* target(const Camera2D* camera) const;
    std::size_t targetCount() const { return targets.size(); }

    // The node name of a camera's sprite for a path.
    static std::string nodeName(const char* cameraName, u32 path);

    // Writes one value into the material's uniform parameter of that name:
    // nothing without a material, without such a parameter, or when the
    // parameter holds another kind of value. How the colour-grade
    // components and the player's brightness reach the picture.
    static void writeParameter(Material* material, FixedSymbol name, f32 value);
    static void writeParameter(Material* material, FixedSymbol name, const V3f& value);

private:
    std::map<const Camera2D*, std::unique_ptr<RenderTarget>> targets;
};

} // namespace TUL
