#pragma once
// The engine's 2D camera: a rectangle of the world (its size at zoom 1, its
// zoom, its centre and its rotation) shown in a rectangle of the window (its
// viewport), with the matrices for the three kinds of layers (world layers
// with parallax, screen-space layers in pixels, design-resolution layers)
// and the conversions between window pixels, UI pixels, design pixels,
// layer space and the world.
//
//   Camera2D* camera = new Camera2D("camera1");
//   camera->init();                        // settings, viewport, shake task
//   camera->setViewport(V4f(0, 0, 0.5f, 1));
//   V2f pixel = camera->worldToScreen(V2f(10, 20));
//
// Pixel coordinates have their origin at the bottom-left of the window, y
// upwards. Main thread only; not polymorphic.
//
// Tracking: components never move a camera themselves. They register nodes
// (trackNode) and steer their weights, look-ahead, zoom ranges and safe
// frames; once per frame update() turns all of it into the centre and the
// zoom in use, with the shake offset on top.
//
//   Camera2D::TrackedNode* entry = camera->trackNode(bird, V2f(4.2f, 2.2f), V2f(10, 50), 0.1f, 1.0f, 0.0f, -1.0f);
//   camera->fadeTrackedWeight(entry, 0.0f, 2.0f);   // let go of the bird over 2 s
//   camera->update();                              // the render manager, once per frame
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Node;
class Renderer2D;
class Tulvar;

class Camera2D {
public:
    // One tracked node: where the camera looks and how much. Nodes are held
    // by pool handle and checked at each use, so a node destroyed while the
    // camera lives (a collected object, a spawned visitor) is never read
    // again: its entry leaves the set at the camera's next step.
    struct TrackedNode {
        PoolHandle node;
        // The node's direct child "trackedNodePivot" when it has one, else
        // the node itself. A pivot child's place is an offset from the
        // node's own pivot taken in the world's axes: the point stays where
        // it is meant to be (above a bird, say) however the node turns or
        // is mirrored.
        PoolHandle pivot;
        // Seconds of mean velocity added to the tracked point.
        f32 lookAheadFactor = 0.0f;
        f32 targetWeight = 0.0f;
        // Weight per second of game time while fading; 0: no fade.
        f32 changeWeightSpeed = 0.0f;
        // x: the node's zoom when slow, y: when fast; x = 0 keeps the node
        // out of the zoom.
        V2f zoomRange{0.0f, 0.0f};
        // Per-frame blend of the node's zoom (0 keeps it, 1 jumps).
        f32 zoomInterpolator = 0.0f;
        // Speeds (world units per second) of zoomRange.x and zoomRange.y.
        V2f speedRange{10.0f, 50.0f};
        // Fraction of the view around the tracked point that stays in view;
        // 0 or less: off.
        f32 forceSafeFrame = 0.0f;
        f32 weight = 0.0f;
        // The node's smoothed zoom.
        f32 zoom = 0.0f;
        // The latest velocities, each divided by their count: their sum is
        // the mean velocity. Never empty.
        std::vector<V2f> velocitySamples;
        u32 ringIndex = 0;

        // The tracked node while it lives, else null.
        Node* trackedNode() const;
        // The pivot's world position (the node's when the pivot has gone);
        // (0, 0) without a node.
        V2f trackedPoint() const;
        V2f meanVelocity() const;
        // The "Camera2D::TrackedNode" properties (none saved).
        static void registerProperties();
    };

    // Entries in the order of their nodes' places in the node pool.
    struct PoolOrder {
        bool operator()(PoolHandle a, PoolHandle b) const {
            return a.index() != b.index() ? a.index() < b.index() : a.serial() < b.serial();
        }
    };
    using TrackedNodes = std::map<PoolHandle, std::unique_ptr<TrackedNode>, PoolOrder>;

    // The most velocity samples an entry keeps, whatever the settings ask.
    static constexpr i32 maxVelocitySamples = 4096;

    // The name that the editor's camera goes by; it takes no track node.
    static constexpr const char* editorCameraName = "TulvarDirectorsCam";
    // The design resolution used when the "rendering" section has none (or
    // one without a positive width and height): the default window size,
    // so the design layers and conversions always have finite values.
    static constexpr f32 fallbackDesignWidth = 1920.0f;
    static constexpr f32 fallbackDesignHeight = 1080.0f;

    // All fields to their initial values; the name is kept for the whole
    // life of the camera (interned permanently).
    explicit Camera2D(const char* name);
    // Cancels and frees the shake task, disconnects the camera from every
    // event and from the sound listeners, and turns its bound settings back
    // into plain values, so that nothing calls or reads a destroyed camera.
    ~Camera2D();
    Camera2D(const Camera2D&) = delete;
    Camera2D& operator=(const Camera2D&) = delete;

