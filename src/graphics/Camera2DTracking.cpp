// Camera tracking: the tracked-node set of a camera and its per-frame step.
#include "graphics/Camera2D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include "components/box2d/Box2dBody.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/Tulvar.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "graphics/DebugDraw.h"
#include "platform/Logger.h"
#include "utils/MathConstants.h"
#include "utils/StringConversions.h"

namespace TUL {
namespace {

// One pointer shared by setEngine, which writes through the returned reference, and engine(),
// which reads it. It starts null, and null makes engine() fall back to Tulvar::instance().
const Tulvar*& engineOverride() {
    static const Tulvar* engine = nullptr;
    return engine;
}

// The text of a setting, or false when the section has no such entry.
bool settingText(const char* key, const char* section, std::string& text) {
    // With no such entry text is left as the caller passed it, so callers must test the result
    // before they use it.
    ConfigurationManager& config = ConfigurationManager::instance();
    const ConfigurationValue* value = config.findValue(key, section);
    if (!value) return false;
    text = config.getValueText(value);
    return true;
}

// The number of velocity samples of a new entry. The ring is indexed modulo
// its size, so it keeps at least one slot whatever the settings say, and a
// size no game needs (an absurd setting) is not allocated.
u32 velocitySampleCount() {
    std::string text;
    if (!settingText("bufferSize", "camTracking", text)) return 1;
    i32 count = 0;
    StringUtils::fromStringI32(count, text.c_str());
    if (count >= 1 && count <= Camera2D::maxVelocitySamples) return static_cast<u32>(count);
    // A setting of 0 or -5 becomes 1 slot and 10000 becomes 4096; either way the replacement is
    // logged.
    const i32 used = count < 1 ? 1 : Camera2D::maxVelocitySamples;
    TUL_LOG("camTracking bufferSize %s is out of range; tracked nodes keep %d velocity samples", text.c_str(), used);
    return static_cast<u32>(used);
}

// Without the setting the result is 0, and a blend of 0 holds an entry at the zoom it started
// with. The value is read only when trackNode makes an entry, so a later change reaches new
// entries alone.
f32 zoomInterpolation() {
    std::string text;
    f32 value = 0.0f;
    if (settingText("zoomInterpolation", "camTracking", text)) StringUtils::fromStringF32(value, text.c_str());
    return value;
}

// The node's direct child "trackedNodePivot", else the node.
PoolHandle pivotOf(Node* node) {
    // Falling back to the node's own handle is what trackedPoint recognises as "no pivot child"
    // when it compares the two nodes.
    Node* pivot = node->findChild(Symbol("trackedNodePivot"), false);
    return (pivot ? pivot : node)->handle();
}

} // namespace

// ---- TrackedNode ------------------------------------------------------------------

Node* Camera2D::TrackedNode::trackedNode() const { return Node::get(node); }

// For a node at world position (10, 5) with a pivot child at (0, 3) the point is (10, 8), whatever
// the node's rotation. The child's offset is used only while it is still parented to the tracked
// node; otherwise the pivot's own world position counts.
V2f Camera2D::TrackedNode::trackedPoint() const {
    Node* tracked = Node::get(node);
    Node* at = Node::get(pivot);
    if (!tracked) return at ? at->pivotWorldPosition() : V2f(0.0f, 0.0f);
    // Unturned, this is the pivot child's world position.
    // The pivot child's offset turned with its node: a bird's point above
    // it went below it as the bird turned over to fly west, or beside it as
    // it climbed, and the view swung into the soil.
    if (at && at != tracked && at->parent() == tracked) return tracked->worldPosition() + at->position();
    return (at ? at : tracked)->pivotWorldPosition();
}

// The samples were divided by the ring size when stored, so no division is needed here. Slots not
// yet filled count as zero: with 4 slots and a steady speed of 8 the result is 2 after one frame
// and reaches 8 after four.
V2f Camera2D::TrackedNode::meanVelocity() const {
    V2f sum(0.0f, 0.0f);
    for (const V2f& sample : velocitySamples) sum += sample;
    return sum;
}

void Camera2D::TrackedNode::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    const char* owner = "Camera2D::TrackedNode";
    // The first property registered below stands for the whole group, so a repeated call adds no
    // duplicates.
    if (pm.findProperty(owner, "zoomRange")) return;
    pm.registerProperty(new Property<TrackedNode, V2f>(ValueType::Vec2f, owner, "zoomRange", "", false,
                                                       &TrackedNode::zoomRange, V2f(0.0f, 0.0f)));
    pm.registerProperty(new Property<TrackedNode, f32>(ValueType::F32, owner, "zoomInterpolator", "", false,
                                                       &TrackedNode::zoomInterpolator, 0.0f));
    pm.registerProperty(new Property<TrackedNode, f32>(ValueType::F32, owner, "targetWeight", "", false,
                                                       &TrackedNode::targetWeight, 0.0f));
    pm.registerProperty(new Property<TrackedNode, f32>(ValueType::F32, owner, "changeWeightSpeed", "", false,
                                                       &TrackedNode::changeWeightSpeed, 0.0f));
}

