#pragma once
// Sizes a button to its text with room on both sides: a button as wide as
// its words alone runs into its neighbours' words.
namespace Gwen::Controls {

class Button;

void fitButtonToText(Button* button);

} // namespace Gwen::Controls
