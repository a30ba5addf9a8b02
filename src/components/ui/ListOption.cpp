/*
 * Shows one list entry's state by colour and, for a slider, keeps its value, text and arrows in
 * step. The list sends events to the entry's node, and the handlers connected in bind() recolour
 * its renderer at once or start a fade. Fades of the entry and bumps of its arrows go through
 * runAction(), which lets one run at a time and refuses the rest until OptionIdleTask clears the
 * shared animating flag. A slider takes its values from its label's text in initSlider(), after
 * which changes pass through setSliderValue().
 */
#include "components/ui/ListOption.h"

#include "components/rendering/RenderBase2D.h"
#include "components/rendering/SpriteRenderer.h"
#include "components/ui/List.h"
#include "components/ui/LocalizedLabel.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionManager.h"
#include "core/actions/Composites.h"
#include "core/actions/Eases.h"
#include "core/actions/InstantActions.h"
#include "core/actions/NodeActions.h"
#include "core/actions/SpriteActions.h"
#include "core/actions/TimingActions.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/TaskBase.h"
#include "platform/InputManager.h"
#include "utils/StringUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ListOption, UpdatePhase::None)

namespace {

constexpr f32 easeRate = 0.3f;
// How far an arrow jumps, in its parent's units, when a slider steps.
constexpr f32 bumpDistance = 5.0f;

Node* listOptionNodeOf(PoolHandle handle) { return handle.isNull() ? nullptr : Node::get(handle); }

} // namespace

// Lets an option animate again when its guarded action ends, if the option
// still lives.
class OptionIdleTask : public TaskBase {
public:
    explicit OptionIdleTask(PoolHandle option) : m_option(option) {}
    void run() override {
        auto* option = static_cast<ListOption*>(
            ComponentManager::getComponentIfValid(ListOption::s_componentType.id, m_option));
        if (!option) return;
        option->animating = false;
        // Forgotten along with the flag, so release() does not try to remove an action that has
        // already ended.
        option->m_guarded = PoolHandle();
    }

private:
    PoolHandle m_option;
};

void ListOption::registerProperties() {
    const color4f white(1.0f, 1.0f, 1.0f, 1.0f);
    const PropertyRegistrar<Def> defs{"ListOption::Def"};
    // An option left at -1 cannot be lit: a list that has options picks an index from 0 to n - 1.
    defs.field<i32>(ValueType::I32, "id", "", &Def::id, -1);
    defs.field<color4f>(ValueType::Color4f, "highlightColor", "", &Def::highlightColor, white);
    defs.field<color4f>(ValueType::Color4f, "selectedColor", "", &Def::selectedColor, white);
    defs.field<bool>(ValueType::Bool, "isSlider", "", &Def::isSlider, false);
    defs.field<bool>(ValueType::Bool, "wrap", "", &Def::wrap, false);
    defs.field<i32>(ValueType::I32, "sliderValue", "", &Def::sliderValue, 0);

    const PropertyRegistrar<ListOption> own{"ListOption"};
    own.field<i32>(ValueType::I32, "id", "", &ListOption::id, -1);
    own.field<color4f>(ValueType::Color4f, "highlightColor", "", &ListOption::highlightColor, white);
    own.field<color4f>(ValueType::Color4f, "selectedColor", "", &ListOption::selectedColor, white);
    own.field<bool>(ValueType::Bool, "isSlider", "", &ListOption::isSlider, false);
    own.field<bool>(ValueType::Bool, "wrap", "", &ListOption::wrap, false);
    own.field<i32>(ValueType::I32, "sliderValue", "", &ListOption::sliderValue, 0);
}

ListOption::~ListOption() = default;

RenderBase2D* ListOption::renderer() const {
    return static_cast<RenderBase2D*>(ComponentManager::getComponent(m_renderer));
}
LocalizedLabel* ListOption::label() const {
    return static_cast<LocalizedLabel*>(
        ComponentManager::getComponentIfValid(LocalizedLabel::s_componentType.id, m_label));
}
List* ListOption::list() const {
    return static_cast<List*>(ComponentManager::getComponentIfValid(List::s_componentType.id, m_list));
}
Node* ListOption::leftArrow() const { return listOptionNodeOf(m_leftArrow); }
Node* ListOption::rightArrow() const { return listOptionNodeOf(m_rightArrow); }

