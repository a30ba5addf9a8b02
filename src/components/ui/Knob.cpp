/*
 * Each frame update turns stick or d-pad input into an angle, and highlightAt maps that angle to
 * the nearest notch and tells the options through node events. The pad handlers then act on the
 * highlighted index. While busy, hasSelection or selectedIndex marks a choice or an animation,
 * update leaves the highlight and the rotation alone and canSelect refuses. The init stages have
 * to run in order, because bind fills the handles and the notch count that input and layout rely
 * on. Options, ring and sprite are kept as pool handles and looked up at use, since event
 * listeners may release them.
 */
#include "components/ui/Knob.h"
#include "utils/MathConstants.h"

#include <algorithm>
#include <cmath>
#include "components/motion/MotionSupport.h"
#include "components/rendering/RenderBase2D.h"
#include "components/ui/KnobOption.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionManager.h"
#include "core/actions/Composites.h"
#include "core/actions/Eases.h"
#include "core/actions/NodeActions.h"
#include "core/actions/SpriteActions.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/InputManager.h"
#include "platform/InputSignal.h"
#include "platform/Logger.h"
#include "utils/AngleUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Knob, UpdatePhase::FrameAnimation)

namespace {

// Button numbers as the pad signals deliver them; onJoyPressed selects on Cross and takes the
// selection back on Circle.
constexpr u32 knobPadCircle = 13;
constexpr u32 knobPadCross = 14;
// Pi divided by 180; layoutOptions works out its angles in degrees, while the rest of the knob
// uses radians.
constexpr f32 knobDegreesToRadians = 0.017453292f;
// Radians per second of scaled time the knob turns at most.
constexpr f32 turnRate = 10.8f;
// Both are compared with the length of an input vector. The direction input is asked only when the
// stick is at or below 0.5, and it counts from 0.2 on.
constexpr f32 stickThreshold = 0.5f;
constexpr f32 padThreshold = 0.2f;

const color4f knobWhite(1.0f, 1.0f, 1.0f, 1.0f);

Node* knobNodeOf(PoolHandle handle) { return handle.isNull() ? nullptr : Node::get(handle); }

void run(Actions::ActionBase* action) { ActionManager::instance().runAction(action); }

// The smaller side of the node's world bounds as it is now.
f32 smallerSide(Node* node) {
    // A missing node counts as size zero, so the result of group() can be passed in unchecked.
    if (!node) return 0.0f;
    const Rect2f& bounds = node->getWorldBounds();
    return std::min(bounds.maxX - bounds.minX, bounds.maxY - bounds.minY);
}

} // namespace

void Knob::registerProperties() {
    // The same properties are registered twice, once for the Def and once for the live component,
    // with the defaults the header gives. A new property has to be added to both lists and to
    // readDef and writeDef, or its value is lost on the way between them.
    const PropertyRegistrar<Def> defs{"Knob::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "pressedEvent", "", &Def::pressedEvent, FixedSymbol("pressed"));
    defs.field<Symbol>(ValueType::SymbolName, "releasedEvent", "", &Def::releasedEvent, FixedSymbol("released"));
    defs.field<Symbol>(ValueType::SymbolName, "selectedEvent", "", &Def::selectedEvent, FixedSymbol("selected"));
    defs.field<Symbol>(ValueType::SymbolName, "unselectedEvent", "", &Def::unselectedEvent,
                       FixedSymbol("unselected"));
    defs.field<u32>(ValueType::U32, "playerID", "", &Def::playerID, noPlayer);
    defs.field<u32>(ValueType::U32, "notches", "", &Def::notches, 3u);
    defs.field<f32>(ValueType::F32, "padding", "", &Def::padding, 20.0f);
    defs.field<bool>(ValueType::Bool, "closeOnSelected", "", &Def::closeOnSelected, false);
    defs.field<bool>(ValueType::Bool, "selectionStays", "", &Def::selectionStays, false);

    const PropertyRegistrar<Knob> own{"Knob"};
    own.field<Symbol>(ValueType::SymbolName, "pressedEvent", "", &Knob::pressedEvent, FixedSymbol("pressed"));
    own.field<Symbol>(ValueType::SymbolName, "releasedEvent", "", &Knob::releasedEvent, FixedSymbol("released"));
    own.field<Symbol>(ValueType::SymbolName, "selectedEvent", "", &Knob::selectedEvent, FixedSymbol("selected"));
    own.field<Symbol>(ValueType::SymbolName, "unselectedEvent", "", &Knob::unselectedEvent,
                      FixedSymbol("unselected"));
    own.field<u32>(ValueType::U32, "playerID", "", &Knob::playerID, noPlayer);
    own.field<u32>(ValueType::U32, "notches", "", &Knob::notches, 3u);
    own.field<f32>(ValueType::F32, "padding", "", &Knob::padding, 20.0f);
    own.field<bool>(ValueType::Bool, "closeOnSelected", "", &Knob::closeOnSelected, false);
    own.field<bool>(ValueType::Bool, "selectionStays", "", &Knob::selectionStays, false);
}

// The signal handlers capture this, so they must be gone before the object is. After a release the
// flag in disconnectInput makes this call do nothing.
Knob::~Knob() { disconnectInput(); }

void Knob::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    switch (stage) {
    case 0:
        size = V2f(0.0f, 0.0f);
        m_options.clear();
        m_renderer = PoolHandle();
        m_ring = PoolHandle();
        m_finishedTask = PoolHandle();
        break;
    case 1:
        // A "finished" still pending from before the reset would end the
        // next busy period early.
        cancelFinished();
        hasSelection = false;
        busy = false;
        selectedIndex = -1;
        highlighted = -1;
        controller = playerID;
        connectInput();
        break;
    case 2:
        bind();
        break;
    case 3:
        // Taking the smaller side for both axes keeps the ring of options round. The value stays
        // as measured here, whereas collapseToSelection measures the group again.
        size = V2f(smallerSide(group()), smallerSide(group()));
        break;
    default:
        break;
    }
}

