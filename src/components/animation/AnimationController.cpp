/*
 * Binds the tracks of an animation bundle to the animators in a node's subtree, plays them when
 * the state machine changes state, and mirrors the subtree step by step when it is flipped.
 * Binding fills a table from state name to pairs of animator handle and track name; a state change
 * first checks the bundle's serial against the bound one, then plays from that table. A flip only
 * sets a target scale: the frame update moves the scale towards it, mirrors fixtures, joints and
 * bones as it passes zero, and clears the target at the end. storedScale holds the signed full
 * scale of the side shown now, and a flipTarget of 0 means that no flip runs.
 */
#include "components/animation/AnimationController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/NodeAnimator.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/animation/PropertyAnimator.h"
#include "components/animation/SpriteAnimator.h"
#include "components/animation/TransformationAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dQueries.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/StateMachine.h"
#include "core/tasks/TaskBase.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"
#include "resources/AnimationManager.h"
#include "utils/AngleUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(AnimationController, UpdatePhase::FrameAnimation)

namespace {

// The node tag that keeps a child and its subtree out of the mirroring.
constexpr u64 dontFlipTag = u64(1) << 59;
// Redirects that lead to a state with redirects of its own are followed
// this deep; a state redirected to itself ends here.
constexpr u32 maxRedirectDepth = 8;

// The animator types by track kind, in the bundle's list order.
const ComponentType* animatorType(u32 kind) {
    // A kind outside the three named ones gives the property animator, so the result is never
    // null.
    switch (kind) {
    case AnimationType::Transformation: return &TransformationAnimator::s_componentType;
    case AnimationType::Physics: return &PhysicsAnimator::s_componentType;
    case AnimationType::Sprite: return &SpriteAnimator::s_componentType;
    default: return &PropertyAnimator::s_componentType;
    }
}

// The node's own animators of exactly the kind's type, in component order.
std::vector<NodeAnimator*> animatorsOf(const Node* node, u32 kind) {
    std::vector<NodeAnimator*> out;
    const ComponentType* type = animatorType(kind);
    // The type is compared exactly, so an animator of a derived type isn't listed. Components in
    // state 0 are left out as well.
    for (Component* component : node->components())
        if (component && component->getType() == type && component->state() != 0)
            out.push_back(static_cast<NodeAnimator*>(component));
    return out;
}

bool sameText(Symbol a, Symbol b) { return std::strcmp(a.c_str(), b.c_str()) == 0; }

// Tracks already divided by an animationBaseScale, by serial: tracks are
// shared by every controller of a bundle, and a load divides each once.
std::set<u64>& dividedTracks() {
    // A serial stays in the set for the program's run. A second controller of the bundle, or a
    // second bind, finds it there and leaves the track's keyframes alone.
    static std::set<u64> tracks;
    return tracks;
}

// p reflected across the line through `centre` along the unit `axis`.
V2f reflect(const V2f& p, const V2f& axis, const V2f& centre) {
    // With the axis (0, 1) and the centre (5, 0), the point (7, 3) gives d = (2, 3) and a dot
    // product of 3, so the result is (0, 6) - (2, 3) + (5, 0) = (3, 3). An axis that isn't of
    // length 1 would stretch the part along the line.
    const V2f d = p - centre;
    return axis * (2.0f * (d.x * axis.x + d.y * axis.y)) - d + centre;
}

// Teleports the body of a joint chain's root once, at the end of the
// frame. The root is held by handle: it may be gone by then.
class TeleportRootTask : public TaskBase {
public:
    TeleportRootTask(PoolHandle root, const V2f& to) : m_root(root), m_to(to) {}
    void run() override {
        Node* root = Node::get(m_root);
        if (!root) return;
        // The body is looked up when the task runs, so a root that has lost its body by then is
        // left where it is.
        if (Box2dBody* body = root->getComponent<Box2dBody>()) body->teleport(m_to);
    }

private:
    PoolHandle m_root;
    V2f m_to;
};

} // namespace

// ---- Registration and set-up -----------------------------------------------------------

