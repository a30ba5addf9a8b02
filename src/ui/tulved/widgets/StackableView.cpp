/*
 * Makes every cell a pill with a remove button inside it and turns their presses into row events:
 * a pill press fires onRowSelected, a button press goes through RequestRemove to onRemove.
 */
#include "ui/tulved/widgets/StackableView.h"

#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/widgets/Pill.h"

namespace Gwen::Controls {

StackableView::StackableView(Base* parent, const std::string& name) : ListBoxRow(parent, name) {
    SetMargin(Margin(0, 0, 0, 0));
}

Label* StackableView::CreateCell() {
    auto* pill = new Pill(this);
    pill->onPress.Add(this, &StackableView::onPillPressed);
    pill->Dock(Pos::Fill);
    auto* button = new ImageButton(pill);
    button->SetImageIndex(2);
    button->Dock(Pos::Right | Pos::KeepWidth | Pos::KeepHeight);
    button->SetMargin(Margin(0, 2, 0, 0));
    button->onPress.Add(this, &StackableView::onRemovePressed);
    m_RemoveButton = button;
    return pill;
}

void StackableView::onPillPressed(Base*) { onRowSelected.Call(this); }

void StackableView::onRemovePressed(Base*) { RequestRemove(); }

// The row only announces the wish and stays where it is; a listener has to take it out.
void StackableView::RequestRemove() { onRemove.Call(this); }

} // namespace Gwen::Controls
