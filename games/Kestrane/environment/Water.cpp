/*
 * Lifts bodies by the weight of the water they displace and damps those that enter. During the
 * physics step the pre-solve event feeds accumulateContact, which measures the part of each
 * touching fixture below the surface and sums it per body in m_submergedParts. update then turns
 * each sum into one force and clears the records for the next step. Separately, the trigger's
 * enter and leave events switch tag, gravity scale and damping of the intruder. The measuring
 * works in physics units, the node's bounds in scene units.
 */
#include "Kestrane/environment/Water.h"

#include <cmath>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/ContactInfo.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/DebugDraw.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Water, UpdatePhase::FixedMotion)

namespace {

// Box2D's own tolerances for the clip: a crossing this close to an end of
// its edge is that end, and one this close to the first crossing is it.
constexpr f32 edgeEpsilon = 1.1920929e-7f;
// The square of edgeEpsilon, so that distances can be compared without a root.
constexpr f32 crossingDistanceSquared = 1.4210855e-14f;
constexpr f32 areaEpsilon = 1.1920929e-7f;
// Cutting a convex polygon with one line adds at most one point: a square that loses one corner
// keeps 3 points and gains 2 crossings, 5 in all. Box2D's default limit of 8 vertices therefore
// needs room for 9.
constexpr int maxClipped = 9;

const color4f keptColour{0.8f, 0.8f, 0.8f, 0.8f};
const color4f crossingColour{1.0f, 0.0f, 0.0f, 0.8f};

void waterEnteredThunk(void* self, void* payload) {
    static_cast<Water*>(self)->onIntruderEntered(static_cast<Node*>(payload));
}
void waterLeftThunk(void* self, void* payload) { static_cast<Water*>(self)->onIntruderLeft(static_cast<Node*>(payload)); }
void waterPreSolveThunk(void* self, void* payload) {
    if (payload) static_cast<Water*>(self)->accumulateContact(*static_cast<const ContactInfo*>(payload));
}

// Twice the signed area of the triangle spanned by a and b, positive when b lies counterclockwise
// of a.
f32 waterCross(const b2Vec2& a, const b2Vec2& b) { return a.x * b.y - a.y * b.x; }

} // namespace

void Water::registerProperties() {
    const PropertyRegistrar<Def> defs{"Water::Def"};
    defs.field<f32>(ValueType::F32, "density", "", &Def::density, 1.0f);
    defs.field<f32>(ValueType::F32, "angularDamping", "", &Def::angularDamping, 10.0f);
    defs.field<f32>(ValueType::F32, "linearDamping", "", &Def::linearDamping, 10.0f);
    defs.field<bool>(ValueType::Bool, "debugDraw", "", &Def::debugDraw, false);
    const PropertyRegistrar<Water> live{"Water"};
    live.field<f32>(ValueType::F32, "density", "", &Water::density, 1.0f);
    live.field<f32>(ValueType::F32, "angularDamping", "", &Water::angularDamping, 10.0f);
    live.field<f32>(ValueType::F32, "linearDamping", "", &Water::linearDamping, 10.0f);
    live.field<bool>(ValueType::Bool, "debugDraw", "", &Water::debugDraw, false);
}

// ---- Lifecycle -------------------------------------------------------------------

void Water::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        clearRecords();
    } else if (stage == 3) {
        subscribe();
    }
}

void Water::subscribe() {
    if (!m_node) return;
    if (auto* trigger = m_node->getComponent<Trigger>()) {
        // The trigger may not have looked up its events yet when this runs, and joining needs
        // them.
        if (!trigger->enterEvent()) trigger->resolveEvents();
        joinOnce(this, trigger->enterEvent(), &waterEnteredThunk);
        joinOnce(this, trigger->leaveEvent(), &waterLeftThunk);
    }
    // Joined with or without a Trigger: buoyancy needs only the contacts, while tags and damping
    // need the trigger's events.
    joinOnce(this, EventManager::instance().getNodeEvent(m_node, "onPreSolveCollision"), &waterPreSolveThunk);
}

u32 Water::applyActive(bool active) {
    // What was gathered but not yet applied is dropped, so water switched on again does not lift
    // bodies by an old step's contacts.
    if (!active) clearRecords();
    return Component::applyActive(active);
}

