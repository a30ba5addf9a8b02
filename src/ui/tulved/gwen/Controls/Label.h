#pragma once
// A line of 8-bit text placed inside the control by alignment bits (the
// dock position bits: 2 left, 4 right, 8 top, 16 bottom, 32 and 64 centred)
// within its padding and text padding, over its background colour when
// background drawing is on (off for a new label). The font is the skin's
// default unless one is set; the label never owns the font. A new label
// takes no mouse input.
#include <string>
#include "ui/tulved/gwen/Controls/Base.h"

namespace Gwen::Renderer {
class Base;
}

namespace Gwen::Controls {

class Label : public Base {
public:
    explicit Label(Base* parent, const std::string& name = "");

    // Nothing happens when the text is unchanged; otherwise onTextChanged
    // fires when doEvents is set.
    virtual void SetText(const std::string& text, bool doEvents = true);
    const std::string& GetText() const { return m_Text; }

    void SetFont(Font* font);
    // The label's font, or the skin's default.
    Font* GetFont();
    void SetAlignment(int alignment);
    int GetAlignment() const { return m_Alignment; }
    void SetTextPadding(const Padding& padding);
    const Padding& GetTextPadding() const { return m_TextPadding; }
    void SetTextColor(Color color) { m_TextColor = color; }
    Color GetTextColor() const { return m_TextColor; }
    void SetBackgroundColor(Color color) { m_BackgroundColor = color; }
    Color GetBackgroundColor() const { return m_BackgroundColor; }

    // The text's size through the renderer's MeasureText; (0, 0) outside a
    // canvas with a renderer.
    Point TextSize();
    // The text's top-left corner in the label's coordinates.
    Point TextPosition();
    // Text size plus text padding plus padding.
    bool SizeToContents() override;

    void Render(Skin::Base* skin) override;

    Event::Caller onTextChanged;

protected:
    // Runs on every change of the text.
    virtual void OnTextChanged() {}
    // The text-changed handling of a change with events on: fires
    // onTextChanged.
    virtual void DoTextChanged() { onTextChanged.Call(this); }
    void renderText(Skin::Base* skin);

private:
    Point measure(Renderer::Base* render, Font* font);

    std::string m_Text;
    Font* m_Font = nullptr;
    int m_Alignment = Pos::Left | Pos::Top;
    Padding m_TextPadding;
    Color m_TextColor = Color(0, 0, 0, 255);
    Color m_BackgroundColor = Color(255, 255, 255, 255);
    // The last measurement, kept until text or font change.
    Point m_TextSize;
    const Font* m_MeasuredFont = nullptr;
    bool m_bMeasured = false;
};

} // namespace Gwen::Controls
