/*
 * Declares a skin whose state is filled by Init and only read by the Draw overrides: extra
 * colours, two icon tables and a set of named regions that all point into the base class's one
 * texture. The constants size the icon tables and also bound the icon numbers that the drawing
 * accepts.
 */
#pragma once
// The editor's skin: a dark scheme with an orange accent, cut from the one
// skin image, and the drawing of the editor's own widgets (image buttons,
// image menu items, pop-up windows, pills, keyframes, the material preview
// and the colour lerp box).
#include "ui/tulved/gwen/TexturedSkin.h"

namespace Gwen::Skin {

class TulvedSkin : public TexturedBase {
public:
    // Init fills this table in two halves of 32 with that number written out, and
    // DrawImageMenuItem adds the same 32, so a change here must be carried into both.
    static constexpr int menuIconCount = 64;
    // The fill loop in Init follows this count, with the first 6 icons in one column and the rest
    // in the next.
    static constexpr int buttonIconCount = 16;

    void Init(const std::string& textureName) override;

    void DrawScrollBarBar(Controls::Base* control, bool depressed, bool hovered, bool horizontal,
                          float alpha) override;
    void DrawScrollBar(Controls::Base* control, bool horizontal, bool depressed, float alpha) override;
    // Empty, as are DrawTreeControl, DrawTreeNode and DrawPropertyTreeNode: overriding with
    // nothing keeps the base class's drawing from running.
    void DrawListBox(Controls::Base* control) override;
    void DrawSlider(Controls::Base* control, bool horizontal, int notchCount, int barSize) override;
    void DrawKeyboardHighlight(Controls::Base* control, const Rect& rect, int offset) override;
    void DrawTreeButton(Controls::Base* control, bool open, bool alternative) override;
    void DrawTreeControl(Controls::Base* control) override;
    void DrawTreeNode(Controls::Base* control, bool open, bool selected, int labelHeight, int labelWidth,
                      int halfWay, int lastBranch, bool isRoot) override;
    void DrawPropertyRow(Controls::Base* control, int labelWidth, bool beingEdited) override;
    void DrawPropertyTreeNode(Controls::Base* control, int borderLeft, int borderTop) override;

    // An index outside the icon table draws nothing.
    void DrawImageButton(Controls::Base* control, bool bright, bool accent, int iconIndex) override;
    void DrawImageMenuItem(Controls::Base* control, bool checked, bool depressed, int iconIndex) override;
    void DrawPopUpWindow(Controls::Base* control, int titleHeight, int arrowSide, bool inFocus) override;
    void DrawSlideButton(Controls::Base* control, bool depressed, bool horizontal) override;
    void DrawKeyframe(Controls::Base* control, bool stateA, bool stateB) override;
    void DrawPill(Controls::Base* control, bool depressed, bool hovered, Color color) override;
    void DrawMaterialPreview(Controls::Base* control, void* material) override;
    void DrawColorLerpBox(Controls::Base* control) override;

    // Tints for icons and marks: accent shows checked or pressed states, dim the idle ones.
    Color m_colAccent;
    Color m_colBright;
    Color m_colDim;

    Texturing::Single menuIcons[menuIconCount];
    Texturing::Single buttonIcons[buttonIconCount];

    // Regions beyond those in the base class's Textures, which this skin still uses for window
    // frames and the ordinary tree buttons.
    struct EditorRegions {
        Texturing::Bordered ScrollBarHandle;
        Texturing::Bordered PillNormal;
        Texturing::Bordered PillPressed;
        Texturing::Bordered PillHovered;
        Texturing::Single KeyframeMark;
        Texturing::Single PopUpArrowTop;
        Texturing::Single PopUpArrowLeft;
        Texturing::Single MaterialPreview;
        Texturing::Single ColorLerpOverlay;
        Texturing::Single SliderKnob;
        Texturing::Single TreeOpenAlt;
        Texturing::Single TreeClosedAlt;
    };
    EditorRegions EditorTextures;
};

} // namespace Gwen::Skin
