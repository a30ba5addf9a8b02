#pragma once
// What a mammal (fox, lynx, rabbit, ram, squirrel, stag) is doing, as
// named animation states: idle (with idle1 to idle3), the move states
// walk, run, duck, jump, fall and land, swim, stunned, grabbed and dead;
// hunters add grab, and the eaters eating. The node's animation controller
// plays each state's tracks; the mammal movement and game code read the
// state back.
//
// The transitions test the pilot's wishes (moving, walking, jumping,
// grabbing), the movement's ground readings (braking, the two wheel
// sensors, ground ahead, whether a jump is needed), the stun and health,
// the node's "underwater" tag, the animator on the "neck" node (a jump
// lasts as long as its track) and, where the mammal has them, its
// grabable, grabber, "grabberTrigger" and idle-animation picker.
//
//   <MammalStateMachine/>            <!-- or GrabbingMammalStateMachine,
//                                         EatingMammalStateMachine -->
//
// Siblings are bound once, when the states are built (set-up stage 2);
// each test holds its component by handle, so one removed later only
// stops holding. A component that a built transition reads but the node
// lacks is logged once, and its tests never hold. A mammal starts in idle.
#include <initializer_list>
#include <string>
#include <vector>
#include "components/animation/AnimationStateMachine.h"
#include "memory/PoolHandle.h"

namespace TUL {
class PropertyTransition;
class Transition;
} // namespace TUL

namespace TulvarGames {

class MammalStateMachine : public TUL::AnimationStateMachine {
    TUL_COMPONENT(MammalStateMachine, TUL::AnimationStateMachine)
public:
    struct Def : TUL::AnimationStateMachine::Def {};

    MammalStateMachine() : MammalStateMachine(&s_componentType) {}
    ~MammalStateMachine() override;

    // Stage 2 builds the states, then the transitions; stage 3 enters idle.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void update(TUL::u32 phase) override;

    // Each machine calls its base's first, then adds its own.
    virtual void createStates();
    virtual void createTransitions();

    // Whether the node carries any of the tag bits (the water tests).
    bool nodeHasTags(TUL::u64 tags) const;

protected:
    explicit MammalStateMachine(const TUL::ComponentType* type) : TUL::AnimationStateMachine(type) {}

    // Makes and registers a state with its enter and exit events.
    TUL::AnimationState* makeState(const char* name, TUL::AnimationState* parent);
    // A test of the bool property "<className>.<property>" of the first
    // component of that class (or a derived one) on the node `on` (the
    // machine's node when null). Without one the test never holds, and the
    // lack is noted under missingName (the class name when null).
    void requireProperty(TUL::PropertyTransition* transition, const char* className, const char* property,
                         bool expected, TUL::Node* on = nullptr, const char* missingName = nullptr);
    // A test of the node's "underwater" tag.
    void requireUnderwater(TUL::PropertyTransition* transition, bool expected);
    // Adds the transition to the origins in order, passing over null ones;
    // one that no state holds is deleted.
    static void addToStates(TUL::Transition* transition, std::initializer_list<TUL::AnimationState*> origins);
    // The node's Grabber of exactly that type, and its trigger named
    // "grabberTrigger" (a Trigger or derived), or null.
    TUL::Component* exactGrabber() const;
    TUL::Component* grabberTrigger() const;
    void noteMissing(const std::string& what);

    TUL::AnimationState* m_idle = nullptr;
    TUL::AnimationState* m_idle1 = nullptr;
    TUL::AnimationState* m_idle2 = nullptr;
    TUL::AnimationState* m_idle3 = nullptr;
    TUL::AnimationState* m_move = nullptr;
    TUL::AnimationState* m_walk = nullptr;
    TUL::AnimationState* m_run = nullptr;
    TUL::AnimationState* m_duck = nullptr;
    TUL::AnimationState* m_jump = nullptr;
    TUL::AnimationState* m_fall = nullptr;
    TUL::AnimationState* m_land = nullptr;
    TUL::AnimationState* m_swim = nullptr;
    TUL::AnimationState* m_stunned = nullptr;
    TUL::AnimationState* m_grabbed = nullptr;
    TUL::AnimationState* m_dead = nullptr;
    // The Grabable found on the node or below it when the states were made.
    TUL::PoolHandle m_grabable;
    // Names of what the transitions read but the node lacks.
    std::vector<std::string> m_missing;
    bool m_built = false;
};

class GrabbingMammalStateMachine : public MammalStateMachine {
    TUL_COMPONENT(GrabbingMammalStateMachine, MammalStateMachine)
public:
    struct Def : MammalStateMachine::Def {};

    GrabbingMammalStateMachine() : GrabbingMammalStateMachine(&s_componentType) {}
    ~GrabbingMammalStateMachine() override;

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void createStates() override;
    void createTransitions() override;

protected:
    explicit GrabbingMammalStateMachine(const TUL::ComponentType* type) : MammalStateMachine(type) {}

    TUL::AnimationState* m_grab = nullptr;
};

class EatingMammalStateMachine : public GrabbingMammalStateMachine {
    TUL_COMPONENT(EatingMammalStateMachine, GrabbingMammalStateMachine)
public:
    struct Def : GrabbingMammalStateMachine::Def {};

    EatingMammalStateMachine() : GrabbingMammalStateMachine(&s_componentType) {}
    ~EatingMammalStateMachine() override;

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void createStates() override;
    void createTransitions() override;

protected:
    TUL::AnimationState* m_eating = nullptr;
};

} // namespace TulvarGames
