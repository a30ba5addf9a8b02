#include "components/ai/Pathfinder.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Pathfinder, UpdatePhase::None)

void Pathfinder::registerProperties() {}

void Pathfinder::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        searching = false;
        found = false;
        m_result.clear();
        m_read = 0;
        preparedPoints.clear();
        preparedSuccess = true;
        answerWithinCall = true;
        passableCells.clear();
        requestCount = 0;
    }
}

void Pathfinder::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    if (reinit) onInitStage(nullptr, 1);
}

Component::Def* Pathfinder::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Pathfinder::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Pathfinder::findPath() {
    ++requestCount;
    m_result.clear();
    m_read = 0;
    searching = true;
    found = false;
    if (answerWithinCall) finishSearch();
}

void Pathfinder::finishSearch() {
    if (!searching) return;
    searching = false;
    m_result = preparedSuccess ? preparedPoints : std::vector<V2f>();
    found = preparedSuccess && !m_result.empty();
    m_read = 0;
    if (m_node) EventManager::instance().send(m_node, found ? "pathFound" : "pathNotFound", this);
}

bool Pathfinder::isBelowCost(const V2f& point, bool neighbourhood3x3, f32 maxCost) const {
    const i32 cx = static_cast<i32>(std::floor(point.x));
    const i32 cy = static_cast<i32>(std::floor(point.y));
    // A cell with a prepared cost byte compares it with the limit taken as
    // a whole number (a limit above 255 passes every cell); the others are
    // passable or not by the prepared set.
    const auto below = [&](i32 x, i32 y) {
        const auto cost = cellCosts.find({x, y});
        if (cost != cellCosts.end()) {
            if (!(maxCost >= 1.0f)) return false;  // also NaN
            if (maxCost > 256.0f) return true;
            return static_cast<i32>(cost->second) < static_cast<i32>(maxCost);
        }
        return passableCells.count({x, y}) != 0;
    };
    if (!neighbourhood3x3) return below(cx, cy);
    for (i32 dy = -1; dy <= 1; ++dy)
        for (i32 dx = -1; dx <= 1; ++dx)
            if (below(cx + dx, cy + dy)) return true;
    return false;
}

bool Pathfinder::isPassable(const V2f& point, bool checkSurrounding) const {
    return isBelowCost(point, checkSurrounding, 255.0f);
}

} // namespace TUL
