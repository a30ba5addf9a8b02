/*
 * Turns "shader" elements into built programs and writes them back. parseDefinition sorts the
 * attributes into paths and uniform declarations, create builds the program and its parameters
 * from that record, and saveDefinitions reads the copy the shader kept. Saving therefore depends
 * on the definition alone, not on what compiled.
 */
#include "resources/ShaderManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <tinyxml.h>
#include "resources/ResourcePaths.h"

namespace TUL {

// Constructed on the first call and kept until the program exits.
ShaderManager& ShaderManager::instance() {
    static ShaderManager manager;
    return manager;
}

ShaderManager::ShaderManager() {
    m_defaultName = FixedSymbol("defaultShader");
}

// For a name already loaded the definition passed in is ignored and nothing is compiled.
Shader* ShaderManager::create(FixedSymbol name, const Shader::Definition& definition) {
    if (Shader* loaded = find(name)) {
        return loaded;
    }
    auto shader = std::make_unique<Shader>(definition);
    // Building comes first, as addParameter asks the linked program for each location.
    shader->build(definition);
    for (const auto& [uniform, typeName] : definition.declarations) {
        // A type name that isn't known gets no parameter, but it stays in the shader's definition
        // and is saved again.
        if (const u32 code = Shader::typeCodeOf(typeName.c_str())) {
            shader->addParameter(uniform, code);
        }
    }
    return add(name, std::move(shader));
}

// The caller takes over the returned definition.
Shader::Definition* ShaderManager::parseDefinition(const TiXmlElement& element, const char* packageFolder,
                                                   const char* baseFolder) {
    auto* definition = new Shader::Definition();
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* key = attribute->Name();
        const char* value = attribute->Value();
        FixedSymbol* path = nullptr;
        if (std::strcmp(key, "vertexProgram") == 0) path = &definition->vertexProgram;
        else if (std::strcmp(key, "fragmentProgram") == 0) path = &definition->fragmentProgram;
        else if (std::strcmp(key, "gshShader") == 0) path = &definition->gshShader;
        else if (std::strcmp(key, "lib") == 0) path = &definition->lib;
        // An attribute u_time="f32" ends up as a declaration. A new path attribute has to join the
        // chain above, or it would be filed as a uniform too.
        if (path) {
            *path = ResourcePaths::resolve(packageFolder, baseFolder, value);
        } else if (std::strcmp(key, "name") != 0) {
            definition->declarations.emplace(FixedSymbol(key), FixedSymbol(value));
        }
    }
    return definition;
}

void ShaderManager::saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const {
    for (Shader* shader : resourcesOfScope(scope)) {
        const Shader::Definition& d = *shader->definition();
        TiXmlElement element("shader");
        element.SetAttribute("name", shader->name().c_str());
        const std::pair<const char*, FixedSymbol> paths[] = {
            {"vertexProgram", d.vertexProgram}, {"fragmentProgram", d.fragmentProgram},
            {"gshShader", d.gshShader}, {"lib", d.lib}};
        for (const auto& [key, path] : paths) {
            // A path is empty when it was never given or when resolve refused it; either way the
            // attribute is left out.
            if (!path.empty()) {
                element.SetAttribute(key, ResourcePaths::afterFolder(path.c_str(), "/shaders/").c_str());
            }
        }
        std::vector<std::pair<std::string, std::string>> declarations;
        for (const auto& [uniform, typeName] : d.declarations) {
            declarations.emplace_back(uniform.c_str(), typeName.c_str());
        }
        // Sorted as text, so the order in the file doesn't depend on how symbols compare in the
        // map.
        std::sort(declarations.begin(), declarations.end());
        for (const auto& [uniform, typeName] : declarations) {
            element.SetAttribute(uniform.c_str(), typeName.c_str());
        }
        // TinyXML inserts a copy here, so the local element may go out of scope.
        parent.InsertEndChild(element);
    }
}

} // namespace TUL
