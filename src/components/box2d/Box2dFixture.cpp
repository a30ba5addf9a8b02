/*
 * Turns a node's Path into Box2D fixtures on the same node's Box2dBody, and keeps their material,
 * collision filter and contact events in step with the settings. m_fixtureDef is the template new
 * fixtures are copied from and m_fixtures lists the live ones, so most setters write the template
 * and then go over the list. Stage 0 of initialisation clears the slot, stage 2 builds. The filter
 * words exist as defined and as currently modified; applyFilter pushes the current ones to Box2D.
 * Building and mirroring go through runUnlocked, because Box2D makes no fixtures during a world
 * step.
 */
#include "components/box2d/Box2dFixture.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include "components/box2d/Box2dAdapter.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/ContactInfo.h"
#include "components/logic/NodeFilter.h"
#include "components/motion/Path.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "utils/ConvexDecomposition.h"
#include "utils/MathUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Box2dFixture, UpdatePhase::None)

void Box2dFixture::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    // Two groups follow: the fields of the Def, then the properties of the live component. Shared
    // names carry the same default in both groups (density 0.1 in each, for instance), so a
    // default has to be changed in both places.
    const char* def = "Box2dFixture::Def";
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, def, "density", "min=0 step=0.01 precision=4", true,
                                               &Def::density, 0.1f));
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, def, "friction", "min=0 max=1 step=0.01", true,
                                               &Def::friction, 0.0f));
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, def, "restitution", "min=0 max=1 step=0.01", true,
                                               &Def::restitution, 0.0f));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, def, "sensor", "", true, &Def::sensor, false));
    pm.registerProperty(new Property<Def, FixedSymbolArray>(ValueType::FixedSymbolList, def, "collisionCategory", "",
                                                            true, &Def::collisionCategory, {}));
    pm.registerProperty(new Property<Def, FixedSymbolArray>(ValueType::FixedSymbolList, def, "collisionMask", "",
                                                            true, &Def::collisionMask, {}));
    pm.registerProperty(new Property<Def, FixedSymbolArray>(ValueType::FixedSymbolList, def, "excludeMask", "", true,
                                                            &Def::excludeMask, {}));
    pm.registerProperty(
        new Property<Def, Symbol>(ValueType::ObjectName, def, "pathNode", "", true, &Def::pathNode, Symbol()));
    pm.registerProperty(new Property<Def, i32>(ValueType::ShapeType, def, "shapeType", "", true, &Def::shapeType,
                                               b2Shape::e_polygon));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, def, "useBeginContactEvent", "", true,
                                                &Def::useBeginContactEvent, false));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, def, "useEndContactEvent", "", true,
                                                &Def::useEndContactEvent, false));

    using F = Box2dFixture;
    const char* own = "Box2dFixture";
    // Goes through the setter, so that a write reaches the fixtures that already exist and not
    // just the template.
    pm.registerProperty(new RwProperty<F, f32, &F::density, &F::setDensity>(
        ValueType::F32, own, "density", "min=0 step=0.01 precision=4", true, 0.1f));
    pm.registerProperty(new RwProperty<F, f32, &F::friction, &F::setFriction>(ValueType::F32, own, "friction",
                                                                              "min=0 max=1 step=0.01", true, 0.0f));
    // Write-only: the override is stored in the live fixtures alone, so the component has no value
    // of its own to read back.
    pm.registerProperty(
        new WoProperty<F, f32, &F::overrideFriction>(ValueType::F32, own, "overrideFriction", "min=0 max=1", true));
    pm.registerProperty(new CallbackProperty<F, &F::resetFriction>(own, "resetFriction", "visible=false"));
    pm.registerProperty(new RwProperty<F, f32, &F::restitution, &F::setRestitution>(
        ValueType::F32, own, "restitution", "min=0 max=1 step=0.01", true, 0.0f));
    pm.registerProperty(
        new RwProperty<F, bool, &F::sensor, &F::setSensor>(ValueType::Bool, own, "sensor", "", true, false));
    pm.registerProperty(new RwProperty<F, FixedSymbolArray, &F::collisionCategory, &F::setCollisionCategory>(
        ValueType::FixedSymbolList, own, "collisionCategory", "", true, {}));
    pm.registerProperty(new RwProperty<F, FixedSymbolArray, &F::collisionMask, &F::setCollisionMask>(
        ValueType::FixedSymbolList, own, "collisionMask", "", true, {}));
    pm.registerProperty(new RwProperty<F, FixedSymbolArray, &F::excludeMask, &F::setExcludeMask>(
        ValueType::FixedSymbolList, own, "excludeMask", "", true, {}));
    // pathNode and shapeType are bound straight to their fields. Writing one only stores the
    // value; the fixtures change when rebuild next reads it.
    pm.registerProperty(
        new Property<F, Symbol>(ValueType::ObjectName, own, "pathNode", "", true, &F::pathNode, Symbol()));
    pm.registerProperty(
        new Property<F, i32>(ValueType::ShapeType, own, "shapeType", "", true, &F::shapeType, b2Shape::e_polygon));
    pm.registerProperty(new RwProperty<F, bool, &F::useBeginContactEvent, &F::setUseBeginContactEvent>(
        ValueType::Bool, own, "useBeginContactEvent", "", true, false));
    pm.registerProperty(new RwProperty<F, bool, &F::useEndContactEvent, &F::setUseEndContactEvent>(
        ValueType::Bool, own, "useEndContactEvent", "", true, false));
    pm.registerProperty(new CallbackProperty<F, &F::resetFixtures>(own, "resetFixtures", "visible=false"));
    // The add, remove and replace properties edit the current filter words. The defined words stay
    // as they were, which is what the reset callbacks return to.
    pm.registerProperty(new WoProperty<F, FixedSymbolArray, &F::addCollisionMask>(
        ValueType::FixedSymbolList, own, "addCollisionMask", "", true));
    pm.registerProperty(new WoProperty<F, FixedSymbolArray, &F::removeCollisionMask>(
        ValueType::FixedSymbolList, own, "removeCollisionMask", "", true));
    pm.registerProperty(new WoProperty<F, FixedSymbolArray, &F::replaceCollisionMask>(
        ValueType::FixedSymbolList, own, "replaceCollisionMask", "", true));
    pm.registerProperty(new WoProperty<F, FixedSymbolArray, &F::addCollisionCategory>(
        ValueType::FixedSymbolList, own, "addCollisionCategory", "", true));
    pm.registerProperty(new WoProperty<F, FixedSymbolArray, &F::removeCollisionCategory>(
        ValueType::FixedSymbolList, own, "removeCollisionCategory", "", true));
    pm.registerProperty(new WoProperty<F, FixedSymbolArray, &F::addExcludeMask>(ValueType::FixedSymbolList, own,
                                                                                "addExcludeMask", "", true));
    pm.registerProperty(new WoProperty<F, FixedSymbolArray, &F::removeExcludeMask>(ValueType::FixedSymbolList, own,
                                                                                   "removeExcludeMask", "", true));
    pm.registerProperty(new CallbackProperty<F, &F::resetCollisionMask>(own, "resetCollisionMask", "visible=false"));
    pm.registerProperty(new CallbackProperty<F, &F::resetExcludeMask>(own, "resetExcludeMask", "visible=false"));

    registerShapeType();
}

