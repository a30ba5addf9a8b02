/*
 * Lets the pieces of a statue lock onto each other from the bottom up and reports when the whole
 * is complete. The two classes meet in one flag: ReassemblePart::update sets assembled on a snap,
 * which opens the neighbour test of the piece resting on it, and ReassembleBase::update counts
 * these flags against its list of names. Before init stage 3 both classes keep just the names;
 * from then on the nodes are looked up and held as handles. The updates run in different phases,
 * so the base learns of a snap at its own next update, not through the piece's event.
 */
#include "Kestrane/environment/Reassemble.h"

#include <cmath>
#include <box2d/box2d.h>
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/TemplateManager.h"
#include "core/UniqueObjectManager.h"
#include "core/actions/ActionTargets.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(ReassembleBase, UpdatePhase::FixedLogic)
TUL_REGISTER_COMPONENT(ReassemblePart, UpdatePhase::FrameRender)

// ---- The base ----------------------------------------------------------------------

void ReassembleBase::registerProperties() {
    const PropertyRegistrar<Def> defs{"ReassembleBase::Def"};
    defs.field<FixedSymbolArray>(ValueType::FixedSymbolList, "parts", "", &Def::parts, FixedSymbolArray());
    defs.field<bool>(ValueType::Bool, "reassembled", "", &Def::reassembled, false);
    using B = ReassembleBase;
    const PropertyRegistrar<B> reassembleLive{"ReassembleBase"};
    // The setter makes a live edit of the list look the pieces up again at once.
    reassembleLive.rw<FixedSymbolArray, &B::parts, &B::setParts>(ValueType::FixedSymbolList, "parts", "", FixedSymbolArray());
    // Clearing this live makes update count again, and "assembled" is sent anew if the pieces are
    // still in place.
    reassembleLive.field<bool>(ValueType::Bool, "reassembled", "", &B::reassembled, false);
    PropertyManager::instance().registerProperty(
        new CallbackProperty<B, &B::storeRelativePositions>("ReassembleBase", "store", ""));
}

void ReassembleBase::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_allPartsFound = false;
        m_assembledCount = 0;
        if (m_node) m_node->addTags(statueTag, false);
    } else if (stage == 3) {
        // collectParts assigns its argument to m_partNames, so it gets a copy and not the member
        // itself.
        const FixedSymbolArray names = m_partNames;
        collectParts(names);
    }
}

void ReassembleBase::collectParts(const FixedSymbolArray& names) {
    m_partNames = names;
    // Up to stage 2 the names are just kept; the call from stage 3 does the lookup.
    if (m_initStage <= 2) return;
    m_partList.clear();
    // Starts true and falls with the first name that has no piece. An empty list leaves it true,
    // and update then finds 0 >= 0 and reports the statue complete.
    m_allPartsFound = true;
    for (const FixedSymbol& name : m_partNames) {
        Node* node = UniqueObjectManager::instance().findUniqueObject(Symbol(), Symbol(name.c_str()));
        auto* part = node ? node->getComponent<ReassemblePart>() : nullptr;
        // A node without a piece component can never be in place.
        if (!part) {
            // The loop goes on, so the other pieces can still store their places, but the flag
            // keeps update from counting until a later collection finds every name.
            m_allPartsFound = false;
            continue;
        }
        m_partList.push_back(part->handle());
    }
}

// Resolves the handles anew on each call, since a piece may be gone by the next one. Use the
// pointers at once and do not keep them.
std::vector<ReassemblePart*> ReassembleBase::livingParts() const {
    std::vector<ReassemblePart*> parts;
    for (const PoolHandle handle : m_partList)
        if (ReassemblePart* part = Actions::liveComponent<ReassemblePart>(handle)) parts.push_back(part);
    return parts;
}

void ReassembleBase::storeRelativePositions() {
    // Collecting again first picks up pieces that were added or replaced since the last lookup.
    const FixedSymbolArray names = m_partNames;
    collectParts(names);
    for (ReassemblePart* part : livingParts()) part->storeRelativePosition();
}

void ReassembleBase::update(u32 /*phase*/) {
    // Once reassembled is set the count stops, so the event is not repeated and losing a piece
    // later does not undo the statue.
    if (!m_allPartsFound || reassembled) return;
    // A piece destroyed since the collection is no longer in place.
    m_assembledCount = 0;
    for (ReassemblePart* part : livingParts())
        if (part->assembled) ++m_assembledCount;
    // Measured against the names, not the living pieces. With "head,torso" and the torso
    // destroyed, the head alone gives 1 >= 2, which is false; against the living pieces it would
    // wrongly pass.
    reassembled = m_assembledCount >= m_partNames.size();
    if (reassembled && m_node) EventManager::instance().send(m_node, "assembled", this);
}