void ListOption::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 1) {
        enabled = true;
        animating = false;
        m_leftArrow = PoolHandle();
        m_rightArrow = PoolHandle();
        sliderValue = 0;
        // Copied once per reset. Fades take a third of it, so at a repeat delay of 0.3 they last
        // 0.1 seconds and are over before a held stick moves the highlight again.
        duration = InputManager::instance().repeatDelay;
        sliderLeftEvent = FixedSymbol("sliderL");
        sliderRightEvent = FixedSymbol("sliderR");
    } else if (stage == 2) {
        bind();
    }
}

void ListOption::bind() {
    Node* node = getNode();
    if (!node) return;
    m_renderer = PoolHandle();
    if (auto* found = static_cast<RenderBase2D*>(node->findComponent(
            static_cast<u16>(RenderBase2D::s_componentType.id), true, Symbol(), false, true))) {
        m_renderer = found->handle();
        // The colour found at binding becomes the one that restore() and dim() start from, so
        // binding while the entry is tinted would make the tint permanent.
        normalColor = found->blendColor();
        found->setVisible(true);
    }
    // Without a list found from the parent, runAction() refuses each animation; direct recolouring
    // still works.
    m_list = PoolHandle();
    if (Node* parent = node->parent())
        if (Component* found = parent->findComponent(static_cast<u16>(List::s_componentType.id), false, Symbol(),
                                                     false, true))
            m_list = found->handle();
    m_label = PoolHandle();
    if (Component* found = node->findComponent(static_cast<u16>(LocalizedLabel::s_componentType.id), false,
                                               Symbol(), false, true))
        m_label = found->handle();

    struct Reaction {
        const char* event;
        EventHandler handler;
    };
    // The names must match those the list sends. "left" and "right" step the slider without going
    // through the list.
    static const Reaction reactions[] = {
        {"selected",
         [](void* self, void*) {
             auto* o = static_cast<ListOption*>(self);
             // Set directly, because the list already holds its selection when it sends "selected"
             // and runAction() would refuse a fade.
             if (RenderBase2D* r = o->renderer()) r->setBlendColor(o->selectedColor);
         }},
        {"deSelected", [](void* self, void*) { static_cast<ListOption*>(self)->restore(); }},
        {"onHighlighted", [](void* self, void*) { static_cast<ListOption*>(self)->fadeToHighlight(); }},
        {"onDeHighlighted", [](void* self, void*) { static_cast<ListOption*>(self)->restore(); }},
        {"disable", [](void* self, void*) { static_cast<ListOption*>(self)->dim(); }},
        {"fadeIn2", [](void* self, void*) { static_cast<ListOption*>(self)->restore(); }},
        {"fadeOut", [](void* self, void*) { static_cast<ListOption*>(self)->fadeOut(); }},
        {"left",
         [](void* self, void*) {
             auto* o = static_cast<ListOption*>(self);
             o->stepSlider(o->sliderValue - 1);
         }},
        {"right",
         [](void* self, void*) {
             auto* o = static_cast<ListOption*>(self);
             o->stepSlider(o->sliderValue + 1);
         }},
    };
    EventConnections::Tag tag = 0;
    for (const Reaction& reaction : reactions)
        m_events.connect(tag++, node, Symbol(reaction.event), this, reaction.handler);
    // Comes last because it reads the label bound above and, through updateArrows(), places the
    // arrows beside it.
    if (isSlider) initSlider();
}

void ListOption::release() {
    if (!m_guarded.isNull()) ActionManager::instance().removeAction(m_guarded);
    m_guarded = PoolHandle();
    Component::release();
    m_events.disconnectAll(this);
}

void ListOption::sendOn(Symbol event) {
    if (Node* node = getNode()) EventManager::instance().send(node, event.c_str(), this);
}