void Box2dFixture::registerShapeType() {
    // Box2D's numbering; the edge and chain kinds are not offered.
    EnumDescriptor::define("ShapeType", ValueType::ShapeType,
                           {{"circle", b2Shape::e_circle}, {"polygon", b2Shape::e_polygon}});
}

Box2dFixture::Box2dFixture() : Component(&s_componentType) {
    // Box2D's defaults; the Def overwrites all but the group before any
    // fixture exists.
    m_fixtureDef.friction = 0.2f;
    m_fixtureDef.restitution = 0.0f;
    m_fixtureDef.density = 0.0f;
    m_fixtureDef.isSensor = false;
    m_fixtureDef.filter.categoryBits = 1;
    m_fixtureDef.filter.maskBits = 0xFFFF;
    m_fixtureDef.filter.groupIndex = 0;
}

Box2dFixture* Box2dFixture::create(const Def* def) {
    return static_cast<Box2dFixture*>(ComponentManager::createComponent(s_componentType.id, nullptr, def));
}

// Gives null for a handle that resolves to nothing, to a component in state 0 or to one of another
// type. The type pointers are compared for identity, which is what makes the static_cast below
// valid.
Box2dFixture* Box2dFixture::fromHandle(PoolHandle handle) {
    Component* component = ComponentManager::getComponent(handle);
    if (!component || component->state() == 0 || component->getType() != &s_componentType) return nullptr;
    return static_cast<Box2dFixture*>(component);
}

// The body is held by handle and looked up at each use, since it may go before this component
// does. Callers have to expect null.
Box2dBody* Box2dFixture::body() const {
    return Actions::liveComponent<Box2dBody>(m_body);
}

NodeFilter* Box2dFixture::nodeFilter() const {
    return Actions::liveComponent<NodeFilter>(m_nodeFilter);
}

// ---- Lifecycle -------------------------------------------------------------------

void Box2dFixture::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Stage 0 only clears what an earlier user of the slot left behind, and stage 2 does the
    // building. At other stages just the base class acts.
    if (stage == 0) {
        m_categoryBits = 0;
        m_maskBits = 0;
        // The word is inverted, so 0 here excludes every category. It stays that way until
        // setExcludeMaskBits runs; even excluding nothing turns it into 0xFFFF.
        m_notExcludedBits = 0;
        // The group is set only by code, never by the Def: a slot taken again
        // must not keep the last user's group.
        m_fixtureDef.filter.groupIndex = 0;
        m_beginContactEvent = Symbol();
        m_endContactEvent = Symbol();
        m_shapeSize = V2f(0.0f, 0.0f);
        m_body = PoolHandle();
        m_nodeFilter = PoolHandle();
        return;
    }
    if (stage != 2 || !m_node) return;
    Box2dBody* owner = m_node->getComponent<Box2dBody>();
    m_body = owner ? owner->handle() : PoolHandle();
    // No filter is asked of the build, because applyActive on the next line applies it together
    // with the active state.
    createFixtures(false);
    applyActive(isActive());
    connectEditEvents();
    // Comes after createFixtures because it reaches the body through the first fixture in the
    // list.
    bindNodeFilter();
}

