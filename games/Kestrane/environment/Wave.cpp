/*
 * Simulates and draws a one-dimensional water surface as a row of column heights shared by all the
 * steps here. Stage 3 of onInitStage lays the columns out from the node's Path, so the column
 * width has to be set by then. From there node events change single heights through disturb, and
 * update first advances the row with simulate and then turns it into vertices with draw. The two
 * end columns are never pushed or stepped, so they hold the surface at rest level at both edges.
 */
#include "Kestrane/environment/Wave.h"

#include <algorithm>
#include <cmath>
#include "components/box2d/Box2dBody.h"
#include "components/motion/MotionSupport.h"
#include "components/motion/Path.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventManager.h"
#include "core/EventJoin.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer2D.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Wave, UpdatePhase::FrameRender)

namespace {

void disturbThunk(void* self, void* payload) { static_cast<Wave*>(self)->disturb(static_cast<Node*>(payload)); }

} // namespace

// Column width and speed go through their setters in the live set because simulate reads squares
// cached there; writing the members directly would leave those stale.
void Wave::registerProperties() {
    const PropertyRegistrar<Def> defs{"Wave::Def"};
    defs.field<f32>(ValueType::F32, "columnWidth", "", &Def::columnWidth, 1.0f);
    defs.field<f32>(ValueType::F32, "speed", "", &Def::speed, 1.0f);
    defs.field<f32>(ValueType::F32, "noise", "", &Def::noise, 0.1f);
    defs.field<f32>(ValueType::F32, "maxSlope", "", &Def::maxSlope, 10.0f);
    defs.field<f32>(ValueType::F32, "damping", "min=0.0 max=1.0", &Def::damping, 0.7f);
    defs.field<f32>(ValueType::F32, "forceFactor", "", &Def::forceFactor, 1.0f);
    defs.field<f32>(ValueType::F32, "lineHeight", "", &Def::lineHeight, 0.1f);
    defs.field<f32>(ValueType::F32, "maxDisplacement", "", &Def::maxDisplacement, 5.0f);
    const PropertyRegistrar<Wave> live{"Wave"};
    live.rw<f32, &Wave::columnWidth, &Wave::setColumnWidth>(ValueType::F32, "columnWidth", "", 1.0f);
    live.rw<f32, &Wave::speed, &Wave::setSpeed>(ValueType::F32, "speed", "", 1.0f);
    live.rw<f32, &Wave::noise, &Wave::setNoise>(ValueType::F32, "noise", "", 0.1f);
    live.field<f32>(ValueType::F32, "maxSlope", "", &Wave::maxSlope, 10.0f);
    live.field<f32>(ValueType::F32, "damping", "min=0.0 max=1.0", &Wave::damping, 0.7f);
    live.field<f32>(ValueType::F32, "forceFactor", "", &Wave::forceFactor, 1.0f);
    live.field<f32>(ValueType::F32, "lineHeight", "", &Wave::lineHeight, 0.1f);
    live.field<f32>(ValueType::F32, "maxDisplacement", "", &Wave::maxDisplacement, 5.0f);
}

// ---- Lifecycle -------------------------------------------------------------------

void Wave::onInitStage(const Component::Def* def, u32 stage) {
    RenderBase2D::onInitStage(def, stage);
    if (stage == 0) {
        m_restBounds = Rect2f();
        m_columns.clear();
        m_nextHeights.clear();
    } else if (stage == 1) {
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, triangleStrip);
    } else if (stage == 3) {
        layOutColumns();
        // One handler serves both events: the sign of the body's vertical velocity decides whether
        // the surface is pushed down or up.
        joinNodeEvent(this, m_node, "onEnter", &disturbThunk);
        joinNodeEvent(this, m_node, "onExit", &disturbThunk);
    }
}

