/*
 * Wraps a menu state's entry and exit around a list, with prepare as the hook for derived menus.
 * List events are connected on entry and dropped on exit, while slider connections last until the
 * destructor.
 */
#include "Kestrane/menus/ListMenu.h"

#include "components/ui/List.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace TulvarGames {

ListMenu::ListMenu(const char* rootName) : MenuState(rootName) {}

ListMenu::~ListMenu() { TUL::EventManager::instance().disconnectAll(this); }

void ListMenu::highlightFirst() {
    if (TUL::List* widget = list()) widget->setHighlighted(static_cast<TUL::i32>(m_firstEntry));
}

void ListMenu::connectSliderEvents() {
    const TUL::List* widget = list();
    TUL::Node* listNode = widget ? widget->getNode() : nullptr;
    if (!listNode) return;
    TUL::EventManager& events = TUL::EventManager::instance();
    for (const char* name : {"sliderL", "sliderR"}) {
        TUL::Event* event = events.getNodeEvent(listNode, name);
        // Leaving the menu keeps these connections, so a second entry finds them and skips;
        // connecting again could run onSliderMoved twice for one move.
        if (!event || event->isConnected(this)) continue;
        event->connect(this, [](void* self, void*) { static_cast<ListMenu*>(self)->onSliderMoved(); });
        events.addListener(this, event);
    }
}

void ListMenu::onEnter() {
    MenuState::onEnter();
    connectListEvents();
    prepare();
    highlightFirst();
}

void ListMenu::onExit() {
    highlightFirst();
    disconnectListEvents();
    MenuState::onExit();
}

} // namespace TulvarGames
