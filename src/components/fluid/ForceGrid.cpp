/*
 * Lays square wind cells over the game camera's world frame and answers what wind blows at a
 * position. build sizes the array from the frame and cellSize and copies the resource's forces in;
 * lookups, fading and the clearing of blocked cells then work on that array. World positions turn
 * into cell coordinates by adding originOffset and dividing by cellSize, and cells lie row after
 * row, at row * columns + column. cells, columns and rows must therefore change together. Static
 * forces that were edited after a build go back to the resource in saveXml.
 */
#include "components/fluid/ForceGrid.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include "components/box2d/Box2dManager.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "resources/ForceGridResource.h"
#include "resources/ForceGridResourceManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ForceGrid, UpdatePhase::FrameAnimation)

PoolHandle ForceGrid::s_global;

namespace {

f32 forceGridLength(const V2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// A first index: floor of the value, 0 when negative (or not a number),
// at most the limit. Compared as floats first, so no value out of the
// integer range is ever converted.
u32 firstIndex(f32 value, u32 limit) {
    // With a limit of 10, 3.7 gives 3, -0.2 gives 0 and 25 gives 10, which as a first index leaves
    // nothing to visit.
    const f32 floored = std::floor(value);
    // Negated on purpose: a comparison with NaN is false, so NaN leaves here instead of reaching
    // the cast.
    if (!(floored > 0.0f)) return 0;
    if (floored >= static_cast<f32>(limit)) return limit;
    return static_cast<u32>(floored);
}

// An end index: the ceiling plus one, 1 when the ceiling is negative, at
// most the limit; an empty range for a value that is not a number.
u32 endIndex(f32 value, u32 limit) {
    // 3.2 gives an end of 5, so cell 4 is the last one visited. The margin is needed because cells
    // are centred on whole indices: cell 4 already begins at 3.5.
    const f32 ceiling = std::ceil(value);
    // A limit of 0 has to stay 0, or an empty grid would be given one cell to visit.
    if (ceiling < 0.0f) return limit < 1 ? limit : 1;
    const f32 end = ceiling + 1.0f;
    // Infinity and ends past the grid become the limit; the negated test lets NaN in here too,
    // where it becomes 0.
    if (!(end < static_cast<f32>(limit))) return std::isnan(end) ? 0 : limit;
    return static_cast<u32>(end);
}

// The index that u rounds to (half away from zero), or false when that is
// below 0, at least the count, or u is not finite.
bool roundedIndex(f32 u, u32 count, u32& index) {
    if (!std::isfinite(u)) return false;
    // Accepts -0.5 < u < count - 0.5. With a count of 10, -0.4 gives 0 and 9.4 gives 9, while -0.5
    // rounds to -1 and 9.5 to 10, both refused. A count of 0 refuses everything.
    const f32 rounded = std::trunc(u < 0.0f ? u - 0.5f : u + 0.5f);
    if (rounded < 0.0f || rounded >= static_cast<f32>(count)) return false;
    index = static_cast<u32>(rounded);
    return true;
}

} // namespace

void ForceGrid::registerProperties() {
    const PropertyRegistrar<Def> defs{"ForceGrid::Def"};
    defs.field<f32>(ValueType::F32, "cellSize", "", &Def::cellSize, 6.0f);
    // The field is a fixed symbol, whose value type is the fixed name: a
    // level symbol would not outlive its scene.
    defs.field<FixedSymbol>(ValueType::FixedSymbolName, "resourceName", "", &Def::resourceName,
                            FixedSymbol("staticgrid0"));
    defs.field<FixedSymbolArray>(ValueType::FixedSymbolList, "filterCategory", "", &Def::filterCategory,
                                 FixedSymbolArray{FixedSymbol("environment")});

    using G = ForceGrid;
    const PropertyRegistrar<G> live{"ForceGrid"};
    live.field<f32>(ValueType::F32, "cellSize", "", &G::cellSize, 6.0f);
    live.field<FixedSymbol>(ValueType::FixedSymbolName, "resourceName", "", &G::resourceName,
                            FixedSymbol("staticgrid0"));
    // Goes through the getter and setter because the live component stores a bit mask, while Def
    // keeps the list of names.
    live.rw<FixedSymbolArray, &G::category, &G::setCategory>(ValueType::FixedSymbolList, "filterCategory", "",
                                                            FixedSymbolArray{FixedSymbol("environment")});
    registerForceType();
}

void ForceGrid::registerForceType() {
    // The numbers must equal the ForceType enumerators, since forceOf switches on those values.
    EnumDescriptor::define("ForceType", ValueType::ForceType,
                           {{"combinedForce", 0}, {"staticForce", 1}, {"dynamicForce", 2}});
}

void ForceGrid::onInitStage(const Component::Def* def, u32 stage) {
    Spatial2d::onInitStage(def, stage);
    if (stage == 0) {
        originOffset = V2f(0.0f, 0.0f);
        // The pool reuses objects: the cells of the previous level are not
        // this grid's.
        cells.clear();
        columns = 0;
        rows = 0;
        m_built = false;
        // Stage 0 and the build of stage 1 each raise the count, so holders of cell indices should
        // test for a difference, not for a step of one.
        ++m_buildCount;
    } else if (stage == 1) {
        build();
    } else if (stage == 3) {
        // Sent two stages after the build, so listeners receive a grid whose cells are already
        // laid out.
        if (m_node) EventManager::instance().getNodeEvent(m_node, "onAddToScene")->send(this);
    }
}

void ForceGrid::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    // The base is given false even when a reinit is wanted: the rebuild below must wait until this
    // class's own fields are copied.
    Spatial2d::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    cellSize = def->cellSize;
    resourceName = def->resourceName;
    setCategory(def->filterCategory);
    // Repeats only the build stage, so the new cell size and resource take effect; stage 3's event
    // is not sent again from here.
    if (reinit) onInitStage(nullptr, 1);
}

