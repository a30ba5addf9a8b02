// The compact reader of level files against TinyXML: any text it reads, it
// reads as TinyXML does (the same root element, printed alike, comments
// included); any text it refuses, it hands back unchanged.
#include <cstdlib>
#include <string>
#include <tinyxml.h>
#include "utils/CompactXml.h"

namespace {
std::string printed(const TiXmlElement* element) {
    if (!element)
        return "(none)";
    TiXmlPrinter printer;
    element->Accept(&printer);
    return printer.Str();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string copy = text;
    TUL::CompactXml xml;
    if (!xml.parse(copy)) {
        if (copy != text)
            std::abort();
        return 0;
    }
    std::string padded = text;
    padded.append(8, '\0');
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
        std::abort();
    const TiXmlElement* root = document.RootElement();
    if ((root == nullptr) != (xml.root() == TUL::CompactXml::none))
        std::abort();
    if (root && printed(root) != printed(xml.toTinyXml(xml.root()).get()))
        std::abort();
    return 0;
}
