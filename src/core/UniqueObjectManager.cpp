/*
 * Keeps, in two maps, the identities of unique objects that were consumed or stored in containers,
 * plus one checkpoint identity, and moves them to and from an XML file. Overloads that take an
 * object reduce it to its identity, so the records hold symbols and do not depend on the object
 * staying alive. Queries search with find and leave the maps unchanged, while recording and
 * registering create entries on demand. A container has to be registered for a template before it
 * accepts objects of that template, and loading replays this same order. save and load mirror each
 * other, so element and attribute names have to match in both.
 */
#include "core/UniqueObjectManager.h"

#include <cstdio>
#include <cstring>
#include <tinyxml.h>

#include "componentsystem/ComponentManager.h"
#include "components/logic/UniqueObject.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/XmlUtils.h"

namespace TUL {
namespace {

// A missing attribute and an empty one both give the empty symbol, so identities written with
// empty parts read back equal.
FixedSymbol uniqueObjectManagerAttributeSymbol(const TiXmlElement* element, const char* name) {
    const char* text = element->Attribute(name);
    return text && *text ? FixedSymbol(text) : FixedSymbol();
}

UniqueObjectIdentity readIdentity(const TiXmlElement* element) {
    UniqueObjectIdentity identity;
    identity.levelName = uniqueObjectManagerAttributeSymbol(element, "levelName");
    identity.path = uniqueObjectManagerAttributeSymbol(element, "path");
    identity.templateName = uniqueObjectManagerAttributeSymbol(element, "templateName");
    return identity;
}

// The caller owns the returned element. save passes each one to LinkEndChild, after which the tree
// deletes it.
TiXmlElement* identityElement(const char* name, const UniqueObjectIdentity& identity) {
    auto* element = new TiXmlElement(name);
    element->SetAttribute("levelName", identity.levelName.c_str());
    element->SetAttribute("path", identity.path.c_str());
    element->SetAttribute("templateName", identity.templateName.c_str());
    return element;
}

// The fixed symbol of a template name; false for a name no fixed symbol
// has (nothing can be recorded under it). No text is the empty name.
bool knownName(const char* text, FixedSymbol& out) {
    out = FixedSymbol::find(text);
    // An empty find result is ambiguous, so the text decides. Null or "" is the valid empty name
    // and gives true; "shard" with no fixed symbol also leaves out empty but gives false, which
    // keeps callers from reading the empty name's list by mistake.
    return !out.empty() || !text || !*text;
}

bool uniqueObjectManagerContains(const UniqueObjectManager::IdentityList& list, const UniqueObjectIdentity& identity) {
    for (const UniqueObjectIdentity& entry : list)
        if (entry == identity)
            return true;
    return false;
}

} // namespace

// Null and "" both return the start value 2166136261. For "a" the multiplication wraps to
// 0x050C5D1F, and the exclusive-or with 0x61 gives 0x050C5D7E.
u32 fnv1Hash(const char* text) {
    u32 hash = 2166136261u;
    // Bytes are read as unsigned because a signed char above 127 would be sign-extended and flip
    // the upper 24 bits of the hash.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
        hash *= 16777619u;
        hash ^= *p;
    }
    return hash;
}

std::string UniqueObjectIdentity::text() const {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s*%s*%s", levelName.c_str(), path.c_str(), templateName.c_str());
    return buffer;
}

u32 UniqueObjectIdentity::hash() const { return fnv1Hash(text().c_str()); }

bool UniqueObjectIdentityOrder::operator()(const UniqueObjectIdentity& a, const UniqueObjectIdentity& b) const {
    // Both hashes are rebuilt from formatted text at each comparison, so a lookup in the container
    // map formats several strings. As text and not pointers is hashed, the key order is the same
    // from one run to the next.
    const u32 ha = a.hash();
    const u32 hb = b.hash();
    if (ha != hb)
        return ha < hb;
    // Equal hashes are not proof of equal identities: two containers must
    // never share their contents.
    if (const int c = std::strcmp(a.levelName.c_str(), b.levelName.c_str()))
        return c < 0;
    // The parts are compared separately because the joined text can be ambiguous: level "a*b" with
    // path "c" and level "a" with path "b*c" both start "a*b*c". It also separates identities that
    // differ only beyond the point where text() is cut.
    if (const int c = std::strcmp(a.path.c_str(), b.path.c_str()))
        return c < 0;
    // Identical identities reach this line and give false in both directions, which is how the map
    // recognises an existing key.
    return std::strcmp(a.templateName.c_str(), b.templateName.c_str()) < 0;
}

UniqueObjectManager& UniqueObjectManager::instance() {
    // The manager is allocated on the first call and not deleted, so it stays usable during static
    // destruction.
    static UniqueObjectManager* manager = new UniqueObjectManager();
    return *manager;
}

void UniqueObjectManager::consume(const UniqueObject* object) {
    if (object)
        consume(object->identity());
}

