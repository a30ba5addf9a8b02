/*
 * Lets the user paint the static forces of a force grid with the mouse. Held keys choose the
 * brush, a left press or drag applies it to the cells around the pointer, and a drag then copies
 * the touched square into the grid's texture. Brushes share visitSquare for bounds and distance,
 * and each one keeps a cell's staticMagnitude equal to the length of its staticForce. The grid is
 * held as a handle and looked up at each use, so every path has to cope with it being absent.
 */
#include "ui/tulved/tools/ForceGridEditor.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include "componentsystem/ComponentManager.h"
#include "components/fluid/ForceGrid.h"
#include "components/fluid/ForceGridTexture.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "graphics/Camera2D.h"
#include "graphics/DebugDraw.h"
#include "graphics/RenderManager.h"
#include "platform/Keys.h"
#include "platform/OpenGL/GL.h"
#include "resources/Texture.h"
#include "resources/TextureManager.h"
#include "ui/tulved/GUIManager.h"
#include "utils/MathUtils.h"

namespace TUL {

namespace {

// The cell squares and the brush circle share this layer and depth.
constexpr u32 forceEdLayer = 52;
constexpr f32 forceEdDepth = 7.0f;
// The unit the upload binds on, apart from the unit the effects bind the
// texture on for drawing.
constexpr u32 forceEdUploadUnit = 7;

f32 forceEdLength(const V2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// A zero vector comes back unchanged, so a pointer that has not moved yields no direction instead
// of a division by zero.
V2f forceEdNormalised(const V2f& v) {
    const f32 length = forceEdLength(v);
    return length > 0.0f ? v / length : v;
}

// Rounded half away from zero, saturated to the i64 range (a far pointer or
// a broken cell size gives no cell at all, rather than a wrapped one).
i64 forceEdRound(f32 value) {
    // NaN takes the negative branch. A quarter of the range leaves room to add or subtract a brush
    // radius without overflow.
    if (!std::isfinite(value)) return value > 0.0f ? INT64_MAX / 4 : INT64_MIN / 4;
    const f64 r = std::round(static_cast<f64>(value));
    if (r > 1e15) return static_cast<i64>(1e15);
    if (r < -1e15) return static_cast<i64>(-1e15);
    return static_cast<i64>(r);
}

// The mean of the 3 x 3 cells around an interior cell, itself included.
V2f forceEdMean(const std::vector<ForceGrid::Cell>& cells, i64 columns, i64 x, i64 y) {
    // Indices are not checked here: x and y must each be at least one cell away from the border,
    // which both callers ensure.
    V2f mean(0.0f, 0.0f);
    for (i64 dy = -1; dy <= 1; ++dy)
        for (i64 dx = -1; dx <= 1; ++dx) mean += cells[static_cast<std::size_t>((y + dy) * columns + x + dx)].staticForce;
    return mean / 9.0f;
}

} // namespace

// Callers check the result for null on each use and do not keep the pointer beyond their own call.
ForceGrid* ForceGridEditor::grid() const { return Actions::liveComponent<ForceGrid>(gridHandle); }

void ForceGridEditor::setGrid(ForceGrid* g) { gridHandle = g ? g->handle() : PoolHandle(); }

// Returns the brush settings and held keys to their defaults and lets go of the grid, whereas
// cancel keeps the settings and looks for a grid.
void ForceGridEditor::reset() {
    TulvedEditorBase::reset();
    gridHandle = PoolHandle();
    force = 2.5f;
    radius = 3.0f;
    strength = 0.1f;
    maximum = 15.0f;
    hoveredMagnitude = 0.0f;
    lastTime = 0.0f;
    holdU = holdX = holdA = holdF = holdN = false;
    leftHeld = rightHeld = false;
}

void ForceGridEditor::cancel() {
    ForceGrid* first = nullptr;
    // A component type without an id cannot be looked up, so the search is skipped and the editor
    // ends up without a grid.
    if (ForceGrid::s_componentType.id != ComponentType::noId) {
        std::vector<Component*> grids;
        ComponentManager::getComponents(grids, ForceGrid::s_componentType.id);
        for (Component* component : grids)
            if (component && component->state() != 0) {
                first = static_cast<ForceGrid*>(component);
                break;
            }
    }
    // Also runs when no grid was found, which clears the handle. The brush settings and holdN are
    // left as they are.
    setGrid(first);
    holdU = holdX = holdA = holdF = false;
    leftHeld = rightHeld = false;
}

// ---- Brushes ----------------------------------------------------------------------

V2f ForceGridEditor::origin(const ForceGrid& g) const { return -g.originOffset; }

V2f ForceGridEditor::worldToCell(const V2f& position) const {
    ForceGrid* g = grid();
    // Written as a negated comparison so that a NaN cell size is refused as well as zero and
    // negative ones.
    if (!g || !(g->cellSize > 0.0f)) return V2f(0.0f, 0.0f);
    const V2f o = origin(*g);
    // The result is fractional, with whole numbers at cell centres. With originOffset (10, 10) and
    // cell size 2, world (0, 0) becomes (5, 5).
    return V2f((position.x - o.x) / g->cellSize, (position.y - o.y) / g->cellSize);
}

void ForceGridEditor::clampToMaximum(V2f& v) const {
    // Compares squares, so the root is taken only for vectors that are too long. With maximum 15,
    // (30, 0) is scaled by 15 / 30 to (15, 0).
    const f32 squared = v.x * v.x + v.y * v.y;
    if (squared > maximum * maximum && squared > 0.0f) v = v * (maximum / std::sqrt(squared));
}

// Calls visit for the cells in a square around the cell nearest to p, clipped to the grid. The
// distance passed on is in cells and measured from the exact position, not the rounded one, so
// weights change smoothly as the pointer moves. The square's corners are farther away than r, and
// a brush has to deal with that itself.
template <class Visit> void ForceGridEditor::visitSquare(const V2f& p, f32 r, Visit visit) {
    ForceGrid* g = grid();
    if (!g || !(g->cellSize > 0.0f) || g->cells.size() < static_cast<std::size_t>(g->columns) * g->rows) return;
    const V2f c = worldToCell(p);
    const i64 cx = forceEdRound(c.x), cy = forceEdRound(c.y);
    // The radius is cut to whole cells: 2.5 gives n = 2 and a 5 x 5 square. The cap at 1e6 keeps
    // the conversion to an integer in range.
    const i64 n = std::isfinite(r) ? static_cast<i64>(std::min(r, 1e6f)) : 0;
    const i64 columns = g->columns, rows = g->rows;
    for (i64 x = std::max<i64>(cx - n, 0); x <= cx + n && x < columns; ++x)
        for (i64 y = std::max<i64>(cy - n, 0); y <= cy + n && y < rows; ++y) {
            ForceGrid::Cell& cell = g->cells[static_cast<std::size_t>(y * columns + x)];
            const V2f d = c - V2f(static_cast<f32>(x), static_cast<f32>(y));
            visit(cell, forceEdLength(d), x, y);
        }
}

void ForceGridEditor::eraseBrush(const V2f& p, f32 r, f32 s) {
    visitSquare(p, r, [r, s](ForceGrid::Cell& cell, f32 d, i64, i64) {
        // The weight is s at the pointer and half of that at distance r. With s = 0.1 only cells
        // nearer than r pass the threshold; a strength of 0.05 or less clears nothing.
        if ((1.0f - d / (2.0f * r)) * s > 0.05f) {
            cell.staticForce = V2f(0.0f, 0.0f);
            cell.staticMagnitude = 0.0f;
        }
    });
}

void ForceGridEditor::amplifyBrush(const V2f& p, f32 r, f32 s) {
    visitSquare(p, r, [this, r, s](ForceGrid::Cell& cell, f32 d, i64, i64) {
        const f32 w = (1.0f - d / (2.0f * r)) * s;
        // A weight of 0.1 multiplies the force by 1.01, so the effect builds up over repeated
        // calls. A zero force stays zero.
        cell.staticForce = cell.staticForce * (w / 10.0f + 1.0f);
        clampToMaximum(cell.staticForce);
        cell.staticMagnitude = forceEdLength(cell.staticForce);
    });
}

void ForceGridEditor::weakenBrush(const V2f& p, f32 r, f32 s) {
    visitSquare(p, r, [r, s](ForceGrid::Cell& cell, f32 d, i64, i64) {
        const f32 w = (1.0f - d / (2.0f * r)) * s;
        // Divides by the factor amplifyBrush multiplies by, so the force shrinks gradually without
        // changing direction.
        cell.staticForce = cell.staticForce / (w / 10.0f + 1.0f);
        cell.staticMagnitude = forceEdLength(cell.staticForce);
    });
}

void ForceGridEditor::fillBrush(const V2f& v, const V2f& p, f32 r) {
    V2f filled = v;
    // Clamped once before the visit, because every cell gets the same vector; this brush has no
    // falloff and no strength.
    clampToMaximum(filled);
    visitSquare(p, r, [filled](ForceGrid::Cell& cell, f32, i64, i64) {
        cell.staticForce = filled;
        cell.staticMagnitude = forceEdLength(filled);
    });
}

void ForceGridEditor::steerBrush(const V2f& u, const V2f& p, f32 r, f32 s) {
    visitSquare(p, r, [u, r, s](ForceGrid::Cell& cell, f32 d, i64, i64) {
        const f32 magnitude = forceEdLength(cell.staticForce);
        // A cell without force has no direction to turn, and the division below would fail on it.
        if (!(magnitude > 0.0f)) return;
        const f32 w = (1.0f - d / (2.0f * r)) * s;
        // Mixes unit directions and restores the old length afterwards. Force (0, 2) steered
        // towards (1, 0) with w = 0.1 mixes to (0.1, 0.9) and ends near (0.22, 1.99). A zero u
        // leaves the direction alone while w is below 1.
        const V2f t = forceEdNormalised(cell.staticForce / magnitude * (1.0f - w) + u * w);
        cell.staticForce = t * magnitude;
        cell.staticMagnitude = forceEdLength(cell.staticForce);
    });
}

void ForceGridEditor::blendBrush(const V2f& v, const V2f& p, f32 r, f32 s) {
    visitSquare(p, r, [this, v, r, s](ForceGrid::Cell& cell, f32 d, i64, i64) {
        const f32 w = (1.0f - d / (2.0f * r)) * s;
        // Moves the cell towards v by the fraction w: an empty cell blended with (10, 0) at w =
        // 0.1 becomes (1, 0).
        cell.staticForce = cell.staticForce * (1.0f - w) + v * w;
        clampToMaximum(cell.staticForce);
        cell.staticMagnitude = forceEdLength(cell.staticForce);
    });
}

void ForceGridEditor::smoothBrush(const V2f& p, f32 r, f32 s) {
    ForceGrid* g = grid();
    if (!g) return;
    const i64 columns = g->columns, rows = g->rows;
    std::vector<ForceGrid::Cell>& cells = g->cells;
    visitSquare(p, r, [&cells, columns, rows, r, s](ForceGrid::Cell& cell, f32 d, i64 x, i64 y) {
        // Border cells lack some of the eight neighbours the mean reads, so they keep their force.
        if (x < 1 || x > columns - 2 || y < 1 || y > rows - 2) return;
        const V2f mean = forceEdMean(cells, columns, x, y);
        // Falls to zero at distance r, not at 2r as in the other brushes. The clamp stops the
        // square's corners from getting a negative weight.
        const f32 w = std::clamp(1.0f - d / r, 0.0f, 1.0f) * s;
        // Written in place, so cells visited later average neighbours that are already smoothed.
        cell.staticForce = mean * w + cell.staticForce * (1.0f - w);
        cell.staticMagnitude = forceEdLength(cell.staticForce);
    });
}

void ForceGridEditor::smoothGrid(f32 r, f32 s) {
    ForceGrid* g = grid();
    // A radius that is not finite is refused, because it could not be converted to a whole number
    // of cells below.
    if (!g || g->cells.size() < static_cast<std::size_t>(g->columns) * g->rows || !std::isfinite(r)) return;
    GUIManager::instance().noteEdit();
    // Radius 3 gives k = 3 and q = 6: around each grid position a window of 6 x 6 cells is
    // smoothed, from x - 3 to x + 2. The windows overlap, so an inner cell is blended many times,
    // which the small factor b allows for. A grid needs more than 2k + 2 columns and rows to be
    // changed at all, here at least 9. The work grows with the square of the radius.
    const i64 k = static_cast<i64>(std::ceil(std::min(r, 1e6f)));
    const f32 b = s / 9.0f;
    const i64 q = 2 * static_cast<i64>(std::round(static_cast<f64>(k)));
    const i64 columns = g->columns, rows = g->rows;
    std::vector<ForceGrid::Cell>& cells = g->cells;
    for (i64 x = k + 1; x < columns - k - 1; ++x)
        for (i64 y = k + 1; y < rows - k - 1; ++y)
            for (i64 i = 0; i < q; ++i)
                for (i64 j = 0; j < q; ++j) {
                    const i64 cx = x - k + j, cy = y - k + i;
                    if (cx < 1 || cx > columns - 2 || cy < 1 || cy > rows - 2) continue;
                    const V2f mean = forceEdMean(cells, columns, cx, cy);
                    ForceGrid::Cell& cell = cells[static_cast<std::size_t>(cy * columns + cx)];
                    cell.staticForce = mean * b + cell.staticForce * (1.0f - b);
                    cell.staticMagnitude = forceEdLength(cell.staticForce);
                }
}

// Covers the same square as visitSquare for the same p and r, so the cells a brush has just
// changed reach the texture. Texel coordinates equal cell coordinates.
void ForceGridEditor::uploadCells(const V2f& p, f32 r) {
    ForceGrid* g = grid();
    if (!g || !(g->cellSize > 0.0f) || g->cells.size() < static_cast<std::size_t>(g->columns) * g->rows) return;
    Texture* texture = TextureManager::instance().find(FixedSymbol(ForceGridTexture::textureName));
    if (!texture) return;
    const V2f c = worldToCell(p);
    const i64 cx = forceEdRound(c.x), cy = forceEdRound(c.y);
    const i64 n = std::isfinite(r) ? static_cast<i64>(std::min(r, 1e6f)) : 0;
    // Both ends are inclusive. The column count is converted to signed before subtracting 1, so an
    // empty grid gives -1 and the test below returns.
    const i64 x0 = std::max<i64>(cx - n, 0), x1 = std::min<i64>(cx + n, static_cast<i64>(g->columns) - 1);
    const i64 y0 = std::max<i64>(cy - n, 0), y1 = std::min<i64>(cy + n, static_cast<i64>(g->rows) - 1);
    if (x0 > x1 || y0 > y1) return;
    std::vector<f32> buffer;
    // Two floats per cell, row by row without gaps. A row is a multiple of 8 bytes long, so it
    // meets every unpack alignment OpenGL offers.
    buffer.reserve(static_cast<std::size_t>((x1 - x0 + 1) * (y1 - y0 + 1) * 2));
    for (i64 y = y0; y <= y1; ++y)
        for (i64 x = x0; x <= x1; ++x) {
            const V2f& v = g->cells[static_cast<std::size_t>(y * g->columns + x)].staticForce;
            buffer.push_back(v.x);
            buffer.push_back(v.y);
        }
    GL::setActiveTextureUnit(GL_TEXTURE0 + forceEdUploadUnit);
    GL::bindTexture2D(texture->glName());
    GL::texSubImage2D(GL_TEXTURE_2D, 0, V2i(static_cast<i32>(x0), static_cast<i32>(y0)),
                      V2i(static_cast<i32>(x1 - x0 + 1), static_cast<i32>(y1 - y0 + 1)), GL_RG, GL_FLOAT,
                      buffer.data());
    // Leaves the upload unit without a texture and makes unit 0 active again for the code that
    // follows.
    GL::bindTexture2D(0);
    GL::setActiveTextureUnit(GL_TEXTURE0);
}

// ---- Input ------------------------------------------------------------------------

bool ForceGridEditor::applyPressBrush() {
    // Brushes keep no undo history: the level is marked edited here.
    GUIManager::instance().noteEdit();
    // Alt comes before the held letters, so Alt with X amplifies or weakens and does not erase. A
    // false result tells mouseMoved to use a brush that needs a drag; the edit has been noted by
    // then, which covers those brushes too.
    if (altHeld) {
        if (ctrlHeld) weakenBrush(currentWorld, radius, strength);
        else amplifyBrush(currentWorld, radius, strength);
    } else if (holdX) {
        eraseBrush(currentWorld, radius, strength);
    } else if (holdA) {
        smoothBrush(currentWorld, radius, strength);
    } else {
        return false;
    }
    return true;
}

bool ForceGridEditor::mousePressed(i32 x, i32 y, u32 button) {
    // Without a grid the press is reported as handled, so it goes no further.
    if (TulvedEditorBase::mousePressed(x, y, button) || !grid()) return true;
    if (button == 0) {
        leftHeld = true;
        // The first move of the stroke measures its elapsed time from the press.
        lastTime = Tulvar::instance().currentTime();
        applyPressBrush();
    }
    return leftHeld;
}

bool ForceGridEditor::mouseMoved(i32 x, i32 y) {
    if (TulvedEditorBase::mouseMoved(x, y)) return true;
    ForceGrid* g = grid();
    if (!g) return true;
    ForceGrid::Cell* cell = nullptr;
    // Updated while merely hovering as well. Outside the grid the last value stays.
    if (g->findCell(currentWorld, &cell) && cell) hoveredMagnitude = cell->staticMagnitude;
    if (!leftHeld && !rightHeld) return false;
    const f32 now = Tulvar::instance().currentTime();
    const f32 elapsed = now - lastTime;
    // Scales the drag to the distance covered in a sixtieth of a second, so a stroke's force
    // depends on pointer speed rather than event rate. A move of 2 units in 1/30 s gives f = 0.5
    // and a vector of length 1. Two events at the same time would divide by zero, hence the fixed
    // 0.1.
    const f32 f = elapsed > 0.0f ? (1.0f / 60.0f) / elapsed : 0.1f;
    const V2f drag = currentWorld - previousWorld;
    if (applyPressBrush()) {
        // Alt, 'x' or 'a': the brush of a press.
    } else if (holdU) {
        blendBrush(drag * f, currentWorld, radius, strength);
    } else if (holdF) {
        // Takes only the direction from the drag; its length comes from the force setting.
        fillBrush(forceEdNormalised(drag) * force, currentWorld, radius);
    } else {
        steerBrush(forceEdNormalised(drag), currentWorld, radius, strength);
    }
    // Has to follow the brush, since it reads the cells as they are now.
    uploadCells(currentWorld, radius);
    lastTime = now;
    return true;
}

bool ForceGridEditor::mouseReleased(i32 x, i32 y, u32 button) {
    if (TulvedEditorBase::mouseReleased(x, y, button)) return true;
    if (!grid()) return false;
    // Releasing any button ends the stroke. The erase key is dropped too, while the other held
    // keys stay set.
    leftHeld = rightHeld = false;
    holdX = false;
    return false;
}

bool ForceGridEditor::wheel(i32 delta) {
    const f32 a = static_cast<f32>(delta);
    // Exactly one modifier selects a setting; other combinations go to the base editor. A wheel
    // step of 16000 changes the radius by 0.02 cells, the strength by 0.002 or the force by 0.01.
    if (shiftHeld && !altHeld && !ctrlHeld) {
        radius = std::max(0.5f, radius + a / 800000.0f);
    } else if (altHeld && !shiftHeld && !ctrlHeld) {
        strength = std::clamp(strength + a / 8000000.0f, 0.0f, 1.0f);
    } else if (ctrlHeld && !shiftHeld && !altHeld) {
        force = std::clamp(force + a / 1600000.0f, 0.0f, 10.0f);
    } else {
        return TulvedEditorBase::wheel(delta);
    }
    // Sent after the value has changed, so a listener reads the new setting.
    EventManager::instance().sendKey(Symbol("Tulvared_ForceParametersChanged"), nullptr);
    return true;
}

bool ForceGridEditor::keyDown(u32 key, bool alt, bool ctrl, bool shift) {
    if (TulvedEditorBase::keyDown(key, alt, ctrl, shift)) return true;
    // Checked before the letters, so Ctrl combinations and keys pressed while the GUI is busy
    // never switch a brush.
    if (guiBusy() || ctrlHeld) return false;
    ForceGrid* g = grid();
    if (!g) return false;
    switch (key) {
    case Key::A:
        // With Shift the whole grid is smoothed once, at the key press; without it the key only
        // selects the brush for the next stroke.
        if (shiftHeld) smoothGrid(radius, strength);
        else holdA = true;
        return true;
    case Key::F:
        holdF = true;
        return true;
    case Key::M:
        g->clearBlockedCells();
        return true;
    case Key::N:
        holdN = true;
        return true;
    case Key::U:
        holdU = true;
        return true;
    case Key::X:
        // Strength 1 and radius 1000 clear cells up to 1000 columns and rows from the one at the
        // world origin, whatever the current brush settings are.
        if (shiftHeld) eraseBrush(V2f(0.0f, 0.0f), 1000.0f, 1.0f);
        else holdX = true;
        return true;
    default:
        return false;
    }
}

bool ForceGridEditor::keyUp(u32 key, bool alt, bool ctrl, bool shift) {
    if (TulvedEditorBase::keyUp(key, alt, ctrl, shift)) return true;
    if (guiBusy() || ctrlHeld) return false;
    switch (key) {
    case Key::A:
        holdA = false;
        return true;
    case Key::F:
        holdF = false;
        return true;
    case Key::N:
        holdN = false;
        return true;
    case Key::U:
        holdU = false;
        return true;
    case Key::X:
        holdX = false;
        return true;
    default:
        return false;
    }
}

// ---- Drawing ----------------------------------------------------------------------

void ForceGridEditor::draw() {
    ForceGrid* g = grid();
    if (!g || g->cells.size() < static_cast<std::size_t>(g->columns) * g->rows) return;
    // Limits the work to the cells the camera sees. The end row and column are exclusive, and the
    // range must lie inside the grid because the loops index the cells without another check.
    const ForceGrid::CellRange range = g->cameraCellRange(RenderManager::instance().directorsCamera());
    const V2f o = origin(*g);
    const f32 size = g->cellSize;
    const V2f low = o + V2f(static_cast<f32>(range.firstColumn), static_cast<f32>(range.firstRow)) * size;
    const V2f high = o + V2f(static_cast<f32>(range.endColumn), static_cast<f32>(range.endRow)) * size;
    // Darkens the area first so that the force lines drawn afterwards stand out.
    drawRect(low, high, color4f(0.0f, 0.0f, 0.0f, 0.5f));
    // The engine's identity: a glm matrix made from 1 would put every line
    // and square of the cells onto the line y = 0.
    const M23f identity = MathUtils::m23Identity();
    for (u32 row = range.firstRow; row < range.endRow; ++row)
        for (u32 column = range.firstColumn; column < range.endColumn; ++column) {
            const ForceGrid::Cell& cell = g->cells[static_cast<std::size_t>(row) * g->columns + column];
            const V2f at = o + V2f(static_cast<f32>(column), static_cast<f32>(row)) * size;
            // Normally half the force, so lengths can be compared; while N is held every non-zero
            // force is 3 units long, which makes weak directions readable.
            const V2f v = holdN ? forceEdNormalised(cell.staticForce) * 3.0f : cell.staticForce / 2.0f;
            // Red follows the vertical part and blue the horizontal one. A force of (2, 0) gives v
            // = (1, 0) and the colour (0.5, 0.5, 0.75).
            const color4f base(0.5f + 0.25f * v.y, 0.5f, 0.5f + 0.25f * v.x, 1.0f);
            const V2f line[2] = {at, at + v};
            // The line fades from the cell towards its tip, which shows the direction without an
            // arrowhead.
            const color4f colours[2] = {base, color4f(base.r, base.g, base.b, 0.1f)};
            drawColoredPrimitive(line, colours, 2, identity, GL_LINES, V2f(0.0f, 0.0f));
            const V2f second[2] = {at, at + cell.dynamicForce / 2.0f};
            const color4f reds[2] = {color4f(1.0f, 0.0f, 0.0f, 1.0f), color4f(1.0f, 0.0f, 0.0f, 0.1f)};
            drawColoredPrimitive(second, reds, 2, identity, GL_LINES, V2f(0.0f, 0.0f));
            // Cells with practically no static force get no square, so painted areas can be told
            // from empty ones.
            if (cell.staticMagnitude > 1e-6f) {
                const V2f half(size * 0.5f, size * 0.5f);
                drawBox(at - half, at + half, identity, color4f(base.r, base.g, base.b, 0.1f), false, forceEdLayer,
                        forceEdDepth);
            }
        }
    // The radius is counted in cells, so it is multiplied by the cell size to get world units.
    drawCircle(previousWorld, color4f(1.0f, 0.0f, 0.8f, 1.0f), false, V2f(0.0f, 0.0f), forceEdLayer, radius * size,
               forceEdDepth);
    if (Node* node = g->getNode()) {
        const Rect2f b = node->getWorldBounds();
        drawRect(V2f(b.minX, b.minY), V2f(b.maxX, b.maxY), color4f(0.8f, 0.8f, 0.2f, 0.6f));
    }
}

} // namespace TUL
