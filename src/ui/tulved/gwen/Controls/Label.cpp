#include "ui/tulved/gwen/Controls/Label.h"

#include "ui/tulved/gwen/Renderer.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

Label::Label(Base* parent, const std::string& name) : Base(parent, name) {
    SetDrawBackground(false);
    // A label shows text: a press goes through it to the control below.
    SetMouseInputEnabled(false);
    SetSize(100, 10);
}

void Label::SetText(const std::string& text, bool doEvents) {
    if (text == m_Text) return;
    m_Text = text;
    m_bMeasured = false;
    Invalidate();
    OnTextChanged();
    if (doEvents) DoTextChanged();
}

void Label::SetFont(Font* font) {
    m_Font = font;
    m_bMeasured = false;
    Invalidate();
}

Font* Label::GetFont() {
    if (m_Font) return m_Font;
    Skin::Base* skin = GetSkin();
    return skin ? skin->GetDefaultFont() : nullptr;
}

void Label::SetAlignment(int alignment) {
    m_Alignment = alignment;
    Invalidate();
}

void Label::SetTextPadding(const Padding& padding) {
    m_TextPadding = padding;
    Invalidate();
}

Point Label::TextSize() {
    Skin::Base* skin = GetSkin();
    Renderer::Base* render = skin ? skin->GetRender() : nullptr;
    if (!render) return m_bMeasured ? m_TextSize : Point(0, 0);
    return measure(render, GetFont());
}

Point Label::measure(Renderer::Base* render, Font* font) {
    if (!m_bMeasured || m_MeasuredFont != font) {
        m_TextSize = render->MeasureText(font, m_Text);
        m_MeasuredFont = font;
        m_bMeasured = true;
    }
    return m_TextSize;
}

Point Label::TextPosition() {
    const Point size = TextSize();
    const Padding& pad = GetPadding();
    const int left = pad.left + m_TextPadding.left;
    const int top = pad.top + m_TextPadding.top;
    const int width = Width() - left - pad.right - m_TextPadding.right;
    const int height = Height() - top - pad.bottom - m_TextPadding.bottom;
    Point p(left, top);
    if (m_Alignment & Pos::CenterH) {
        p.x = left + (width - size.x) / 2;
    } else if (m_Alignment & Pos::Right) {
        p.x = left + width - size.x;
    }
    if (m_Alignment & Pos::CenterV) {
        p.y = top + (height - size.y) / 2;
    } else if (m_Alignment & Pos::Bottom) {
        p.y = top + height - size.y;
    }
    return p;
}

bool Label::SizeToContents() {
    if (!GetSkin() || !GetSkin()->GetRender()) return false;
    const Point size = TextSize();
    const Padding& pad = GetPadding();
    return SetSize(size.x + m_TextPadding.left + m_TextPadding.right + pad.left + pad.right,
                   size.y + m_TextPadding.top + m_TextPadding.bottom + pad.top + pad.bottom);
}

void Label::Render(Skin::Base* skin) {
    if (ShouldDrawBackground()) {
        skin->GetRender()->SetDrawColor(m_BackgroundColor);
        skin->GetRender()->DrawFilledRect(GetRenderBounds());
    }
    renderText(skin);
}

void Label::renderText(Skin::Base* skin) {
    if (m_Text.empty()) return;
    Renderer::Base* render = skin->GetRender();
    Font* font = m_Font ? m_Font : skin->GetDefaultFont();
    // Measured through the drawing skin: a label outside any canvas (the
    // canvas's tool tip) has no skin of its own.
    measure(render, font);
    render->SetDrawColor(m_TextColor);
    render->RenderText(font, TextPosition(), m_Text);
}

} // namespace Gwen::Controls