void ForceGrid::writeDef(Component::Def* base) const {
    if (!base) return;
    Spatial2d::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->cellSize = cellSize;
    def->resourceName = resourceName;
    // Rebuilt from the mask, so this is the list of categories matching its bits and not
    // necessarily the list setCategory was given.
    def->filterCategory = category();
}

Component::Def* ForceGrid::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// One Def is made on the first call, shared by all grids and kept for the life of the program;
// callers must not delete it.
const Component::Def* ForceGrid::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

FixedSymbolArray ForceGrid::category() const {
    FixedSymbolArray names;
    Box2dManager::collisionCategoryNames(names, categoryMask);
    return names;
}

void ForceGrid::setCategory(FixedSymbolArray names) { categoryMask = Box2dManager::collisionCategoryMask(names); }

// Must run once a frame: each call multiplies the fading forces again, so a second call would make
// the wind die sooner.
void ForceGrid::update(u32 phase) {
    if (phase == UpdatePhase::FrameAnimation) fadeDynamicForces();
}

void ForceGrid::build() {
    const char* owner = m_node ? m_node->fullName().c_str() : "";
    // Everything is emptied before the first early return, so a build that fails leaves no cells,
    // zero columns and rows, and m_built false for saveXml to see.
    m_built = false;
    ++m_buildCount;
    cells.clear();
    columns = 0;
    rows = 0;
    Camera2D* camera = RenderManager::instance().gameCamera();
    if (!camera) {
        TUL_LOG_ERROR("ForceGrid '%s': there is no camera 'camera1' to lay the grid over; it has no cells", owner);
        return;
    }
    const V4f frame = camera->getWorldFrame();
    // The frame is left, bottom, width, height. The size has to be set before originOffset is
    // worked out, which reads it back through size().
    setSize(V2f(frame.z, frame.w));
    if (m_node) {
        m_node->setPosition(V2f(frame.x + frame.z * 0.5f, frame.y + frame.w * 0.5f));
        m_node->invalidateTransform();
        m_node->markTransformChanged(true, true);
        // Maps the frame's lower-left corner to (0, 0). A frame of (-30, -20, 60, 40) puts the
        // node at (0, 0) and gives an offset of (30, 20), the same as the branch without a node.
        originOffset = -(m_node->position() - size() * 0.5f);
    } else {
        originOffset = V2f(-frame.x, -frame.y);
    }

    // A missing resource does not stop the build: the cells are still made, with no static force,
    // and can carry dynamic wind.
    ForceGridResource* resource = ForceGridResourceManager::instance().get(resourceName);
    if (!resource)
        TUL_LOG_ERROR("ForceGrid '%s': no force-grid resource '%s': the static wind stays (0, 0)", owner,
                      resourceName.c_str());

    // The cell size divides every lookup, and the cell count sizes the
    // array: a size that is not a positive finite number, or more cells a
    // side than any resource holds, gives a grid without cells.
    const f32 across = frame.z / cellSize;
    const f32 up = frame.w / cellSize;
    // One more than the maximum because the counts are truncated below: a quotient of maximum +
    // 0.5 still yields the maximum.
    const f32 limit = static_cast<f32>(ForceGridResource::maxCellsPerSide) + 1.0f;
    // The negated comparisons also refuse the NaN that a zero frame over a zero cell size
    // produces.
    if (!(cellSize > 0.0f) || !std::isfinite(cellSize) || !(across < limit) || !(up < limit)) {
        TUL_LOG_ERROR("ForceGrid '%s': cell size %g over a frame of %g x %g gives no usable grid (at most %u cells "
                      "a side); it has no cells",
                      owner, static_cast<double>(cellSize), static_cast<double>(frame.z), static_cast<double>(frame.w),
                      ForceGridResource::maxCellsPerSide);
        return;
    }
    // Set before the count is known, so a frame smaller than one cell counts as built. saveXml
    // then finds no cell that differs and leaves the resource alone.
    m_built = true;
    // Only whole cells count: a 60 x 40 frame with cells of 6 gives 10 columns and, from 6.67, 6
    // rows. The conversion is guarded because a negative float must not be cast to unsigned.
    columns = across > 0.0f ? static_cast<u32>(across) : 0;
    rows = up > 0.0f ? static_cast<u32>(up) : 0;
    const std::size_t count = static_cast<std::size_t>(columns) * rows;
    if (count == 0) return;
    cells.assign(count, Cell());
    const std::size_t stored = resource ? resource->forces.size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        Cell& cell = cells[i];
        // Matched by flat index, without consulting the resource's own column count; cells past
        // the stored forces get (0, 0).
        cell.staticForce = i < stored ? resource->forces[i] : V2f(0.0f, 0.0f);
        // A default Cell has 0 here, so this line is what gives built cells the largest float as
        // reference.
        cell.referenceMagnitude = FLT_MAX;
        cell.staticMagnitude = forceGridLength(cell.staticForce);
    }
}