void ReassembleBase::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    collectParts(def->parts);
    // Restoring the flag keeps a statue that was already finished from sending "assembled" again
    // after loading.
    reassembled = def->reassembled;
    // Stage 1 has no branch of its own in onInitStage above, so the values just read are not reset
    // here; collectParts has already done the lookup if the component was past stage 2.
    if (reinit) onInitStage(nullptr, 1);
}

void ReassembleBase::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->parts = m_partNames;
    def->reassembled = reassembled;
}

Component::Def* ReassembleBase::createDef() const {
    // The caller receives a raw, newly allocated Def and has to release it.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ReassembleBase::defaultDef() const {
    // Built on the first call and shared by all later ones, so callers must not delete it.
    static const Def* defaults = new Def();
    return defaults;
}

// ---- A piece -----------------------------------------------------------------------

void ReassemblePart::registerProperties() {
    const PropertyRegistrar<Def> defs{"ReassemblePart::Def"};
    // The defaults here repeat the initialisers of Def, which defaultDef hands out; change both
    // together.
    defs.field<V2f>(ValueType::Vec2f, "positionTolerance", "", &Def::positionTolerance, V2f(3.0f, 3.0f));
    defs.field<f32>(ValueType::F32, "rotationTolerance", "step=0.1 min=0 max=6.283", &Def::rotationTolerance, 0.2f);
    defs.field<f32>(ValueType::F32, "disassembleFactor", "step=0.33 min=0 max=100", &Def::disassembleFactor, 1.5f);
    defs.field<Symbol>(ValueType::SymbolName, "lowerNeighbour", "", &Def::lowerNeighbour, Symbol());
    defs.field<f32>(ValueType::F32, "storedRotation", "", &Def::storedRotation, 0.0f);
    defs.field<V2f>(ValueType::Vec2f, "toNeighbour", "", &Def::toNeighbour, V2f(0.0f, 0.0f));
    defs.field<bool>(ValueType::Bool, "assembled", "", &Def::assembled, false);
    defs.field<f32>(ValueType::F32, "stillThreshold", "step=0.5 min=0 max=100", &Def::stillThreshold, 2.0f);
    using P = ReassemblePart;
    const PropertyRegistrar<P> reassembleLive{"ReassemblePart"};
    reassembleLive.rw<V2f, &P::positionTolerance, &P::setPositionTolerance>(ValueType::Vec2f, "positionTolerance", "",
                                                                   V2f(3.0f, 3.0f));
    reassembleLive.field<f32>(ValueType::F32, "rotationTolerance", "step=0.1 min=0 max=6.283", &P::rotationTolerance, 0.2f);
    reassembleLive.field<f32>(ValueType::F32, "disassembleFactor", "step=0.33 min=0 max=100", &P::disassembleFactor, 1.5f);
    // Goes through setNeighbour so that a live change of the name also replaces both neighbour
    // handles.
    reassembleLive.rw<Symbol, &P::neighbourName, &P::setNeighbour>(ValueType::SymbolName, "lowerNeighbour", "", Symbol());
    reassembleLive.rw<f32, &P::storedRotation, &P::setStoredRotation>(ValueType::F32, "storedRotation", "", 0.0f);
    reassembleLive.rw<V2f, &P::toNeighbour, &P::setToNeighbour>(ValueType::Vec2f, "toNeighbour", "", V2f(0.0f, 0.0f));
    reassembleLive.field<bool>(ValueType::Bool, "assembled", "", &P::assembled, false);
    reassembleLive.field<f32>(ValueType::F32, "stillThreshold", "step=0.5 min=0 max=100", &P::stillThreshold, 2.0f);
}

void ReassemblePart::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // Drops handles from an earlier initialisation; until stage 3 fills them again, update
        // returns at its first test.
        m_ownBody = PoolHandle();
        m_neighbourNode = PoolHandle();
        m_neighbourBody = PoolHandle();
        if (m_node) m_node->addTags(ReassembleBase::statueTag, false);
    } else if (stage == 3 && m_node) {
        auto* body = m_node->getComponent<Box2dBody>();
        m_ownBody = body ? body->handle() : PoolHandle();
        // Passing the stored name again looks wasteful, but an earlier call before stage 3 kept
        // the name without finding the node.
        setNeighbour(m_lowerNeighbour);
    }
}

void ReassemblePart::setNeighbour(Symbol name) {
    m_lowerNeighbour = name;
    if (m_initStage < 3) return;
    // The neighbour is searched under the current state's name, so the result depends on which
    // level is running at the time of the call.
    const Symbol level = GameStateManager::instance().stateMachine().getCurrentStateName();
    Node* neighbour = UniqueObjectManager::instance().findUniqueObject(level, name);
    // A name that is not found clears the handles of the previous neighbour, so the piece cannot
    // snap to the old one.
    m_neighbourNode = neighbour ? neighbour->handle() : PoolHandle();
    auto* body = neighbour ? neighbour->getComponent<Box2dBody>() : nullptr;
    m_neighbourBody = body ? body->handle() : PoolHandle();
}

