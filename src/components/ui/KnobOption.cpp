/*
 * Turns node events into moves and fades of one option and plays them through a queue of its own
 * that the action manager runs. The knob sends most of these events and sets ringPosition, which
 * "moveBack" reads when it arrives. New animations pass through queueAction, which drops them
 * while the option is disabled or its knob holds a selection; direct colour changes bypass that
 * test. The queue is made in stage 1 but starts in stage 4, and because the manager may delete it,
 * option and queue each have to cope with the other being gone.
 */
#include "components/ui/KnobOption.h"

#include "components/rendering/RenderBase2D.h"
#include "components/ui/Knob.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionManager.h"
#include "core/actions/Composites.h"
#include "core/actions/Eases.h"
#include "core/actions/NodeActions.h"
#include "core/actions/SpriteActions.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(KnobOption, UpdatePhase::None)

namespace {

const color4f knobOptionWhite(1.0f, 1.0f, 1.0f, 1.0f);
const color4f grey(0.65f, 0.65f, 0.65f, 1.0f);
const color4f dark(0.3f, 0.3f, 0.3f, 1.0f);
// Fully transparent, the end of "fadeOut"; hiddenWhite below has no alpha either but keeps white,
// so the first fade in doesn't start from black.
const color4f clear(0.0f, 0.0f, 0.0f, 0.0f);
const color4f hiddenWhite(1.0f, 1.0f, 1.0f, 0.0f);

} // namespace

// The option's queue, owned by the option. The action manager deletes it
// all the same when it is cleared at a scene unload, and then the option
// must not touch it again.
class KnobOptionQueue : public Actions::Queue {
public:
    // The owner is held as a handle, not a pointer, because the option may be gone by the time the
    // queue is deleted.
    explicit KnobOptionQueue(PoolHandle owner) : m_owner(owner) { setKeepAlive(true); }
    // It waits in the manager for the option's next animation also after it
    // has played all it had.
    bool isDone() override { return false; }
    ~KnobOptionQueue() override {
        auto* option = static_cast<KnobOption*>(
            ComponentManager::getComponentIfValid(KnobOption::s_componentType.id, m_owner));
        // The comparison protects a newer queue: if the option has already replaced or dropped
        // this one, its fields are left as they are.
        if (option && option->actionQueue == this) {
            option->actionQueue = nullptr;
            option->m_queueHandle = PoolHandle();
        }
    }

private:
    PoolHandle m_owner;
};

void KnobOption::registerProperties() {
    const PropertyRegistrar<Def> defs{"KnobOption::Def"};
    // The id is the notch index, counted from 0. The default -1 matches no notch in
    // Knob::highlightAt, so such an option is never the winner.
    defs.field<i32>(ValueType::I32, "id", "", &Def::id, -1);
    const PropertyRegistrar<KnobOption> own{"KnobOption"};
    own.field<i32>(ValueType::I32, "id", "", &KnobOption::id, -1);
}

KnobOption::~KnobOption() = default;

void KnobOption::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    switch (stage) {
    case 0:
        ringPosition = V2f(0.0f, 0.0f);
        m_started = false;
        m_renderer = PoolHandle();
        m_knob = PoolHandle();
        break;
    case 1:
        enabled = true;
        ringPosition = V2f(0.0f, 0.0f);
        // Before stage 4 the queue only collects actions.
        makeQueue();
        break;
    case 2:
        bind();
        break;
    case 4:
        m_started = true;
        runQueue();
        break;
    default:
        break;
    }
}

void KnobOption::makeQueue() {
    discardQueue();
    actionQueue = new KnobOptionQueue(handle());
    // A reset after the start (an edit in the editor) animates at once.
    if (m_started) runQueue();
}

void KnobOption::discardQueue() {
    // The fields are cleared before the delete, so the queue's destructor finds another value in
    // actionQueue and leaves the option alone.
    Actions::Queue* old = actionQueue;
    actionQueue = nullptr;
    m_queueHandle = PoolHandle();
    // Deleting takes it out of the action manager's lists as well.
    delete old;
}

void KnobOption::runQueue() {
    if (!actionQueue) return;
    ActionManager& actions = ActionManager::instance();
    // A queue the manager already holds is not handed over a second time.
    if (actions.getAction(m_queueHandle) == actionQueue) return;
    m_queueHandle = actions.runAction(actionQueue);
}

