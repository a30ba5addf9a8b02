#include <tinyxml.h>
#include "core/Node.h"
#include "core/TemplateManager.h"

namespace TUL {

Node::Def::Def(const Def& other) { *this = other; }

Node::Def& Node::Def::operator=(const Def& other) {
    if (this == &other)
        return *this;
    name = other.name;
    position = other.position;
    pivot = other.pivot;
    scale = other.scale;
    shear = other.shear;
    rotation = other.rotation;
    useParentTransform = other.useParentTransform;
    active = other.active;
    persistent = other.persistent;
    transcending = other.transcending;
    deleted = other.deleted;
    dynamic = other.dynamic;
    blendable = other.blendable;
    layer = other.layer;
    scope = other.scope;
    delete verbatim;
    verbatim = other.verbatim ? static_cast<TiXmlElement*>(other.verbatim->Clone()) : nullptr;
    return *this;
}

Node::Def::~Def() {
    delete verbatim;
    TemplateManager::instance().removeInstance(this);
}

void Node::Def::deleteRecursive() {
    while (!children.empty()) {
        Def* child = children.front();
        children.erase(children.begin());
        if (child)
            child->deleteRecursive();
    }
    while (!components.empty()) {
        Component::Def* component = components.front();
        components.erase(components.begin());
        delete component;
    }
    delete this;
}

} // namespace TUL
