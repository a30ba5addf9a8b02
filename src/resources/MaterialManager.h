#pragma once
// The material manager: materials by name (falling back to
// "defaultMaterial"), each with an id whose index the renderer keeps in
// its sort key and resolves through the id table. The sort key has 11 bits
// for the index, so at most 2048 materials (instances included) live at
// once; a material past that is refused with the id pool's report.
#include <vector>
#include "memory/IdPool.h"
#include "resources/Material.h"
#include "resources/ResourceManager.h"

class TiXmlElement;
class TiXmlNode;

namespace TUL {

class MaterialManager : public ResourceManager<Material> {
public:
    static constexpr u32 idCapacity = 2048;

    static MaterialManager& instance();
    ~MaterialManager() override;

    // The refresh of every manager, which leaves instances to their owners;
    // then every material left whose shader the shader manager's refresh
    // (which runs first) unloaded takes its shader anew (Material::renewShader).
    void refresh() override;
    // Instances belong to the drawing components that made them.
    bool isOwnedCopy(const Material& material) const override { return material.isInstance(); }
    // Builds, numbers and registers the material; null when no id is left.
    Material* create(FixedSymbol name, const Material::Def& definition) override;
    // A material defined again is built anew, with a new id.
    void reload(FixedSymbol name, const Material::Def& definition) override;
    // Engine shutdown: every material goes, and the ids start again from
    // the first index and serial 1.
    void clear() override;
    // Frees the id and its table entry, then deletes the material.
    ResourceMap::iterator unload(FixedSymbol name) override;

    // A private copy of a loaded material under another name: the source's
    // render state and definition (without its scope: the instance belongs
    // to no resource file), the shader's own parameter values, a new id.
    // It lives until its owner unloads it: a refresh leaves it alone, and
    // unloading or replacing its source leaves it as it is. Null when the
    // source isn't loaded or no id is left.
    Material* createInstance(FixedSymbol sourceName, FixedSymbol instanceName);
    // Whether the handle names a live material. An index past the table is
    // reported as a fatal check and answered false.
    bool isValid(PoolHandle handle) const;
    // The material of an id index, or null.
    Material* byIndex(u32 index) const { return index < materials.size() ? materials[index] : nullptr; }

    static Material::Def* parseDefinition(const TiXmlElement& element);
    // The "material" elements of one scope's loaded materials, in name order.
    void saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const;

    // Appends the loaded materials' names in the manager's order.
    void appendNames(std::vector<Symbol>& out) const;

private:
    MaterialManager();
    // A fresh id and its table entry for the material; false when full.
    bool number(Material& material);

    IdPool idPool;
    std::vector<Material*> materials;
    u32 serial = 0;
};

} // namespace TUL
