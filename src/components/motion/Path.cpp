#include "components/motion/Path.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "utils/MathUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Path, UpdatePhase::None)

void Path::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new Property<Def, V2fArray>(ValueType::V2fList, "Path::Def", "points", "", true, &Def::points, {}));
    pm.registerProperty(
        new Property<Path, V2fArray>(ValueType::V2fList, "Path", "points", "", true, &Path::points, {}));
}

void Path::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Spatial2d::readDef(def, false);
    points = static_cast<const Def*>(def)->points;
    if (reinit)
        onInitStage(nullptr, 1);
}

void Path::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Spatial2d::writeDef(def);
    static_cast<Def*>(def)->points = points;
}

Component::Def* Path::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Path::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

V2f Path::bake(Node* context) {
    if (!m_node)
        return V2f(0.0f, 0.0f);
    M33f transform = MathUtils::m33FromM23(m_node->worldTransform());
    if (context)
        transform = context->getInverseWorldTransform() * transform;
    const M23f m = MathUtils::m23FromM33(transform);
    for (V2f& p : points)
        p = MathUtils::m23Apply(m, p);

    V2f centre(0.0f, 0.0f);
    if (!points.empty()) {
        V2f low = points.front();
        V2f high = points.front();
        for (const V2f& p : points) {
            low = V2f(std::min(low.x, p.x), std::min(low.y, p.y));
            high = V2f(std::max(high.x, p.x), std::max(high.y, p.y));
        }
        setSize(high - low);
        centre = (low + high) * 0.5f;
        for (V2f& p : points)
            p -= centre;
    }
    if (auto* own = static_cast<Def*>(ownDef())) {
        own->points = points;
        if (const PropertyBase* property = PropertyManager::instance().findProperty("Path::Def", "points"))
            TemplateManager::instance().setOverridden(this, property, true);
    }
    return centre;
}

} // namespace TUL
