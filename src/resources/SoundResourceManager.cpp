/*
 * Keeps sound definitions between reading and saving a resource file. Each definition holds the
 * file name twice: resolved in path, for use at run time, and as written among the attributes, for
 * saving. reload replaces both together so that they keep describing the same file.
 */
#include "resources/SoundResourceManager.h"

#include <cstring>
#include <memory>
#include <tinyxml.h>
#include "resources/ResourcePaths.h"

namespace TUL {

SoundResourceManager& SoundResourceManager::instance() {
    static SoundResourceManager manager;
    return manager;
}

SoundResource* SoundResourceManager::create(FixedSymbol name, const SoundResource::Def& definition) {
    return add(name, std::make_unique<SoundResource>(definition));
}

// Changes the existing object in place, so pointers to the sound stay valid. A name that isn't
// loaded is ignored.
void SoundResourceManager::reload(FixedSymbol name, const SoundResource::Def& definition) {
    SoundResource* sound = find(name);
    if (!sound)
        return;
    // The scope was copied by the refresh already; the rest follows the
    // file as it now reads.
    SoundResource::Def* own = sound->definition();
    own->path = definition.path;
    own->attributes = definition.attributes;
}

// With filename="hit.ogg" the attributes keep "hit.ogg", while path becomes "pkg/sounds/hit.ogg"
// if that exists in the package. The caller owns the result.
SoundResource::Def* SoundResourceManager::parseDefinition(const TiXmlElement& element, const char* packageFolder,
                                                          const char* baseFolder) {
    auto* definition = new SoundResource::Def;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        if (std::strcmp(attribute->Name(), "name") == 0)
            continue;
        definition->attributes.emplace_back(attribute->Name(), attribute->Value());
    }
    if (const char* file = element.Attribute("filename"))
        definition->path = ResourcePaths::resolve(packageFolder, baseFolder, file);
    return definition;
}

// The resolved path is never written, so saved files don't pick up folders of this machine.
void SoundResourceManager::saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const {
    for (SoundResource* sound : resourcesOfScope(scope)) {
        auto* element = new TiXmlElement("sound");
        element->SetAttribute("name", sound->name().c_str());
        for (const auto& [attribute, text] : sound->definition()->attributes)
            element->SetAttribute(attribute.c_str(), text.c_str());
        // LinkEndChild hands the element itself to the parent, which deletes it later; it must be
        // on the heap and not be freed here.
        parent.LinkEndChild(element);
    }
}

} // namespace TUL