// Takes ownership in each case: a refused action is deleted, not queued, so callers may build one
// without testing first and must not touch it afterwards. It is refused while the option is
// disabled or animating, while the list holds a selection, or when there is no list.
void ListOption::runAction(Actions::FiniteTimeAction* action) {
    if (!action) return;
    const List* owner = list();
    if (!enabled || animating || (owner && owner->holdsSelection()) || !owner) {
        delete action;
        return;
    }
    animating = true;
    auto* task = new OptionIdleTask(handle());
    m_guarded = ActionManager::instance().runSequenceUnscaled(action, new Actions::Task(task, true), nullptr);
}

void ListOption::restore() {
    if (RenderBase2D* r = renderer()) r->setBlendColor(normalColor);
    hideArrows();
}

// Halves the bound colour, not the present one, so repeated calls do not darken further: (1, 0.8,
// 0.6, 1) always gives (0.5, 0.4, 0.3, 0.5).
void ListOption::dim() {
    if (RenderBase2D* r = renderer())
        r->setBlendColor(color4f(normalColor.r * 0.5f, normalColor.g * 0.5f, normalColor.b * 0.5f,
                                 normalColor.a * 0.5f));
    hideArrows();
}

void ListOption::fadeToHighlight() {
    if (RenderBase2D* r = renderer())
        runAction(new Actions::EaseOut(new Actions::Fade(r->handle(), duration / 3.0f, highlightColor, false),
                                       easeRate));
    // Outside the renderer test and the guard, so the arrows come back even when the fade is
    // refused.
    updateArrows();
}

void ListOption::fadeOut() {
    // runAction() refuses a disabled option, so the flag is raised for the call and dropped
    // afterwards. The option then stays disabled until setEnabled(true), and canSelect() is false
    // while it is highlighted.
    enabled = true;
    if (RenderBase2D* r = renderer())
        runAction(new Actions::EaseOut(new Actions::FadeAlpha(r->handle(), duration / 3.0f, 0.0f, false), easeRate));
    hideArrows();
    enabled = false;
}

void ListOption::hideArrows() {
    for (Node* arrow : {leftArrow(), rightArrow()}) {
        if (!arrow) continue;
        if (auto* sprite = static_cast<SpriteRenderer*>(arrow->findComponent(
                static_cast<u16>(SpriteRenderer::s_componentType.id), false, Symbol(), false, false))) {
            // Only the alpha changes; the arrow nodes stay active, and updateArrows() can fade
            // them in again.
            color4f colour = sprite->blendColor();
            colour.a = 0.0f;
            sprite->setBlendColor(colour);
        }
    }
}

// Acts on a change only, so enabling an enabled option does not wipe its highlight colour.
void ListOption::setEnabled(bool on) {
    if (on && !enabled) {
        enabled = true;
        restore();
    } else if (!on && enabled) {
        dim();
        enabled = false;
    }
}

i32 ListOption::setSliderValue(i32 v) {
    // Also guards the arithmetic below: with no values, the modulo would divide by zero and the
    // text lookup would have no entry.
    if (!isSlider || !enabled || values.empty()) return sliderValue;
    const i32 n = static_cast<i32>(values.size());
    // With four values, 4 wraps to 0 and -1 to 3; without wrapping they are held at 3 and 0.
    if (wrap)
        sliderValue = v < 0 ? n - 1 : v % n;
    else
        sliderValue = v < 0 ? 0 : (v > n - 1 ? n - 1 : v);
    if (LocalizedLabel* text = label()) text->setText(values[static_cast<std::size_t>(sliderValue)]);
    if (Node* node = getNode())
        if (auto* sprite = static_cast<SpriteRendererBase*>(node->findComponent(
                static_cast<u16>(SpriteRendererBase::s_componentType.id), true, Symbol(), false, false)))
            sprite->setFrame(static_cast<u32>(sliderValue));
    updateArrows();
    return sliderValue;
}

void ListOption::bump(Node* arrow, V2f offset) {
    if (!arrow) return;
    // Going through the guard makes stepSlider() ignore further steps until both moves, two thirds
    // of duration, are over.
    runAction(new Actions::Sequence(new Actions::MoveNodeBy(arrow, offset, duration / 3.0f),
                                    new Actions::MoveNodeBy(arrow, V2f(0.0f, 0.0f), duration / 3.0f), nullptr));
}

