/*
 * Keeps a list of 2D points and derives the component's size and centre from it. Definition data
 * is copied in by readDef without being measured, and stage 1 then runs updateBounds, which may
 * reverse the list, stores the box and may shift the node together with the points. The insert,
 * remove and move edits end in the same call, while setPoint, reverse and bakeTransform do not.
 * The queries read the list alone and accept an empty one. Both decomposition methods share one
 * length check before they hand the list to ConvexDecomposition as a polygon.
 */
#include "components/motion/Path.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/TemplateManager.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "utils/MathUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Path, UpdatePhase::None)

void Path::registerProperties() {
    // Each field is registered twice, for the Def and for the live component. The defaults repeat
    // the initialisers in Def, so the two have to change together. bakeTransform looks up
    // "Path::Def" and "points" by these exact strings.
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new Property<Def, V2fArray>(ValueType::V2fList, "Path::Def", "points", "", true, &Def::points, {}));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, "Path::Def", "closed", "", true, &Def::closed, true));
    pm.registerProperty(
        new Property<Def, bool>(ValueType::Bool, "Path::Def", "autoreverse", "", true, &Def::autoreverse, false));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, "Path::Def", "autoCenter", "visible=false", false,
                                                &Def::autoCenter, false));

    pm.registerProperty(
        new Property<Path, V2fArray>(ValueType::V2fList, "Path", "points", "", true, &Path::points, {}));
    pm.registerProperty(new Property<Path, bool>(ValueType::Bool, "Path", "closed", "", true, &Path::closed, true));
    pm.registerProperty(
        new Property<Path, bool>(ValueType::Bool, "Path", "autoreverse", "", true, &Path::autoreverse, false));
    pm.registerProperty(new Property<Path, bool>(ValueType::Bool, "Path", "autoCenter", "visible=false ", false,
                                                 &Path::autoCenter, false));
    pm.registerProperty(new CallbackProperty<Path, &Path::reverse>("Path", "reverse", ""));
    pm.registerProperty(new CallbackProperty<Path, &Path::recenter>("Path", "recenter", ""));
}

namespace {

f32 distanceSquared(const V2f& a, const V2f& b) {
    const V2f d = a - b;
    return d.x * d.x + d.y * d.y;
}

// Bounding box of the points; false without points.
bool boundsOf(const V2fArray& points, V2f& low, V2f& high) {
    // low and high stay as they were here, so callers must test the result before using them.
    if (points.empty())
        return false;
    // Starting from an inverted box lets the first point set both corners.
    low = V2f(FLT_MAX, FLT_MAX);
    high = V2f(-FLT_MAX, -FLT_MAX);
    for (const V2f& p : points) {
        low = V2f(std::min(low.x, p.x), std::min(low.y, p.y));
        high = V2f(std::max(high.x, p.x), std::max(high.y, p.y));
    }
    return true;
}

// On or to the right of some edge: not strictly convex counter-clockwise.
bool isStrictlyConvex(const ConvexDecomposition::Polygon& polygon) {
    const i32 n = polygon.count;
    for (i32 j = 0; j < n; ++j) {
        const i32 next = (j + 1) % n;
        const f32 ex = polygon.x[next] - polygon.x[j];
        const f32 ey = polygon.y[next] - polygon.y[j];
        for (i32 k = 0; k < n; ++k) {
            if (k == j || k == next)
                continue;
            // Cross product of the edge with the vector to vertex k. For the edge (0,0) to (1,0)
            // and the vertex (1,1) it is 1*1 - 0*1 = 1, which passes; a vertex on the edge's line
            // gives 0 and is rejected, as is one on the right.
            if (ex * (polygon.y[k] - polygon.y[j]) - ey * (polygon.x[k] - polygon.x[j]) <= 0.0f)
                return false;
        }
    }
    return true;
}

} // namespace

// ---- Component operations -----------------------------------------------------

void Path::onInitStage(const Component::Def* def, u32 stage) {
    Spatial2d::onInitStage(def, stage);
    if (stage != 1)
        return;
    // This triangle spans 4 by 4.8 units, so the bounds update below has a box to store.
    if (points.empty())
        points = {V2f(-2.0f, -2.0f), V2f(2.0f, -2.0f), V2f(0.0f, 2.8f)};
    updateBounds();
    EventManager& events = EventManager::instance();
    for (const char* name : {"userDataSaved", "transcendingNodeSaved"}) {
        Event* event = events.getEvent(FixedSymbol(name));
        // Stage 1 can run again through readDef with reinit set; the isConnected test keeps the
        // handler from being attached a second time.
        if (!event || event->isConnected(this))
            continue;
        event->connect<Path, &Path::onUserDataSaved>(this);
        events.addListener(this, event);
    }
}