// With cells of 6 and an offset of (30, 20), position (-13, -1) gives u = 2.83 and v = 3.17, hence
// column 3, row 3 and, in 10 columns, index 33. The pointer handed out goes into the vector and is
// invalid after the next build.
bool ForceGrid::findCell(const V2f& position, Cell** out) {
    const f32 u = (position.x + originOffset.x) / cellSize;
    const f32 v = (position.y + originOffset.y) / cellSize;
    u32 column = 0;
    u32 row = 0;
    if (!roundedIndex(u, columns, column) || !roundedIndex(v, rows, row)) return false;
    const std::size_t index = static_cast<std::size_t>(row) * columns + column;
    // columns and rows are public, so the index is checked against the array itself as well.
    if (index >= cells.size()) return false;
    if (out) *out = &cells[index];
    return true;
}

V2f ForceGrid::forceOf(const Cell& cell, ForceType type) {
    switch (type) {
    case ForceType::combinedForce:
        return cell.staticForce + cell.dynamicForce;
    case ForceType::staticForce:
        return cell.staticForce;
    case ForceType::dynamicForce:
        return cell.dynamicForce;
    }
    // Reached only by a value outside the three enumerators, such as one cast from a number.
    return V2f(0.0f, 0.0f);
}

// Takes the nearest cell without blending, so the result jumps at cell borders where
// interpolatedForce would change gradually.
V2f ForceGrid::force(V2f position, ForceType type) {
    Cell* cell = nullptr;
    if (!findCell(position, &cell)) return V2f(0.0f, 0.0f);
    return forceOf(*cell, type);
}

V2f ForceGrid::interpolatedForce(V2f position, ForceType type) {
    const V2f zero(0.0f, 0.0f);
    // The last two columns and rows never take part.
    if (columns < 3 || rows < 3) return zero;
    const f32 u = (position.x + originOffset.x) / cellSize;
    const f32 v = (position.y + originOffset.y) / cellSize;
    // The early return for fewer than 3 columns or rows is what keeps the unsigned subtractions
    // here from wrapping. With 10 columns u stays below 8, so c0 + 1 is at most 8 and in range.
    // NaN fails the test and gives zero.
    if (!(u >= 0.0f && u < static_cast<f32>(columns - 2) && v >= 0.0f && v < static_cast<f32>(rows - 2)))
        return zero;
    if (cells.size() != static_cast<std::size_t>(columns) * rows) return zero;
    const f32 flooredU = std::floor(u);
    const f32 flooredV = std::floor(v);
    const u32 c0 = static_cast<u32>(flooredU);
    const u32 r0 = static_cast<u32>(flooredV);
    // The fractions are weights: u = 2.25 takes 0.75 of column 2 and 0.25 of column 3; fv mixes
    // the two rows likewise.
    const f32 fu = u - flooredU;
    const f32 fv = v - flooredV;
    auto at = [&](u32 c, u32 r) { return forceOf(cells[static_cast<std::size_t>(r) * columns + c], type); };
    const V2f below = at(c0 + 1, r0) * fu + at(c0, r0) * (1.0f - fu);
    const V2f above = at(c0 + 1, r0 + 1) * fu + at(c0, r0 + 1) * (1.0f - fu);
    return below * (1.0f - fv) + above * fv;
}