void Water::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    // Below 0 a damping speeds a body up, faster each step, until its
    // velocity is no number.
    density = DataChecks::finite(this, "density", def->density, Def().density);
    // Unlike the dampings, density is given no lower bound: at 0 or below the displaced mass is
    // not positive, and applyBuoyancy skips the body.
    angularDamping = DataChecks::atLeast(this, "angularDamping", def->angularDamping, 0.0f, Def().angularDamping);
    linearDamping = DataChecks::atLeast(this, "linearDamping", def->linearDamping, 0.0f, Def().linearDamping);
    debugDraw = def->debugDraw;
    if (reinit) onInitStage(nullptr, 1);
}

void Water::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->density = density;
    def->angularDamping = angularDamping;
    def->linearDamping = linearDamping;
    def->debugDraw = debugDraw;
}

Component::Def* Water::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Water::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Both lists belong to the same step and are emptied together. With the fixtures left in place,
// accumulateContact would pass over them and their bodies would get no lift.
void Water::clearRecords() {
    m_handledFixtures.clear();
    m_submergedParts.clear();
}

// ---- The surface ------------------------------------------------------------------

f32 Water::surfaceHeight() const { return m_node ? m_node->getWorldBounds().maxY : 0.0f; }

f32 Water::depth() const { return m_node ? m_node->getWorldBounds().height() : 0.0f; }

// ---- Geometry ---------------------------------------------------------------------

bool Water::polygonMass(const b2Vec2* points, int count, f32 polygonDensity, f32& mass, b2Vec2& centroid) {
    if (!points || count < 3) return false;
    // Triangles fanned from the first point, as Box2D sums a polygon's
    // mass: the result is the one a Box2D polygon of these points would
    // give, without its limits on count and spacing.
    const b2Vec2 s = points[0];
    f32 area = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    const f32 inv3 = 1.0f / 3.0f;
    // For the unit square from (0, 0) the two triangles have area 0.5 each and add (1/3, 1/6) and
    // (1/6, 1/3) to centre, which gives area 1 and centroid (0.5, 0.5).
    for (int i = 1; i + 1 < count; ++i) {
        const b2Vec2 e1 = points[i] - s;
        const b2Vec2 e2 = points[i + 1] - s;
        const f32 triangle = 0.5f * waterCross(e1, e2);
        area += triangle;
        centre += triangle * inv3 * (e1 + e2);
    }
    // The area is signed, so points in clockwise order are refused like a flat polygon, and mass
    // and centroid stay as the caller set them.
    if (!(area > 0.0f)) return false;
    centroid = (1.0f / area) * centre + s;
    mass = polygonDensity * area;
    return std::isfinite(mass) && std::isfinite(centroid.x) && std::isfinite(centroid.y);
}

// Walks the edges, keeps each point at or below the surface and inserts a point where an edge
// crosses it. The square (0, 0), (2, 0), (2, 2), (0, 2) with surface 1 gives (0, 0), (2, 0), (2,
// 1), (0, 1). Returns the number of points in out, which must hold maxClipped, or 0 when nothing
// usable is left. crossing may be null; otherwise it marks the inserted points.
int Water::clipBelow(const b2Vec2* points, int count, f32 surface, b2Vec2* out, bool* crossing) {
    int n = 0;
    bool haveFirstCrossing = false;
    b2Vec2 firstCrossing(0.0f, 0.0f);
    for (int i = 0; i < count && n < maxClipped; ++i) {
        const b2Vec2& current = points[i];
        const b2Vec2& next = points[(i + 1) % count];
        if (current.y <= surface) {
            if (crossing) crossing[n] = false;
            out[n++] = current;
        }
        // Both comparisons are strict: a vertex exactly on the surface was already kept above and
        // must not come in again as a crossing.
        const bool crosses = (current.y < surface && surface < next.y) || (current.y > surface && surface > next.y);
        if (!crosses || n >= maxClipped) continue;
        // t is the weight of current, not of next: from y = 0 to y = 4 with surface 1 it is (1 -
        // 4) / (0 - 4) = 0.75, three quarters current.
        const f32 t = (surface - next.y) / (current.y - next.y);
        if (t < edgeEpsilon || 1.0f - t < edgeEpsilon) continue;
        const b2Vec2 point(t * current.x + (1.0f - t) * next.x, surface);
        if (haveFirstCrossing) {
            const b2Vec2 d = point - firstCrossing;
            if (d.x * d.x + d.y * d.y <= crossingDistanceSquared) continue;
        } else {
            haveFirstCrossing = true;
            firstCrossing = point;
        }
        if (crossing) crossing[n] = true;
        out[n++] = point;
    }
    if (n <= 2) return 0;
    // Usable only with some area, summed around the points' mean.
    b2Vec2 mean(0.0f, 0.0f);
    for (int i = 0; i < n; ++i) mean += out[i];
    mean *= 1.0f / static_cast<f32>(n);
    f32 area = 0.0f;
    bool enough = false;
    // Around the mean of a convex counterclockwise polygon no triangle is negative, so the sum can
    // only grow and the loop may stop as soon as it is enough.
    for (int i = 0; i < n && !enough; ++i) {
        area += 0.5f * waterCross(out[i] - mean, out[(i + 1) % n] - mean);
        enough = area > areaEpsilon;
    }
    return enough ? n : 0;
}

