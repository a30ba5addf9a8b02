#pragma once
// A skin whose pictures are regions of one texture: nine-patches for
// buttons, menus, text boxes and windows, single pictures for check boxes,
// radio buttons and tree buttons. Init names the texture, loads it through
// the renderer and cuts the regions from it; the colours get the skin's
// defaults, which a derived skin replaces.
#include "ui/tulved/gwen/Skin.h"
#include "ui/tulved/gwen/Texturing.h"

namespace Gwen::Skin {

class TexturedBase : public Base {
public:
    TexturedBase() = default;
    ~TexturedBase() override;

    void Init(const std::string& textureName) override;

    void DrawButton(Controls::Base* control, bool depressed, bool hovered) override;
    void DrawMenuStrip(Controls::Base* control) override;
    void DrawMenu(Controls::Base* control, bool paddingDisabled) override;
    void DrawRadioButton(Controls::Base* control, bool selected, bool depressed) override;
    void DrawCheckBox(Controls::Base* control, bool selected, bool depressed) override;
    void DrawTextBox(Controls::Base* control) override;
    void DrawWindow(Controls::Base* control, int topHeight, bool inFocus) override;
    void DrawWindowCloseButton(Controls::Base* control, bool depressed, bool hovered, bool disabled) override;
    void DrawShadow(Controls::Base* control) override;
    void DrawListBoxLine(Controls::Base* control, bool selected) override;
    void DrawToolTip(Controls::Base* control) override;
    void DrawColorDisplay(Controls::Base* control, Color color) override;
    void DrawModalControl(Controls::Base* control) override;
    void DrawMenuDivider(Controls::Base* control) override;

    Texture& GetTexture() { return m_Texture; }

    struct Regions {
        Texturing::Bordered ButtonNormal;
        Texturing::Bordered ButtonHovered;
        Texturing::Bordered ButtonPressed;
        Texturing::Bordered MenuStrip;
        Texturing::Bordered MenuPadded;
        Texturing::Bordered MenuPlain;
        Texturing::Bordered Shadow;
        Texturing::Bordered TextBoxNormal;
        Texturing::Bordered TextBoxFocus;
        Texturing::Bordered WindowFocused;
        Texturing::Bordered WindowUnfocused;
        Texturing::Single CheckBoxOff;
        Texturing::Single CheckBoxOn;
        Texturing::Single RadioOff;
        Texturing::Single RadioOn;
        Texturing::Single TreeOpen;
        Texturing::Single TreeClosed;
    };
    Regions Textures;

protected:
    Texture m_Texture;
};

} // namespace Gwen::Skin
