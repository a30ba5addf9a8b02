// The editor window's level and package panels, its two dialogs and the
// handlers their controls report to.
#include "ui/tulved/window/EditorPanelHandlers.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>
#include <tinyxml.h>
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelCollection.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/Label.h"
#include "ui/tulved/gwen/Controls/ListBox.h"
#include "ui/tulved/gwen/Controls/MenuItem.h"
#include "ui/tulved/gwen/Controls/RadioButton.h"
#include "ui/tulved/gwen/Controls/Table.h"
#include "ui/tulved/gwen/Controls/TextBox.h"
#include "ui/tulved/gwen/Controls/WindowControl.h"
#include "utils/PathNames.h"
#include "utils/XmlUtils.h"

namespace Gwen {

namespace {
// The text of the text box that the control's user data holds.
std::string panelBoxText(Controls::Base* sender) {
    // The cast from the user data is unchecked, so a sender's user data must be null or a control.
    // Only the step from control to text box is tested, and anything else gives an empty string.
    auto* box = sender ? static_cast<Controls::Base*>(sender->GetUserData()) : nullptr;
    auto* text = dynamic_cast<Controls::TextBox*>(box);
    return text ? text->GetText() : std::string();
}

// Closes a dialog as its close button does: hidden, its modal layer gone,
// deleted at the kit's next safe point.
void panelCloseDialog(Controls::Base* canvas, const char* name) {
    if (!canvas) return;
    if (auto* window = dynamic_cast<Controls::WindowControl*>(canvas->FindChildByName(name, true)))
        window->CloseButtonPressed();
}

std::string panelLower(const std::string& text) {
    std::string out = text;
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}
} // namespace

void ToolbarHandler::onButtonPressed(Controls::Base* sender) {
    if (sender) TUL::GwenManager::instance().onToolbarButton(sender->GetName());
}

void ToolbarHandler::onButtonToggled(Controls::Base* sender) {
    // The cast filters as well as converts: a sender that is not a menu item has no checked state
    // to report and is ignored.
    auto* item = dynamic_cast<Controls::MenuItem*>(sender);
    if (item) TUL::GwenManager::instance().onToggleButton(item->GetName(), item->GetChecked());
}

void PackagesPanelHandler::onPackageSelected(Controls::Base* sender) {
    TUL::GwenManager::instance().onPackageSelected(sender);
}

void PackagesPanelHandler::onNewSceneConfirmed(Controls::Base* sender) {
    // Serves both the Save button and Return in the text box, since each holds the box as its user
    // data.
    TUL::GwenManager::instance().onNewSceneConfirmed(panelBoxText(sender));
}

void LevelPanelHandler::onLevelSelected(Controls::Base* sender) { TUL::GwenManager::instance().onLevelSelected(sender); }

void LevelPanelHandler::onNewLevelConfirmed(Controls::Base* sender) {
    if (!sender) return;
    Controls::Canvas* canvas = sender->GetCanvas();
    // The radio group is found by name from the canvas down, so the name here must match the one
    // showNewLevelDialog gives it.
    auto* selector =
        canvas ? dynamic_cast<Controls::RadioButtonController*>(canvas->FindChildByName("levelKindSelector", true))
               : nullptr;
    const std::string templateName = selector ? selector->GetSelectedName() : std::string();
    // Without a template there is nothing to make: the dialog stays so that
    // the designer can cancel it.
    if (templateName.empty()) {
        TUL_LOG_ERROR("New level: no template chosen");
        return;
    }
    // The text is read before the dialog is closed, and the lambda below holds copies of both
    // names, because the answer about unsaved edits may come after the dialog's controls are
    // deleted.
    const std::string levelName = panelBoxText(sender);
    panelCloseDialog(canvas, "New Level");
    // Making the level leaves the open one: its unsaved edits are asked
    // about first.
    TUL::GUIManager::instance().whenEditsMayGo(
        [templateName, levelName] { TUL::GwenManager::instance().createLevel(templateName, levelName); });
}

// The three answers only pass the choice on to GUIManager; none of them closes the pop-up here.
void UnsavedEditsHandler::onSave(Controls::Base*) {
    TUL::GUIManager::instance().answerUnsavedEdits(TUL::GUIManager::Answer::Save);
}

void UnsavedEditsHandler::onDiscard(Controls::Base*) {
    TUL::GUIManager::instance().answerUnsavedEdits(TUL::GUIManager::Answer::Discard);
}

void UnsavedEditsHandler::onCancel(Controls::Base*) {
    TUL::GUIManager::instance().answerUnsavedEdits(TUL::GUIManager::Answer::Cancel);
}

void RecoveryHandler::onRestore(Controls::Base*) {
    TUL::GUIManager::instance().answerRecovery(TUL::GUIManager::RecoveryAnswer::Restore);
}

void RecoveryHandler::onDiscard(Controls::Base*) {
    TUL::GUIManager::instance().answerRecovery(TUL::GUIManager::RecoveryAnswer::Discard);
}

} // namespace Gwen

