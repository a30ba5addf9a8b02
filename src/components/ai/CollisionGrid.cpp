/*
 * Divides the first camera's frame into square cells and gives every cell a byte, read from the
 * Box2D fixtures over it, that a path search can use as its cost. Stage 3 of the initialisation
 * sizes the grid and then marks it; a new cell size does the same again once the grid is built.
 * Marking first asks the physics world about a cell through a callback object, then adjusts the
 * values by their neighbours. World points and cells are converted through the node's position,
 * the halved frame size and the cell size, so these have to change together.
 */
#include "components/ai/CollisionGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include "components/ai/AStar.h"
#include "components/ai/CollisionGridUpdate.h"
#include "components/ai/Terrain.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "graphics/DebugDraw.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(CollisionGrid, UpdatePhase::DebugDraw)

namespace {

// Values above this count as blocked for the neighbourhood rule.
constexpr u8 gridBlockedAbove = 199;
// Given to a cell over which the query found nothing that counts, so a value of 0 never remains in
// the cells after the first pass.
constexpr u8 gridFreeValue = 100;
// Cell numbers and counts stay below 2^31: the largest float under it is
// 2147483520, so a count up to it fits a signed 32-bit cell number, and a
// saturated number (INT32_MAX) always lies outside.
constexpr f32 gridCellNumberLimit = 2147483648.0f;
// A grid costs its own byte a cell and the marking's second byte, and its
// searcher's table follows it cell for cell. A level's grid at the usual
// cell size of 10 over a large frame has a few hundred thousand cells; a
// cell size from level data that asks for more than this memory (cells of
// half a unit over a frame of 4000 x 4000 would take 6 GB) is refused
// rather than allocated. The bound holds in the 32-bit program too, whose
// whole address space is a few GB and whose largest block is far less.
constexpr u64 gridMaxBytes = u64{384} << 20;
constexpr u64 gridBytesPerCell = 2 + AStar::bytesPerCell();
// At two or more bytes a cell this stays below 2^31, so an accepted cell count also fits the
// 32-bit index that the marking computes.
constexpr u64 gridMaxCells = gridMaxBytes / gridBytesPerCell;

// Truncation toward zero into a signed 32-bit number; a quotient beyond
// the range saturates, not a number gives the smallest.
i32 gridCellNumber(f32 offset, f32 cellSize) {
    // With a cell size of 10, an offset of 57 gives 5.7 and so cell 5. An offset of -5 gives -0.5
    // and so cell 0, while -15 gives -1.
    const f32 q = offset / cellSize;
    if (std::isnan(q))
        return INT32_MIN;
    // The range tests have to come before the cast: converting a float that doesn't fit the
    // integer type is undefined behaviour.
    if (!(q < gridCellNumberLimit))
        return INT32_MAX;
    if (q < -gridCellNumberLimit)
        return INT32_MIN;
    return static_cast<i32>(q);
}

// A cell number moved by the offset, kept within 32 bits.
i32 gridShiftCell(i32 number, i32 offset) {
    // The sum is taken in 64 bits because the number may already be saturated: INT32_MIN moved by
    // -2 would overflow a signed 32-bit integer.
    const i64 shifted = static_cast<i64>(number) + offset;
    return static_cast<i32>(std::clamp<i64>(shifted, INT32_MIN, INT32_MAX));
}

} // namespace

// ---- The area query of one cell ------------------------------------------------------------

