#pragma once
// Moves whatever enters its trigger to a destination elsewhere in the
// level, behind a short black fade of the "loadingScreen" node. A bird
// holding something takes the held object along at its offset; its
// contrail is hidden before the jump ("hideContrail") and shown after it
// ("showContrail"), and a camera tracking it jumps with it.
//
//   <Trigger/><Teleporter destinationNode="level.exitMarker"/>
//
// Every passage (fade, jump, fade) runs on by itself: a second entry
// during one starts another. The teleporter keeps them all and ends them
// at release; a jump finds its node and the held object by handle and
// skips what is gone.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class Teleporter : public TUL::Component {
    TUL_COMPONENT(Teleporter, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol destinationNode;
        TUL::V2f destination{0.0f, 0.0f};
    };

    Teleporter() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // The line to the destination while the editor is on.
    void update(TUL::u32 phase);

    // Stores the name; a node found under that full path gives its pivot
    // as the destination (a name of no node keeps the destination).
    void setDestinationNode(TUL::Symbol name);
    TUL::Symbol destionationNode() const { return m_destinationNode; }

    // The handler of the node's "onEnter".
    void onEnter(TUL::Node* entering);
    // The jump: the node at rest at the destination, its camera with it,
    // the held object at rest at destination + offset, "showContrail".
    void teleport(TUL::Node* node, TUL::Node* held, TUL::V2f offset);

    // Passages started and not yet jumped or ended.
    std::size_t pendingJumps() const { return m_passages.size(); }

    TUL::V2f destination{0.0f, 0.0f};

    static constexpr TUL::f32 fadeOutSeconds = 0.18f;
    static constexpr TUL::f32 blackSeconds = 0.1f;
    static constexpr TUL::f32 fadeInSeconds = 0.23f;

private:
    struct Passage {
        TUL::u32 id = 0;
        TUL::PoolHandle node;
        TUL::PoolHandle held;
        TUL::V2f offset{0.0f, 0.0f};
        TUL::PoolHandle task;
        TUL::PoolHandle fade;
    };
    void jump(TUL::u32 passage);
    // Whether the destination lies inside one of the node's own fixtures
    // (its trigger): such a jump lands where the entry was.
    bool sendsIntoItself() const;

    TUL::Symbol m_destinationNode;
    std::vector<Passage> m_passages;
    TUL::u32 m_nextPassage = 1;
    bool m_reportedNoBody = false;
};

} // namespace TulvarGames
