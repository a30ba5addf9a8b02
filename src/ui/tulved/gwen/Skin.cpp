/*
 * Provides the base skin: drawing operations that draw nothing, the care of the default font, and
 * small symbols painted from five by five patterns. The symbols all go through drawGrid, which
 * fills rectangles through the renderer in whatever draw colour is current, so the colour has to
 * be set beforehand. Fonts are given back through the same renderer, which must still be alive
 * when the skin is destroyed if m_Render is set.
 */
#include "ui/tulved/gwen/Skin.h"

#include "ui/tulved/gwen/Renderer.h"

namespace Gwen::Skin {

Base::~Base() { ReleaseFont(&m_DefaultFont); }

void Base::ReleaseFont(Font* font) {
    // Without a renderer there is nothing to give the font back to, and the call does nothing.
    if (font && m_Render) m_Render->FreeFont(font);
}

// Empty bodies let a skin implement just the operations it needs; a control whose operation is
// left out simply draws nothing through it.
void Base::DrawButton(Controls::Base*, bool, bool) {}
void Base::DrawTabButton(Controls::Base*, bool) {}
void Base::DrawTabControl(Controls::Base*) {}
void Base::DrawTabTitleBar(Controls::Base*) {}
void Base::DrawMenuItem(Controls::Base*, bool, bool) {}
void Base::DrawMenuStrip(Controls::Base*) {}
void Base::DrawMenu(Controls::Base*, bool) {}
void Base::DrawRadioButton(Controls::Base*, bool, bool) {}
void Base::DrawCheckBox(Controls::Base*, bool, bool) {}
void Base::DrawGroupBox(Controls::Base*, int, int, int) {}
void Base::DrawTextBox(Controls::Base*) {}
// The window passes the bottom of its title bar and whether it is on top.
void Base::DrawWindow(Controls::Base*, int, bool) {}
// The flags arrive as pressed under the pointer, hovered and disabled.
void Base::DrawWindowCloseButton(Controls::Base*, bool, bool, bool) {}
void Base::DrawHighlight(Controls::Base*) {}
void Base::DrawStatusBar(Controls::Base*) {}
void Base::DrawShadow(Controls::Base*) {}
void Base::DrawScrollBarBar(Controls::Base*, bool, bool, bool, float) {}
void Base::DrawScrollBar(Controls::Base*, bool, bool, float) {}
void Base::DrawScrollButton(Controls::Base*, int, bool, bool, bool) {}
void Base::DrawProgressBar(Controls::Base*, bool, float) {}
void Base::DrawListBox(Controls::Base*) {}
void Base::DrawListBoxLine(Controls::Base*, bool) {}
void Base::DrawSlider(Controls::Base*, bool, int, int) {}
void Base::DrawComboBox(Controls::Base*, bool, bool) {}
void Base::DrawComboBoxButton(Controls::Base*, bool, bool) {}
void Base::DrawKeyboardHighlight(Controls::Base*, const Rect&, int) {}
void Base::DrawToolTip(Controls::Base*) {}
void Base::DrawNumericUpDownButton(Controls::Base*, bool, bool) {}
// The flags are the open state, then the alternative look.
void Base::DrawTreeButton(Controls::Base*, bool, bool) {}
void Base::DrawTreeControl(Controls::Base*) {}
// The entry passes open, selected, title height, title text width, the toggle's middle, the end of
// the branch line and whether it is a root.
void Base::DrawTreeNode(Controls::Base*, bool, bool, int, int, int, int, bool) {}
void Base::DrawPropertyRow(Controls::Base*, int, bool) {}
void Base::DrawPropertyTreeNode(Controls::Base*, int, int) {}
void Base::DrawColorDisplay(Controls::Base*, Color) {}
void Base::DrawModalControl(Controls::Base*) {}
void Base::DrawMenuDivider(Controls::Base*) {}
void Base::DrawImageButton(Controls::Base*, bool, bool, int) {}
void Base::DrawImageMenuItem(Controls::Base*, bool, bool, int) {}
void Base::DrawPopUpWindow(Controls::Base*, int, int, bool) {}
void Base::DrawSlideButton(Controls::Base*, bool, bool) {}
void Base::DrawKeyframe(Controls::Base*, bool, bool) {}
void Base::DrawPill(Controls::Base*, bool, bool, Color) {}
void Base::DrawMaterialPreview(Controls::Base*, void*) {}
void Base::DrawColorLerpBox(Controls::Base*) {}
void Base::Init(const std::string&) {}

void Base::SetDefaultFont(const std::string& facename, float size) {
    // Must come before the fields change, so the renderer frees the font with the name, size and
    // data it was holding.
    ReleaseFont(&m_DefaultFont);
    m_DefaultFont.facename = facename;
    m_DefaultFont.size = size;
    m_DefaultFont.data = nullptr;
    m_DefaultFont.lineHeight = 0.0f;
}

// Expects five rows of at least five characters each; a '#' fills its cell and any other character
// leaves it untouched.
void Base::drawGrid(Rect rect, const char* const rows[5]) {
    if (!m_Render) return;
    const float cellW = static_cast<float>(rect.w) / 5.0f;
    const float cellH = static_cast<float>(rect.h) / 5.0f;
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            if (rows[row][column] != '#') continue;
            // Cell edges are rounded from the grid lines, so neighbouring
            // cells meet without gaps or overlap.
            const int x0 = rect.x + static_cast<int>(cellW * static_cast<float>(column));
            // The right edge uses the same formula as the next cell's left edge. At width 12 the
            // lines fall at 0, 2, 4, 7, 9 and 12, so the cells are 2, 2, 3, 2 and 3 wide and still
            // fill the whole width.
            const int x1 = rect.x + static_cast<int>(cellW * static_cast<float>(column + 1));
            const int y0 = rect.y + static_cast<int>(cellH * static_cast<float>(row));
            const int y1 = rect.y + static_cast<int>(cellH * static_cast<float>(row + 1));
            m_Render->DrawFilledRect(Rect(x0, y0, x1 - x0, y1 - y0));
        }
    }
}

void Base::DrawArrowDown(Rect rect) {
    // In a 15 by 15 rectangle each cell is 3 by 3, so the bars are 15, 9 and 3 wide, with an empty
    // row above and below.
    static const char* const rows[5] = {".....", "#####", ".###.", "..#..", "....."};
    drawGrid(rect, rows);
}

void Base::DrawArrowUp(Rect rect) {
    static const char* const rows[5] = {".....", "..#..", ".###.", "#####", "....."};
    drawGrid(rect, rows);
}

void Base::DrawArrowLeft(Rect rect) {
    // The tip is in the second column and the full-height base in the fourth, leaving the outer
    // columns empty.
    static const char* const rows[5] = {"...#.", "..##.", ".###.", "..##.", "...#."};
    drawGrid(rect, rows);
}

void Base::DrawArrowRight(Rect rect) {
    static const char* const rows[5] = {".#...", ".##..", ".###.", ".##..", ".#..."};
    drawGrid(rect, rows);
}

void Base::DrawCheck(Rect rect) {
    // The short arm starts at the left edge, and the long one climbs from the bottom of the second
    // column to the top right corner.
    static const char* const rows[5] = {"....#", "...##", "#.##.", "###..", ".#..."};
    drawGrid(rect, rows);
}

} // namespace Gwen::Skin