bool CollisionGridCallback::ReportFixture(b2Fixture* fixture) {
    // The fixture's user data is read as a pointer to its Box2dFixture component. Without one, the
    // fixture has no node, terrain or mover, and then counts only if its body is static.
    const auto* owner = reinterpret_cast<const Box2dFixture*>(fixture->GetUserData().pointer);
    const Node* node = owner ? owner->getNode() : nullptr;
    const Terrain* terrain = node ? node->getComponent<Terrain>() : nullptr;
    const CollisionGridUpdate* mover = node ? node->getComponent<CollisionGridUpdate>() : nullptr;
    // Cheap filters first; the exact test only for what passes them all.
    if (fixture->IsSensor())
        return true;
    // One shared category bit is enough to count, and one excluded bit is enough to drop out, even
    // when a wanted category is set as well.
    const u16 bits = fixture->GetFilterData().categoryBits;
    if (!(bits & category) || (bits & excludeMask))
        return true;
    // Returning true here means "go on with the next fixture", not "this one counts"; the skipped
    // terrain leaves the value as it was.
    if (terrain && (!terrain->isActive() || !terrain->appliesTo(gridPath)))
        return true;
    if (mover && !mover->isActive())
        return true;
    // Bodies that can move are left out unless their node carries a terrain or a grid updater.
    const b2Body* body = fixture->GetBody();
    if (body->GetType() != b2_staticBody && !terrain && !mover)
        return true;
    // The world's query goes by bounding boxes, which are larger than the shapes, so a fixture can
    // be reported without touching the cell. This test compares the real shape with the cell's
    // box.
    if (!b2TestOverlap(fixture->GetShape(), 0, &box, 0, body->GetTransform(), transform))
        return true;
    // Among terrains the highest cost wins, whatever order they are reported in: costs 120 and 150
    // give 150. A fixture without terrain sets the outside value at once.
    value = terrain ? std::max(value, terrain->cost) : CollisionGrid::outsideValue;
    // False ends the query early, since no further fixture could change a cell that already has
    // the outside value.
    return value != CollisionGrid::outsideValue;
}

// ---- Registration and definition ---------------------------------------------------------

void CollisionGrid::registerProperties() {
    // Two sets of properties are registered under the same names: those of the definition write
    // plain fields, while the live ones go through the setters where a value has to be checked or
    // converted. The cell size default of 10 has to agree with the one set in stage 0.
    const PropertyRegistrar<Def> defs{"CollisionGrid::Def"};
    defs.field<f32>(ValueType::F32, "cellSize", "", &Def::cellSize, 10.0f);
    defs.field<bool>(ValueType::Bool, "visible", "", &Def::visible, false);
    defs.field<FixedSymbolArray>(ValueType::FixedSymbolList, "collisionCategory", "", &Def::collisionCategory, {});
    defs.field<FixedSymbolArray>(ValueType::FixedSymbolList, "excludeMask", "", &Def::excludeMask, {});
    const PropertyRegistrar<CollisionGrid> live{"CollisionGrid"};
    live.rw<f32, &CollisionGrid::cellSize, &CollisionGrid::setCellSize>(ValueType::F32, "cellSize", "", 10.0f);
    live.field<bool>(ValueType::Bool, "visible", "", &CollisionGrid::visible, false);
    live.rw<FixedSymbolArray, &CollisionGrid::category, &CollisionGrid::setCategory>(ValueType::FixedSymbolList,
                                                                                      "collisionCategory", "", {});
    live.rw<FixedSymbolArray, &CollisionGrid::excludeMask, &CollisionGrid::setExcludeMask>(
        ValueType::FixedSymbolList, "excludeMask", "", {});
    PropertyManager::instance().registerProperty(
        new CallbackProperty<CollisionGrid, &CollisionGrid::refresh>("CollisionGrid", "refresh", ""));
    live.ro<u8, &CollisionGrid::debugCellAtCursor>(ValueType::U8, "debugCellAtCursor");
}

void CollisionGrid::onInitStage(const Component::Def* def, u32 stage) {
    Spatial2d::onInitStage(def, stage);
    if (stage == 0) {
        // A pooled object keeps what its last use left: start from the
        // defaults, which a definition then replaces.
        emptyCells();
        Spatial2d::setSize(V2f(0.0f, 0.0f));
        m_halfWidth = 0.0f;
        m_halfHeight = 0.0f;
        m_cellSize = 10.0f;
        // Kept at half of the cell size; setCellSize() is the other place that writes the pair.
        m_halfCell = 5.0f;
        m_category = 0;
        m_excludeMask = 0;
        visible = false;
    } else if (stage == 1) {
        emptyCells();
    } else if (stage == 3) {
        // If the grid can't be laid out, neither the marking nor the event follows.
        if (!resize())
            return;
        markAll();
        // Sent after the marking, so that a listener finds the cells filled.
        if (m_node)
            EventManager::instance().send(m_node, "onAddToScene", this);
    }
}

