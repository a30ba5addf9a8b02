// The compact reader of level files either reads a text exactly as TinyXML
// does (the same elements, attributes, values and comments, in the same
// order) or refuses it untouched, so that TinyXML reads (or rejects) it.
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <string>
#include "utils/CompactXml.h"

using namespace TUL;

namespace {

// TinyXML's reading of a text, as the engine's loader parses it.
struct TinyReading {
    // The document owns its elements, so pointers such as the root are valid just as long as the
    // TinyReading lives.
    TiXmlDocument document;
    explicit TinyReading(const std::string& text) {
        std::string padded = text;
        // TinyXML steps over a multi-byte character by the length its lead byte announces, which
        // can carry it past a single terminator. The extra zeros keep such a step inside the
        // buffer and on a zero.
        padded.append(8, '\0');
        // Naming the encoding here means it doesn't depend on a byte order mark or a declaration
        // in the text.
        document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
    }
};

// An element as TinyXML prints it (attributes, children and comments).
std::string printed(const TiXmlElement* element) {
    // A copy that could not be made arrives as null; the placeholder turns it into a readable
    // mismatch instead of a crash.
    if (!element)
        return "(none)";
    TiXmlPrinter printer;
    // Accept walks the whole subtree through the printer, so comments show up here, unlike in the
    // describe functions below.
    element->Accept(&printer);
    return printer.Str();
}

// The compact tree walked through its own interface, in the form of
// TinyXML's: one line per element with its attributes, children indented.
void describe(const CompactXml& xml, u32 element, std::string& out, int depth) {
    // The indent makes nesting part of the comparison: for a root holding a and b, both lines
    // start with one space, whereas b inside a would get two.
    out.append(static_cast<std::size_t>(depth), ' ');
    out += xml.name(element);
    // Attributes are written in stored order, so a changed order fails too. The brackets keep an
    // empty value visible, as in b=[].
    for (u32 a = 0; a < xml.attributeCount(element); ++a)
        out += std::string(" ") + xml.attributes(element)[a].name + "=[" + xml.attributes(element)[a].value + "]";
    out += "\n";
    // Siblings are chained by index and end at the value none, which takes the place of TinyXML's
    // null pointer.
    for (u32 child = xml.firstChildElement(element); child != CompactXml::none; child = xml.nextSiblingElement(child))
        describe(xml, child, out, depth + 1);
}
// Has to write exactly the same format as the overload above, since the two strings are compared
// whole; change one and the other must follow.
void describe(const TiXmlElement* element, std::string& out, int depth) {
    out.append(static_cast<std::size_t>(depth), ' ');
    out += element->Value();
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        out += std::string(" ") + a->Name() + "=[" + a->Value() + "]";
    out += "\n";
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        describe(child, out, depth + 1);
}

// The text is a std::string, not a character pointer, so that a case can hold a zero byte and
// still know its full length.
struct XmlCase {
    const char* what;
    std::string text;
};

// A new row must parse without error in TinyXML as well, since the test takes TinyXML's tree as
// the expected one.
const XmlCase readAlike[] = {
    {"an empty root", "<root />"},
    {"a level's usual form",
     "<root>\n\t<node name=\"tree0\" position=\"1.5 2.25\" rotation=\"3.0\" layer=\"main\">\n"
     "\t\t<Random range=\"0.0 2.0\" />\n\t\t<node name=\"leaf\" />\n\t</node>\n</root>\n"},
    {"a declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<root><a b=\"c\"/></root>"},
    {"a byte order mark and a declaration", "\xEF\xBB\xBF<?xml version='1.0'?>\r\n<root/>"},
    {"quotes of both kinds, spaces around '=' and none between attributes",
     "<root a = 'x \"y\"' b=\"it's\"c='3'/>"},
    {"the five named entities and raw markup characters in values",
     "<root v=\"a&amp;b&lt;c&gt;d&quot;e&apos;f &amp;amp; &lt;\" w='<x>' />"},
    {"UTF-8 in values", "<root a=\"\xC3\xA9t\xC3\xA9\" b=\"\xE2\x82\xAC\" c=\"\xF0\x9F\x90\xA6\" />"},
    {"white space kept in values", "<root a=\"  two\tspaces \n line \" />"},
    {"comments around and inside elements",
     "<!-- before -->\n<root>\n\t<!-- a <node> that isn't -- really -->\n\t<node name=\"x\"><!----></node>\n</root>\n"
     "<!-- after -->"},
    {"end tags with white space before '>'", "<root><node name=\"a\"></node   ><node></node\n></root >"},
    {"names with digits, dots, dashes, colons and underscores", "<_r.1-x:y _a.b-c:d=\"1\" A9=\"2\"/>"},
    {"several elements at the top: the first is the root", "<first a=\"1\"/>\n<second b=\"2\"><c/></second>"},
    {"an empty value", "<root a=\"\" b='' />"},
};

// Some rows are fine for TinyXML, such as text in an element, and others are errors for it; being
// refused here says nothing about which. The zero byte row needs its explicit length of 18 (13 for
// the first element, 1 for the zero, 4 for the second), because a plain literal would end at the
// zero and leave a readable document.
const XmlCase leftToTinyXml[] = {
    {"text in an element", "<root>hello</root>"},
    {"text beside the root", "<root/>trailing"},
    {"a CDATA section", "<root><![CDATA[x]]></root>"},
    {"a decimal character reference", "<root a=\"&#65;\"/>"},
    {"a hexadecimal character reference", "<root a=\"&#x41;\"/>"},
    {"an unknown entity", "<root a=\"&nbsp;\"/>"},
    {"a bare ampersand", "<root a=\"fish & chips\"/>"},
    {"an unquoted value", "<root a=1/>"},
    {"a repeated attribute", "<root a=\"1\" a=\"2\"/>"},
    {"a mismatched end tag", "<root><a></b></root>"},
    {"an end tag longer than the name", "<root><node></nodes></root>"},
    {"an element left open", "<root><a>"},
    {"a stray end tag", "</root>"},
    {"nothing", ""},
    {"white space only", " \n\t "},
    {"a document type", "<!DOCTYPE root><root/>"},
    {"a processing instruction", "<?pi data?><root/>"},
    {"a declaration in capitals", "<?XML version=\"1.0\"?><root/>"},
    {"a declaration with another attribute", "<?xml version=\"1.0\" foo=\"bar\"?><root/>"},
    {"a declaration after a comment", "<!-- x --><?xml version=\"1.0\"?><root/>"},
    {"non-ASCII in a name", "<r\xC3\xB6\xC3\xB6t/>"},
    {"a byte order mark inside a tag", "<root\xEF\xBB\xBF a=\"1\"/>"},
    {"a zero byte inside", std::string("<root a=\"1\"/>\0<x/>", 18)},
    {"a lead byte cut short in a value", "<root a=\"\xC3\" b=\"1\"/>"},
    {"an unterminated comment", "<root/><!-- open"},
    {"an empty tag with a space before '>'", "<root / >"},
    {"an attribute without a value", "<root a/>"},
    {"a name starting with a digit", "<1root/>"},
    {"a space after '<'", "< root/>"},
};

TEST(CompactXml, ReadsItsFormsExactlyAsTinyXmlDoes) {
    for (const XmlCase& c : readAlike) {
        TinyReading tiny(c.text);
        // Checked first, because a tree from a failed parse would be no measure for the compact
        // one.
        ASSERT_FALSE(tiny.document.Error()) << c.what << ": " << tiny.document.ErrorDesc();
        CompactXml xml;
        // The table is const and shared, so the reader gets its own copy, which is moved in and
        // not used again afterwards.
        std::string text = c.text;
        ASSERT_TRUE(xml.parse(std::move(text))) << c.what;
        const TiXmlElement* root = tiny.document.RootElement();
        ASSERT_NE(root, nullptr) << c.what;
        ASSERT_NE(xml.root(), CompactXml::none) << c.what;
        std::string expected, actual;
        describe(root, expected, 0);
        describe(xml, xml.root(), actual, 0);
        // Comparing the reader's own tree before its copy tells the two apart: if this holds and
        // the next check fails, the fault lies in the copy or in the comments.
        EXPECT_EQ(actual, expected) << c.what;
        // The copy made for code that takes TinyXML elements prints as
        // TinyXML's own element does, comments included.
        EXPECT_EQ(printed(xml.toTinyXml(xml.root()).get()), printed(root)) << c.what;
    }
}

TEST(CompactXml, RefusesEverythingElseAndHandsTheTextBackUnchanged) {
    for (const XmlCase& c : leftToTinyXml) {
        CompactXml xml;
        std::string text = c.text;
        // Passed as a named string, not moved, so that its content can be looked at after the
        // refusal.
        EXPECT_FALSE(xml.parse(text)) << c.what;
        // String equality covers the length and the bytes after an embedded zero, so a shortened
        // text would be noticed.
        EXPECT_EQ(text, c.text) << c.what;
        // A refusal may come late, as with an element left open, yet no half-built tree may be
        // visible.
        EXPECT_EQ(xml.root(), CompactXml::none) << c.what;
    }
}

TEST(CompactXml, FindsAttributesAndChildElementsByName) {
    CompactXml xml;
    // The comments sit before the first and the second a, and b lies between the two, so each
    // search by name has something to step over.
    ASSERT_TRUE(xml.parse(std::string("<root><!-- c --><a n=\"1\"/><b/><!-- d --><a n=\"2\" m=\"x\"/></root>")));
    const u32 root = xml.root();
    u32 first = xml.firstChildElement(root, "a");
    ASSERT_NE(first, CompactXml::none);
    EXPECT_STREQ(xml.attribute(first, "n"), "1");
    // An absent attribute gives null, which callers can tell from one that is present but empty.
    EXPECT_EQ(xml.attribute(first, "m"), nullptr);
    const u32 second = xml.nextSiblingElement(first, "a");
    ASSERT_NE(second, CompactXml::none);
    EXPECT_STREQ(xml.attribute(second, "m"), "x");
    EXPECT_EQ(xml.nextSiblingElement(second), CompactXml::none);
    EXPECT_STREQ(xml.name(xml.nextSiblingElement(first)), "b");
    // The name c occurs in the text of a comment, which must not count as an element.
    EXPECT_EQ(xml.firstChildElement(root, "c"), CompactXml::none);

    // A document with no element has no root, as TinyXML's has none.
    CompactXml empty;
    // Parsing succeeds here although there is no element, so callers must check the root as well
    // as the result. White space alone is refused instead.
    ASSERT_TRUE(empty.parse(std::string("<?xml version=\"1.0\"?>\n<!-- only a comment -->\n")));
    EXPECT_EQ(empty.root(), CompactXml::none);
    EXPECT_EQ(TinyReading("<?xml version=\"1.0\"?>\n<!-- only a comment -->\n").document.RootElement(), nullptr);
}

} // namespace
