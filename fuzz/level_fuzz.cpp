// A level's objects file through the node XML readers: any file loads into
// nodes or is refused, never crashes, and what loaded saves to a file that
// loads again.
#include <tinyxml.h>
#include "FuzzEngine.h"
#include "FuzzFiles.h"
#include "utils/CompactXml.h"
#include "utils/XmlUtils.h"

namespace {
using namespace TUL;

// Loads the roots of the file as a level load reads them (the compact tree
// when it reads the file, TinyXML's otherwise), then writes them to the
// same file.
bool loadAndSave(const std::string& path) {
    CompactXml compact;
    TiXmlDocument document;
    const XmlUtils::Loaded loaded = XmlUtils::loadLevelFile(compact, document, path.c_str(), false);
    if (loaded == XmlUtils::Loaded::Compact) {
        if (compact.root() == CompactXml::none) return false;
        for (u32 e = compact.firstChildElement(compact.root(), "node"); e != CompactXml::none;
             e = compact.nextSiblingElement(e, "node"))
            Node::createFromCompact(compact, e, Sym::level);
    } else {
        if (loaded != XmlUtils::Loaded::Document || !document.RootElement()) return false;
        for (const TiXmlElement* e = document.RootElement()->FirstChildElement("node"); e;
             e = e->NextSiblingElement("node"))
            Node::createFromXml(e, Sym::level);
    }
    TiXmlDocument saved(path.c_str());
    auto* root = new TiXmlElement("root");
    saved.LinkEndChild(root);
    Node::saveRoots(root, Sym::level, false);
    Node::saveRoots(root, Sym::level, true);
    return XmlUtils::saveDocument(&saved);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KestraneFuzz::loadSaveAndLoadAgain(data, size, "level.objects.xml", loadAndSave);
    return 0;
}
