#include <gtest/gtest.h>
#include <tinyxml.h>
#include <string>
#include <cerrno>
#include <cstring>
#include "platform/System.h"
#include "support/FileFaults.h"
#include "support/TempDir.h"
#include "utils/CompactXml.h"
#include "utils/XmlUtils.h"
#include "support/TestPaths.h"

using namespace TUL;
using KestraneTest::readAll;
using KestraneTest::TempDir;
using KestraneTest::writeAll;

namespace {
const std::string fixtures = (KestraneTest::fixturesDir() + "/xml/");
}

TEST(XmlUtils, SavedDocumentsMatchTheEnginesLayoutByteForByte) {
    TempDir dir;
    std::string path = dir.file("nested.xml");
    TiXmlDocument document(path.c_str());
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    auto* node = new TiXmlElement("node");
    node->SetAttribute("name", "bird");
    node->SetAttribute("position", "1.5 -2.0");
    root->LinkEndChild(node);
    auto* component = new TiXmlElement("component");
    component->SetAttribute("type", "Spatial2d");
    node->LinkEndChild(component);
    auto* child = new TiXmlElement("node");
    child->SetAttribute("name", "wing & tail <1>");
    node->LinkEndChild(child);
    root->LinkEndChild(new TiXmlElement("empty"));
    ASSERT_TRUE(XmlUtils::saveDocument(&document));
    EXPECT_EQ(readAll(fixtures + "nested.xml"), readAll(path));

    std::string emptyPath = dir.file("empty.xml");
    ASSERT_TRUE(XmlUtils::createEmptyDocument(emptyPath.c_str()));
    EXPECT_EQ("<root />\n", readAll(emptyPath));

    // What was saved loads back strictly and saves to the same bytes.
    TiXmlDocument again(dir.file("copy.xml").c_str());
    ASSERT_TRUE(XmlUtils::loadDocument(&again, path.c_str(), true));
    ASSERT_TRUE(XmlUtils::saveDocument(&again));
    EXPECT_EQ(readAll(path), readAll(dir.file("copy.xml")));
}

TEST(XmlUtils, AFailedSaveIsReportedAndKeepsNothingHalfWritten) {
    TempDir dir;
    std::string path = dir.file("no/such/folder/file.xml");
    TiXmlDocument document(path.c_str());
    document.LinkEndChild(new TiXmlElement("root"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(XmlUtils::saveDocument(&document));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find(path)) << err;
}

// A save the writer refuses, with no failed system call, names the file
// and why in its group's failure, never the system's "Input/output error"
// or "Permission denied" for a call that was not made.
TEST(XmlUtils, ASaveRefusedWithoutASystemErrorNamesTheFileAndWhy) {
    TempDir dir;
    const std::string kept = dir.file("progress.xml");
    writeAll(kept, "<progress/>");
    {
        KestraneTest::FileFaults faults;
        faults.failOpen(kept, EACCES);
        TiXmlDocument unread(kept.c_str());
        testing::internal::CaptureStderr();
        EXPECT_EQ(XmlUtils::LoadResult::Unreadable, XmlUtils::loadPlayerFile(&unread, kept.c_str()));
        testing::internal::GetCapturedStderr();
    }
    const std::string empty = dir.file("empty.xml");
    struct Case {
        std::string path;
        bool withRoot;
        const char* because;
    };
    for (const Case& c : {Case{kept, true, "could not be read, so it is not replaced"},
                          Case{empty, false, "nothing to save"}}) {
        TiXmlDocument document(c.path.c_str());
        if (c.withRoot) document.LinkEndChild(new TiXmlElement("progress"));
        System::beginFileGroup();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(XmlUtils::saveDocument(&document)) << c.path;
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(System::commitFileGroup()) << c.path;
        std::string path, reason;
        System::fileGroupFailure(path, reason);
        EXPECT_EQ(c.path, path);
        EXPECT_NE(std::string::npos, reason.find(c.because)) << reason;
    }
    EXPECT_EQ("<progress/>", readAll(kept));
}

TEST(XmlUtils, StrictLoadReportsTheRowOfAParseError) {
    TiXmlDocument document;
    std::string path = fixtures + "broken-line2.xml";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(XmlUtils::loadDocument(&document, path.c_str(), false));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("FATAL ERROR: src/utils/XmlUtils")) << err;
    EXPECT_NE(std::string::npos, err.find("bool TUL::XmlUtils::loadDocument(TiXmlDocument*, const char*, bool)")) << err;
    EXPECT_NE(std::string::npos, err.find("Error parsing file '" + path + "':\nTinyXML error '")) << err;
    EXPECT_NE(std::string::npos, err.find("' at row 2, col ")) << err;

    // Tolerant loading fails the same way, silently.
    TiXmlDocument tolerant;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(XmlUtils::tryLoadDocument(&tolerant, path.c_str(), true));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(XmlUtils, AnEmptyFileIsAParseError) {
    TempDir dir;
    std::string path = dir.file("empty.xml");
    writeAll(path, "");
    TiXmlDocument document;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(XmlUtils::loadDocument(&document, path.c_str(), true));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("Error parsing file '" + path + "'")) << err;
}