void AnimationController::registerProperties() {
    using M = AnimationController;
    // The defaults stand in both lists here and again in stage 0 of onInitStage (flipSpeed 10, for
    // example), so a changed default has to be changed in all of these places.
    const PropertyRegistrar<Def> defs{"AnimationController::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "bundleName", "", &Def::bundleName, Symbol());
    defs.field<bool>(ValueType::Bool, "flipX", "", &Def::flipX, true);
    defs.field<bool>(ValueType::Bool, "flipBoneRotations", "", &Def::flipBoneRotations, true);
    defs.field<bool>(ValueType::Bool, "flipExternalJoints", "", &Def::flipExternalJoints, false);
    defs.field<f32>(ValueType::F32, "flipSpeed", "", &Def::flipSpeed, 10.0f);
    defs.field<f32>(ValueType::F32, "animationBaseScale", "visible=false", &Def::animationBaseScale, 1.0f);

    const PropertyRegistrar<M> own{"AnimationController"};
    own.rw<Symbol, &M::bundleName, &M::setBundleName>(ValueType::ObjectName, "bundleName", "", Symbol());
    own.field<bool>(ValueType::Bool, "flipX", "", &M::flipX, true);
    own.field<bool>(ValueType::Bool, "flipBoneRotations", "", &M::flipBoneRotations, true);
    own.field<bool>(ValueType::Bool, "flipExternalJoints", "", &M::flipExternalJoints, false);
    own.field<f32>(ValueType::F32, "flipSpeed", "", &M::flipSpeed, 10.0f);
    own.field<f32>(ValueType::F32, "animationBaseScale", "visible=false", &M::animationBaseScale, 1.0f);
    // Writing a state's name here plays that state's tracks while the state machine stays in the
    // state it is in.
    PropertyManager::instance().registerProperty(new WoProperty<M, Symbol, &M::setOverrideAnimation>(
        ValueType::SymbolName, "AnimationController", "overrideAnimation", "", true));
    own.ro<bool, &M::isFlipped>(ValueType::Bool, "isFlipped", "");
}

// Stage 0 resets the object, stage 2 reads the node's scale and looks for the state machine, and
// stage 3 binds. The order matters: binding needs the machine's handle, and the scale is read on
// the axis that flipX chooses.
void AnimationController::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A pooled object is reused: nothing of its last life stays.
        m_bundleName = FixedSymbol();
        m_stateMachine = PoolHandle();
        m_bindings.clear();
        m_boundSerial = 0;
        flipX = true;
        flipBoneRotations = true;
        flipExternalJoints = false;
        flipSpeed = 10.0f;
        flipTarget = 0.0f;
        storedScale = 1.0f;
        animationBaseScale = 1.0f;
    } else if (stage == 2) {
        flipTarget = 0.0f;
        m_stateMachine = PoolHandle();
        if (!m_node) return;
        storedScale = scaleComponent();
        const u16 type = static_cast<u16>(AnimationStateMachine::s_componentType.id);
        // Only the handle is kept. Each use asks for the live machine again and has to cope with
        // null.
        if (Component* machine = m_node->findComponent(type, true, Symbol(), false, false))
            m_stateMachine = machine->handle();
    } else if (stage == 3) {
        // Up to stage 2 the setter only stores the name. Giving it the same name again now makes
        // it bind.
        setBundleName(Symbol(m_bundleName));
    }
}

void AnimationController::release() {
    m_bindings.clear();
    m_boundSerial = 0;
    m_stateMachine = PoolHandle();
    Component::release();
}

void AnimationController::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& own = *static_cast<const Def*>(def);
    setBundleName(own.bundleName);
    flipX = own.flipX;
    flipBoneRotations = own.flipBoneRotations;
    flipExternalJoints = own.flipExternalJoints;
    flipSpeed = own.flipSpeed;
    // Kept as written, but said now: a level that never flips should hear
    // of it too, and a flip later stays quiet in the same level.
    if (!(flipSpeed > 0.0f) || !std::isfinite(flipSpeed)) refuseFlipSpeed();
    animationBaseScale = own.animationBaseScale;
    // The reinit waits until this class's own fields are in, which is why the base class was given
    // false above.
    if (reinit) onInitStage(nullptr, 1);
}

void AnimationController::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& own = *static_cast<Def*>(def);
    own.bundleName = bundleName();
    own.flipX = flipX;
    own.flipBoneRotations = flipBoneRotations;
    own.flipExternalJoints = flipExternalJoints;
    own.flipSpeed = flipSpeed;
    own.animationBaseScale = animationBaseScale;
}

Component::Def* AnimationController::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// All callers share one object that lives for the program's run, so nobody may change or delete
// it.
const Component::Def* AnimationController::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