namespace TUL {

using namespace Gwen;

// Fills the list in three passes over the same map, so that built-in packages come first, then
// subscribed ones, then the user's own, each group in the map's order. The refresh is counted even
// when there is no list to fill.
void GwenManager::refreshPackageList() {
    ++counts.packageListRefreshes;
    if (!packageList) return;
    packageList->Clear();
    const PackageManager::PackageMap& packages = PackageManager::getPackages();
    for (int pass = 0; pass < 3; ++pass) {
        for (const auto& [id, package] : packages) {
            if (!package) continue;
            // Being editable outranks the workshop id, so each package falls into exactly one
            // group: an editable package with workshop id 7 is listed in the last pass, not among
            // the subscribed ones.
            const bool user = package->editable;
            const bool subscribed = !user && package->workshopId != 0;
            const bool builtIn = !user && package->workshopId == 0;
            if ((pass == 0 && !builtIn) || (pass == 1 && !subscribed) || (pass == 2 && !user)) continue;
            // The row shows the friendly name but is named after the id, which onPackageSelected
            // reads back to find the package.
            Controls::ListBoxRow* row = packageList->AddItem(package->friendlyName.c_str(), id.c_str());
            if (!row) continue;
            row->SetToolTip(pass == 0 ? std::string("Built-in package")
                                      : std::string("Package by ") + package->username.c_str());
        }
    }
}

void GwenManager::refreshLevelList() {
    if (!levelList) return;
    levelList->Clear();
    GameStateManager& states = GameStateManager::instance();
    // Keyed by the lower-case name, which sorts the list without regard to case and merges names
    // that differ only in case. For "Cave" and "cave", emplace keeps whichever comes first in the
    // level order.
    std::map<std::string, std::string> byLower;
    for (u32 i = 0; i < static_cast<u32>(states.levels.size()); ++i) {
        const std::string name = states.getLevelName(i).c_str();
        byLower.emplace(panelLower(name), name);
    }
    for (const auto& [key, name] : byLower) levelList->AddItem(name, name);
}

void GwenManager::onPackageSelected(Controls::Base* list) {
    auto* box = dynamic_cast<Controls::ListBox*>(list);
    if (!box) return;
    const std::string id = box->GetSelectedRowName();
    // The list can be older than the package map, so the id is looked up afresh; an empty id, as
    // when no row is selected, counts as not found.
    PackageInfo* package = id.empty() ? nullptr : PackageManager::findPackage(Symbol(id.c_str()));
    if (!package) {
        TUL_LOG_ERROR("The package '%s' is no longer there", id.c_str());
        return;
    }
    // The id is kept instead of the pointer because the lambda may run later, after the user has
    // answered about unsaved edits. The package is then looked up again, and if it has gone by
    // that time nothing happens.
    const FixedSymbol chosenId = package->id;
    GUIManager::instance().whenEditsMayGo([chosenId] {
        if (PackageInfo* chosen = PackageManager::findPackage(Symbol(chosenId.c_str())))
            PackageManager::setActivePackage(chosen, true);
    });
}

void GwenManager::onLevelSelected(Controls::Base* list) {
    auto* box = dynamic_cast<Controls::ListBox*>(list);
    Controls::Layout::TableRow* row = box ? box->GetSelectedRow() : nullptr;
    if (!row) return;
    // The name is copied out of the row now, since a list refresh may delete the row before the
    // lambda runs.
    const FixedSymbol level(row->GetText(0).c_str());
    GUIManager::instance().whenEditsMayGo([level] {
        GameStateManager& states = GameStateManager::instance();
        // The level change is handed to the task manager instead of being called here, so it does
        // not run inside the list's own selection event.
        auto* task = new Task1<void, GameStateManager, Symbol>(&states, &GameStateManager::requestLevelChange, level);
        TaskManager::instance().schedule(task->handle(), true, false, 0.0f);
    });
}

namespace {
// Makes the frame shared by the dialogs. The title also serves as the control's name, by which the
// closing code finds the window again, so changing a title means changing those lookups too.
Controls::WindowControl* panelDialog(Controls::Canvas* canvas, const char* title, int w, int h) {
    auto* window = new Controls::WindowControl(canvas, title);
    window->SetTitle(title);
    // The corner lies 128 left of and above the canvas centre: on a canvas 1024 wide, x is 512 -
    // 128 = 384, which centres a window of width 256 horizontally.
    window->SetBounds(static_cast<int>(canvas->Width() * 0.5f) - 128, static_cast<int>(canvas->Height() * 0.5f) - 128,
                      w, h);
    window->SetDeleteOnClose(true);
    window->MakeModal(false);
    return window;
}

Controls::Label* panelLabel(Controls::Base* parent, const char* text) {
    auto* label = new Controls::Label(parent);
    label->SetText(text);
    label->SizeToContents();
    label->Dock(Pos::Top);
    return label;
}

// The box carries the name of the label above it, so that the dialog's
// fields are found by name in the control tree (and its layout listing).
Controls::TextBox* panelTextBox(Controls::Base* parent, const char* text, const char* name) {
    auto* box = new Controls::TextBox(parent, name);
    box->SetText(text);
    box->SetSelectAllOnFocus(true);
    box->SetKeyboardInputEnabled(true);
    box->SetHeight(20);
    box->Dock(Pos::Top);
    // The box is its own user data, so that a Return press, where the box is the sender, gives
    // panelBoxText the same text as a press of the button.
    box->SetUserData(box);
    return box;
}

Controls::Button* panelButton(Controls::Base* parent, const char* text, Controls::TextBox* box) {
    auto* button = new Controls::Button(parent, text);
    button->SetText(text);
    button->SetAlignment(Pos::Center);
    button->SetHeight(22);
    button->Dock(Pos::Top);
    // Lets the confirmation handler reach the typed text from the button that fired.
    button->SetUserData(box);
    return button;
}
} // namespace

void GwenManager::showNewSceneDialog() {
    ++counts.newSceneDialogs;
    if (!canvas) {
        TUL_LOG_ERROR("New Scene: the editor window is not built");
        return;
    }
    Controls::WindowControl* window = panelDialog(canvas, "New Scene", 256, 134);
    panelLabel(window, "Filename");
    Controls::TextBox* box = panelTextBox(window, "new scene name", "Filename");
    Controls::Button* save = panelButton(window, "Save", box);
    // Return in the box and a press of Save lead to the same handler, which tells them apart in no
    // way.
    box->onReturnPressed.Add(&packagesPanelHandler, &PackagesPanelHandler::onNewSceneConfirmed);
    save->onPress.Add(&packagesPanelHandler, &PackagesPanelHandler::onNewSceneConfirmed);
}

void GwenManager::onNewSceneConfirmed(const std::string& name) {
    // The dialog is closed before the package is made, so a failure is reported by notification
    // and the user has to open the dialog again to retry.
    if (canvas) {
        Controls::Base* dialog = canvas->FindChildByName("New Scene", true);
        if (auto* window = dynamic_cast<Controls::WindowControl*>(dialog)) window->CloseButtonPressed();
    }
    PackageInfo* package = PackageManager::createPackage(name.c_str());
    if (!package) {
        notify(2, ("The package '" + name + "' could not be made").c_str(), nullptr);
        return;
    }
    PackageManager::setActivePackage(package, false);
    // No level change follows, so no refresh: the strip follows the new
    // package here.
    showNewLevelForActivePackage();
    GameStateManager::instance().saveCurrentLevel();
}

namespace {

// True when the question is on screen already. One closed earlier waits
// for its deletion: its names go, so that it is no longer found.
bool questionShown(Controls::Base* shown) {
    if (!shown) return false;
    // A hidden window has been closed but may still be in the control tree, so being found by name
    // is not enough to count as shown.
    if (!shown->Hidden()) return true;
    shown->SetName("");
    // The answer buttons are children of the inner panel and bear fixed names that the next pop-up
    // uses again, so their names are cleared along with the window's.
    if (Controls::Base* inner = shown->GetInnerPanel())
        for (Controls::Base* child : inner->GetChildren()) child->SetName("");
    return false;
}

// One button a row, one under the other, each giving its answer.
template <class Handler> struct AnswerRow {
    const char* name;
    const char* text;
    void (Handler::*answer)(Controls::Base*);
};
// The handler type is a parameter so that the unsaved-edits and recovery pop-ups share this code.
// The handler is stored by address in each button's event and must outlive the window.
template <class Handler>
void addAnswerButtons(Controls::WindowControl* window, Handler& handler,
                      std::initializer_list<AnswerRow<Handler>> rows) {
    for (const AnswerRow<Handler>& row : rows) {
        auto* button = new Controls::Button(window, row.name);
        button->SetText(row.text);
        button->SetAlignment(Pos::Center);
        button->SetHeight(22);
        button->Dock(Pos::Top);
        button->onPress.Add(&handler, row.answer);
    }
}

// Its close button may have closed it already.
void closeQuestion(Controls::Base* shown) {
    auto* window = dynamic_cast<Controls::WindowControl*>(shown);
    // The cast gives null when no such window was found, so closing a question that was never
    // shown does nothing.
    if (window && !window->Hidden()) window->CloseButtonPressed();
}

std::string openLevelName() {
    const LevelState* state = GameStateManager::instance().currentLevelState();
    // Without a current level state the name is empty, and the pop-ups show a pair of quotes with
    // nothing between them.
    return state ? state->levelName.c_str() : "";
}

} // namespace

void GwenManager::showUnsavedEditsDialog() {
    // A second request while the question is up changes nothing, so there is one pop-up and one
    // set of answers at a time.
    if (!canvas || questionShown(control("Unsaved Changes"))) return;
    Controls::WindowControl* window = panelDialog(canvas, "Unsaved Changes", 280, 150);
    panelLabel(window, ("The level '" + openLevelName() + "' has unsaved changes.").c_str());
    addAnswerButtons<UnsavedEditsHandler>(window, unsavedEditsHandler,
                                          {{"UnsavedSave", "Save", &UnsavedEditsHandler::onSave},
                                           {"UnsavedDiscard", "Discard", &UnsavedEditsHandler::onDiscard},
                                           {"UnsavedCancel", "Cancel", &UnsavedEditsHandler::onCancel}});
    // The title bar's close button counts as Cancel; without this the window would vanish and
    // GUIManager would get no answer.
    if (Controls::Button* close = window->GetCloseButton())
        close->onPress.Add(&unsavedEditsHandler, &UnsavedEditsHandler::onCancel);
}

void GwenManager::closeUnsavedEditsDialog() { closeQuestion(control("Unsaved Changes")); }

void GwenManager::showRecoveryDialog() {
    if (!canvas || questionShown(control("Recovered Changes"))) return;
    Controls::WindowControl* window = panelDialog(canvas, "Recovered Changes", 320, 130);
    // Either answer says what becomes of the copy; closing would say nothing.
    window->SetClosable(false);
    panelLabel(window, ("Unsaved changes of the level '" + openLevelName() + "' were kept.").c_str());
    addAnswerButtons<RecoveryHandler>(window, recoveryHandler,
                                      {{"RecoveryRestore", "Restore", &RecoveryHandler::onRestore},
                                       {"RecoveryDiscard", "Discard", &RecoveryHandler::onDiscard}});
}

void GwenManager::closeRecoveryDialog() { closeQuestion(control("Recovered Changes")); }

void GwenManager::showNewLevelForActivePackage() {
    // New levels go into the active package, so the button shows only while that package is
    // editable. It has to be called again whenever the active package changes.
    if (newLevelButton) newLevelButton->SetHidden(!PackageManager::isActivePackageEditable());
}

void GwenManager::showNewLevelDialog() {
    if (!canvas) return;
    Controls::WindowControl* window = panelDialog(canvas, "New Level", 256, 200);
    panelLabel(window, "Chose template");
    auto* selector = new Controls::RadioButtonController(window, "levelKindSelector");
    selector->Dock(Pos::Top);
    // The templates that the copy reads: the active package's own.
    const std::string folder = std::string(PackageManager::getActivePackageFolder().c_str()) + "levels/templates";
    std::vector<std::string> files;
    System::listFiles(files, folder.c_str(), ".desc.xml");
    // Sorted so that the options come in the same order whatever order the folder listing returns.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        // The size test comes first because size() - 9 is unsigned and would wrap to a huge
        // position for a shorter name; ".desc.xml" is 9 characters long.
        if (file.size() < 9 || file.compare(file.size() - 9, 9, ".desc.xml") != 0) continue;
        // The option is the part before the first dot: "cave.desc.xml" is offered as "cave", and
        // that name goes to createLevel as the template.
        const std::string option = file.substr(0, file.find('.'));
        selector->AddOption(option, option);
    }
    // The group is sized after its options are added, as its height depends on them.
    selector->SizeToChildren();
    panelLabel(window, "Filename");
    Controls::TextBox* box = panelTextBox(window, "Levelname", "Filename");
    Controls::Button* ok = panelButton(window, "Ok", box);
    box->onReturnPressed.Add(&levelPanelHandler, &LevelPanelHandler::onNewLevelConfirmed);
    ok->onPress.Add(&levelPanelHandler, &LevelPanelHandler::onNewLevelConfirmed);
}

