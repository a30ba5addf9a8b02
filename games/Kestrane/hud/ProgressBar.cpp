/*
 * Shows one f32 property as a share of another by scaling and shifting the bar's layer nodes.
 * fillRatio reads the two values, placement turns the ratio into a position, and refresh or
 * onDecrease apply it: one layer jumps to the new value and the other follows in an animation.
 * m_refreshAction holds the single running fill animation and m_fadeAction the single running
 * fade, and a new one removes the old one first. The init stages build on each other: layers and
 * alphas at stage 2, events, paths and tasks at stage 3, the first refresh at stage 4.
 */
#include "Kestrane/hud/ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include "componentsystem/ComponentManager.h"
#include "components/rendering/RenderBase2D.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/actions/ActionManager.h"
#include "core/actions/ActionTargets.h"
#include "core/actions/Composites.h"
#include "core/actions/InstantActions.h"
#include "core/actions/NodeActions.h"
#include "core/actions/SpriteActions.h"
#include "core/actions/TimingActions.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(ProgressBar, UpdatePhase::None)

namespace {

u16 renderType() { return static_cast<u16>(RenderBase2D::s_componentType.id); }

// A null node gives null, so a layer the bar does not have simply ends up as a null handle.
RenderBase2D* firstRenderer(Node* node) {
    return node ? static_cast<RenderBase2D*>(node->findComponent(renderType(), true, Symbol(), false, false)) : nullptr;
}

} // namespace

void ProgressBar::registerProperties() {
    const PropertyRegistrar<Def> defs{"ProgressBar::Def"};
    defs.field<Symbol>(ValueType::Path, "currentValuePath", "", &Def::currentValuePath, Symbol());
    defs.field<Symbol>(ValueType::Path, "maxValuePath", "", &Def::maxValuePath, Symbol());
    defs.field<Symbol>(ValueType::Path, "increaseEvent", "", &Def::increaseEvent, Symbol());
    defs.field<Symbol>(ValueType::Path, "decreaseEvent", "", &Def::decreaseEvent, Symbol());

    using Self = ProgressBar;
    const PropertyRegistrar<Self> own{"ProgressBar"};
    // The two paths go through their setters so that a path changed at run time is resolved at
    // once. The event names are plain fields, read when stage 3 joins them.
    own.rw<Symbol, &Self::currentValuePath, &Self::setCurrentValuePath>(ValueType::Path, "currentValuePath", "",
                                                                        Symbol());
    own.rw<Symbol, &Self::maxValuePath, &Self::setMaxValuePath>(ValueType::Path, "maxValuePath", "", Symbol());
    own.field<Symbol>(ValueType::Path, "increaseEvent", "", &Self::increaseEvent, Symbol());
    own.field<Symbol>(ValueType::Path, "decreaseEvent", "", &Self::decreaseEvent, Symbol());
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<Self, &Self::refresh>("ProgressBar", "refresh", ""));
    pm.registerProperty(new CallbackProperty<Self, &Self::show>("ProgressBar", "show", ""));
    pm.registerProperty(new CallbackProperty<Self, &Self::hide>("ProgressBar", "hide", ""));
}

void ProgressBar::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_currentValue.clear();
        m_maxValue.clear();
        m_recordedAlphas.clear();
        m_background = m_middleground = m_foreground = PoolHandle();
        m_indicator = m_particles = PoolHandle();
        m_refreshAction = m_fadeAction = PoolHandle();
        m_clearFadeTask = m_clearRefreshTask = PoolHandle();
        return;
    }
    if (!m_node) return;
    // The alphas recorded here are what show() fades back to, so they must be taken while the
    // renderers still have their intended look.
    if (stage == 2) {
        std::vector<Component*> renderers;
        m_node->getComponents(renderers, renderType(), true, true, true);
        for (Component* component : renderers) {
            const f32 alpha = static_cast<RenderBase2D*>(component)->alpha();
            // If the stage runs again, the entry for the same component is overwritten; a second
            // entry would give show() two fades on one component.
            auto found = std::find_if(m_recordedAlphas.begin(), m_recordedAlphas.end(),
                                      [&](const auto& entry) { return entry.first == component->handle(); });
            if (found != m_recordedAlphas.end())
                found->second = alpha;
            else
                m_recordedAlphas.emplace_back(component->handle(), alpha);
        }
        // Layers are found by node name, but the handle kept is that of the renderer; layerNode
        // goes back from it to the node.
        auto bind = [&](const char* name) {
            RenderBase2D* found = firstRenderer(m_node->findChild(Symbol(name), false));
            return found ? found->handle() : PoolHandle();
        };
        m_background = bind("background");
        m_middleground = bind("middleground");
        m_foreground = bind("foreground");
        Node* indicator = m_node->findChild(Symbol("indicator"), false);
        Node* particles = indicator ? indicator->findChild(Symbol("particles"), false) : nullptr;
        m_indicator = indicator ? indicator->handle() : PoolHandle();
        m_particles = particles ? particles->handle() : PoolHandle();
    } else if (stage == 3) {
        joinNodeEvent(this, m_node, increaseEvent.c_str(), [](void* self, void*) { static_cast<ProgressBar*>(self)->refresh(); });
        joinNodeEvent(this, m_node, decreaseEvent.c_str(), [](void* self, void*) { static_cast<ProgressBar*>(self)->onDecrease(); });
        // The setters only store the name before stage 3, so paths read from the definition
        // earlier are resolved by this second call.
        setCurrentValuePath(m_currentValuePath);
        setMaxValuePath(m_maxValuePath);
        m_refreshAction = m_fadeAction = PoolHandle();
        TaskManager& tasks = TaskManager::instance();
        // A repeated stage 3 would otherwise leave the tasks of the previous run behind.
        tasks.cancel(m_clearRefreshTask, true);
        tasks.cancel(m_clearFadeTask, true);
        // These two tasks are made once and fetched by handle for every sequence, which runs one
        // as its last step to report that it has ended.
        m_clearRefreshTask = (new Task0<void, ProgressBar>(this, &ProgressBar::clearRefresh))->handle();
        m_clearFadeTask = (new Task0<void, ProgressBar>(this, &ProgressBar::clearFade))->handle();
    } else if (stage == 4) {
        refresh();
    }
}

