/*
 * Finds out when the pieces of a broken object have been pulled apart and then laid back the way
 * they were at the break. The node's "break" event fills the piece list and arms the component.
 * After that update() works in two phases: it first waits for one piece to leave its place, then
 * counts the pieces at rest in place until complete() can run. Each piece is measured against the
 * one before it in the list, so the order set in onBreak() must hold afterwards. Bodies are looked
 * up from their handles at each use, because a piece may vanish between frames.
 */
#include "Kestrane/environment/CheckReassembly.h"

#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/BreakOnCollision.h"
#include "components/logic/Spawner.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(CheckReassembly, UpdatePhase::FrameRender)

namespace {

// Resolves a handle to a body that can be measured right now, or null. A non-null result has a
// Box2D body and a node, so callers use b2body() and getNode() on it without further checks.
Box2dBody* checkReassemblyLiveBody(PoolHandle handle) {
    Box2dBody* body = Box2dBody::pool() ? Box2dBody::pool()->get(handle) : nullptr;
    return body && body->state() != 0 && body->b2body() && body->getNode() ? body : nullptr;
}

} // namespace

void CheckReassembly::registerProperties() {
    const PropertyRegistrar<Def> defs{"CheckReassembly::Def"};
    defs.field<V2f>(ValueType::Vec2f, "positionTolerance", "", &Def::positionTolerance, V2f(3.0f, 3.0f));
    defs.field<f32>(ValueType::F32, "rotationTolerance", "step=0.1 min=0 max=6.283", &Def::rotationTolerance, 0.2f);
    using C = CheckReassembly;
    const PropertyRegistrar<C> live{"CheckReassembly"};
    // Written through the setter, unlike rotationTolerance, because the pull-apart limit is
    // derived from this value and must change with it.
    live.rw<V2f, &C::positionTolerance, &C::setTolerance>(ValueType::Vec2f, "positionTolerance", "", V2f(3.0f, 3.0f));
    live.field<f32>(ValueType::F32, "rotationTolerance", "step=0.1 min=0 max=6.283", &C::rotationTolerance, 0.2f);
}

void CheckReassembly::setTolerance(V2f tolerance) {
    m_positionTolerance = tolerance;
    // Leaving takes 10% more than staying in place, so a piece resting at the very edge does not
    // count as pulled apart. A tolerance of 2 gives 2.2, and a shift of 2.1 is not yet a
    // departure.
    m_apartTolerance = V2f(1.1f * tolerance.x, 1.1f * tolerance.y);
}

void CheckReassembly::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3 || !m_node) return;
    m_armed = false;
    m_pulledApart = false;
    m_placedCount = 0;
    setTolerance(m_positionTolerance);
    Event* event = EventManager::instance().getNodeEvent(m_node, "break");
    // A repeated stage 3 finds the connection in place, so one break does not run onBreak() twice.
    if (event && !event->isConnected(this)) {
        event->connect(this, [](void* self, void* payload) {
            static_cast<CheckReassembly*>(self)->onBreak(static_cast<BreakOnCollision*>(payload));
        });
        EventManager::instance().addListener(this, event);
    }
}

void CheckReassembly::release() {
    m_pieces.clear();
    Component::release();
}

// Works in three passes: collect the pieces, sort them by height, then take the offsets. An offset
// refers to the neighbour below, which is known only once the order is final.
void CheckReassembly::onBreak(BreakOnCollision* breaker) {
    if (!breaker) return;
    for (const PoolHandle handle : breaker->parts()) {
        Node* node = Node::get(handle);
        auto* body = node ? node->getComponent<Box2dBody>() : nullptr;
        // A piece without a body can never be measured.
        if (!body) continue;
        PartEntry entry;
        entry.body = body->handle();
        entry.rotation = node->rotation();
        m_pieces.push_back(entry);
    }
    // Heights are taken once, before the sort compares them.
    std::vector<std::pair<f32, PartEntry>> keyed;
    keyed.reserve(m_pieces.size());
    for (const PartEntry& entry : m_pieces) {
        Box2dBody* body = checkReassemblyLiveBody(entry.body);
        // A body that is gone sorts as height 0. Its entry stays in the list and still counts in
        // the total that update() has to reach.
        keyed.emplace_back(body ? body->massCenter().y : 0.0f, entry);
    }
    // The sort is stable, so pieces at equal height keep the order in which they were added.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) m_pieces[i] = keyed[i].second;
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        PartEntry& entry = m_pieces[i];
        entry.isAnchor = i == 0;
        // The lowest piece has no neighbour below, so update() judges it by rest and rotation
        // alone and sends no "assemblePart" for it.
        if (i == 0) {
            entry.reported = true;
            entry.offset = V2f(0.0f, 0.0f);
            continue;
        }
        entry.reported = false;
        Box2dBody* previous = checkReassemblyLiveBody(m_pieces[i - 1].body);
        Box2dBody* body = checkReassemblyLiveBody(entry.body);
        if (previous && body) {
            const V2f a = previous->massCenter();
            const V2f b = body->massCenter();
            // Previous minus own: with the lower centre at (10, 4) and this one at (11, 6) the
            // offset is (-1, -2). Only the relative place is kept, so the pieces may be put
            // together somewhere else.
            entry.offset = V2f(a.x - b.x, a.y - b.y);
        }
    }
    m_pulledApart = false;
    m_armed = true;
    applyActive(true);
}