f32 Water::circleSubmergedArea(f32 centreY, f32 r, f32 surface) {
    const f32 pi = 3.14159265f;
    // h is the height of the smaller cap the surface cuts off, on whichever side of the centre.
    // For r = 1, centre 0 and surface 0.5 it is 0.5, the cap's area is 1.047 - 0.433 = 0.614, and
    // since the centre is under water the result is 3.142 - 0.614 = 2.527. Without a cut the
    // circle counts whole or not at all. h > 0 also means r > 0, so the division holds.
    const f32 h = r - std::fabs(surface - centreY);
    if (h > 0.0f) {
        const f32 cut = std::fmin(h / r, 2.0f);
        const f32 segment = r * r * std::acos(1.0f - cut) - (r - h) * std::sqrt(std::fmax(2.0f * r * h - h * h, 0.0f));
        return centreY < surface ? pi * r * r - segment : segment;
    }
    return centreY < surface ? pi * r * r : 0.0f;
}

// ---- Accumulation -------------------------------------------------------------------

void Water::addContribution(PoolHandle body, f32 mass, const b2Vec2& at) {
    // Sums mass and mass times position, so that applyBuoyancy can divide for the common centre:
    // mass 2 at x = 1 and mass 6 at x = 3 give 20 / 8 = 2.5.
    SubmergedPart& part = m_submergedParts[body];
    part.displacedMass += mass;
    part.momentX += at.x * mass;
    part.momentY += at.y * mass;
}

void Water::accumulateContact(const ContactInfo& info) {
    // Done before any return, so bodies pass through the water even while it is inactive or they
    // are asleep. Box2D enables the contact again each step, so each pre-solve has to do this.
    if (info.contact) info.contact->SetEnabled(false);
    // Switched off, the water gathers nothing that could wait long enough
    // for its bodies to go.
    if (state() != 1) return;
    Box2dBody* other = info.otherBody;
    b2Fixture* fixture = info.otherB2Fixture;
    if (!other || !fixture || !m_node) return;
    b2Body* body = other->b2body();
    if (!body || !body->IsAwake()) return;
    // One fixture can touch the water through several contacts in a step; counting it again would
    // multiply its lift. The stored pointers are only compared, never followed.
    if (std::find(m_handledFixtures.begin(), m_handledFixtures.end(), fixture) != m_handledFixtures.end()) return;
    m_handledFixtures.push_back(fixture);

    // The surface is the level top of the node's world bounds, brought to physics units to match
    // the vertices below.
    const f32 surface = surfaceHeight() * Box2dManager::physicsScale();
    const b2Transform& xf = body->GetTransform();
    const bool drawing = debugDraw && Tulvar::instance().debugStageActive();
    const b2Shape* shape = fixture->GetShape();
    if (shape->GetType() == b2Shape::e_polygon) {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        b2Vec2 world[b2_maxPolygonVertices];
        const int count = polygon->m_count;
        bool above = false;
        for (int i = 0; i < count; ++i) {
            world[i] = b2Mul(xf, polygon->m_vertices[i]);
            above = above || world[i].y > surface;
        }
        f32 mass = 0.0f;
        b2Vec2 centroid(0.0f, 0.0f);
        // Wholly under water, the polygon is measured as it is, without the clip.
        if (!above) {
            if (polygonMass(world, count, density, mass, centroid)) addContribution(other->handle(), mass, centroid);
            return;
        }
        b2Vec2 clipped[maxClipped];
        bool crossing[maxClipped] = {};
        const int n = clipBelow(world, count, surface, clipped, crossing);
        if (drawing)
            for (int i = 0; i < n; ++i)
                drawCircle(Box2dManager::fromPhysics(clipped[i]), crossing[i] ? crossingColour : keptColour, false,
                           V2f(0.0f, 0.0f), 52, 0.5f, 7.0f);
        if (n > 0 && polygonMass(clipped, n, density, mass, centroid))
            addContribution(other->handle(), mass, centroid);
    } else if (shape->GetType() == b2Shape::e_circle) {
        const auto* circle = static_cast<const b2CircleShape*>(shape);
        const b2Vec2 centre = b2Mul(xf, circle->m_p);
        const f32 r = circle->m_radius;
        if (r - std::fabs(surface - centre.y) <= 0.0f && centre.y >= surface) return;
        // The point is the circle's centre even when only a part is under water. The submerged
        // part's own centroid lies straight above or below it, and as the force is vertical the
        // torque is the same.
        addContribution(other->handle(), density * circleSubmergedArea(centre.y, r, surface), centre);
    }
}

