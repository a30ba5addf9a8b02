/*
 * Runs a timed hint on the node of a localized label. show stores the target and the end time and
 * then activates the node; from then on update places panel and arrow in the animation phase,
 * draws in the render phase and calls hide once the end time has passed. The end time is the
 * shared state that show, hide, applyActive and the pause handler all consult. Placement is worked
 * out in the UI space of the panel's camera and only then carried over to the target camera.
 */
#include "components/ui/HintPanel.h"

#include <algorithm>
#include <cmath>
#include "components/motion/MotionSupport.h"
#include "components/rendering/Bezel.h"
#include "components/ui/PointerWidgets.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(HintPanel, UpdatePhase::FrameAnimation | UpdatePhase::FrameRender)

namespace {

// Layers up to this one are world layers (the UI world layers included);
// the three after it are the design layers; the rest are taken as UI.
constexpr Layer::Value hintPanelLastWorldLayer = 45;
constexpr Layer::Value lastDesignLayer = 48;

f32 hintPanelLength(const V2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
f32 hintPanelClamp01(f32 value) { return std::min(1.0f, std::max(0.0f, value)); }

Node* hintPanelNodeOf(PoolHandle handle) { return handle.isNull() ? nullptr : Node::get(handle); }

// The distance of a label of w x h from a point in direction d: beside the
// point the label needs half the difference of its sides more room than
// above or below it.
f32 sideDistance(f32 base, const V2f& d, f32 w, f32 h) {
    // For a 200 x 40 label and base 10, a sideways direction (1, 0) gives 10 + 80 = 90, straight
    // up gives 10, and (0.6, 0.8) gives 10 + 80 * 0.2 = 26. A label taller than wide gets a
    // negative correction.
    return base + (w / 2.0f - h / 2.0f) * hintPanelClamp01(1.0f - std::fabs(d.y));
}

} // namespace

void HintPanel::registerProperties() {
    const PropertyRegistrar<Def> defs{"HintPanel::Def"};
    defs.field<f32>(ValueType::F32, "duration", "", &Def::duration, 3.0f);
    defs.field<V2f>(ValueType::Vec2f, "offset", "", &Def::offset, V2f(0.0f, 0.0f));
    defs.field<V2f>(ValueType::Vec2f, "frameFactor", "", &Def::frameFactor, V2f(0.0f, 0.0f));
    defs.field<f32>(ValueType::F32, "arrowOffset", "step=0.25 min=-500 max=500", &Def::arrowOffset, 5.0f);
    defs.field<Symbol>(ValueType::ObjectName, "cameraName", "", &Def::cameraName, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "targetCameraName", "", &Def::targetCameraName, Symbol());

    const PropertyRegistrar<HintPanel> own{"HintPanel"};
    own.field<f32>(ValueType::F32, "duration", "", &HintPanel::duration, 3.0f);
    // The properties with setters feed other state: the frame factor a margin, the arrow offset a
    // second copy, the target camera name a cached pointer.
    own.rw<V2f, &HintPanel::offset, &HintPanel::setSavedOffset>(ValueType::Vec2f, "offset", "", V2f(0.0f, 0.0f));
    own.rw<V2f, &HintPanel::frameFactor, &HintPanel::setSavedFrameFactor>(ValueType::Vec2f, "frameFactor", "",
                                                                          V2f(0.0f, 0.0f));
    own.rw<f32, &HintPanel::arrowOffset, &HintPanel::setSavedArrowOffset>(ValueType::F32, "arrowOffset",
                                                                          "step=0.25 min=-500 max=500", 5.0f);
    own.field<Symbol>(ValueType::ObjectName, "cameraName", "", &HintPanel::cameraName, Symbol());
    own.rw<Symbol, &HintPanel::targetCameraName, &HintPanel::setTargetCameraName>(
        ValueType::SymbolName, "targetCameraName", "", Symbol());
}

// End times are measured on the engine's motion clock, the same clock whose pause state
// onPauseToggled reads.
f32 HintPanel::now() { return MotionClock::engine().currentTime(); }

void HintPanel::onInitStage(const Component::Def* def, u32 stage) {
    LocalizedLabel::onInitStage(def, stage);
    switch (stage) {
    case 0:
        m_camera = nullptr;
        m_targetCamera = nullptr;
        m_target = PoolHandle();
        m_arrow = PoolHandle();
        m_glow = PoolHandle();
        m_arrowWanted = false;
        // -1 stands for no hint, as in hide: isShowing is false at any clock time from zero up.
        m_endTime = -1.0f;
        m_glowScale = V2f(1.0f, 1.0f);
        break;
    case 2: {
        if (cameraName.empty()) {
            m_camera = m_node ? RenderManager::instance().cameraForLayer(m_node->layer()) : nullptr;
            // The found name is kept because stage 3 builds the arrow and glow node names from it.
            if (m_camera) cameraName = m_camera->name;
        } else {
            m_camera = RenderManager::instance().camera(cameraName);
        }
        m_targetCamera = RenderManager::instance().camera(m_targetCameraName);
        // Must follow the camera lookup, since the margin scales with that camera's viewport.
        updateFrameMargin();
        break;
    }
    case 3: {
        // The whole name, however long the camera's: a cut name would find
        // no node, or another one.
        const std::string base = cameraName.c_str();
        m_arrow = PoolHandle();
        m_glow = PoolHandle();
        if (Node* arrow = Node::findNode(Symbol::find((base + "StaticArrow").c_str()))) {
            m_arrow = arrow->handle();
            // The arrow starts inactive; applyActive raises it together with a hint that wants it.
            arrow->setActive(false);
        }
        if (Node* glow = Node::findNode(Symbol::find((base + "HintGlow").c_str()))) {
            m_glow = glow->handle();
            // Remembered so that hide can put the glow back to this scale.
            m_glowScale = glow->scale();
            glow->setActive(false);
        }
        // The node stays inactive until show wakes it.
        if (m_endTime < now() && m_node) m_node->setActive(false);
        EventManager& events = EventManager::instance();
        // Stage 3 can run again on re-initialisation; the isConnected test keeps the pause handler
        // from being connected twice.
        if (Event* event = events.getEvent(Symbol("pauseToggled")); event && !event->isConnected(this)) {
            event->connect(this, [](void* self, void*) { static_cast<HintPanel*>(self)->onPauseToggled(); });
            events.addListener(this, event);
        }
        break;
    }
    default:
        break;
    }
}

void HintPanel::release() {
    m_camera = nullptr;
    m_targetCamera = nullptr;
    m_target = PoolHandle();
    m_arrow = PoolHandle();
    m_glow = PoolHandle();
    LocalizedLabel::release();
}

u32 HintPanel::applyActive(bool active) {
    // Activation is granted only while a hint is running, so activating the node from elsewhere
    // shows no empty panel. It also means the end time must be set before the node is activated.
    const u32 state = LocalizedLabel::applyActive(active && isShowing());
    if (Node* arrow = arrowNode()) {
        // Follows the state actually reached, not the one asked for. The arrow comes up only if
        // the hint wanted it and its target still lives.
        if (isActive()) {
            if (m_arrowWanted && target()) arrow->setActive(true);
        } else {
            arrow->setActive(false);
        }
    }
    return state;
}

void HintPanel::readDef(const Component::Def* def, bool reinit) {
    LocalizedLabel::readDef(def, false);
    if (const auto* own = dynamic_cast<const Def*>(def)) {
        duration = own->duration;
        m_offset = own->offset;
        m_frameFactor = own->frameFactor;
        // Uses the camera cached at this moment; stage 2 computes the margin again after looking
        // the camera up.
        updateFrameMargin();
        setSavedArrowOffset(own->arrowOffset);
        cameraName = own->cameraName;
        setTargetCameraName(own->targetCameraName);
    }
    if (reinit) onInitStage(nullptr, 1);
}

void HintPanel::writeDef(Component::Def* def) const {
    LocalizedLabel::writeDef(def);
    if (auto* own = dynamic_cast<Def*>(def)) {
        own->duration = duration;
        own->offset = m_offset;
        own->frameFactor = m_frameFactor;
        own->arrowOffset = m_arrowOffset;
        own->cameraName = cameraName;
        own->targetCameraName = m_targetCameraName;
    }
}

Component::Def* HintPanel::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* HintPanel::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void HintPanel::setSavedFrameFactor(const V2f& value) {
    m_frameFactor = value;
    updateFrameMargin();
}

// Sets the working value and the copy that hide restores, so a saved change outlasts the current
// hint.
void HintPanel::setSavedArrowOffset(f32 value) {
    m_arrowOffset = value;
    m_savedArrowOffset = value;
}

void HintPanel::setTargetCameraName(Symbol name) {
    m_targetCameraName = name;
    m_targetCamera = RenderManager::instance().camera(name);
}

// The factor is a fraction of half the viewport: 0.1 with a half width of 640 keeps 64 pixels
// free. Without a camera the factor itself serves as the margin.
void HintPanel::updateFrameMargin() {
    const Camera2D* cam = camera();
    m_frameMargin = cam ? V2f(m_frameFactor.x * cam->halfViewportPixelSize.x,
                              m_frameFactor.y * cam->halfViewportPixelSize.y)
                        : m_frameFactor;
}

Camera2D* HintPanel::camera() const { return PointerWidgets::stillLive(m_camera); }
Camera2D* HintPanel::targetCamera() const { return PointerWidgets::stillLive(m_targetCamera); }
Node* HintPanel::target() const { return hintPanelNodeOf(m_target); }
Node* HintPanel::arrowNode() const { return hintPanelNodeOf(m_arrow); }
Node* HintPanel::glowNode() const { return hintPanelNodeOf(m_glow); }

bool HintPanel::isShowing() const { return m_endTime > now(); }

bool HintPanel::show(Node* targetNode, const std::string& text, bool withArrow, f32 seconds) {
    if (text.empty()) return true;
    // At clock 10 a hint of 3 seconds ends at 13, and a second call at 12 is refused. A paused
    // hint has an inactive node, but its end time still lies ahead, so it refuses as well.
    if (m_endTime >= now() || isActive()) return false;
    // A null target is allowed and puts the panel in the middle without an arrow.
    m_target = targetNode ? targetNode->handle() : PoolHandle();
    m_arrowWanted = withArrow;
    setText(text);
    if (m_node) {
        if (auto* bezel = static_cast<Bezel*>(m_node->findComponent(static_cast<u16>(Bezel::s_componentType.id),
                                                                    false, Symbol(), false, false)))
            bezel->setDirty();
    }
    // Set before the activation below, because applyActive turns down a panel whose hint is not
    // running.
    m_endTime = now() + seconds;
    if (m_node) m_node->setActive(true);
    return true;
}

void HintPanel::hide() {
    // Cleared before the node is deactivated, so isShowing is already false for whatever that
    // triggers.
    m_endTime = -1.0f;
    m_arrowOffset = m_savedArrowOffset;
    if (Node* glow = glowNode()) {
        glow->setActive(false);
        glow->setScale(m_glowScale);
    }
    if (Node* arrow = arrowNode()) arrow->setActive(false);
    if (m_node) m_node->setActive(false);
}

// Only the node's activation changes here; the end time is left alone. On resume the panel returns
// only if that time is still ahead.
void HintPanel::onPauseToggled() {
    if (!m_node) return;
    if (MotionClock::engine().isPaused())
        m_node->setActive(false);
    else if (isShowing())
        m_node->setActive(true);
}

void HintPanel::update(u32 phase) {
    if (phase == UpdatePhase::FrameAnimation)
        place();
    else if (phase == UpdatePhase::FrameRender)
        LocalizedLabel::update(phase);
    // Checked after the phase's work, so a hint is placed or drawn once more before it goes. At
    // exactly the end time it still stands.
    if (m_endTime < now()) hide();
}

// World positions need one conversion, design positions go through world space first, and UI
// positions are taken as they are.
V2f HintPanel::toCameraUi(const Camera2D& cam, const Node& node) const {
    const V2f& position = node.position();
    const Layer::Value layer = node.layer();
    if (layer <= hintPanelLastWorldLayer) return cam.worldToUi(position);
    if (layer <= lastDesignLayer) return cam.worldToUi(cam.designToWorld(position));
    return position;
}

// Goes from UI space, with its origin in the middle, to a fraction of the first viewport, to the
// frame both viewports share, and back down into the second. With half sizes (400, 300) and (200,
// 300) and viewports (0, 0, 1, 1) and (0.5, 0, 0.5, 1), the point (200, 0) becomes (0.75, 0.5) in
// the shared frame and (0, 0) in the target. If either camera is gone the point comes back
// unchanged.
V2f HintPanel::toTargetCamera(const V2f& point) const {
    const Camera2D* from = camera();
    const Camera2D* to = targetCamera();
    if (!from || !to) return point;
    const V2f h = from->halfViewportPixelSize;
    const f32 rx = h.x == 0.0f ? 1.0f : hintPanelClamp01((point.x + h.x) / (2.0f * h.x));
    const f32 ry = h.y == 0.0f ? 1.0f : hintPanelClamp01((point.y + h.y) / (2.0f * h.y));
    const V4f& v = from->viewport;
    const f32 fx = v.x + v.z * rx;
    const f32 fy = v.y + v.w * ry;
    const V4f& w = to->viewport;
    // This fraction is not clamped, so a point outside the target viewport stays outside. An empty
    // viewport would divide by zero and yields 1 instead.
    const f32 ax = w.z == 0.0f ? 1.0f : (fx - w.x) / w.z;
    const f32 ay = w.w == 0.0f ? 1.0f : (fy - w.y) / w.w;
    const V2f t = to->halfViewportPixelSize;
    return V2f(2.0f * t.x * ax - t.x, 2.0f * t.y * ay - t.y);
}

void HintPanel::place() {
    if (!m_node) return;
    Node* aim = target();
    if (!aim) {
        // No target, or it was destroyed during the hint: the middle of the
        // panel's space, and no arrow.
        m_node->setPosition(V2f(0.0f, 0.0f));
        if (Node* arrow = arrowNode(); arrow && arrow->isActive()) arrow->setActive(false);
        return;
    }
    const V2f size = this->size();
    const Camera2D* cam = camera();
    if (!cam) {
        // Without a camera there is no area to stay inside, so the offset is added as a plain
        // vector.
        const V2f at = aim->position() + m_offset;
        m_node->setPosition(at);
        placeArrow(at, aim->position());
        return;
    }
    const V2f p = toCameraUi(*cam, *aim);
    const f32 l = hintPanelLength(p);
    // Points from the target towards the middle of the screen, so the panel stands on the inner
    // side. Within one unit of the middle the direction would be unstable, and +y is used.
    const V2f d = l >= 1.0f ? V2f(-p.x / l, -p.y / l) : V2f(0.0f, 1.0f);
    // Only the length of the offset counts here. A target at (300, 0), an offset of length 60 and
    // a 200 x 40 label give 60 + 80 = 140 and place the panel at (160, 0).
    const f32 s = sideDistance(hintPanelLength(m_offset), d, size.x, size.y);
    V2f q = p + d * s;
    const Rect2f& b = m_node->getWorldBounds();
    const f32 ex = (b.maxX - b.minX) / 2.0f + m_frameMargin.x;
    const f32 ey = (b.maxY - b.minY) / 2.0f + m_frameMargin.y;
    const V2f& half = cam->halfViewportPixelSize;
    // With a half width of 400 and ex of 110, x stays within -290 to 290. If the panel is wider
    // than the area the outer min wins and x becomes half.x - ex.
    q.x = std::min(half.x - ex, std::max(ex - half.x, q.x));
    q.y = std::min(half.y - ey, std::max(ey - half.y, q.y));
    const V2f at = toTargetCamera(q);
    m_node->setPosition(at);
    // The target point is converted like the panel's, so that the arrow's direction is taken
    // between two points of one space.
    placeArrow(at, toTargetCamera(p));
}

void HintPanel::placeArrow(const V2f& anchor, const V2f& targetPoint) {
    Node* arrow = arrowNode();
    // Places the arrow but never activates it; that is left to applyActive.
    if (!arrow || !m_arrowWanted) return;
    V2f d = targetPoint - anchor;
    const f32 l = hintPanelLength(d);
    // When both points coincide the direction stays zero, which leaves the arrow on the anchor
    // with rotation 0.
    if (l != 0.0f) d = V2f(d.x / l, d.y / l);
    const V2f size = this->size();
    const f32 s = sideDistance(m_arrowOffset, d, size.x, size.y);
    arrow->setPosition(anchor + d * s);
    // The angle is in radians and 0 points along +x. For a target straight to the left of a 200 x
    // 40 panel and an offset of 5, the arrow sits 85 units left, turned by pi.
    arrow->setRotation(std::atan2(d.y, d.x));
}

} // namespace TUL