// Without a path or points the row stays empty, and disturb, simulate and draw all return early.
void Wave::layOutColumns() {
    m_columns.clear();
    const Path* path = m_node ? m_node->getComponent<Path>() : nullptr;
    if (path && !path->points.empty()) {
        // Seeded with the first point, not with zeros, which would stretch the bounds to the
        // origin for a path lying elsewhere.
        Rect2f bounds(path->points[0].x, path->points[0].y, path->points[0].x, path->points[0].y);
        for (const V2f& p : path->points) {
            bounds.minX = std::min(bounds.minX, p.x);
            bounds.minY = std::min(bounds.minY, p.y);
            bounds.maxX = std::max(bounds.maxX, p.x);
            bounds.maxY = std::max(bounds.maxY, p.y);
        }
        m_restBounds = bounds;
        const f32 width = bounds.width();
        f32 k = m_columnWidth > 0.0f ? std::floor(width / m_columnWidth) : 0.0f;
        // Written as a negated test so that a NaN also lands here; converting NaN to an integer
        // below would be undefined.
        if (!(k < static_cast<f32>(maxColumns))) {
            DataChecks::report(this, "columnWidth", DataChecks::text(m_columnWidth),
                               ("gives more than " + std::to_string(maxColumns) + " columns over a width of " +
                                DataChecks::text(width))
                                   .c_str(),
                               "it lays out " + std::to_string(maxColumns) + " wider ones");
            k = std::isfinite(width) ? static_cast<f32>(maxColumns - 1) : 0.0f;
        }
        // Columns span the path exactly, never narrower than asked for.
        if (k >= 1.0f) setColumnWidth(width / k);
        // There is one more column than there are gaps. A path narrower than one column gets a
        // single column, which is drawn but never moves.
        const u32 count = k >= 1.0f ? static_cast<u32>(k) + 1 : 1;
        m_columns.reserve(count);
        for (u32 i = 0; i < count; ++i) {
            Column column;
            column.x = bounds.minX + static_cast<f32>(i) * m_columnWidth;
            m_columns.push_back(column);
        }
    }
    // Must match the row in size, as simulate requires; the end entries stay 0 and serve as fixed
    // neighbours in the slope limit.
    m_nextHeights.assign(m_columns.size(), 0.0f);
}

void Wave::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    const auto& def = *static_cast<const Def*>(base);
    applyRenderDef(def);
    // Set before the speed, whose cap is worked out from the current column width.
    setColumnWidth(DataChecks::above(this, "columnWidth", def.columnWidth, 0.0f, Def().columnWidth));
    setSpeed(DataChecks::atLeast(this, "speed", def.speed, 0.0f, Def().speed));
    m_noise = def.noise;
    maxSlope = def.maxSlope;
    damping = DataChecks::within(this, "damping", def.damping, 0.0f, 1.0f, Def().damping);
    forceFactor = def.forceFactor;
    lineHeight = def.lineHeight;
    maxDisplacement = def.maxDisplacement;
    // Repeats only stage 1, so the columns and their motion are kept.
    if (reinit) onInitStage(nullptr, 1);
}

void Wave::writeDef(Component::Def* base) const {
    if (!base) return;
    RenderBase2D::writeDef(base);
    auto* def = static_cast<Def*>(base);
    // Width and speed are written as in effect, after stretching and capping, which can differ
    // from what was asked for.
    def->columnWidth = m_columnWidth;
    def->speed = m_speed;
    def->noise = m_noise;
    def->maxSlope = maxSlope;
    def->damping = damping;
    def->forceFactor = forceFactor;
    def->lineHeight = lineHeight;
    def->maxDisplacement = maxDisplacement;
}

Component::Def* Wave::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Wave::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Wave::setColumnWidth(f32 width) {
    m_columnWidth = width;
    m_columnWidthSquared = width * width;
}

// The cap scales with the column width: at 0.5 it is 60 * 0.5 = 30.
void Wave::setSpeed(f32 speed) {
    const f32 fastest = maxSpeedPerColumn * m_columnWidth;
    if (speed > fastest)
        DataChecks::reportOnce(this, "speed", DataChecks::text(speed),
                               ("is above " + DataChecks::text(maxSpeedPerColumn) + " column widths a second (" +
                                DataChecks::text(fastest) + ")")
                                   .c_str(),
                               "it takes " + DataChecks::text(fastest));
    m_speed = std::min(speed, fastest);
    m_speedSquared = m_speed * m_speed;
}

// ---- Disturbance --------------------------------------------------------------------

