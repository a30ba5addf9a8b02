/*
 * Simulates a row of columns as a damped wave and turns it into path triangles. The fixed phase
 * moves heights and velocities in waveStep, and the frame phase reads the heights in
 * rebuildPoints, so the heights are what the two share. Disturbances from ripple, rippleAt and the
 * trigger events just overwrite one height, and the next wave steps spread it. The two arrays are
 * resized together in setColumnCount, because the loops index both by m_columnCount.
 */
#include "components/motion/HeightField.h"

#include <algorithm>
#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(HeightField, UpdatePhase::FixedPostPhysics | UpdatePhase::FrameInterpolation)

void HeightField::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, "HeightField::Def", "columnWidth", "", true, &Def::columnWidth, 5.0f));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, "HeightField::Def", "height", "", true, &Def::height, 20.0f));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, "HeightField::Def", "width", "", true, &Def::width, 30.0f));
    // This one goes through its setter, so that a change also recounts the columns; height and
    // width are plain fields and don't.
    pm.registerProperty(new RwProperty<HeightField, f32, &HeightField::columnWidth, &HeightField::setColumnWidth>(
        ValueType::F32, "HeightField", "columnWidth", "", true, 5.0f));
    pm.registerProperty(
        new Property<HeightField, f32>(ValueType::F32, "HeightField", "height", "", true, &HeightField::height, 20.0f));
    pm.registerProperty(
        new Property<HeightField, f32>(ValueType::F32, "HeightField", "width", "", true, &HeightField::width, 30.0f));
    pm.registerProperty(new CallbackProperty<HeightField, &HeightField::ripple>("HeightField", "ripple", ""));
}

void HeightField::onInitStage(const Component::Def* def, u32 stage) {
    Path::onInitStage(def, stage);
    if (stage != 2)
        return;
    autoCenter = false;
    if (m_node && m_node->parent()) {
        if (const Path* extent = m_node->parent()->getComponent<Path>()) {
            // The size must be taken before setColumnWidth below, which derives the column count
            // from the width.
            const V2f size = extent->size();
            width = size.x;
            height = size.y;
        }
    }
    setColumnWidth(m_columnWidth);
    // The guard keeps begin + 1 to end - 1 a valid range. The two end velocities are left out
    // because waveStep never reads them.
    if (m_columnCount > 2)
        std::fill(velocities.begin() + 1, velocities.end() - 1, 0.0f);
    ripple();
    if (!m_node)
        return;
    EventManager& events = EventManager::instance();
    for (const char* name : {"onEnter", "onExit"}) {
        // Stage 2 can run again on the same component; the isConnected test keeps a second pass
        // from connecting the handler twice.
        Event* event = events.getNodeEvent(m_node->root(), name);
        if (!event || event->isConnected(this))
            continue;
        event->connect<HeightField, &HeightField::onTriggerEvent>(this);
        events.addListener(this, event);
    }
}

void HeightField::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The base is told not to re-initialize, so that this happens once, below, after the fields of
    // this class are read as well.
    Path::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    setColumnWidth(own->columnWidth);
    height = own->height;
    width = own->width;
    if (reinit)
        onInitStage(nullptr, 1);
}

void HeightField::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Path::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->columnWidth = m_columnWidth;
    own->height = height;
    own->width = width;
}

Component::Def* HeightField::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* HeightField::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void HeightField::setColumnWidth(f32 columnWidth) {
    m_columnWidth = columnWidth;
    if (initStage() <= 1)
        return;
    // A column width of 0 or below has no columns (the division would
    // make an infinite count).
    if (!(columnWidth > 0.0f)) {
        // The test is written as a negation so that a width that is not a number ends up here too.
        setColumnCount(0);
        return;
    }
    // In the f32 of the fields, as the editor shows them: 22 / 2.2 makes 10
    // columns (in f64, where 2.2f is a little above 2.2, it would be 9).
    const f32 whole = std::trunc(width);
    // A width of 32.7 with columns of 5 becomes 32, then 6.4, then 6 columns.
    const f64 columns = static_cast<f64>(std::trunc(whole / columnWidth));
    // A negative width, or a result that is not a number, gives no columns; converting such a
    // value to u32 would be undefined.
    if (!(columns >= 0.0)) {
        setColumnCount(0);
        return;
    }
    // Compared as f64 before the conversion below, since a value too large for u32 can't be
    // converted either.
    if (columns > static_cast<f64>(maxColumns)) {
        TUL_LOG_ERROR("height field: %g columns are too many; it keeps %u", columns, maxColumns);
        setColumnCount(maxColumns);
        return;
    }
    setColumnCount(static_cast<u32>(columns));
}

