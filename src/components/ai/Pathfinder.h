#pragma once
// STAND-IN for the path finder on the collision grid until it lands: it
// answers a request with the points and the outcome a test prepares, either
// within findPath or when the test calls finishSearch, and tells passable
// cells from a set that the test fills. It sends "pathFound" or
// "pathNotFound" on its node as the real one does.
#include <map>
#include <set>
#include <utility>
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class Pathfinder : public Component {
    TUL_COMPONENT(Pathfinder, Component)
public:
    struct Def : Component::Def {};

    Pathfinder() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Empties the result, sets searching, clears found; answers at once
    // when answerWithinCall is set.
    void findPath();
    // Ends the pending search with the prepared result.
    void finishSearch();

    bool hasNextPoint() const { return m_read < m_result.size(); }
    V2f currentPoint() const { return hasNextPoint() ? m_result[m_read] : V2f(0.0f, 0.0f); }
    void advancePoint() {
        if (hasNextPoint()) ++m_read;
    }

    bool isBelowCost(const V2f& point, bool neighbourhood, f32 maxCost) const;
    bool isPassable(const V2f& point) const { return isPassable(point, neighbourhood); }
    bool isPassable(const V2f& point, bool checkSurrounding) const;

    V2f fromPosition{0.0f, 0.0f};
    V2f toPosition{0.0f, 0.0f};
    bool searching = false;
    bool found = false;
    bool neighbourhood = false;

    // What the test prepares: the result's points (the first is the start
    // cell), whether the search succeeds, whether it answers inside
    // findPath, and the passable cells (whole-unit cells).
    std::vector<V2f> preparedPoints;
    bool preparedSuccess = true;
    bool answerWithinCall = true;
    std::set<std::pair<i32, i32>> passableCells;
    // Cost bytes of single cells, where a test needs the cost limit.
    std::map<std::pair<i32, i32>, u8> cellCosts;
    u32 requestCount = 0;

private:
    std::vector<V2f> m_result;
    std::size_t m_read = 0;
};

} // namespace TUL
