/*
 * Joins the node's two fire events at init stage 3 and routes both into applyBurning(), which
 * pushes a single flag out to sprites, particle children and movement components. The events come
 * from Burnable's sends on the same node, so this code never asks whether the node burns. The rest
 * carries one property between the component and its Def.
 */
#include "Kestrane/fire/BurnEffect.h"

#include <box2d/box2d.h>
#include <vector>

#include "Kestrane/fire/FireSupport.h"
#include "components/box2d/Box2dBody.h"
#include "components/rendering/SpriteRenderer.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(BurnEffect, UpdatePhase::None)

namespace {

const color4f charred(0.1f, 0.1f, 0.1f, 1.0f);
const color4f unburnt(1.0f, 1.0f, 1.0f, 1.0f);

// The components that steer a bird or creature, in the order they are
// switched.
const char* const controllers[] = {"BirdFlyingMovement", "BirdFoldMovement", "CreatureBrain", "BirdAnimator"};

} // namespace

void BurnEffect::registerProperties() {
    // The default "dead" is given here for the Def and below for the component, and again in the
    // header's initialisers; a change has to reach all of them.
    PropertyRegistrar<Def>{"BurnEffect::Def"}.field<FixedSymbol>(ValueType::FixedSymbolName, "groupWhileOnFire", "",
                                                                 &Def::groupWhileOnFire, FixedSymbol("dead"));
    PropertyRegistrar<BurnEffect>{"BurnEffect"}.field<FixedSymbol>(
        ValueType::FixedSymbolName, "groupWhileOnFire", "", &BurnEffect::groupWhileOnFire, FixedSymbol("dead"));
}

void BurnEffect::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3) return;
    joinNodeEvent(this, m_node, "onIgnition",
                  [](void* self, void*) { static_cast<BurnEffect*>(self)->applyBurning(true); });
    joinNodeEvent(this, m_node, "onExtinction",
                  [](void* self, void*) { static_cast<BurnEffect*>(self)->applyBurning(false); });
}

void BurnEffect::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    groupWhileOnFire = static_cast<const Def*>(base)->groupWhileOnFire;
    // Stage 1 matches no step of this class, so rereading a Def neither joins the events again nor
    // touches the look.
    if (reinit) onInitStage(nullptr, 1);
}

void BurnEffect::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    static_cast<Def*>(base)->groupWhileOnFire = groupWhileOnFire;
}

Component::Def* BurnEffect::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BurnEffect::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void BurnEffect::applyBurning(bool burning) {
    Node* node = m_node;
    if (!node) return;
    std::vector<Component*> sprites;
    // The static_cast in the loop below relies on this search by the type id of SpriteRenderer.
    node->getComponents(sprites, static_cast<u16>(SpriteRenderer::s_componentType.id), false, true, true);
    for (Component* sprite : sprites) static_cast<SpriteRenderer*>(sprite)->setBlendColor(burning ? charred : unburnt);

    for (const char* name : {"fireEffect", "smokeEffect"})
        if (Node* effect = node->findChild(Symbol(name), false))
            effect->setComponentProperty("ParticleSystem", "enabled", &burning);

    // The property is passed by address, so the inverted flag needs a variable of its own.
    const bool controlled = !burning;
    for (const char* type : controllers) node->setComponentProperty(type, "active", &controlled);

    // Extinction ends here: it draws no random number and leaves the body's motion as it is.
    if (!burning) return;
    // Drawn at every ignition, used or not, so that the generator's sequence
    // does not depend on the node's body.
    const f32 spin = static_cast<f32>(randomFraction() * 12.0 - 6.0);
    auto* body = node->getComponent<Box2dBody>();
    b2Body* b2 = body ? body->b2body() : nullptr;
    if (!b2 || b2->GetType() != b2_dynamicBody) return;
    // A fraction of 0.75 gives an impulse of 0.75 * 12 - 6 = 3, and 0.25 gives -3, the other way
    // round. Box2D divides by the rotational inertia, so heavy, wide bodies turn more slowly; the
    // true wakes a sleeping body.
    b2->ApplyAngularImpulse(spin, true);
}

} // namespace TulvarGames
