#pragma once
// The colour picker's saturation-value field of one hue: saturation grows
// to the right, value falls downwards. A drag moves the cursor (kept on the
// field's edges) and reports every move as onSelectionChanged.
#include "ui/tulved/gwen/Controls/Base.h"

namespace Gwen::Controls {

class ColorLerpBox : public Base {
public:
    explicit ColorLerpBox(Base* parent, const std::string& name = "");

    // Takes the colour's hue and, unless onlyHue, its saturation and value
    // as the cursor; reports the change in both cases.
    virtual void SetColor(Color color, bool onlyHue = true);
    Color GetColorAtPos(int x, int y) const;
    Color GetSelectedColor() const { return GetColorAtPos(m_CursorPos.x, m_CursorPos.y); }
    int GetHue() const { return m_Hue; }
    Point GetCursorPos() const { return m_CursorPos; }

    void Render(Skin::Base* skin) override;
    void OnMouseClickLeft(int x, int y, bool down) override;
    void OnMouseMoved(int x, int y, int deltaX, int deltaY) override;

    Event::Caller onSelectionChanged;

protected:
    Point m_CursorPos{0, 0};
    bool m_Depressed = false;
    int m_Hue = 0;
};

} // namespace Gwen::Controls