Node* ReassemblePart::neighbourNode() const { return Node::get(m_neighbourNode); }
Box2dBody* ReassemblePart::ownBody() const { return Actions::liveComponent<Box2dBody>(m_ownBody); }
Box2dBody* ReassemblePart::neighbourBody() const { return Actions::liveComponent<Box2dBody>(m_neighbourBody); }

void ReassemblePart::update(u32 /*phase*/) {
    Node* neighbour = neighbourNode();
    if (!neighbour || assembled) return;
    // The neighbour must be a piece already in place or the node with the ReassembleBase. Any
    // other node never accepts a piece, and a statue therefore cannot start to grow in mid-air.
    if (const auto* below = neighbour->getComponent<ReassemblePart>()) {
        if (!below->assembled) return;
    } else if (!ComponentManager::findComponentByTypeName(Symbol("ReassembleBase"), neighbour->components())) {
        return;
    }
    Box2dBody* own = ownBody();
    Box2dBody* other = neighbourBody();
    if (!own || !other || !own->b2body() || !m_node) return;
    // A sleeping body is passed over, so the snap has to happen while the piece is settling. The
    // comparison is strict: a stillThreshold of 0 lets no piece snap, not even one at rest.
    if (!own->b2body()->IsAwake() || !(own->velocityLength() < stillThreshold)) return;
    const V2f p = own->position();
    const V2f n = other->position();
    // Compares the present offset to the neighbour with the stored one, each axis for itself. With
    // the neighbour at (10, 0), the piece at (11, 5) and a stored offset of (0, -5), the offset is
    // (-1, -5); it is off by 1 and 0, within a tolerance of 3.
    assembled = std::fabs(n.x - p.x - m_toNeighbour.x) <= m_positionTolerance.x &&
                std::fabs(n.y - p.y - m_toNeighbour.y) <= m_positionTolerance.y &&
                std::fabs(m_node->rotation() - m_storedRotation) <= rotationTolerance;
    if (!assembled) return;
    own->setAngle(m_storedRotation);
    // Puts the piece exactly on its stored place, so errors do not add up from piece to piece. In
    // the example above it moves from (11, 5) to (10, 5).
    own->setPosition(V2f(n.x - m_toNeighbour.x, n.y - m_toNeighbour.y));
    // A static body no longer reacts to forces or hits, so the pieces above get a firm footing.
    own->b2body()->SetType(b2_staticBody);
    EventManager::instance().send(m_node, "partAssembled", this);
}

void ReassemblePart::storeRelativePosition() {
    if (!m_node) return;
    // Taken before the neighbour is checked, so a piece without one still records its rotation
    // while its offset and flag stay as they were.
    m_storedRotation = m_node->rotation();
    Box2dBody* own = ownBody();
    Box2dBody* other = neighbourBody();
    if (!neighbourNode() || !own || !other) return;
    const V2f n = other->position();
    const V2f p = own->position();
    // Points from the piece to the neighbour; update subtracts it from the neighbour's position,
    // so the sign must stay the same in both.
    m_toNeighbour = V2f(n.x - p.x, n.y - p.y);
    // Without a current user the place also goes into the component's own Def. Both properties are
    // marked as overridden so that the template system treats them as this piece's own values.
    if (SavegameManager::instance().currentUser().empty()) {
        if (auto* def = static_cast<Def*>(m_ownDef)) {
            def->toNeighbour = m_toNeighbour;
            def->storedRotation = m_storedRotation;
            PropertyManager& properties = PropertyManager::instance();
            TemplateManager& templates = TemplateManager::instance();
            templates.setOverridden(this, properties.getProperty("ReassemblePart::Def", "toNeighbour"), true);
            templates.setOverridden(this, properties.getProperty("ReassemblePart::Def", "storedRotation"), true);
        }
    }
    assembled = true;
}

void ReassemblePart::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    m_positionTolerance = def->positionTolerance;
    rotationTolerance = def->rotationTolerance;
    disassembleFactor = def->disassembleFactor;
    // Past stage 2 this also looks the neighbour up; during the first setup it just keeps the
    // name.
    setNeighbour(def->lowerNeighbour);
    m_storedRotation = def->storedRotation;
    m_toNeighbour = def->toNeighbour;
    assembled = def->assembled;
    stillThreshold = def->stillThreshold;
    if (reinit) onInitStage(nullptr, 1);
}

void ReassemblePart::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->positionTolerance = m_positionTolerance;
    def->rotationTolerance = rotationTolerance;
    def->disassembleFactor = disassembleFactor;
    // The name is written and not the handles, which are found again from it at stage 3.
    def->lowerNeighbour = m_lowerNeighbour;
    def->storedRotation = m_storedRotation;
    def->toNeighbour = m_toNeighbour;
    def->assembled = assembled;
    def->stillThreshold = stillThreshold;
}

Component::Def* ReassemblePart::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ReassemblePart::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
