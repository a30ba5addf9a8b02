#include "Kestrane/menus/MainMenus.h"

#include <vector>
#include "Kestrane/hud/ProgressBar.h"
#include "componentsystem/ComponentManager.h"
#include "components/ui/List.h"
#include "core/EditorView.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/Tulvar.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/PackageManager.h"
#include "core/tasks/Task.h"
#include "platform/System.h"

namespace TulvarGames {

using namespace TUL;

namespace {

// The sub-menu roots a main menu leaves behind it.
const char* const subMenuRoots[] = {"controlsMenu", "statsPanel",  "editorMenu",
                                    "settingsMenu", "newGameMenu", "quitMenu"};

// The master package becomes active and the game restarts in it.
class ActivateMasterPackageTask : public TaskBase {
public:
    void run() override { PackageManager::activateMasterPackage(true); }
};

} // namespace

const char* const MainMenu::entries[7] = {nullptr,        "controlsMenu", "statsPanel", "editorMenu",
                                          "settingsMenu", "newGameMenu",  "quitMenu"};
const char* const EditorMainMenu::entries[6] = {nullptr,        "newGameMenu",          "editorMenu",
                                                "settingsMenu", "returnToMainGameMenu", "quitMenu"};

MainMenuBase::MainMenuBase(const char* rootName, const char* const* entries, u32 entryCount)
    : MenuState(rootName), m_entries(entries), m_entryCount(entryCount) {
    pointerAlongX = true;
}

void MainMenuBase::onEnter() {
    MenuState::onEnter();
    connectListEvents();
    settleBars();
    // The highlight stays from the last visit; the pointer is placed on it
    // at once, without a move.
    const List* widget = list();
    const ListOption* option = widget ? widget->getHighlightedOption() : nullptr;
    Node* pointer = pointerNode();
    if (!option || !option->getNode() || !pointer) return;
    pointer->setPosition(V2f(option->getNode()->position().x, pointer->position().y));
    pointer->invalidateTransform();
    pointer->markTransformChanged(true, true);
}

// The game stands still behind the menu: its bars show what they stand for
// now (a continued game's saved health), not a fill still growing to it.
void MainMenuBase::settleBars() {
    if (ProgressBar::s_componentType.id == ComponentType::noId ||
        !ComponentManager::getPool(ProgressBar::s_componentType.id))
        return;
    std::vector<Component*> bars;
    ComponentManager::getComponents(bars, ProgressBar::s_componentType.id);
    for (Component* bar : bars) static_cast<ProgressBar*>(bar)->settleForeground();
}

void MainMenuBase::onExit() {
    for (const char* name : subMenuRoots)
        if (Node* root = Node::find(Symbol::find(name))) root->setActive(false);
    disconnectListEvents();
    MenuState::onExit();
}

void MainMenuBase::onEntrySelected(u32 index) {
    if (List* widget = list()) widget->unselect();
    if (index >= m_entryCount) return;
    if (m_entries[index])
        openMenu(m_entries[index]);
    else
        resume();
}

MainMenu::MainMenu() : MainMenuBase("mainMenu", entries, 7) {}
EditorMainMenu::EditorMainMenu() : MainMenuBase("editorMainMenu", entries, 6) {}

// A question that throws away progress opens on its "no".
NewGameMenu::NewGameMenu() : ListMenu("newGameMenu") { opensOn(1); }

void NewGameMenu::onEntrySelected(u32 index) {
    if (index != 0) {
        back();
        return;
    }
    // The new game unloads the level: its unsaved edits are asked about first.
    EditorView::current().whenEditsMayGo([] {
        Tulvar::instance().setPaused(false);
        showLoadingScreen();
        GameStateManager& states = GameStateManager::instance();
        scheduleAtFrameEnd(new Task0<void, GameStateManager>(&states, &GameStateManager::startNewGame));
    });
}

QuitMenu::QuitMenu() : ListMenu("quitMenu") { opensOn(1); }

void QuitMenu::onEntrySelected(u32 index) {
    if (index != 0) {
        back();
        return;
    }
    // Still paused, no loading screen: the program ends after this frame.
    GameStateManager& states = GameStateManager::instance();
    scheduleAtFrameEnd(new Task0<void, GameStateManager>(&states, &GameStateManager::saveAndQuit));
}

ReturnToMainGameMenu::ReturnToMainGameMenu() : ListMenu("returnToMainGameMenu") {}

void ReturnToMainGameMenu::onEntrySelected(u32 index) {
    if (index != 0) {
        back();
        return;
    }
    // The master package's game unloads the level: its unsaved edits are
    // asked about first (the player's game lets no editor in to save them).
    EditorView::current().whenEditsMayGo([] {
        Tulvar::instance().setPaused(false);
        showLoadingScreen();
        SavegameManager& saves = SavegameManager::instance();
        if (saves.currentUser().empty())
            saves.setUser(Symbol(System::getPlayerName().c_str()));
        else
            saves.save(nullptr);
        scheduleAtFrameEnd(new ActivateMasterPackageTask());
    });
}

StatsPanel::StatsPanel() : ListMenu("statsPanel") {}

void StatsPanel::onEntrySelected(u32 index) {
    if (index == 0) back();
}

} // namespace TulvarGames
