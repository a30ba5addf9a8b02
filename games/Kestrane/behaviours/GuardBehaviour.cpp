/*
 * Steers a guarding bird to a point at a set distance from the magpie that its observer names as
 * closest. Each update starts with the point on the guard's own side and lets at most one rule
 * replace it: the player's first, then that of the first team mate standing too near in angle. The
 * result goes to the base's navigateTo. The helper functions do the geometry, with angles in
 * degrees and directions as unit vectors.
 */
#include "Kestrane/behaviours/GuardBehaviour.h"

#include <cmath>
#include "Kestrane/GameState.h"
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/MagpieObserver.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

namespace {

constexpr f32 guardEpsilon = 1.1920929e-7f;

f32 guardLength(V2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

V2f guardNormalised(V2f v) {
    const f32 l = guardLength(v);
    // Two points that coincide give a zero vector instead of a division by a length near zero.
    return l > guardEpsilon ? v / l : V2f(0.0f, 0.0f);
}

// Counter-clockwise by t degrees.
V2f guardTurned(V2f v, f32 degrees) {
    const f32 t = degrees * 0.017453292f;
    return V2f(v.x * std::cos(t) - v.y * std::sin(t), v.x * std::sin(t) + v.y * std::cos(t));
}

// The angle from unit a to unit b: its size from the dot product, its sign
// from whether turning a by +t lands on b.
f32 guardSignedAngle(V2f a, V2f b) {
    f32 dot = a.x * b.x + a.y * b.y;
    // Rounding can put the product of two unit vectors just past 1.
    dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
    const f32 t = std::acos(dot) * 57.295776f;
    const V2f turned = guardTurned(a, t);
    // For a = (1, 0) and b = (0, -1), t is 90 and turned is (0, 1), which is not b, so the result
    // is -90. The tolerance takes up rounding; an exact test could give a positive angle the wrong
    // sign.
    return std::fabs(turned.x - b.x) < 0.01f && std::fabs(turned.y - b.y) < 0.01f ? t : -t;
}

f32 guardSign(f32 a) { return a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f); }

} // namespace

TUL_REGISTER_COMPONENT(GuardBehaviour, UpdatePhase::FixedMotion)

void GuardBehaviour::registerProperties() {
    using M = GuardBehaviour;
    const PropertyRegistrar<Def> defs{"GuardBehaviour::Def"};
    defs.field<f32>(ValueType::F32, "radius", "", &Def::radius, 30.0f);
    defs.field<f32>(ValueType::F32, "minAngleTeamMembers", "", &Def::minAngleTeamMembers, 20.0f);
    defs.field<f32>(ValueType::F32, "minAnglePlayer", "", &Def::minAnglePlayer, 60.0f);
    const PropertyRegistrar<M> own{"GuardBehaviour"};
    own.field<f32>(ValueType::F32, "radius", "", &M::radius, 30.0f);
    own.field<f32>(ValueType::F32, "minAngleTeamMembers", "", &M::minAngleTeamMembers, 20.0f);
    own.field<f32>(ValueType::F32, "minAnglePlayer", "", &M::minAnglePlayer, 60.0f);
}

void GuardBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    NavigateBehaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_magpieObserver = PoolHandle();
        m_reportedNoObserver = false;
    } else if (stage == 3) {
        m_magpieObserver = siblingHandle<MagpieObserver>(m_node);
    }
}

void GuardBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    NavigateBehaviour::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    radius = d.radius;
    minAngleTeamMembers = d.minAngleTeamMembers;
    minAnglePlayer = d.minAnglePlayer;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void GuardBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    NavigateBehaviour::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.radius = radius;
    d.minAngleTeamMembers = minAngleTeamMembers;
    d.minAnglePlayer = minAnglePlayer;
}

Component::Def* GuardBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GuardBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

MagpieObserver* GuardBehaviour::magpieObserver() {
    return liveSiblingOrReport<MagpieObserver>(m_magpieObserver, m_reportedNoObserver, m_node, "GuardBehaviour",
                                               "MagpieObserver", "the magpie guards nobody");
}

void GuardBehaviour::enter(void* previousState) {
    // Fractions from 0 to 1 give -20 to 20 degrees. Drawn once per enter, since a new value in
    // each update would make the target jump about.
    shardAngleOffset = static_cast<f32>(randomFraction() * 40.0 - 20.0);
    NavigateBehaviour::enter(previousState);
}

void GuardBehaviour::update(u32 /*phase*/) {
    MagpieObserver* own = magpieObserver();
    if (!own || !m_node) return;
    const MagpieObserver* guarded = own->closest;
    if (!guarded || guarded == own || !guarded->getNode()) return;

    const V2f G = m_node->worldPosition();
    const V2f L = guarded->getNode()->worldPosition();
    const V2f u = guardNormalised(L - G);
    // u points from the guard G to the guarded L, so T lies on the guard's side. With G = (0,
    // -50), L = (0, 0) and radius 30, u is (0, 1) and T is (0, -30).
    V2f T = L - radius * u;

    bool playerRuled = false;
    if (Node* player = own->player) {
        const V2f P = player->worldPosition();
        // A player standing on the guarded magpie gives no direction; the team rule below may then
        // still apply.
        if (guardLength(L - P) > guardEpsilon) {
            const V2f w = guardNormalised(L - P);
            // While the player holds a shard, the guard goes to the player's side of L whatever
            // its present angle, off the direct line by shardAngleOffset.
            if (heldShardNode(player)) {
                T = L - radius * guardTurned(w, shardAngleOffset);
                playerRuled = true;
            } else {
                const f32 a = guardSignedAngle(w, u);
                // With minAnglePlayer 60 and a = 20, w is turned by 60: w = (1, 0) becomes about
                // (0.5, 0.87), and radius 30 puts T at L - (15, 26). With a = 75 the first T
                // stands.
                if (minAnglePlayer > std::fabs(a)) {
                    T = L - radius * guardTurned(w, guardSign(a) * minAnglePlayer);
                    playerRuled = true;
                }
            }
        }
    }

    if (!playerRuled) {
        for (const MagpieObserver* member : own->magpies) {
            if (!member || member == own || !member->getNode()) continue;
            const V2f M = member->getNode()->worldPosition();
            // Also skips the guarded magpie itself if it is in the list, as its distance to L is
            // 0.
            if (!(guardLength(L - M) > guardEpsilon)) continue;
            const V2f v = guardNormalised(L - M);
            const f32 b = guardSignedAngle(v, u);
            if (minAngleTeamMembers > std::fabs(b)) {
                T = L - radius * guardTurned(v, guardSign(b) * minAngleTeamMembers);
                // The first mate in list order that is too near decides; later ones are not
                // checked against the new T.
                break;
            }
        }
    }

    navigateTo(T);
}

} // namespace TulvarGames
