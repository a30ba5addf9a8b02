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
    const Point at = label->TextPosition();
    render->SetDrawColor(label->GetTextColor());
    render->RenderText(label->GetFont(), Point(at.x - X(), at.y - Y()), label->GetText());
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