AnimationStateMachine* AnimationController::stateMachine() const {
    return Actions::liveComponent<AnimationStateMachine>(m_stateMachine);
}

NodeAnimator* AnimationController::Binding::liveAnimator() const { return Actions::liveComponent<NodeAnimator>(animator); }

// The track is looked up by name at each use: one that the manager no longer has reads as null,
// and one made again under the same name is found without a new bind.
Animation* AnimationController::Binding::liveTrack() const {
    return track.empty() ? nullptr : AnimationManager::instance().find(track);
}

// ---- Binding -----------------------------------------------------------------------------

void AnimationController::setBundleName(Symbol name) {
    m_bundleName = name.empty() ? FixedSymbol() : FixedSymbol(name);
    // Before stage 3, or without a live machine, the name is only kept.
    if (m_initStage > 2 && stateMachine() && !m_bundleName.empty()) bind();
}

// Gives the path by which bundles name a node. Below a controller on "level.wolf", the node
// "level.wolf.body.tail" becomes "body.tail", and the controller's own node becomes the empty
// string. "level.wolfpack" shares the characters but has no dot after them, so it comes back as
// its full name.
std::string AnimationController::relativePath(const Node* node) const {
    if (!node || node == m_node || !m_node) return std::string();
    const char* full = node->fullName().c_str();
    const char* base = m_node->fullName().c_str();
    const std::size_t length = std::strlen(base);
    if (std::strncmp(full, base, length) == 0 && full[length] == '.') return std::string(full + length + 1);
    return std::string(full);
}

// Builds the binding table anew. The table and the serial are cleared first, so an early return
// leaves nothing bound and a serial of 0, which refreshBindings takes as "not bound". References
// into the old table are invalid after this call.
void AnimationController::bind() {
    m_bindings.clear();
    m_boundSerial = 0;
    AnimationStateMachine* owner = stateMachine();
    StateMachine* machine = owner ? owner->stateMachine() : nullptr;
    if (!machine || !m_node || m_bundleName.empty()) return;

    AnimationManager& manager = AnimationManager::instance();
    Animation* bundle = manager.find(m_bundleName);
    if (!bundle) {
        // A bundle nobody made yet: empty in memory until the editor fills
        // and saves it.
        Animation::Definition definition;
        definition.scope = Sym::project;
        definition.type = AnimationType::Transformation;
        definition.loopAt = -1;
        definition.frameRate = 30.0f;
        definition.lastState = Sym::any;
        definition.bundle = m_bundleName;
        bundle = manager.create(m_bundleName, definition);
        if (!bundle) return;
    }
    // Remembered so that refreshBindings can tell a bundle made again under the same name from the
    // one bound here.
    m_boundSerial = bundle->serial();

    // Missing tracks are added before any state is bound, so that the new tracks are bound in the
    // same pass. The editor's own state gets none.
    for (State* state : machine->registrationOrder()) {
        if (state->name == Sym::AnimationEditor) continue;
        completeTracks(*bundle, state->name, m_node);
    }

    // The subtrees of other controllers below this one are theirs.
    std::vector<std::string> excluded;
    // completeTracks stops at such nodes by itself, but the bundle may already hold entries for
    // paths below them, and bindState goes by those paths.
    std::vector<Component*> controllers;
    m_node->getComponents(controllers, static_cast<u16>(s_componentType.id), false, true, false);
    for (Component* controller : controllers)
        if (controller->getNode()) excluded.push_back(relativePath(controller->getNode()));

    // bindState indexes the same map with a key that is already in it, so nothing is inserted
    // while this loop walks it.
    for (const auto& entry : bundle->entries) bindState(*bundle, entry.first, excluded);

    Event* changed = EventManager::instance().getNodeEvent(owner->getNode(), "stateChanged");
    // bind runs again for a new name or a reloaded bundle. Without this test each run could add
    // another connection, and one state change would then start the tracks several times.
    if (changed && !changed->isConnected(this)) {
        changed->connect<AnimationController, &AnimationController::onStateChanged>(this);
        EventManager::instance().addListener(this, changed);
    }

    // Comes last because it finds the tracks to divide through the finished binding table.
    divideBaseScale();
}

// Called before tracks are played. It binds again when the bundle is gone or has another serial,
// and does nothing if no bind has succeeded yet.
void AnimationController::refreshBindings() {
    if (m_boundSerial == 0 || m_bundleName.empty()) return;
    const Animation* bundle = AnimationManager::instance().find(m_bundleName);
    if (!bundle || bundle->serial() != m_boundSerial) bind();
}

