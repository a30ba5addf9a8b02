/*
 * Slides a menu in and out of the window and wires its list to its pointer and to the state
 * machine. Entering fixes the slide time, starts the slide in and schedules the activation;
 * leaving cancels that schedule before the slide out starts. The root and the pointer are kept as
 * pool handles and resolved at each use, so a step whose node is gone is skipped. Running actions
 * are kept as handles too, which lets a new slide or pointer move remove the one before it. The
 * pop-up bar borrows the menus' slide time.
 */
#include "Kestrane/menus/MenuState.h"

#include <vector>
#include "components/rendering/FilledPathRenderer.h"
#include "components/rendering/RenderBase2D.h"
#include "components/ui/List.h"
#include "components/ui/LocalizedLabel.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionManager.h"
#include "core/actions/Eases.h"
#include "core/actions/InstantActions.h"
#include "core/actions/NodeActions.h"
#include "core/actions/TimingActions.h"
#include "core/Tulvar.h"
#include "core/stateMachine/StateMachine.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "platform/InputManager.h"

namespace TulvarGames {

using namespace TUL;

// Shared by all menus and the pop-up bar: each menu entry overwrites it, and an action takes the
// value it has when the action is created.
f32 MenuState::transitionDuration = 0.3f;

namespace {

// Before the first entry, and after every entry with the repeat delay the
// input manager has.
constexpr f32 initialTransitionDuration = 0.3f;
constexpr f32 activationDelay = 0.3f;
// Pointer moves end a little before the slides do.
constexpr f32 pointerLead = 0.03f;

f32 windowHeight() { return static_cast<f32>(Camera2D::windowSize().y); }

// Where a node of the bounds sits when it is just below the window.
f32 belowWindow(Node* node) {
    // World y 0 is the middle of the window and the node's origin counts as the middle of its
    // bounds. With a window 720 high and bounds 100 high this gives -360 - 50 = -410, which puts
    // the top edge at -360, exactly on the window's lower border.
    const Rect2f& bounds = node->getWorldBounds();
    return -windowHeight() * 0.5f - bounds.height() * 0.5f;
}

// Jumps without an action and keeps x. The transform is invalidated and marked by hand after the
// position is written.
void placeAtY(Node* node, f32 y) {
    node->setPosition(V2f(node->position().x, y));
    node->invalidateTransform();
    node->markTransformChanged(true, true);
}

void setSubtreeAlpha(Node* node, f32 alpha) {
    // The query asks for RenderBase2D components, which is what makes the downcast in the loop
    // valid.
    std::vector<Component*> renderers;
    node->getComponents(renderers, static_cast<u16>(RenderBase2D::s_componentType.id), true, true, true);
    for (Component* renderer : renderers) static_cast<RenderBase2D*>(renderer)->setAlpha(alpha);
}

void sendNodeEvent(Node* node, const char* name, void* sender) {
    if (node) EventManager::instance().send(node, name, sender);
}

// Events call a plain function with a void pointer, so this wraps a member function as one. The
// pointer has to be the MenuState* given to connect. A virtual handler is still dispatched
// virtually, so an override in a derived menu runs although the base class did the connecting.
template <void (MenuState::*Handler)(void*)> void callMenu(void* self, void* payload) {
    (static_cast<MenuState*>(self)->*Handler)(payload);
}

} // namespace

MenuState::MenuState() : State(nullptr, false, nullptr) { setup(""); }

MenuState::MenuState(const char* rootName) : State(nullptr, false, nullptr) { setup(rootName); }

MenuState::~MenuState() {
    // The scheduled activation calls this state: it must not outlive it.
    removeActivation();
    ActionManager::instance().removeAction(m_pointerAction);
    disconnectListEvents();
}

// The handles are cleared first, so an empty or unknown name leaves the state bound to nothing.
// The name is kept even when no node is found, because hide and activate look the node up by name
// again.
void MenuState::setup(const char* rootName) {
    m_rootName = FixedSymbol(rootName ? rootName : "");
    m_root = PoolHandle();
    m_pointer = PoolHandle();
    m_pointerAction = PoolHandle();
    m_slide = PoolHandle();
    Node* root = m_rootName.empty() ? nullptr : Node::find(m_rootName);
    if (!root) return;
    m_root = root->handle();
    if (Node* group = root->findChild(Symbol("knobgroup"), false))
        if (Node* pointer = group->findChild(Symbol("pointer"), false)) m_pointer = pointer->handle();
}

Node* MenuState::rootNode() const { return Node::get(m_root); }
Node* MenuState::pointerNode() const { return Node::get(m_pointer); }

List* MenuState::list() const {
    Node* root = rootNode();
    Node* group = root ? root->findChild(Symbol("knobgroup"), false) : nullptr;
    Node* listNode = group ? group->findChild(Symbol("list"), false) : nullptr;
    if (!listNode) return nullptr;
    // The component was searched by List's type id, so the cast holds; a null result stays null.
    return static_cast<List*>(
        listNode->findComponent(static_cast<u16>(List::s_componentType.id), true, Symbol(), false, false));
}

void MenuState::onEnter() {
    InputManager& input = InputManager::instance();
    // Must come before show, since fadeIn builds its actions with this value. A repeat delay of
    // 0.35 s gives slides of 0.3 s and pointer moves of 0.27 s.
    transitionDuration = input.repeatDelay - 0.05f;
    input.setInputDelay(true);
    show();
}

void MenuState::onExit() {
    hide();
    State::onExit();
    InputManager::instance().setInputDelay(false);
}

// Clears the handle as well, so calling it again, or with nothing pending, has nothing left to
// cancel.
void MenuState::removeActivation() {
    ActionManager::instance().removeAction(m_activation);
    m_activation = PoolHandle();
}

void MenuState::show() {
    if (Node* root = rootNode()) fadeIn(root);
    // A pending activation of an earlier entry is replaced by this one.
    removeActivation();
    // The wait is the fixed activationDelay, not the slide time: with a repeat delay of 0.5 s the
    // slide lasts 0.45 s and the widgets are enabled while it still runs.
    m_activation = ActionManager::instance().runSequenceUnscaled(
        new Actions::Delay(activationDelay),
        new Actions::Task(new Task0<void, MenuState>(this, &MenuState::activate), true), nullptr);
}

void MenuState::hide() {
    // Left before its widgets were enabled: they stay disabled.
    removeActivation();
    // Sent before the slide starts, and also when "activate" was not sent during this entry.
    if (!m_rootName.empty()) sendNodeEvent(Node::find(m_rootName), "deactivate", this);
    if (Node* root = rootNode()) fadeOut(root);
}

void MenuState::activate() {
    // The sequence is at its last step here. Its handle is dropped before the event goes out, so
    // handlers already see no pending activation.
    m_activation = PoolHandle();
    if (!m_rootName.empty()) sendNodeEvent(Node::find(m_rootName), "activate", this);
}

void MenuState::fadeIn(Node* node) {
    if (!node) return;
    ActionManager& actions = ActionManager::instance();
    node->setActive(true);
    if (Node* pointer = pointerNode()) {
        // Made transparent at once, so that the fade starts from zero whatever alpha an earlier
        // fade left behind.
        setSubtreeAlpha(pointer, 0.0f);
        actions.runActionUnscaled(new Actions::FadeInNode(pointer, transitionDuration));
    }
    // The start position is set before the slide is created. Only y jumps; the slide itself also
    // brings x to 0.
    placeAtY(node, belowWindow(node));
    // A slide out still running (the menu left and entered again at once)
    // would pull the root down and then switch it off under the new entry.
    actions.removeAction(m_slide);
    m_slide = actions.runActionUnscaled(
        new Actions::EaseIn(new Actions::MoveNodeTo(node, V2f(0.0f, 0.0f), transitionDuration), 2.0f));
    sendNodeEvent(node, "fadeIn", this);
}

void MenuState::fadeOut(Node* node) {
    if (!node) return;
    ActionManager& actions = ActionManager::instance();
    // The root has to be active to be seen sliding; the sequence below switches it off at the end.
    node->setActive(true);
    if (Node* pointer = pointerNode()) {
        // A pointer move still running is stopped, so the pointer fades where it stands in the
        // group.
        actions.removeAction(m_pointerAction);
        m_pointerAction = PoolHandle();
        actions.runActionUnscaled(new Actions::FadeOutNode(pointer, transitionDuration));
    }
    const f32 target = belowWindow(node);
    // The slide out starts from the centre even if the slide in had not finished. The target
    // depends on the height of the bounds and not on where the root stands.
    placeAtY(node, 0.0f);
    actions.removeAction(m_slide);
    // The node is switched off as a second step, after the move. The whole sequence sits behind
    // m_slide, so removing it also cancels the switching off.
    m_slide = actions.runSequenceUnscaled(
        new Actions::EaseIn(new Actions::MoveNodeTo(node, V2f(0.0f, target), transitionDuration), 2.0f),
        new Actions::SetNodeActive(node, false), nullptr);
    sendNodeEvent(node, "fadeOut", this);
}

// The running move is removed and its handle cleared even when the pointer is gone. The target
// takes the pointer's present y, so a move along y that was cut short stays where it had got to.
void MenuState::movePointerX(f32 x) {
    ActionManager& actions = ActionManager::instance();
    actions.removeAction(m_pointerAction);
    m_pointerAction = PoolHandle();
    if (Node* pointer = pointerNode())
        m_pointerAction = actions.runActionUnscaled(
            new Actions::MoveNodeTo(pointer, V2f(x, pointer->position().y), transitionDuration - pointerLead));
}

// The counterpart along y. Both share m_pointerAction, so a move on one axis also ends a move on
// the other.
void MenuState::movePointerY(f32 y) {
    ActionManager& actions = ActionManager::instance();
    actions.removeAction(m_pointerAction);
    m_pointerAction = PoolHandle();
    if (Node* pointer = pointerNode())
        m_pointerAction = actions.runActionUnscaled(
            new Actions::MoveNodeTo(pointer, V2f(pointer->position().x, y), transitionDuration - pointerLead));
}

void MenuState::showLoadingScreen() {
    Node* screen = Node::find(Symbol::find("loadingScreen"));
    if (!screen) return;
    // The search is for a FilledPathRenderer, but it is handled through its base class, which is
    // where setAlpha is called.
    auto* renderer = static_cast<RenderBase2D*>(screen->findComponent(
        static_cast<u16>(FilledPathRenderer::s_componentType.id), true, Symbol(), false, false));
    if (renderer) renderer->setAlpha(1.0f);
}

// Each connection is recorded twice, in the event and in the event manager's listener list. The
// isConnected test keeps a repeated call from adding a second connection.
void MenuState::connectListEvents() {
    Node* root = rootNode();
    if (!root || !list()) return;
    EventManager& events = EventManager::instance();
    Event* selected = events.getNodeEvent(root, "selected");
    if (selected && !selected->isConnected(this)) {
        selected->connect(this, &callMenu<&MenuState::onSelected>);
        events.addListener(this, selected);
    }
    Event* highlighted = events.getNodeEvent(root, "highlighted");
    if (highlighted && !highlighted->isConnected(this)) {
        highlighted->connect(this, &callMenu<&MenuState::onHighlighted>);
        events.addListener(this, highlighted);
    }
}

// Undoes both records for each event that is connected. Unlike connecting, this needs no list, so
// the handlers are removed even if the list went away first; without the root it does nothing.
void MenuState::disconnectListEvents() {
    Node* root = rootNode();
    if (!root) return;
    EventManager& events = EventManager::instance();
    for (const char* name : {"selected", "highlighted"}) {
        const Symbol key = EventManager::eventKey(root, name);
        Event* event = key ? events.findEvent(key) : nullptr;
        if (!event || !event->isConnected(this)) continue;
        event->disconnect(this);
        events.forgetListener(this, event);
    }
}

void MenuState::onHighlighted(void*) {
    const List* widget = list();
    const ListOption* option = widget ? widget->getHighlightedOption() : nullptr;
    if (!option || !option->getNode()) return;
    // Options and pointer are both children of "knobgroup", so the option's position can be used
    // for the pointer without conversion.
    const V2f at = option->getNode()->position();
    if (pointerAlongX)
        movePointerX(at.x);
    else
        movePointerY(at.y);
}

void MenuState::onSelected(void*) {
    const List* widget = list();
    if (!widget) return;
    // Stored before the hook runs, so an override of onEntrySelected can read the field or its
    // argument.
    selectedIndex = static_cast<u32>(widget->getHighlighted());
    onEntrySelected(selectedIndex);
}

void MenuState::back() {
    if (machine && machine->previous) machine->changeState(machine->previous);
}

void MenuState::resume() {
    // Unpausing happens even when there is no machine or default state to change to.
    Tulvar::instance().setPaused(false);
    if (machine && machine->defaultState) machine->changeState(machine->defaultState);
}

void MenuState::openMenu(const char* stateName) {
    if (machine && stateName) machine->changeState(stateName);
}

void MenuState::scheduleAtFrameEnd(TaskBase* task) {
    if (task) TaskManager::instance().schedule(task->handle(), true, false, 0.0f);
}

void showPopupBar(const char* text, f32 seconds) {
    Node* bar = Node::find(Symbol::find("popupBar"));
    if (!bar) return;
    if (Node* textNode = bar->findChild(Symbol("text"), false)) {
        auto* label = static_cast<LocalizedLabel*>(textNode->findComponent(
            static_cast<u16>(LocalizedLabel::s_componentType.id), true, Symbol(), false, false));
        if (label) label->setText(text ? text : "");
    }
    // With a window 720 high and a bar 80 high, the bar rests at -360 + 40 = -320, its lower edge
    // on the window's border, and leaves to -360 - 40 = -400.
    const f32 height = windowHeight();
    const f32 barHeight = bar->getWorldBounds().height();
    // Read once, so both slides last equally long even if a menu is entered meanwhile. The wait
    // counts between them: 2 s of text with 0.3 s slides takes 2.6 s in all.
    const f32 duration = MenuState::transitionDuration;
    ActionManager::instance().runSequenceUnscaled(
        new Actions::EaseInOut(new Actions::MoveNodeTo(bar, V2f(0.0f, -height * 0.5f + barHeight * 0.5f), duration)),
        new Actions::Delay(seconds),
        new Actions::EaseInOut(new Actions::MoveNodeTo(bar, V2f(0.0f, -height * 0.5f - barHeight * 0.5f), duration)),
        nullptr);
}

} // namespace TulvarGames
