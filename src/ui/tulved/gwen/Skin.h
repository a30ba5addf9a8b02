/*
 * The drawing interface between controls and whatever skin is in use. A control calls the
 * operation for its kind and passes itself plus the state that changes its look; the skin takes
 * the area from the control and sends shapes to the renderer held in m_Render. The renderer has to
 * be set before Init, because a skin may load its texture there, and Init comes before drawing,
 * because it fills the palette and the default font that the operations read.
 */
#pragma once
// How controls look. Every control draws itself through its canvas's skin,
// which draws through its renderer. The base draws nothing of its own beyond
// the arrows and the check mark; a skin fills in the operations its
// controls call. The kit's operations come first, then those the editor's
// own widgets call.
#include <string>
#include "ui/tulved/gwen/Structures.h"

namespace Gwen {

namespace Controls {
class Base;
}
namespace Renderer {
class Base;
}

namespace Skin {

class Base {
public:
    Base() = default;
    // Copying is ruled out for derived skins as well. TexturedBase depends on it: its regions keep
    // the address of its own texture member, and a copy's regions would still point into the
    // source object.
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;
    // Virtual so that deleting a skin through this type also runs the derived destructor, which in
    // TexturedBase gives the texture back to the renderer.
    virtual ~Base();

    virtual void ReleaseFont(Font* font);

    // The two flags are independent; TexturedBase lays its hover picture over either the normal or
    // the pressed one.
    virtual void DrawButton(Controls::Base* control, bool depressed, bool hovered);
    virtual void DrawTabButton(Controls::Base* control, bool active);
    virtual void DrawTabControl(Controls::Base* control);
    virtual void DrawTabTitleBar(Controls::Base* control);
    virtual void DrawMenuItem(Controls::Base* control, bool submenuOpen, bool checked);
    virtual void DrawMenuStrip(Controls::Base* control);
    // TexturedBase uses the flag to choose between a patch with a left margin of 8 and one of 24.
    virtual void DrawMenu(Controls::Base* control, bool paddingDisabled);
    virtual void DrawRadioButton(Controls::Base* control, bool selected, bool depressed);
    virtual void DrawCheckBox(Controls::Base* control, bool selected, bool depressed);
    virtual void DrawGroupBox(Controls::Base* control, int textStart, int textHeight, int textWidth);
    virtual void DrawTextBox(Controls::Base* control);
    // TexturedBase ignores topHeight and takes the height of the unstretched top from its window
    // patch.
    virtual void DrawWindow(Controls::Base* control, int topHeight, bool inFocus);
    virtual void DrawWindowCloseButton(Controls::Base* control, bool depressed, bool hovered, bool disabled);
    virtual void DrawHighlight(Controls::Base* control);
    virtual void DrawStatusBar(Controls::Base* control);
    // May paint outside the control: TexturedBase extends the shadow 8 pixels past each edge, so
    // clipping to the control's bounds would hide it.
    virtual void DrawShadow(Controls::Base* control);
    virtual void DrawScrollBarBar(Controls::Base* control, bool depressed, bool hovered, bool horizontal,
                                  float alpha);
    virtual void DrawScrollBar(Controls::Base* control, bool horizontal, bool depressed, float alpha);
    virtual void DrawScrollButton(Controls::Base* control, int direction, bool depressed, bool hovered,
                                  bool disabled);
    virtual void DrawProgressBar(Controls::Base* control, bool horizontal, float progress);
    virtual void DrawListBox(Controls::Base* control);
    virtual void DrawListBoxLine(Controls::Base* control, bool selected);
    virtual void DrawSlider(Controls::Base* control, bool horizontal, int notchCount, int barSize);
    virtual void DrawComboBox(Controls::Base* control, bool down, bool menuOpen);
    virtual void DrawComboBoxButton(Controls::Base* control, bool depressed, bool open);
    // The outline of the focused tab stop, drawn by the control's focus pass.
    virtual void DrawKeyboardHighlight(Controls::Base* control, const Rect& rect, int offset);
    virtual void DrawToolTip(Controls::Base* control);
    virtual void DrawNumericUpDownButton(Controls::Base* control, bool depressed, bool up);
    virtual void DrawTreeButton(Controls::Base* control, bool open, bool alternative);
    virtual void DrawTreeControl(Controls::Base* control);
    virtual void DrawTreeNode(Controls::Base* control, bool open, bool selected, int labelHeight, int labelWidth,
                              int halfWay, int lastBranch, bool isRoot);
    virtual void DrawPropertyRow(Controls::Base* control, int labelWidth, bool beingEdited);
    virtual void DrawPropertyTreeNode(Controls::Base* control, int borderLeft, int borderTop);
    virtual void DrawColorDisplay(Controls::Base* control, Color color);
    virtual void DrawModalControl(Controls::Base* control);
    virtual void DrawMenuDivider(Controls::Base* control);