void Box2dFixture::release() {
    // Has to run while m_body is still set: destroyFixtures does nothing without a live body. In
    // that case it also leaves its list untouched, hence the separate clear on the next line.
    destroyFixtures();
    m_fixtures.clear();
    m_body = PoolHandle();
    m_nodeFilter = PoolHandle();
    m_beginContactEvent = Symbol();
    m_endContactEvent = Symbol();
    Component::release();
}

u32 Box2dFixture::applyActive(bool active) {
    const u32 state = Component::applyActive(active);
    // An inactive component gets a mask of 0 in applyFilter, so each change of state has to push
    // the words again. Fixtures are built from stage 2 on; before that there is nothing to filter.
    if (m_initStage > 1) applyFilter();
    return state;
}

void Box2dFixture::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // Passes false so that the base does not reinitialise before the fields below have been read.
    // The reinit is done once, at the end.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    const Def defaults;
    // Checked here with the Def's default as the fallback, because the setter's own check would
    // fall back on the value the template already holds. A NaN density in the Def therefore ends
    // as the default and not as whatever was set before.
    setDensity(checkedMaterial("density", own->density, maxDensity, defaults.density));
    setFriction(checkedMaterial("friction", own->friction, maxFriction, defaults.friction));
    setRestitution(own->restitution);
    // After the density: a sensor ends with density 0 whatever the Def says.
    setSensor(own->sensor);
    setCollisionCategory(own->collisionCategory);
    setCollisionMask(own->collisionMask);
    setExcludeMask(own->excludeMask);
    pathNode = own->pathNode;
    shapeType = own->shapeType;
    setUseBeginContactEvent(own->useBeginContactEvent);
    setUseEndContactEvent(own->useEndContactEvent);
    // Stage 1 runs only the base class's part, as onInitStage here acts on stages 0 and 2. The
    // fixtures are not rebuilt by this call.
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dFixture::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    // Material comes from the template, so a friction set through overrideFriction is not written.
    // The category and mask lists below come from the current words and do include what the add
    // and remove calls changed.
    own->density = m_fixtureDef.density;
    own->friction = m_fixtureDef.friction;
    own->restitution = m_fixtureDef.restitution;
    own->sensor = m_fixtureDef.isSensor;
    own->collisionCategory = collisionCategory();
    own->collisionMask = collisionMask();
    own->excludeMask = excludeMask();
    own->pathNode = pathNode;
    own->shapeType = shapeType;
    own->useBeginContactEvent = useBeginContactEvent();
    own->useEndContactEvent = useEndContactEvent();
}

