/*
 * Keeps two records of the same materials in step: the inherited map by name, through which they
 * are deleted, and a table of plain pointers indexed by id. Building a material claims an id and
 * table slot first and enters the map last; unloading frees the slot before the map entry goes.
 * Refresh and shutdown both reach the unload defined here through the base class, so ids are
 * returned on those paths too. The rest turns XML attributes into definitions and writes
 * definitions back, working on the stored records and not on live render state.
 */
#include "resources/MaterialManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tinyxml.h>
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/ValueType.h"
#include "resources/ShaderManager.h"
#include "utils/StringConversions.h"

namespace TUL {

namespace {

// An enumeration's value by name, through the registered names of the
// code; a name the enumeration lacks gives 0.
u32 enumValue(u32 code, const char* name) {
    ValueType::EnumStorage value = 0;
    StringUtils::fromString(&value, code, name);
    return static_cast<u32>(value);
}

} // namespace

MaterialManager& MaterialManager::instance() {
    static MaterialManager manager;
    return manager;
}

// The table gets its full size here and isn't resized later, so an id index below idCapacity is a
// valid subscript.
MaterialManager::MaterialManager() : materials(idCapacity, nullptr) {
    ShaderManager::instance();
    m_defaultName = FixedSymbol("defaultMaterial");
    idPool.init(idCapacity);
}

MaterialManager::~MaterialManager() = default;

bool MaterialManager::number(Material& material) {
    const u32 index = idPool.fetchId();
    if (index == IdPool::invalidId) {
        return false;
    }
    // Counts up with each material numbered and skips 0 on wrapping: after 0xFFFFFFFF comes 1.
    serial = serial == 0xFFFFFFFFu ? 1 : serial + 1;
    material.setId(PoolHandle(static_cast<u16>(index), 0, serial));
    materials[index] = &material;
    return true;
}

Material* MaterialManager::create(FixedSymbol name, const Material::Def& definition) {
    // Tested before an id is claimed: add would delete a material whose name is taken, leaving its
    // id in use and its table entry dangling.
    if (find(name)) {
        return nullptr;
    }
    auto material = std::make_unique<Material>();
    if (!number(*material)) {
        TUL_LOG_ERROR("Material '%s' not created: all %u material ids are in use", name.c_str(), idCapacity);
        return nullptr;
    }
    material->setRenderState(definition);
    material->attachShader(definition.shader);
    // Needs the shader attached first, since the parameters are cloned from it. A text whose
    // uniform the shader lacks is skipped here but stays in the definition, so saving still writes
    // it.
    for (const auto& [uniform, text] : definition.parameters) {
        if (Shader::ParameterBase* parameter = material->parameter(uniform)) {
            parameter->fromString(text.c_str());
        }
    }
    material->setDefinition(definition);
    return add(name, std::move(material));
}

void MaterialManager::refresh() {
    ResourceManager<Material>::refresh();
    for (const auto& [name, material] : m_resources) {
        // Read before renewShader, which changes the attached name that the log reports.
        const FixedSymbol before = material->shaderName();
        if (material->renewShader()) {
            TUL_LOG("material %s: its shader %s was unloaded; it now draws with %s", name.c_str(), before.c_str(),
                    material->shaderName().empty() ? "no shader" : material->shaderName().c_str());
        }
    }
}

void MaterialManager::clear() {
    // Must come before the pool is reset, because each unload releases its id into that pool.
    unloadAll();
    idPool.init(idCapacity);
    serial = 0;
}

void MaterialManager::reload(FixedSymbol name, const Material::Def& definition) {
    // Has to go first, as create refuses a name that is loaded. The definition passed in must not
    // be the material's own, which is deleted here, and pointers to the old material end with it.
    // If create then fails, the name stays unloaded.
    unload(name);
    create(name, definition);
}

MaterialManager::ResourceMap::iterator MaterialManager::unload(FixedSymbol name) {
    auto found = m_resources.find(name);
    if (found == m_resources.end()) {
        return m_resources.end();
    }
    // The index is read while the material still exists. The slot is released only if it points to
    // this very material, so one that was never numbered can't free another's id.
    const u32 index = found->second->id().index();
    if (index < materials.size() && materials[index] == found->second) {
        materials[index] = nullptr;
        idPool.releaseId(index);
    }
    return ResourceManager<Material>::unload(name);
}

Material* MaterialManager::createInstance(FixedSymbol sourceName, FixedSymbol instanceName) {
    // No fallback to the default material here: an unknown source gives null, not a copy of the
    // default.
    Material* source = getUnchecked(sourceName);
    if (!source || find(instanceName)) {
        return nullptr;
    }
    auto material = std::make_unique<Material>();
    if (!number(*material)) {
        TUL_LOG_ERROR("Material instance '%s' not created: all %u material ids are in use", instanceName.c_str(),
                      idCapacity);
        return nullptr;
    }
    material->attachShader(source->shaderName());
    material->setRenderStateFrom(*source);
    material->setDefinition(*source->definition());
    // An instance lives only while its drawing component does: with no
    // scope it belongs to no resource file, so saving the source's scope
    // never writes it back as a material of its own.
    material->definition()->scope = FixedSymbol();
    // This is what makes isInstance true; without it the next refresh would unload the copy as a
    // name nobody defines.
    material->setSourceName(sourceName);
    return add(instanceName, std::move(material));
}

bool MaterialManager::isValid(PoolHandle handle) const {
    const u32 index = handle.index();
    if (index >= idCapacity) {
        TUL_FATAL("PoolHandle out of range, probably due to an uninitialised handle");
        return false;
    }
    const Material* material = materials[index];
    // The serial tells apart materials that held the same index in turn. If index 5 was serial 9
    // and is now serial 10, a handle kept from the first no longer matches.
    return material && material->id().serial() == handle.serial();
}

Material::Def* MaterialManager::parseDefinition(const TiXmlElement& element) {
    // The caller owns the returned record. Settings without an attribute keep the initial values
    // of Material::Def.
    auto* d = new Material::Def();
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* key = attribute->Name();
        const char* value = attribute->Value();
        if (std::strcmp(key, "name") == 0) {
            continue;
        } else if (std::strcmp(key, "shader") == 0) {
            d->shader = FixedSymbol(value);
        } else if (std::strcmp(key, "textureScale") == 0) {
            StringUtils::fromStringV2f(d->textureScale, value);
        } else if (std::strcmp(key, "enableBlending") == 0) {
            // Only the exact text "true" turns this on; "True" or "1" gives false.
            d->enableBlending = std::strcmp(value, "true") == 0;
        } else if (std::strcmp(key, "rtt") == 0) {
            d->rtt = std::strcmp(value, "true") == 0;
        } else if (std::strcmp(key, "srcBlendFactor") == 0) {
            d->srcBlendFactor = enumValue(ValueType::BlendFactor, value);
        } else if (std::strcmp(key, "dstBlendFactor") == 0) {
            d->dstBlendFactor = enumValue(ValueType::BlendFactor, value);
        } else if (std::strcmp(key, "wrapMode") == 0) {
            d->wrapMode = enumValue(ValueType::WrapMode, value);
        } else if (std::strcmp(key, "pointSize") == 0) {
            StringUtils::fromStringF32(d->pointSize, value);
        } else if (std::strcmp(key, "lineWidth") == 0) {
            StringUtils::fromStringF32(d->lineWidth, value);
        } else {
            // Whatever matches no setting above is taken as a uniform's text. Matching is
            // case-sensitive, so "wrapmode" would end up here as a parameter and leave wrapMode at
            // its default.
            d->parameters[FixedSymbol(key)] = value;
        }
    }
    return d;
}