    // Once, right after construction: binds the settings of the camera's
    // section, takes the window size as resolution with the full viewport,
    // reads "designResolution" and "zoomRange", creates the shake task and
    // builds the design projection.
    void init();

    // The camera's place in the render manager's list; bit `index` of a
    // draw's camera mask selects it.
    u8 index = 0;
    // Only used cameras are drawn and drive their sound listener.
    bool used = false;
    V2f pixelExactOffset{0.0f, 0.0f};
    V2f position{0.0f, 0.0f};
    V2f targetPosition{0.0f, 0.0f};
    V2f size{240.0f, 135.0f};
    // size / 2 / zoom.
    V2f halfExtents{0.0f, 0.0f};
    // The window size times the normalised viewport size, and its half.
    V2f viewportPixelSize{0.0f, 0.0f};
    V2f halfViewportPixelSize{0.0f, 0.0f};
    f32 rotation = 0.0f;
    f32 baseRotation = 0.0f;
    f32 zoom = 1.0f;
    f32 targetZoom = 1.0f;
    V2f zoomRange{0.0f, 0.0f};
    f32 aspectRatio = 16.0f / 9.0f;
    V2u resolution{1920, 1080};
    // Normalised x, y, width, height.
    V4f viewport{0.0f, 0.0f, 1.0f, 1.0f};
    // The viewport in window pixels: x, y, width, height.
    glm::ivec4 viewportRect{0, 0, 0, 0};
    V2f unitsPerPixel{0.0f, 0.0f};
    V2f designResolution{0.0f, 0.0f};
    Symbol name;
    V4f worldFrame{-2000.0f, -2000.0f, 4000.0f, 4000.0f};
    // Left, bottom, right, top that tracking keeps the view inside.
    V4f bounds;
    // Left, bottom, right, top of the axis-aligned box around the rotated
    // view.
    V4f viewBounds{0.0f, 0.0f, 0.0f, 0.0f};
    f32 halfDiagonal = 0.0f;
    f32 shakeStrength = 0.0f;
    M44f projection{1.0f};
    M44f uiProjection{1.0f};
    M44f designProjection{1.0f};
    M44f view{1.0f};
    // Bit n set: the camera does not draw layer n.
    u64 hiddenLayers = 0;
    bool secondary = false;
    // The 3D sound listener that follows the camera; -1 none.
    i8 listenerID = -1;
    PoolHandle shakeTask;
    // The camera's render queue; lives as long as the camera.
    std::unique_ptr<Renderer2D> renderer;
    TrackedNodes trackedNodes;

    void setPosition(const V2f& value);
    // With `immediately` the camera is there at once.
    void setTargetPosition(const V2f& value, bool immediately);
    // The target zoom always, the zoom in use only with `immediately`.
    void setZoom(bool immediately, f32 value);
    const V2f& getSize() const { return size; }
    void setSize(const V2f& value);
    f32 getBaseRotation() const { return baseRotation; }
    void setBaseRotation(f32 value);
    const V4f& getWorldFrame() const { return worldFrame; }
    void setWorldFrame(const V4f& value) { worldFrame = value; }
    i8 getListenerID() const { return listenerID; }
    // -1 takes the camera out of the sound listeners, any other value puts
    // it (back) in with that listener.
    void setListenerID(i8 value);

    // Scales the normalised rectangle by the resolution, logs the result and
    // fits the projection to the new aspect ratio.
    void setViewport(const V4f& normalised);
    // The window size the viewport is scaled by; re-applies the viewport.
    void setResolution(const V2u& value);
    // Fits the size to the aspect ratio (mode 0: width from height; 1 and 2:
    // height from width; 3: whichever side moves less; other: unchanged)
    // and rebuilds the projections and the view.
    void updateProjection(i32 fitMode);
    void updateView();

    // Shakes with the strength until `duration` seconds of engine time have
    // passed; a shake while one runs moves the end.
    void shake(f32 strength, f32 duration);
    void stopShake();

    // Layer names as the "Layer" enumeration has them; a name that is no
    // layer counts as layer 0.
    void hideLayers(const std::vector<FixedSymbol>& names);
    void drawOnlyLayers(const std::vector<FixedSymbol>& names);
    bool drawsLayer(u32 layer) const { return layer >= 64 || (hiddenLayers & (u64(1) << layer)) == 0; }

    bool containsScreenPoint(const V2f& pixel) const;
    // Whether the point lies in the unrotated view; a point of a parallax
    // layer (factor neither 0 nor 1) is first moved, in the caller's
    // variable, to where the layer is seen.
    bool isPointVisible(V2f& point, u32 layer) const;