// Gives the node's animators their "any" track for one state, then does the same for the children.
// A child with a controller of its own ends the walk on that branch.
void AnimationController::completeTracks(Animation& bundle, FixedSymbol state, Node* node) {
    const std::string path = relativePath(node);
    const FixedSymbol pathName = path.empty() ? FixedSymbol() : FixedSymbol(path);
    // The array holds exactly one list per kind.
    Animation::EntryLists& lists = bundle.entries[state][pathName];
    for (u32 kind = 0; kind < animationTypeCount; ++kind) {
        std::vector<Animation*>& list = lists[kind];
        const std::vector<NodeAnimator*> animators = animatorsOf(node, kind);
        // Only "any" tracks are counted, since tracks for one particular previous state don't
        // replace the general one. Where the count equals the number of animators, the names
        // aren't compared.
        const auto anyTracks = std::count_if(list.begin(), list.end(),
                                             [](const Animation* track) { return track->lastState == Sym::any; });
        if (animators.empty() || static_cast<std::size_t>(anyTracks) == animators.size()) continue;
        for (NodeAnimator* animator : animators) {
            const bool hasOne = std::any_of(list.begin(), list.end(), [animator](const Animation* track) {
                return track->lastState == Sym::any && sameText(track->animatorName, animator->name());
            });
            if (hasOne) continue;
            Animation::Definition definition;
            definition.type = kind;
            definition.loopAt = -1;
            definition.frameRate = 30.0f;
            definition.lastState = Sym::any;
            definition.state = state;
            definition.nodeName = pathName;
            definition.animatorName = animator->name().empty() ? FixedSymbol() : FixedSymbol(animator->name());
            // The list belongs to the bundle, so a track added here is seen by bindState and by
            // the name test for the next animator.
            if (Animation* track = AnimationManager::instance().createBundleEntry(bundle, definition))
                list.push_back(track);
        }
    }
    // Copied: nothing here changes the tree, but the walk must not depend on it.
    const std::vector<Node*> children = node->children();
    for (Node* child : children)
        if (child && !child->getComponent<AnimationController>()) completeTracks(bundle, state, child);
}

// Pairs the bundle's tracks for one state with live animators. States that the machine doesn't
// know are passed over, as are paths that lead to no node.
void AnimationController::bindState(Animation& bundle, FixedSymbol stateName,
                                    const std::vector<std::string>& excluded) {
    AnimationStateMachine* owner = stateMachine();
    StateMachine* machine = owner ? owner->stateMachine() : nullptr;
    if (!machine || !machine->getState(stateName)) return;
    // The entry is made even if nothing gets bound. Playing treats an empty list like a missing
    // one and turns to the parent state.
    Bindings& bindings = m_bindings[stateName];
    for (const auto& [path, lists] : bundle.entries[stateName]) {
        const char* pathText = path.c_str();
        // Exactly a sub-controller's node or a node below it; "tail" keeps
        // "tailfeather" and "ponytail".
        const bool skipped = std::any_of(excluded.begin(), excluded.end(), [pathText](const std::string& ex) {
            return std::strncmp(pathText, ex.c_str(), ex.size()) == 0 &&
                   (pathText[ex.size()] == '\0' || pathText[ex.size()] == '.');
        });
        // The empty path is the controller's own node and is bound whatever the excluded list
        // holds.
        if (!path.empty() && skipped) continue;
        Node* target = path.empty() ? m_node : m_node->findDescendant(pathText);
        if (!target) continue;
        for (u32 kind = 0; kind < animationTypeCount; ++kind) {
            // This list shrinks as "any" tracks take their animators. A track for a particular
            // previous state leaves its animator in, so it is bound only if it stands before that
            // animator's "any" track.
            std::vector<NodeAnimator*> candidates = animatorsOf(target, kind);
            for (Animation* track : lists[kind]) {
                if (candidates.empty()) break;
                if (!track) continue;
                NodeAnimator* taken = nullptr;
                // A lone candidate takes the track whatever name the track carries. With animators
                // "arm" and "leg" and "any" tracks for "arm" and "foot", "arm" is matched by name
                // and removed; "leg" is then alone and takes the "foot" track.
                if (candidates.size() == 1) {
                    taken = candidates.front();
                } else {
                    for (NodeAnimator* candidate : candidates)
                        if (sameText(candidate->name(), track->animatorName)) {
                            taken = candidate;
                            break;
                        }
                }
                if (!taken) continue;
                // One "any" track per animator and state.
                if (track->lastState == Sym::any)
                    candidates.erase(std::find(candidates.begin(), candidates.end(), taken));
                // The handle and the name are stored instead of pointers, so an animator or track
                // that goes away later is noticed when the state is played.
                bindings.push_back(Binding{taken->handle(), track->name()});
            }
        }
    }
}