void Path::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // Spatial2d's own reader is bypassed, which is why the size is taken over by hand below.
    // reinit is passed as false because the restart has to wait until the fields are copied.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    setSize(own->size);
    points = own->points;
    closed = own->closed;
    autoreverse = own->autoreverse;
    autoCenter = own->autoCenter;
    // The null def is fine for this class: the fields are already in place, and stage 1 works from
    // them.
    if (reinit)
        onInitStage(nullptr, 1);
}

void Path::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    // A zero size read back later is replaced once stage 1 measures the points again.
    own->size = m_sizeLeftOutOfDefs ? V2f(0.0f, 0.0f) : size();
    own->points = points;
    own->closed = closed;
    own->autoreverse = autoreverse;
    own->autoCenter = autoCenter;
}

Component::Def* Path::createDef() const {
    // writeDef is virtual and casts to its own class's Def, so a derived class that extends Def
    // must override this method and allocate the larger type. The caller receives the raw pointer.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Path::defaultDef() const {
    // One instance is built on the first call and shared by all callers for the rest of the run.
    static const Def* defaults = new Def();
    return defaults;
}

void Path::setSize(const V2f& size) {
    // Even storing an unchanged size ends the leave-out. After a save event, addPoint reaches this
    // through updateBounds, and the next writeDef carries the size again.
    m_sizeLeftOutOfDefs = false;
    Spatial2d::setSize(size);
}

void Path::onUserDataSaved(void* /*payload*/) {
    // The size is derived from the points, so save files don't carry it;
    // the live size stays, so the node's bounds stay right after the save.
    m_sizeLeftOutOfDefs = true;
}

Path* Path::findOn(const Node* node) {
    // The id is compared with noId at full width, before the cast below narrows it to 16 bits.
    const u32 type = s_componentType.id;
    if (!node || type == ComponentType::noId)
        return nullptr;
    return static_cast<Path*>(node->findComponent(static_cast<u16>(type), true, Symbol(), false, false));
}

PoolHandle Path::handleOn(const Node* node) {
    Path* found = findOn(node);
    return found ? found->handle() : PoolHandle();
}

void Path::replaceOutline(const V2fArray& outline, Component* generator) {
    // outline must not be this path's own list, because clearing would empty it before
    // appendPoints takes its copy. The updateBounds on the empty list leaves the old size and
    // centre standing. The event goes out last, so listeners find the new points.
    points.clear();
    updateBounds();
    appendPoints(outline);
    EventManager::instance().send(generator->getNode(), "pathChanged", generator);
}

Path* Path::fromHandle(PoolHandle handle) {
    return Actions::liveComponent<Path>(handle);
}

// ---- Point editing ---------------------------------------------------------------

u32 Path::addPoint(const V2f& point) {
    points.push_back(point);
    updateBounds();
    return static_cast<u32>(points.size() - 1);
}

void Path::appendPoints(const V2fArray& morePoints) {
    // A copy first: the list may be this path's own.
    const V2fArray added = morePoints;
    // This may move the storage, which would leave iterators into the old list dangling; the
    // insert therefore reads from the copy.
    points.reserve(points.size() + added.size());
    points.insert(points.end(), added.begin(), added.end());
    updateBounds();
}

i32 Path::insertPoint(const V2f& point, i32 index) {
    const i32 count = static_cast<i32>(points.size());
    index = std::clamp(index, 0, count);
    points.insert(points.begin() + index, point);
    updateBounds();
    return index;
}

i32 Path::insertPointNearest(const V2f& point) {
    if (points.empty())
        return insertPoint(point, 0);
    const i32 count = static_cast<i32>(points.size());
    const i32 nearest = static_cast<i32>(closestPointIndex(point));
    // Neighbours wrap around whether or not the path is closed. With (0,0), (4,0), (4,4) and the
    // new point (3,0), the nearest is index 1; the squared distance to next is 17 and to prev 9,
    // so the point goes in at 1, between the first two. With a single point both neighbours are
    // that point, and the new one is appended.
    const i32 prev = nearest == 0 ? count - 1 : nearest - 1;
    const i32 next = nearest == count - 1 ? 0 : nearest + 1;
    if (distanceSquared(point, points[next]) > distanceSquared(point, points[prev]))
        return insertPoint(point, nearest);
    return insertPoint(point, nearest + 1);
}

