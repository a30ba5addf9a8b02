/*
 * Paints a track bar and passes its mouse input on. Render fills the strip and the cursor column
 * from the public colour, highlight and cursor fields, which the track controller sets, and
 * RenderOver adds the row's name last. The mouse handlers decide nothing themselves but fire
 * events for their subscribers.
 */
#include "ui/tulved/animation/Track.h"

#include <algorithm>
#include "ui/tulved/gwen/Controls/Label.h"
#include "ui/tulved/gwen/Renderer.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

Track::Track(Base* parent, const std::string& name) : Base(parent, name) {
    SetPadding(Padding(1, 1, 1, 1));
    SetKeyboardInputEnabled(false);
}

// Alpha is scaled with the colours, so a highlighted bar is also more opaque. Channels stop at
// 255: 100 becomes 120, while 230 would give 276 and is held at 255.
Gwen::Color Track::drawColor() const {
    if (!highlighted) return color;
    auto brighter = [](unsigned char channel) {
        return static_cast<unsigned char>(std::min(255.0f, static_cast<float>(channel) * 1.2f));
    };
    return Gwen::Color(brighter(color.r), brighter(color.g), brighter(color.b), brighter(color.a));
}

void Track::Render(Skin::Base* skin) {
    Renderer::Base* render = skin->GetRender();
    if (!render) return;
    render->SetDrawColor(drawColor());
    render->DrawFilledRect(GetRenderBounds());
    render->DrawFilledRect(Rect(cursorFrame * pixelsPerFrame, 0, pixelsPerFrame, Height()));
}

void Track::RenderOver(Skin::Base* skin) {
    auto* label = dynamic_cast<Label*>(GetParent());
    Renderer::Base* render = skin->GetRender();
    if (!label || !render || label->GetText().empty()) return;
    // The text position is relative to the label, but drawing here is relative to the bar, so the
    // bar's own offset is taken off.
    const Point at(label->TextPosition().x - X(), label->TextPosition().y - Y());
    // Each letter is ringed in the opposite shade first, so that a marker
    // or the cursor column under the name never swallows it: dark text on
    // a light ring, light text on a dark one.
    const Color text = label->GetTextColor();
    // Dark means a channel average below 128: (100, 100, 100) sums to 300, under 384, and gets the
    // light ring.
    const bool darkText = text.r + text.g + text.b < 3 * 128;
    render->SetDrawColor(darkText ? Color(255, 255, 255, 200) : Color(0, 0, 0, 200));
    for (const Point step : {Point(-1, 0), Point(1, 0), Point(0, -1), Point(0, 1)})
        render->RenderText(label->GetFont(), Point(at.x + step.x, at.y + step.y), label->GetText());
    render->SetDrawColor(text);
    render->RenderText(label->GetFont(), at, label->GetText());
}

void Track::OnMouseClickLeft(int x, int y, bool down) {
    if (cursor) cursor->OnMouseClickLeft(x, y, down);
    onClick.Call(this);
}

void Track::OnMouseClickRight(int, int, bool down) {
    if (!down) onRightRelease.Call(this);
}

void Track::OnMouseDoubleClickLeft(int, int) { onDoubleClick.Call(this); }

void Track::OnMouseEnter() { onMouseEnter.Call(this); }

} // namespace Gwen::Controls