// The ring, the label and the options are siblings of the knob's node, so searches start at its
// parent. A knob without a parent searches from its own node.
Node* Knob::group() const {
    Node* node = getNode();
    if (!node) return nullptr;
    return node->parent() ? node->parent() : node;
}

Node* Knob::label() const {
    Node* parent = group();
    return parent ? parent->findChild(FixedSymbol("label"), false) : nullptr;
}

void Knob::bind() {
    Node* node = getNode();
    m_options.clear();
    m_renderer = PoolHandle();
    m_ring = PoolHandle();
    // From here on the count comes from the options found, not from the Def, so that notch angles
    // and option ids divide the circle alike.
    notches = 0;
    if (!node) return;
    if (auto* found = static_cast<RenderBase2D*>(node->findComponent(
            static_cast<u16>(RenderBase2D::s_componentType.id), true, Symbol(), false, false))) {
        m_renderer = found->handle();
        // The centre sprite stays hidden until open shows it.
        found->setVisible(false);
    } else {
        TUL_LOG_ERROR("Knob %s has no render component on its node; the centre sprite is left out",
                      node->name().c_str());
    }
    // Not null here, because group falls back to the node already checked above.
    Node* parent = group();
    if (Node* ring = parent->findChild(FixedSymbol("ring"), false))
        m_ring = ring->handle();
    else
        TUL_LOG_ERROR("Knob %s has no \"ring\" beside it; the ring is left out", node->name().c_str());
    std::vector<Component*> found;
    parent->getComponents(found, static_cast<u16>(KnobOption::s_componentType.id), true, true, true);
    for (Component* component : found) m_options.push_back(component->handle());
    notches = static_cast<u32>(m_options.size());
    if (notches == 0)
        TUL_LOG_ERROR("Knob %s has no options; it will neither highlight nor select", node->name().c_str());

    // busy ends through this event: markBusy sends "finished" to the node after its delay, and a
    // "finished" from elsewhere ends it as well.
    m_events.connect(1, node, FixedSymbol("finished"), this,
                     [](void* self, void*) { static_cast<Knob*>(self)->clearBusy(); });
    m_events.connect(2, node, FixedSymbol("fadeIn"), this,
                     [](void* self, void*) { static_cast<Knob*>(self)->open(); });
}

void Knob::release() {
    disconnectInput();
    cancelFinished();
    m_events.disconnectAll(this);
    m_options.clear();
    m_renderer = PoolHandle();
    m_ring = PoolHandle();
    Component::release();
}

// Clearing the handle afterwards lets this be called repeatedly, from a reset as well as from
// release.
void Knob::cancelFinished() {
    if (!m_finishedTask.isNull()) EventManager::instance().cancelDelayedSend(m_finishedTask);
    m_finishedTask = PoolHandle();
}

void Knob::connectInput() {
    // Stage 1 runs again on each readDef with reinit, so the flag keeps the handlers from being
    // connected a second time.
    if (m_inputConnected) return;
    m_inputConnected = true;
    InputSignals::onPadButtonPressed.connect(this, [this](u32 pad, u32 button) { onJoyPressed(pad, button); });
    InputSignals::onPadButtonReleased.connect(this, [this](u32 pad, u32 button) { onJoyReleased(pad, button); });
}

