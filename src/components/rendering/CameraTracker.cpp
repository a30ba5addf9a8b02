/*
 * Registers the component's node with a camera and keeps the tracking values of that registration
 * up to date. The setters store their value first and then write it to the camera's entry if there
 * is one, so they also work before stage 3, which hands all stored values over together.
 * Afterwards the recorded camera name decides whether a setter reaches an entry: while it is
 * empty, values are only stored.
 */
#include "components/rendering/CameraTracker.h"

#include <string>
#include "componentsystem/ComponentManager.h"
#include "core/EditorView.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "graphics/RenderManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(CameraTracker, UpdatePhase::None)

namespace {
// Passed along with every registration. It is not a property, so all trackers share it.
const V2f trackerSpeedRange(10.0f, 50.0f);
} // namespace

void CameraTracker::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    const char* d = "CameraTracker::Def";
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, d, "weight", "", true, &Def::weight, 1.0f));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, d, "lookAheadFactor", "", true, &Def::lookAheadFactor, 0.1f));
    pm.registerProperty(
        new Property<Def, V2f>(ValueType::Vec2f, d, "zoomRange", "", true, &Def::zoomRange, V2f(4.2f, 2.2f)));
    pm.registerProperty(new Property<Def, FixedSymbol>(ValueType::FixedSymbolName, d, "camera", "", true,
                                                       &Def::camera, FixedSymbol("camera1")));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, d, "forceSafeFrame", "", true, &Def::forceSafeFrame, -1.0f));

    const char* c = "CameraTracker";
    // These properties write through the setters, so a change reaches the camera's entry as well
    // as the stored value. "camera" below is a plain field instead, since changing it must not
    // redirect a registration that already exists.
    pm.registerProperty(new RwProperty<CameraTracker, f32, &CameraTracker::weight, &CameraTracker::setWeight>(
        ValueType::F32, c, "weight", "", true, 1.0f));
    pm.registerProperty(
        new RwProperty<CameraTracker, f32, &CameraTracker::lookAheadFactor, &CameraTracker::setLookAheadFactor>(
            ValueType::F32, c, "lookAheadFactor", "", true, 0.1f));
    pm.registerProperty(
        new RwProperty<CameraTracker, V2f, &CameraTracker::zoomRange, &CameraTracker::setZoomRange>(
            ValueType::Vec2f, c, "zoomRange", "", true, V2f(4.2f, 2.2f)));
    pm.registerProperty(new Property<CameraTracker, FixedSymbol>(ValueType::FixedSymbolName, c, "camera", "", true,
                                                                 &CameraTracker::camera, FixedSymbol("camera1")));
    pm.registerProperty(
        new RwProperty<CameraTracker, f32, &CameraTracker::forceSafeFrame, &CameraTracker::setForceSafeFrame>(
            ValueType::F32, c, "forceSafeFrame", "", true, -1.0f));
    // Write-only: the written value is the fade time in seconds, and writing it starts the fade.
    // Writing 2 to "fadeInWeight" brings the weight back over two seconds.
    pm.registerProperty(new WoProperty<CameraTracker, f32, &CameraTracker::fadeinWeight>(ValueType::F32, c,
                                                                                       "fadeInWeight", "", false));
    pm.registerProperty(new WoProperty<CameraTracker, f32, &CameraTracker::fadeoutWeight>(ValueType::F32, c,
                                                                                        "fadeOutWeight", "", false));
}

void CameraTracker::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // Forgets any earlier registration, so setters called before stage 3 don't write to an
        // entry left from it.
        m_trackedCamera = Symbol();
    } else if (stage == 3) {
        Camera2D* found = RenderManager::instance().camera(camera);
        if (!found) {
            // A failed lookup is reported to the editor view and leaves the name empty. The
            // tracker stays usable: its setters store values for a later stage 3.
            m_trackedCamera = Symbol();
            const std::string text = std::string("CameraTracker: camera ") + camera.c_str() + " not found.";
            EditorView::current().notifyComponent(1, text.c_str(), this);
            return;
        }
        found->trackNode(m_node, m_zoomRange, trackerSpeedRange, m_lookAheadFactor, m_weight, 0.0f,
                         m_forceSafeFrame);
        // Recorded only once the node is registered, and kept apart from the `camera` property, so
        // a later write to that property does not lose the entry in this camera.
        m_trackedCamera = found->name;
    }
}

// The order matters: finding the camera and the entry needs m_trackedCamera and m_node, so the
// weight is taken away before the name is cleared and before the base releases.
void CameraTracker::release() {
    if (Camera2D* cam = trackedCamera()) cam->fadeTrackedWeight(trackedEntry(), 0.0f, 0.0f);
    m_trackedCamera = Symbol();
    Component::release();
}

Camera2D* CameraTracker::trackedCamera() const {
    return m_trackedCamera.empty() ? nullptr : RenderManager::instance().camera(m_trackedCamera);
}

// Null when the camera is missing or when it no longer holds an entry for the node, so callers
// have to test the result.
Camera2D::TrackedNode* CameraTracker::trackedEntry() const {
    Camera2D* cam = trackedCamera();
    return cam ? cam->findTrackedNode(m_node) : nullptr;
}

// The camera can exist without an entry for this node. fadeTrackedWeight then receives null and
// has to accept it; the same goes for both fades and for release().
void CameraTracker::setWeight(f32 weight) {
    m_weight = weight;
    if (Camera2D* cam = trackedCamera()) cam->fadeTrackedWeight(trackedEntry(), weight, 0.0f);
}

void CameraTracker::setLookAheadFactor(f32 factor) {
    m_lookAheadFactor = factor;
    if (Camera2D::TrackedNode* entry = trackedEntry()) entry->lookAheadFactor = factor;
}

void CameraTracker::setZoomRange(const V2f& range) {
    m_zoomRange = range;
    if (Camera2D::TrackedNode* entry = trackedEntry()) entry->zoomRange = range;
}

void CameraTracker::setForceSafeFrame(f32 factor) {
    m_forceSafeFrame = factor;
    if (Camera2D::TrackedNode* entry = trackedEntry()) entry->forceSafeFrame = factor;
}

void CameraTracker::fadeinWeight(f32 seconds) {
    if (Camera2D* cam = trackedCamera()) cam->fadeTrackedWeight(trackedEntry(), m_weight, seconds);
}

// m_weight is left alone on purpose of the return: with a stored weight of 0.6 the entry goes to
// 0, writeDef still saves 0.6, and fadeinWeight leads back to 0.6.
void CameraTracker::fadeoutWeight(f32 seconds) {
    if (Camera2D* cam = trackedCamera()) cam->fadeTrackedWeight(trackedEntry(), 0.0f, seconds);
}

// Uses the setters so that an existing entry follows the new values at once. The camera name is
// only stored, as registration happens at stage 3.
void CameraTracker::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    setWeight(own->weight);
    setLookAheadFactor(own->lookAheadFactor);
    setZoomRange(own->zoomRange);
    setForceSafeFrame(own->forceSafeFrame);
    camera = own->camera;
    if (reinit) onInitStage(nullptr, 1);
}

// Saves the stored values, not those of the entry, so a fade in progress does not end up in the
// definition.
void CameraTracker::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->weight = m_weight;
    own->lookAheadFactor = m_lookAheadFactor;
    own->zoomRange = m_zoomRange;
    own->camera = camera;
    own->forceSafeFrame = m_forceSafeFrame;
}

Component::Def* CameraTracker::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CameraTracker::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