TEST(XmlUtils, AMissingFileIsSilentUnlessAskedFor) {
    TempDir dir;
    std::string path = dir.file("absent.xml");
    TiXmlDocument document;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(XmlUtils::loadDocument(&document, path.c_str(), false));
    EXPECT_FALSE(XmlUtils::tryLoadDocument(&document, path.c_str(), false));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());

    testing::internal::CaptureStdout();
    EXPECT_FALSE(XmlUtils::loadDocument(&document, path.c_str(), true));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("skipping missing file '" + path + "'\n", out);
}

TEST(XmlUtils, AGoodFileLoads) {
    TiXmlDocument document;
    ASSERT_TRUE(XmlUtils::loadDocument(&document, (fixtures + "nested.xml").c_str(), true));
    const TiXmlElement* node = document.RootElement()->FirstChildElement("node");
    ASSERT_NE(nullptr, node);
    EXPECT_STREQ("1.5 -2.0", node->Attribute("position"));
    EXPECT_STREQ("wing & tail <1>", node->FirstChildElement("node")->Attribute("name"));
}

// The nesting count that guards the parser: comments, declarations, CDATA
// and quoted '>' don't open elements; empty elements and closing tags
// don't deepen.
TEST(XmlUtils, NestingDepthCountsOnlyOpenElements) {
    const struct {
        const char* text;
        std::size_t depth;
    } cases[] = {
        {"", 0},
        {"<root />", 0},
        {"<root></root>", 1},
        {"<?xml version=\"1.0\" ?><root><a><b/></a><c></c></root>", 2},
        {"<root><!-- <a><b><c> --></root>", 1},
        {"<root><![CDATA[<a><b>]]></root>", 1},
        {"<root name=\"x>y\"><a v='/>'></a></root>", 2},
        {"<a><b><c><d>", 4},
        {"<a><b></b><b></b></a>", 2},
        {"<a", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.depth, XmlUtils::nestingDepth(c.text, std::strlen(c.text))) << c.text;
}

// A document nested past the limit is refused before the parser sees it,
// with one line naming the file, by the strict and the tolerant form alike;
// one at the limit loads.
TEST(XmlUtils, DocumentsNestedTooDeepAreRefusedBeforeParsing) {
    TempDir dir;
    auto nested = [](std::size_t levels) {
        std::string text;
        for (std::size_t i = 0; i < levels; ++i) text += "<n>";
        for (std::size_t i = 0; i < levels; ++i) text += "</n>";
        return text;
    };
    writeAll(dir.file("deep.xml"), nested(60000));
    writeAll(dir.file("limit.xml"), nested(XmlUtils::maxNestingDepth));
    for (bool strict : {true, false}) {
        TiXmlDocument document;
        testing::internal::CaptureStderr();
        const bool loaded = strict ? XmlUtils::loadDocument(&document, dir.file("deep.xml").c_str(), true)
                                   : XmlUtils::tryLoadDocument(&document, dir.file("deep.xml").c_str(), true);
        EXPECT_FALSE(loaded);
        EXPECT_EQ("file '" + dir.file("deep.xml") + "' nests its elements deeper than 256 levels: not loaded\n",
                  testing::internal::GetCapturedStderr());
        EXPECT_EQ(nullptr, document.RootElement());
    }
    TiXmlDocument atLimit;
    EXPECT_TRUE(XmlUtils::loadDocument(&atLimit, dir.file("limit.xml").c_str(), true));
}

// An element with more attributes than the limit is refused before the
// parser sees it (its work grows with their square: 100000 took minutes),
// by every loading form, the progress file's too; one at the limit loads.
// The work is the parser's: a refused file has no element parsed.
TEST(XmlUtils, ElementsWithTooManyAttributesAreRefusedBeforeParsing) {
    TempDir dir;
    auto wide = [](std::size_t attributes) {
        std::string text = "<root><e";
        for (std::size_t i = 0; i < attributes; ++i) text += " a" + std::to_string(i) + "=\"1\"";
        return text + " note=\"a=b\" /></root>";
    };
    writeAll(dir.file("wide.xml"), wide(100000));
    writeAll(dir.file("limit.xml"), wide(XmlUtils::maxAttributesPerElement - 1));
    EXPECT_EQ(100001u, XmlUtils::shapeOf(wide(100000).data(), wide(100000).size()).attributes);
    const char* quoted = "<a b='=' c=\"=\">x = y</a>";
    EXPECT_EQ(2u, XmlUtils::shapeOf(quoted, std::strlen(quoted)).attributes) << "only names given values count";
    const std::string refusal =
        "file '" + dir.file("wide.xml") + "' has an element with more than 1024 attributes: not loaded\n";
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        TiXmlDocument document;
        testing::internal::CaptureStderr();
        const std::string file = dir.file("wide.xml");
        const char* path = file.c_str();
        const bool refused = form == 0   ? !XmlUtils::loadDocument(&document, path, true)
                             : form == 1 ? !XmlUtils::tryLoadDocument(&document, path, true)
                                         : XmlUtils::loadPlayerFile(&document, path) == XmlUtils::LoadResult::Damaged;
        EXPECT_TRUE(refused);
        EXPECT_EQ(refusal, testing::internal::GetCapturedStderr());
        EXPECT_EQ(nullptr, document.RootElement());
    }
    CompactXml compact;
    TiXmlDocument unused;
    testing::internal::CaptureStderr();
    EXPECT_EQ(XmlUtils::Loaded::Nothing, XmlUtils::loadLevelFile(compact, unused, dir.file("wide.xml").c_str()));
    EXPECT_EQ(refusal, testing::internal::GetCapturedStderr());
    TiXmlDocument atLimit;
    ASSERT_TRUE(XmlUtils::loadDocument(&atLimit, dir.file("limit.xml").c_str(), true));
    const TiXmlAttribute* a = atLimit.RootElement()->FirstChildElement()->FirstAttribute();
    std::size_t count = 0;
    for (; a; a = a->Next()) ++count;
    EXPECT_EQ(XmlUtils::maxAttributesPerElement, count);
}

