#pragma once
// Notices when the pieces of a broken object lie together again as they
// did at the break. On "break" (payload: the BreakOnCollision that made the
// pieces) it records the pieces from the lowest mass centre up, how each
// lies from the one before it and how each is turned. Once an awake piece
// has been pulled more than 1.1 times the tolerance out of its place, it
// counts, once per frame, the pieces at rest in their place: each arrival
// sends "assemblePart", and when all are back the spawner
// "assembledSliverSpawner" of the node (if any) spawns at the topmost piece
// and "assembled" is sent.
//
//   <BreakOnCollision/><CheckReassembly positionTolerance="2 2"/>
//
// Pieces are kept by their body's handle: a piece destroyed or carried off
// for good is never in place.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class BreakOnCollision;
} // namespace TUL

namespace TulvarGames {

class CheckReassembly : public TUL::Component {
    TUL_COMPONENT(CheckReassembly, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::V2f positionTolerance{3.0f, 3.0f};
        TUL::f32 rotationTolerance = 0.2f;
    };

    struct PartEntry {
        TUL::PoolHandle body;
        TUL::V2f offset{0.0f, 0.0f};
        TUL::f32 rotation = 0.0f;
        bool isAnchor = false;
        bool reported = true;
    };

    CheckReassembly() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 2048: the count.
    void update(TUL::u32 phase);
    void onBreak(TUL::BreakOnCollision* breaker);

    TUL::V2f positionTolerance() const { return m_positionTolerance; }
    void setTolerance(TUL::V2f tolerance);

    bool armed() const { return m_armed; }
    bool pulledApart() const { return m_pulledApart; }
    TUL::u32 placedCount() const { return m_placedCount; }
    const std::vector<PartEntry>& pieces() const { return m_pieces; }

    TUL::f32 rotationTolerance = 0.2f;

private:
    void complete();

    TUL::V2f m_positionTolerance{3.0f, 3.0f};
    TUL::V2f m_apartTolerance{3.3f, 3.3f};
    bool m_armed = false;
    bool m_pulledApart = false;
    TUL::u32 m_placedCount = 0;
    std::vector<PartEntry> m_pieces;
};

} // namespace TulvarGames
