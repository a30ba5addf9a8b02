#pragma once
// The event handlers of the editor window. The window connects its
// controls' events to them: toolbar presses and check changes, the package
// and level lists' row selection, and the New Scene and New Level dialogs'
// confirmations. Each operation reaches the window through its singleton
// and hands the event on; the New Level confirmation builds the level
// itself. The handlers keep no state: the dialogs come and go, and every
// operation reads what it needs from the control that fired.
#include "ui/tulved/gwen/Events.h"

namespace Gwen {

namespace Controls {
class Base;
}

class ToolbarHandler : public Event::Handler {
public:
    // A plain toolbar item or a tool button: the window's onToolbarButton
    // with the sender's name.
    void onButtonPressed(Controls::Base* sender);
    // A toggling item: onToggleButton with its name and its checked state.
    void onButtonToggled(Controls::Base* sender);
};

class PackagesPanelHandler : public Event::Handler {
public:
    void onPackageSelected(Controls::Base* sender);
    // The sender's user data is the New Scene text box.
    void onNewSceneConfirmed(Controls::Base* sender);
};

class LevelPanelHandler : public Event::Handler {
public:
    void onLevelSelected(Controls::Base* sender);
    // The sender's user data is the New Level text box; the dialog is
    // closed, the level made from the chosen template, the states rebuilt
    // and the new level entered at the end of the frame. A name that is not
    // a plain file name or that the active package already lists is
    // refused with an error notification, and nothing is made.
    void onNewLevelConfirmed(Controls::Base* sender);
};

// The answers of the unsaved-edits pop-up.
class UnsavedEditsHandler : public Event::Handler {
public:
    void onSave(Controls::Base* sender);
    void onDiscard(Controls::Base* sender);
    void onCancel(Controls::Base* sender);
};

// The answers of the pop-up that offers a recovery copy.
class RecoveryHandler : public Event::Handler {
public:
    void onRestore(Controls::Base* sender);
    void onDiscard(Controls::Base* sender);
};

// Members of the window that receive nothing of their own.
class SceneFilterInputHandler : public Event::Handler {};
class SearchFilterInputHandler : public Event::Handler {};
class TemplateSelectionHandler : public Event::Handler {};

} // namespace Gwen