// ---- Engine -----------------------------------------------------------------------

void Camera2D::setEngine(const Tulvar* engine) { engineOverride() = engine; }

const Tulvar& Camera2D::engine() {
    const Tulvar* engine = engineOverride();
    return engine ? *engine : Tulvar::instance();
}

// ---- The set ------------------------------------------------------------------------

Camera2D::TrackedNode* Camera2D::trackNode(Node* node, const V2f& nodeZoomRange, const V2f& speedRange,
                                           f32 lookAheadFactor, f32 weight, f32 fadeDuration, f32 forceSafeFrame) {
    if (!node) return nullptr;
    // A new key yields an empty pointer, which marks the entry as new. Entries live on the heap,
    // so the returned pointer stays valid while other nodes are added. The key includes the
    // handle's serial, so a new node in a reused pool place does not inherit the old entry.
    std::unique_ptr<TrackedNode>& slot = trackedNodes[node->handle()];
    if (!slot) {
        slot = std::make_unique<TrackedNode>();
        slot->node = node->handle();
        // Starting at the slow zoom gives the per-frame blend a sensible first value instead of 0.
        slot->zoom = nodeZoomRange.x;
        slot->zoomInterpolator = zoomInterpolation();
        slot->velocitySamples.assign(velocitySampleCount(), V2f(0.0f, 0.0f));
    }
    TrackedNode* entry = slot.get();
    entry->lookAheadFactor = lookAheadFactor;
    entry->zoomRange = nodeZoomRange;
    entry->speedRange = speedRange;
    entry->forceSafeFrame = forceSafeFrame;
    // The pivot is looked up again at each call, so a pivot child added later is noticed once the
    // node is tracked again.
    entry->pivot = pivotOf(node);
    fadeTrackedWeight(entry, weight, fadeDuration);
    return entry;
}

Camera2D::TrackedNode* Camera2D::findTrackedNode(const Node* node) const {
    if (!node) return nullptr;
    auto found = trackedNodes.find(node->handle());
    return found == trackedNodes.end() ? nullptr : found->second.get();
}

// The speed comes from the distance still to go: from weight 1 to 0 over 2 s it is 0.5 per second.
// Only the numbers are set here; sampleTrackedNodes moves the weight.
void Camera2D::fadeTrackedWeight(TrackedNode* entry, f32 target, f32 duration) {
    if (!entry) return;
    if (duration <= 0.0f) {
        entry->weight = target;
        entry->changeWeightSpeed = 0.0f;
    } else {
        entry->changeWeightSpeed = std::fabs(target - entry->weight) / duration;
    }
    entry->targetWeight = target;
}

// Here the rate is fixed and the time follows from the distance: from 0.2 to 1 at 0.4 per second
// takes 2 s. A node that is not tracked is ignored.
void Camera2D::setTrackedWeightSpeed(Node* node, f32 target, f32 speed) {
    TrackedNode* entry = findTrackedNode(node);
    if (!entry) return;
    if (speed <= 0.0f) {
        entry->weight = target;
        entry->changeWeightSpeed = 0.0f;
    } else {
        entry->changeWeightSpeed = speed;
    }
    entry->targetWeight = target;
}

// Each entry gets a speed from its own distance, so different starting weights reach the target
// together as long as their nodes stay active.
void Camera2D::fadeAllTrackedWeights(f32 target, f32 duration) {
    for (auto& [handle, entry] : trackedNodes) fadeTrackedWeight(entry.get(), target, duration);
}

void Camera2D::setTrackedLookAhead(Node* node, f32 factor) {
    if (TrackedNode* entry = findTrackedNode(node)) entry->lookAheadFactor = factor;
}

void Camera2D::setTrackedForceSafeFrame(Node* node, f32 factor) {
    if (TrackedNode* entry = findTrackedNode(node)) entry->forceSafeFrame = factor;
}

Camera2D::TrackedNode* Camera2D::ownTrackedEntry() const { return findTrackedNode(Node::get(ownTrackNode)); }

void Camera2D::onLevelLoaded(void*) { createTrackNode(); }

void Camera2D::createTrackNode() {
    const std::string nodeName = std::string(name.c_str()) + "TrackNode";
    Node* node = NodeUtils::createNode(nodeName.c_str(), Symbol());
    if (!node) return;
    // The zero zoom range keeps this node out of the zoom and the zero safe frame switches that
    // off, so it has no influence until something raises its weight.
    trackNode(node, V2f(0.0f, 0.0f), V2f(10.0f, 50.0f), 0.0f, 0.0f, 0.0f, 0.0f);
    ownTrackNode = node->handle();
}

