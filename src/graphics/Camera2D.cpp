/*
 * Keeps a 2D camera's matrices, visible bounds and pixel scales, and converts points between
 * world, window, UI, design and layer coordinates. Changes flow one way: setResolution calls
 * setViewport, which calls updateProjection, which calls updateView, and a setter enters that
 * chain at the first step it affects. The conversions only read the results stored by the chain,
 * so init has to run before them. init also binds the settings in the configuration section named
 * after the camera, and the destructor turns those bindings back into text. A shake is a stored
 * strength plus one reusable task that sets it back to zero.
 */
#include "graphics/Camera2D.h"
#include "graphics/Renderer2D.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <glm/gtc/matrix_transform.hpp>
#include "componentsystem/StartupCallbacks.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/ValueType.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/FMod/SoundManager.h"
#include "platform/Logger.h"
#include "platform/SFML/RenderContext.h"
#include "utils/StringConversions.h"

namespace TUL {
namespace {

// The settings bound to properties in the camera's own section.
struct BoundSetting {
    const char* key;
    const char* propertyPath;
};
constexpr BoundSetting boundSettings[] = {
    {"size", "Camera2D.size"},
    {"worldFrame", "Camera2D.worldFrame"},
    {"secondary", "Camera2D.secondary"},
    {"listenerID", "Camera2D.listenerID"},
    {"pixelExactOffset", "Camera2D.pixelExactOffset"},
};

// Static inside the function, so it is built on first use whatever the order of static
// initialisation. It stays empty until setWindowSizeSource fills it, and windowSize then asks the
// render context instead.
Camera2D::WindowSizeSource& windowSizeSource() {
    static Camera2D::WindowSizeSource source;
    return source;
}

// The value of an entry: through its bound property when it has one, else
// its text as two numbers separated by a blank; (0, 0) when missing.
V2f readV2f(const char* key, const char* section) {
    ConfigurationManager& config = ConfigurationManager::instance();
    V2f value(0.0f, 0.0f);
    const ConfigurationValue* entry = config.findValue(key, section);
    if (!entry) return value;
    const std::string text = config.getValueText(entry);
    StringUtils::fromStringV2f(value, text.c_str(), ' ');
    return value;
}

// The constructor of the global object below runs during static initialisation and only hands over
// a function pointer; the registration itself is left to the callback.
struct Camera2DRegisterAtStartup {
    Camera2DRegisterAtStartup() { addInitCallback(&Camera2D::registerProperties); }
} camera2DRegisterAtStartup;

} // namespace

// A null name becomes the empty name, for which releaseSettings does nothing. The bounds start as
// the whole float range.
Camera2D::Camera2D(const char* cameraName)
    : name(FixedSymbol(cameraName ? cameraName : "")), bounds(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX),
      renderer(std::make_unique<Renderer2D>()) {}

// The shake task holds a raw pointer to this camera. Cancelling takes it off the schedule at once,
// so it can't call into a destroyed object, and queues it for deletion at the task manager's next
// pass. A stale handle is ignored there.
Camera2D::~Camera2D() {
    TaskManager::instance().cancel(shakeTask, true);
    EventManager::instance().disconnectAll(this);
    SoundManager::instance().removeListener(this);
    releaseSettings();
}

void Camera2D::registerProperties() {
    TrackedNode::registerProperties();
    PropertyManager& pm = PropertyManager::instance();
    // Both the startup callback and each init come here; "size" stands for the whole group, so the
    // properties below are registered once.
    if (pm.findProperty("Camera2D", "size")) return;
    pm.registerProperty(new RwProperty<Camera2D, V4f, &Camera2D::getWorldFrame, &Camera2D::setWorldFrame>(
        ValueType::Vec4f, "Camera2D", "worldFrame", "", true, V4f(-2000.0f, -2000.0f, 4000.0f, 4000.0f)));
    pm.registerProperty(new RwProperty<Camera2D, V2f, &Camera2D::getSize, &Camera2D::setSize>(
        ValueType::Vec2f, "Camera2D", "size", "", true, V2f(240.0f, 135.0f)));
    pm.registerProperty(
        new Property<Camera2D, bool>(ValueType::Bool, "Camera2D", "secondary", "", true, &Camera2D::secondary, false));
    pm.registerProperty(new RwProperty<Camera2D, i8, &Camera2D::getListenerID, &Camera2D::setListenerID>(
        ValueType::I8, "Camera2D", "listenerID", "", true, i8(0)));
    pm.registerProperty(new RwProperty<Camera2D, f32, &Camera2D::getBaseRotation, &Camera2D::setBaseRotation>(
        ValueType::F32, "Camera2D", "baseRotation", "", true, 0.0f));
    pm.registerProperty(new Property<Camera2D, V2f>(ValueType::Vec2f, "Camera2D", "pixelExactOffset", "", true,
                                                    &Camera2D::pixelExactOffset, V2f(0.0f, 0.0f)));
}

// The order matters: properties must exist before settings are bound to them, the resolution must
// be known before the viewport is scaled by it, and the design resolution must be read before
// designProjection is built from it.
void Camera2D::init() {
    registerProperties();
    ConfigurationManager& config = ConfigurationManager::instance();
    for (const BoundSetting& setting : boundSettings)
        config.registerProperty(setting.key, setting.propertyPath, static_cast<void*>(this), name.c_str(), true,
                                false);
    setResolution(windowSize());
    setViewport(V4f(0.0f, 0.0f, 1.0f, 1.0f));
    readDesignResolution();
    readZoomRange();
    // The task registers itself on construction and is owned by the task manager; only its handle
    // is kept. The null test keeps a second init from making another.
    if (shakeTask.isNull()) shakeTask = (new Task0<void, Camera2D>(this, &Camera2D::stopShake))->handle();
    designProjection = glm::ortho(0.0f, designResolution.x, 0.0f, designResolution.y, -1.0f, 1.0f);
    // Every level gives the game cameras a node of their own to track; the
    // editor's camera goes where the editor puts it.
    if (std::strcmp(name.c_str(), editorCameraName) != 0) {
        EventManager& events = EventManager::instance();
        if (Event* loaded = events.getEvent(FixedSymbol("levelLoaded"))) {
            // The check keeps a repeated init from connecting the handler twice.
            if (!loaded->isConnected(this)) loaded->connect<Camera2D, &Camera2D::onLevelLoaded>(this);
            events.addListener(this, loaded);
        }
    }
}

void Camera2D::readDesignResolution() {
    ConfigurationManager& config = ConfigurationManager::instance();
    const bool configured = config.hasValue("designResolution", "rendering");
    designResolution = readV2f("designResolution", "rendering");
    // Both sides must be positive, as designPixelSize divides by them. A missing entry reads as
    // (0, 0) and takes the fallback silently; only a configured value is logged.
    if (designResolution.x > 0.0f && designResolution.y > 0.0f) return;
    if (configured)
        TUL_LOG("camera %s: designResolution %g %g has no area; using %g %g", name.c_str(),
                static_cast<double>(designResolution.x), static_cast<double>(designResolution.y),
                static_cast<double>(fallbackDesignWidth), static_cast<double>(fallbackDesignHeight));
    designResolution = V2f(fallbackDesignWidth, fallbackDesignHeight);
}

void Camera2D::readZoomRange() {
    // Without an entry the range keeps the value it had, rather than the (0, 0) readV2f would
    // return.
    if (ConfigurationManager::instance().hasValue("zoomRange", name.c_str()))
        zoomRange = readV2f("zoomRange", name.c_str());
}

void Camera2D::releaseSettings() {
    // A binding outlives the camera in the configuration: keep the value as
    // text (what a later camera of the same name applies) and drop the
    // pointer to this object.
    ConfigurationManager& config = ConfigurationManager::instance();
    if (name.empty() || !config.findSection(name.c_str())) return;
    for (const BoundSetting& setting : boundSettings) {
        ConfigurationValue* value = config.findValue(setting.key, name.c_str());
        // Another camera of the same name may have bound the entry since; only a binding to this
        // object is dropped.
        if (!value || !value->binding || value->binding->object != this) continue;
        if (value->binding->isUsable()) {
            // The text has to be taken before the reset below, because it is read through the
            // binding.
            value->text = config.getValueText(value);
            value->hasText = true;
        }
        value->binding.reset();
    }
}

void Camera2D::setWindowSizeSource(WindowSizeSource source) { windowSizeSource() = std::move(source); }

V2u Camera2D::windowSize() {
    if (windowSizeSource()) return windowSizeSource()();
    return RenderContext::instance().windowSize();
}

// ---- Setters ----------------------------------------------------------------

void Camera2D::setPosition(const V2f& value) {
    position = value;
    updateView();
}

void Camera2D::setTargetPosition(const V2f& value, bool immediately) {
    targetPosition = value;
    // Without `immediately` only the target is stored, and the view stays where it is.
    if (immediately) setPosition(value);
}

void Camera2D::setZoom(bool immediately, f32 value) {
    if (immediately) zoom = value;
    targetZoom = value;
    // Mode 4 matches no case of the fit, so size stays as it is and only the values derived from
    // it and from zoom are computed again.
    updateProjection(4);
}

void Camera2D::setSize(const V2f& value) {
    size = value;
    // Mode 2 keeps the width and derives the height: with an aspect ratio of 2, a size of 240 x
    // 200 is stored as 240 x 120.
    updateProjection(2);
}

void Camera2D::setBaseRotation(f32 value) {
    baseRotation = value;
    updateView();
}

void Camera2D::setListenerID(i8 value) {
    listenerID = value;
    // -1 takes the camera off the sound manager's listeners; every other value, 0 included, adds
    // it.
    if (value == -1)
        SoundManager::instance().removeListener(this);
    else
        SoundManager::instance().addListener(this);
}

// ---- Viewport, projection and view -------------------------------------------------

void Camera2D::setViewport(const V4f& v) {
    viewport = v;
    // The origin is cut down and the extent rounded to nearest. For the right half of a window
    // 1365 wide, x is 682.5 and becomes 682, the width 682.5 becomes 683, and together they still
    // end at 1365.
    viewportRect = glm::ivec4(static_cast<i32>(v.x * static_cast<f32>(resolution.x)),
                              static_cast<i32>(v.y * static_cast<f32>(resolution.y)),
                              static_cast<i32>(v.z * static_cast<f32>(resolution.x) + 0.5f),
                              static_cast<i32>(v.w * static_cast<f32>(resolution.y) + 0.5f));
    TUL_LOG("camera %s: _viewport= %d %d %d %d", name.c_str(), viewportRect.x, viewportRect.y, viewportRect.z,
            viewportRect.w);
    aspectRatio = static_cast<f32>(viewportRect.z) / static_cast<f32>(viewportRect.w);
    updateProjection(2);
}

void Camera2D::setResolution(const V2u& value) {
    resolution = value;
    setViewport(viewport);
}

// Fits size to the aspect ratio, then derives everything that depends on it. Mode 0 keeps the
// height, 1 and 2 keep the width, 3 chooses between them, and other values leave the size alone.
// The fitted size is stored, so the next call starts from it.
void Camera2D::updateProjection(i32 fitMode) {
    f32 w = size.x;
    f32 h = size.y;
    const f32 a = aspectRatio;
    switch (fitMode) {
    case 0:
        w = a * h;
        break;
    case 1:
    case 2:
        h = w / a;
        break;
    case 3:
        // The differences are compared as they are, one in height units and
        // one in width units.
        if (std::fabs(w / a - h) > std::fabs(a * h - w)) {
            // The second assignment gives the height back, so this branch keeps the height and the
            // other keeps the width. With ratio 0.5 and size 100 x 100 the differences are 100 and
            // 50, giving 50 x 100; with ratio 2 and 300 x 100 they are 50 and 100, giving 300 x
            // 150.
            w = a * h;
            h = w / a;
        } else {
            h = w / a;
            w = a * h;
        }
        break;
    default:
        break;
    }
    size = V2f(std::max(w, 0.0f), std::max(h, 0.0f));
    // Zoom is left out here but divides halfExtents below, so pixelSize, which is built on those,
    // differs from this whenever zoom isn't 1.
    unitsPerPixel = V2f(w / static_cast<f32>(viewportRect.z), h / static_cast<f32>(viewportRect.w));
    halfExtents = V2f(w / 2.0f / zoom, h / 2.0f / zoom);
    const V2u window = windowSize();
    // Taken from the window's current size, not from the stored resolution, and not rounded as
    // viewportRect is.
    viewportPixelSize = V2f(static_cast<f32>(window.x) * viewport.z, static_cast<f32>(window.y) * viewport.w);
    halfViewportPixelSize = viewportPixelSize * 0.5f;
    projection = glm::ortho(-halfExtents.x, halfExtents.x, -halfExtents.y, halfExtents.y, -1.0f, 1.0f);
    // UI space has its origin in the middle of the viewport. The offset moves points before they
    // are projected, which is why worldToUi subtracts it and uiToWorld adds it.
    uiProjection = glm::ortho(-viewportPixelSize.x / 2.0f, viewportPixelSize.x / 2.0f, -viewportPixelSize.y / 2.0f,
                              viewportPixelSize.y / 2.0f, -1.0f, 1.0f) *
                   glm::translate(M44f(1.0f), V3f(pixelExactOffset.x, pixelExactOffset.y, 0.0f));
    // Has to follow the new halfExtents, from which the view bounds are computed.
    updateView();
    halfDiagonal = std::sqrt(halfExtents.x * halfExtents.x + halfExtents.y * halfExtents.y);
}

void Camera2D::updateView() {
    const f32 theta = rotation + baseRotation;
    const f32 c = std::fabs(std::cos(theta));
    const f32 s = std::fabs(std::sin(theta));
    const V2f p = position;
    const V2f e = halfExtents;
    // The upright box around the rotated view, as minimum x, y and maximum x, y. The absolute
    // cosine and sine keep it from shrinking in other quadrants: half extents of 120 x 67.5 turned
    // by 90 degrees reach 67.5 sideways and 120 up and down.
    viewBounds = V4f(p.x - c * e.x - s * e.y, p.y - c * e.y - s * e.x, p.x + c * e.x + s * e.y,
                     p.y + c * e.y + s * e.x);
    // The translation applies first, so the world turns around the camera's position and not
    // around its own origin.
    view = glm::rotate(M44f(1.0f), -theta, V3f(0.0f, 0.0f, 1.0f)) *
           glm::translate(M44f(1.0f), V3f(-p.x, -p.y, 0.0f));
}

// ---- Shake --------------------------------------------------------------------

void Camera2D::shake(f32 strength, f32 duration) {
    shakeStrength = strength;
    // A scene unload deletes every task: a camera that outlived one makes
    // its task again, or the shake would never end.
    if (!TaskManager::instance().isValid(shakeTask))
        shakeTask = (new Task0<void, Camera2D>(this, &Camera2D::stopShake))->handle();
    // Neither repeated nor deleted when done, so the same task serves the next shake. Scheduling
    // it while a shake is running moves its due time: the new duration counts from now.
    TaskManager::instance().schedule(shakeTask, false, false, duration);
}

// Serves both as the task's callback and as a direct stop. In the callback the schedule entry is
// already detached and the cancel finds nothing to remove; called directly, it drops the pending
// run. The task itself is kept.
void Camera2D::stopShake() {
    TaskManager::instance().cancel(shakeTask, false);
    shakeStrength = 0.0f;
}

// ---- Layers -------------------------------------------------------------------

namespace {
u64 layerBit(FixedSymbol layerName) {
    const EnumDescriptor* layers = EnumDescriptor::find(ValueType::Layer);
    const u64 layer = layers ? layers->valueOf(layerName) : 0;
    // Value 5 gives 32. From 64 on the result is 0 and touches no layer, since shifting a u64 by
    // 64 or more is undefined.
    return layer < 64 ? u64(1) << layer : 0;
}
} // namespace

void Camera2D::hideLayers(const std::vector<FixedSymbol>& names) {
    for (FixedSymbol layerName : names) hiddenLayers |= layerBit(layerName);
}

void Camera2D::drawOnlyLayers(const std::vector<FixedSymbol>& names) {
    // Replaces the whole mask, while hideLayers adds to it. An empty list therefore hides all 64
    // layers here and changes nothing there.
    hiddenLayers = ~u64(0);
    for (FixedSymbol layerName : names) hiddenLayers &= ~layerBit(layerName);
}

bool Camera2D::containsScreenPoint(const V2f& p) const {
    const f32 x = static_cast<f32>(viewportRect.x);
    const f32 y = static_cast<f32>(viewportRect.y);
    // Both edges count as inside, so a point on the border shared by two adjoining viewports
    // belongs to both.
    return x <= p.x && p.x <= x + static_cast<f32>(viewportRect.z) && y <= p.y &&
           p.y <= y + static_cast<f32>(viewportRect.w);
}

bool Camera2D::isPointVisible(V2f& point, u32 layer) const {
    const f32 f = Layer::parallaxOf(layer);
    // Changes the caller's point to its parallax-shifted position, so passing the same variable
    // again shifts it again. With factor 0.5, a point at 100 and the camera at 40, it becomes 70.
    if (f != 1.0f && f != 0.0f) point = point * (1.0f - f) + position * f;
    return position.x - halfExtents.x <= point.x && point.x <= position.x + halfExtents.x &&
           position.y - halfExtents.y <= point.y && point.y <= position.y + halfExtents.y;
}

V2f Camera2D::pixelSize() const {
    return V2f(2.0f * halfExtents.x / static_cast<f32>(viewportRect.z),
               2.0f * halfExtents.y / static_cast<f32>(viewportRect.w));
}

V2f Camera2D::designPixelSize() const { return size / designResolution; }

V2f Camera2D::designScale() const {
    return V2f(designResolution.x / static_cast<f32>(viewportRect.z),
               designResolution.y / static_cast<f32>(viewportRect.w));
}

// ---- Conversions ----------------------------------------------------------------

V2f Camera2D::toDeviceCoordinates(const V2f& world) const {
    // The view applies before the projection. Points in view come out between -1 and 1 on each
    // axis, with 0 at the camera's position.
    const V4f clip = projection * view * V4f(world.x, world.y, 0.0f, 1.0f);
    return V2f(clip.x / clip.w, clip.y / clip.w);
}

// The rectangle decides which coordinates the input is in: callers pass the viewport in pixels,
// the centred UI rectangle or the design resolution. Depth 0 will do, as the projection is
// orthographic and the view turns only around z.
V2f Camera2D::unproject(const V2f& window, const V4f& viewportRectangle) const {
    const V3f world = glm::unProject(V3f(window.x, window.y, 0.0f), view, projection, viewportRectangle);
    return V2f(world.x, world.y);
}

V2f Camera2D::worldToScreen(const V2f& world) const {
    const V2f d = toDeviceCoordinates(world);
    // Maps -1..1 to 0..1, then to the viewport: device 0 in a viewport 1920 wide starting at 0
    // gives 960.
    return V2f((d.x / 2.0f + 0.5f) * static_cast<f32>(viewportRect.z) + static_cast<f32>(viewportRect.x),
               (d.y / 2.0f + 0.5f) * static_cast<f32>(viewportRect.w) + static_cast<f32>(viewportRect.y));
}

V2f Camera2D::screenToWorld(const V2f& pixel) const { return unproject(pixel, V4f(viewportRect)); }

V2f Camera2D::worldToUi(const V2f& world) const {
    const V2f d = toDeviceCoordinates(world);
    return V2f((d.x / 2.0f + 0.5f) * viewportPixelSize.x - viewportPixelSize.x / 2.0f - pixelExactOffset.x,
               (d.y / 2.0f + 0.5f) * viewportPixelSize.y - viewportPixelSize.y / 2.0f - pixelExactOffset.y);
}

V2f Camera2D::uiToWorld(const V2f& ui) const {
    return unproject(ui + pixelExactOffset,
                     V4f(-viewportPixelSize.x / 2.0f, -viewportPixelSize.y / 2.0f, viewportPixelSize.x,
                         viewportPixelSize.y));
}

V2f Camera2D::worldToDesign(const V2f& world) const {
    const V2f d = toDeviceCoordinates(world);
    return V2f((d.x / 2.0f + 0.5f) * designResolution.x, (d.y / 2.0f + 0.5f) * designResolution.y);
}

V2f Camera2D::designToWorld(const V2f& design) const {
    return unproject(design, V4f(0.0f, 0.0f, designResolution.x, designResolution.y));
}

V2f Camera2D::windowToDesign(const V2f& window) const {
    // designScale divides by both extents; with an empty viewport the point is returned unchanged.
    // Otherwise only the viewport matters, not the camera's position or zoom: with 960 pixels at x
    // 960 shown as 1920 design units, window x 1440 gives 960.
    if (viewportRect.z <= 0 || viewportRect.w <= 0) return window;
    const V2f scale = designScale();
    return V2f((window.x - static_cast<f32>(viewportRect.x)) * scale.x,
               (window.y - static_cast<f32>(viewportRect.y)) * scale.y);
}

V2f Camera2D::applyParallax(const V2f& point, u32 layer) const {
    const f32 f = Layer::parallaxOf(layer);
    if (f == 0.0f) return point;
    return point * (1.0f - f) + position * f;
}

V2f Camera2D::removeParallax(const V2f& point, u32 layer) const {
    const f32 f = Layer::parallaxOf(layer);
    if (f == 0.0f) return point;
    // Undoes applyParallax: with factor 0.5 and the camera at 40, 70 becomes 40 + 30 / 0.5 = 100.
    return position + (point - position) / (1.0f - f);
}

V2f Camera2D::designToLayer(const V2f& design, u32 layer) const {
    // The cases and their order mirror layerToDesign; a change to one has to be made in the other,
    // or a point taken there and back would no longer match.
    if (Layer::isScreenSpace(layer)) return worldToUi(designToWorld(design));
    if (Layer::isDesignLayer(layer)) return design;
    return applyParallax(designToWorld(design), layer);
}

V2f Camera2D::layerToDesign(const V2f& point, u32 layer) const {
    if (Layer::isScreenSpace(layer)) return worldToDesign(uiToWorld(point));
    if (Layer::isDesignLayer(layer)) return point;
    return worldToDesign(removeParallax(point, layer));
}

} // namespace TUL
