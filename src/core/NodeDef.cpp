/*
 * Copies a node definition's values along with a clone of its XML element, and frees definitions
 * singly or as a whole tree.
 */
#include <tinyxml.h>
#include <vector>
#include "core/Node.h"
#include "core/TemplateManager.h"

namespace TUL {

// Needs verbatim to start as null, since the assignment deletes it before cloning.
Node::Def::Def(const Def& other) { *this = other; }

Node::Def& Node::Def::operator=(const Def& other) {
    // Otherwise self-assignment would free verbatim and then clone the freed element.
    if (this == &other)
        return *this;
    // children and components are not copied: deleteRecursive on both definitions would free them
    // twice.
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
    // Emptied before anything is deleted, so nothing reached while deleting
    // sees a list holding freed definitions.
    std::vector<Def*> ownChildren;
    ownChildren.swap(children);
    std::vector<Component::Def*> ownComponents;
    ownComponents.swap(components);
    for (Def* child : ownChildren)
        if (child)
            child->deleteRecursive();
    for (Component::Def* component : ownComponents)
        delete component;
    // Needs a definition made with new; the caller must not touch it afterwards.
    delete this;
}

} // namespace TUL
