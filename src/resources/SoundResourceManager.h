#pragma once
// The sound definitions of a level's resource files, kept by name until the
// sound manager plays them: each "sound" element becomes a definition that
// holds the element's attributes as they were written (with the file path
// resolved below the "sounds/" folders), and saving writes the element back
// as it came. A resource file the editor saves thus keeps its sounds.
//
// Nothing is loaded or played here; a sound resource is its definition.
#include <string>
#include <utility>
#include <vector>
#include "resources/Resource.h"
#include "resources/ResourceManager.h"

class TiXmlElement;
class TiXmlNode;

namespace TUL {

class SoundResource : public Resource {
public:
    struct Def : Resource::Definition {
        // The "filename" below the package's "sounds/" folder when it is
        // there, else below the game data's; empty without a file name (or
        // for one that would leave those folders).
        FixedSymbol path;
        // Every attribute but "name", in the element's order, text as read.
        std::vector<std::pair<std::string, std::string>> attributes;
    };
    using Definition = Def;

    explicit SoundResource(const Def& definition) : own(definition) {}

    Def* definition() override { return &own; }

private:
    Def own;
};

class SoundResourceManager : public ResourceManager<SoundResource> {
public:
    static SoundResourceManager& instance();

    SoundResource* create(FixedSymbol name, const SoundResource::Def& definition) override;
    // A sound defined again keeps what the new definition says.
    void reload(FixedSymbol name, const SoundResource::Def& definition) override;

    // A definition from a "sound" element; the folders end with "sounds/".
    static SoundResource::Def* parseDefinition(const TiXmlElement& element, const char* packageFolder,
                                               const char* baseFolder);
    // One "sound" element per loaded sound of the scope, in name order: its
    // "name", then the attributes it was defined with.
    void saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const;

private:
    SoundResourceManager() = default;
};

} // namespace TUL