Component::Def* Box2dFixture::createDef() const {
    // The caller owns the returned object.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dFixture::defaultDef() const {
    // One shared instance that lives until the program ends; callers must not delete it.
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Material --------------------------------------------------------------------

template <class F> void Box2dFixture::forEachLive(F&& apply) {
    for (b2Fixture* fixture : m_fixtures) apply(fixture);
}

void Box2dFixture::updateMass() {
    if (Box2dBody* owner = body()) owner->updateModelMass();
}

// Accepts 0 to largest, both included. A finite value above the range becomes largest, while NaN,
// infinities and negative values are refused and give kept. With a largest of 10 and a kept of
// 0.5, 12 returns 10, and both -1 and positive infinity return 0.5. Negative infinity is reported
// as below 0, not as non-finite.
f32 Box2dFixture::checkedMaterial(const char* property, f32 value, f32 largest, f32 kept) const {
    if (std::isfinite(value) && value >= 0.0f && value <= largest) return value;
    if (std::isfinite(value) && value > largest) {
        DataChecks::reportOnce(this, property, DataChecks::text(value),
                               ("is above " + DataChecks::text(largest)).c_str(),
                               "the fixture takes " + DataChecks::text(largest));
        return largest;
    }
    DataChecks::reportOnce(this, property, DataChecks::text(value),
                           std::isnan(value) || value > 0.0f ? "is not a finite number" : "is below 0",
                           "refused, the fixture keeps " + DataChecks::text(kept));
    return kept;
}

void Box2dFixture::setDensity(f32 value) {
    const f32 density = checkedMaterial("density", value, maxDensity, m_fixtureDef.density);
    m_fixtureDef.density = density;
    forEachLive([density](b2Fixture* fixture) { fixture->SetDensity(density); });
    // SetDensity in Box2D does not touch the body's mass, so the body has to be told to work it
    // out again.
    updateMass();
}

void Box2dFixture::setFriction(f32 value) {
    const f32 friction = checkedMaterial("friction", value, maxFriction, m_fixtureDef.friction);
    m_fixtureDef.friction = friction;
    overrideFriction(friction);
}

// Changes the live fixtures and leaves the template alone. resetFriction can thus restore the set
// value, and a rebuild drops the override because new fixtures are copied from the template.
void Box2dFixture::overrideFriction(f32 friction) {
    forEachLive([friction](b2Fixture* fixture) { fixture->SetFriction(friction); });
}

void Box2dFixture::resetFriction() { overrideFriction(m_fixtureDef.friction); }

void Box2dFixture::setRestitution(f32 restitution) {
    m_fixtureDef.restitution = restitution;
    forEachLive([restitution](b2Fixture* fixture) { fixture->SetRestitution(restitution); });
}

void Box2dFixture::setSensor(bool sensor) {
    m_fixtureDef.isSensor = sensor;
    forEachLive([sensor](b2Fixture* fixture) { fixture->SetSensor(sensor); });
    // A sensor adds no mass to its body. The template's density is overwritten too, so switching
    // the sensor off again leaves density at 0 until setDensity is called.
    if (sensor) setDensity(0.0f);
}

// ---- Shape -------------------------------------------------------------------------

b2FixtureDef Box2dFixture::makeDef() const {
    // The copy carries the defined filter words, not the current ones. Whoever creates fixtures
    // from it has to follow with applyFilter if the words were modified or the component is
    // inactive.
    b2FixtureDef def = m_fixtureDef;
    def.shape = nullptr;
    def.userData.pointer = 0;
    return def;
}

// Whatever is not a circle is cast to a polygon, so no other shape kind may be passed. Nothing is
// added to m_fixtures here; that happens within the adapter's create calls, as mirrorNow relies on
// too.
void Box2dFixture::addFixture(const b2Shape& shape) {
    Box2dBody* owner = body();
    if (!owner) return;
    if (shape.GetType() == b2Shape::e_circle) {
        Box2dAdapter::createCircleFixture(this, owner, static_cast<const b2CircleShape&>(shape), makeDef());
        return;
    }
    const auto& polygon = static_cast<const b2PolygonShape&>(shape);
    Box2dAdapter::createPolygonFixture(this, owner, polygon.m_vertices, polygon.m_count, makeDef());
}

// Does nothing without a live body. The loop runs over a copy, so a callback that reaches
// forgetFixture finds an empty list and cannot disturb the iteration.
void Box2dFixture::destroyFixtures() {
    if (!body()) return;
    // Last first; the list is emptied before Box2D can call back.
    const std::vector<b2Fixture*> live = m_fixtures;
    m_fixtures.clear();
    for (auto it = live.rbegin(); it != live.rend(); ++it) Box2dAdapter::destroyFixture(*it);
}

Box2dFixture::~Box2dFixture() {
    // Covers fixtures still listed when the object dies: their user data would otherwise point at
    // freed memory. The comparison leaves alone a fixture whose pointer has since been given to
    // another owner.
    for (b2Fixture* fixture : m_fixtures)
        if (fixture->GetUserData().pointer == reinterpret_cast<uintptr_t>(this)) fixture->GetUserData().pointer = 0;
}

void Box2dFixture::forgetFixture(b2Fixture* fixture) {
    for (auto it = m_fixtures.rbegin(); it != m_fixtures.rend(); ++it) {
        if (*it == fixture) {
            // Turns the reverse iterator into a forward one for the same element; base() alone
            // points one past it. In a list of three, a match on the last entry has base() at
            // index 3, and std::next moves that back to 2. A fixture that is not listed is
            // ignored.
            m_fixtures.erase(std::next(it).base());
            return;
        }
    }
}

void Box2dFixture::createFixtures(bool withFilter) {
    if (!body()) return;
    // Box2D refuses new fixtures while the world steps: the whole rebuild
    // then runs right after the step, so the list and the filter stay exact.
    Box2dAdapter::runUnlocked(this, [this, withFilter] { rebuild(withFilter); });
}

void Box2dFixture::reportMissingPath() {
    const std::string text = std::string(m_node ? m_node->fullName().c_str() : "") + "(" + m_name.c_str() +
                             ") has no Path!";
    EditorView::current().notifyComponent(2, text.c_str(), this);
}

void Box2dFixture::rebuild(bool withFilter) {
    // Looked up again although createFixtures tested it: the rebuild may have been put off until
    // after a step, and the body may be gone by then. Returning here leaves the old fixtures as
    // they are.
    Box2dBody* owner = body();
    b2Body* b2body = owner ? owner->b2body() : nullptr;
    if (!b2body || !m_node) return;
    destroyFixtures();
    // The body is disabled while its shapes are swapped, so that half a set never collides. Each
    // exit below this point has to put back the state remembered here; a body that was disabled
    // before must stay so.
    const bool wasEnabled = b2body->IsEnabled();
    Box2dAdapter::setEnabled(owner, false);

    const V2f worldScale = m_node->worldScale();
    // Only the size of the world scale is used: a scale of (-2, 3) gives 2 and 3. Negative factors
    // would flip the winding of the polygons, and flipping is left to mirror().
    M23f placement = MathUtils::m23(std::fabs(worldScale.x), 0.0f, 0.0f, std::fabs(worldScale.y), 0.0f, 0.0f);
    Path* path = nullptr;
    // Without a pathNode the path is taken from the node itself and only scaled. With one it comes
    // from that descendant, whose local transform goes into the placement, so the shape follows
    // where the child sits.
    if (pathNode.empty()) {
        path = Path::findOn(m_node);
    } else if (Node* holder = m_node->findDescendant(pathNode.c_str())) {
        path = Path::findOn(holder);
        holder->applyLocalTransform(placement);
    }
    if (!path) {
        // The old fixtures are already destroyed by now, so a missing path or descendant leaves
        // the body without shapes from this component, and no fixtureUpdated event is sent.
        reportMissingPath();
        Box2dAdapter::setEnabled(owner, wasEnabled);
        return;
    }

    const f32 scale = Box2dManager::physicsScale();
    if (shapeType == b2Shape::e_polygon) {
        std::vector<ConvexDecomposition::Polygon> parts;
        // A Box2D polygon must be convex and has a limited number of vertices, so one outline may
        // end up as several fixtures, at most maxParts.
        path->decomposeConvex(parts, maxParts);
        if (!parts.empty() && parts.front().isUsable()) {
            for (const ConvexDecomposition::Polygon& part : parts) {
                const i32 count = part.count;
                // Fewer than 3 points enclose no area, and more than b2_maxPolygonVertices would
                // run past the array below. Such a part is skipped and the others are still built.
                if (count < 3 || count > b2_maxPolygonVertices) continue;
                b2Vec2 points[b2_maxPolygonVertices];
                for (i32 i = 0; i < count; ++i) {
                    // Placement comes first, in node units; the factor then takes the result to
                    // physics units.
                    const V2f placed = MathUtils::m23Apply(placement, V2f(part.x[i], part.y[i])) * scale;
                    points[i].Set(placed.x, placed.y);
                }
                // Looks for neighbours closer than FLT_EPSILON, comparing squares to avoid a root.
                // The modulo closes the outline: with 4 points, index 3 is paired with index 0.
                bool shortEdge = false;
                for (i32 i = 0; i < count && !shortEdge; ++i)
                    shortEdge = b2DistanceSquared(points[i], points[(i + 1) % count]) < FLT_EPSILON * FLT_EPSILON;
                if (shortEdge) continue;
                // A part that Box2D would weld into a degenerate polygon is
                // refused by the adapter and skipped like a short edge.
                Box2dAdapter::createPolygonFixture(this, owner, points, count, makeDef());
            }
        }
        m_shapeSize = path->size();
    } else if (shapeType == b2Shape::e_circle) {
        const V2f translation = MathUtils::m23Translation(placement);
        // The translation is taken out so that centre and points are compared in the same frame,
        // and it is added back once when the circle is positioned.
        M23f linear = placement;
        MathUtils::m23Data(linear)[4] = 0.0f;
        MathUtils::m23Data(linear)[5] = 0.0f;
        const V2f centre = MathUtils::m23Apply(linear, path->center());
        // The radius is the distance from the centre to the farthest path point after scaling, so
        // an uneven scale yields a circle around the stretched shape and not an ellipse. With the
        // centre at (0, 0), a scale of (2, 1) and the farthest point at (4, 6), d is (8, 6): the
        // radius is 10 and m_shapeSize 20 by 20, before the physics scale.
        f32 radius = 0.0f;
        for (const V2f& point : path->points) {
            const V2f d = MathUtils::m23Apply(linear, point) - centre;
            radius = std::max(radius, std::sqrt(d.x * d.x + d.y * d.y));
        }
        m_shapeSize = V2f(2.0f * radius, 2.0f * radius);
        b2CircleShape circle;
        circle.m_radius = radius * scale;
        const V2f at = (centre + translation) * scale;
        circle.m_p.Set(at.x, at.y);
        addFixture(circle);
    }

    // Needed after the build because new fixtures start with the template's words, whatever has
    // been modified since.
    if (withFilter) applyFilter();
    updateMass();
    EventManager::instance().send(m_node, "fixtureUpdated", this);
    Box2dAdapter::setEnabled(owner, wasEnabled);
}

// Flips the live fixtures about the body's origin, horizontally by negating x, otherwise y. The
// flip lives only in the shapes: a later rebuild starts from the path again and does not repeat
// it.
void Box2dFixture::mirror(bool horizontal) {
    if (m_fixtures.empty()) return;
    Box2dAdapter::runUnlocked(this, [this, horizontal] { mirrorNow(horizontal); });
}

void Box2dFixture::mirrorNow(bool horizontal) {
    const f32 fx = horizontal ? -1.0f : 1.0f;
    const f32 fy = horizontal ? 1.0f : -1.0f;
    Box2dBody* owner = m_node ? m_node->getComponent<Box2dBody>() : nullptr;
    if (!owner || !owner->b2body()) return;
    // Goes from the last index down, so that taking out an entry and putting its replacement back
    // at the same index does not shift those still to be visited.
    for (std::size_t index = m_fixtures.size(); index-- > 0;) {
        b2Fixture* old = m_fixtures[index];
        const b2Shape* shape = old->GetShape();
        b2PolygonShape polygon;
        b2CircleShape circle;
        if (shape->GetType() == b2Shape::e_polygon) {
            const auto* from = static_cast<const b2PolygonShape*>(shape);
            const i32 n = from->m_count;
            // Flipped horizontally, the triangle (0,0), (2,0), (0,1) becomes (0,1), (-2,0), (0,0),
            // which still runs counter-clockwise.
            b2Vec2 points[b2_maxPolygonVertices];
            // Reversed, so that the winding stays counter-clockwise.
            for (i32 i = 0; i < n; ++i)
                points[i].Set(fx * from->m_vertices[n - 1 - i].x, fy * from->m_vertices[n - 1 - i].y);
            // Tested before anything is destroyed: a polygon that fails keeps its old fixture,
            // unflipped.
            if (!Box2dAdapter::isUsablePolygon(points, n)) continue;
            polygon.Set(points, n);
        } else if (shape->GetType() == b2Shape::e_circle) {
            circle = *static_cast<const b2CircleShape*>(shape);
            circle.m_p.Set(fx * circle.m_p.x, fy * circle.m_p.y);
        } else {
            continue;
        }
        // The old shape goes with its fixture: only the copies are used.
        const bool isPolygon = shape->GetType() == b2Shape::e_polygon;
        // Off the list before Box2D destroys it, as in destroyFixtures.
        m_fixtures.erase(m_fixtures.begin() + static_cast<std::ptrdiff_t>(index));
        Box2dAdapter::destroyFixture(old);
        const std::size_t before = m_fixtures.size();
        if (isPolygon)
            Box2dAdapter::createPolygonFixture(this, owner, polygon.m_vertices, polygon.m_count, makeDef());
        else
            Box2dAdapter::createCircleFixture(this, owner, circle, makeDef());
        // The create call appends at the end; the new fixture is moved to the place of the old one
        // to keep the order. If creation was refused the size has not grown, and the entry is
        // simply gone.
        if (m_fixtures.size() == before + 1) {
            b2Fixture* made = m_fixtures.back();
            m_fixtures.pop_back();
            m_fixtures.insert(m_fixtures.begin() + static_cast<std::ptrdiff_t>(index), made);
        }
    }
    // The replacements were made from the template, so the current words and the active state have
    // to be applied to them.
    applyFilter();
}

bool Box2dFixture::testPoint(const V2f& point) const {
    // The point is in world coordinates and is converted to physics units; each fixture's body
    // transform then brings it into the shape's own frame. True if at least one fixture contains
    // it, false for an empty list.
    const b2Vec2 p = Box2dManager::toPhysics(point);
    for (b2Fixture* fixture : m_fixtures)
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), p)) return true;
    return false;
}

