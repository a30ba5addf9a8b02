/*
 * Turns the node's body to face along the level's static wind and raises dynamic wind in the grid
 * cells its shape has passed over. On a frame update, the base first drops indices of an outdated
 * grid, then the turning torque is applied, covered cells are stamped into m_touchedCells and that
 * set is ramped. A cell leaves the set when rampCell reports its ramp complete.
 */
#include "Kestrane/wind/WindBooster.h"
#include "utils/AngleUtils.h"
#include "utils/MathConstants.h"

#include <cmath>
#include <vector>
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(WindBooster, UpdatePhase::FrameRender)

namespace {
} // namespace

void WindBooster::registerProperties() {
    // The defaults given here repeat the initialisers of Def and of the component in the header; a
    // change to one has to be made in all three.
    const PropertyRegistrar<Def> defs{"WindBooster::Def"};
    defs.field<f32>(ValueType::F32, "rotationSpeed", "step=1 min=0", &Def::rotationSpeed, 150.0f);
    defs.field<f32>(ValueType::F32, "rotationInertia", "step=0.05 min=0 max=1", &Def::rotationInertia, 0.8f);
    defs.field<bool>(ValueType::Bool, "orient", "", &Def::orient, true);
    using B = WindBooster;
    const PropertyRegistrar<B> live{"WindBooster"};
    live.field<f32>(ValueType::F32, "rotationSpeed", "step=1 min=0", &B::rotationSpeed, 150.0f);
    live.field<f32>(ValueType::F32, "rotationInertia", "step=0.05 min=0 max=1", &B::rotationInertia, 0.8f);
    live.field<bool>(ValueType::Bool, "orient", "", &B::orient, true);
}

void WindBooster::onInitStage(const Component::Def* def, u32 stage) {
    WindBrush::onInitStage(def, stage);
    if (stage == 3 && orient && !body())
        TUL_LOG_ERROR("WindBooster on '%s' has no Box2dBody to turn; it only paints",
                      m_node ? m_node->fullName().c_str() : "");
}

void WindBooster::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    // The base gets false so that stage 1 does not run before the booster's own fields are copied;
    // it runs once, at the end.
    WindBrush::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    rotationSpeed = def->rotationSpeed;
    rotationInertia = def->rotationInertia;
    orient = def->orient;
    if (reinit) onInitStage(nullptr, 1);
}

void WindBooster::writeDef(Component::Def* base) const {
    if (!base) return;
    WindBrush::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->rotationSpeed = rotationSpeed;
    def->rotationInertia = rotationInertia;
    def->orient = orient;
}

Component::Def* WindBooster::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* WindBooster::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

f32 WindBooster::targetAngle(const V2f& d) {
    // The turn from straight up, through degrees and back as before.
    return signedAngle(V2f(0.0f, 1.0f), d) * 57.295776f * 0.017453292f;
}

// Acts like a damped spring: the angle error pulls, the present spin brakes. With an error of 0.5,
// a spin of 1, inertia 0.8 and speed 150 the torque is (0.5 - 0.8) * 150 = -45, so the body is
// slowed before it faces the wind.
void WindBooster::turnAlongWind(ForceGrid& grid) {
    Box2dBody* own = body();
    if (!own || !own->b2body()) return;
    ForceGrid::Cell* cell = nullptr;
    if (!grid.findCell(m_node->position(), &cell) || !(cell->staticMagnitude > 0.0f)) return;
    const V2f d = cell->staticForce / cell->staticMagnitude;
    f32 error = std::fmod(targetAngle(d) - own->angle(), Math::twoPi);
    // fmod leaves up to a full turn either way; folding picks the shorter way round. Target 3.0
    // and angle -3.0 give 6.0, which becomes about -0.28.
    if (error > Math::pi)
        error -= Math::twoPi;
    else if (error < -Math::pi)
        error += Math::twoPi;
    // A speed past what the arithmetic holds turns the body faster each
    // step until the torque is no number; the body is then left alone.
    const f32 torque = (error - rotationInertia * own->angularVelocity()) * rotationSpeed;
    if (!std::isfinite(torque)) {
        DataChecks::reportForce(this, {{"rotationSpeed", rotationSpeed}, {"rotationInertia", rotationInertia}},
                                "the booster does not turn its body");
        return;
    }
    own->applyTorque(torque, true);
}

void WindBooster::update(u32 phase) {
    if (phase != UpdatePhase::FrameRender || !m_node) return;
    ForceGrid* grid = gridForFrame();
    if (!grid) return;
    if (orient) turnAlongWind(*grid);
    // Stamping comes before ramping, so with a positive startUpDuration a covered cell has
    // progress 0 this frame.
    stampArea(*grid, [&](u32 index) { m_touchedCells.insert(index); });
    std::vector<u32> done;
    for (u32 index : m_touchedCells) {
        ForceGrid::Cell* cell = cellAt(*grid, index);
        if (!cell) {
            done.push_back(index);
            continue;
        }
        // Cells without wind of their own stay touched and are never ramped.
        if (cell->staticMagnitude < 1e-6f) continue;
        if (rampCell(cell, cell->staticForce / cell->staticMagnitude)) done.push_back(index);
    }
    // Erased only after the loop, since erasing the current element would invalidate the set's
    // iterator.
    for (u32 index : done) m_touchedCells.erase(index);
}

} // namespace TulvarGames
