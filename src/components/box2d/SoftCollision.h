#pragma once
// Makes the contacts of its node's body soft: a colliding body is blocked
// for numHardCollisions solver steps of an encounter and then passes
// through; a body the pass filter admits passes at once, one the block
// filter admits is always blocked; a semi-permeable collider blocks a body
// tagged "useSemipermeability" only when it comes from above (the contact
// normal from the collider toward it points up by at least the threshold),
// which makes one-way platforms. With one hard step, the colliding body
// goes on after it with the velocity it had when the encounter began, so
// the hit registers but does not stop it.
//
//   <SoftCollision numHardCollisions="1" passFilterName="ghosts"/>
//
// An encounter with a body lasts from its first touching fixture pair to
// its last; "beginContact" and "endContact" (payload: the other node) mark
// it on the handling node. With forwardCount n the contacts of this node
// are handled by the SoftCollision of the ancestor n levels up (or the
// root), with that component's records, filters and settings.
//
// Everything runs inside the contact callbacks and changes only the
// contact's enable flag, the records and a colliding body's velocity.
#include <map>
#include <utility>
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;
class NodeFilter;
struct ContactInfo;

class SoftCollision : public Component {
    TUL_COMPONENT(SoftCollision, Component)
public:
    struct Def : Component::Def {
        bool applyToStaticColliders = false;
        u32 numHardCollisions = 1;
        Symbol blockFilterName;
        Symbol passFilterName;
        f32 semipermeableThreshold = 0.6f;
        bool isSemiPermeable = true;
        u8 forwardCount = 0;
    };

    // The node tag bits of the engine's "Tags" enumeration.
    static constexpr u64 useSemipermeabilityTag = u64(1) << 60;
    static constexpr u64 semipermeableTag = u64(1) << 61;
    static constexpr u64 singleSoftCollisionTag = u64(1) << 62;
    static constexpr u64 softCollisionTag = u64(1) << 63;

    // What the component knows of one colliding body.
    struct Record {
        // Touching fixture pairs with the body now.
        i32 contacts = 0;
        // Pre-solve steps seen since the encounter began.
        u32 count = 0;
        // The body's velocity when the encounter began (game units).
        V2f velocity{0.0f, 0.0f};
    };

    SoftCollision() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 16: forgets the encounters that ended in the step and the
    // records of bodies that are gone.
    void update(u32 phase);

    u32 numHardCollisions() const { return m_numHardCollisions; }
    // Exactly 1 tags the node "singlesoftcollision"; anything else removes it.
    void setNumHardCollisions(u32 count);

    // Contact handlers; they act on this component's records and settings.
    void onBeginContact(const ContactInfo& info);
    void onEndContact(const ContactInfo& info);
    void onPreSolve(const ContactInfo& info);
    void onPostSolve(const ContactInfo& info);

    // The record of the body, or null.
    const Record* record(const Box2dBody* body) const;
    std::size_t recordCount() const { return m_records.size(); }
    std::size_t recentlyEndedCount() const { return m_recentlyEnded.size(); }

    bool applyToStaticColliders = false;
    u8 forwardCount = 0;
    f32 semipermeableThreshold = 0.6f;
    bool isSemiPermeable = true;
    Symbol passFilterName;
    Symbol blockFilterName;

    // The bound filter of the nodes that pass through, while it lives.
    NodeFilter* passFilter() const;

private:
    void applyTags();
    void wireContacts();
    NodeFilter* blockFilter() const;
    Record* findRecord(const Box2dBody* body);

    u32 m_numHardCollisions = 1;
    // Keyed by the colliding body's handle value.
    std::map<u64, Record> m_records;
    std::vector<std::pair<PoolHandle, u32>> m_recentlyEnded;
    PoolHandle m_passFilter;
    PoolHandle m_blockFilter;
};

} // namespace TUL
