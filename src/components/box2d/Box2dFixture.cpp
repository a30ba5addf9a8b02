#include "components/box2d/Box2dFixture.h"

#include <cstdio>
#include <box2d/box2d.h>
#include "components/box2d/Box2dAdapter.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Box2dFixture, UpdatePhase::None)

void Box2dFixture::registerProperties() {}

void Box2dFixture::release() {
    // Destroy from a copy: the adapter may tell this component of each one.
    const std::vector<b2Fixture*> live = m_fixtures;
    m_fixtures.clear();
    for (b2Fixture* fixture : live)
        Box2dAdapter::destroyFixture(fixture);
    m_beginContactEvent = Symbol();
    m_endContactEvent = Symbol();
    Component::release();
}

Box2dBody* Box2dFixture::body() const { return m_node ? m_node->getComponent<Box2dBody>() : nullptr; }

b2FixtureDef Box2dFixture::makeDef(f32 density) const {
    b2FixtureDef def;
    def.density = density;
    def.filter.categoryBits = m_filter.categoryBits;
    def.filter.maskBits = m_filter.maskBits;
    def.filter.groupIndex = m_filter.groupIndex;
    return def;
}

bool Box2dFixture::addPolygon(const std::vector<V2f>& points, f32 density) {
    Box2dBody* owner = body();
    if (!owner) return false;
    std::vector<b2Vec2> converted;
    converted.reserve(points.size());
    for (const V2f& p : points)
        converted.push_back(Box2dManager::toPhysics(p));
    return Box2dAdapter::createPolygonFixture(this, owner, converted.data(), static_cast<i32>(converted.size()),
                                              makeDef(density));
}

bool Box2dFixture::addBox(V2f halfSize, f32 density) {
    return addPolygon({V2f(-halfSize.x, -halfSize.y), V2f(halfSize.x, -halfSize.y), V2f(halfSize.x, halfSize.y),
                       V2f(-halfSize.x, halfSize.y)},
                      density);
}

bool Box2dFixture::addCircle(V2f center, f32 radius, f32 density) {
    Box2dBody* owner = body();
    if (!owner) return false;
    b2CircleShape shape;
    shape.m_p = Box2dManager::toPhysics(center);
    shape.m_radius = radius * Box2dManager::physicsScale();
    Box2dAdapter::createCircleFixture(this, owner, shape, makeDef(density));
    return true;
}

void Box2dFixture::forgetFixture(b2Fixture* fixture) {
    for (auto it = m_fixtures.rbegin(); it != m_fixtures.rend(); ++it) {
        if (*it == fixture) {
            m_fixtures.erase(std::next(it).base());
            return;
        }
    }
}

void Box2dFixture::setFilter(const CollisionFilter& filter) {
    m_filter = filter;
    b2Filter words;
    words.categoryBits = filter.categoryBits;
    words.maskBits = filter.maskBits;
    words.groupIndex = filter.groupIndex;
    // SetFilterData has Box2D ask the contact filter again for every contact
    // of the fixture, which also covers a changed notExcluded word.
    for (b2Fixture* fixture : m_fixtures)
        fixture->SetFilterData(words);
}

void Box2dFixture::setGroupIndex(i16 group) {
    CollisionFilter changed = m_filter;
    changed.groupIndex = group;
    setFilter(changed);
}

Symbol Box2dFixture::contactEvent(bool on, const char* name) const {
    if (!on || !m_node) return Symbol();
    std::string path = name;
    if (!m_name.empty()) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "%s_%s", m_name.c_str(), name);
        path = buffer;
    }
    const Symbol key = EventManager::eventKey(m_node, path.c_str());
    EventManager::instance().getEvent(key);
    return key;
}

void Box2dFixture::setUseBeginContactEvent(bool on) { m_beginContactEvent = contactEvent(on, "onBeginContact"); }
void Box2dFixture::setUseEndContactEvent(bool on) { m_endContactEvent = contactEvent(on, "onEndContact"); }

} // namespace TUL
