#pragma once
// A colour value in the text form "r g b a" (each 0 to 1). While its text
// box gains the keyboard focus the editor opens the shared "Color" pop-up
// next to itself, shows its colour there without writing anything, and
// becomes the only receiver of the picker's colour events; every colour
// the user then picks or types is written into the text and committed (the
// colour the value was opened with as the value's own text). A value shown
// anew while the picker is open for this editor moves the picker along,
// again without writing. Return in the text box and the editor's deletion
// hide the pop-up; a disabled editor opens nothing.
//
// The shared pop-up is one per canvas tree at a time: the first colour
// editor that needs it makes it, and it is forgotten as soon as it is
// deleted (its canvas torn down), so the next editor makes a new one.
#include <cstdint>
#include <string>
#include "ui/tulved/values/PropertyTyped.h"

namespace Gwen::Controls {
class HSVAColorPicker;
class PopUpWindow;
} // namespace Gwen::Controls

namespace Gwen::Controls::Property {

class HSVAColorSelector : public Typed {
public:
    explicit HSVAColorSelector(Controls::Base* parent, const std::string& name = "");
    ~HSVAColorSelector() override;

    // Shows the text without taking the text box's size; an open picker of
    // this editor follows it.
    void SetPropertyValue(const std::string& value, bool fireChangeEvents = false) override;

    // The text box, or the picker's hexadecimal texts while this editor
    // owns the picker, hold the keyboard: one typed colour is one edit.
    bool IsEditing() override;

    virtual void OpenPicker(Controls::Base* control);
    virtual void OnPickerColorChanged(Controls::Base* control);
    // Hides the shared pop-up and lets its anchor go.
    void hideColorPopUp(Controls::Base* control);

    HSVAColorPicker* GetPicker() const { return m_Picker; }

protected:
    struct NoTextBox {};
    HSVAColorSelector(Controls::Base* parent, const std::string& name, NoTextBox);

    // Anchors the shared pop-up (made when missing) to this editor with the
    // placement, shows it, makes this editor the picker's one receiver and
    // resets the picker to the colour of the text. False without a canvas.
    bool showPicker(const std::string& valueText, int placement);
    // This editor opened the picker last and still receives its events.
    bool ownsPicker() const;
    // The open picker of this editor shows the value's colour.
    void showInOpenPicker(const std::string& value);
    // The text of the picker's colour.
    std::string pickedValueText() const;

    HSVAColorPicker* m_Picker = nullptr;
    // Set while the picker only shows a colour: its events write nothing.
    bool m_bShowingOnly = false;
    // The value the picker was last shown, and its colour.
    std::string m_OpenedText;
    uint32_t m_OpenedColor = 0;
};

// The shared colour pop-up, none until a colour editor made it.
PopUpWindow* GetColorPopUp();
// Hides the shared pop-up and lets its anchor go; nothing when there is none.
void hideColorPopUp();

} // namespace Gwen::Controls::Property