// Erasing frees the entry, so a pointer obtained from trackNode must not be used once its node is
// destroyed.
void Camera2D::dropLostEntries() {
    std::erase_if(trackedNodes, [](const auto& item) { return Node::get(item.first) == nullptr; });
}

// ---- The per-frame step ---------------------------------------------------------------

void Camera2D::update() {
    const Tulvar& clock = engine();
    if (clock.isPaused()) return;
    const f32 limit = clock.frameTimeScaleLimit();
    // A time scale this close to zero freezes the whole step, shake included; position and zoom
    // stay as the last step left them.
    if (limit != FLT_MAX && limit < 1.1920929e-7f) return;
    // This must precede the averaging: a lost entry would still carry its weight and could pull
    // the view towards (0, 0).
    dropLostEntries();
    if (!trackedNodes.empty()) {
        sampleTrackedNodes(static_cast<f32>(clock.scaledDelta()));
        updateTracking();
    }
    // The offset goes into the position and never into targetPosition, so shakes do not add up
    // from frame to frame. It is computed before the zoom changes and so uses the previous step's
    // zoom.
    const V2f offset = shakeOffset();
    setPosition(targetPosition + offset);
    zoom = targetZoom;
    // Mode 4 leaves the size alone and only rebuilds the matrices, which is why it follows the new
    // position and zoom.
    updateProjection(4);
}

V2f Camera2D::shakeOffset() const {
    if (!(shakeStrength > 1e-6f)) return V2f(0.0f, 0.0f);
    f32 h = 1.0f;
    // The shake grows with the zoom's place in the camera's range: range (1, 5) at zoom 3 gives h
    // = 0.5 and a factor of 0.65, so strength 2 moves the view by at most 1.3. Equal ends would
    // divide by zero and keep h at 1.
    if (zoomRange.x != zoomRange.y) h = std::clamp((zoom - zoomRange.x) / (zoomRange.y - zoomRange.x), 0.0f, 1.0f);
    const int r1 = std::rand();
    const int r2 = std::rand();
    const f32 magnitude =
        static_cast<f32>(static_cast<f64>(r1) / 2147483647.0) * (0.7f * h + 0.3f) * shakeStrength;
    const f32 degrees = static_cast<f32>(static_cast<f64>(r2) / 2147483647.0 * 360.0);
    const f32 angle = degrees * Math::radiansPerDegree;
    return V2f(std::cos(angle) * magnitude, std::sin(angle) * magnitude);
}

void Camera2D::sampleTrackedNodes(f32 dt) {
    for (auto& [handle, entry] : trackedNodes) {
        Node* node = entry->trackedNode();
        // An inactive node neither samples nor fades; its weight and mean velocity stay frozen
        // until it is active again.
        if (!node || !node->isActive()) continue;
        const u32 count = static_cast<u32>(entry->velocitySamples.size());
        const Box2dBody* body = node->getComponent<Box2dBody>();
        // Without a body the velocity is zero, so look-ahead has no effect and the node counts as
        // standing still for its zoom.
        const V2f velocity = body ? body->velocity() : V2f(0.0f, 0.0f);
        entry->velocitySamples[entry->ringIndex % count] = velocity / static_cast<f32>(count);
        entry->ringIndex = (entry->ringIndex + 1) % count;
        if (entry->weight == entry->targetWeight) continue;
        // A weight that differs from its target with no speed set would never arrive, so it jumps.
        if (entry->changeWeightSpeed <= 0.0f) {
            entry->weight = entry->targetWeight;
        } else if (entry->weight < entry->targetWeight) {
            // Clamping to the target prevents overshoot and makes the two exactly equal, which the
            // test above relies on to end the fade.
            entry->weight = std::min(entry->weight + dt * entry->changeWeightSpeed, entry->targetWeight);
        } else {
            entry->weight = std::max(entry->weight - dt * entry->changeWeightSpeed, entry->targetWeight);
        }
    }
}

