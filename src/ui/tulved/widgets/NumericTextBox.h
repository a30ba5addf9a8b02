#pragma once
// The editor's boxes for numbers and hexadecimal text.
//
// TextBoxNumeric takes only the characters of a decimal number: digits, one
// ".", a leading "-" typed at the start and one exponent ("e" or "E", with
// a sign right after it); it reads its text as a number
// (a text that does not start with one reads as 0). TextBoxHex starts with
// "00000000" and takes any text; its owner reads it.
//
// NumericTextBox keeps a float value clamped to min ... max (the upper bound
// applied first, so with max below min every value becomes min) and shows
// it with its precision. A text set while the box has no keyboard focus is
// read at once; typing changes only the text: Return reads it, and Up and
// Down step from it (with Shift held they are the text box's
// Home and End). A text that is no whole finite float ("1e999", "1e",
// "") or that lost a refused character on the way ("-inf 3" typed shows
// "-3") is no value: Return or a step puts back the last text the box
// showed before (at the focus, the last Return or step) and goes on from
// there. Listeners get onValueChanged several times per Return or step
// and take each as a notice that the value may have changed. NumericSliderBox adds a
// slider at its right edge that moves with the value and moves it.
#include <string>
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace Gwen::Controls {

class HorizontalSlider;

class TextBoxNumeric : public TextBox {
public:
    explicit TextBoxNumeric(Base* parent, const std::string& name = "");

    // The text read with the C library's strtod, as a float.
    float GetFloatFromText() const;

protected:
    bool IsTextAllowed(const std::string& text, int position) override;
};

class TextBoxHex : public TextBox {
public:
    explicit TextBoxHex(Base* parent, const std::string& name = "");
};

class NumericTextBox : public TextBoxNumeric {
public:
    explicit NumericTextBox(Base* parent, const std::string& name = "");

    // The setters store; neither the value nor the text changes.
    virtual void SetMin(float min) { m_fMin = min; }
    virtual float GetMin() const { return m_fMin; }
    virtual void SetMax(float max) { m_fMax = max; }
    virtual float GetMax() const { return m_fMax; }
    virtual void SetStep(float step) { m_fStep = step; }
    virtual float GetStep() const { return m_fStep; }
    virtual void SetPrecision(int precision) { m_iPrecision = precision; }
    virtual int GetPrecision() const { return m_iPrecision; }
    // Clamps and stores; the text follows unless the box has the focus.
    // Fires nothing itself.
    virtual void SetValue(float value);
    virtual float GetValue() const { return m_fValue; }
    virtual void NotifyValueChanged() { onValueChanged.Call(this); }
    // The value in the text, with the precision's digits after the point.
    virtual void UpdateText();
    // The text as the value, then onValueChanged.
    virtual void ReadText();
    virtual void StepUp();
    virtual void StepDown();

    bool OnKeyUp(bool down) override;
    bool OnKeyDown(bool down) override;
    bool OnKeyEscape(bool down) override;

    Event::Caller onValueChanged;
    // Escape went down.
    Event::Caller onEscape;

protected:
    void DoTextChanged() override;
    void OnEnter() override;
    void OnKeyboardFocus() override;
    bool IsTextAllowed(const std::string& text, int position) override;

private:
    bool stepKey(bool handled, bool down, bool up);
    void step(float by);
    // A text that is no whole value, or one typed with a refused
    // character, gives way to the last text shown.
    void keepWholeTextOrTheLast();

    float m_fValue = -100000000.0f;
    float m_fMax = 100000000.0f;
    float m_fMin = -100000000.0f;
    float m_fStep = 0.1f;
    int m_iPrecision = 3;
    std::string m_LastText = "0";
    bool m_bRefusedInput = false;
};

class NumericSliderBox : public NumericTextBox {
public:
    explicit NumericSliderBox(Base* parent, const std::string& name = "");

    void SetMin(float min) override;
    void SetMax(float max) override;
    void UpdateText() override;
    void ReadText() override;
    virtual void OnSliderMoved(Base* control);

    HorizontalSlider* GetSlider() const { return m_Slider; }

private:
    HorizontalSlider* m_Slider;
};

} // namespace Gwen::Controls