void CollisionGrid::release() {
    emptyCells();
    Spatial2d::release();
}

void CollisionGrid::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    // Not the base's: the size is the camera's, never the definition's.
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    // A refused size leaves the present one in place, and the remaining fields are still read.
    setCellSize(def.cellSize);
    visible = def.visible;
    setCategory(def.collisionCategory);
    setExcludeMask(def.excludeMask);
    // Stage 1 empties the cells and doesn't build new ones; the grid stays empty until stage 3
    // runs again.
    if (reinit)
        onInitStage(nullptr, 1);
}

void CollisionGrid::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    def.cellSize = m_cellSize;
    def.visible = visible;
    def.collisionCategory = category();
    def.excludeMask = excludeMask();
}

Component::Def* CollisionGrid::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CollisionGrid::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void CollisionGrid::setSize(const V2f& size) {
    // The halves are cached for the conversions between points and cells, so a new size has to
    // come through here and not through the base alone.
    Spatial2d::setSize(size);
    m_halfWidth = size.x * 0.5f;
    m_halfHeight = size.y * 0.5f;
}

// ---- Properties -------------------------------------------------------------------------------

void CollisionGrid::setCellSize(f32 value) {
    // The negated comparison also catches a value that is not a number, for which every ordered
    // comparison is false.
    if (!(value > 0.0f) || !std::isfinite(value)) {
        DataChecks::report(this, "cellSize", DataChecks::text(value), "is not a number above 0",
                           "the grid keeps cell size " + DataChecks::text(m_cellSize));
        return;
    }
    // Checked against the frame the grid would cover, so that a refused
    // size never replaces a working one.
    if (const Camera2D* camera = RenderManager::instance().firstCamera()) {
        // The counts are thrown away here; countCells() is called for its verdict and reports a
        // refusal itself. resize() counts again.
        u32 columns = 0;
        u32 rows = 0;
        if (!countCells(camera->worldFrame.z, camera->worldFrame.w, value, columns, rows))
            return;
    } else if (built()) {
        // A built grid couldn't be laid out anew without a camera, and its cells would no longer
        // match the new size. Before the grid is built the size is accepted, and stage 3 checks
        // it.
        DataChecks::report(this, "cellSize", DataChecks::text(value), "finds no camera to lay the grid over",
                           "the grid keeps cell size " + DataChecks::text(m_cellSize));
        return;
    }
    m_cellSize = value;
    m_halfCell = value * 0.5f;
    // Does nothing until the grid is built, so a definition can set the size before stage 3.
    rebuild();
}

FixedSymbolArray CollisionGrid::category() const {
    FixedSymbolArray names;
    Box2dManager::collisionCategoryNames(names, m_category);
    return names;
}

// Stores the mask and no more: cells already marked keep their values until they are marked again.
void CollisionGrid::setCategory(const FixedSymbolArray& names) { m_category = Box2dManager::collisionCategoryMask(names); }

FixedSymbolArray CollisionGrid::excludeMask() const {
    FixedSymbolArray names;
    Box2dManager::collisionCategoryNames(names, m_excludeMask);
    return names;
}

void CollisionGrid::setExcludeMask(const FixedSymbolArray& names) {
    m_excludeMask = Box2dManager::collisionCategoryMask(names);
}

u8 CollisionGrid::debugCellAtCursor() const {
    // A pointer off the grid shows the outside value.
    const V2i cell = worldToCell(EditorView::current().pointerWorldPosition());
    return cellValue(cell.x, cell.y);
}

// ---- Coordinates --------------------------------------------------------------------------------

