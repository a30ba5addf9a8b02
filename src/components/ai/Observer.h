#pragma once
// A creature's perception: it watches trigger volumes of its object, takes
// the nodes inside them as candidates, narrows them by the priorities of its
// namesake Prioritizer and hands one to the node's WorldView as intruder.
// Once per frame it follows the closest candidate and decides whether the
// intruder is seen: within the WorldView's range and, unless switched off,
// hit first by a ray from the creature's body.
//
//   <Trigger name="observerTrigger"/>
//   <Observer triggers="" viewCollisionCategories="player environment"/>
//
// The selection runs on events only (enter, leave, a candidate's change of
// state, new priorities); the closest choice and the sight test each frame.
// Everything held across frames is held by handle: candidates, triggers and
// bound siblings may die first.
#include <utility>
#include <vector>
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;
class Node;
class Prioritizer;
class Trigger;
class WorldView;

class Observer : public Component {
    TUL_COMPONENT(Observer, Component)
public:
    struct Def : Component::Def {
        std::vector<Symbol> triggers;
        std::vector<FixedSymbol> priorityList;
        bool selectClosest = true;
        std::vector<Symbol> viewCollisionCategories;
        bool useRaycastForVisibility = true;
        bool checkVisibility = false;
    };

    Observer() : Observer(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Subclasses drop candidates by their own rules; the base keeps all.
    virtual bool ignoresCandidate(Node* /*candidate*/) { return false; }
    // Runs the selection again (priorities or a candidate's state changed).
    virtual void onCandidateChanged(void* sender);
    // The selection again only when the sender is the current intruder.
    virtual void onIntruderInvincible(void* sender);
    // Subclasses may choose in their own way and call this as a fallback.
    virtual void selectIntruder();
    // Phase 32: the closest candidate and the sight test.
    virtual void update(u32 phase);
    // Hands the node to the WorldView (no owner); without one, nothing.
    virtual void setIntruder(Node* intruder);

    std::vector<Symbol> triggerNames() const { return m_triggerNames; }
    void setTriggers(std::vector<Symbol> names) { connectTriggers(names); }
    void connectTriggers(const std::vector<Symbol>& names);

    std::vector<FixedSymbol> priorityList() const { return m_priorityList; }
    void setSavedPriorityList(std::vector<FixedSymbol> list);
    void setPriorityList(std::vector<FixedSymbol> list);
    void restoreSavedPriorityList();

    std::vector<Symbol> viewCollisionCategories() const { return m_viewCategories; }
    void setViewCollisionCategories(std::vector<Symbol> names) { setViewCategories(names); }
    void setViewCategories(const std::vector<Symbol>& names);
    u16 viewMask() const { return m_viewMask; }

    void gatherCandidates();
    void onIntruderEnter(void* node);
    void onIntruderLeave(void* node);

    bool hasIntruder() const { return !m_candidates.empty(); }
    // The WorldView's intruder carries any of the tag bits; false without
    // one. Brains bind it as a transition condition.
    bool intruderHasAnyTag(u64 tags) const;
    // The live candidates of the last selection, in order.
    std::vector<Node*> candidates() const;
    // The live bound triggers, in binding order (one may appear twice).
    std::vector<Trigger*> boundTriggers() const;

    WorldView* worldView() const;
    Box2dBody* body() const;
    Prioritizer* prioritizer() const;

    bool selectClosest = true;
    bool useRaycastForVisibility = true;
    // Read by the flying creatures' navigation: a straight flight then
    // needs the intruder in sight, not a free ray.
    bool checkVisibility = false;

protected:
    explicit Observer(const ComponentType* type) : Component(type) {}

    // The periodic work of update, for subclasses updated in other phases.
    void perceive();

private:
    void followCandidate(Node* node, bool follow);
    void onSaved(void*) { restoreSavedPriorityList(); }
    bool canSee(Node* intruder, bool inRange);
    void reportNoWorldView();

    std::vector<Symbol> m_triggerNames;
    std::vector<FixedSymbol> m_priorityList;
    std::vector<FixedSymbol> m_savedPriorityList;
    std::vector<Symbol> m_viewCategories;
    u16 m_viewMask = 0;

    // Triggers by handle and type id (derived types count).
    std::vector<std::pair<PoolHandle, u32>> m_triggers;
    std::vector<PoolHandle> m_candidates;
    PoolHandle m_worldView;
    PoolHandle m_body;
    PoolHandle m_prioritizer;
    u32 m_prioritizerType = 0;
    bool m_reportedNoWorldView = false;
};

} // namespace TUL
