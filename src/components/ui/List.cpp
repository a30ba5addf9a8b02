/*
 * Turns root events, keys, pads, sticks and mouse clicks into a highlight and a selection over a
 * group of options. "activate" connects the input signals; their handlers store a direction or
 * confirm at once, and update() spends stored directions and the stick once the cooldown has run
 * out. navigate() then moves the highlight or steps a slider. select() and unselect() share busy,
 * hasSelection and selectedIndex, which canSelect() reads to hold off further input. Options are
 * held as handles gathered in stage 2, so binding must come before layout, highlighting or
 * selecting.
 */
#include "components/ui/List.h"

#include <cmath>
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionManager.h"
#include "core/actions/InstantActions.h"
#include "core/actions/TimingActions.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/TaskBase.h"
#include "platform/GamePadEmulator.h"
#include "platform/InputManager.h"
#include "platform/InputSignal.h"
#include "platform/Keys.h"

namespace TUL {

TUL_REGISTER_COMPONENT(List, UpdatePhase::FrameAnimation)

namespace {

// Pad buttons of the engine's button table.
constexpr u32 padDpadUp = 4;
constexpr u32 padDpadRight = 5;
constexpr u32 padDpadDown = 6;
constexpr u32 padDpadLeft = 7;
constexpr u32 listPadCircle = 13;
constexpr u32 listPadCross = 14;

// Seconds of unscaled time after select() or unselect() during which canSelect() refuses a new
// choice.
constexpr f32 busyPeriod = 0.5f;

f32 nearest(f32 v) { return v >= 0.0f ? std::trunc(v + 0.5f) : std::trunc(v - 0.5f); }

f32 repeatDelay() { return InputManager::instance().repeatDelay; }

} // namespace

// Ends a list's busy period, if the list still lives.
class ListBusyTask : public TaskBase {
public:
    explicit ListBusyTask(PoolHandle list) : m_list(list) {}
    void run() override {
        auto* list = static_cast<List*>(
            ComponentManager::getComponentIfValid(List::s_componentType.id, m_list));
        if (!list) return;
        list->busy = false;
        // The sequence is ending, so its handle is dropped; release() would otherwise ask for the
        // removal of an action that has already run.
        list->m_busySequence = PoolHandle();
    }

private:
    PoolHandle m_list;
};

// Each property is registered for the definition and again for the live component. A new one also
// needs a copy in readDef() and writeDef(), and its default here has to agree with the member
// initialisers, which defaultDef() relies on.
void List::registerProperties() {
    const PropertyRegistrar<Def> defs{"List::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "pressedEvent", "", &Def::pressedEvent, FixedSymbol("pressed"));
    defs.field<Symbol>(ValueType::SymbolName, "releasedEvent", "", &Def::releasedEvent, FixedSymbol("released"));
    defs.field<Symbol>(ValueType::SymbolName, "selectedEvent", "", &Def::selectedEvent, FixedSymbol("selected"));
    defs.field<Symbol>(ValueType::SymbolName, "unselectedEvent", "", &Def::unselectedEvent,
                       FixedSymbol("unselected"));
    defs.field<u32>(ValueType::U32, "playerID", "", &Def::playerID, anyPlayer);
    defs.field<u32>(ValueType::U32, "notches", "", &Def::notches, 3u);
    defs.field<V2f>(ValueType::Vec2f, "padding", "", &Def::padding, V2f(0.0f, 0.0f));
    defs.field<V2f>(ValueType::Vec2f, "offset", "", &Def::offset, V2f(0.0f, 0.0f));
    defs.field<bool>(ValueType::Bool, "closeOnSelected", "", &Def::closeOnSelected, false);
    defs.field<bool>(ValueType::Bool, "selectionStays", "", &Def::selectionStays, false);
    defs.field<bool>(ValueType::Bool, "autolayout", "", &Def::autolayout, true);
    defs.field<bool>(ValueType::Bool, "selectable", "", &Def::selectable, true);
    defs.field<bool>(ValueType::Bool, "horizontal", "", &Def::horizontal, true);
    defs.field<bool>(ValueType::Bool, "wrap", "", &Def::wrap, false);
    defs.field<bool>(ValueType::Bool, "spaceSelects", "", &Def::spaceSelects, true);

    const PropertyRegistrar<List> own{"List"};
    own.field<Symbol>(ValueType::SymbolName, "pressedEvent", "", &List::pressedEvent, FixedSymbol("pressed"));
    own.field<Symbol>(ValueType::SymbolName, "releasedEvent", "", &List::releasedEvent, FixedSymbol("released"));
    own.field<Symbol>(ValueType::SymbolName, "selectedEvent", "", &List::selectedEvent, FixedSymbol("selected"));
    own.field<Symbol>(ValueType::SymbolName, "unselectedEvent", "", &List::unselectedEvent,
                      FixedSymbol("unselected"));
    own.field<u32>(ValueType::U32, "playerID", "", &List::playerID, anyPlayer);
    own.field<u32>(ValueType::U32, "notches", "", &List::notches, 3u);
    own.field<V2f>(ValueType::Vec2f, "padding", "", &List::padding, V2f(0.0f, 0.0f));
    own.field<V2f>(ValueType::Vec2f, "offset", "", &List::offset, V2f(0.0f, 0.0f));
    own.field<bool>(ValueType::Bool, "closeOnSelected", "", &List::closeOnSelected, false);
    own.field<bool>(ValueType::Bool, "selectionStays", "", &List::selectionStays, false);
    own.field<bool>(ValueType::Bool, "autolayout", "", &List::autolayout, true);
    own.field<bool>(ValueType::Bool, "selectable", "", &List::selectable, true);
    own.field<bool>(ValueType::Bool, "horizontal", "", &List::horizontal, true);
    own.field<bool>(ValueType::Bool, "wrap", "", &List::wrap, false);
    own.field<bool>(ValueType::Bool, "spaceSelects", "", &List::spaceSelects, true);
}

// The input signals hold lambdas that capture this, so they must be cut even if release() did not
// run; a second call does nothing.
List::~List() { disconnectInput(); }

void List::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    switch (stage) {
    // Also run by readDef() on reinit: it resets the state of play but leaves the option handles
    // and the event and input connections alone.
    case 1:
        busy = false;
        hasSelection = false;
        selectedIndex = -1;
        highlighted = 0;
        inputCooldown = 0.0f;
        pendingDirection = V2f(0.0f, 0.0f);
        hasPendingDirection = false;
        m_pressedOn = PoolHandle();
        m_litAtPress = false;
        sliderLeftEvent = FixedSymbol("sliderL");
        sliderRightEvent = FixedSymbol("sliderR");
        break;
    case 2:
        bind();
        break;
    case 4:
        if (autolayout) layoutOptions();
        break;
    default:
        break;
    }
}

void List::bind() {
    m_options.clear();
    Node* node = getNode();
    if (!node) return;
    // Options may be siblings of the list's node, so the search starts at the parent; a list on a
    // root node searches from itself.
    Node* group = node->parent() ? node->parent() : node;
    std::vector<Component*> found;
    group->getComponents(found, static_cast<u16>(ListOption::s_componentType.id), true, true, true);
    for (Component* component : found) m_options.push_back(component->handle());
    // The number found replaces the defined value, and writeDef() then saves that number.
    notches = static_cast<u32>(m_options.size());

    Node* root = node->root();
    m_events.connect(1, node, FixedSymbol("finished"), this, [](void* self, void*) {
        auto* list = static_cast<List*>(self);
        list->busy = false;
    });
    m_events.connect(2, root, FixedSymbol("activate"), this,
                     [](void* self, void*) { static_cast<List*>(self)->onActivate(); });
    m_events.connect(3, root, FixedSymbol("deactivate"), this,
                     [](void* self, void*) { static_cast<List*>(self)->onDeactivate(); });
    // "unselect" from outside does the same as "deactivate": it also stops input until the next
    // "activate".
    m_events.connect(4, root, FixedSymbol("unselect"), this,
                     [](void* self, void*) { static_cast<List*>(self)->onDeactivate(); });
    m_events.connect(5, root, FixedSymbol("select"), this, [](void* self, void* payload) {
        static_cast<List*>(self)->onSelectNode(static_cast<Node*>(payload));
    });
    m_events.connect(6, root, FixedSymbol("confirm"), this, [](void* self, void* payload) {
        static_cast<List*>(self)->onConfirmNode(static_cast<Node*>(payload));
    });
}

void List::release() {
    disconnectInput();
    m_events.disconnectAll(this);
    // The busy period's task must not outlive the list: it would clear the
    // flag of whatever list takes this slot next.
    if (!m_busySequence.isNull()) ActionManager::instance().removeAction(m_busySequence);
    m_busySequence = PoolHandle();
    m_options.clear();
    Component::release();
}

// The pointers last until an event handler releases an option, so the event loops in select() go
// back to the handles instead.
std::vector<ListOption*> List::options() const {
    std::vector<ListOption*> result;
    for (PoolHandle handle : m_options)
        if (auto* option = static_cast<ListOption*>(
                ComponentManager::getComponentIfValid(ListOption::s_componentType.id, handle)))
            result.push_back(option);
    return result;
}

void List::sendOn(Node* node, Symbol event) {
    if (node && !event.empty()) EventManager::instance().send(node, event.c_str(), this);
}

// Places options by id, not by binding order: ids should run from 0 to n - 1, and two options with
// the same id land on one spot.
void List::layoutOptions() {
    Node* node = getNode();
    Node* group = node ? node->parent() : nullptr;
    if (!group) return;
    const Rect2f& bounds = group->getWorldBounds();
    const f32 w = bounds.maxX - bounds.minX;
    const f32 h = bounds.maxY - bounds.minY;
    const std::vector<ListOption*> all = options();
    const f32 n = static_cast<f32>(all.size());
    for (ListOption* option : all) {
        Node* at = option->getNode();
        if (!at) continue;
        const f32 i = static_cast<f32>(option->id);
        V2f position;
        if (horizontal) {
            // With width 400, padding 20 and three options, step is 360 / 4 = 90, and ids 0, 1 and
            // 2 land at x -90, 0 and 90.
            const f32 step = (w - 2.0f * padding.x) / (n + 1.0f);
            position = V2f(nearest(w / 2.0f - (n - i) * step - padding.x), nearest(padding.y));
        } else {
            // Id 0 is topmost: with height 400, no padding and three options, the ids land at y
            // 100, 0 and -100. navigate() relies on this when it maps down to the next higher id.
            const f32 step = (h - 2.0f * padding.y) / (n + 1.0f);
            position = V2f(nearest(padding.x), nearest(h / 2.0f - (i + 1.0f) * step - padding.y));
        }
        at->setPosition(position);
        at->invalidateTransform();
        at->markTransformChanged(true, true);
    }
}

// A delta of 0 announces the present highlight again. canSelect() is not asked here: navigate()
// does that first, while the mouse and setHighlighted() come straight in.
void List::moveHighlight(i32 delta) {
    const i32 old = highlighted;
    const i32 target = highlighted + delta;
    const std::vector<ListOption*> all = options();
    const i32 n = static_cast<i32>(all.size());
    i32 index = -1;
    if (n > 0) {
        // With three options and the last one lit, a step of 1 gives target 3: wrapping yields 3 %
        // 3 = 0, clamping yields 2. Any target below 0 wraps to the last option, however far below
        // it is. Without options the index stays -1.
        if (wrap)
            index = target < 0 ? n - 1 : target % n;
        else
            index = target < 0 ? 0 : (target > n - 1 ? n - 1 : target);
    }
    for (ListOption* option : all) {
        Node* at = option->getNode();
        if (option->id == index) {
            sendOn(at, FixedSymbol("onHighlighted"));
            if (index != old) sendOn(at, FixedSymbol("onNewHighlighted"));
        } else if (option->id == old || option->isSlider) {
            // Sliders get this on each move that does not light them, even if they were not lit,
            // which makes them hide their arrows.
            sendOn(at, FixedSymbol("onDeHighlighted"));
        }
    }
    // Changed between the two kinds of event: handlers on the options still see the old index,
    // listeners on the root the new one.
    highlighted = index;
    if (Node* node = getNode()) {
        // Listeners receive the address of this local, so they must copy the number and not keep
        // the pointer.
        i32 announced = index;
        EventManager::instance().send(node->root(), "highlighted", &announced);
    }
    // update() acts when the cooldown is above zero, so a delay of 0.2 holds off the next step
    // until more than 0.2 seconds of real time have been added.
    inputCooldown = -repeatDelay();
}

ListOption* List::getHighlightedOption() const {
    for (ListOption* option : options())
        if (option->id == highlighted) return option;
    return nullptr;
}

i32 List::getHighlightedSliderValue() const {
    for (ListOption* option : options())
        if (option->id == highlighted && option->isSlider) return option->sliderValue;
    return -1;
}

// Gates navigation as well as confirming. A highlight that matches no option passes, which is why
// the key and pad handlers test for a negative index themselves.
bool List::canSelect() const {
    if (busy || hasSelection || selectedIndex >= 0) return false;
    for (ListOption* option : options())
        if (option->id == highlighted && !option->isEnabled()) return false;
    return true;
}

void List::select() {
    if (hasSelection) return;
    // A list that is not selectable turns away a highlighted slider but still lets plain options
    // be chosen; -1 stands for "not on a slider".
    if (!selectable && getHighlightedSliderValue() != -1) return;
    Node* node = getNode();
    if (!node) return;
    // Set before the first event goes out, so a listener that calls select() again finds the
    // selection already held.
    selectedIndex = highlighted;
    hasSelection = true;
    sendOn(node->root(), selectedEvent);
    // The options may be released by a listener of the events below.
    const std::vector<ListOption*> all = options();
    if (closeOnSelected) {
        for (ListOption* option : all)
            if (option->id == highlighted && !option->isEnabled()) return;
        for (PoolHandle handle : m_options) {
            auto* option = static_cast<ListOption*>(
                ComponentManager::getComponentIfValid(ListOption::s_componentType.id, handle));
            if (option && option->id != highlighted) sendOn(option->getNode(), FixedSymbol("fadeOut"));
        }
        // Sends the unselected event, clears the selected index and cuts input, so a listener has
        // to read the index while the selected event is being sent.
        if (!selectionStays) onDeactivate();
        markBusy(busyPeriod);
        return;
    }
    for (PoolHandle handle : m_options) {
        auto* option = static_cast<ListOption*>(
            ComponentManager::getComponentIfValid(ListOption::s_componentType.id, handle));
        if (!option) continue;
        if (option->id == highlighted) {
            if (!option->isEnabled()) return;
            sendOn(option->getNode(), FixedSymbol("selected"));
        } else {
            sendOn(option->getNode(), FixedSymbol("deSelected"));
        }
    }
    markBusy(busyPeriod);
}

void List::unselect() {
    if (!hasSelection) return;
    // Cleared before the event: if a listener leads back to the root's "unselect", the nested call
    // stops at the test above.
    selectedIndex = -1;
    hasSelection = false;
    if (Node* node = getNode()) sendOn(node->root(), unselectedEvent);
    if (!selectionStays) return;
    for (PoolHandle handle : m_options) {
        auto* option = static_cast<ListOption*>(
            ComponentManager::getComponentIfValid(ListOption::s_componentType.id, handle));
        if (!option) continue;
        // fadeOut() leaves an option disabled; this brings it back in its normal colour.
        option->setEnabled(true);
        sendOn(option->getNode(), FixedSymbol("onDeHighlight"));
    }
    markBusy(busyPeriod);
}

// A running period is neither restarted nor lengthened. Unscaled time lets it end in a paused game
// too.
void List::markBusy(f32 delay) {
    if (busy) return;
    busy = true;
    auto* task = new ListBusyTask(handle());
    m_busySequence = ActionManager::instance().runSequenceUnscaled(new Actions::Delay(delay),
                                                                   new Actions::Task(task, true), nullptr);
}

void List::stepSlider(i32 delta) {
    if (!active()) return;
    ListOption* option = getHighlightedOption();
    if (!option) return;
    option->stepSlider(option->sliderValue + delta);
    sendOn(getNode(), delta < 0 ? sliderLeftEvent : sliderRightEvent);
    inputCooldown = -repeatDelay();
}

// The list's own axis is tested first and wins: in a horizontal list (0.3, 0.9) moves the
// highlight although the stick points mostly up. (0.15, 0.15) passes the length test with about
// 0.21 but does nothing, as neither axis exceeds 0.2.
void List::navigate(V2f d) {
    if (std::sqrt(d.x * d.x + d.y * d.y) <= 0.2f || !canSelect()) return;
    if (horizontal) {
        if (d.x > 0.2f)
            moveHighlight(1);
        else if (d.x < -0.2f)
            moveHighlight(-1);
        else if (d.y < -0.2f)
            stepSlider(-1);
        else if (d.y > 0.2f)
            stepSlider(1);
    } else {
        if (d.y < -0.2f)
            moveHighlight(1);
        else if (d.y > 0.2f)
            moveHighlight(-1);
        else if (d.x > 0.2f)
            stepSlider(1);
        else if (d.x < -0.2f)
            stepSlider(-1);
    }
}

void List::update(u32 phase) {
    if (phase != UpdatePhase::FrameAnimation) return;
    InputManager& input = InputManager::instance();
    // A direction stored by a key or the d-pad waits here while the cooldown runs, so a tap made
    // too early takes effect when it ends.
    if (inputCooldown > 0.0f) {
        if (playerID == anyPlayer) {
            const u32 pads = input.gamePadCount();
            for (u32 pad = 0; pad < pads; ++pad) navigate(input.getLeftStick(pad));
        } else {
            controller = playerID;
            navigate(input.getLeftStick(playerID));
        }
        // Keyboard and d-pad directions drive every list, including one that
        // listens to all controllers.
        if (hasPendingDirection) navigate(pendingDirection);
        // Dropped even if navigate() refused it, so a key pressed in a busy list does not move the
        // highlight later.
        hasPendingDirection = false;
        pendingDirection = V2f(0.0f, 0.0f);
    }
    // Real frame time, so that menus repeat at the same pace paused or in
    // slow motion; read from the engine the motion clock reads.
    inputCooldown += static_cast<f32>(MotionClock::engine().frameDelta());
}

// The move by 0 lights and announces the current option and starts the cooldown, so a stick
// already held does not step at once.
void List::onActivate() {
    connectInput();
    moveHighlight(0);
}

void List::onDeactivate() {
    unselect();
    disconnectInput();
}

void List::connectInput() {
    // Keeps a repeated "activate" from connecting each signal twice. onConfirmNode() reads the
    // same flag before a click may select.
    if (m_inputConnected) return;
    m_inputConnected = true;
    InputSignals::onKeyDown.connect(this, [this](u32 key, bool, bool, bool) { onKeyDown(key); });
    InputSignals::onPadButtonPressed.connect(this, [this](u32 pad, u32 button) { onJoyPressed(pad, button); });
    InputSignals::onPadButtonReleased.connect(this, [this](u32 pad, u32 button) { onJoyReleased(pad, button); });
}

void List::disconnectInput() {
    if (!m_inputConnected) return;
    m_inputConnected = false;
    InputSignals::onKeyDown.disconnect(this);
    InputSignals::onPadButtonPressed.disconnect(this);
    InputSignals::onPadButtonReleased.disconnect(this);
}

// Arrows are stored before the player test, so they also move a list bound to one pad; Return,
// Space and Escape need a list open to any player. The axes are stored apart: Left and Up between
// two updates give (-1, 1).
void List::onKeyDown(u32 key) {
    switch (key) {
    case Key::LEFT: hasPendingDirection = true; pendingDirection.x = -1.0f; break;
    case Key::RIGHT: hasPendingDirection = true; pendingDirection.x = 1.0f; break;
    case Key::UP: hasPendingDirection = true; pendingDirection.y = 1.0f; break;
    case Key::DOWN: hasPendingDirection = true; pendingDirection.y = -1.0f; break;
    default: break;
    }
    Node* node = getNode();
    if (playerID != anyPlayer || highlighted < 0 || !node || !node->isActive()) return;
    if (key == Key::RETURN || (key == Key::SPACE && spaceSelects)) {
        if (canSelect()) select();
    } else if (key == Key::ESCAPE) {
        if (hasSelection && !closeOnSelected && selectionStays) unselect();
    }
}

void List::onJoyPressed(u32 pad, u32 button) {
    switch (button) {
    case padDpadLeft: hasPendingDirection = true; pendingDirection.x = -1.0f; break;
    case padDpadRight: hasPendingDirection = true; pendingDirection.x = 1.0f; break;
    case padDpadUp: hasPendingDirection = true; pendingDirection.y = 1.0f; break;
    case padDpadDown: hasPendingDirection = true; pendingDirection.y = -1.0f; break;
    default: break;
    }
    Node* node = getNode();
    if (!(playerID == anyPlayer || pad == controller) || highlighted < 0 || !node || !node->isActive()) return;
    if (button == listPadCross && spaceFromKeyboard()) return;
    // When Space may select, it can arrive both as a key and as Cross; the first to select leaves
    // the list busy or holding a selection, so canSelect() refuses the other.
    if (button == listPadCross) {
        if (canSelect()) select();
    } else if (button == listPadCircle) {
        if (hasSelection && !closeOnSelected && selectionStays) unselect();
    }
}

void List::onJoyReleased(u32, u32 button) {
    if (button == listPadCross && !spaceFromKeyboard()) sendOn(getNode(), releasedEvent);
}

// The keyboard's Space also comes as the emulated pad's Cross: a list that
// leaves Space to the game takes it from neither path.
bool List::spaceFromKeyboard() const {
    return !spaceSelects && GamePadEmulator::instance().keyBeingPassed() == static_cast<u32>(Key::SPACE);
}

void List::onSelectNode(Node* node) {
    if (!node) return;
    for (ListOption* option : options())
        if (option->getNode() == node) {
            m_pressedOn = node->handle();
            // Must be read before the move, which would make it true. With option 0 lit, a press
            // on option 2 stores false and moves by 2 - 0, so its release selects nothing; the
            // next click stores true and its release selects.
            m_litAtPress = option->id == highlighted;
            moveHighlight(option->id - highlighted);
            return;
        }
}

void List::onConfirmNode(Node* node) {
    Node* own = getNode();
    const bool pressed = !m_pressedOn.isNull() && m_pressedOn == (node ? node->handle() : PoolHandle());
    const bool litAtPress = m_litAtPress;
    // Cleared before the early returns, so a press counts for one release at most.
    m_pressedOn = PoolHandle();
    m_litAtPress = false;
    if (!node || !m_inputConnected || !own || !own->isActive()) return;
    for (ListOption* option : options())
        if (option->getNode() == node) {
            // The press of this release lit the entry: the click only
            // lit it. A release without its press is a double click's.
            const bool lit = pressed ? litAtPress : option->id == highlighted;
            // The highlight is compared again because a stick or key may have moved it since the
            // press.
            if (lit && option->id == highlighted && canSelect()) select();
            return;
        }
}

// The cast is unchecked, so the definition must be a List::Def. Reinit waits until the fields are
// copied and runs stage 1 alone, so options stay bound.
void List::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    pressedEvent = d.pressedEvent;
    releasedEvent = d.releasedEvent;
    selectedEvent = d.selectedEvent;
    unselectedEvent = d.unselectedEvent;
    playerID = d.playerID;
    notches = d.notches;
    padding = d.padding;
    offset = d.offset;
    closeOnSelected = d.closeOnSelected;
    selectionStays = d.selectionStays;
    autolayout = d.autolayout;
    selectable = d.selectable;
    horizontal = d.horizontal;
    wrap = d.wrap;
    spaceSelects = d.spaceSelects;
    if (reinit) onInitStage(nullptr, 1);
}

void List::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.pressedEvent = pressedEvent;
    d.releasedEvent = releasedEvent;
    d.selectedEvent = selectedEvent;
    d.unselectedEvent = unselectedEvent;
    d.playerID = playerID;
    d.notches = notches;
    d.padding = padding;
    d.offset = offset;
    d.closeOnSelected = closeOnSelected;
    d.selectionStays = selectionStays;
    d.autolayout = autolayout;
    d.selectable = selectable;
    d.horizontal = horizontal;
    d.wrap = wrap;
    d.spaceSelects = spaceSelects;
}

Component::Def* List::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* List::defaultDef() const {
    // Made on the first call and shared by all later ones, so callers must not delete it.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
