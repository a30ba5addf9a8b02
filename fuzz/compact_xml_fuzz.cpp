// The compact reader of level files against TinyXML: any text it reads, it
// reads exactly as TinyXML does (the same elements, attribute names and
// values byte for byte, the same comments, in the same order); any text it
// refuses, it hands back unchanged. The same holds for a level file read
// whole (XmlUtils::loadLevelFile): it reads into the compact tree what
// TinyXML's own loading reads alike, hands TinyXML the rest, and gives
// nothing for a file TinyXML's loading refuses.
#include <cstdlib>
#include <string>
#include <tinyxml.h>
#include "FuzzFiles.h"
#include "utils/CompactXml.h"
#include "utils/XmlUtils.h"

namespace {

void field(std::string& out, const char* text) {
    const std::string value = text ? text : "(null)";
    out += std::to_string(value.size()) + ":" + value;
}

// TinyXML's reading of a node and all below it, exactly. With
// `elementsOnly` the comments (and any other kind of node) are left out.
void describe(const TiXmlNode* node, std::string& out, bool elementsOnly) {
    if (const TiXmlElement* element = node->ToElement()) {
        out += "<";
        field(out, element->Value());
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            out += " ";
            field(out, a->Name());
            out += "=";
            field(out, a->Value());
        }
        for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling())
            describe(child, out, elementsOnly);
        out += ">";
    } else if (elementsOnly) {
        return;
    } else if (node->ToComment()) {
        out += "!";
        field(out, node->Value());
    } else {
        // Text, CDATA, declarations inside and unknown markup are never
        // in the compact tree.
        out += "?" + std::to_string(node->Type());
        field(out, node->Value());
    }
}

// The compact tree through its own interface: elements and attributes.
void describe(const TUL::CompactXml& xml, TUL::u32 element, std::string& out) {
    out += "<";
    field(out, xml.name(element));
    for (TUL::u32 a = 0; a < xml.attributeCount(element); ++a) {
        out += " ";
        field(out, xml.attributes(element)[a].name);
        out += "=";
        field(out, xml.attributes(element)[a].value);
        if (xml.attribute(element, xml.attributes(element)[a].name) != xml.attributes(element)[a].value)
            KestraneFuzz::fail("an attribute found by name is not the one of that name", out, "");
    }
    for (TUL::u32 child = xml.firstChildElement(element); child != TUL::CompactXml::none;
         child = xml.nextSiblingElement(child))
        describe(xml, child, out);
    out += ">";
}

// Both readings of a text the compact reader took, compared.
void expectAlike(const TUL::CompactXml& xml, const TiXmlDocument& document) {
    const TiXmlElement* root = document.RootElement();
    if ((root == nullptr) != (xml.root() == TUL::CompactXml::none))
        KestraneFuzz::fail("one reading has a root element, the other none", root ? "TinyXML's" : "the compact one's",
                           "");
    if (!root)
        return;
    std::string tiny, compact;
    describe(root, tiny, true);
    describe(xml, xml.root(), compact);
    KestraneFuzz::expectSame("the elements read", tiny, compact);
    tiny.clear();
    compact.clear();
    describe(root, tiny, false);
    describe(xml.toTinyXml(xml.root()).get(), compact, false);
    KestraneFuzz::expectSame("the TinyXML copy of the compact tree", tiny, compact);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // TinyXML recurses once per level: a text nested deeper than the
    // engine lets through would only overflow the stack of this target.
    if (TUL::XmlUtils::nestingDepth(text.data(), text.size()) > TUL::XmlUtils::maxNestingDepth)
        return 0;

    // The text as it is, zeros behind it as the loader gives them.
    std::string copy = text;
    copy.append(8, '\0');
    const std::string padded = copy;
    TUL::CompactXml xml;
    if (!xml.parse(copy)) {
        KestraneFuzz::expectSame("the text handed back", padded, copy);
    } else {
        TiXmlDocument document;
        document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
        if (document.Error())
            KestraneFuzz::fail("the compact reader read a text TinyXML refuses", text, document.ErrorDesc());
        expectAlike(xml, document);
    }

    // The same text as a level file.
    const std::string path = KestraneFuzz::runFolder() + "input.objects.xml";
    KestraneFuzz::writeInput(path, data, size);
    TUL::CompactXml levelXml;
    TiXmlDocument levelDocument;
    const TUL::XmlUtils::Loaded loaded = TUL::XmlUtils::loadLevelFile(levelXml, levelDocument, path.c_str(), false);
    TiXmlDocument expected;
    const bool tinyLoads = TUL::XmlUtils::tryLoadDocument(&expected, path.c_str(), false);
    if (tinyLoads != (loaded != TUL::XmlUtils::Loaded::Nothing))
        KestraneFuzz::fail("the level file loaded one way and not the other", tinyLoads ? "TinyXML's" : "the level's",
                           "");
    if (loaded == TUL::XmlUtils::Loaded::Compact)
        expectAlike(levelXml, expected);
    return 0;
}
