/*
 * Pressing button 0 while the game is not paused starts dragging the dynamic body under the
 * pointer, which a Box2D area query around that point finds.
 */
#include "ui/tulved/GraphicalEditor.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "core/Tulvar.h"

namespace TUL {

namespace {

// The first dynamic body whose fixture holds the point (Box2D units).
class GraphicalEditorBodyQuery : public b2QueryCallback {
public:
    explicit GraphicalEditorBodyQuery(const b2Vec2& at) : point(at) {}
    bool ReportFixture(b2Fixture* fixture) override {
        b2Body* body = fixture->GetBody();
        // Returning true continues the query. QueryAABB only compares bounding boxes, so TestPoint
        // must confirm the real shape.
        if (fixture->IsSensor() || body->GetType() != b2_dynamicBody || !fixture->TestPoint(point)) return true;
        found = reinterpret_cast<Box2dBody*>(body->GetUserData().pointer);
        // A body with a zero user pointer leaves found null, so the search goes on.
        return found == nullptr;
    }
    b2Vec2 point;
    Box2dBody* found = nullptr;
};

} // namespace

bool GraphicalEditor::mousePressed(i32 x, i32 y, u32 button) {
    TulvedEditorBase::mousePressed(x, y, button);
    if (button != 0 || Tulvar::instance().isPaused()) return false;
    b2World* world = Box2dManager::world();
    if (!world) return false;
    const b2Vec2 point = Box2dManager::toPhysics(currentWorld);
    GraphicalEditorBodyQuery query(point);
    b2AABB box;
    // The query needs an area, so the point becomes a box 0.002 units wide.
    box.lowerBound = point - b2Vec2(0.001f, 0.001f);
    box.upperBound = point + b2Vec2(0.001f, 0.001f);
    world->QueryAABB(&query, box);
    if (query.found) beginBodyDrag(query.found);
    return false;
}

} // namespace TUL