i32 Path::subdivideEdge(i32 index) {
    const i32 count = static_cast<i32>(points.size());
    if (count == 0)
        return insertPoint(V2f(0.0f, 0.0f), 0);
    if (!closed) {
        // The ends of an open path have no edge to split: they grow by a
        // copy of their end point, which the editor then drags out.
        if (index >= count)
            return insertPoint(points.back(), count);
        if (index <= 0)
            return insertPoint(points.front(), 0);
    } else if (index < 0 || index >= count) {
        return 0;
    }
    // The wrap serves the closing edge of a closed path, as an open one arrives here with index 1
    // or more. For the square (0,0), (4,0), (4,4), (0,4) and index 0, prev is 3 and the midpoint
    // (0,2) goes in front of (0,0).
    const i32 prev = index == 0 ? count - 1 : index - 1;
    const V2f mid = (points[prev] + points[index]) * 0.5f;
    // A midpoint within about 0.00035 units of an existing point is refused, so splitting a tiny
    // edge again and again cannot pile up duplicates.
    for (const V2f& p : points)
        if (distanceSquared(p, mid) < FLT_EPSILON)
            return 0;
    return insertPoint(mid, index);
}

void Path::removePoint(i32 index) {
    if (index < 0 || index >= static_cast<i32>(points.size()))
        return;
    points.erase(points.begin() + index);
    // Once the last point is gone there is no box to measure, and the previous size and centre
    // remain.
    updateBounds();
}

void Path::movePoint(const V2f& delta, i32 index) {
    if (index >= 0 && index < static_cast<i32>(points.size()))
        points[index] += delta;
    updateBounds();
}

void Path::setPoint(const V2f& point, i32 index) {
    if (index >= 0 && index < static_cast<i32>(points.size()))
        points[index] = point;
}

// ---- Queries ------------------------------------------------------------------------

V2f Path::pointAt(i32 index) const {
    if (points.empty())
        return V2f(0.0f, 0.0f);
    const i64 count = static_cast<i64>(points.size());
    // The remainder takes the sign of the index, so negative ones need the correction below. With
    // 4 points, 5 gives 1, and -1 gives -1 and then 3.
    i64 wrapped = static_cast<i64>(index) % count;
    if (wrapped < 0)
        wrapped += count;
    return points[static_cast<std::size_t>(wrapped)];
}

u32 Path::closestPointIndex(const V2f& position) const {
    u32 best = 0xFFFFFFFFu;
    f32 bestDistance = FLT_MAX;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const f32 d = distanceSquared(points[i], position);
        // The first point is accepted whatever its distance, even one that is not a number, so a
        // list with points yields a valid index, which insertPointNearest relies on. The strict
        // comparison keeps the earlier of two equal points.
        if (best == 0xFFFFFFFFu || d < bestDistance) {
            best = static_cast<u32>(i);
            bestDistance = d;
        }
    }
    return best;
}

f32 Path::signedArea() const {
    if (points.empty())
        return 0.0f;
    f32 sum = 0.0f;
    // Starting from the last point includes the closing edge, also for an open path. The unit
    // square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives an area of 1.
    V2f previous = points.back();
    for (const V2f& p : points) {
        sum += previous.x * p.y - p.x * previous.y;
        previous = p;
    }
    return sum * 0.5f;
}

V2f Path::sampleSpline(f32 t) const {
    if (points.empty())
        return V2f(0.0f, 0.0f);
    const i32 n = static_cast<i32>(points.size());
    // With 4 points and t = 0.375, a is 1.5: the segment starts at point 1, u is 0.5, and points 0
    // to 3 are blended as (-p0 + 9*p1 + 9*p2 - p3) / 16. The last point is reached at t = 0.75.
    const f32 a = static_cast<f32>(n) * t;
    // Past the last point (or not a number) the curve stays on it.
    if (!(a <= static_cast<f32>(n - 1)))
        return points.back();
    // Far before the first point every index clamps to 0 anyway; keep the
    // conversion to an integer in range.
    const i32 i = static_cast<i32>(std::max(a, -2.0f));
    const f32 u = a - std::floor(a);
    // Clamping repeats the end points where a segment lacks an outer neighbour; in the first
    // segment p0 equals p1.
    auto at = [&](i32 k) { return points[static_cast<std::size_t>(std::clamp(k, 0, n - 1))]; };
    const V2f p0 = at(i - 1);
    const V2f p1 = at(i);
    const V2f p2 = at(i + 1);
    const V2f p3 = at(i + 2);
    const f32 u2 = u * u;
    const f32 u3 = u2 * u;
    return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * u3);
}

// ---- Whole-path operations ---------------------------------------------------------

void Path::updateBounds() {
    // A reversed list has a negative area, so the next update does not turn it back. The box is
    // independent of the order of the points.
    if (autoreverse && !closed && signedArea() > 0.0f)
        reverse();
    V2f low;
    V2f high;
    if (!boundsOf(points, low, high))
        return;
    setSize(V2f(high.x - low.x, high.y - low.y));
    // The centre is worked out from the size as stored, so it has to follow setSize.
    const V2f stored = size();
    m_center = V2f(low.x + stored.x / 2.0f, low.y + stored.y / 2.0f);
    // This has to come after m_center is set, since recenter shifts by it. The stored size stays
    // valid, because a shift does not change the box's extent.
    if (autoCenter)
        recenter();
}

