/*
 * Turns a creature towards the facing of what it holds by comparing the mirror state of two
 * animation controllers at each step. The component binds its sibling grabber and controller once
 * as handles, while the held node's controller is found anew whenever it is needed. setTags turns
 * the tag list into a bit mask, and update tests the held node against that mask before it
 * compares facings. If either sibling is missing, update does nothing.
 */
#include "Kestrane/creatures/TrackGrabbedFlip.h"

#include <string>
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/LiveComponent.h"
#include "components/animation/AnimationController.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(TrackGrabbedFlip, UpdatePhase::FixedLogic)

namespace {

using TrackGrabbedFlipTags = std::vector<FixedSymbol>;

// Serves both the creature's own node at stage 2 and the held node in update; a null node gives
// null.
AnimationController* trackGrabbedFlipController(const Node* node) {
    return node ? static_cast<AnimationController*>(
                      ComponentManager::findComponent(AnimationController::s_componentType.id, node->components()))
                : nullptr;
}

} // namespace

void TrackGrabbedFlip::registerProperties() {
    using M = TrackGrabbedFlip;
    const PropertyRegistrar<Def> defs{"TrackGrabbedFlip::Def"};
    defs.field<TrackGrabbedFlipTags>(ValueType::FixedSymbolList, "tags", "", &Def::tags, TrackGrabbedFlipTags());
    const PropertyRegistrar<M> own{"TrackGrabbedFlip"};
    own.rw<TrackGrabbedFlipTags, &M::tags, &M::setTags>(ValueType::FixedSymbolList, "tags", "",
                                                         TrackGrabbedFlipTags());
}

void TrackGrabbedFlip::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_tagMask = 0;
        m_grabber = m_controller = PoolHandle();
    } else if (stage == 2 && m_node) {
        Component* found = ComponentManager::findComponent(Grabber::s_componentType.id, m_node->components());
        m_grabber = found ? found->handle() : PoolHandle();
        AnimationController* own = trackGrabbedFlipController(m_node);
        m_controller = own ? own->handle() : PoolHandle();
        // A missing sibling is only logged. Its handle stays null, and update then leaves at its
        // first test.
        const std::string missing =
            missingSiblings({{!m_grabber.isNull(), "Grabber"}, {!m_controller.isNull(), "AnimationController"}});
        if (!missing.empty())
            TUL_LOG_ERROR("TrackGrabbedFlip on %s: no %s; the creature never turns to its prey",
                          m_node->fullName().c_str(), missing.c_str());
    }
}

void TrackGrabbedFlip::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base is told not to reinitialise, so that stage 1 runs once, at the end, when the tags
    // have been read too.
    Component::readDef(def, false);
    setTags(static_cast<const Def*>(def)->tags);
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void TrackGrabbedFlip::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->tags = m_tags;
}

Component::Def* TrackGrabbedFlip::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* TrackGrabbedFlip::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void TrackGrabbedFlip::setTags(std::vector<FixedSymbol> tags) {
    m_tags = std::move(tags);
    // The mask is derived from the list, so the tags must be changed through here; writing m_tags
    // alone would leave update testing the old ones.
    m_tagMask = NodeUtils::tagMask(m_tags);
}

Grabber* TrackGrabbedFlip::grabber() const {
    return static_cast<Grabber*>(liveComponent(Grabber::s_componentType.id, m_grabber));
}

AnimationController* TrackGrabbedFlip::controller() const {
    return static_cast<AnimationController*>(liveComponent(AnimationController::s_componentType.id, m_controller));
}

void TrackGrabbedFlip::update(u32 /*phase*/) {
    const Grabber* holder = grabber();
    AnimationController* own = controller();
    // Handles are resolved at every step, so a sibling destroyed since stage 2 ends the tracking
    // without a dangling pointer.
    if (!holder || !own || !holder->isGrabbing()) return;
    const Node* held = holder->grabbedNode();
    if (!held || !held->hasAnyTag(m_tagMask)) return;
    const AnimationController* theirs = trackGrabbedFlipController(held);
    // Only a difference matters: held mirrored and own not, or the other way round, leads to one
    // flip; equal states lead to none.
    if (!theirs || theirs->isMirrored() == own->isMirrored()) return;
    // A flip under way on either side ends before the facings count again.
    if (theirs->flipTarget != 0.0f || own->flipTarget != 0.0f) return;
    own->flip();
}

} // namespace TulvarGames