    // World units per window pixel at the zoom in use.
    V2f pixelSize() const;
    // World units per design pixel at zoom 1.
    V2f designPixelSize() const;
    V2f designScale() const;

    // World and window pixels (no parallax).
    V2f worldToScreen(const V2f& world) const;
    V2f screenToWorld(const V2f& pixel) const;
    // World and UI pixels, counted from the viewport centre.
    V2f worldToUi(const V2f& world) const;
    V2f uiToWorld(const V2f& ui) const;
    // World and design pixels.
    V2f worldToDesign(const V2f& world) const;
    V2f designToWorld(const V2f& design) const;
    // A window pixel (y up) as the design pixel drawn there: the pointer's
    // place on a menu laid out for the design resolution, whatever the
    // window's size. Unchanged while the viewport is empty.
    V2f windowToDesign(const V2f& window) const;
    // Where a point of the layer is seen, and back.
    V2f applyParallax(const V2f& point, u32 layer) const;
    V2f removeParallax(const V2f& point, u32 layer) const;
    // Design pixels and a layer's own space.
    V2f designToLayer(const V2f& design, u32 layer) const;
    V2f layerToDesign(const V2f& point, u32 layer) const;

    // ---- Tracking ------------------------------------------------------------
    // The node's entry, made at weight 0 when it has none (velocity ring of
    // "camTracking" "bufferSize" slots, at least one; zoomInterpolator from
    // "zoomInterpolation"); an existing entry takes the new look-ahead, zoom
    // range, speed range and safe frame and keeps its weight, zoom and
    // samples. Then the weight fades to `weight` over fadeDuration. The
    // entry lives until the camera goes or its node is destroyed; null for
    // a null node.
    TrackedNode* trackNode(Node* node, const V2f& zoomRange, const V2f& speedRange, f32 lookAheadFactor, f32 weight,
                           f32 fadeDuration, f32 forceSafeFrame);
    // The node's entry, or null.
    TrackedNode* findTrackedNode(const Node* node) const;
    // Null is ignored. duration <= 0: the weight is the target at once.
    void fadeTrackedWeight(TrackedNode* entry, f32 target, f32 duration);
    // speed <= 0: the weight is the target at once.
    void setTrackedWeightSpeed(Node* node, f32 target, f32 speed);
    void fadeAllTrackedWeights(f32 target, f32 duration);
    void setTrackedLookAhead(Node* node, f32 factor);
    void setTrackedForceSafeFrame(Node* node, f32 factor);
    // The camera's own entry (its node "<name>TrackNode", made at each
    // "levelLoaded"), or null.
    TrackedNode* ownTrackedEntry() const;
    // "levelLoaded": a root node "<name>TrackNode" tracked at weight 0,
    // which others may move and weigh to steer the camera.
    void createTrackNode();

    // The per-frame step: skipped while the engine is paused or its
    // one-frame time-scale factor is (nearly) 0; else samples and weighs
    // the tracked nodes into the target position and zoom, keeps the safe
    // frame and the bounds, and puts target + shake offset and the target
    // zoom in use.
    void update();
    // With "debugDraw" "drawTrackedNodes" set: a circle of radius setting x
    // weight around every tracked point.
    void drawTrackedNodes();
    // Move the target by the least distance so that the rectangle (left,
    // bottom, right, top) lies in the view, or the view in the rectangle.
    void keepRectInView(const V4f& rect);
    void keepViewInBounds(const V4f& rect);

    // The engine object whose pause, one-frame time scale and frame time the
    // step reads (tests run their own on a fake clock); null: the program's.
    static void setEngine(const Tulvar* engine);
    static const Tulvar& engine();

    // The live window size that init and the projection read; tests put a
    // fixed size in place of the render context's window (empty: back to
    // the window).
    using WindowSizeSource = std::function<V2u()>;
    static void setWindowSizeSource(WindowSizeSource source);
    static V2u windowSize();

    // The reflected properties of owner "Camera2D"; safe to call again.
    static void registerProperties();

private:
    // Normalised device coordinates of projection x view x the point.
    V2f toDeviceCoordinates(const V2f& world) const;
    V2f unproject(const V2f& window, const V4f& viewportRectangle) const;
    void readDesignResolution();
    void readZoomRange();
    void releaseSettings();
    void onLevelLoaded(void* payload);
    // Entries whose node has gone leave the set.
    void dropLostEntries();
    void sampleTrackedNodes(f32 dt);
    void updateTracking();
    V2f shakeOffset() const;

    // The node of the camera's own entry.
    PoolHandle ownTrackNode;
};

} // namespace TUL
