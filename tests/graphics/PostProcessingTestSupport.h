#pragma once
// The post-processing fixtures: the node template "sprite", and the
// shaders and materials "pp_pass" (the picture as it is, with
// "u_textureSize"), "invert" (the picture's colours inverted) and
// "pp_colorandlight" (the colour grade, unchanged at its neutral values),
// read from tests/fixtures/postprocessing as a level's files would be.
#include <string>
#include <tinyxml.h>
#include "core/Symbol.h"
#include "core/TemplateManager.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "support/TestPaths.h"

namespace KestraneTest {

inline std::string postProcessingFixtures() { return KestraneTest::fixturesDir() + "/postprocessing/"; }

// The template "sprite" into the template manager; false when the file
// can't be read.
inline bool loadSpriteTemplate() {
    TiXmlDocument document;
    if (!document.LoadFile((postProcessingFixtures() + "pp.templates.xml").c_str()) || !document.RootElement())
        return false;
    TUL::TemplateManager::instance().load(document.RootElement()->FirstChildElement(), TUL::Symbol());
    return TUL::TemplateManager::instance().getNodeTemplate(TUL::Symbol::find("sprite")) != nullptr;
}

// The fixture shaders, then the materials; false when one is missing.
inline bool loadPostProcessingMaterials() {
    TiXmlDocument document;
    const std::string folder = postProcessingFixtures();
    if (!document.LoadFile((folder + "pp.resources.xml").c_str()) || !document.RootElement())
        return false;
    for (const TiXmlElement* e = document.RootElement()->FirstChildElement("shader"); e;
         e = e->NextSiblingElement("shader")) {
        TUL::Shader::Definition* definition = TUL::ShaderManager::parseDefinition(*e, nullptr, folder.c_str());
        TUL::ShaderManager::instance().create(TUL::FixedSymbol(e->Attribute("name")), *definition);
        delete definition;
    }
    for (const TiXmlElement* e = document.RootElement()->FirstChildElement("material"); e;
         e = e->NextSiblingElement("material")) {
        TUL::Material::Def* definition = TUL::MaterialManager::parseDefinition(*e);
        TUL::MaterialManager::instance().create(TUL::FixedSymbol(e->Attribute("name")), *definition);
        delete definition;
    }
    for (const char* name : {"pp_pass", "invert", "pp_colorandlight"})
        if (!TUL::MaterialManager::instance().find(TUL::FixedSymbol(name)))
            return false;
    return true;
}

} // namespace KestraneTest