void UniqueObjectManager::consume(const UniqueObjectIdentity& identity) {
    // The first consumed identity of a template creates its list here.
    IdentityList& list = consumed[identity.templateName];
    list.push_back(identity);
    // The listeners get the record's own copy, which stays while they run.
    UniqueObjectIdentity sent = identity;
    // The record is already in place, so a listener asking isConsumed gets true. The pointer
    // refers to a local, so a listener that needs the identity later must copy it. Nothing here
    // uses the list after the send, so listeners may change the records.
    EventManager::instance().sendKey(Symbol("consumedUniqueObject"), &sent);
}

bool UniqueObjectManager::isConsumed(const UniqueObjectIdentity& identity) const {
    const auto found = consumed.find(identity.templateName);
    // Only the list of the identity's own template is searched, one entry after another.
    return found != consumed.end() && uniqueObjectManagerContains(found->second, identity);
}

bool UniqueObjectManager::isConsumed(const UniqueObject* object) const {
    return object && isConsumed(object->identity());
}

bool UniqueObjectManager::isPathConsumed(Symbol path, Symbol templateName) const {
    FixedSymbol name;
    if (!knownName(templateName.get(), name))
        return false;
    const auto found = consumed.find(name);
    if (found == consumed.end())
        return false;
    for (const UniqueObjectIdentity& entry : found->second)
        if (Symbol(entry.path) == path)
            return true;
    return false;
}

u32 UniqueObjectManager::getConsumedCount(const char* templateName) const {
    FixedSymbol name;
    if (!knownName(templateName, name))
        return 0;
    const auto found = consumed.find(name);
    return found == consumed.end() ? 0u : static_cast<u32>(found->second.size());
}

UniqueObjectIdentity UniqueObjectManager::popConsumed(const char* templateName) {
    FixedSymbol name;
    const auto found = knownName(templateName, name) ? consumed.find(name) : consumed.end();
    // Earlier pops can leave an empty list behind, and back() on an empty vector is undefined.
    // With A then B consumed, three calls give B, A and the null identity; the template's entry
    // remains with count 0.
    if (found == consumed.end() || found->second.empty())
        return UniqueObjectIdentity();
    // Copied before pop_back, which destroys the element.
    const UniqueObjectIdentity last = found->second.back();
    found->second.pop_back();
    return last;
}

void UniqueObjectManager::registerContainer(const char* templateName, const UniqueObject* container) {
    if (container)
        registerContainer(templateName, container->identity());
}

void UniqueObjectManager::registerContainer(const char* templateName, const UniqueObjectIdentity& container) {
    // Indexing adds the container if it is new.
    TemplateLists& lists = stored[container];
    // Unlike the lookups, which only find symbols, registering constructs one, so a template name
    // can be registered before any object uses it. Null or "" registers the empty name.
    const FixedSymbol name = templateName && *templateName ? FixedSymbol(templateName) : FixedSymbol();
    // The bare index is the whole effect: it inserts an empty list or leaves the present one
    // alone.
    lists[name];
}

void UniqueObjectManager::storeInContainer(const UniqueObjectIdentity& container, const UniqueObjectIdentity& object) {
    const auto found = stored.find(container);
    if (found == stored.end())
        return;
    // The object's own template picks the list. A container registered only for "shard" drops a
    // "coin" without a message.
    const auto list = found->second.find(object.templateName);
    if (list == found->second.end())
        return;
    // Duplicates are not filtered, so storing one identity twice raises the count by 2.
    list->second.push_back(object);
}

u32 UniqueObjectManager::getStoredCount(const char* templateName, const UniqueObjectIdentity& container) const {
    const auto found = stored.find(container);
    if (found == stored.end())
        return 0;
    FixedSymbol name;
    if (!knownName(templateName, name))
        return 0;
    const auto list = found->second.find(name);
    return list == found->second.end() ? 0u : static_cast<u32>(list->second.size());
}

bool UniqueObjectManager::isStored(const UniqueObject* object) const { return object && isStored(object->identity()); }

bool UniqueObjectManager::isStored(const UniqueObjectIdentity& identity) const {
    // The container is unknown here, so the search walks the lists of all containers.
    for (const auto& [container, lists] : stored)
        for (const auto& [name, list] : lists)
            if (uniqueObjectManagerContains(list, identity))
                return true;
    return false;
}

void UniqueObjectManager::clearContainer(const UniqueObjectIdentity& container) {
    const auto found = stored.find(container);
    // Only the inner map is emptied. The key remains, so save still writes the container element.
    if (found != stored.end())
        found->second.clear();
}

Node* UniqueObjectManager::findUniqueObject(Symbol levelName, Symbol path) const {
    const u32 typeId = UniqueObject::s_componentType.id;
    if (typeId == ComponentType::noId)
        return nullptr;
    std::vector<Component*> components;
    ComponentManager::getComponents(components, typeId);
    for (Component* component : components) {
        // The cast relies on getComponents having been asked for this one type id.
        const auto* object = static_cast<const UniqueObject*>(component);
        if (Symbol(object->originalPath) != path)
            continue;
        if (!levelName.empty() && Symbol(object->originalLevel) != levelName)
            continue;
        return object->getNode();
    }
    return nullptr;
}

void UniqueObjectManager::clear() {
    consumed.clear();
    stored.clear();
    checkpoint = UniqueObjectIdentity();
}

