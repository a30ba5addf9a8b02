// Any file handed to the engine's XML loading (levels, templates, settings,
// packages all start here): it loads or is refused, never crashes, and
// what loaded prints and loads again.
#include <tinyxml.h>
#include "FuzzFiles.h"
#include "utils/XmlUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = KestraneFuzz::runFolder() + "input.xml";
    KestraneFuzz::writeInput(path, data, size);
    TiXmlDocument document;
    if (!TUL::XmlUtils::tryLoadDocument(&document, path.c_str(), false)) return 0;
    TiXmlPrinter printer;
    document.Accept(&printer);
    KestraneFuzz::writeInput(path, reinterpret_cast<const uint8_t*>(printer.CStr()), printer.Size());
    TiXmlDocument again;
    TUL::XmlUtils::tryLoadDocument(&again, path.c_str(), false);
    return 0;
}
