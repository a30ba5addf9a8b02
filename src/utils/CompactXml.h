#pragma once
// A read-only XML tree for the files a level is loaded from, read several
// times faster than TinyXML builds its own: names and values are decoded in
// place in the file's text, and the elements and attributes are two arrays
// that point into it, so reading a file costs a handful of allocations
// however many elements it holds.
//
// It reads a plain subset of XML, and reads it exactly as TinyXML does:
// elements with quoted attributes (the five named entities decoded),
// comments, white space between them, an XML declaration with version,
// encoding and standalone, and a UTF-8 byte order mark at the start.
// Anything else (text content, CDATA, numeric character references, other
// markup, any damage, non-ASCII bytes outside values and comments) makes
// parse refuse the text untouched, and the caller parses it with TinyXML,
// which reads or rejects it as it always has.
//
//   CompactXml xml;
//   if (xml.parse(std::move(text)))
//       for (u32 e = xml.firstChildElement(xml.root()); e != CompactXml::none; e = xml.nextSiblingElement(e))
//           use(xml.name(e), xml.attribute(e, "name"));
#include <memory>
#include <string>
#include <vector>
#include "core/Types.h"

class TiXmlElement;

namespace TUL {

struct CompactXmlAttribute {
    const char* name;
    const char* value;
};

class CompactXml {
public:
    static constexpr u32 none = 0xFFFFFFFFu;

    // Reads the text (the file's bytes; it may be followed by zeros). On
    // success the tree keeps the text, decoded in place. On refusal the text
    // is handed back unchanged and the tree is empty.
    bool parse(std::string&& text);
    bool parse(std::string& text);

    // The document's first element; none when it has none.
    u32 root() const { return m_root; }
    // An element's name.
    const char* name(u32 element) const { return m_text.data() + m_nodes[element].name; }
    // The first child element (comments skipped) and the next sibling
    // element; with a name, the first of that name. none when there is none.
    u32 firstChildElement(u32 element, const char* name = nullptr) const;
    u32 nextSiblingElement(u32 element, const char* name = nullptr) const;
    // The attributes of an element in document order.
    const CompactXmlAttribute* attributes(u32 element) const {
        return m_attributes.data() + m_nodes[element].firstAttribute;
    }
    u32 attributeCount(u32 element) const { return m_nodes[element].attributeCount; }
    // The value of the attribute of that name; null when there is none.
    const char* attribute(u32 element, const char* name) const;
    // The element as TinyXML would have read it: its attributes, child
    // elements and comments in order. For the code that works on TinyXML
    // elements (templates, elements kept verbatim).
    std::unique_ptr<TiXmlElement> toTinyXml(u32 element) const;

private:
    struct Node {
        // Offsets into the text: an element's name, or a comment's text.
        u32 name = 0;
        bool comment = false;
        u32 firstAttribute = 0;
        u32 attributeCount = 0;
        u32 firstChild = none;
        u32 nextSibling = none;
    };
    bool read();
    void clear();

    std::string m_text;
    std::vector<Node> m_nodes;
    std::vector<CompactXmlAttribute> m_attributes;
    u32 m_root = none;
};

} // namespace TUL
