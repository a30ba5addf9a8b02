/*
 * Fills two sliders from the package manager and turns the chosen position back into a package.
 * prepare builds the slider text and the id list in one pass, so a slider value is an index into
 * that list, and packageAt is the one way back to a record. Starting a package first lets the
 * editor settle unsaved edits, then leaves the menu, settles the savegame user and schedules the
 * package switch for the frame's end.
 */
#include "Kestrane/menus/EditorMenu.h"

#include "components/ui/List.h"
#include "components/ui/LocalizedLabel.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/gameManagement/PackageManager.h"
#include "core/stateMachine/StateMachine.h"
#include "core/tasks/TaskBase.h"
#include "networking/SteamClient.h"
#include "platform/System.h"
#include "ui/tulved/GUIManager.h"
#include "utils/StringUtils.h"

namespace TulvarGames {

using namespace TUL;

namespace {

// One frame later the package becomes active and the game restarts in it.
class ActivatePackageTask : public TaskBase {
public:
    explicit ActivatePackageTask(FixedSymbol id) : m_id(id) {}
    void run() override { PackageManager::setActivePackageById(Symbol(m_id), true); }

private:
    FixedSymbol m_id;
};

Node* knobgroup(Node* root) { return root ? root->findChild(Symbol("knobgroup"), false) : nullptr; }

LocalizedLabel* labelOn(Node* node) {
    return node ? static_cast<LocalizedLabel*>(node->findComponent(static_cast<u16>(LocalizedLabel::s_componentType.id),
                                                                   false, Symbol(), false, false))
                : nullptr;
}

} // namespace

EditorMenu::EditorMenu() : ListMenu("editorMenu") {}

std::string EditorMenu::shownName(const PackageInfo& package) {
    std::string name = package.friendlyName.empty() ? std::string() : std::string(package.friendlyName.c_str());
    // "Hills, Part 2" becomes "Hills  Part 2" with two blanks, since the comma turns into one and
    // the blank after it stays. A name of ", ," is left with blanks only and gives way to the id.
    for (char& c : name)
        if (c == ',') c = ' ';
    if (name.find_first_not_of(" \t") == std::string::npos) name = package.id.c_str();
    return name;
}

ListOption* EditorMenu::sliderOption(const char* name) const {
    Node* group = knobgroup(rootNode());
    Node* optionNode = group ? group->findChild(Symbol(name), false) : nullptr;
    return optionNode ? static_cast<ListOption*>(optionNode->findComponent(
                            static_cast<u16>(ListOption::s_componentType.id), false, Symbol(), false, false))
                      : nullptr;
}

// The negative test comes before the cast, which would turn -1 into a huge index. Null also comes
// back for a listed id the package manager can no longer find.
PackageInfo* EditorMenu::packageAt(i32 position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= packages.size()) return nullptr;
    return PackageManager::findPackage(Symbol(packages[static_cast<std::size_t>(position)]));
}

// Gives -1 for an id that isn't listed, which packageAt answers with null.
i32 EditorMenu::positionOf(FixedSymbol id) const {
    for (std::size_t i = 0; i < packages.size(); ++i)
        if (packages[i] == id) return static_cast<i32>(i);
    return -1;
}

void EditorMenu::prepare() {
    std::string names;
    packages.clear();
    for (const auto& [id, package] : PackageManager::getPackages()) {
        // A null record is skipped for the text and the id list alike; skipping it in only one
        // would shift each later slider value onto the wrong package.
        if (!package) continue;
        // Packages shown as "A" and "B" give the text "A, B, " and the positions 0 and 1.
        names += shownName(*package) + ", ";
        packages.push_back(package->id);
    }

    PackageInfo* master = PackageManager::getMasterPackage();
    const FixedSymbol masterId = master ? master->id : FixedSymbol();
    // The edit slider prefers the package edited last, then the tutorial package if it is known,
    // then the master package. The play slider prefers the package active last, then the master
    // package.
    FixedSymbol editId = PackageManager::findPackage(Symbol(FixedSymbol(tutorialPackage))) ? FixedSymbol(tutorialPackage)
                                                                                          : masterId;
    FixedSymbol playId = masterId;
    if (PackageInfo* last = PackageManager::getLastActivePackage()) playId = last->id;
    if (PackageInfo* last = PackageManager::getLastEditedPackage()) editId = last->id;

    for (const auto& [name, startId] : {std::pair<const char*, FixedSymbol>{"playScene", playId},
                                        std::pair<const char*, FixedSymbol>{"editScene", editId}}) {
        ListOption* option = sliderOption(name);
        if (!option) continue;
        if (LocalizedLabel* label = labelOn(option->getNode())) label->setText(names);
        option->initSlider();
        option->setSliderValue(positionOf(startId));
        // Must follow setSliderValue, because the author is looked up from the option's current
        // slider value.
        updateAuthorLabel(option);
    }
    connectSliderEvents();

    if (!SteamClient::isInitialized()) {
        Node* group = knobgroup(rootNode());
        if (LocalizedLabel* label = labelOn(group ? group->findChild(Symbol("steamWorkshopLabel"), false) : nullptr))
            label->setText(noStoreWorkshopText);
        if (LocalizedLabel* label = labelOn(group ? group->findChild(Symbol("steamWorkshop"), false) : nullptr))
            label->setText(noStoreWorkshopNote);
    }
}

