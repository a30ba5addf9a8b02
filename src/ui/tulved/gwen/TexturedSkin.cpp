/*
 * Draws controls from regions of one skin texture, and from filled and outlined rectangles where
 * no picture is used. Init sets the palette, loads the texture and cuts the regions; each draw
 * operation then picks a region or colour by the control's state and stretches it over the
 * control's render bounds. The regions share m_Texture by address and hold coordinates divided by
 * its size, so the load has to come before the cutting. Operations that call the renderer directly
 * check it for null first, while the region classes make that check themselves.
 */
#include "ui/tulved/gwen/TexturedSkin.h"

#include <algorithm>

#include "ui/tulved/gwen/Controls/Base.h"
#include "ui/tulved/gwen/Renderer.h"

namespace Gwen::Skin {

TexturedBase::~TexturedBase() {
    // An empty name means Init has not named a texture, so there is nothing to give back.
    if (m_Render && !m_Texture.name.empty()) m_Render->FreeTexture(&m_Texture);
}

// Can be called again to switch textures: the old one is freed first and all regions are cut anew.
// Without a renderer the texture keeps its default size of 4 x 4 and no data, so SetRender belongs
// before this call.
void TexturedBase::Init(const std::string& textureName) {
    // Colours of a plain grey scheme; m_colControlBorderHighlight keeps what
    // construction gave it.
    m_colBorderColor = Color(80, 80, 80, 255);
    m_colControlOutlineLight = Color(144, 144, 144, 255);
    m_colControlOutlineLighter = Color(210, 210, 210, 255);
    m_colBG = Color(230, 230, 230, 255);
    m_colBGDark = Color(200, 200, 200, 255);
    m_colControl = Color(180, 180, 180, 255);
    m_colControlDarker = Color(100, 100, 100, 255);
    m_colControlOutlineNormal = Color(112, 112, 112, 255);
    m_colControlBright = Color(255, 255, 255, 255);
    m_colControlDark = Color(60, 60, 60, 255);
    m_colHighlightBG = Color(192, 221, 252, 255);
    m_colHighlightBorder = Color(51, 153, 255, 255);
    m_colToolTipBackground = Color(255, 255, 225, 255);
    m_colToolTipBorder = Color(0, 0, 0, 255);
    // The only translucent entry: at alpha 150 of 255 the modal layer darkens what is behind it
    // without hiding it.
    m_colModal = Color(25, 25, 25, 150);

    SetDefaultFont("Arial", 15.0f);
    // Must happen before m_Texture is overwritten, since the assignment drops the data pointer the
    // renderer needs for freeing.
    if (m_Render && !m_Texture.name.empty()) m_Render->FreeTexture(&m_Texture);
    // A fresh Texture also clears the failed flag and the size of an earlier load.
    m_Texture = Texture();
    m_Texture.name = textureName;
    if (m_Render) m_Render->LoadTexture(&m_Texture);

    // The regions keep this pointer, which stays valid because the member lives as long as they
    // do.
    Texture* t = &m_Texture;
    const Margin eight(8, 8, 8, 8);
    Textures.ButtonNormal.Init(t, 194, 0, 24, 24, eight);
    Textures.ButtonHovered.Init(t, 194, 25, 24, 24, eight);
    Textures.ButtonPressed.Init(t, 194, 50, 24, 24, eight);
    Textures.MenuStrip.Init(t, 194, 75, 62, 21, eight);
    // Margin order is top, bottom, left, right, so the left 24 pixels keep their width when the
    // menu is stretched, and the other sides keep 8.
    Textures.MenuPadded.Init(t, 194, 97, 62, 32, Margin(8, 8, 24, 8));
    Textures.MenuPlain.Init(t, 194, 130, 62, 32, eight);
    Textures.Shadow.Init(t, 223, 0, 32, 32, eight);
    Textures.TextBoxNormal.Init(t, 0, 122, 24, 24, eight);
    Textures.TextBoxFocus.Init(t, 25, 122, 24, 24, eight);
    // The top 20 pixel rows keep their height in a tall window; the other three sides keep 8.
    Textures.WindowFocused.Init(t, 0, 0, 32, 40, Margin(20, 8, 8, 8));
    Textures.WindowUnfocused.Init(t, 32, 0, 32, 40, Margin(20, 8, 8, 8));
    Textures.CheckBoxOff.Init(t, 80, 100, 10, 10);
    Textures.CheckBoxOn.Init(t, 92, 100, 10, 10);
    Textures.RadioOff.Init(t, 110, 97, 16, 16);
    Textures.RadioOn.Init(t, 127, 97, 16, 16);
    Textures.TreeOpen.Init(t, 159, 99, 11, 11);
    Textures.TreeClosed.Init(t, 169, 99, 11, 11);
}

void TexturedBase::DrawButton(Controls::Base* control, bool depressed, bool hovered) {
    const Rect bounds = control->GetRenderBounds();
    (depressed ? Textures.ButtonPressed : Textures.ButtonNormal).Draw(m_Render, bounds);
    // Drawn second so that it lies over the normal or pressed picture.
    if (hovered) Textures.ButtonHovered.Draw(m_Render, bounds);
}

void TexturedBase::DrawMenuStrip(Controls::Base* control) {
    if (control->ShouldDrawBackground()) Textures.MenuStrip.Draw(m_Render, control->GetRenderBounds());
}

void TexturedBase::DrawMenu(Controls::Base* control, bool paddingDisabled) {
    (paddingDisabled ? Textures.MenuPlain : Textures.MenuPadded).Draw(m_Render, control->GetRenderBounds());
}

void TexturedBase::DrawRadioButton(Controls::Base* control, bool selected, bool) {
    (selected ? Textures.RadioOn : Textures.RadioOff).Draw(m_Render, control->GetRenderBounds());
}

void TexturedBase::DrawCheckBox(Controls::Base* control, bool selected, bool) {
    (selected ? Textures.CheckBoxOn : Textures.CheckBoxOff).Draw(m_Render, control->GetRenderBounds());
}

void TexturedBase::DrawTextBox(Controls::Base* control) {
    const Rect bounds = control->GetRenderBounds();
    Textures.TextBoxNormal.Draw(m_Render, bounds);
    // Laid over the normal box, which is drawn with or without focus.
    if (control->HasFocus()) Textures.TextBoxFocus.Draw(m_Render, bounds);
}

void TexturedBase::DrawWindow(Controls::Base* control, int, bool inFocus) {
    (inFocus ? Textures.WindowFocused : Textures.WindowUnfocused).Draw(m_Render, control->GetRenderBounds());
}

// A cross in a small box, so that a window that can be closed shows where.
void TexturedBase::DrawWindowCloseButton(Controls::Base* control, bool depressed, bool hovered, bool disabled) {
    if (!m_Render) return;
    const Rect bounds = control->GetRenderBounds();
    // Leaves 5 pixels free on each side of the shorter dimension. A 30 x 24 control gives side 14
    // and a box offset by 8 and 5; a control whose shorter side is under 14 gets no box.
    const int side = std::max(0, std::min(bounds.w, bounds.h) - 10);
    if (side < 4) return;
    const Rect box(bounds.x + (bounds.w - side) / 2, bounds.y + (bounds.h - side) / 2, side, side);
    // Pressed wins over hovered. A disabled button changes only the colour of its cross.
    m_Render->SetDrawColor(depressed ? Color(120, 30, 30, 255) : hovered ? Color(170, 50, 50, 255) : Color(70, 70, 70, 255));
    m_Render->DrawFilledRect(box);
    m_Render->SetDrawColor(disabled ? Color(140, 140, 140, 255) : Color(235, 235, 235, 255));
    // One 2 x 1 piece of each diagonal per row, two rows short of the box at top and bottom. With
    // side 14 and i = 2 the pieces cover columns 2 to 3 and 10 to 11, mirror images of each other.
    for (int i = 2; i < side - 2; ++i) {
        m_Render->DrawFilledRect(Rect(box.x + i, box.y + i, 2, 1));
        m_Render->DrawFilledRect(Rect(box.x + side - i - 2, box.y + i, 2, 1));
    }
}

void TexturedBase::DrawShadow(Controls::Base* control) {
    Rect r = control->GetRenderBounds();
    // The offset equals the patch's margin of 8, so the corners and edges fall outside the control
    // and only the centre lies beneath it. A 100 x 50 control gets a 116 x 66 shadow.
    Textures.Shadow.Draw(m_Render, Rect(r.x - 8, r.y - 8, r.w + 16, r.h + 16));
}

void TexturedBase::DrawListBoxLine(Controls::Base* control, bool selected) {
    if (!m_Render) return;
    // Selection takes precedence over hovering; a line with neither state leaves the background as
    // it is.
    if (selected) {
        m_Render->SetDrawColor(m_colHighlightBorder);
    } else if (control->IsHovered()) {
        m_Render->SetDrawColor(m_colHighlightBG);
    } else {
        return;
    }
    m_Render->DrawFilledRect(control->GetRenderBounds());
}

void TexturedBase::DrawToolTip(Controls::Base* control) {
    if (!m_Render) return;
    Rect r = control->GetRenderBounds();
    // Grows the box by 3 pixels on every side, beyond the control's own bounds.
    r = Rect(r.x - 3, r.y - 3, r.w + 6, r.h + 6);
    m_Render->SetDrawColor(m_colToolTipBackground);
    m_Render->DrawFilledRect(r);
    m_Render->SetDrawColor(m_colToolTipBorder);
    m_Render->DrawLinedRect(r);
}

void TexturedBase::DrawColorDisplay(Controls::Base* control, Color color) {
    if (!m_Render) return;
    const Rect r = control->GetRenderBounds();
    // White and grey go underneath only when the colour lets them show through; an opaque colour
    // would cover them.
    if (color.a != 255) {
        m_Render->SetDrawColor(Color(255, 255, 255, 255));
        m_Render->DrawFilledRect(r);
        m_Render->SetDrawColor(Color(128, 128, 128, 128));
        m_Render->DrawFilledRect(Rect(0, 0, r.w / 2, r.h / 2));
        m_Render->DrawFilledRect(Rect(r.w / 2, r.h / 2, r.w / 2, r.h / 2));
    }
    m_Render->SetDrawColor(color);
    m_Render->DrawFilledRect(r);
    m_Render->SetDrawColor(Color(0, 0, 0, 255));
    // The outline comes last because the fill covers the same rectangle, edge pixels included.
    m_Render->DrawLinedRect(r);
}

void TexturedBase::DrawModalControl(Controls::Base* control) {
    if (!m_Render || !control->ShouldDrawBackground()) return;
    m_Render->SetDrawColor(m_colModal);
    m_Render->DrawFilledRect(control->GetRenderBounds());
}

void TexturedBase::DrawMenuDivider(Controls::Base* control) {
    if (!m_Render) return;
    const Rect r = control->GetRenderBounds();
    m_Render->SetDrawColor(m_colBGDark);
    m_Render->DrawFilledRect(r);
    m_Render->SetDrawColor(m_colControlDarker);
    m_Render->DrawLinedRect(r);
}

} // namespace Gwen::Skin
