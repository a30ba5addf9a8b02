/*
 * Edits blend colours in two ways: the sliders shift every captured renderer still alive, while
 * the swatch sets the first selected node's renderer. captureColors fills the base that
 * onSliderChanged hands to shiftColor, and the results go to the renderers, not back into that
 * base. A selection change, or a slider losing focus, captures again before sliders are reset.
 * shownColor remembers what the swatch was last given, so refresh can tell when the renderer's
 * colour has changed elsewhere.
 */
#include "ui/tulved/detailbars/ColorToolController.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include "components/rendering/RenderBase2D.h"
#include "core/Node.h"
#include "core/UndoManager.h"
#include "ui/tulved/tools/GraphicalEditor.h"
#include "ui/tulved/values/PropertyHSVAColorPanel.h"
#include "ui/tulved/widgets/NumericTextBox.h"
#include "ui/tulved/gwen/Controls/Label.h"
#include "utils/StringConversions.h"

namespace Gwen::Controllers {

namespace {

// The position here is also the slider's tag and the index shiftColor branches on, so the order
// must match.
const char* const colorBarSliderNames[ColorToolController::sliderCount] = {"Hue", "Saturation", "Luminosity",
                                                                            "Contrast", "Alpha"};

void colorBarOnSelectionChanged(void* self, void*) { static_cast<ColorToolController*>(self)->onSelectionChanged(); }

TUL::u16 colorBarRendererType() { return static_cast<TUL::u16>(TUL::RenderBase2D::s_componentType.id); }

// The first own renderer of the node, or null.
TUL::RenderBase2D* colorBarFirstRenderer(TUL::Node* node) {
    if (!node) return nullptr;
    return static_cast<TUL::RenderBase2D*>(node->findComponent(colorBarRendererType(), true, TUL::Symbol(), false, false));
}

struct ColorBarHsv {
    float h, s, v;
};

// The largest channel picks the base angle and the other two the offset from it: (1, 0.5, 0) gives
// 60 * 0.5 / 1 = 30, and (1, 0, 0.5) gives -30, brought round to 330. Black and greys leave early
// with hue 0, since val or d would otherwise be a zero divisor.
ColorBarHsv colorBarToHsv(float r, float g, float b) {
    const float val = std::max({r, g, b});
    if (val == 0.0f) return {0.0f, 0.0f, 0.0f};
    const float m = std::min({r, g, b});
    const float s = (val - m) / val;
    if (s == 0.0f) return {0.0f, 0.0f, val};
    const float d = val - m;
    float h;
    if (r == val) {
        h = 60.0f * (g - b) / d;
        if (h < 0.0f) h += 360.0f;
    } else if (g == val) {
        h = 120.0f + 60.0f * (b - r) / d;
    } else {
        h = 240.0f + 60.0f * (r - g) / d;
    }
    return {h, s, val};
}

// Undoes colorBarToHsv: i is the 60-degree sector and f the place within it. Hue 30 with s and v
// at 1 gives i 0 and f 0.5, so r is 1, g = t = 0.5 and b = p = 0.
void colorBarToRgb(const ColorBarHsv& c, float& r, float& g, float& b) {
    const float sixth = c.h / 60.0f;
    int i = static_cast<int>(std::floor(sixth));
    const float f = sixth - static_cast<float>(i);
    i = std::clamp(i, 0, 5);
    const float p = c.v * (1.0f - c.s);
    const float q = c.v * (1.0f - c.s * f);
    const float t = c.v * (1.0f - c.s * (1.0f - f));
    switch (i) {
    case 0: r = c.v, g = t, b = p; break;
    case 1: r = q, g = c.v, b = p; break;
    case 2: r = p, g = c.v, b = t; break;
    case 3: r = p, g = q, b = c.v; break;
    case 4: r = t, g = p, b = c.v; break;
    default: r = c.v, g = p, b = q; break;
    }
}

} // namespace

ColorToolController::ColorToolController(TUL::GraphicalEditor* tool) : editor(tool) {
    addLabel("Colors", Margin(2, 0, 4, 4));
    for (int i = 0; i < sliderCount; ++i) {
        addLabel(colorBarSliderNames[i], Margin(2, 0, 2, 4));
        auto* slider = new Controls::NumericSliderBox(panel);
        slider->SetWidth(170);
        slider->Dock(Pos::Left);
        slider->SetMin(-1.0f);
        slider->SetMax(1.0f);
        slider->SetStep(0.005f);
        slider->SetTag(i);
        sliders[i] = slider;
        showSliderValue(sliders[i], 0.0f);
        slider->onValueChanged.Add(this, &ColorToolController::onSliderChanged);
        slider->onLostKeyboardFocus.Add(this, &ColorToolController::onSliderFocusLost);
        slider->onEscape.Add(static_cast<DetailbarController*>(this), &DetailbarController::onUndo);
        slider->onKeyboardFocus.Add(static_cast<DetailbarController*>(this), &DetailbarController::onUndoSnap);
    }
    // Alpha is set outright rather than shifted, so this slider has no negative half.
    sliders[4]->SetMin(0.0f);
    sliders[4]->SetStep(0.05f);
    sliders[2]->SetStep(0.05f);
    addLabel("Color", Margin(2, 0, 4, 4));
    colorPanel = new Controls::Property::HSVAColorPanel(panel);
    colorPanel->SizeToChildren();
    colorPanel->Dock(Pos::Left);
    colorPanel->onCommit.Add(this, &ColorToolController::onColorCommit);
    // Stays disabled until onSelectionChanged finds a single selected node with a renderer.
    colorPanel->SetDisabled(true);
}

ColorToolController::~ColorToolController() { capturedColors.clear(); }

void ColorToolController::show() {
    // The event is followed only between show and hide, so the colours are captured afresh here to
    // cover a selection made in the meantime.
    joinEditorEvent("Tulvared_SelectionChanged", &colorBarOnSelectionChanged);
    captureColors();
    DetailbarController::show();
}

void ColorToolController::hide() {
    leaveEditorEvent("Tulvared_SelectionChanged");
    DetailbarController::hide();
}

// Replaces the whole base. Keys are handles, so a renderer reached through two selected nodes
// still has one entry.
void ColorToolController::captureColors() {
    capturedColors.clear();
    for (TUL::Node* node : Detailbar::liveNodes(editor ? editor->selection : nullptr)) {
        std::vector<TUL::Component*> renderers;
        node->getComponents(renderers, colorBarRendererType(), true, true, true);
        for (TUL::Component* c : renderers)
            capturedColors[c->handle()] = static_cast<TUL::RenderBase2D*>(c)->blendColor();
    }
}

TUL::RenderBase2D* ColorToolController::singleRenderer() const {
    const std::vector<TUL::Node*> nodes = Detailbar::liveNodes(editor ? editor->selection : nullptr);
    return editor && editor->selection && editor->selection->count() == 1 && nodes.size() == 1
               ? colorBarFirstRenderer(nodes[0])
               : nullptr;
}

void ColorToolController::showColor(const TUL::color4f& c) {
    // Kept as floats, not as the rounded bytes, because refresh compares it with the renderer's
    // exact colour.
    shownColor = c;
    colorPanel->SetPropertyValue(TUL::StringUtils::toStringV4f(c), false);
    // The nearest byte: a colour written from a byte (0.533333 for 136)
    // shows as that byte again.
    auto channel = [](float v) {
        // Clamped before the cast: 1.2 scales to 306, which would wrap to 50 as a byte instead of
        // giving 255.
        const float scaled = std::clamp(255.0f * v, 0.0f, 255.0f);
        return static_cast<unsigned char>(std::lround(scaled));
    };
    // Red in the lowest byte, alpha in the highest.
    colorPanel->SetColor(uint32_t(channel(c.r)) | uint32_t(channel(c.g)) << 8 | uint32_t(channel(c.b)) << 16 |
                         uint32_t(channel(c.a)) << 24);
}

void ColorToolController::onSelectionChanged() {
    TUL::UndoManager::instance().snap();
    TUL::RenderBase2D* single = singleRenderer();
    if (single) showColor(single->blendColor());
    colorPanel->SetDisabled(single == nullptr);
    captureColors();
    for (int i = 0; i < sliderCount; ++i) showSliderValue(sliders[i], 0.0f);
    // Alphas of 1 and 0.5 show as 0.75; with nothing captured the slider shows 0.
    float alpha = 0.0f;
    for (const auto& entry : capturedColors) alpha += entry.second.a;
    if (!capturedColors.empty()) alpha /= static_cast<float>(capturedColors.size());
    showSliderValue(sliders[4], alpha);
}

void ColorToolController::refresh() {
    if (!isShown()) return;
    // Capturing during an adjustment would make the shifts add up: a saturation slider moved to
    // 0.2 and then 0.3 would give 0.5 in all.
    for (Controls::NumericSliderBox* slider : sliders)
        if (slider && slider->HasFocus()) return;
    // What the renderer has now (an undo, another tool's edit) is what the
    // swatch and an open picker of it show, and where the sliders start.
    TUL::RenderBase2D* single = singleRenderer();
    if (single && single->blendColor() != shownColor) showColor(single->blendColor());
    captureColors();
}

TUL::color4f ColorToolController::shiftColor(const TUL::color4f& c, int index, float v) {
    TUL::color4f out = c;
    if (index >= 0 && index <= 2) {
        ColorBarHsv hsv = colorBarToHsv(c.r, c.g, c.b);
        if (index == 0) {
            // fmod keeps the sign of its first operand, so hue 30 at v -0.25 gives -60 and needs
            // the full turn added to reach 300.
            hsv.h = std::fmod(hsv.h + 360.0f * v, 360.0f);
            if (hsv.h < 0.0f) hsv.h += 360.0f;
        } else if (index == 1) {
            hsv.s += v;
        } else {
            hsv.v += v;
        }
        // The floors keep the result off exact grey and black, for which colorBarToHsv gives hue 0
        // and the old hue would be lost.
        hsv.s = std::clamp(hsv.s, 1e-6f, 1.0f);
        hsv.v = std::clamp(hsv.v, 1.1e-6f, 1.0f);
        colorBarToRgb(hsv, out.r, out.g, out.b);
    } else if (index == 3) {
        // k runs from 0.5625 at v -1 through 1 at v 0 to 1.5625 at v 1, where a channel of 0.8
        // reaches 1.25 and is cut to 1.
        const float k = (1.0f + v * 0.25f) * (1.0f + v * 0.25f);
        out.r = std::clamp(c.r * k, 0.0f, 1.0f);
        out.g = std::clamp(c.g * k, 0.0f, 1.0f);
        out.b = std::clamp(c.b * k, 0.0f, 1.0f);
    } else if (index == 4) {
        out.a = v;
    }
    return out;
}

void ColorToolController::onSliderChanged(Controls::Base* control) {
    if (settingSliders() || !control) return;
    auto* slider = static_cast<Controls::NumericSliderBox*>(control);
    const float v = slider->GetValue();
    if (Detailbar::isNoChange(v) || capturedColors.empty()) return;
    for (const auto& [handle, colour] : capturedColors) {
        // A renderer gone since the capture is not written.
        TUL::RenderBase2D* renderer = Detailbar::liveRenderer(handle);
        if (!renderer) continue;
        const TUL::color4f shifted = shiftColor(colour, control->GetTag(), v);
        Detailbar::setComponentValue(renderer, "RenderBase2D", "RenderBase2D::Def", "blendColor",
                                     TUL::StringUtils::toStringV4f(shifted), false);
    }
}

void ColorToolController::onSliderFocusLost(Controls::Base* control) {
    TUL::UndoManager::instance().snap();
    // What the slider did becomes the new base before it returns to 0: saturation 0.4 shifted by
    // 0.2 is captured as 0.6, and a later 0.1 gives 0.7.
    captureColors();
    for (int i = 0; i < sliderCount; ++i)
        if (sliders[i] == control) showSliderValue(sliders[i], 0.0f);
}

void ColorToolController::onColorCommit(Controls::Base*) {
    if (!editor || !editor->selection || editor->selection->count() == 0) return;
    TUL::RenderBase2D* renderer = colorBarFirstRenderer(editor->selection->firstNode());
    if (!renderer) return;
    TUL::V4f picked(0.0f, 0.0f, 0.0f, 0.0f);
    TUL::StringUtils::fromStringV4f(picked, colorPanel->GetPropertyValue().c_str(), ' ');
    // The picker reports one colour several times: only a change is an edit.
    if (picked == renderer->blendColor()) return;
    // Recorded before the write, so a refresh that finds this value in the renderer leaves the
    // swatch and an open picker alone.
    shownColor = picked;
    Detailbar::setBlendColor(renderer, Detailbar::normalisedColorText(colorPanel->GetPropertyValue()));
}

} // namespace Gwen::Controllers