ForceGrid::CellRange ForceGrid::cellRange(const V4f& rectangle) const {
    CellRange range;
    // With cells of 6 and an offset of 30, x from -13 to -1 becomes 2.83 to 4.83, so columns 2 to
    // 5 are visited and the end is 6.
    range.firstColumn = firstIndex((rectangle.x + originOffset.x) / cellSize, columns);
    range.firstRow = firstIndex((rectangle.y + originOffset.y) / cellSize, rows);
    range.endColumn = endIndex((rectangle.z + originOffset.x) / cellSize, columns);
    range.endRow = endIndex((rectangle.w + originOffset.y) / cellSize, rows);
    return range;
}

ForceGrid::CellRange ForceGrid::cameraCellRange(const Camera2D* camera) const {
    // An all-zero range makes the usual first-to-end loops visit nothing.
    if (!camera) return CellRange();
    const V4f& view = camera->viewBounds;
    return cellRange(V4f(view.x - cellSize, view.y - cellSize, view.z + cellSize, view.w + cellSize));
}

// Cells outside the range keep their force and start time. One that comes into view after its
// duration has run out drops to zero at once.
void ForceGrid::fadeDynamicForces() {
    if (cells.size() != static_cast<std::size_t>(columns) * rows) return;
    const f32 now = MotionClock::engine().currentTime();
    const CellRange range = cellRange(RenderManager::instance().camerasWorldFrame());
    for (u32 r = range.firstRow; r < range.endRow; ++r) {
        Cell* row = &cells[static_cast<std::size_t>(r) * columns];
        for (u32 c = range.firstColumn; c < range.endColumn; ++c) {
            Cell& cell = row[c];
            // A start of 0 marks a cell with nothing to fade, so its dynamic force, if it has one,
            // stays as it is.
            if (!(cell.fadeStart > 0.0f)) continue;
            const f32 elapsed = now - cell.fadeStart;
            // Held until the fading begins.
            if (elapsed < 0.0f) continue;
            // At 0.5 of a duration of 2 the force is multiplied by 0.75, and at 1.0 by 0.5,
            // leaving 0.375 after those two frames. A duration of 0 goes to the other branch, so
            // nothing is divided by zero.
            if (elapsed < cell.fadeDuration) {
                // Of the current force: the fading compounds frame by frame.
                cell.dynamicForce = cell.dynamicForce * (1.0f - elapsed / cell.fadeDuration);
            } else {
                // Also for a duration that is not a number: the wind ends
                // rather than turning into one.
                cell.dynamicForce = V2f(0.0f, 0.0f);
                // Marks the fade as finished, so later frames skip the cell until a writer sets a
                // new start.
                cell.fadeStart = 0.0f;
            }
        }
    }
}

// Box2D calls this for each fixture whose box overlaps the query's; returning true asks for the
// next one, false ends the query.
bool ForceGridCallback::ReportFixture(b2Fixture* fixture) {
    if (!fixture || fixture->IsSensor()) return true;
    const b2Body* body = fixture->GetBody();
    if (!body || body->GetType() != b2_staticBody) return true;
    const b2Filter& filter = fixture->GetFilterData();
    // A fixture with an empty mask collides with nothing, so it does not block wind either.
    if ((filter.categoryBits & categoryMask) == 0 || filter.maskBits == 0) return true;
    bool all = true;
    for (int i = 0; i < 4; ++i) {
        // Flags stay set from one fixture to the next: two adjoining boxes that cover two corners
        // each block the cell together. The exact point test is needed because the query compares
        // bounding boxes only.
        if (!corner[i]) corner[i] = fixture->TestPoint(b2Vec2(points[i].x, points[i].y));
        all = all && corner[i];
    }
    if (!all) return true;
    force = V2f(0.0f, 0.0f);
    covered = true;
    return false;
}