// Divides the keyframe targets of physics tracks on prismatic joints by animationBaseScale: with a
// scale of 2, a target of 3 becomes 1.5. Other tracks keep their values.
void AnimationController::divideBaseScale() {
    if (animationBaseScale == 1.0f) return;
    if (!std::isfinite(animationBaseScale) || animationBaseScale == 0.0f) {
        TUL_LOG_ERROR("AnimationController '%s': animationBaseScale %f can't divide the physics tracks; "
                      "they are left as they are",
                      m_node ? m_node->fullName().c_str() : "", static_cast<double>(animationBaseScale));
    } else {
        for (const auto& [state, bindings] : m_bindings) {
            for (const Binding& binding : bindings) {
                NodeAnimator* animator = binding.liveAnimator();
                if (!animator || animator->getType() != &PhysicsAnimator::s_componentType) continue;
                const Box2dJoint* joint = static_cast<PhysicsAnimator*>(animator)->joint();
                if (!joint || joint->getType() != &Box2dPrismaticJoint::s_componentType) continue;
                Animation* track = binding.liveTrack();
                // The insert is both test and mark: it reports false for a serial already in the
                // set. The null test has to come first, because the serial is read from the track.
                if (!track || !dividedTracks().insert(track->serial()).second) continue;
                for (Animation::Keyframe& keyframe : track->keyframes)
                    keyframe.setTarget(keyframe.target() / animationBaseScale);
            }
        }
    }
    // A scale of 1 means that nothing is left to divide. It is set after a refused value too, so
    // the error isn't logged again at the next bind. The component's own Def gets the 1 as well,
    // or reading it again would bring the old scale back.
    animationBaseScale = 1.0f;
    if (m_ownDef) static_cast<Def*>(m_ownDef)->animationBaseScale = 1.0f;
}

// Looks only at the state itself and doesn't fall back on parent states as playing does. The
// result is null for an unknown or unbound state, and the pointer holds only until the next bind.
const AnimationController::Bindings* AnimationController::findStateAnimations(Symbol stateName) const {
    AnimationStateMachine* owner = stateMachine();
    StateMachine* machine = owner ? owner->stateMachine() : nullptr;
    const State* state = machine ? machine->getState(stateName) : nullptr;
    if (!state) return nullptr;
    auto found = m_bindings.find(state->name);
    return found == m_bindings.end() ? nullptr : &found->second;
}

// ---- Playing -----------------------------------------------------------------------------

void AnimationController::onStateChanged(void* payload) {
    AnimationStateMachine* owner = stateMachine();
    StateMachine* machine = owner ? owner->stateMachine() : nullptr;
    if (!machine) return;
    // Only the machine's own change: its payload is the state it left.
    if (payload != static_cast<void*>(machine->previous)) return;
    // A state that isn't an AnimationState plays nothing.
    auto* state = dynamic_cast<AnimationState*>(machine->current);
    if (!state) return;
    // Has to come before the lookup, since it may replace the whole table.
    refreshBindings();
    handleStateChange(machine->previous, state, 0);
}

void AnimationController::setOverrideAnimation(Symbol stateName) {
    AnimationStateMachine* owner = stateMachine();
    StateMachine* machine = owner ? owner->stateMachine() : nullptr;
    auto* state = machine ? dynamic_cast<AnimationState*>(machine->getState(stateName)) : nullptr;
    if (!state) return;
    refreshBindings();
    // Without a previous state, tracks for a particular previous state aren't filtered out, and a
    // state that lists allowed previous states plays nothing.
    playStateAnimations(nullptr, state, false);
}

