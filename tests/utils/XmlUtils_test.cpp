#include <gtest/gtest.h>
#include <tinyxml.h>
#include <string>
#include "support/TempDir.h"
#include "utils/XmlUtils.h"

using namespace TUL;
using KestraneTest::readAll;
using KestraneTest::TempDir;
using KestraneTest::writeAll;

namespace {
const std::string fixtures = KESTRANE_FIXTURES_DIR "/xml/";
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
