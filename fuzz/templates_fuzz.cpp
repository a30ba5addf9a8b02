// A templates file: any file loads into templates (in the scene loader's
// passes, within the budget of parts) or is refused, each template makes an
// instance, and the templates save to a file that loads again.
#include <tinyxml.h>
#include <vector>
#include "FuzzEngine.h"
#include "FuzzFiles.h"
#include "utils/XmlUtils.h"

namespace {
using namespace TUL;

bool loadAndSave(const std::string& path) {
    TiXmlDocument document;
    if (!XmlUtils::tryLoadDocument(&document, path.c_str(), false) || !document.RootElement()) return false;
    TemplateManager& templates = TemplateManager::instance();
    u32 previous = ~0u;
    for (;;) {
        const u32 count = templates.load(document.RootElement()->FirstChildElement(), Sym::level);
        if (count == 0 || count == previous) break;
        previous = count;
    }
    std::vector<NodeTemplate*> loaded;
    for (const auto& entry : templates.templates())
        if (entry.second && entry.second->kind == 1) loaded.push_back(static_cast<NodeTemplate*>(entry.second));
    for (NodeTemplate* templ : loaded) templ->instantiate("instance", Sym::level);
    TiXmlDocument saved(path.c_str());
    auto* root = new TiXmlElement("root");
    saved.LinkEndChild(root);
    templates.save(root, Sym::level);
    Node::saveRoots(root, Sym::level, false);
    return XmlUtils::saveDocument(&saved);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KestraneFuzz::loadSaveAndLoadAgain(data, size, "level.templates.xml", loadAndSave);
    return 0;
}
