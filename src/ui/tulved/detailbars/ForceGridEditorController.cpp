/*
 * Keeps three sliders and the force tool's brush fields in step both ways. A user's move is
 * written to the tool in onSliderChanged, while the tool's own changes arrive as an event, joined
 * from show to hide, and are displayed with the base class's slider guard raised. Pointer moves
 * rewrite the read-out from the magnitude the tool holds.
 */
#include "ui/tulved/detailbars/ForceGridEditorController.h"

#include <cstdio>
#include "ui/tulved/tools/ForceGridEditor.h"
#include "ui/tulved/widgets/NumericTextBox.h"
#include "ui/tulved/gwen/Controls/Label.h"

namespace Gwen::Controllers {

namespace {
// The order is shared: a name's index is also the slider's place in sliders, its tag, and its case
// in onSliderChanged.
const char* const forceBarSliderNames[ForceGridEditorController::sliderCount] = {"Width", "Strength", "Force"};
void forceBarOnParametersChanged(void* self, void*) {
    static_cast<ForceGridEditorController*>(self)->onParametersChanged();
}
} // namespace

ForceGridEditorController::ForceGridEditorController(TUL::ForceGridEditor* tool) : editor(tool) {
    for (int i = 0; i < sliderCount; ++i) {
        addLabel(forceBarSliderNames[i], Margin(2, 0, 2, 4));
        auto* slider = new Controls::NumericSliderBox(panel);
        slider->SetWidth(170);
        slider->Dock(Pos::Left);
        slider->SetTag(i);
        slider->onValueChanged.Add(this, &ForceGridEditorController::onSliderChanged);
        sliders[i] = slider;
    }
    // The ranges are set before the first values are shown, so these meet the final limits.
    // Without a tool the force slider ends at 15.
    sliders[0]->SetMin(0.5f);
    sliders[0]->SetMax(10.0f);
    sliders[1]->SetMin(0.0f);
    sliders[1]->SetMax(1.0f);
    sliders[2]->SetMin(0.0f);
    sliders[2]->SetMax(editor ? editor->maximum : 15.0f);
    onParametersChanged();
    forceLabel = new Controls::Label(panel);
    forceLabel->SetText(" = 0.0");
    forceLabel->SetWidth(100);
    forceLabel->SetMargin(Margin(2, 0, 2, 4));
    forceLabel->Dock(Pos::Left);
}

void ForceGridEditorController::show() {
    joinEditorEvent("Tulvared_ForceParametersChanged", &forceBarOnParametersChanged);
    DetailbarController::show();
}

void ForceGridEditorController::hide() {
    leaveEditorEvent("Tulvared_ForceParametersChanged");
    DetailbarController::hide();
}

void ForceGridEditorController::onParametersChanged() {
    if (!editor) return;
    showSliderValue(sliders[0], editor->radius);
    showSliderValue(sliders[1], editor->strength);
    showSliderValue(sliders[2], editor->force);
}

void ForceGridEditorController::onSliderChanged(Controls::Base* control) {
    // Values put on the sliders by onParametersChanged stop here, so displaying the brush does not
    // write to it.
    if (settingSliders() || !control || !editor) return;
    const float v = static_cast<Controls::NumericSliderBox*>(control)->GetValue();
    switch (control->GetTag()) {
    case 0: editor->radius = v; break;
    case 1: editor->strength = v; break;
    case 2: editor->force = v; break;
    default: break;
    }
}

void ForceGridEditorController::onMouseMoved(int, int) {
    if (!editor) return;
    char text[64];
    // Three decimals, so 2.5 reads " = 2.500"; snprintf cuts a longer text to the buffer and still
    // ends it.
    std::snprintf(text, sizeof text, " = %.3f", static_cast<double>(editor->hoveredMagnitude));
    forceLabel->SetText(text);
}

} // namespace Gwen::Controllers