V2f CollisionGrid::origin() const { return m_node ? m_node->position() : V2f(0.0f, 0.0f); }

const char* CollisionGrid::nodeName() const { return m_node ? m_node->fullName().c_str() : ""; }

V2i CollisionGrid::worldToCell(const V2f& point) const {
    // The node stands at the middle of the frame, so adding the half size turns the distance from
    // it into one from the low edge. For a frame 200 wide centred on x = 100 with cells of 10, x =
    // 57 gives 57 - 100 + 100 = 57, hence column 5.
    const V2f centre = origin();
    return V2i(gridCellNumber(point.x - centre.x + m_halfWidth, m_cellSize),
               gridCellNumber(point.y - centre.y + m_halfHeight, m_cellSize));
}

V2f CollisionGrid::cellCenter(i32 column, i32 row) const {
    const V2f centre = origin();
    // Reverses worldToCell() up to the middle of the cell: in the same frame column 5 gives 5.5 *
    // 10 + 100 - 100 = 55.
    return V2f((static_cast<f32>(column) + 0.5f) * m_cellSize + centre.x - m_halfWidth,
               (static_cast<f32>(row) + 0.5f) * m_cellSize + centre.y - m_halfHeight);
}

u8 CollisionGrid::cellValue(i32 column, i32 row) const {
    // The cast turns a negative number into a very large one (-1 becomes 4294967295), so a single
    // comparison covers both ends. An empty grid has 0 columns and rows and therefore answers
    // every request here, without touching the array.
    if (static_cast<u32>(column) >= m_columns || static_cast<u32>(row) >= m_rows)
        return outsideValue;
    return m_cells[static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * m_columns];
}

// ---- Building -------------------------------------------------------------------------------------

bool CollisionGrid::countCells(f32 width, f32 height, f32 cellSize, u32& columns, u32& rows) const {
    const f32 across = width / cellSize;
    const f32 up = height / cellSize;
    // Negated comparisons, so that a quotient that is not a number fails.
    bool fits = cellSize > 0.0f && std::isfinite(cellSize) && across >= 0.0f && up >= 0.0f &&
                across < gridCellNumberLimit && up < gridCellNumberLimit;
    // Only quotients proven to be in range are converted. The counts are set even if their product
    // then turns out too large, so a caller may use them only when the result is true.
    if (fits) {
        // Rounded up so that the frame is fully covered: a width of 1005 with cells of 10 gives
        // 101 columns, the last reaching past the high edge.
        columns = static_cast<u32>(std::ceil(across));
        rows = static_cast<u32>(std::ceil(up));
        // Widened before multiplying, since two 32-bit counts can have a product beyond 32 bits.
        const u64 count = static_cast<u64>(columns) * rows;
        fits = count <= gridMaxCells && count <= m_cells.max_size();
    }
    if (!fits) {
        const std::string why = "over a frame of " + DataChecks::text(width) + " x " + DataChecks::text(height) +
                                " gives more than the " + std::to_string(gridMaxCells) + " cells that " +
                                std::to_string(gridMaxBytes >> 20) + " MB of grid and search hold";
        DataChecks::report(this, "cellSize", DataChecks::text(cellSize), why.c_str(),
                           "the grid keeps cell size " + DataChecks::text(m_cellSize) + " and its " +
                               std::to_string(m_columns) + " x " + std::to_string(m_rows) + " cells");
    }
    return fits;
}

void CollisionGrid::emptyCells() {
    m_cells.clear();
    // clear() alone keeps the capacity; this asks the vector to give the memory back.
    m_cells.shrink_to_fit();
    m_columns = 0;
    m_rows = 0;
}