void Box2dFixture::connectEditEvents() {
    EventManager& events = EventManager::instance();
    auto connect = [this, &events](Event* event) {
        // The isConnected test keeps a repeated initialisation from connecting twice, which would
        // rebuild the fixtures twice for one edit.
        if (!event || event->isConnected(this)) return;
        event->connect(this, [](void* self, void*) { static_cast<Box2dFixture*>(self)->resetFixtures(); });
        events.addListener(this, event);
    };
    // For a path on the node itself its position and rotation do not matter, since the placement
    // takes nothing but the scale from that node. Only a separate path node has to be watched for
    // movement.
    if (pathNode.empty()) {
        connect(events.getNodeEvent(m_node, "pathChanged"));
    } else if (Node* holder = m_node->findDescendant(pathNode.c_str())) {
        // The node the rebuild reads, at any depth: its edits are what move
        // the shape.
        for (const char* name : {"pathChanged", "onRotationEdited", "onPositionEdited", "onScaleEdited"})
            connect(events.getNodeEvent(holder, name));
    }
    connect(events.getNodeEvent(m_node, "onScaleEdited"));
}

// ---- Collision filter ------------------------------------------------------------

namespace {
// Mode 0 adds bits, 1 removes them, 2 replaces the word, and other modes return it unchanged. For
// word 6 and bits 3 the results are 7, 4 and 3. The casts are needed because the operators promote
// u16 to int.
u16 modified(u16 word, u16 bits, i32 mode) {
    switch (mode) {
    case 0: return static_cast<u16>(word | bits);
    case 1: return static_cast<u16>(word & ~bits);
    case 2: return bits;
    default: return word;
    }
}
} // namespace