void HeightField::setColumnCount(u32 count) {
    m_columnCount = count;
    heights.resize(count, 0.0f);
    velocities.resize(count, 0.0f);
}

void HeightField::ripple() {
    // Six columns put the bump at index 3. Only the height changes, so the wave starts from the
    // velocity the column already has.
    if (m_columnCount > 0)
        heights[m_columnCount / 2] = 3.0f;
}

void HeightField::rippleAt(const V2f& worldPosition, f32 velocityY) {
    if (m_columnCount == 0 || !m_node)
        return;
    const V2f origin = m_node->localToWorld(V2f(0.0f, 0.0f));
    // With width 30 and 6 columns the spacing is 5: a point 12 to the right of the origin gives
    // 2.4, so column 2. A width of 0 gives an infinite result or no number, which the range test
    // below turns away.
    const f32 spacing = width / static_cast<f32>(m_columnCount);
    const f32 column = (worldPosition.x - origin.x) / spacing;
    // Truncated toward zero: just left of the origin is still column 0.
    if (!(column > -1.0f && column < static_cast<f32>(m_columnCount)))
        return;
    // Converted by way of i32, because a negative fraction such as -0.5 must become 0 and a direct
    // conversion of negative values to unsigned is not something to build on.
    const u32 k = static_cast<u32>(static_cast<i32>(column));
    heights[k] = std::clamp(velocityY / 10.0f, -4.0f, 4.0f);
}

void HeightField::rippleAtNode(Node* node) {
    if (!node)
        return;
    // A node without a body has no speed to pass on and leaves the surface as it is.
    if (const Box2dBody* body = node->getComponent<Box2dBody>())
        rippleAt(body->position(), body->velocity().y);
}

void HeightField::onTriggerEvent(void* payload) { rippleAtNode(static_cast<Node*>(payload)); }

void HeightField::update(u32 phase) {
    if (phase == UpdatePhase::FixedPostPhysics)
        waveStep();
    else
        rebuildPoints();
}

void HeightField::waveStep() {
    const u32 n = m_columnCount;
    if (n < 2)
        return;
    // Above 2 for a positive column width, so a column is drawn to a little less than its
    // neighbours' mean and the surface sinks back to rest. The default width 5 gives 2.25.
    const f32 divisor = 2.0f + 0.05f * m_columnWidth;
    // Updated in place from left to right: heights[k - 1] already holds this step's value,
    // heights[k + 1] still the last one's. For heights 0, 3, 0 at rest and divisor 2.25 the middle
    // velocity becomes -3 * 0.99 = -2.97 and its height 3 - 2.97 / 180, about 2.98.
    for (u32 k = 1; k + 1 < n; ++k) {
        velocities[k] = ((heights[k - 1] + heights[k + 1]) / divisor - heights[k] + velocities[k]) * 0.99f;
        heights[k] = heights[k] + velocities[k] * stepSeconds;
    }
    // The ends have no second neighbour, so they copy the column beside them after the loop has
    // moved it.
    heights[0] = heights[1];
    heights[n - 1] = heights[n - 2];
}

void HeightField::rebuildPoints() {
    const u32 n = m_columnCount;
    points.clear();
    if (points.capacity() < 2u * n)
        points.reserve(2u * n);
    // Each pair of adjacent columns makes one strip of two triangles, six points; 6 columns give 5
    // strips and 30 points. Fewer than two columns leave the path empty, and "pathChanged" is
    // still sent.
    if (n > 1) {
        const f32 spacing = width / static_cast<f32>(n);
        f32 x0 = 0.0f;
        for (u32 j = 1; j < n; ++j) {
            const f32 x1 = spacing * static_cast<f32>(j);
            const f32 left = height + heights[j - 1];
            const f32 right = height + heights[j];
            points.insert(points.end(), {V2f(x0, 0.0f), V2f(x0, left), V2f(x1, right), V2f(x0, 0.0f),
                                         V2f(x1, right), V2f(x1, 0.0f)});
            x0 = x1;
        }
    }
    if (m_node)
        EventManager::instance().send(m_node, "pathChanged", this);
    updateBounds();
    if (m_node)
        m_node->setPosition(V2f(-m_center.x, -height / 2.0f));
}

} // namespace TUL