bool CollisionGrid::resize() {
    const Camera2D* camera = RenderManager::instance().firstCamera();
    if (!camera) {
        TUL_LOG_ERROR("CollisionGrid on node '%s': no camera to lay the grid over; its %u x %u cells stay", nodeName(),
                      m_columns, m_rows);
        return false;
    }
    const V4f frame = camera->worldFrame;
    u32 columns = 0;
    u32 rows = 0;
    // Nothing has been changed up to this point, so a failure leaves the old grid with its size,
    // position and values.
    if (!countCells(frame.z, frame.w, m_cellSize, columns, rows))
        return false;
    // Has to precede the node's move, which uses the half sizes set here.
    setSize(V2f(frame.z, frame.w));
    if (m_node) {
        m_node->setPosition(V2f(frame.x + m_halfWidth, frame.y + m_halfHeight));
        m_node->invalidateTransform();
        m_node->markTransformChanged(true, true);
    }
    m_columns = columns;
    m_rows = rows;
    m_cells.clear();
    // Until they are marked, all cells read like places off the grid.
    m_cells.assign(static_cast<std::size_t>(columns) * rows, outsideValue);
    return true;
}

void CollisionGrid::rebuild() {
    if (!built())
        return;
    if (resize())
        markAll();
}

// ---- Marking ----------------------------------------------------------------------------------------

void CollisionGrid::markRegion(const CellRegion& region) {
    // The ends are exclusive. After this clamping the loops below can index the cells directly,
    // and a region wholly off the grid is dropped.
    const i32 firstColumn = std::max(region.firstColumn, 0);
    const i32 firstRow = std::max(region.firstRow, 0);
    const i32 endColumn = std::min(region.endColumn, static_cast<i32>(m_columns));
    const i32 endRow = std::min(region.endRow, static_cast<i32>(m_rows));
    if (firstColumn >= endColumn || firstRow >= endRow)
        return;

    CollisionGridCallback query;
    query.category = m_category;
    query.excludeMask = m_excludeMask;
    query.gridPath = m_node ? m_node->fullName() : Symbol();
    // The box is measured in physics units, while cellCenter() gives world units; the centre is
    // converted separately below.
    const f32 half = m_halfCell * Box2dManager::physicsScale();
    query.box.SetAsBox(half, half);
    b2World* world = Box2dManager::world();
    for (i32 row = firstRow; row < endRow; ++row) {
        for (i32 column = firstColumn; column < endColumn; ++column) {
            const b2Vec2 point = Box2dManager::toPhysics(cellCenter(column, row));
            query.point = point;
            query.transform.Set(point, 0.0f);
            query.cell = static_cast<u32>(column) + static_cast<u32>(row) * m_columns;
            // Reset for every cell because the callback object is reused; 0 stands for "nothing
            // found".
            query.value = 0;
            // Without a physics world nothing is queried and the cells of the region become free.
            if (world) {
                b2AABB bounds;
                bounds.lowerBound = b2Vec2(point.x - half, point.y - half);
                bounds.upperBound = b2Vec2(point.x + half, point.y + half);
                world->QueryAABB(&query, bounds);
            }
            m_cells[query.cell] = query.value ? query.value : gridFreeValue;
        }
    }

    // The neighbourhood rule reads the first pass's values only: results
    // are kept aside and written once every cell has been looked at.
    std::vector<u8> results;
    results.reserve(static_cast<std::size_t>(endColumn - firstColumn) * static_cast<std::size_t>(endRow - firstRow));
    for (i32 row = firstRow; row < endRow; ++row) {
        for (i32 column = firstColumn; column < endColumn; ++column) {
            const u32 v = cellValue(column, row);
            // Counts the 3 x 3 block including the cell itself, so 9 means a blocked cell with
            // blocked cells all round. Neighbours off the grid are read as the outside value.
            u32 blocked = 0;
            for (i32 dy = -1; dy <= 1; ++dy)
                for (i32 dx = -1; dx <= 1; ++dx)
                    if (cellValue(column + dx, row + dy) > gridBlockedAbove)
                        ++blocked;
            u32 adjusted = v;
            // A blocked cell stays blocked, since both formulas give at least 200 for v of 200 or
            // more. With v = 240 it keeps 240 when fully enclosed, gets (480 + 200) / 3 = 226 when
            // the cell in the next row is blocked, and (240 + 200) / 2 = 220 otherwise.
            if (v > gridBlockedAbove) {
                if (blocked == 9)
                    adjusted = v;
                else if (cellValue(column, row + 1) > gridBlockedAbove)
                    adjusted = (2 * v + 200) / 3;
                else
                    adjusted = (v + 200) / 2;
            } else if (blocked >= 6) {
                // Six or more blocked neighbours halve the value, so 100 becomes 50. Adding 1
                // rounds up and keeps a value of 1 from falling to 0.
                adjusted = (v + 1) / 2;
            } else if (blocked >= 1) {
                // Moves the value halfway towards 200, so 100 becomes 150. Even 199 stays at 199,
                // so an open cell never turns into a blocked one here.
                adjusted = (v + 200) / 2;
            }
            results.push_back(static_cast<u8>(adjusted));
        }
    }
    // The loops run in the same row and column order as the ones that filled the results, which is
    // what matches each result to its cell.
    std::size_t next = 0;
    for (i32 row = firstRow; row < endRow; ++row)
        for (i32 column = firstColumn; column < endColumn; ++column)
            m_cells[static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * m_columns] = results[next++];
}

