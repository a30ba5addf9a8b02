#pragma once
// The shader manager: shader programs by name, falling back to
// "defaultShader". A shader defined again keeps its program and parameters;
// only its scope follows the new definition.
#include "resources/ResourceManager.h"
#include "resources/Shader.h"

class TiXmlElement;
class TiXmlNode;

namespace TUL {

class ShaderManager : public ResourceManager<Shader> {
public:
    static ShaderManager& instance();

    // Builds the program and the declared parameters. Never fails: a shader
    // whose sources are missing links badly (logged) and stays registered.
    Shader* create(FixedSymbol name, const Shader::Definition& definition) override;

    // A definition from a "shader" element: the four paths resolved against
    // the package's shader folder first, then the data's; every other
    // attribute but "name" declares a uniform.
    static Shader::Definition* parseDefinition(const TiXmlElement& element, const char* packageFolder,
                                               const char* baseFolder);
    // The "shader" elements of one scope's loaded shaders, in name order.
    void saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const;

private:
    ShaderManager();
};

} // namespace TUL