// Chooses what to play for a change of state. Redirects for the state left, or for one of its
// parents, come first; then the redirect under the null key, which stands for any state left; then
// the state's own tracks.
void AnimationController::handleStateChange(State* previous, AnimationState* state, u32 depth) {
    if (!state) return;
    const auto& redirects = state->animationRedirects;
    if (redirects.empty()) {
        playStateAnimations(previous, state, false);
        return;
    }
    using Redirect = std::pair<AnimationState*, AnimationState*>;
    if (previous) {
        // Taken first: playing may run code that changes the table.
        std::vector<Redirect> matched;
        // The walk up the parents lets a redirect from a parent state count for its children too.
        // The nearest state's redirects are listed first.
        for (const State* from = previous; from; from = from->parent) {
            const auto range = redirects.equal_range(from);
            for (auto it = range.first; it != range.second; ++it) matched.push_back(it->second);
        }
        if (!matched.empty()) {
            // The redirected pairs play only tracks made for a particular previous state; the
            // normal play of the new state follows them.
            for (const Redirect& redirect : matched) playStateAnimations(redirect.first, redirect.second, true);
            playStateAnimations(previous, state, false);
            return;
        }
    }
    // A null previous state comes straight here. If several redirects have the null key, the first
    // one is used.
    const auto any = redirects.lower_bound(nullptr);
    if (any != redirects.end() && any->first == nullptr) {
        AnimationState* playState = any->second.second;
        if (depth < maxRedirectDepth) handleStateChange(previous, playState, depth + 1);
        playStateAnimations(previous, playState, false);
        return;
    }
    playStateAnimations(previous, state, false);
}

void AnimationController::playStateAnimations(State* previous, AnimationState* state, bool specificOnly) {
    if (!state) return;
    if (!state->allowedPreviousStates.empty()) {
        // The list names states or parents of states. With no previous state nothing can match, so
        // the state is refused.
        const bool allowed =
            previous && std::any_of(state->allowedPreviousStates.begin(), state->allowedPreviousStates.end(),
                                    [previous](FixedSymbol name) { return previous->isWithin(name, true); });
        if (!allowed) return;
    }
    const Bindings* found = nullptr;
    // A state without bindings borrows those of its nearest parent that has some.
    for (const State* s = state; s && !found; s = s->parent) {
        auto it = m_bindings.find(s->name);
        if (it != m_bindings.end() && !it->second.empty()) found = &it->second;
    }
    if (!found) return;
    // A copy: a started track's keyframe may write "bundleName" and bind
    // again. It is made in a list whose room is kept for the next state
    // change, taken out of its keeping meanwhile (a nested change gets one
    // of its own) and put back, emptied, on the way out.
    static Bindings s_keptCopy;
    struct KeptCopy {
        Bindings list;
        KeptCopy() { list.swap(s_keptCopy); }
        ~KeptCopy() {
            list.clear();
            // The larger buffer wins. A nested change has put its own list back by now, and the
            // outer one replaces it only if it has more room.
            if (list.capacity() > s_keptCopy.capacity()) list.swap(s_keptCopy);
        }
    } kept;
    kept.list.assign(found->begin(), found->end());
    const Bindings& bindings = kept.list;
    PoolHandle lastStarted;
    for (const Binding& binding : bindings) {
        Animation* track = binding.liveTrack();
        if (!track) continue;
        if (track->lastState == Sym::any) {
            // A track for "run" plays only when the state left is "run" or lies within it. With no
            // previous state this test is passed.
            if (specificOnly) continue;
        } else if (previous && !previous->isWithin(track->lastState, true)) {
            continue;
        }
        // The first fitting track of an animator wins: with tracks for "run" and then "any",
        // leaving "run" starts the first and skips the second, while leaving "idle" starts the
        // second. Only the animator started last is remembered, so this holds for bindings that
        // stand side by side.
        if (binding.animator == lastStarted) continue;
        NodeAnimator* animator = binding.liveAnimator();
        if (!animator) continue;
        animator->play(track);
        lastStarted = binding.animator;
    }
}

void AnimationController::setPaused(bool paused) {
    if (!m_node) return;
    std::vector<Component*> animators;
    m_node->getComponents(animators, static_cast<u16>(NodeAnimator::s_componentType.id), true, true, true);
    for (Component* animator : animators) static_cast<NodeAnimator*>(animator)->setPaused(paused);
}

// ---- Flipping ----------------------------------------------------------------------------

f32 AnimationController::scaleComponent() const {
    if (!m_node) return storedScale;
    return flipX ? m_node->scale().x : m_node->scale().y;
}