// Files that end inside a UTF-8 character: the parser gets zero bytes
// behind the text, so it fails on the text's own end and nothing past it.
TEST(XmlUtils, AFileEndingInsideACharacterFailsCleanly) {
    for (const char* name : {"cut-in-character.xml", "ends-in-lead-byte.xml"}) {
        TiXmlDocument document;
        EXPECT_FALSE(XmlUtils::tryLoadDocument(&document, (fixtures + name).c_str(), true)) << name;
    }
}

// Bytes that start no whole UTF-8 character are read as U+FFFD wherever
// they stand, among long runs of plain text or whole characters of every
// length, which stay as they are; a file with none is read unchanged and
// logs nothing.
TEST(XmlUtils, BrokenLeadBytesAreReadAsReplacementCharacters) {
    const std::string run = "abcdefghijklmnopq"; // longer than a word of bytes
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string value;
        std::string read;
    } cases[] = {
        {run, run},
        {run + "\xC3\xA9" + run + "\xE2\x82\xAC" + "\xF0\x9F\x90\xA6" + run,
         run + "\xC3\xA9" + run + "\xE2\x82\xAC" + "\xF0\x9F\x90\xA6" + run},
        {"\xC3", fffd},
        {"a\xC3", "a" + fffd},
        {run + "\xC3", run + fffd},
        {"1234567\xE2", "1234567" + fffd},
        {"12345678\xE2 x", "12345678" + fffd + " x"},
        {"\xC3 \xC3 " + run + "\xF0x", fffd + " " + fffd + " " + run + fffd + "x"},
        {"\xC3\xA9\xC3" + run + "\xC3\xA9", "\xC3\xA9" + fffd + run + "\xC3\xA9"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.file("value.xml");
        writeAll(path, "<root name=\"" + c.value + "\" />\n");
        TiXmlDocument document;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(XmlUtils::loadDocument(&document, path.c_str(), true)) << c.value;
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.read, document.RootElement()->Attribute("name")) << c.value;
        const std::string expectedLog =
            c.read == c.value
                ? ""
                : "file '" + path + "' holds bytes that start no whole UTF-8 character: each is read as U+FFFD\n";
        EXPECT_EQ(expectedLog, log) << c.value;
    }
}

