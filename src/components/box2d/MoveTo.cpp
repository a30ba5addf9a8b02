/*
 * Moves a node in equal fixed steps along a straight line to moveTo. The "move" callback records
 * the start point and the distance; each update then takes one step and subtracts its length from
 * m_remaining. When that is used up, the node is put on moveTo and "moveDone" is sent. m_moving
 * guards the whole run, so move() is ignored until the current move has ended or been cancelled.
 */
#include "components/box2d/MoveTo.h"

#include <cmath>
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(MoveTo, UpdatePhase::FixedMotion)

namespace {
// The length of one fixed step in engine time.
constexpr f32 moveToFixedStep = 1.0f / 180.0f;
} // namespace

void MoveTo::registerProperties() {
    const PropertyRegistrar<Def> defs{"MoveTo::Def"};
    defs.field<V2f>(ValueType::Vec2f, "moveTo", "", &Def::moveTo, V2f(0.0f, 0.0f));
    defs.field<f32>(ValueType::F32, "speed", "step=0.1 min=0", &Def::speed, 10.0f);

    const PropertyRegistrar<MoveTo> live{"MoveTo"};
    live.field<V2f>(ValueType::Vec2f, "moveTo", "", &MoveTo::moveTo, V2f(0.0f, 0.0f));
    live.field<f32>(ValueType::F32, "speed", "step=0.1 min=0", &MoveTo::speed, 10.0f);
    PropertyManager::instance().registerProperty(new CallbackProperty<MoveTo, &MoveTo::move>("MoveTo", "move", ""));
}

void MoveTo::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_moving = false;
        m_body = PoolHandle();
    } else if (stage == 2 && m_node) {
        // The body is looked up once here; one added to the node later is not seen until stage 2
        // runs again.
        Box2dBody* found = m_node->getComponent<Box2dBody>();
        m_body = found ? found->handle() : PoolHandle();
        m_node->makeDynamic(true);
    } else if (stage == 3) {
        m_moving = false;
    }
}

void MoveTo::release() {
    m_moving = false;
    m_body = PoolHandle();
    Component::release();
}

void MoveTo::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    moveTo = def->moveTo;
    speed = def->speed;
    if (reinit) onInitStage(nullptr, 1);
}

void MoveTo::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->moveTo = moveTo;
    def->speed = speed;
}

Component::Def* MoveTo::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MoveTo::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* MoveTo::body() const {
    return Actions::liveComponent<Box2dBody>(m_body);
}

// With moveTo equal to the current position the distance is 0, and the next update ends the move
// at once, still with "moveDone".
void MoveTo::move() {
    if (m_moving || !isActive() || !m_node) return;
    m_moving = true;
    m_start = m_node->position();
    const V2f offset = moveTo - m_start;
    m_remaining = std::sqrt(offset.x * offset.x + offset.y * offset.y);
}

void MoveTo::update(u32 /*phase*/) {
    if (!m_moving || !m_node) return;
    // Taken from the start point and not from the current position, so rounding or an outside push
    // cannot turn the direction during the move.
    V2f direction = moveTo - m_start;
    const f32 length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // Avoids dividing by zero when the move starts on its end point.
    direction = length > 0.0f ? V2f(direction.x / length, direction.y / length) : V2f(0.0f, 0.0f);
    // At speed 10 a step is 10 / 180, about 0.056 units, so 90 units take about 1620 steps or 9
    // seconds.
    const V2f step = direction * (moveToFixedStep * speed);
    m_remaining -= std::sqrt(step.x * step.x + step.y * step.y);

    // A physical node takes its position from its body, so the body is moved; writing to the node
    // alone would be undone by the next sync.
    Box2dBody* carrier = m_node->isPhysical() ? body() : nullptr;
    if (carrier) {
        carrier->teleport(m_node->position() + step);
    } else {
        m_node->setPosition(m_node->position() + step);
        m_node->invalidateTransform();
        m_node->markTransformChanged(true, true);
    }

    // The small tolerance absorbs the rounding left by many subtractions, which could otherwise
    // cost one more step. The last step may overshoot, and the lines below correct that.
    if (m_remaining < 1e-6f) {
        // The body goes to the end point as well: the node alone would be
        // put back on the body's overshoot by the next sync.
        if (carrier)
            carrier->teleport(moveTo);
        else
            m_node->setPosition(moveTo);
        m_node->invalidateTransform();
        m_node->markTransformChanged(true, true);
        // Cleared before the event goes out, so that a listener can call move() from inside it to
        // start the next leg.
        m_moving = false;
        EventManager::instance().send(m_node, "moveDone", this);
    }
}

} // namespace TUL