void CollisionGrid::markAll() {
    CellRegion all;
    all.endColumn = static_cast<i32>(m_columns);
    all.endRow = static_cast<i32>(m_rows);
    markRegion(all);
}

void CollisionGrid::markAround(const std::vector<Rect2f>& rectangles) {
    for (const Rect2f& rectangle : rectangles) {
        const V2i low = worldToCell(V2f(rectangle.minX, rectangle.minY));
        const V2i high = worldToCell(V2f(rectangle.maxX, rectangle.maxY));
        CellRegion region;
        // The margin takes in cells whose neighbourhood has changed, too. With the exclusive end,
        // low cell 10 and high cell 12 give columns 8 to 13.
        region.firstColumn = gridShiftCell(low.x, -2);
        region.firstRow = gridShiftCell(low.y, -2);
        region.endColumn = gridShiftCell(high.x, 2);
        region.endRow = gridShiftCell(high.y, 2);
        markRegion(region);
    }
}

// ---- Debug drawing ----------------------------------------------------------------------------------

void CollisionGrid::update(u32 phase) {
    if (phase == UpdatePhase::DebugDraw && visible && Tulvar::instance().debugStageActive())
        drawCells();
}

void CollisionGrid::drawCells() const {
    // The cells under every camera's view and one more on each side.
    const V4f view = RenderManager::instance().camerasWorldFrame();
    const V2i low = worldToCell(V2f(view.x, view.y));
    const V2i high = worldToCell(V2f(view.z, view.w));
    // The end is exclusive, so a shift of 2 takes in the cell under the high corner and one more.
    // If the view misses the grid, the clamped range is empty and nothing is drawn.
    const i32 firstColumn = std::max(gridShiftCell(low.x, -1), 0);
    const i32 firstRow = std::max(gridShiftCell(low.y, -1), 0);
    const i32 endColumn = std::min(gridShiftCell(high.x, 2), static_cast<i32>(m_columns));
    const i32 endRow = std::min(gridShiftCell(high.y, 2), static_cast<i32>(m_rows));
    for (i32 row = firstRow; row < endRow; ++row) {
        for (i32 column = firstColumn; column < endColumn; ++column) {
            // Higher values are drawn darker: 0 would be white, 100 gives a grey of about 0.61,
            // and 255 gives black.
            const f32 grey = 1.0f - static_cast<f32>(cellValue(column, row)) / 255.0f;
            const V2f centre = cellCenter(column, row);
            const V2f low2(centre.x - m_halfCell, centre.y - m_halfCell);
            const V2f high2(centre.x + m_halfCell, centre.y + m_halfCell);
            drawSolidQuad(low2, V2f(high2.x, low2.y), V2f(low2.x, high2.y), high2, color4f(grey, grey, grey, 0.5f),
                          false);
        }
    }
}

} // namespace TUL