// Sets the value on the flip axis, without multiplying, so the nodes it reaches all end with the
// same scale there. Children that use their parent's transform are passed over with their
// subtrees.
void AnimationController::applyScale(Node* node, f32 value) {
    V2f scale = node->scale();
    (flipX ? scale.x : scale.y) = value;
    // setScale invalidates the transform and marks it towards children and
    // parents.
    node->setScale(scale);
    const std::vector<Node*> children = node->children();
    for (Node* child : children) {
        // A "dontFlip" subtree keeps its side: it is neither mirrored nor
        // given the mirrored scale.
        if (child && !child->useParentTransform() && !child->hasAnyTag(dontFlipTag)) applyScale(child, value);
    }
}

// Sets the goal and leaves the movement to update. With a storedScale of 1 the target is -1, and a
// second call before the scale passes zero sets -1 again. After that point storedScale is -1, so a
// call turns the flip back towards 1.
void AnimationController::flip() {
    if (EditorView::current().isAnimationToolCurrent()) return;
    const f32 target = -storedScale;
    if (!(flipSpeed > 0.0f) || !std::isfinite(flipSpeed)) {
        // The scale would never reach the target (or run away from it).
        refuseFlipSpeed();
        // A scale of 0 has no other side, so nothing is done.
        if (target != 0.0f) setFlipped(target < 0.0f);
        return;
    }
    flipTarget = target;
}

void AnimationController::refuseFlipSpeed() const {
    DataChecks::reportOnce(this, "flipSpeed", DataChecks::text(flipSpeed), "is not a finite number above 0",
                           "the flip is done at once");
}

// Ends a flip on the side it has reached: before zero is passed the tree returns to its old full
// scale, afterwards it gets the new one.
void AnimationController::finishFlip() {
    flipTarget = 0.0f;
    if (m_node) applyScale(m_node, storedScale);
}

void AnimationController::setFlipped(bool flipped) {
    // A running flip is settled first, so that the sign tested below belongs to a full scale and
    // agrees with storedScale.
    finishFlip();
    if (!m_node) return;
    const bool mirrored = m_node->scale().x < 0.0f || m_node->scale().y < 0.0f;
    if (flipped == mirrored) return;
    // mirrorTree negates the node's scale itself; storedScale is negated with it so that the two
    // stay equal.
    storedScale = -storedScale;
    mirrorTree();
}

void AnimationController::update(u32 /*phase*/) {
    if (!m_node || flipTarget == 0.0f || !stateMachine()) return;
    if (!(flipSpeed > 0.0f) || !std::isfinite(flipSpeed)) {
        // The speed was changed while the flip ran.
        refuseFlipSpeed();
        setFlipped(flipTarget < 0.0f);
        return;
    }
    const f32 dt = static_cast<f32>(MotionClock::deltaTime());
    const f32 current = scaleComponent();
    // The step grows with the target, so a whole flip takes about 2 / flipSpeed seconds whatever
    // the scale: 0.2 s at a speed of 10. With dt 0.03 and a target of -1 the scale goes 1, 0.7,
    // 0.4, 0.1, -0.2 and so on.
    const f32 next = dt * flipSpeed * flipTarget + current;
    // Passing zero is the moment of mirroring. The full scale is put back first, so that fixtures
    // and joints are mirrored at full size and not at the thin scale of this frame. A step that
    // lands exactly on 0 counts as passing, and the next step, starting from 0, doesn't mirror
    // again.
    if ((current > 0.0f && next <= 0.0f) || (current < 0.0f && next >= 0.0f)) {
        applyScale(m_node, storedScale);
        storedScale = -storedScale;
        mirrorTree();
    }
    // Tested after the mirroring because one long step can do both: with dt 0.25 the scale goes
    // from 1 to -1.5, and finishFlip then applies the storedScale just negated.
    if ((current < flipTarget && flipTarget <= next) || (current > flipTarget && flipTarget >= next))
        finishFlip();
    else
        applyScale(m_node, next);
}

void AnimationController::mirrorTree() {
    if (!m_node) return;
    // The line of reflection is taken from the node, so the node must first stand where its body
    // is.
    if (Box2dBody* body = m_node->getComponent<Box2dBody>()) body->syncNodeFromBody();
    const f32 rotation = m_node->rotation();
    // The line runs along the node's own up direction for flipX and along its own right direction
    // otherwise. At rotation 0 that is (0, 1) or (1, 0).
    const V2f axis = flipX ? V2f(-std::sin(rotation), std::cos(rotation)) : V2f(std::cos(rotation), std::sin(rotation));
    mirrorNode(m_node, axis, m_node->position(), rotation);
    // Sent when the whole tree is done, so listeners find the new side everywhere.
    EventManager::instance().send(m_node, "flipped", this);
}

