/*
 * Fits the button to its contents, then widens it by 12; null is ignored.
 */
#include "ui/tulved/widgets/FitButtonToText.h"
#include "ui/tulved/gwen/Controls/Button.h"

namespace Gwen::Controls {

void fitButtonToText(Button* button) {
    if (!button) return;
    button->SizeToContents();
    button->SetWidth(button->Width() + 12);
}

} // namespace Gwen::Controls