    // The editor's own widgets.
    virtual void DrawImageButton(Controls::Base* control, bool bright, bool accent, int iconIndex);
    virtual void DrawImageMenuItem(Controls::Base* control, bool checked, bool depressed, int iconIndex);
    virtual void DrawPopUpWindow(Controls::Base* control, int titleHeight, int arrowSide, bool inFocus);
    virtual void DrawSlideButton(Controls::Base* control, bool depressed, bool horizontal);
    virtual void DrawKeyframe(Controls::Base* control, bool stateA, bool stateB);
    virtual void DrawPill(Controls::Base* control, bool depressed, bool hovered, Color color);

    // Stores the plain pointer. TexturedBase also uses it in its destructor, so the renderer must
    // still exist when such a skin is destroyed.
    virtual void SetRender(Renderer::Base* renderer) { m_Render = renderer; }
    virtual Renderer::Base* GetRender() { return m_Render; }

    // Filled cells of a 5 x 5 grid over the rectangle, in the current draw
    // colour.
    virtual void DrawArrowDown(Rect rect);
    virtual void DrawArrowUp(Rect rect);
    virtual void DrawArrowLeft(Rect rect);
    virtual void DrawArrowRight(Rect rect);
    virtual void DrawCheck(Rect rect);

    virtual void DrawMaterialPreview(Controls::Base* control, void* material);
    virtual void DrawColorLerpBox(Controls::Base* control);

    // Points into the skin itself, so the result must not be used after the skin is gone.
    virtual Font* GetDefaultFont() { return &m_DefaultFont; }
    virtual void SetDefaultFont(const std::string& facename, float size);
    virtual void Init(const std::string& textureName);

    // The palette is public and each entry is opaque white, the default of Color, until Init or a
    // derived skin assigns it.
    Color m_colBorderColor;
    Color m_colControlOutlineLight;
    Color m_colControlOutlineLighter;
    Color m_colBG;
    Color m_colBGDark;
    Color m_colControl;
    Color m_colControlBorderHighlight;
    Color m_colControlDarker;
    Color m_colControlOutlineNormal;
    Color m_colControlBright;
    Color m_colControlDark;
    // In TexturedBase list lines this fills the hovered line, while m_colHighlightBorder fills the
    // selected one.
    Color m_colHighlightBG;
    Color m_colHighlightBorder;
    Color m_colToolTipBackground;
    Color m_colToolTipBorder;
    // Drawn over what lies behind a modal control, so it needs an alpha below 255 for that to stay
    // visible.
    Color m_colModal;

protected:
    // Draws the cells of a 5 x 5 pattern whose rows are given as five
    // characters each, '#' for a filled cell.
    void drawGrid(Rect rect, const char* const rows[5]);

    // Holds until SetDefaultFont is called; TexturedBase::Init asks for another face and size.
    Font m_DefaultFont{"editorFont", 10.0f};
    // Null until SetRender; TexturedBase's operations then draw nothing.
    Renderer::Base* m_Render = nullptr;
};

} // namespace Skin
} // namespace Gwen