void Knob::disconnectInput() {
    if (!m_inputConnected) return;
    m_inputConnected = false;
    InputSignals::onPadButtonPressed.disconnect(this);
    InputSignals::onPadButtonReleased.disconnect(this);
}

// Dead options are skipped, so a position in the result says nothing about the notch; compare
// option->id instead. The raw pointers suit loops that send no events, and loops that do send them
// go through m_options and look up each handle in turn.
std::vector<KnobOption*> Knob::options() const {
    std::vector<KnobOption*> result;
    for (PoolHandle handle : m_options)
        if (auto* option = static_cast<KnobOption*>(
                ComponentManager::getComponentIfValid(KnobOption::s_componentType.id, handle)))
            result.push_back(option);
    return result;
}

RenderBase2D* Knob::renderer() const {
    return static_cast<RenderBase2D*>(ComponentManager::getComponent(m_renderer));
}

Node* Knob::ring() const { return knobNodeOf(m_ring); }

// A null node or an empty event name sends nothing, so an empty name switches off one of the
// configurable events. The knob itself goes along as the event's data.
void Knob::sendOn(Node* node, Symbol event) {
    if (node && !event.empty()) EventManager::instance().send(node, event.c_str(), this);
}

void Knob::update(u32 /*phase*/) {
    if (playerID == noPlayer) return;
    controller = playerID;
    // Without options (a later Def may have put a count back) nothing is
    // highlighted, so nothing can be selected either.
    if (busy || hasSelection || selectedIndex >= 0 || notches == 0 || m_options.empty()) return;
    Node* node = getNode();
    if (!node) return;

    const InputManager& input = InputManager::instance();
    V2f v = input.getLeftStick(playerID);
    f32 threshold = stickThreshold;
    if (glm::length(v) <= stickThreshold) {
        const V2f d = input.getDirection(playerID);
        if (glm::length(d) >= padThreshold) {
            v = d;
            threshold = padThreshold;
        }
    }
    // The angle is measured from straight up: v = (0, 1) gives 0 and v = (1, 0) gives -pi/2, which
    // with four notches is the direction of notch 1. With no input and nothing highlighted yet the
    // result is 0, so the first update picks notch 0.
    f32 angle = -std::atan2(v.x, v.y);
    // Idle input holds the highlighted notch's direction.
    if (glm::length(v) < threshold && highlighted != -1)
        angle = Math::twoPi - static_cast<f32>(highlighted) * Math::twoPi / static_cast<f32>(notches);
    highlightAt(angle);

    // Limits the turn in both directions; a frame of 1/60 s allows 10.8 / 60 = 0.18 radians. The
    // highlight above doesn't wait for the node to get there.
    const f32 limit = turnRate * static_cast<f32>(MotionClock::deltaTime());
    const f32 turn = std::clamp(angleDifference(node->rotation(), angle), -limit, limit);
    node->setRotation(node->rotation() + turn);
    node->invalidateTransform();
    node->markTransformChanged(true, true);
}

void Knob::highlightAt(f32 angle) {
    if (notches == 0) return;
    f32 best = 999.0f;
    i32 winner = 0;
    for (u32 i = 0; i < notches; ++i) {
        // Notch 0 lies at a full turn and higher indices at smaller angles. With four notches,
        // index 1 is at 3/2 pi and index 2 at pi. layoutOptions must use the same formula, or the
        // highlighted option isn't the one pointed at.
        const f32 notchAngle = Math::twoPi - static_cast<f32>(i) * Math::twoPi / static_cast<f32>(notches);
        const f32 distance = std::fabs(angleDifference(angle, notchAngle));
        // The strict comparison keeps the lower index on an exact tie.
        if (distance < best) {
            best = distance;
            winner = static_cast<i32>(i);
        }
    }
    // Events go out only when the notch changes; otherwise the options would queue a new animation
    // every frame.
    if (winner != highlighted) {
        // A listener may release options while the events go out.
        for (PoolHandle handle : m_options) {
            auto* option = static_cast<KnobOption*>(
                ComponentManager::getComponentIfValid(KnobOption::s_componentType.id, handle));
            if (option)
                sendOn(option->getNode(),
                       FixedSymbol(option->id == winner ? "moveBack" : "onDeHighlighted"));
        }
    }
    // Stored after the events, so a listener that asks getHighlighted during them still gets the
    // previous index.
    highlighted = winner;
}

