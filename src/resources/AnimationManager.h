#pragma once
// The animations by name: top-level animations of the resource files and
// the entries of bundles, each entry registered under its composed name
// "<bundle>[.<node>][.<animator>].<last state>.<state>.<type>".
//
// A bundle's file is "animations/<bundle>.xml" in the active package, else
// in the game data. Loading never writes: a missing bundle file is an empty
// bundle in memory, a bundle text that is not one plain file name is
// refused, and a file that exists but can't be read is never written over.
#include <string>
#include "resources/Animation.h"
#include "resources/ResourceManager.h"

class TiXmlElement;
class TiXmlNode;

namespace TUL {

class AnimationManager : public ResourceManager<Animation> {
public:
    static AnimationManager& instance();

    // Start-up: the default name and the manager's properties ("reload",
    // "torqueDampingFactor").
    void init();

    Animation* create(FixedSymbol name, const Animation::Definition& definition) override;
    // The animation is replaced: holders look the name up again.
    void reload(FixedSymbol name, const Animation::Definition& definition) override;
    // A bundle takes its entries with it.
    ResourceMap::iterator unload(FixedSymbol name) override;
    // Reads the level's animation definitions again and refreshes this
    // manager alone.
    void reload();

    // A persistent entry of the bundle, registered under its entry name;
    // null when that name is taken (the first entry keeps it). The caller
    // files it in the bundle's entries.
    Animation* createBundleEntry(Animation& bundle, const Animation::Definition& definition);
    static std::string entryName(const Animation& bundle, const Animation::Definition& entry);

    // A definition from an "animation" element (of a resource or a bundle file).
    static Animation::Definition* parseDefinition(const TiXmlElement& element);
    // The "animation" elements of one scope, and their bundle files. False
    // when a bundle was not written: refused (a name that is no plain file
    // name, a file that could not be read when it loaded) or failed; the
    // open file group is failed with what and why, so the save fails whole.
    bool saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const;
    // The attributes and keyframes of an animation, only where they differ
    // from the defaults.
    static void writeAnimation(TiXmlElement& element, const Animation& animation);

    static f32 torqueDampingFactor();
    static void setTorqueDampingFactor(f32 value);

    // Where bundle files are read from (the package's, then the game data's
    // "animations/" folder) and written to (the package's), as the scene load
    // names them. Folders end with '/'.
    void setBundleFolders(const std::string& packageFolder, const std::string& dataFolder);
    std::string bundleReadPath(FixedSymbol bundle) const;
    std::string bundleWritePath(FixedSymbol bundle) const;

private:
    AnimationManager();
    void loadBundle(Animation& bundle, const Animation::Definition& definition);
    bool writeBundle(const Animation& bundle) const;

    std::string packageFolder;
    std::string dataFolder;
};

} // namespace TUL