void Box2dFixture::setCollisionCategory(const FixedSymbolArray& names) {
    setCollisionCategoryBits(Box2dManager::collisionCategoryMask(names));
}

// Sets the current word and the defined one together. modifyCollisionCategory changes just the
// current word, so resetCollisionCategory can go back to what was set here. The mask functions
// below follow the same pattern.
void Box2dFixture::setCollisionCategoryBits(u16 bits) {
    m_categoryBits = bits;
    m_fixtureDef.filter.categoryBits = bits;
    applyFilter();
}

void Box2dFixture::addCollisionCategory(const FixedSymbolArray& names) {
    modifyCollisionCategory(Box2dManager::collisionCategoryMask(names), 0);
}

void Box2dFixture::removeCollisionCategory(const FixedSymbolArray& names) {
    modifyCollisionCategory(Box2dManager::collisionCategoryMask(names), 1);
}

void Box2dFixture::modifyCollisionCategory(u16 bits, i32 mode) {
    m_categoryBits = modified(m_categoryBits, bits, mode);
    applyFilter();
}

void Box2dFixture::resetCollisionCategory() {
    m_categoryBits = m_fixtureDef.filter.categoryBits;
    applyFilter();
}

void Box2dFixture::setCollisionMask(const FixedSymbolArray& names) {
    setCollisionMaskBits(Box2dManager::collisionCategoryMask(names));
}