void EditorMenu::updateAuthorLabel(ListOption* option) {
    if (!option) return;
    const PackageInfo* package = packageAt(option->sliderValue);
    if (!package) return;
    const std::string author = package->username.empty() ? defaultAuthor : package->username.c_str();
    const std::string text = "by " + StringUtils::stripNonAscii(author);
    // Any option other than the edit slider's gets the play line, so callers pass only one of the
    // two sliders.
    const char* line = option == sliderOption("editScene") ? "editSceneAuthorLabel" : "playSceneAuthorLabel";
    Node* group = knobgroup(rootNode());
    if (LocalizedLabel* label = labelOn(group ? group->findChild(Symbol(line), false) : nullptr)) label->setText(text);
}

void EditorMenu::onSliderMoved() {
    const List* widget = list();
    ListOption* option = widget ? widget->getHighlightedOption() : nullptr;
    // The event doesn't say which slider moved, so the highlighted option is taken and ignored
    // unless it is one of the two package sliders.
    if (option && (option == sliderOption("playScene") || option == sliderOption("editScene")))
        updateAuthorLabel(option);
}

void EditorMenu::onSelected(void*) {
    List* widget = list();
    if (!widget) return;
    selectedIndex = static_cast<u32>(widget->getHighlighted());
    // Read before the switch, ahead of any unselect; only the play and edit entries use it.
    const i32 value = widget->getHighlightedSliderValue();
    switch (selectedIndex) {
    case WorkshopEntry:
        SteamClient::openWorkshop();
        widget->unselect();
        break;
    case PlayEntry:
    case EditEntry:
        // A value that names no package starts nothing: free the list for
        // the next choice.
        if (!packageAt(value)) widget->unselect();
        startPackage(selectedIndex == EditEntry, value);
        break;
    case BackEntry: back(); break;
    default: break;
    }
}

void EditorMenu::startPackage(bool edit, i32 position) {
    // A value that names no package does nothing.
    const PackageInfo* package = packageAt(position);
    if (!package) return;
    // Copied because the callback may run only after an answer, by which time a reloaded package
    // list could have replaced the record.
    const FixedSymbol id = package->id;
    // The package's game unloads the level: its unsaved edits are asked
    // about first. The menu lives in the level, which stays until the
    // answer has come.
    GUIManager::instance().whenEditsMayGo([this, edit, id] {
        if (machine && machine->defaultState) machine->changeState(machine->defaultState);
        showLoadingScreen();
        SavegameManager& saves = SavegameManager::instance();
        if (edit) {
            // No progress is saved while editing.
            if (!saves.currentUser().empty()) {
                // Saving comes before the user is cleared, so that progress still goes to that
                // user.
                saves.save(nullptr);
                saves.setUser(Symbol());
            }
            GUIManager::instance().setEditorEnabled(true);
        } else if (saves.currentUser().empty()) {
            // An empty user is what choosing to edit leaves behind, so playing afterwards names
            // the player again; otherwise the current progress is saved before the switch.
            saves.setUser(Symbol(System::getPlayerName().c_str()));
        } else {
            saves.save(nullptr);
        }
        scheduleAtFrameEnd(new ActivatePackageTask(id));
    });
}

} // namespace TulvarGames