// Both tasks call back into this bar, so they are cancelled before the base releases it.
void ProgressBar::release() {
    TaskManager& tasks = TaskManager::instance();
    tasks.cancel(m_clearRefreshTask, true);
    tasks.cancel(m_clearFadeTask, true);
    m_clearRefreshTask = m_clearFadeTask = PoolHandle();
    Component::release();
}

void ProgressBar::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    setCurrentValuePath(own->currentValuePath);
    setMaxValuePath(own->maxValuePath);
    increaseEvent = own->increaseEvent;
    decreaseEvent = own->decreaseEvent;
    if (reinit) onInitStage(nullptr, 1);
}

void ProgressBar::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->currentValuePath = m_currentValuePath;
    own->maxValuePath = m_maxValuePath;
    own->increaseEvent = increaseEvent;
    own->decreaseEvent = decreaseEvent;
}

Component::Def* ProgressBar::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ProgressBar::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ProgressBar::setCurrentValuePath(Symbol path) {
    m_currentValuePath = path;
    if (m_initStage >= 3 && !path.empty()) m_currentValue.resolve(m_node, path);
}

void ProgressBar::setMaxValuePath(Symbol path) {
    m_maxValuePath = path;
    if (m_initStage >= 3 && !path.empty()) m_maxValue.resolve(m_node, path);
}

// The value is written through a pointer to an f32, so a property of any other type is refused
// rather than read. A path that resolved to nothing is refused as well.
bool ProgressBar::readF32(const PropertyReference* reference, f32& out) {
    if (!reference || !reference->property || reference->property->typeCode != ValueType::F32) return false;
    return reference->get(&out);
}

// The result lies between 0 and 1: 30 of 40 gives 0.75, and 50 of 40 is capped at 1. A value that
// cannot be read gives an empty bar.
f32 ProgressBar::fillRatio() const {
    f32 current = 0.0f;
    f32 maximum = 0.0f;
    if (!readF32(m_currentValue.get(), current) || !readF32(m_maxValue.get(), maximum)) return 0.0f;
    // NaN has to be caught here: std::min(1.0f, NaN) returns 1, which would draw a full bar.
    if (current <= 0.0f || std::isnan(current) || std::isnan(maximum)) return 0.0f;
    // Avoids dividing by zero. The current value was tested first, so 0 of 0 is empty, while 5 of
    // 0 is full.
    if (maximum <= 0.0f) return 1.0f;
    return std::min(1.0f, current / maximum);
}

RenderBase2D* ProgressBar::layer(PoolHandle handle) const {
    return Actions::liveComponent<RenderBase2D>(handle);
}

Node* ProgressBar::layerNode(PoolHandle handle) const {
    RenderBase2D* found = layer(handle);
    return found ? found->getNode() : nullptr;
}

// Shifts the centre of a scaled layer left by half of the missing width, so its left edge stays
// put. With a background 100 wide at x 200 and a ratio of 0.6, x is 200 - 0.4 * 0.5 * 100 = 180,
// and a layer 60 wide covers 150 to 210. Without a background there is no width to measure, and
// callers change no layer.
bool ProgressBar::placement(Placement& out) {
    out.ratio = fillRatio();
    Node* background = layerNode(m_background);
    if (!background) return false;
    const Rect2f& bounds = background->getWorldBounds();
    out.width = bounds.maxX - bounds.minX;
    out.x = background->position().x - (1.0f - out.ratio) * 0.5f * out.width;
    return true;
}

// Puts the indicator at the right end of the fill: in the example of placement, 180 + 0.5 * 0.6 *
// 100 = 210. Its y is kept. The indicator and its particles are both optional.
void ProgressBar::placeIndicator(const Placement& at) {
    if (Node* indicator = m_indicator.isNull() ? nullptr : Node::get(m_indicator)) {
        indicator->setPosition(V2f(at.x + 0.5f * at.ratio * at.width, indicator->position().y));
        indicator->markTransformChanged(true, true);
    }
    if (Node* particles = m_particles.isNull() ? nullptr : Node::get(m_particles)) {
        const bool on = true;
        particles->setComponentProperty("ParticleSystem", "enabled", &on);
    }
}