void KnobOption::bind() {
    Node* node = getNode();
    m_renderer = PoolHandle();
    m_knob = PoolHandle();
    if (!node) return;
    if (auto* found = static_cast<RenderBase2D*>(node->findComponent(
            static_cast<u16>(RenderBase2D::s_componentType.id), true, Symbol(), false, false))) {
        m_renderer = found->handle();
        // Visible but with zero alpha, so that later fades can bring the sprite in by colour
        // alone.
        found->setBlendColor(hiddenWhite);
        found->setVisible(true);
    }
    // The knob sits on a sibling node, so the search starts at the parent. Without a knob m_knob
    // stays null, and queueAction then looks only at enabled.
    if (Node* parent = node->parent())
        if (Component* found = parent->findComponent(static_cast<u16>(Knob::s_componentType.id), false, Symbol(),
                                                     false, true))
            m_knob = found->handle();

    struct Reaction {
        const char* event;
        bool onRoot;
        EventHandler handler;
    };
    // onRoot has to agree with where Knob sends the event: "selected" and "deSelected" go to the
    // root, the others to the option's node. The row number serves as the connection's tag, so
    // each row has its own.
    static const Reaction reactions[] = {
        {"moveBack", false,
         [](void* self, void*) {
             auto* o = static_cast<KnobOption*>(self);
             o->moveAndLight(o->ringPosition);
         }},
        {"moveToCenter", false,
         [](void* self, void*) { static_cast<KnobOption*>(self)->moveAndLight(V2f(0.0f, 0.0f)); }},
        {"selected", true, [](void* self, void*) { static_cast<KnobOption*>(self)->fadeTo(knobOptionWhite, 0.25f, 0.3f); }},
        {"deSelected", true, [](void* self, void*) { static_cast<KnobOption*>(self)->fadeTo(grey, 0.25f, 0.3f); }},
        {"onHighlighted", false, [](void* self, void*) { static_cast<KnobOption*>(self)->recolour(knobOptionWhite); }},
        {"onDeHighlighted", false, [](void* self, void*) { static_cast<KnobOption*>(self)->recolour(grey); }},
        {"disable", false, [](void* self, void*) { static_cast<KnobOption*>(self)->fadeAndDisable(dark); }},
        {"fadeOut", false, [](void* self, void*) { static_cast<KnobOption*>(self)->fadeAndDisable(clear); }},
        {"fadeIn", false, [](void* self, void*) { static_cast<KnobOption*>(self)->fadeTo(grey, 0.3f, 0.0f); }},
    };
    Node* root = node->root();
    EventConnections::Tag tag = 0;
    for (const Reaction& reaction : reactions)
        m_events.connect(tag++, reaction.onRoot ? root : node, Symbol(reaction.event), this, reaction.handler);
}

void KnobOption::release() {
    // The queue goes first, so no animation of this option keeps running after its handles are
    // cleared.
    discardQueue();
    m_events.disconnectAll(this);
    m_renderer = PoolHandle();
    m_knob = PoolHandle();
    m_started = false;
    Component::release();
}

RenderBase2D* KnobOption::renderer() const {
    return static_cast<RenderBase2D*>(ComponentManager::getComponent(m_renderer));
}

Knob* KnobOption::knob() const {
    return static_cast<Knob*>(ComponentManager::getComponentIfValid(Knob::s_componentType.id, m_knob));
}

// Takes ownership of the action in every case: it is either added to the queue or deleted here, so
// callers must not touch it afterwards.
void KnobOption::queueAction(Actions::FiniteTimeAction* action) {
    if (!action) return;
    const Knob* owner = knob();
    if (!enabled || (owner && owner->holdsSelection())) {
        delete action;
        return;
    }
    // The action manager's clear (a scene unload) took the old queue.
    if (!actionQueue) makeQueue();
    actionQueue->add(action);
}

void KnobOption::moveAndLight(const V2f& target) {
    Node* node = getNode();
    if (!node) return;
    // Move and fade share one entry in the queue, so they play together in 0.25 s and not one
    // after the other. Without a renderer only the move remains.
    auto* both = new Actions::Parallel(new Actions::EaseOut(new Actions::MoveNodeTo(node, target, 0.25f), 1.2f),
                                       nullptr);
    if (RenderBase2D* r = renderer())
        both->add(new Actions::EaseOut(new Actions::Fade(r->handle(), 0.25f, knobOptionWhite, false), 0.5f));
    queueAction(both);
}

// easeOutRate 0: the fade eases in and out.
void KnobOption::fadeTo(const color4f& colour, f32 duration, f32 easeOutRate) {
    RenderBase2D* r = renderer();
    if (!r) return;
    auto* fade = new Actions::Fade(r->handle(), duration, colour, false);
    if (easeOutRate > 0.0f)
        queueAction(new Actions::EaseOut(fade, easeOutRate));
    else
        queueAction(new Actions::EaseInOut(fade));
}

void KnobOption::fadeAndDisable(const color4f& colour) {
    // Enabled for the moment, so the option's own test lets the fade in;
    // disabled afterwards whatever came of it.
    enabled = true;
    if (RenderBase2D* r = renderer())
        queueAction(new Actions::EaseInOut(new Actions::Fade(r->handle(), 0.1f, colour, false)));
    enabled = false;
}

void KnobOption::recolour(const color4f& colour) {
    // Takes effect at once and without the queue's tests, so it also works on a disabled option or
    // while the knob holds a selection, as when Circle enables the options again.
    if (RenderBase2D* r = renderer()) r->setBlendColor(colour);
}

void KnobOption::setEnabled(bool on) {
    // Acts only on a change. After a selection is taken back, the options that faded out turn
    // grey, while the chosen one, still enabled, keeps its colour.
    if (on && !enabled) {
        enabled = true;
        recolour(grey);
    } else if (!on && enabled) {
        fadeAndDisable(dark);
    }
}

void KnobOption::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    id = static_cast<const Def*>(def)->id;
    // Stage 1 enables the option and replaces the queue, so animations still waiting are lost.
    if (reinit) onInitStage(nullptr, 1);
}

void KnobOption::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->id = id;
}

Component::Def* KnobOption::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* KnobOption::defaultDef() const {
    // Shared and kept for the whole run, unlike the new object createDef returns on each call.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