void Box2dFixture::setCollisionMaskBits(u16 bits) {
    m_maskBits = bits;
    m_fixtureDef.filter.maskBits = bits;
    applyFilter();
}

void Box2dFixture::addCollisionMask(const FixedSymbolArray& names) {
    modifyCollisionMask(Box2dManager::collisionCategoryMask(names), 0);
}

void Box2dFixture::removeCollisionMask(const FixedSymbolArray& names) {
    modifyCollisionMask(Box2dManager::collisionCategoryMask(names), 1);
}

void Box2dFixture::replaceCollisionMask(const FixedSymbolArray& names) {
    modifyCollisionMask(Box2dManager::collisionCategoryMask(names), 2);
}

void Box2dFixture::modifyCollisionMask(u16 bits, i32 mode) {
    m_maskBits = modified(m_maskBits, bits, mode);
    applyFilter();
}

void Box2dFixture::resetCollisionMask() {
    m_maskBits = m_fixtureDef.filter.maskBits;
    applyFilter();
}

void Box2dFixture::setExcludeMask(const FixedSymbolArray& names) {
    setExcludeMaskBits(Box2dManager::collisionCategoryMask(names));
}

// Excluding 0x0005 stores 0xFFFA. b2Filter has no field for this word, so its defined value is
// kept in a member of its own instead of the template.
void Box2dFixture::setExcludeMaskBits(u16 excluded) {
    m_notExcludedBits = static_cast<u16>(~excluded);
    m_definedNotExcludedBits = m_notExcludedBits;
    applyFilter();
}

void Box2dFixture::addExcludeMask(const FixedSymbolArray& names) {
    modifyExcludeMask(Box2dManager::collisionCategoryMask(names), 0);
}

void Box2dFixture::removeExcludeMask(const FixedSymbolArray& names) {
    modifyExcludeMask(Box2dManager::collisionCategoryMask(names), 1);
}

void Box2dFixture::modifyExcludeMask(u16 bits, i32 mode) {
    // The word is kept inverted: excluding more clears bits.
    switch (mode) {
    // Starting from 0xFFFA, excluding 0x0002 as well gives 0xFFF8, while lifting the exclusion of
    // 0x0001 gives 0xFFFB.
    case 0: m_notExcludedBits = static_cast<u16>(m_notExcludedBits & ~bits); break;
    case 1: m_notExcludedBits = static_cast<u16>(m_notExcludedBits | bits); break;
    case 2: m_notExcludedBits = static_cast<u16>(~bits); break;
    default: break;
    }
    applyFilter();
}

void Box2dFixture::resetExcludeMask() {
    m_notExcludedBits = m_definedNotExcludedBits;
    applyFilter();
}

// There is one group value, not a defined and a current one, so it has no reset; stage 0 sets it
// back to 0.
void Box2dFixture::setGroupIndex(i16 group) {
    m_fixtureDef.filter.groupIndex = group;
    applyFilter();
}

FixedSymbolArray Box2dFixture::collisionCategory() const {
    FixedSymbolArray names;
    Box2dManager::collisionCategoryNames(names, m_categoryBits);
    return names;
}

FixedSymbolArray Box2dFixture::collisionMask() const {
    FixedSymbolArray names;
    Box2dManager::collisionCategoryNames(names, m_maskBits);
    return names;
}

FixedSymbolArray Box2dFixture::excludeMask() const {
    FixedSymbolArray names;
    // Inverted back, so that callers see the excluded names: a stored 0xFFFA gives the names for
    // 0x0005.
    Box2dManager::collisionCategoryNames(names, static_cast<u16>(~m_notExcludedBits));
    return names;
}

CollisionFilter Box2dFixture::filter() const {
    return CollisionFilter{m_categoryBits, m_maskBits, m_notExcludedBits, m_fixtureDef.filter.groupIndex};
}

