/*
 * Keeps parallax, visibility and lock state in arrays indexed by layer number, and answers which
 * group a layer belongs to and what depth it draws at. A static object hands registerModule to the
 * init callbacks; that function names the layers for the enumeration and fills the arrays. Until
 * it has run, every layer reads as hidden, unlocked and without parallax. The range setters then
 * change the flags, and the mask getters pack them into one bit per layer.
 */
#include "core/Layer.h"

#include <cstdio>
#include "componentsystem/StartupCallbacks.h"
#include "components/rendering/RenderBase2D.h"
#include "core/Node.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"

namespace TUL::Layer {

f32 parallaxFactor[count] = {};
bool visible[count] = {};
bool locked[count] = {};

namespace {

bool isCameraBuffer(u32 layer) {
    return layer >= u32(firstCameraBufferLayer) && layer <= u32(lastCameraBufferLayer);
}

// Layers that the editor's layer list shows and unlocks as a range: every
// layer from 1 to 51 except the cameras' frame buffers.
bool isRangeLayer(u32 layer) { return layer >= 1 && layer <= 51 && !isCameraBuffer(layer); }

struct LayerRegisterAtStartup {
    LayerRegisterAtStartup() { addInitCallback(&registerModule); }
} layerRegisterAtStartup;

} // namespace

f32 depth(u32 layer, f32 z) { return static_cast<f32>((static_cast<f64>(z) / 15.0 + layer) / 55.0); }

// A component without a node is placed as if on the none layer.
f32 depthOf(const RenderBase2D* component) {
    const Node* node = component->getNode();
    const Value layer = node ? node->layer() : none;
    return depth(static_cast<u32>(layer), component->layerZ());
}

// Layer 52 lies between two screen space groups but is not one of them.
bool isScreenSpace(u32 layer) { return isCameraBuffer(layer) || (layer >= 49 && layer <= 51) || layer == 53; }

bool isDesignLayer(u32 layer) { return layer >= 46 && layer <= 48; }

bool isFrameBufferLayer(u32 layer) { return isCameraBuffer(layer); }

void resetParallax() {
    for (f32& factor : parallaxFactor) factor = 0.0f;
}

// Writes only layers 1 to 10 and 34 to 36; the others keep their factor, which is why
// registerModule resets first.
void setDefaultParallax() {
    static const f32 back[10] = {0.999f, 0.95f, 0.85f, 0.75f, 0.65f, 0.55f, 0.45f, 0.35f, 0.25f, 0.15f};
    for (int i = 0; i < 10; ++i) parallaxFactor[1 + i] = back[i];
    parallaxFactor[34] = -0.1f;
    parallaxFactor[35] = -0.3f;
    parallaxFactor[36] = -0.5f;
}

// With only false the bounds are ignored and every range layer is shown. Layers outside the range
// set keep their flag either way.
void showOnly(u32 first, u32 last, bool only) {
    for (u32 n = 1; n <= 51; ++n)
        if (isRangeLayer(n)) visible[n] = !only || (first <= n && n <= last);
}

// Only clears locks; layer 0 and the camera buffers stay as they were.
void unlockRange(u32 first, u32 last) {
    for (u32 n = 1; n <= 51; ++n)
        if (isRangeLayer(n) && first <= n && n <= last) locked[n] = false;
}

namespace {
u64 maskOf(const bool (&flags)[count]) {
    u64 mask = 0;
    // Bit n stands for layer n, so flags 0 and 2 give 5. The one is widened before the shift
    // because layers above 31 would overflow an int; count may not exceed 64.
    for (u32 n = 0; n < u32(count); ++n)
        if (flags[n]) mask |= u64(1) << n;
    return mask;
}
} // namespace

u64 visibleMask() { return maskOf(visible); }
u64 lockedMask() { return maskOf(locked); }

void registerEnumeration() {
    EnumDescriptor* layers = EnumDescriptor::obtain("Layer", ValueType::Layer);
    char name[32];
    layers->addValue(0, "back");
    // "backParallax10" (1) down to "backParallax01" (10), then "back10" (11)
    // down to "back01" (20).
    for (int i = 0; i < 10; ++i) {
        std::snprintf(name, sizeof name, "backParallax%02d", 10 - i);
        layers->addValue(static_cast<u64>(1 + i), FixedSymbol(name));
    }
    for (int i = 0; i < 10; ++i) {
        std::snprintf(name, sizeof name, "back%02d", 10 - i);
        layers->addValue(static_cast<u64>(11 + i), FixedSymbol(name));
    }
    layers->addValues({{"main", 21}, {"triggers", 22}, {"particles", 23}});
    for (int i = 1; i <= 10; ++i) {
        std::snprintf(name, sizeof name, "front%02d", i);
        layers->addValue(static_cast<u64>(23 + i), FixedSymbol(name));
    }
    for (int i = 1; i <= 3; ++i) {
        std::snprintf(name, sizeof name, "frontParallax%02d", i);
        layers->addValue(static_cast<u64>(33 + i), FixedSymbol(name));
    }
    layers->addValues(
        {{"frontOverlay", 37}, {"front", 38}, {"TulvarDirectorsCam.fb0", 39}, {"camera1.fb0", 40},
         {"camera2.fb0", 41}, {"lighting", 42}, {"UI world", 43}, {"UI world 1", 44}, {"UI world 2", 45},
         {"UI design", 46}, {"UI design 1", 47}, {"UI design 2", 48}, {"UI", 49}, {"UI 1", 50}, {"UI 2", 51},
         {"UI_EDITOR_WORLD", 52}, {"UI_EDITOR", 53}, {"none", 54}});
}

void registerModule() {
    registerEnumeration();
    for (Value n = 0; n < count; ++n) {
        visible[n] = true;
        locked[n] = n == 0 || isCameraBuffer(static_cast<u32>(n));
    }
    resetParallax();
    setDefaultParallax();
}

} // namespace TUL::Layer