void Camera2D::updateTracking() {
    f32 totalWeight = 0.0f;
    f32 zoomWeight = 0.0f;
    TrackedNode* safeFrame = nullptr;
    for (auto& [handle, entry] : trackedNodes) {
        totalWeight += entry->weight;
        // Zoom weights are summed separately, so a node that takes no part in the zoom does not
        // dilute the average.
        if (entry->zoomRange.x != 0.0f) zoomWeight += entry->weight;
        // The first entry in pool order with a safe frame wins, whatever its weight.
        if (!safeFrame && entry->forceSafeFrame > 0.0f) safeFrame = entry.get();
    }

    V2f positionSum(0.0f, 0.0f);
    f32 zoomSum = 0.0f;
    for (auto& [handle, entry] : trackedNodes) {
        const V2f velocity = entry->meanVelocity();
        if (totalWeight > 0.0f) {
            const V2f point = entry->trackedPoint() + entry->lookAheadFactor * velocity;
            // Weights are relative: points at x = 0 and x = 8 with weights 1 and 3 give 6.
            positionSum += point * (entry->weight / totalWeight);
        }
        if (entry->zoomRange.x > 0.0f && zoomWeight > 0.0f) {
            f32 nodeZoom = entry->zoomRange.x;
            if (entry->zoomRange.x != entry->zoomRange.y) {
                const f32 speed = glm::length(velocity);
                const V2f& range = entry->speedRange;
                f32 h = 0.0f;
                // h is 1 at the slow speed and 0 at the fast one. With zoom range (4.2, 2.2),
                // speed range (10, 50) and speed 30, h is 0.5 and the wanted zoom 3.2; a blend of
                // 0.1 then takes the stored zoom from 4.2 to 4.1.
                if (range.x != range.y) h = 1.0f - std::clamp((speed - range.x) / (range.y - range.x), 0.0f, 1.0f);
                const f32 wanted = entry->zoomRange.y + h * (entry->zoomRange.x - entry->zoomRange.y);
                entry->zoom = (1.0f - entry->zoomInterpolator) * entry->zoom + entry->zoomInterpolator * wanted;
                nodeZoom = entry->zoom;
            }
            zoomSum += nodeZoom * entry->weight / zoomWeight;
        }
    }

    // With no weight at all the target stays where it was instead of dropping to the origin.
    if (totalWeight > 0.0f) targetPosition = positionSum;
    if (zoomWeight > 0.0f)
        targetZoom = zoomSum > 1e-6f ? zoomSum : zoomRange.x;
    else
        targetZoom = zoom;

    // The extents divide by targetZoom, so this has to follow the zoom. Size 240 x 135, zoom 2 and
    // factor 0.5 give half extents of 30 and 16.875.
    if (safeFrame) {
        const f32 f = safeFrame->forceSafeFrame;
        const V2f c = safeFrame->trackedPoint();
        const f32 hx = size.x / targetZoom * 0.5f * f;
        const f32 hy = size.y / targetZoom * 0.5f * f;
        keepRectInView(V4f(c.x - hx, c.y - hy, c.x + hx, c.y + hy));
    }
    // Running last, the bounds take precedence over the safe frame.
    keepViewInBounds(bounds);
}

// With a half width of 60 and the target at x = 0, a rectangle from 20 to 80 moves the target by
// 20. If it sticks out on both sides of an axis, the left or bottom edge is the one aligned.
void Camera2D::keepRectInView(const V4f& rect) {
    const f32 ex = size.x / targetZoom * 0.5f;
    const f32 ey = size.y / targetZoom * 0.5f;
    f32& tx = targetPosition.x;
    f32& ty = targetPosition.y;
    if (rect.x < tx - ex)
        tx += rect.x - (tx - ex);
    else if (rect.z > tx + ex)
        tx += rect.z - (tx + ex);
    if (ty - ey > rect.y)
        ty += rect.y - (ty - ey);
    else if (ty + ey < rect.w)
        ty += rect.w - (ty + ey);
}

// The reverse test: bounds of -100 to 100, half width 60 and target x = 70 put the right edge at
// 130, so the target moves back to 40. A view that exceeds the bounds on both sides is aligned to
// the left or bottom.
void Camera2D::keepViewInBounds(const V4f& rect) {
    const f32 ex = size.x / targetZoom * 0.5f;
    const f32 ey = size.y / targetZoom * 0.5f;
    f32& tx = targetPosition.x;
    f32& ty = targetPosition.y;
    if (rect.x > tx - ex)
        tx += rect.x - (tx - ex);
    else if (rect.z < tx + ex)
        tx += rect.z - (tx + ex);
    if (ty - ey < rect.y)
        ty += rect.y - (ty - ey);
    else if (ty + ey > rect.w)
        ty += rect.w - (ty + ey);
}

// ---- Debug drawing ----------------------------------------------------------------------

void Camera2D::drawTrackedNodes() {
    std::string text;
    if (!settingText("drawTrackedNodes", "debugDraw", text)) return;
    i32 factor = 0;
    StringUtils::fromStringI32(factor, text.c_str());
    // Drawing does not depend on update() having run, so lost entries are removed here too.
    dropLostEntries();
    for (const auto& [handle, entry] : trackedNodes)
        drawCircle(entry->trackedPoint(), color4f(0.4f, 0.4f, 0.4f, 1.0f), false, V2f(0.0f, 0.0f), 52,
                   static_cast<f32>(factor) * entry->weight, 7.0f);
}

} // namespace TUL