// Point i moves to count - 1 - i, so indices held by a caller no longer name the same points.
void Path::reverse() { std::reverse(points.begin(), points.end()); }

void Path::recenter() {
    if (m_node) {
        // The local transform carries the centre into the parent's space, and the node moves there
        // before the points shift back by the same amount. An unrotated, unscaled node at (10,0)
        // with centre (2,1) goes to (12,1), and its point (3,1) becomes (1,0), still at (13,1) in
        // the parent. Without a node only the points shift.
        M23f m = MathUtils::m23Identity();
        m_node->applyLocalTransform(m);
        m_node->setPosition(MathUtils::m23Apply(m, m_center));
    }
    for (V2f& p : points)
        p -= m_center;
    m_center = V2f(0.0f, 0.0f);
}

V2f Path::bakeTransform(Node* reference) {
    if (!m_node)
        return V2f(0.0f, 0.0f);
    M33f transform = MathUtils::m33FromM23(m_node->worldTransform());
    // The reference's inverse goes on the left, so points pass from local to world and then into
    // the reference's space. The returned centre is in that space too.
    if (reference)
        transform = reference->getInverseWorldTransform() * transform;
    const M23f m = MathUtils::m23FromM33(transform);
    for (V2f& p : points)
        p = MathUtils::m23Apply(m, p);

    V2f centre(0.0f, 0.0f);
    V2f low;
    V2f high;
    if (boundsOf(points, low, high)) {
        // updateBounds is not used here: with autoCenter it would move the node, whose placement
        // is left to the caller.
        setSize(high - low);
        centre = (low + high) * 0.5f;
        for (V2f& p : points)
            p -= centre;
    }
    m_center = V2f(0.0f, 0.0f);
    // Writing the baked points into the owned Def keeps a later readDef from it from bringing back
    // the old ones.
    if (auto* own = static_cast<Def*>(ownDef())) {
        own->points = points;
        if (const PropertyBase* property = PropertyManager::instance().findProperty("Path::Def", "points"))
            TemplateManager::instance().setOverridden(this, property, true);
    }
    return centre;
}

bool Path::fitsDecomposition() const {
    // The limit itself is still accepted; one point more is reported and refused.
    if (points.size() <= static_cast<std::size_t>(ConvexDecomposition::maxTriangulatedVertices))
        return true;
    DataChecks::report(this, "points", std::to_string(points.size()),
                       ("are more than the " + std::to_string(ConvexDecomposition::maxTriangulatedVertices) +
                        " an outline to fill or collide may have")
                           .c_str(),
                       "it is left unfilled and takes no collision shapes");
    return false;
}

u32 Path::decomposeConvex(std::vector<ConvexDecomposition::Polygon>& out, u32 maxPolygons) {
    if (points.size() < 3)
        return 0;
    out.clear();
    if (maxPolygons == 0 || !fitsDecomposition())
        return 0;
    // The vector serves as the output buffer at full capacity first, and is then cut down to the
    // parts really written.
    out.resize(maxPolygons);
    const ConvexDecomposition::Polygon outline(points.data(), static_cast<i32>(points.size()));
    const i32 found = ConvexDecomposition::decomposeConvex(&outline, out.data(), static_cast<i32>(maxPolygons));
    if (found <= 0) {
        out.clear();
        return 0;
    }
    // The decomposition counts the parts that found no room too; only the
    // stored ones exist.
    out.resize(std::min(static_cast<u32>(found), maxPolygons));
    // Walking backwards keeps an erase from shifting entries not yet checked. The test happens
    // before the decrement, so the unsigned index ends after 0 without wrapping into the loop
    // body.
    for (std::size_t i = out.size(); i-- > 0;)
        if (!isStrictlyConvex(out[i]))
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
    return static_cast<u32>(out.size());
}

i32 Path::decomposeConvexPoints(std::vector<ConvexDecomposition::Polygon>& out, i32 maxPolygons) {
    if (points.empty() || maxPolygons <= 0 || !fitsDecomposition())
        return 0;
    // The parts land in a separate buffer so that what out already holds survives. maxPolygons is
    // known to be positive by now; a negative value would become a huge size in this cast.
    std::vector<ConvexDecomposition::Polygon> scratch(static_cast<std::size_t>(maxPolygons));
    const ConvexDecomposition::Polygon outline(points.data(), static_cast<i32>(points.size()));
    const i32 found = ConvexDecomposition::decomposeConvex(&outline, scratch.data(), maxPolygons);
    if (found <= 0)
        return 0;
    const i32 stored = std::min(found, maxPolygons);
    out.reserve(out.size() + static_cast<std::size_t>(stored));
    for (i32 i = 0; i < stored; ++i)
        out.push_back(scratch[static_cast<std::size_t>(i)]);
    // This counts the parts added by this call, not everything in out.
    return stored;
}

} // namespace TUL