// A level file is read into the compact tree when that reads it, else into
// TinyXML's document, else not at all; whichever way, it is reported as
// loadDocument reports it (no note of a missing file, the same notes of a
// badly encoded or too deeply nested file, the same report of a parse
// error), and with `report` false nothing is logged.
TEST(XmlUtils, ALevelFileLoadsAsLoadDocumentLoadsItIntoTheTreeThatReadsIt) {
    TempDir dir;
    std::string deep;
    for (std::size_t i = 0; i <= XmlUtils::maxNestingDepth; ++i)
        deep += "<a>";
    for (std::size_t i = 0; i <= XmlUtils::maxNestingDepth; ++i)
        deep += "</a>";
    struct Case {
        const char* what;
        const char* content; // null: no file
        XmlUtils::Loaded loaded;
        const char* note;  // in the output of a reported load; null: none
        const char* value; // the root's "a" as read; null: not checked
    };
    const Case cases[] = {
        {"a plain level", "<root>\n\t<node name=\"x\" a=\"1\" />\n</root>\n", XmlUtils::Loaded::Compact, nullptr,
         nullptr},
        {"a value with entities", "<root a=\"fish &amp; chips\" />", XmlUtils::Loaded::Compact, nullptr,
         "fish & chips"},
        {"a lead byte cut short in a value", "<root a=\"x\xC3\" />", XmlUtils::Loaded::Compact,
         "holds bytes that start no whole UTF-8 character", "x\xEF\xBF\xBD"},
        {"text in an element", "<root>hello<node /></root>", XmlUtils::Loaded::Document, nullptr, nullptr},
        {"a character reference", "<root a=\"&#65;\" />", XmlUtils::Loaded::Document, nullptr, "A"},
        {"an element left open", "<root><node name=\"x\"></root>", XmlUtils::Loaded::Nothing, "Error parsing file",
         nullptr},
        {"an empty file", "", XmlUtils::Loaded::Nothing, "Error parsing file", nullptr},
        {"elements nested too deeply", deep.c_str(), XmlUtils::Loaded::Nothing, "nests its elements deeper than",
         nullptr},
        {"no file", nullptr, XmlUtils::Loaded::Nothing, nullptr, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir.file("level" + std::to_string(n++) + ".objects.xml");
        if (c.content)
            writeAll(path, c.content);
        for (const bool report : {true, false}) {
            CompactXml compact;
            TiXmlDocument document;
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const XmlUtils::Loaded loaded = XmlUtils::loadLevelFile(compact, document, path.c_str(), report);
            const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
            EXPECT_EQ(loaded, c.loaded) << c.what;
            if (!report) {
                EXPECT_EQ(out, "") << c.what;
                continue;
            }
            TiXmlDocument reference;
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const bool referenceLoaded = XmlUtils::loadDocument(&reference, path.c_str(), false);
            const std::string referenceOut =
                testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
            EXPECT_EQ(referenceLoaded, loaded != XmlUtils::Loaded::Nothing) << c.what;
            EXPECT_EQ(out, referenceOut) << c.what;
            EXPECT_EQ(out.find(c.note ? c.note : "\x01") != std::string::npos, c.note != nullptr) << c.what << out;
            if (c.note && c.loaded == XmlUtils::Loaded::Nothing) {
                EXPECT_NE(out.find(path), std::string::npos) << c.what << out;
            }
            if (c.value) {
                const char* value = loaded == XmlUtils::Loaded::Compact ? compact.attribute(compact.root(), "a")
                                    : document.RootElement()       ? document.RootElement()->Attribute("a")
                                                                   : nullptr;
                ASSERT_NE(value, nullptr) << c.what;
                EXPECT_STREQ(value, c.value) << c.what;
                EXPECT_STREQ(value, reference.RootElement()->Attribute("a")) << c.what;
            }
        }
    }
}