void CheckReassembly::update(u32 /*phase*/) {
    if (!m_armed) return;
    const u32 n = static_cast<u32>(m_pieces.size());
    // Fewer than two pieces have nothing to be put together.
    if (n < 2) return;
    // After completion the count stays at n, and this line keeps "assembled" from being sent every
    // frame.
    if (m_pulledApart && m_placedCount >= n) return;
    m_placedCount = 0;
    for (u32 i = 0; i < n; ++i) {
        PartEntry& entry = m_pieces[i];
        Box2dBody* body = checkReassemblyLiveBody(entry.body);
        if (entry.isAnchor) {
            if (m_pulledApart && body && !body->b2body()->IsAwake() &&
                std::fabs(entry.rotation - body->getNode()->rotation()) <= rotationTolerance)
                ++m_placedCount;
            continue;
        }
        Box2dBody* previous = checkReassemblyLiveBody(m_pieces[i - 1].body);
        // A piece that is gone is never in place, and one next to a gone
        // piece has nothing to be measured against.
        if (!body || !previous) {
            if (m_pulledApart) entry.reported = false;
            continue;
        }
        const V2f a = previous->massCenter();
        const V2f b = body->massCenter();
        // With the offset (-1, -2) and centres now at (20, 4) and (23, 6), a.x - b.x is -3, so dx
        // is 2 and dy is 0, which is in place for a tolerance of 3.
        const f32 dx = std::fabs(a.x - b.x - entry.offset.x);
        const f32 dy = std::fabs(a.y - b.y - entry.offset.y);
        if (!m_pulledApart) {
            // A sleeping piece cannot start the second phase. The loop ends at the first
            // departure, and counting begins with the next frame.
            if (body->b2body()->IsAwake() && (dx > m_apartTolerance.x || dy > m_apartTolerance.y)) {
                m_pulledApart = true;
                break;
            }
            continue;
        }
        const bool inPlace = dx <= m_positionTolerance.x && dy <= m_positionTolerance.y &&
                             std::fabs(entry.rotation - body->getNode()->rotation()) <= rotationTolerance;
        // Out of place clears the mark, so a later return is announced again. In place but still
        // awake changes nothing. In place and asleep counts, and only the first such frame sends
        // the message.
        if (!inPlace) {
            entry.reported = false;
        } else if (!body->b2body()->IsAwake()) {
            ++m_placedCount;
            if (!entry.reported) {
                entry.reported = true;
                if (m_node) EventManager::instance().send(m_node, "assemblePart", this);
            }
        }
    }
    if (m_pulledApart && m_placedCount >= n) complete();
}

void CheckReassembly::complete() {
    if (!m_node) return;
    auto* spawner = static_cast<Spawner*>(m_node->findComponent(static_cast<u16>(Spawner::s_componentType.id), false,
                                                                Symbol("assembledSliverSpawner"), false, false));
    // The name is checked on the result too, so a spawner with another name is left alone.
    if (spawner && spawner->name() == Symbol("assembledSliverSpawner")) {
        // update() gets here only with two or more pieces, so back() exists.
        if (Box2dBody* last = checkReassemblyLiveBody(m_pieces.back().body)) {
            // The spawner is active just around this one spawn and is left inactive, whatever it
            // was before.
            spawner->applyActive(true);
            spawner->spawnAtPosition(last->massCenter());
            spawner->applyActive(false);
        }
    }
    EventManager::instance().send(m_node, "assembled", this);
}

void CheckReassembly::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    setTolerance(def->positionTolerance);
    rotationTolerance = def->rotationTolerance;
    // Stage 1 does not reset anything in onInitStage() here, so new tolerances leave the recorded
    // pieces and the progress as they are.
    if (reinit) onInitStage(nullptr, 1);
}

void CheckReassembly::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->positionTolerance = m_positionTolerance;
    def->rotationTolerance = rotationTolerance;
}

Component::Def* CheckReassembly::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CheckReassembly::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
