#pragma once
// A creature's perception record: whom it regards as its intruder, whether
// it sees it, whether it is suspicious and how far it sees. It computes
// almost nothing itself:
//   - observers write the intruder and, once per frame, its visibility;
//   - a behaviour that takes the intruder over holds the lock, and while it
//     does nobody else changes the intruder;
//   - brains read "suspicious" and "intruderVisible", intruder behaviours
//     read the intruder and listen to "intruderChanged" on the node;
//   - behaviours may narrow the range for a while ("overrideVisibleRange")
//     and give it back ("resetVisibleRange"); every save of user data or of
//     transcending nodes gives it back too, so that no save holds a
//     temporary range.
//
//   <WorldView visibleRange="30" unsuspiciousDelay="2.5"/>
//   <Observer triggers="" viewCollisionCategories="player environment"/>
//
// The intruder is kept by node handle and the lock's holder by handle and
// type: either may be gone before the creature, and then reads as none.
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Node;

class WorldView : public Component {
    TUL_COMPONENT(WorldView, Component)
public:
    struct Def : Component::Def {
        bool suspicious = false;
        bool intruderAlwaysVisible = false;
        bool intruderVisible = false;
        f32 visibleRange = 20.0f;
        f32 unsuspiciousDelay = 0.0f;
    };

    WorldView() : Component(&s_componentType) {}

    // Stage 0 clears the intruder and the lock, follows the two save events
    // and makes the task that ends suspicion after the delay.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Destroys that task, pending or not.
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    // The current range (not the saved one) and the visibility as the
    // getter reads it.
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Ignored while another component holds the lock, and when the intruder
    // doesn't change. A node makes the creature suspicious at once; null
    // ends suspicion at once (unsuspiciousDelay 0 or less) or after the
    // delay unless a new intruder comes first. From stage 3 on,
    // "intruderChanged" goes out with the new intruder (null when cleared).
    void setIntruder(Node* intruder, const Component* writer);
    // The current intruder, or null (also when its node is gone).
    Node* intruder() const;
    // The intruder's full name; empty without one.
    Symbol intruderName() const;

    // Also cancels a pending end of suspicion (the task stays for reuse).
    void setSuspicious(bool on);
    // An intruder is set and it is seen or always counts as seen.
    bool intruderVisible() const;
    void setIntruderVisible(bool visible) { m_intruderVisible = visible; }

    // The range observers test against now.
    f32 visibleRange() const { return m_visibleRange; }
    // The range of the Def and the editor: the saved and the current value.
    void setSavedVisibleRange(f32 range);
    // A temporary range; resetVisibleRange gives the saved one back.
    void setVisibleRange(f32 range) { m_visibleRange = range; }
    void resetVisibleRange() { m_visibleRange = m_savedVisibleRange; }

    // The component holding the intruder lock while it lives, or null.
    const Component* lockHolder() const;
    // Takes the lock for the component (null frees it).
    void setLockHolder(const Component* holder);

    bool suspicious = false;
    bool intruderAlwaysVisible = false;
    f32 unsuspiciousDelay = 0.0f;

private:
    void onSaved(void*) { resetVisibleRange(); }

    PoolHandle m_intruder;
    PoolHandle m_lockHandle;
    u32 m_lockType = 0;
    bool m_intruderVisible = false;
    f32 m_visibleRange = 20.0f;
    f32 m_savedVisibleRange = 20.0f;
    PoolHandle m_clearSuspicionTask;
};

} // namespace TUL
