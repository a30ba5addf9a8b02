/*
 * Init fills the colours, the default font and the regions cut from the skin image, and the Draw
 * methods paint the editor's controls with them. A typical one reads the control's render bounds,
 * picks a region or colour by the state passed in, and hands it to m_Render. They change nothing
 * in the skin itself, so Init has to come before the first draw.
 */
#include "ui/tulved/window/TulvedSkin.h"

#include "ui/tulved/gwen/Controls/Base.h"
#include "ui/tulved/gwen/Renderer.h"

namespace Gwen::Skin {

void TulvedSkin::Init(const std::string& textureName) {
    TexturedBase::Init(textureName);

    m_colBorderColor = Color(128, 128, 128, 128);
    m_colControlOutlineLight = Color(144, 144, 144, 128);
    m_colControlOutlineLighter = Color(210, 210, 210, 128);
    m_colBG = Color(80, 80, 80, 255);
    m_colBGDark = Color(33, 33, 33, 255);
    m_colControl = Color(100, 100, 100, 255);
    m_colControlDarker = Color(33, 33, 33, 255);
    m_colControlOutlineNormal = Color(112, 112, 112, 128);
    m_colControlBright = Color(33, 33, 33, 255);
    m_colControlDark = Color(66, 66, 66, 255);
    m_colHighlightBG = Color(215, 121, 0, 128);
    m_colHighlightBorder = Color(255, 137, 32, 128);
    m_colToolTipBackground = Color(100, 100, 100, 255);
    m_colToolTipBorder = Color(0, 0, 0, 255);
    m_colModal = Color(25, 25, 25, 150);
    m_colAccent = Color(255, 137, 32, 255);
    m_colBright = Color(255, 255, 255, 255);
    m_colDim = Color(128, 128, 128, 255);

    // Tulvar::LoadFont overwrites this size with the engine font's line height when it finds the
    // font.
    SetDefaultFont("editorFont", 12.0f);

    Texture* t = &m_Texture;
    EditorRegions& e = EditorTextures;
    e.ScrollBarHandle.Init(t, 203, 187, 10, 10, Margin(4, 4, 4, 4));
    e.PillNormal.Init(t, 136, 0, 24, 16, Margin(6, 6, 6, 5));
    e.PillPressed.Init(t, 136, 16, 24, 16, Margin(6, 6, 6, 5));
    e.PillHovered.Init(t, 136, 32, 24, 16, Margin(6, 6, 6, 5));
    e.KeyframeMark.Init(t, 180, 98, 13, 13);
    e.PopUpArrowTop.Init(t, 64, 122, 24, 13);
    e.PopUpArrowLeft.Init(t, 88, 122, 13, 24);
    e.MaterialPreview.Init(t, 0, 49, 32, 32);
    e.ColorLerpOverlay.Init(t, 128, 162, 64, 64);
    e.SliderKnob.Init(t, 176, 128, 9, 8);
    e.TreeOpenAlt.Init(t, 159, 90, 9, 9);
    e.TreeClosedAlt.Init(t, 169, 90, 9, 9);
    // Small cells in pairs along one row; no control draws them.
    for (int i = 0; i < 32; ++i) menuIcons[i].Init(t, static_cast<float>(80 + 8 * i), 200, 8, 8);
    // The second half of the table holds 16-pixel cells: i = 0 to 15 take every other cell from x
    // = 0 (i = 1 is at 32), i = 16 to 31 the cells between, from x = 16 (i = 17 is at 48).
    for (int i = 0; i < 32; ++i)
        menuIcons[32 + i].Init(t, static_cast<float>(32 * (i % 16) + 16 * (i / 16)), 232, 16, 16);
    for (int j = 0; j < buttonIconCount; ++j) {
        // Two columns of 13-pixel icons: j = 5 ends the first at (72, 65), j = 6 opens the second
        // at (85, 0), j = 15 ends it at (85, 117).
        const float x = j < 6 ? 72.0f : 85.0f;
        buttonIcons[j].Init(t, x, static_cast<float>(13 * (j < 6 ? j : j - 6)), 13, 13);
    }
}

void TulvedSkin::DrawScrollBarBar(Controls::Base* control, bool, bool, bool, float alpha) {
    // alpha is expected in 0 to 1, since a product beyond 255 does not fit the byte; 0.5 gives
    // 127.
    const auto a = static_cast<unsigned char>(alpha * 255.0f);
    EditorTextures.ScrollBarHandle.Draw(m_Render, control->GetRenderBounds(), Color(255, 255, 255, a));
}

void TulvedSkin::DrawScrollBar(Controls::Base* control, bool, bool, float alpha) {
    if (!m_Render) return;
    Color color = m_colBGDark;
    color.a = static_cast<unsigned char>(alpha * 128.0f);
    m_Render->SetDrawColor(color);
    m_Render->DrawFilledRect(control->GetRenderBounds());
}

void TulvedSkin::DrawListBox(Controls::Base*) {}

void TulvedSkin::DrawSlider(Controls::Base* control, bool horizontal, int notchCount, int barSize) {
    if (!m_Render) return;
    m_Render->SetDrawColor(m_colDim);
    if (notchCount <= 0) return;
    const Rect bounds = control->GetRenderBounds();
    const int w = bounds.w, h = bounds.h;
    // Whole pixels, the count being above 0 by now: a width of 205 with 10 notches gives a step of
    // 20. With more notches than pixels the step is 0 and the marks fall on one another.
    const int step = (horizontal ? w : h) / notchCount;
    int p = barSize / 2;
    for (int i = 0; i < notchCount; ++i, p += step) {
        const bool tenth = i % 10 == 0;
        const bool fifth = i % 5 == 0;
        // Keeps thick and thin marks centred on p - 1: for barSize 15 the first p is 7, so the
        // 3-pixel mark covers 5 to 7; with a step of 20 the next p is 27 and the 1-pixel mark sits
        // at 26.
        const int at = p - 1 - (tenth ? 1 : 0);
        if (horizontal)
            m_Render->DrawFilledRect(Rect(at, barSize / 2, tenth ? 3 : 1, fifth ? h / 2 : h / 4));
        else
            m_Render->DrawFilledRect(Rect(0, at, fifth ? w / 2 : w / 4, tenth ? 3 : 1));
    }
}

void TulvedSkin::DrawKeyboardHighlight(Controls::Base*, const Rect& rect, int) {
    if (!m_Render) return;
    m_Render->SetDrawColor(m_colHighlightBorder);
    m_Render->DrawLinedRect(rect);
}

void TulvedSkin::DrawTreeButton(Controls::Base* control, bool open, bool alternative) {
    Rect r = control->GetRenderBounds();
    if (alternative) {
        r = Rect(r.x + 6, r.y + 2, r.w - 4, r.h - 4);
        (open ? EditorTextures.TreeOpenAlt : EditorTextures.TreeClosedAlt).Draw(m_Render, r);
    } else {
        r = Rect(r.x + 3, r.y + 1, r.w - 2, r.h - 2);
        (open ? Textures.TreeOpen : Textures.TreeClosed).Draw(m_Render, r);
    }
}

void TulvedSkin::DrawTreeControl(Controls::Base*) {}

void TulvedSkin::DrawTreeNode(Controls::Base*, bool, bool, int, int, int, int, bool) {}

void TulvedSkin::DrawPropertyRow(Controls::Base* control, int labelWidth, bool beingEdited) {
    if (!m_Render) return;
    if (beingEdited) {
        const Rect bounds = control->GetRenderBounds();
        m_Render->SetDrawColor(m_colHighlightBG);
        m_Render->DrawFilledRect(Rect(0, bounds.y, labelWidth, bounds.h));
    }
    m_Render->SetDrawColor(m_colControlOutlineLighter);
}

void TulvedSkin::DrawPropertyTreeNode(Controls::Base*, int, int) {}

void TulvedSkin::DrawImageButton(Controls::Base* control, bool bright, bool accent, int iconIndex) {
    if (iconIndex < 0 || iconIndex >= buttonIconCount) return;
    // bright wins over accent, and dim remains when neither is set.
    const Color tint = bright ? m_colBright : accent ? m_colAccent : m_colDim;
    buttonIcons[iconIndex].Draw(m_Render, control->GetRenderBounds(), tint);
}

void TulvedSkin::DrawImageMenuItem(Controls::Base* control, bool checked, bool, int iconIndex) {
    // Icon numbers count from the second half of the table: 5 draws menuIcons[37], and 32 or more
    // draws nothing.
    if (iconIndex < 0 || iconIndex >= menuIconCount - 32) return;
    menuIcons[32 + iconIndex].Draw(m_Render, control->GetRenderBounds(),
                                   checked ? m_colAccent : Color(255, 255, 255, 255));
}

// arrowSide 8 centres an arrow on the top edge, 2 on the left edge, and other values draw none.
// The frame keeps 13 pixels, the arrow's depth, free on all four sides either way: bounds of 200
// by 100 at (0, 0) give a frame of 174 by 74 at (13, 13), with a top arrow at x = 88.
void TulvedSkin::DrawPopUpWindow(Controls::Base* control, int, int arrowSide, bool inFocus) {
    const Rect r = control->GetRenderBounds();
    if (arrowSide == 8) {
        const int x = static_cast<int>(static_cast<float>(r.x) + static_cast<float>(r.w) * 0.5f - 24.0f * 0.5f);
        EditorTextures.PopUpArrowTop.Draw(m_Render, Rect(x, r.y, 24, 13));
    } else if (arrowSide == 2) {
        const int y = static_cast<int>(static_cast<float>(r.y) + static_cast<float>(r.h) * 0.5f - 24.0f * 0.5f);
        EditorTextures.PopUpArrowLeft.Draw(m_Render, Rect(r.x, y, 13, 24));
    }
    (inFocus ? Textures.WindowFocused : Textures.WindowUnfocused)
        .Draw(m_Render, Rect(r.x + 13, r.y + 13, r.w - 26, r.h - 26));
}

void TulvedSkin::DrawSlideButton(Controls::Base* control, bool depressed, bool) {
    const Rect r = control->GetRenderBounds();
    EditorTextures.SliderKnob.DrawAt(m_Render, r.x, r.y, depressed ? m_colAccent : Color(255, 255, 255, 255));
}

void TulvedSkin::DrawKeyframe(Controls::Base* control, bool stateA, bool stateB) {
    EditorTextures.KeyframeMark.Draw(m_Render, control->GetRenderBounds(), stateA || stateB ? m_colAccent : m_colDim);
}

void TulvedSkin::DrawPill(Controls::Base* control, bool depressed, bool hovered, Color color) {
    const Rect r = control->GetRenderBounds();
    // Hover is tested first, so a pill both hovered and pressed shows the hover image, in white
    // rather than in the given color.
    if (hovered) EditorTextures.PillHovered.Draw(m_Render, r, Color(255, 255, 255, 255));
    else if (depressed) EditorTextures.PillPressed.Draw(m_Render, r, color);
    else EditorTextures.PillNormal.Draw(m_Render, r, color);
}

// Calls the renderer directly, so that the material goes along with the region's texture and
// coordinates. White is set first because Tulvar tints this quad with the draw colour.
void TulvedSkin::DrawMaterialPreview(Controls::Base* control, void* material) {
    const Texturing::Single& preview = EditorTextures.MaterialPreview;
    if (!m_Render || !preview.texture()) return;
    const Texturing::TextureRegion& uv = preview.region();
    m_Render->SetDrawColor(Color(255, 255, 255, 255));
    m_Render->DrawMaterialRect(preview.texture(), material, control->GetRenderBounds(), uv.uLeft, uv.vTop, uv.uRight,
                               uv.vBottom);
}

void TulvedSkin::DrawColorLerpBox(Controls::Base* control) {
    EditorTextures.ColorLerpOverlay.Draw(m_Render, control->GetRenderBounds());
}

} // namespace Gwen::Skin
