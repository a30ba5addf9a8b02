/*
 * Lets brain states change the node's Navigate while they last. The behaviours look it up at init
 * stage 2 and keep a handle with a type id, so once it is freed they get null and only switch
 * themselves. On enter the settings are overridden before any target is set, because planning
 * reads them. On leave the saved values return, not whatever was in force before enter, and a
 * target set on entry stays.
 */
#include "components/ai/NavigateBehaviours.h"

#include "components/ai/LiveComponent.h"
#include "components/ai/Navigate.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(NavigateBehaviour)
TUL_REGISTER_COMPONENT(NavigateToBehaviour, UpdatePhase::None)
TUL_REGISTER_COMPONENT(DeadBehaviour, UpdatePhase::None)
TUL_REGISTER_COMPONENT(ConfigureNavigateBehaviour, UpdatePhase::None)

namespace {

// Keeps the type id of the component found, since a class derived from Navigate has to be looked
// up under its own id. With no node or no match both values are cleared, so an earlier binding
// does not linger.
void bindNavigate(Node* node, PoolHandle& handle, u32& type) {
    Component* found =
        node ? node->findComponent(static_cast<u16>(Navigate::s_componentType.id), true, Symbol(), false, false)
             : nullptr;
    handle = found ? found->handle() : PoolHandle();
    type = found ? found->getType()->id : 0;
}

// Resolves the handle on every call instead of keeping a pointer, as the Navigate may be freed in
// between. The caller owns the reported flag, which limits the error to one line until its stage 0
// clears it.
Navigate* boundNavigate(const Component& owner, PoolHandle handle, u32 type, bool& reported) {
    auto* found = static_cast<Navigate*>(liveComponent(type, handle));
    if (!found && !reported) {
        reported = true;
        TUL_LOG_ERROR("%s on %s: no Navigate on the node; it only switches itself", owner.getType()->name.c_str(),
                      owner.getNode() ? owner.getNode()->fullName().c_str() : "");
    }
    return found;
}

} // namespace

// ---- NavigateBehaviour -------------------------------------------------------

void NavigateBehaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"NavigateBehaviour::Def"};
    // The default is false although Navigate's own is true, so entering such a state turns the
    // router off unless the Def asks for it.
    defs.field<bool>(ValueType::Bool, "useRouter", "", &Def::useRouter, false);
    const PropertyRegistrar<NavigateBehaviour> own{"NavigateBehaviour"};
    own.field<bool>(ValueType::Bool, "useRouter", "", &NavigateBehaviour::useRouter, false);
}

void NavigateBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_navigate = PoolHandle();
        m_navigateType = 0;
        m_reportedNoNavigate = false;
    } else if (stage == 2) {
        // Bound before the base's stage 3 can enter the state.
        bindNavigate(m_node, m_navigate, m_navigateType);
    }
}

void NavigateBehaviour::release() { Behaviour::release(); }

Navigate* NavigateBehaviour::navigate() { return boundNavigate(*this, m_navigate, m_navigateType, m_reportedNoNavigate); }

void NavigateBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base is told not to re-initialise, so that this happens after useRouter has been read.
    Behaviour::readDef(def, false);
    useRouter = static_cast<const Def*>(def)->useRouter;
    if (reinit) onInitStage(nullptr, 1);
}

void NavigateBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    // The cast is unchecked: def must be this class's Def or one derived from it.
    static_cast<Def*>(def)->useRouter = useRouter;
}

void NavigateBehaviour::enter(void* /*previousState*/) {
    applyActive(true);
    // Only the setting changes; a route already planned stays until navigateTo makes another.
    if (Navigate* own = navigate()) own->setUseRouter(useRouter);
}

void NavigateBehaviour::leave(void* /*nextState*/) {
    applyActive(false);
    // The saved value is read at this moment, so a Def applied to the Navigate during the state
    // takes effect here.
    if (Navigate* own = navigate()) own->setUseRouter(own->savedUseRouter());
}

// NavigateToBehaviour::enter calls this virtual method, so a subclass that overrides it also
// receives the fixed target. Without a Navigate the request is dropped.
void NavigateBehaviour::navigateTo(const V2f& to) {
    if (Navigate* own = navigate()) own->navigateTo(to);
}

// ---- NavigateToBehaviour -----------------------------------------------------

void NavigateToBehaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"NavigateToBehaviour::Def"};
    defs.field<V2f>(ValueType::Vec2f, "target", "", &Def::target, V2f(0.0f, 0.0f));
    const PropertyRegistrar<NavigateToBehaviour> own{"NavigateToBehaviour"};
    own.field<V2f>(ValueType::Vec2f, "target", "", &NavigateToBehaviour::target, V2f(0.0f, 0.0f));
}

void NavigateToBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    // The reset comes before the base call so that it cannot overwrite a target set during that
    // call.
    if (stage == 0) target = V2f(0.0f, 0.0f);
    NavigateBehaviour::onInitStage(def, stage);
}

void NavigateToBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    NavigateBehaviour::readDef(def, false);
    target = static_cast<const Def*>(def)->target;
    // Stage 1 keeps the target just read; stage 0 would clear it.
    if (reinit) onInitStage(nullptr, 1);
}

void NavigateToBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    NavigateBehaviour::writeDef(def);
    static_cast<Def*>(def)->target = target;
}

Component::Def* NavigateToBehaviour::createDef() const {
    // The caller receives a new Def on each call, filled from the present fields.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* NavigateToBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void NavigateToBehaviour::enter(void* previousState) {
    NavigateBehaviour::enter(previousState);
    // The base has to run first, since it sets the useRouter value that planning reads. The target
    // is passed on only here, so changing it during the state has no effect until the next enter.
    navigateTo(target);
}

// ---- DeadBehaviour -----------------------------------------------------------

void DeadBehaviour::registerProperties() {}

void DeadBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    NavigateBehaviour::readDef(def, false);
    if (reinit) onInitStage(nullptr, 1);
}

void DeadBehaviour::writeDef(Component::Def* def) const { NavigateBehaviour::writeDef(def); }

Component::Def* DeadBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DeadBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void DeadBehaviour::enter(void* previousState) {
    NavigateBehaviour::enter(previousState);
    // Calls the Navigate directly, past the virtual navigateTo, because the target is the node's
    // position at this moment and not a configured point.
    if (Navigate* own = navigate()) own->navigateToNode();
}

// ---- ConfigureNavigateBehaviour ----------------------------------------------

void ConfigureNavigateBehaviour::registerProperties() {
    const char* hint = "step=0.5 min=-1 max=100000";
    const PropertyRegistrar<Def> defs{"ConfigureNavigateBehaviour::Def"};
    defs.field<bool>(ValueType::Bool, "usePathfinder", "", &Def::usePathfinder, true);
    defs.field<bool>(ValueType::Bool, "stop", "", &Def::stop, false);
    // A negative value means that the Navigate's distance is left alone, hence the default of -1
    // and the hint's minimum below 0.
    defs.field<f32>(ValueType::F32, "targetReachedDistance", hint, &Def::targetReachedDistance, -1.0f);
    const PropertyRegistrar<ConfigureNavigateBehaviour> own{"ConfigureNavigateBehaviour"};
    own.field<bool>(ValueType::Bool, "usePathfinder", "", &ConfigureNavigateBehaviour::usePathfinder, true);
    own.field<bool>(ValueType::Bool, "stop", "", &ConfigureNavigateBehaviour::stop, false);
    own.field<f32>(ValueType::F32, "targetReachedDistance", hint, &ConfigureNavigateBehaviour::targetReachedDistance,
                   -1.0f);
}

// This class derives from Behaviour directly, so it repeats the binding of NavigateBehaviour and
// does not touch the Navigate's useRouter.
void ConfigureNavigateBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_navigate = PoolHandle();
        m_navigateType = 0;
        m_reportedNoNavigate = false;
    } else if (stage == 2) {
        bindNavigate(m_node, m_navigate, m_navigateType);
    }
}

void ConfigureNavigateBehaviour::release() { Behaviour::release(); }

Navigate* ConfigureNavigateBehaviour::navigate() {
    return boundNavigate(*this, m_navigate, m_navigateType, m_reportedNoNavigate);
}

void ConfigureNavigateBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Behaviour::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    usePathfinder = own->usePathfinder;
    stop = own->stop;
    targetReachedDistance = own->targetReachedDistance;
    // Runs after all three settings are in; stage 1 leaves the Navigate binding as it is.
    if (reinit) onInitStage(nullptr, 1);
}

void ConfigureNavigateBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->usePathfinder = usePathfinder;
    own->stop = stop;
    own->targetReachedDistance = targetReachedDistance;
}

Component::Def* ConfigureNavigateBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ConfigureNavigateBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ConfigureNavigateBehaviour::enter(void* /*previousState*/) {
    applyActive(true);
    Navigate* own = navigate();
    if (!own) return;
    // Set before the stop below, whose planning reads it.
    own->setUsePathFinder(usePathfinder);
    // Stopping gives the Navigate a new target at the node's position; the pilot is not switched
    // off directly, and leave does not bring the old target back.
    if (stop) own->navigateToNode();
    // NaN fails the comparison and so leaves the distance alone.
    if (targetReachedDistance >= 0.0f) own->setTargetReachedDistance(targetReachedDistance);
}

void ConfigureNavigateBehaviour::leave(void* /*nextState*/) {
    applyActive(false);
    Navigate* own = navigate();
    if (!own) return;
    // Both values return to the saved ones even if enter left the distance alone, so an override
    // made by others in the meantime is dropped too.
    own->resetUsePathFinder();
    own->resetTargetReachedDistance();
}

} // namespace TUL