void ListOption::stepSlider(i32 v) {
    if (!isSlider || !enabled || animating) return;
    const i32 old = sliderValue;
    const i32 now = setSliderValue(v);
    updateArrows();
    const List* owner = list();
    // In a row the slider is stepped with up and down, so the arrows jump vertically; in a column
    // they jump sideways. A missing list counts as a row.
    const bool row = !owner || owner->horizontal;
    // A value held at its end is equal to the old one, so it sends no event and moves no arrow.
    if (now < old) {
        sendOn(sliderLeftEvent);
        bump(leftArrow(), row ? V2f(0.0f, -bumpDistance) : V2f(-bumpDistance, 0.0f));
    } else if (now > old) {
        sendOn(sliderRightEvent);
        bump(rightArrow(), row ? V2f(0.0f, bumpDistance) : V2f(bumpDistance, 0.0f));
    }
}

i32 ListOption::initSlider() {
    sliderValue = 0;
    LocalizedLabel* text = label();
    // The label's text is the list of values: "Low,Mid,High" gives three and leaves "Low" on show.
    // It must be split before setText() replaces it, and a second run would find just "Low" unless
    // the text is put back first.
    values = text ? StringUtils::split(text->text(), ",", true) : std::vector<std::string>();
    if (text && !values.empty()) text->setText(values[0]);
    m_leftArrow = PoolHandle();
    m_rightArrow = PoolHandle();
    if (Node* node = getNode()) {
        if (Node* left = node->findChild(FixedSymbol("left"), false)) m_leftArrow = left->handle();
        if (Node* right = node->findChild(FixedSymbol("right"), false)) m_rightArrow = right->handle();
    }
    // Applies value 0 to the text, frame and arrows, so the arrow handles have to be found first.
    return setSliderValue(0);
}

void ListOption::updateArrows() {
    LocalizedLabel* text = label();
    const i32 last = static_cast<i32>(values.size()) - 1;
    const bool leftUsable = wrap || sliderValue != 0;
    const bool rightUsable = wrap || sliderValue != last;
    for (int side = 0; side < 2; ++side) {
        Node* arrow = side == 0 ? leftArrow() : rightArrow();
        if (!arrow) continue;
        if (text) {
            const f32 a = arrow->getWorldBounds().width();
            const f32 t = text->size().x;
            V2f position = arrow->position();
            bool placed = true;
            // With an arrow 20 wide and a text 100 wide, a centred label puts the arrows at x -65
            // and 65, and a left-aligned one at -15 and 120. Other alignments leave them where
            // they are.
            if (text->alignment == Geometry::Center)
                position.x = side == 0 ? -(a / 2.0f + t / 2.0f + 5.0f) : a / 2.0f + t / 2.0f + 5.0f;
            else if (text->alignment == Geometry::Left)
                position.x = side == 0 ? -(a / 2.0f + 5.0f) : a / 2.0f + t + 10.0f;
            else
                placed = false;
            if (placed) {
                arrow->setPosition(position);
                arrow->invalidateTransform();
                arrow->markTransformChanged(true, true);
            }
        }
        const color4f& target = (side == 0 ? leftUsable : rightUsable) ? selectedColor : normalColor;
        // Started outside runAction(), so arrow fades neither wait for the option's own animation
        // nor block it. Delay and fade together take half of duration.
        ActionManager::instance().runSequenceUnscaled(new Actions::Delay(duration / 6.0f),
                                                      new Actions::FadeNodeTo(arrow, target, duration / 3.0f),
                                                      nullptr);
    }
}

void ListOption::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    id = d.id;
    highlightColor = d.highlightColor;
    selectedColor = d.selectedColor;
    isSlider = d.isSlider;
    wrap = d.wrap;
    sliderValue = d.sliderValue;
    // Runs stage 1 alone, after the fields are copied; the renderer, label and list stay bound.
    if (reinit) onInitStage(nullptr, 1);
}

void ListOption::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.id = id;
    d.highlightColor = highlightColor;
    d.selectedColor = selectedColor;
    d.isSlider = isSlider;
    d.wrap = wrap;
    d.sliderValue = sliderValue;
}

Component::Def* ListOption::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ListOption::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