bool Knob::canSelect() const {
    if (busy || hasSelection || selectedIndex >= 0) return false;
    for (KnobOption* option : options())
        if (option->id == highlighted && !option->isEnabled()) return false;
    return true;
}

void Knob::collapseToSelection() {
    // Has to run before select: once the knob holds a selection, KnobOption::queueAction drops the
    // moves and fades these events start.
    for (PoolHandle handle : m_options) {
        auto* option = static_cast<KnobOption*>(
            ComponentManager::getComponentIfValid(KnobOption::s_componentType.id, handle));
        if (!option) continue;
        if (option->id != highlighted) {
            sendOn(option->getNode(), FixedSymbol("fadeOut"));
            continue;
        }
        if (!option->isEnabled()) return;
        sendOn(option->getNode(), FixedSymbol("moveToCenter"));
        if (Node* ringNode = ring()) {
            // The ring grows around the chosen option; a group whose smaller side is 300 gives a
            // scale of 200.
            const f32 m = smallerSide(group()) / 1.5f;
            run(new Actions::EaseInOut(new Actions::ScaleNodeTo(ringNode, V2f(m, m), 0.4f)));
        }
    }
    // The chosen option moves to the centre and takes the sprite's place.
    if (RenderBase2D* centre = renderer()) centre->setVisible(false);
}

void Knob::select() {
    if (hasSelection) return;
    // The state is set before the event, so listeners on the root already see the selection. It
    // stays set until unselect or stage 1 clears it.
    hasSelection = true;
    selectedIndex = highlighted;
    if (Node* node = getNode()) sendOn(node->root(), selectedEvent);
}

void Knob::unselect() {
    if (!hasSelection) return;
    selectedIndex = -1;
    hasSelection = false;
    if (Node* node = getNode()) sendOn(node->root(), unselectedEvent);
}

void Knob::markBusy(f32 delay) {
    // A busy period already running keeps its end and is not extended. Without a node the knob
    // doesn't become busy, as no "finished" could reach it.
    if (busy) return;
    Node* node = getNode();
    if (!node) return;
    busy = true;
    m_finishedTask = EventManager::instance().sendNodeEventDelayed(node, "finished", nullptr, delay);
}

void Knob::close() {
    if (Node* ringNode = ring())
        run(new Actions::EaseIn(new Actions::ScaleNodeTo(ringNode, V2f(0.0f, 0.0f), 0.3f), 1.2f));
    if (Node* text = label()) run(new Actions::EaseInOut(new Actions::FadeOutNode(text, 0.2f)));
    if (RenderBase2D* centre = renderer()) centre->setVisible(false);
    markBusy(1.0f);
}

void Knob::open() {
    Node* node = getNode();
    if (!node) return;
    // Comes first because it sets each option's ringPosition, the place "moveBack" returns the
    // option to.
    layoutOptions();
    const V2f third(size.x / 3.0f, size.y / 3.0f);
    auto* grow = new Actions::Parallel(new Actions::EaseInOut(new Actions::ScaleNodeTo(node, third, 1.0f)), nullptr);
    if (Node* ringNode = ring()) grow->add(new Actions::EaseInOut(new Actions::ScaleNodeTo(ringNode, third, 1.0f)));
    run(grow);
    if (RenderBase2D* centre = renderer()) centre->setVisible(true);
    if (Node* text = label()) run(new Actions::EaseInOut(new Actions::MoveNodeTo(text, V2f(0.0f, 0.0f), 0.2f)));
    markBusy(1.0f);
}

void Knob::layoutOptions() {
    if (notches == 0) return;
    for (KnobOption* option : options()) {
        Node* at = option->getNode();
        if (!at) continue;
        // The angles match highlightAt: for id 1 of 4 this is 360 - 90 = 270 degrees, so the
        // position becomes (r, 0), to the right of the centre.
        const f32 theta =
            (360.0f - 360.0f / static_cast<f32>(notches) * static_cast<f32>(option->id)) * knobDegreesToRadians;
        const Rect2f& bounds = at->getWorldBounds();
        // Keeps the option and its padding inside the group: size 300, option height 40 and
        // padding 20 give 150 - 40 - 20 = 90.
        const f32 r = 0.5f * size.x - (bounds.maxY - bounds.minY) - padding;
        option->ringPosition = V2f(-r * std::sin(theta), r * std::cos(theta));
        // Run directly and not through the option's queue, so a disabled option is placed as well.
        run(new Actions::EaseInOut(new Actions::MoveNodeTo(at, option->ringPosition, 1.0f)));
    }
}

