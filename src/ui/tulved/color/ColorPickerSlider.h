#pragma once
// What the colour picker's vertical sliders (hue and alpha) share: a
// selected height, a drag that holds the mouse focus while the left button
// is down and keeps the selection on the ends, and the selection mark.
// Every move of the selection is reported as onSelectionChanged.
#include "ui/tulved/gwen/Controls/Base.h"

namespace Gwen::ControlsInternal {

// A press on one of the picker's drag fields: remembers the button state
// and holds the mouse focus while it is down.
void ColorPickerPress(Controls::Base* control, bool& depressed, bool down);

class ColorPickerSlider : public Controls::Base {
public:
    explicit ColorPickerSlider(Controls::Base* parent, const std::string& name = "");

    int GetSelectedDist() const { return m_SelectedDist; }

    void OnMouseClickLeft(int x, int y, bool down) override;
    void OnMouseMoved(int x, int y, int deltaX, int deltaY) override;

    Event::Caller onSelectionChanged;

protected:
    // A black bar with a white one inside at the selected height.
    void drawSelectionMark(Skin::Base* skin);

    int m_SelectedDist = 0;
    bool m_Depressed = false;
};

} // namespace Gwen::ControlsInternal
