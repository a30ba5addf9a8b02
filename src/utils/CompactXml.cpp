#include "utils/CompactXml.h"

#include <cstring>
#include <tinyxml.h>

namespace TUL {

namespace {

// What TinyXML takes for white space, in the "C" locale: isspace.
bool compactXmlIsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// The ASCII part of TinyXML's name rules (it takes every byte from 127 up
// for a letter; such names are left to it).
bool isNameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(unsigned char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// TinyXML's named entities, the only ones read here.
struct Entity {
    const char* text;
    std::size_t length;
    char value;
};
constexpr Entity entities[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'},
                               {"&apos;", 6, '\''}};

const Entity* entityAt(const char* p) {
    for (const Entity& entity : entities)
        if (std::strncmp(p, entity.text, entity.length) == 0)
            return &entity;
    return nullptr;
}

// Where what the first pass found is, before anything is written.
struct PendingAttribute {
    u32 name;
    u32 nameEnd;
    u32 value;
    u32 valueEnd;
    bool entities;
};

} // namespace

bool CompactXml::parse(std::string&& text) {
    m_text = std::move(text);
    if (read())
        return true;
    text = std::move(m_text);
    clear();
    return false;
}

bool CompactXml::parse(std::string& text) { return parse(std::move(text)); }

void CompactXml::clear() {
    m_text.clear();
    m_nodes.clear();
    m_attributes.clear();
    m_root = none;
}

bool CompactXml::read() {
    m_nodes.clear();
    m_attributes.clear();
    m_root = none;
    const char* const t = m_text.data();
    // TinyXML reads up to the first zero byte; only zeros may follow it.
    const std::size_t n = std::strlen(t);
    for (std::size_t k = n; k < m_text.size(); ++k)
        if (t[k] != '\0')
            return false;
    if (n >= 0xFFFFFFF0u)
        return false;
    const auto byte = [t](std::size_t k) { return static_cast<unsigned char>(t[k]); };

    // The first pass only reads: the text stays as it was until the whole
    // of it is known to be read alike, for TinyXML to read it otherwise.
    std::vector<PendingAttribute> attributes;
    std::vector<u32> nameEnds;   // per node: where an element's name or a comment's text ends
    std::vector<u32> open;       // the elements whose end tag is still to come
    std::vector<u32> lastChild;  // per open element: its last child so far
    bool anything = false;
    std::size_t i = 0;
    // The byte order mark TinyXML steps over at the start.
    if (n >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        i = 3;
    const auto skipSpace = [&]() {
        while (i < n && compactXmlIsSpace(byte(i)))
            ++i;
    };
    // An attribute's "= 'value'" up to its opening quote, which it returns
    // (0 where the text has no such form: unquoted values, TinyXML's guess,
    // are left to it).
    const auto openQuote = [&]() -> char {
        skipSpace();
        if (i >= n || t[i] != '=')
            return 0;
        ++i;
        skipSpace();
        if (i >= n || (t[i] != '"' && t[i] != '\''))
            return 0;
        return t[i++];
    };
    // A new node (element or comment) as the last child of the innermost
    // open element; at the top, the first element is the root and the rest
    // belongs to no one.
    const auto addNode = [&](u32 name, u32 nameEnd, bool comment) {
        const u32 index = static_cast<u32>(m_nodes.size());
        Node node;
        node.name = name;
        node.comment = comment;
        node.firstAttribute = static_cast<u32>(attributes.size());
        m_nodes.push_back(node);
        nameEnds.push_back(nameEnd);
        if (!open.empty()) {
            u32& last = lastChild.back();
            if (last == none)
                m_nodes[open.back()].firstChild = index;
            else
                m_nodes[last].nextSibling = index;
            last = index;
        } else if (!comment && m_root == none) {
            m_root = index;
        }
        return index;
    };

    for (;;) {
        skipSpace();
        if (i >= n)
            break;
        // Text, in an element or beside the root, is left to TinyXML.
        if (t[i] != '<')
            return false;
        if (std::strncmp(t + i, "<!--", 4) == 0) {
            const char* end = std::strstr(t + i + 4, "-->");
            if (!end)
                return false;
            const u32 start = static_cast<u32>(i + 4);
            const u32 stop = static_cast<u32>(end - t);
            addNode(start, stop, true);
            i = stop + 3;
            anything = true;
            continue;
        }
        if (std::strncmp(t + i, "<?xml", 5) == 0 && !anything && open.empty()) {
            // The declaration: version, encoding and standalone, quoted
            // without '>' or '&', then "?>".
            i += 5;
            for (;;) {
                const std::size_t before = i;
                skipSpace();
                if (std::strncmp(t + i, "?>", 2) == 0) {
                    i += 2;
                    break;
                }
                if (i == before)
                    return false;
                const std::size_t name = i;
                while (i < n && isNameChar(byte(i)))
                    ++i;
                const std::string_view key(t + name, i - name);
                if (key != "version" && key != "encoding" && key != "standalone")
                    return false;
                const char quote = openQuote();
                if (!quote)
                    return false;
                while (i < n && t[i] != quote) {
                    if (t[i] == '>' || t[i] == '&' || byte(i) >= 0x80)
                        return false;
                    ++i;
                }
                if (i >= n)
                    return false;
                ++i;
            }
            anything = true;
            continue;
        }
        if (t[i + 1] == '/') {
            // An end tag: the innermost open element's name, white space, '>'.
            if (open.empty())
                return false;
            const Node& element = m_nodes[open.back()];
            const std::size_t length = nameEnds[open.back()] - element.name;
            std::size_t k = i + 2;
            while (k < n && isNameChar(byte(k)))
                ++k;
            if (k - (i + 2) != length || std::memcmp(t + i + 2, t + element.name, length) != 0)
                return false;
            i = k;
            skipSpace();
            if (i >= n || t[i] != '>')
                return false;
            ++i;
            open.pop_back();
            lastChild.pop_back();
            continue;
        }
        if (!isNameStart(byte(i + 1)))
            return false;

        // An element: its name, its attributes, then "/>" or '>'.
        const std::size_t nameStart = i + 1;
        i = nameStart;
        while (i < n && isNameChar(byte(i)))
            ++i;
        const u32 element = addNode(static_cast<u32>(nameStart), static_cast<u32>(i), false);
        anything = true;
        bool closed = false;
        for (;;) {
            skipSpace();
            if (i >= n)
                return false;
            if (t[i] == '/') {
                if (i + 1 >= n || t[i + 1] != '>')
                    return false;
                i += 2;
                closed = true;
                break;
            }
            if (t[i] == '>') {
                ++i;
                break;
            }
            if (!isNameStart(byte(i)))
                return false;
            PendingAttribute attribute{};
            attribute.name = static_cast<u32>(i);
            while (i < n && isNameChar(byte(i)))
                ++i;
            attribute.nameEnd = static_cast<u32>(i);
            const char quote = openQuote();
            if (!quote)
                return false;
            attribute.value = static_cast<u32>(i);
            while (i < n && t[i] != quote) {
                const unsigned char c = byte(i);
                if (c == '&') {
                    // Character references and unknown entities are left
                    // to TinyXML.
                    const Entity* entity = entityAt(t + i);
                    if (!entity)
                        return false;
                    attribute.entities = true;
                    i += entity->length;
                    continue;
                }
                // TinyXML steps over a whole UTF-8 sequence by its lead
                // byte without looking into it: the sequence must be whole
                // for a byte-wise reading to end where it does.
                const std::size_t length = static_cast<std::size_t>(TiXmlBase::utf8ByteTable[c]);
                if (length > 1) {
                    if (i + length > n)
                        return false;
                    for (std::size_t k = 1; k < length; ++k)
                        if ((byte(i + k) & 0xC0u) != 0x80u)
                            return false;
                    i += length;
                    continue;
                }
                ++i;
            }
            if (i >= n)
                return false;
            attribute.valueEnd = static_cast<u32>(i);
            ++i;
            // A repeated name is an error TinyXML reports.
            const std::size_t nameLength = attribute.nameEnd - attribute.name;
            for (u32 a = m_nodes[element].firstAttribute; a < attributes.size(); ++a)
                if (attributes[a].nameEnd - attributes[a].name == nameLength &&
                    std::memcmp(t + attributes[a].name, t + attribute.name, nameLength) == 0)
                    return false;
            attributes.push_back(attribute);
        }
        m_nodes[element].attributeCount = static_cast<u32>(attributes.size()) - m_nodes[element].firstAttribute;
        if (!closed) {
            open.push_back(element);
            lastChild.push_back(none);
        }
    }
    // An element left open, or nothing at all, is an error of TinyXML's.
    if (!open.empty() || !anything)
        return false;

    // The second pass ends every name and value in place and decodes the
    // entities (a value only shrinks); what it overwrites are the
    // delimiters the first pass has read already.
    char* const w = m_text.data();
    for (std::size_t k = 0; k < m_nodes.size(); ++k)
        w[nameEnds[k]] = '\0';
    m_attributes.reserve(attributes.size());
    for (const PendingAttribute& attribute : attributes) {
        w[attribute.nameEnd] = '\0';
        if (attribute.entities) {
            std::size_t to = attribute.value;
            for (std::size_t from = attribute.value; from < attribute.valueEnd;) {
                if (w[from] == '&') {
                    const Entity* entity = entityAt(w + from);
                    w[to++] = entity->value;
                    from += entity->length;
                } else {
                    w[to++] = w[from++];
                }
            }
            w[to] = '\0';
        } else {
            w[attribute.valueEnd] = '\0';
        }
        m_attributes.push_back({w + attribute.name, w + attribute.value});
    }
    return true;
}

u32 CompactXml::firstChildElement(u32 element, const char* name) const {
    if (element == none)
        return none;
    const u32 child = m_nodes[element].firstChild;
    if (child == none)
        return none;
    const Node& node = m_nodes[child];
    if (!node.comment && (!name || std::strcmp(m_text.data() + node.name, name) == 0))
        return child;
    return nextSiblingElement(child, name);
}

u32 CompactXml::nextSiblingElement(u32 element, const char* name) const {
    if (element == none)
        return none;
    for (u32 next = m_nodes[element].nextSibling; next != none; next = m_nodes[next].nextSibling) {
        const Node& node = m_nodes[next];
        if (!node.comment && (!name || std::strcmp(m_text.data() + node.name, name) == 0))
            return next;
    }
    return none;
}

const char* CompactXml::attribute(u32 element, const char* name) const {
    const CompactXmlAttribute* first = attributes(element);
    for (u32 a = 0; a < m_nodes[element].attributeCount; ++a)
        if (std::strcmp(first[a].name, name) == 0)
            return first[a].value;
    return nullptr;
}

std::unique_ptr<TiXmlElement> CompactXml::toTinyXml(u32 element) const {
    auto result = std::make_unique<TiXmlElement>(name(element));
    const CompactXmlAttribute* first = attributes(element);
    for (u32 a = 0; a < m_nodes[element].attributeCount; ++a)
        result->SetAttribute(first[a].name, first[a].value);
    for (u32 child = m_nodes[element].firstChild; child != none; child = m_nodes[child].nextSibling) {
        if (m_nodes[child].comment)
            result->LinkEndChild(new TiXmlComment(m_text.data() + m_nodes[child].name));
        else
            result->LinkEndChild(toTinyXml(child).release());
    }
    return result;
}

} // namespace TUL