// The middleground jumps to the new value and the foreground grows into it over fillDuration, so a
// gain is visible ahead of the fill.
void ProgressBar::refresh() {
    Placement at;
    if (!placement(at)) return;
    if (Node* middle = layerNode(m_middleground)) {
        middle->setScale(V2f(at.ratio, middle->scale().y));
        middle->markTransformChanged(true, true);
        middle->setPosition(V2f(at.x, middle->position().y));
        middle->markTransformChanged(true, true);
    }
    ActionManager& actions = ActionManager::instance();
    // The running animation may be an earlier refresh or the delayed shrink of onDecrease; left
    // alive, it would go on moving a layer towards an outdated value.
    if (!m_refreshAction.isNull()) actions.removeAction(m_refreshAction);
    m_refreshAction = PoolHandle();
    if (Node* front = layerNode(m_foreground)) {
        m_refreshAction = actions.runSequence(
            new Actions::Parallel(new Actions::ScaleNodeTo(front, V2f(at.ratio, front->scale().y), fillDuration),
                                  new Actions::MoveNodeTo(front, V2f(at.x, front->position().y), fillDuration), nullptr),
            new Actions::Task(TaskManager::instance().getTask(m_clearRefreshTask), false), nullptr);
    }
    placeIndicator(at);
}

// The mirror image of refresh: the foreground drops at once, and the middleground waits for
// shrinkDelay before it shrinks, leaving the lost part visible meanwhile. show() comes first, so
// the bar appears even when it cannot be placed.
void ProgressBar::onDecrease() {
    show();
    Placement at;
    if (!placement(at)) return;
    Node* front = layerNode(m_foreground);
    if (front) {
        front->setScale(V2f(at.ratio, front->scale().y));
        front->markTransformChanged(true, true);
        front->setPosition(V2f(at.x, front->position().y));
        front->markTransformChanged(true, true);
    }
    ActionManager& actions = ActionManager::instance();
    if (!m_refreshAction.isNull()) actions.removeAction(m_refreshAction);
    m_refreshAction = PoolHandle();
    Node* middle = layerNode(m_middleground);
    if (middle) {
        // Read after the foreground was placed. The middleground takes over its vertical scale and
        // position, or keeps its own when there is no foreground.
        const V2f frontScale = front ? front->scale() : middle->scale();
        const V2f frontPosition = front ? front->position() : middle->position();
        m_refreshAction = actions.runSequence(
            new Actions::Delay(shrinkDelay),
            new Actions::Parallel(new Actions::ScaleNodeTo(middle, V2f(at.ratio, frontScale.y), fillDuration),
                                  new Actions::MoveNodeTo(middle, V2f(at.x, frontPosition.y), fillDuration), nullptr),
            new Actions::Task(TaskManager::instance().getTask(m_clearRefreshTask), false), nullptr);
    }
    placeIndicator(at);
}

void ProgressBar::show() {
    ActionManager& actions = ActionManager::instance();
    f32 duration = showDuration;
    // A handle still set means a fade is under way, as the closing task clears it at the end. The
    // bar may then be partly visible, so the interrupted duration is used.
    if (!m_fadeAction.isNull()) {
        actions.removeAction(m_fadeAction);
        duration = interruptedShowDuration;
    }
    auto* fades = new Actions::Parallel(nullptr);
    // Each component returns to its own recorded alpha, not to 1: a layer recorded at 0.5 ends at
    // 0.5 again.
    for (const auto& [component, alpha] : m_recordedAlphas)
        fades->add(new Actions::FadeAlpha(component, duration, alpha, false));
    m_fadeAction = actions.runSequence(fades, new Actions::Task(TaskManager::instance().getTask(m_clearFadeTask), false),
                                       nullptr);
}

// Fades out the whole node instead of the recorded list. The recorded alphas are left untouched,
// which is what lets show() bring the bar back.
void ProgressBar::hide() {
    ActionManager& actions = ActionManager::instance();
    if (!m_fadeAction.isNull()) actions.removeAction(m_fadeAction);
    m_fadeAction = actions.runSequence(new Actions::FadeOutNode(m_node, hideDuration),
                                       new Actions::Task(TaskManager::instance().getTask(m_clearFadeTask), false),
                                       nullptr);
}

// Puts the foreground at the current value without animating. The layer and the placement are
// checked before anything is removed, so a bar that cannot be placed keeps its running animation.
void ProgressBar::settleForeground() {
    Placement at;
    Node* front = layerNode(m_foreground);
    if (!front || !placement(at)) return;
    if (!m_refreshAction.isNull()) ActionManager::instance().removeAction(m_refreshAction);
    m_refreshAction = PoolHandle();
    front->setScale(V2f(at.ratio, front->scale().y));
    front->markTransformChanged(true, true);
    front->setPosition(V2f(at.x, front->position().y));
    front->markTransformChanged(true, true);
}

} // namespace TulvarGames