void Wave::disturb(Node* intruder) {
    if (!intruder || !m_node || m_columns.empty()) return;
    const i64 n = static_cast<i64>(m_columns.size());
    const f32 x0 = m_node->localToWorld(V2f(m_columns.front().x, 0.0f)).x;
    // With columns 0.5 apart and the first at 0, a node at x 3.7 gives floor(7.4) = 7, the column
    // at 3.5.
    const f32 offset = m_columnWidth != 0.0f ? std::floor((intruder->position().x - x0) / m_columnWidth) : -1.0f;
    // Out of the row (or not a number) counts as the last column.
    i64 i = n - 1;
    if (offset >= 0.0f && offset < static_cast<f32>(n)) i = static_cast<i64>(offset);
    // simulate never touches the end columns, so a push there would never fade.
    if (i == 0 || i == n - 1) return;
    auto* body = intruder->getComponent<Box2dBody>();
    if (!body || !body->b2body()) return;
    const f32 d = body->velocity().y * body->b2body()->GetMass() * forceFactor;
    // A NaN would pass through the clamp and spread from neighbour to neighbour in simulate.
    if (!std::isfinite(d)) return;
    // The clamp bounds one push, not the total height: velocity -3, mass 2 and factor 1 give -6,
    // which lowers the column by 5 at the default limit.
    m_columns[static_cast<std::size_t>(i)].height += std::clamp(d, -maxDisplacement, maxDisplacement);
}

// ---- The frame ------------------------------------------------------------------------

void Wave::update(u32 /*phase*/) {
    const u32 mask = cameraMask();
    if (mask == 0) return;
    // A longer frame slows the wave instead of breaking it: at top speed a wave crosses 60 * 0.016
    // = 0.96 columns per step, just under the one column that an explicit step can bear.
    simulate(std::min(static_cast<f32>(MotionClock::deltaTime()), longestStep));
    draw(mask);
}

void Wave::simulate(f32 dt) {
    const std::size_t n = m_columns.size();
    if (n <= 2 || m_nextHeights.size() != n) return;
    const f32 stiffness = m_columnWidthSquared > 0.0f ? m_speedSquared / m_columnWidthSquared : 0.0f;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        Column& c = m_columns[i];
        const f32 curvature = m_columns[i - 1].height + m_columns[i + 1].height - 2.0f * c.height;
        // Damping applies once per step, not per second, so the frame rate affects how fast waves
        // die.
        c.velocity = (c.velocity + curvature * stiffness * dt) * damping;
        // Goes to the second buffer so that the next column still reads this one's old height.
        m_nextHeights[i] = c.height + c.velocity * dt;
    }
    const f32 e = maxSlope * m_columnWidth;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // Compares a column with the mean of its neighbours and moves it just far enough to leave
        // a difference of e. With e = 10, neighbours at 0 and a height of 12, f is -12 and the
        // height becomes 10. The left neighbour is already limited, the right one not yet.
        const f32 f = (m_nextHeights[i - 1] + m_nextHeights[i + 1]) * 0.5f - m_nextHeights[i];
        if (f > e)
            m_nextHeights[i] += f - e;
        else if (f < -e)
            m_nextHeights[i] += f + e;
        m_columns[i].height = m_nextHeights[i];
    }
}

void Wave::draw(u32 mask) {
    if (m_columns.empty() || !keyHasVertexFormat(3)) return;
    // Two vertices of three floats per column: 21 columns take 42 vertices and 126 floats.
    const u32 count = static_cast<u32>(2 * m_columns.size());
    const f32 z = Layer::depthOf(this);
    f32* room = nullptr;
    noteDraw(RenderManager::instance().reserveVertices(mask, drawEntry, room, count));
    if (!room) return;
    // Top and bottom alternate, as a triangle strip needs. lineHeight keeps the strip visible
    // where the water is at rest.
    for (const Column& c : m_columns) {
        *room++ = c.x;
        *room++ = m_restBounds.maxY + c.height + lineHeight;
        *room++ = z;
        *room++ = c.x;
        *room++ = m_restBounds.maxY;
        *room++ = z;
    }
}

} // namespace TUL