void UniqueObjectManager::reset() {
    clear();
    const std::string path = filePath();
    if (!path.empty())
        System::deleteFile(path.c_str());
}

std::string UniqueObjectManager::filePath() {
    const std::string prefix = SavegameManager::instance().getUserFilePrefix();
    // Without this test an empty prefix would yield the bare name "uo.xml", and callers could not
    // tell that no package is active.
    return prefix.empty() ? std::string() : prefix + "uo.xml";
}

bool UniqueObjectManager::save() const {
    const std::string path = filePath();
    if (path.empty()) {
        TUL_LOG_ERROR("no active package: the unique-object records are not saved");
        return false;
    }
    TiXmlDocument document(path.c_str());
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    // The path alone decides whether a checkpoint counts as set.
    if (!checkpoint.path.empty())
        root->LinkEndChild(identityElement("checkpoint", checkpoint));
    // Empty sections are left out; load treats an absent section as no records.
    if (!consumed.empty()) {
        auto* consumedElement = new TiXmlElement("consumedUO");
        root->LinkEndChild(consumedElement);
        for (const auto& [name, list] : consumed) {
            auto* templateElement = new TiXmlElement("template");
            // The attribute is "name" here but "templateName" in the stored section. load reads
            // each under its own name, so renaming one side alone would put the lists under the
            // empty name.
            templateElement->SetAttribute("name", name.c_str());
            consumedElement->LinkEndChild(templateElement);
            for (const UniqueObjectIdentity& identity : list)
                templateElement->LinkEndChild(identityElement("uo", identity));
        }
    }
    if (!stored.empty()) {
        auto* storedElement = new TiXmlElement("storedUO");
        root->LinkEndChild(storedElement);
        for (const auto& [container, lists] : stored) {
            TiXmlElement* containerElement = identityElement("container", container);
            storedElement->LinkEndChild(containerElement);
            for (const auto& [name, list] : lists) {
                auto* templateElement = new TiXmlElement("template");
                templateElement->SetAttribute("templateName", name.c_str());
                containerElement->LinkEndChild(templateElement);
                for (const UniqueObjectIdentity& identity : list)
                    templateElement->LinkEndChild(identityElement("uo", identity));
            }
        }
    }
    return XmlUtils::saveDocument(&document);
}

void UniqueObjectManager::load() {
    // Clearing comes first, so each early return below leaves empty records and not those of the
    // previous package.
    clear();
    const std::string path = filePath();
    if (path.empty())
        return;
    TiXmlDocument document;
    switch (XmlUtils::loadPlayerFile(&document, path.c_str())) {
    case XmlUtils::LoadResult::Loaded:
        break;
    case XmlUtils::LoadResult::Missing:
        TUL_LOG("skipping missing file '%s'", path.c_str());
        if (!XmlUtils::createEmptyDocument(path.c_str()))
            TUL_LOG_ERROR("the unique-object records '%s' could not be created", path.c_str());
        return;
    case XmlUtils::LoadResult::Damaged:
        SavegameManager::keepDamagedFile(path, "unique-object records");
        return;
    case XmlUtils::LoadResult::Unreadable:
        // Logged; the file stays, and no save replaces it.
        return;
    }
    const TiXmlElement* first = document.FirstChildElement();
    if (!first)
        return;
    if (const TiXmlElement* element = first->FirstChildElement("checkpoint"))
        checkpoint = readIdentity(element);
    if (const TiXmlElement* consumedElement = first->FirstChildElement("consumedUO")) {
        for (const TiXmlElement* templateElement = consumedElement->FirstChildElement("template"); templateElement;
             templateElement = templateElement->NextSiblingElement()) {
            // Lists are filled directly instead of through consume, so loading sends no events.
            // Indexing also restores a template whose list was saved empty.
            IdentityList& list = consumed[uniqueObjectManagerAttributeSymbol(templateElement, "name")];
            for (const TiXmlElement* uo = templateElement->FirstChildElement("uo"); uo; uo = uo->NextSiblingElement())
                list.push_back(readIdentity(uo));
        }
    }
    if (const TiXmlElement* storedElement = first->FirstChildElement("storedUO")) {
        for (const TiXmlElement* containerElement = storedElement->FirstChildElement("container"); containerElement;
             containerElement = containerElement->NextSiblingElement()) {
            const UniqueObjectIdentity container = readIdentity(containerElement);
            // Restores a container saved without templates, such as a cleared one, for which the
            // loop below does nothing.
            stored[container];
            for (const TiXmlElement* templateElement = containerElement->FirstChildElement("template");
                 templateElement; templateElement = templateElement->NextSiblingElement()) {
                const char* name = templateElement->Attribute("templateName");
                // Has to precede the storeInContainer calls, which drop objects whose template
                // list is not registered yet.
                registerContainer(name, container);
                for (const TiXmlElement* uo = templateElement->FirstChildElement("uo"); uo;
                     uo = uo->NextSiblingElement())
                    storeInContainer(container, readIdentity(uo));
            }
        }
    }
}

} // namespace TUL