// Mirrors a node before its children. The axis and the centre are those of the tree's root all the
// way down, so the bones are reflected across one common line and not across their parents' lines.
void AnimationController::mirrorNode(Node* node, const V2f& axis, const V2f& centre, f32 centreRotation) {
    V2f scale = node->scale();
    (flipX ? scale.x : scale.y) *= -1.0f;
    node->setScale(scale);

    std::vector<Component*> fixtures;
    ComponentManager::collectComponentsOfType(fixtures, Box2dFixture::s_componentType.id, node->components());
    for (Component* fixture : fixtures) static_cast<Box2dFixture*>(fixture)->mirror(flipX);

    mirrorJoints(node, axis, centre, centreRotation);

    const std::vector<Node*> children = node->children();
    for (Node* child : children)
        if (child && !child->useParentTransform() && !child->hasAnyTag(dontFlipTag))
            mirrorNode(child, axis, centre, centreRotation);
}

void AnimationController::mirrorJoints(Node* node, const V2f& axis, const V2f& centre, f32 centreRotation) {
    Box2dBody* body = node->getComponent<Box2dBody>();
    if (!body || !body->body()) return;
    body->setAngle(wrapAngle(body->angle()));

    // Collected first: mirroring a joint makes it again and drops the gears
    // on it, which may be the next entries of the body's list.
    std::vector<PoolHandle> joints;
    for (b2JointEdge* edge = body->body()->GetJointList(); edge; edge = edge->next) {
        auto* joint = reinterpret_cast<Box2dJoint*>(edge->joint->GetUserData().pointer);
        if (joint && std::find(joints.begin(), joints.end(), joint->handle()) == joints.end())
            joints.push_back(joint->handle());
    }

    // A bone may hang from its parent by several joints (a hinge and a
    // rope, a gear): it is moved to its mirrored place once.
    bool placed = false;
    for (PoolHandle handle : joints) {
        Box2dJoint* joint = Actions::liveComponent<Box2dJoint>(handle);
        // An earlier round may have removed this joint, as with a gear on a joint that was made
        // again.
        if (!joint || !joint->joint()) continue;
        Node* jointNode = joint->getNode();
        const Box2dBody* other = joint->otherBody(body);
        Node* otherNode = other ? other->getNode() : nullptr;
        // The joint belongs to this node and leads to its parent. Other joints are external and
        // are handled below.
        if (jointNode == node && otherNode && otherNode == node->parent()) {
            // A bone: its body goes to the mirrored place (and angle).
            if (!placed) {
                body->syncNodeFromBody();
                // The body is moved before the joint is mirrored, so the joint is made again with
                // the bone in its new place.
                const V2f position = reflect(node->position(), axis, centre);
                node->setPosition(position);
                body->setPosition(position);
                if (flipBoneRotations) {
                    // Reflecting turns the angle round the centre's: with a centre rotation of
                    // 0.2, a bone at 0.5 goes to 0.4 - 0.5 = -0.1.
                    const f32 rotation = wrapAngle(2.0f * centreRotation - node->rotation());
                    node->setRotation(rotation);
                    body->setAngle(rotation);
                }
                placed = true;
            }
            joint->mirror(flipX, true, true, true);
            body->syncNodeFromBody();
            continue;
        }
        if (!flipExternalJoints || !otherNode) continue;
        // A child's joint is the child's to mirror.
        if (jointNode && jointNode->parent() == node) continue;
        // What hangs on an external joint moves as a whole by its chain's root. The root isn't
        // moved here, so two joints that lead to the same root work out the same target and don't
        // reflect it back.
        if (Node* root = Box2dManager::findJointChainRoot(otherNode)) {
            auto* task = new TeleportRootTask(root->handle(), reflect(root->position(), axis, centre));
            TaskManager::instance().schedule(task->handle(), true, false, 0.0f);
        }
        const bool onNode = jointNode == node;
        // Exactly one of the two middle flags is set, depending on whether the joint's component
        // sits on this node; for a bone both are set.
        joint->mirror(flipX, !onNode, onNode, false);
    }
}

} // namespace TUL
