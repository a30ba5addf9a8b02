#pragma once
// A clickable label drawn by the skin as a tag, tinted with its background
// colour. A release over it after a press on it fires onPress; every
// release fires onUp. It takes "Ctrl + c", "Ctrl + x" and "Ctrl + v" and
// does nothing with them, so those shortcuts end at a pill.
#include <string>
#include "ui/tulved/gwen/Controls/Label.h"

namespace Gwen::Controls {

class Pill : public Label {
public:
    explicit Pill(Base* parent, const std::string& name = "");

    virtual void SetDepressed(bool depressed) { m_bDepressed = depressed; }
    bool IsDepressed() const { return m_bDepressed; }

    void OnMouseClickLeft(int x, int y, bool down) override;
    void Render(Skin::Base* skin) override;

    Event::Caller onPress;
    Event::Caller onDown;
    Event::Caller onUp;

private:
    void onCopy(Base*) {}
    void onCut(Base*) {}
    void onPaste(Base*) {}

    bool m_bDepressed = false;
};

} // namespace Gwen::Controls
