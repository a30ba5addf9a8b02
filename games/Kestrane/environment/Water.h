#pragma once
// A body of water on a node with a Box2D body. Two jobs, each optional:
//
// - Buoyancy: while its body sends "onPreSolveCollision", every contact of
//   another body with one of the water's fixtures is switched off for the
//   step and the other fixture's submerged part (below the top edge of the
//   water node's world bounds) counts as displaced water. In the next fixed
//   step each awake dynamic body gets the weight of its displaced water as
//   one upward force, at the centroid of its submerged parts.
// - Entering and leaving: with a Trigger on the node, a node that enters
//   gets "waterEntered" (payload: this component), the tag "underwater",
//   gravity scale 1 and the water's dampings (not the player's bird); a
//   node that leaves gets "waterLeft" and its body's own values back.
//
//   <Box2dBody bodyType="0" usePreSolveEvent="1"/>
//   <Box2dFixture pathNode="pool"/>
//   <Trigger sensorizeFixture="0"/>
//   <Water density="1.2"/>
//
// Records are kept by the body component's handle: a body can be destroyed
// between the step that found it and the step that pushes it.
#include <algorithm>
#include <utility>
#include <vector>
#include <box2d/box2d.h>
#include "Kestrane/GameTags.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
struct ContactInfo;
} // namespace TUL

namespace TulvarGames {

class Water : public TUL::Component {
    TUL_COMPONENT(Water, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 density = 1.0f;
        TUL::f32 angularDamping = 10.0f;
        TUL::f32 linearDamping = 10.0f;
        bool debugDraw = false;
    };

    // Physics units, world coordinates.
    struct SubmergedPart {
        TUL::f32 displacedMass = 0.0f;
        TUL::f32 momentX = 0.0f;
        TUL::f32 momentY = 0.0f;
    };
    // The parts by body component handle, in handle order. A sorted vector
    // rather than a tree: the few bodies in the water come and go every
    // step, and a vector keeps its room, so a steady pond allocates nothing.
    class SubmergedParts {
    public:
        using Entry = std::pair<TUL::PoolHandle, SubmergedPart>;
        using const_iterator = std::vector<Entry>::const_iterator;
        const_iterator begin() const { return m_entries.begin(); }
        const_iterator end() const { return m_entries.end(); }
        std::size_t size() const { return m_entries.size(); }
        bool empty() const { return m_entries.empty(); }
        const_iterator find(TUL::PoolHandle body) const {
            const auto at = lowerBound(body);
            return at != m_entries.end() && at->first == body ? at : m_entries.end();
        }
        SubmergedPart& operator[](TUL::PoolHandle body) {
            auto at = lowerBound(body);
            if (at == m_entries.end() || !(at->first == body)) at = m_entries.insert(at, Entry(body, SubmergedPart()));
            return at->second;
        }
        void clear() { m_entries.clear(); }

    private:
        std::vector<Entry>::iterator lowerBound(TUL::PoolHandle body) {
            return std::lower_bound(m_entries.begin(), m_entries.end(), body,
                                    [](const Entry& entry, TUL::PoolHandle key) { return entry.first < key; });
        }
        const_iterator lowerBound(TUL::PoolHandle body) const {
            return std::lower_bound(m_entries.begin(), m_entries.end(), body,
                                    [](const Entry& entry, TUL::PoolHandle key) { return entry.first < key; });
        }
        std::vector<Entry> m_entries;
    };

    static constexpr TUL::u64 playerTag = GameTag::player;
    static constexpr TUL::u64 underwaterTag = GameTag::underwater;

    Water() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Switching the water off also forgets what it has gathered: nothing of
    // it may be applied, much later, to bodies that have gone meanwhile.
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 4: applyBuoyancy.
    void update(TUL::u32 phase);

    // The top edge of the node's current world bounds, game units.
    TUL::f32 surfaceHeight() const;
    // The height of the node's current world bounds, game units.
    TUL::f32 depth() const;

    // Pre-solve of one of the water's contacts, during the Box2D step.
    void accumulateContact(const TUL::ContactInfo& info);
    // The pushes of the contacts gathered in the last step.
    void applyBuoyancy();
    void onIntruderEntered(TUL::Node* intruder);
    void onIntruderLeft(TUL::Node* intruder);

    // What the last step gathered, by body component handle.
    const SubmergedParts& submergedParts() const { return m_submergedParts; }
    std::size_t handledFixtureCount() const { return m_handledFixtures.size(); }

    // The mass (density times area) and the area centroid of a simple
    // polygon of up to nine points, with the sums Box2D uses for its own
    // polygons; false (nothing written) for fewer than three points or no
    // positive area.
    static bool polygonMass(const b2Vec2* points, int count, TUL::f32 density, TUL::f32& mass, b2Vec2& centroid);
    // The world polygon clipped to y <= surface (at most nine points out);
    // crossing points are added to `crossings` by index when asked. Returns
    // the number of points, 0 when what is left has no usable area.
    static int clipBelow(const b2Vec2* points, int count, TUL::f32 surface, b2Vec2* out, bool* crossing = nullptr);
    // The submerged area of a circle of that centre height and radius.
    static TUL::f32 circleSubmergedArea(TUL::f32 centreY, TUL::f32 radius, TUL::f32 surface);

    TUL::f32 density = 1.0f;
    TUL::f32 angularDamping = 10.0f;
    TUL::f32 linearDamping = 10.0f;
    bool debugDraw = false;

private:
    void subscribe();
    void clearRecords();
    void addContribution(TUL::PoolHandle body, TUL::f32 mass, const b2Vec2& at);

    // The fixtures already weighed in this step (a fixture meets the water
    // in up to one contact per water fixture); few, so a vector.
    std::vector<const b2Fixture*> m_handledFixtures;
    SubmergedParts m_submergedParts;
};

} // namespace TulvarGames
