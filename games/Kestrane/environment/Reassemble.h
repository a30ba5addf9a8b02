#pragma once
// A statue to put back together, piece on piece. Each piece carries a
// ReassemblePart that names the node below it (its lower neighbour, by
// unique-object path) and where it belongs on it; a piece that is still
// awake but slow, lies within its tolerances and whose neighbour is in
// place snaps there, turns static and sends "partAssembled". The base
// carries a ReassembleBase with the paths of all pieces and sends
// "assembled" once every piece is in place. Built up in the editor, the
// base's callback "store" makes each piece remember its place.
//
//   <node name="base"><Box2dBody/><UniqueObject/><ReassembleBase parts="head,torso"/></node>
//   <node name="torso"><Box2dBody/><UniqueObject/><ReassemblePart lowerNeighbour="base"/></node>
//
// Pieces and neighbours are kept as handles: hazards destroy pieces and the
// bird carries them off, and a piece that is gone counts as missing.
#include <vector>
#include "Kestrane/GameTags.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/properties/ValueType.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Node;
} // namespace TUL

namespace TulvarGames {

class ReassemblePart;

class ReassembleBase : public TUL::Component {
    TUL_COMPONENT(ReassembleBase, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::FixedSymbolArray parts;
        bool reassembled = false;
    };

    static constexpr TUL::u64 statueTag = GameTag::statue;

    ReassembleBase() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 8: sends "assembled" once every piece is in place.
    void update(TUL::u32 phase);

    TUL::FixedSymbolArray parts() const { return m_partNames; }
    void setParts(TUL::FixedSymbolArray names) { collectParts(names); }
    void collectParts(const TUL::FixedSymbolArray& names);
    void storeRelativePositions();

    // The pieces found at the last collection, still alive, in order.
    std::vector<ReassemblePart*> livingParts() const;
    bool allPartsFound() const { return m_allPartsFound; }
    TUL::u32 assembledCount() const { return m_assembledCount; }

    bool reassembled = false;

private:
    TUL::FixedSymbolArray m_partNames;
    // Handles of the ReassemblePart of each name found; a name whose node
    // has none is not found.
    std::vector<TUL::PoolHandle> m_partList;
    TUL::u32 m_assembledCount = 0;
    bool m_allPartsFound = false;
};

class ReassemblePart : public TUL::Component {
    TUL_COMPONENT(ReassemblePart, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::V2f positionTolerance{3.0f, 3.0f};
        TUL::f32 rotationTolerance = 0.2f;
        TUL::f32 disassembleFactor = 1.5f;
        TUL::Symbol lowerNeighbour;
        TUL::f32 storedRotation = 0.0f;
        TUL::V2f toNeighbour{0.0f, 0.0f};
        bool assembled = false;
        TUL::f32 stillThreshold = 2.0f;
    };

    ReassemblePart() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 2048: the test and the snap.
    void update(TUL::u32 phase);

    TUL::V2f positionTolerance() const { return m_positionTolerance; }
    void setPositionTolerance(TUL::V2f tolerance) { m_positionTolerance = tolerance; }
    TUL::Symbol neighbourName() const { return m_lowerNeighbour; }
    void setNeighbour(TUL::Symbol name);
    TUL::f32 storedRotation() const { return m_storedRotation; }
    void setStoredRotation(TUL::f32 radians) { m_storedRotation = radians; }
    TUL::V2f toNeighbour() const { return m_toNeighbour; }
    void setToNeighbour(TUL::V2f offset) { m_toNeighbour = offset; }
    void storeRelativePosition();

    TUL::Node* neighbourNode() const;

    TUL::f32 rotationTolerance = 0.2f;
    TUL::f32 disassembleFactor = 1.5f;
    bool assembled = false;
    TUL::f32 stillThreshold = 2.0f;

private:
    TUL::Box2dBody* ownBody() const;
    TUL::Box2dBody* neighbourBody() const;

    TUL::V2f m_positionTolerance{3.0f, 3.0f};
    TUL::Symbol m_lowerNeighbour;
    TUL::f32 m_storedRotation = 0.0f;
    TUL::V2f m_toNeighbour{0.0f, 0.0f};
    TUL::PoolHandle m_ownBody;
    TUL::PoolHandle m_neighbourNode;
    TUL::PoolHandle m_neighbourBody;
};

} // namespace TulvarGames