// Checks the names, copies the template, works out the new level's state name and queues the
// change to it. Every refusal before the copy leaves the package untouched. True means that the
// change was queued, not that the level has been entered.
bool GwenManager::createLevel(const std::string& templateName, const std::string& levelName) {
    PackageInfo* package = PackageManager::getActivePackage();
    if (!package) {
        notify(2, "New level: no active package", nullptr);
        return false;
    }
    // Both names become parts of file paths, so anything but a plain file name is refused before a
    // path is built from it.
    if (!PathNames::isPlainFileName(templateName) || !PathNames::isPlainFileName(levelName)) {
        notify(2, ("New level: '" + levelName + "' is not a usable level name").c_str(), nullptr);
        return false;
    }
    // The Levels list shows names that differ only in case once, and a
    // level's files are named after it: an old name would lose its level.
    const std::string lowered = panelLower(levelName);
    // Compared in lower case: with "Cave" in the package, "cave" and "CAVE" are refused as well.
    for (const FixedSymbol& existing : package->levels)
        if (panelLower(existing.c_str()) == lowered) {
            notify(2, ("New level: the package has a level '" + levelName + "' already").c_str(), nullptr);
            return false;
        }
    GameStateManager& states = GameStateManager::instance();
    if (!states.levelCollection().createLevelFromTemplate(templateName.c_str(), levelName.c_str())) {
        notify(2, ("New level: '" + levelName + "' could not be made").c_str(), nullptr);
        return false;
    }
    // The template's name stands in as the kind when the description cannot be loaded or has no
    // kind element with a non-empty value.
    std::string kind = templateName;
    const std::string description =
        std::string(PackageManager::getActivePackageFolder().c_str()) + "levels/" + levelName + ".desc.xml";
    TiXmlDocument document;
    if (XmlUtils::loadDocument(&document, description.c_str(), true)) {
        const TiXmlElement* root = document.FirstChildElement();
        const TiXmlElement* kindElement = root ? root->FirstChildElement("kind") : nullptr;
        const char* value = kindElement ? kindElement->Attribute("value") : nullptr;
        if (value && *value) kind = value;
    }
    // A state is named kind, dot, level. For template "arena" and level "cave", a description
    // whose kind is "boss" gives "boss.cave"; one without a kind gives "arena.cave".
    const FixedSymbol state((kind + "." + levelName).c_str());
    // A failed save is only logged: the level has been made by now, so the change to it still goes
    // ahead.
    if (!package->saveInfo()) TUL_LOG_ERROR("New level: the package information of '%s' was not saved", package->id.c_str());
    // The reset belongs between making the level and queuing the change, because the request names
    // a level that was not there before this call.
    states.resetStates();
    auto* task = new Task1<void, GameStateManager, Symbol>(&states, &GameStateManager::requestLevelChange, state);
    TaskManager::instance().schedule(task->handle(), true, false, 0.0f);
    return true;
}

} // namespace TUL
