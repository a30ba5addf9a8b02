#pragma once
// A text box that steers a separate list while it keeps the keyboard
// focus: Up and Down walk the list's selection (with Shift held they stay
// the box's own Home and End), Escape hides the pop-up at once on press,
// and Return opens the selected row, or the first shown row when none is
// selected, then hides the pop-up and clears the list's selection. The
// owner sets both references right after construction; the box owns
// neither.
#include <string>
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace Gwen::Controls {

class ListBox;

class FinderTextBox : public TextBox {
public:
    explicit FinderTextBox(Base* parent, const std::string& name = "");

    bool OnKeyUp(bool down) override;
    bool OnKeyDown(bool down) override;
    bool OnKeyEscape(bool down) override;

    ListBox* m_List = nullptr;
    Base* m_PopUp = nullptr;

protected:
    void OnEnter() override;
};

} // namespace Gwen::Controls