void MaterialManager::saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const {
    // The definition's properties in their registered order, each only when
    // it differs from the default definition; then the parameter texts.
    std::vector<PropertyBase*> properties;
    PropertyManager::instance().getClassProperties(properties, FixedSymbol("Material::Def"));
    const Material::Def& defaults = Material::defaultDef();
    for (Material* material : resourcesOfScope(scope)) {
        const Material::Def& d = *material->definition();
        TiXmlElement element("material");
        element.SetAttribute("name", material->name().c_str());
        for (const PropertyBase* property : properties) {
            // A default setting can be left out because parsing starts from the defaults: a
            // lineWidth of 1 writes no attribute and reads back as 1.
            if (!property->serialisable || property->equals(&d, &defaults)) continue;
            std::string text;
            property->toText(&d, text);
            element.SetAttribute(property->name.c_str(), text.c_str());
        }
        std::vector<std::pair<std::string, std::string>> texts;
        for (const auto& [uniform, text] : d.parameters) texts.emplace_back(uniform.c_str(), text);
        // The parameter map is ordered by symbol identity, so sorting by text keeps the attribute
        // order the same from one run to the next.
        std::sort(texts.begin(), texts.end());
        for (const auto& [uniform, text] : texts) element.SetAttribute(uniform.c_str(), text.c_str());
        // TinyXML inserts a copy, so the local element may go out of scope.
        parent.InsertEndChild(element);
    }
}

void MaterialManager::appendNames(std::vector<Symbol>& out) const {
    // Instances are listed too, and names already in the vector are kept.
    for (const auto& [name, material] : m_resources) {
        out.push_back(name);
    }
}

} // namespace TUL