namespace {
// Wakes the bodies a fixture whose filter changed may now touch.
struct FixtureFilterWaker : b2QueryCallback {
    const b2Body* own = nullptr;
    bool ReportFixture(b2Fixture* other) override {
        // Returning true keeps the query going, so that each overlapping fixture is seen and not
        // just the first. Static bodies are passed over, as they never move, and so are bodies
        // already awake.
        b2Body* body = other->GetBody();
        if (body != own && body->GetType() != b2_staticBody && !body->IsAwake()) body->SetAwake(true);
        return true;
    }
};

void wakeFilteredFixtureNeighbours(b2Fixture* fixture) {
    b2Body* body = fixture->GetBody();
    if (!body) return;
    if (body->GetType() != b2_staticBody) {
        body->SetAwake(true);
        return;
    }
    b2World* world = body->GetWorld();
    // For a static body nobody is woken while the world is stepping.
    if (!world || world->IsLocked()) return;
    FixtureFilterWaker waker;
    waker.own = body;
    // The query compares bounding boxes, so it may wake a body that does not touch the shape; that
    // body just falls asleep again. Circles and polygons have a single child.
    for (int32 child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
        world->QueryAABB(&waker, fixture->GetAABB(child));
}
} // namespace

void Box2dFixture::applyFilter() {
    b2Filter words;
    words.categoryBits = m_categoryBits;
    // An inactive fixture stays in the world with an empty mask. m_maskBits itself is kept, so
    // activating the component again restores the mask.
    words.maskBits = isActive() ? m_maskBits : 0;
    words.groupIndex = m_fixtureDef.filter.groupIndex;
    // SetFilterData has Box2D ask the contact filter again for every contact
    // of the fixture, which also covers a changed fourth word. It finds the
    // pairs the new words admit, but Box2D updates a contact only while one
    // of its bodies is awake: a changed filter between bodies at rest (an
    // item whose spawn phase ends beside a bird standing still) would wait
    // for one of them to move. So the bodies the fixture may now meet are
    // woken: its own, or for a static body the others that overlap it.
    forEachLive([&words](b2Fixture* fixture) {
        fixture->SetFilterData(words);
        wakeFilteredFixtureNeighbours(fixture);
    });
}

// ---- Contact events --------------------------------------------------------------

Symbol Box2dFixture::contactEvent(bool on, const char* name) const {
    if (!on || !m_node) return Symbol();
    // A component named foot sends foot_onBeginContact, an unnamed one plain onBeginContact, so
    // several fixtures on one node can be told apart. The key is built from the name and node at
    // the time of the call and does not follow a later rename.
    const std::string path = m_name.empty() ? std::string(name) : std::string(m_name.c_str()) + "_" + name;
    const Symbol key = EventManager::eventKey(m_node, path.c_str());
    // Its listeners read the contact: the record takes nothing else.
    EventManager::instance().requirePayload(key, PayloadKind::Contact);
    EventManager::instance().getEvent(key);
    return key;
}

void Box2dFixture::setUseBeginContactEvent(bool on) { m_beginContactEvent = contactEvent(on, "onBeginContact"); }
void Box2dFixture::setUseEndContactEvent(bool on) { m_endContactEvent = contactEvent(on, "onEndContact"); }

void Box2dFixture::bindNodeFilter() {
    m_nodeFilter = PoolHandle();
    // The filter is found by this component's own name, so an unnamed fixture has none.
    if (m_name.empty() || !m_node) return;
    Component* found = m_node->findComponent(static_cast<u16>(NodeFilter::s_componentType.id), true, m_name, false,
                                             false);
    if (!found) return;
    m_nodeFilter = found->handle();
    // The body must be told to send pre-solve events, or the handler connected below would not be
    // called. It is reached through the user data of the fixture's b2Body.
    if (!m_fixtures.empty())
        if (auto* owner = reinterpret_cast<Box2dBody*>(m_fixtures.front()->GetBody()->GetUserData().pointer))
            owner->setUsePreSolveEvent(true);
    Event* event = EventManager::instance().getNodeEvent(m_node, "onPreSolveCollision");
    if (!event || event->isConnected(this)) return;
    event->connect(this, [](void* self, void* payload) {
        static_cast<Box2dFixture*>(self)->filterPreSolveContact(static_cast<ContactInfo*>(payload));
    });
    EventManager::instance().addListener(this, event);
}

void Box2dFixture::filterPreSolveContact(ContactInfo* info) {
    // The event belongs to the node, so each fixture component listening there receives it; only
    // the one the contact names as its own may act.
    if (!info || info->ownFixture != this || !info->contact) return;
    NodeFilter* filter = nodeFilter();
    if (!filter) return;
    Node* other = info->otherBody ? info->otherBody->getNode() : nullptr;
    // Box2D enables a contact again at each update, so the refusal holds for the current step only
    // and has to be repeated at every pre-solve. Without another body the filter is asked about a
    // null node.
    if (!filter->accepts(other)) info->contact->SetEnabled(false);
}

} // namespace TUL
