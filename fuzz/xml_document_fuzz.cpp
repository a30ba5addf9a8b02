// Any file handed to the engine's XML loading (levels, templates, settings,
// packages all start here): it loads or is refused, never crashes, and
// what loaded prints to a file that loads to the same document (printed
// alike, in the engine's layout too).
#include <tinyxml.h>
#include "FuzzFiles.h"
#include "utils/XmlUtils.h"

namespace {
std::string printed(TiXmlDocument& document, bool engineLayout) {
    TiXmlPrinter printer;
    if (engineLayout) {
        printer.SetIndent("\t");
        printer.SetLineBreak("\n");
    }
    document.Accept(&printer);
    return printer.Str();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = KestraneFuzz::runFolder() + "input.xml";
    KestraneFuzz::writeInput(path, data, size);
    TiXmlDocument document;
    if (!TUL::XmlUtils::tryLoadDocument(&document, path.c_str(), false)) return 0;
    // The engine's own save, then a load of what it wrote.
    document.SetValue(path);
    if (!TUL::XmlUtils::saveDocument(&document)) return 0;
    const std::string saved = KestraneFuzz::readFile(path);
    TiXmlDocument again;
    if (!TUL::XmlUtils::tryLoadDocument(&again, path.c_str(), false))
        KestraneFuzz::fail("what was saved did not load", saved, "");
    KestraneFuzz::expectSame("the document loaded from what was saved", printed(document, false),
                             printed(again, false));
    again.SetValue(path);
    TUL::XmlUtils::saveDocument(&again);
    KestraneFuzz::expectSame("the document saved again", saved, KestraneFuzz::readFile(path));
    return 0;
}