void ForceGrid::clearBlockedCells() {
    b2World* world = Box2dManager::world();
    if (!world) {
        TUL_LOG_ERROR("ForceGrid: no physics world to find the blocked cells in");
        return;
    }
    // The boxes of the query are made from the cell size: one that is not a
    // positive finite number (a live edit) gives no boxes worth asking for.
    if (!(cellSize > 0.0f) || !std::isfinite(cellSize)) {
        TUL_LOG_ERROR("ForceGrid: cell size %g: no cells are cleared", static_cast<double>(cellSize));
        return;
    }
    if (cells.size() != static_cast<std::size_t>(columns) * rows) return;
    ForceGridCallback callback;
    callback.categoryMask = categoryMask;
    const f32 scale = Box2dManager::physicsScale();
    const f32 half = cellSize * 0.5f * scale;
    for (u32 r = 0; r < rows; ++r) {
        for (u32 c = 0; c < columns; ++c) {
            Cell& cell = cells[static_cast<std::size_t>(r) * columns + c];
            // One callback serves all cells, so flags left by the previous cell must be wiped or
            // its corners would count for this one.
            for (bool& flag : callback.corner) flag = false;
            callback.covered = false;
            callback.force = cell.staticForce;
            // The inverse of findCell's mapping, then scaled to physics units: column 3 with cells
            // of 6 and an offset of 30 lies at -12, which findCell turns back into 3.
            const f32 x = (static_cast<f32>(c) * cellSize - originOffset.x) * scale;
            const f32 y = (static_cast<f32>(r) * cellSize - originOffset.y) * scale;
            callback.points[0] = V2f(x - half, y - half);
            callback.points[1] = V2f(x + half, y + half);
            callback.points[2] = V2f(x - half, y + half);
            callback.points[3] = V2f(x + half, y - half);
            b2AABB box;
            box.lowerBound = b2Vec2(x - half, y - half);
            box.upperBound = b2Vec2(x + half, y + half);
            world->QueryAABB(&callback, box);
            if (callback.covered) {
                cell.staticForce = callback.force;
                // Kept in step with staticForce. The dynamic wind is untouched, and a force
                // changed here is what makes saveXml write to the resource.
                cell.staticMagnitude = forceGridLength(callback.force);
            }
        }
    }
}

// Must use the same fallback to zero as build, or short resources would look edited. Exact
// comparison is enough because build copies the values unchanged. Stored forces beyond the last
// cell are not compared.
bool ForceGrid::staticForcesAsBuilt(const ForceGridResource& resource) const {
    const std::size_t stored = resource.forces.size();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const V2f built = i < stored ? resource.forces[i] : V2f(0.0f, 0.0f);
        if (cells[i].staticForce != built) return false;
    }
    return true;
}

bool ForceGrid::saveXml(TiXmlNode* parent, bool ignoreTemplate) {
    // A grid whose static forces are still the ones its resource gave it
    // leaves the resource as it loaded: its cells and forces, not the
    // camera's layout of the moment (the demo's 32 x 18 would become the
    // default frame's 100 x 100).
    if (!m_built) {
        TUL_LOG_ERROR("ForceGrid '%s' was not built: its resource '%s' keeps its forces",
                      m_node ? m_node->fullName().c_str() : "", resourceName.c_str());
    } else if (ForceGridResource* resource = ForceGridResourceManager::instance().get(resourceName);
               resource && !staticForcesAsBuilt(*resource)) {
        const std::size_t count = static_cast<std::size_t>(columns) * rows;
        ForceGridResource::Def* def = resource->definition();
        // The resource and its definition get identical forces and dimensions. The resize also
        // cuts off stored forces beyond the grid, and the dimensions must go with them since the
        // flat list has no rows of its own.
        resource->forces.resize(count, V2f(0.0f, 0.0f));
        def->forces.resize(count, V2f(0.0f, 0.0f));
        resource->cells = V2u(columns, rows);
        def->cells = V2u(columns, rows);
        for (std::size_t i = 0; i < count && i < cells.size(); ++i) {
            resource->forces[i] = cells[i].staticForce;
            def->forces[i] = cells[i].staticForce;
        }
    }
    // Runs whatever happened above: an unbuilt grid still saves its component, and the result is
    // the base's alone.
    return Spatial2d::saveXml(parent, ignoreTemplate);
}

// A null grid resets the handle, after which no component is registered as global.
void ForceGrid::setGlobal(ForceGrid* grid) { s_global = grid ? grid->handle() : PoolHandle(); }

ForceGrid* ForceGrid::global() { return Actions::liveComponent<ForceGrid>(s_global); }

} // namespace TUL
