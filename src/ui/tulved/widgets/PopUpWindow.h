#pragma once
// A small window with a title bar and a close button that places itself
// next to an anchor control: to its right (placement 2), from its left edge
// (4) or below it (any other, the editor uses 8), kept inside the canvas
// (one larger than the canvas goes to its top left corner). It follows the
// anchor's layout, hides with the anchor's window, and with delete-on-close
// deletes itself when closed or when its anchor is deleted. It never takes
// the keyboard focus from its anchor. Created with the canvas as parent;
// its children go into its content panel.
//
// The anchor is checked against the canvas's tree before each use, so an
// anchor deleted with its parent (whose own deletion fired no event of the
// anchor's) leaves no dangling pointer either.
#include <string>
#include "ui/tulved/gwen/Controls/Base.h"

namespace Gwen::Controls {

class ImageButton;
class Label;

class PopUpWindow : public Base {
public:
    explicit PopUpWindow(Base* parent, const std::string& name = "");

    virtual void SetTitleBarHidden(bool hidden);
    // The title, which also becomes the pop-up's name.
    virtual void SetTitle(const std::string& title);
    virtual void ShowCloseButton(bool show);
    virtual void SetAnchor(Base* anchor, int placement);
    virtual void SetPlacement(int placement);
    virtual Base* GetAnchor();
    virtual void Reposition();
    virtual void SetDeleteOnClose(bool deleteOnClose) { m_bDeleteOnClose = deleteOnClose; }

    Base* GetTitleBar() const { return m_TitleBar; }
    Label* GetTitleLabel() const { return m_TitleLabel; }
    ImageButton* GetCloseButton() const { return m_CloseButton; }
    int GetPlacement() const { return m_iPlacement; }

    // Refused: the pop-up stays undocked where its anchor puts it.
    void Dock(int dock) override;
    bool SetSize(int w, int h) override;
    void Render(Skin::Base* skin) override;
    void RenderFocus(Skin::Base*) override {}
    void SetHidden(bool hidden) override;
    void Touch() override;
    bool IsOnTop() override;
    void Focus() override;

    // After the close button deleted the pop-up (delete-on-close only).
    Event::Caller onClosed;
    // Every request to hide, also when hidden already.
    Event::Caller onHidden;

private:
    void onCloseButton(Base* control);
    void onAnchorLayout(Base* control);
    void onAnchorDeleted(Base* control);
    void letAnchorGo();

    Base* m_TitleBar;
    Label* m_TitleLabel;
    ImageButton* m_CloseButton;
    Base* m_Anchor = nullptr;
    int m_iPlacement = 2;
    bool m_bDeleteOnClose = false;
};

} // namespace Gwen::Controls