void Knob::onJoyPressed(u32 pad, u32 button) {
    Node* node = getNode();
    // Until the first update has highlighted a notch, presses are ignored, as are those from other
    // pads or while the node is inactive.
    if (pad != controller || highlighted < 0 || !node || !node->isActive()) return;
    if (button == knobPadCross) {
        if (!canSelect()) return;
        collapseToSelection();
        select();
        if (closeOnSelected) {
            for (KnobOption* option : options())
                if (option->id == highlighted && !option->isEnabled()) return;
            for (PoolHandle handle : m_options) {
                auto* option = static_cast<KnobOption*>(
                    ComponentManager::getComponentIfValid(KnobOption::s_componentType.id, handle));
                if (option && option->id != highlighted) sendOn(option->getNode(), FixedSymbol("fadeOut"));
            }
            if (!selectionStays) close();
        } else {
            for (PoolHandle handle : m_options) {
                auto* option = static_cast<KnobOption*>(
                    ComponentManager::getComponentIfValid(KnobOption::s_componentType.id, handle));
                if (!option) continue;
                Node* at = option->getNode();
                if (!at) continue;
                if (option->id == highlighted) {
                    if (!option->isEnabled()) return;
                    sendOn(at->root(), FixedSymbol("selected"));
                } else {
                    sendOn(at->root(), FixedSymbol("deSelected"));
                }
            }
        }
        sendOn(node, pressedEvent);
        // After close the knob is already busy for 1.0 s and this call changes nothing; otherwise
        // it blocks input for half a second.
        markBusy(0.5f);
    } else if (button == knobPadCircle) {
        // Taking back needs a selection that stays on a knob that doesn't close on selecting.
        if (!hasSelection || closeOnSelected || !selectionStays) return;
        RenderBase2D* centre = renderer();
        if (centre) run(new Actions::EaseOut(new Actions::Fade(centre->handle(), 0.25f, knobWhite, false), 0.8f));
        if (!m_options.empty()) {
            if (Node* ringNode = ring())
                run(new Actions::EaseInOut(new Actions::ScaleNodeTo(ringNode, V2f(0.0f, 0.0f), 0.4f)));
            run(new Actions::EaseInOut(new Actions::ScaleNodeTo(node, V2f(0.0f, 0.0f), 0.4f)));
            for (PoolHandle handle : m_options) {
                auto* option = static_cast<KnobOption*>(
                    ComponentManager::getComponentIfValid(KnobOption::s_componentType.id, handle));
                if (!option) continue;
                // collapseToSelection left the other options disabled through "fadeOut"; without
                // this they would ignore later animations.
                option->setEnabled(true);
                sendOn(option->getNode(), FixedSymbol(option->id == highlighted ? "onHighlight" : "onDeHighlight"));
            }
        }
        if (Node* text = label()) run(new Actions::EaseInOut(new Actions::MoveNodeTo(text, V2f(0.0f, 0.0f), 0.5f)));
        // Looked up again, because a listener of the events above may have released the sprite.
        if ((centre = renderer())) centre->setVisible(true);
        unselect();
        markBusy(0.5f);
    }
}

// Not tied to an accepted press: the event also follows a Cross press that was refused while busy,
// so listeners can't count on a pressedEvent before it.
void Knob::onJoyReleased(u32 /*pad*/, u32 button) {
    if (button == knobPadCross) sendOn(getNode(), releasedEvent);
}

void Knob::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    // The cast is unchecked; def has to be a Knob::Def.
    const Def& d = *static_cast<const Def*>(def);
    pressedEvent = d.pressedEvent;
    releasedEvent = d.releasedEvent;
    selectedEvent = d.selectedEvent;
    unselectedEvent = d.unselectedEvent;
    playerID = d.playerID;
    notches = d.notches;
    padding = d.padding;
    closeOnSelected = d.closeOnSelected;
    selectionStays = d.selectionStays;
    // Runs after the fields are copied, because stage 1 takes the controller from playerID. It
    // also drops the current selection and highlight.
    if (reinit) onInitStage(nullptr, 1);
}

void Knob::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.pressedEvent = pressedEvent;
    d.releasedEvent = releasedEvent;
    d.selectedEvent = selectedEvent;
    d.unselectedEvent = unselectedEvent;
    d.playerID = playerID;
    // After bind this is the number of options found, not the value once read.
    d.notches = notches;
    d.padding = padding;
    d.closeOnSelected = closeOnSelected;
    d.selectionStays = selectionStays;
}

Component::Def* Knob::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Knob::defaultDef() const {
    // One shared instance, created on first use and kept for the whole run; callers must not
    // delete it.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
