#pragma once
// Way points for the fleeing behaviours' tests: named nodes at positions,
// of the group "hide" (or of none), started, then linked by name once all
// of them stand.
#include <vector>
#include "components/ai/WayPoint.h"
#include "core/Node.h"

namespace KestraneTest {

struct WayPointSpot {
    const char* name;
    TUL::V2f at;
    std::vector<TUL::Symbol> neighbours;
    bool inGroup = true;
};

inline void makeWayPointSpots(const std::vector<WayPointSpot>& list) {
    std::vector<TUL::WayPoint*> made;
    for (const WayPointSpot& s : list) {
        TUL::Node* node = TUL::Node::create(s.name, TUL::Symbol());
        node->setPosition(s.at);
        TUL::WayPoint::Def def;
        if (s.inGroup) def.groups = {TUL::Symbol("hide")};
        auto* point = static_cast<TUL::WayPoint*>(
            node->addComponent(static_cast<TUL::u16>(TUL::WayPoint::s_componentType.id), nullptr));
        point->readDef(&def, true);
        made.push_back(point);
        node->initialize(nullptr);
    }
    for (std::size_t i = 0; i < list.size(); ++i) made[i]->setNeighbours(list[i].neighbours);
}

} // namespace KestraneTest