// ---- Application ------------------------------------------------------------------

void Water::update(u32 phase) {
    if (phase == UpdatePhase::FixedMotion) applyBuoyancy();
}

void Water::applyBuoyancy() {
    b2World* world = Box2dManager::world();
    const b2Vec2 gravity = world ? world->GetGravity() : b2Vec2(0.0f, 0.0f);
    for (const auto& [handle, part] : m_submergedParts) {
        // The body may have gone since the step that found it, and a
        // massless part has no point to push at.
        Box2dBody* component = Box2dBody::fromHandle(handle);
        b2Body* body = component ? component->b2body() : nullptr;
        // Forces move only dynamic bodies, and a sleeping one is left asleep.
        if (!body || !body->IsAwake() || body->GetType() != b2_dynamicBody) continue;
        if (!(part.displacedMass > 0.0f)) continue;
        // The weight of the displaced water, turned upwards: gravity -10 and a displaced mass of 3
        // give a force of +30. Without a world gravity counts as 0 and nothing is lifted.
        const b2Vec2 force(0.0f, -gravity.y * part.displacedMass);
        const b2Vec2 point(part.momentX / part.displacedMass, part.momentY / part.displacedMass);
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) continue;
        // A density far past any water's (1e30) lifts with a force that
        // only breaks the solver, the limit bodies keep for their own forces.
        if (!std::isfinite(force.y) || std::fabs(force.y) > Box2dBody::forceLimit) {
            DataChecks::reportOnce(this, "density", DataChecks::text(density),
                                   "lifts a body with a force past what the physics takes",
                                   "the water does not lift it");
            continue;
        }
        body->ApplyForce(force, point, false);
    }
    // Also clears the bodies skipped above; otherwise their mass would add up from step to step.
    clearRecords();
}

// ---- Entering and leaving -------------------------------------------------------------

void Water::onIntruderEntered(Node* intruder) {
    if (!intruder) return;
    EventManager::instance().send(intruder, "waterEntered", this);
    intruder->addTags(underwaterTag, false);
    auto* component = intruder->getComponent<Box2dBody>();
    b2Body* body = component ? component->b2body() : nullptr;
    if (!body) return;
    // The lift is worked out from the world's full gravity, so the body's weight has to use it
    // too. With a scale of 0.5 a body as dense as the water would rise instead of floating.
    body->SetGravityScale(1.0f);
    Node* root = intruder->root();
    // A player's bodies get the tag and the gravity scale but keep their own damping;
    // onIntruderLeft makes the same exception.
    if (root && root->hasAnyTag(playerTag)) return;
    component->setAngularDamping(angularDamping);
    component->setLinearDamping(linearDamping);
}

void Water::onIntruderLeft(Node* intruder) {
    if (!intruder) return;
    EventManager::instance().send(intruder, "waterLeft", this);
    intruder->removeTags(underwaterTag, false);
    auto* component = intruder->getComponent<Box2dBody>();
    b2Body* body = component ? component->b2body() : nullptr;
    if (!body) return;
    // Undoes the scale of 1 set on entry, with the value the component has saved, before the
    // player test, since it was set for players as well.
    body->SetGravityScale(component->savedGravityScale());
    Node* root = intruder->root();
    if (root && root->hasAnyTag(playerTag)) return;
    component->resetAngularDamping();
    component->resetLinearDamping();
}

} // namespace TulvarGames
