// The node filter, prioritizer and tagger in level XML: an element is read
// into the live component and written back with only what differs from the
// defaults, lists in the engine's list form (names joined by ",").
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tinyxml.h>
#include "NodeChoiceTestSupport.h"
#include "components/logic/NodeFilter.h"
#include "components/logic/Prioritizer.h"
#include "components/logic/Tagger.h"
#include "support/XmlText.h"

namespace KestraneTest {
namespace {

// Loads nodes from XML text and compares what is written back, character for character. One way
// out saves the whole node, the other writes a definition taken from the live component, which
// shows changes made after loading. The parsed documents are kept by the fixture, so their
// elements stay valid until the test ends.
class NodeChoiceXmlTest : public NodeChoiceFixture {
protected:
    // The node the element describes, loaded as a level loads it.
    Node* loadNode(const char* xml) {
        m_documents.push_back(std::make_unique<TiXmlDocument>());
        m_documents.back()->Parse(xml);
        // A fatal assertion can't be used in a function that returns a value, so a parse error is
        // only recorded here and callers check the node for null.
        EXPECT_FALSE(m_documents.back()->Error()) << xml;
        return Node::createFromXml(m_documents.back()->RootElement(), Sym::level);
    }
    static std::string saved(Node* node) {
        TiXmlElement holder("holder");
        // The node is written below a throwaway element, whose first child is then the node's own
        // element.
        node->save(&holder, false, false);
        return xmlText(*holder.FirstChildElement(), false);
    }
    // The component's live values written as its Def element.
    static std::string liveElement(Component* component) {
        std::unique_ptr<Component::Def> def(component->createDef());
        // The definition gets its type name here, before it is written as an element.
        def->typeName = component->getType()->name;
        TiXmlElement holder("holder");
        def->writeXml(&holder, nullptr, false);
        return xmlText(*holder.FirstChildElement(), false);
    }

    std::vector<std::unique_ptr<TiXmlDocument>> m_documents;
};

TEST_F(NodeChoiceXmlTest, LevelElementsRoundTrip) {
    struct Case {
        const char* read;
        const char* written;
    };
    // Values equal to the default vanish: allRules and recursive are read as false and not
    // written, while exclude='false' stays because its default is true. Blanks after a comma are
    // dropped, but those around the "+" belong to the entry and stay.
    const Case cases[] = {
        {"<node name='n'><NodeFilter name='gate' tags='robin,bird' components='NodeBox' nodes='a.b' exclude='false' "
         "checkTemplateHierarchy='true' allRules='false'/></node>",
         "<node name=\"n\"><NodeFilter name=\"gate\" tags=\"robin,bird\" components=\"NodeBox\" nodes=\"a.b\" "
         "exclude=\"false\" checkTemplateHierarchy=\"true\" /></node>"},
        {"<node name='n'><NodeFilter/></node>", "<node name=\"n\"><NodeFilter /></node>"},
        {"<node name='n'><Prioritizer name='eye' priorityList='NodeProbe,NodeBox' "
         "priorityTags='robin + male,bird'/></node>",
         "<node name=\"n\"><Prioritizer name=\"eye\" priorityList=\"NodeProbe,NodeBox\" "
         "priorityTags=\"robin + male,bird\" /></node>"},
        {"<node name='n'><Tagger tags='robin, robin' recursive='false'/></node>",
         "<node name=\"n\"><Tagger tags=\"robin,robin\" /></node>"},
    };
    for (const Case& c : cases) {
        Node* node = loadNode(c.read);
        ASSERT_NE(node, nullptr) << c.read;
        EXPECT_EQ(saved(node), c.written);
        Node::destroy(node, false);
    }
}

TEST_F(NodeChoiceXmlTest, WhatIsLoadedIsInForce) {
    Node* node = loadNode(
        "<node name='n'><NodeFilter tags='robin' exclude='false'/><Prioritizer priorityTags='robin + male'/>"
        "<Tagger tags='robin, robin' recursive='true'/><node name='c'/></node>");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->children().size(), 1u);
    // The child has no tags of its own in the XML; the recursive tagger gave it this one.
    EXPECT_EQ(node->children()[0]->tags(), bit("robin"));
    auto* filter = node->getComponent<NodeFilter>();
    auto* prioritizer = node->getComponent<Prioritizer>();
    auto* tagger = node->getComponent<Tagger>();
    ASSERT_TRUE(filter && prioritizer && tagger);
    // The filter lets through only what holds "robin", and the node has that tag from its tagger,
    // so this needs both components at work.
    EXPECT_TRUE(filter->accepts(node));
    // "robin + male" is one entry, so it becomes one mask with two bits, not two masks.
    EXPECT_EQ(prioritizer->priorityTagMasks(), std::vector<u64>{bit("robin") | bit("male")});
    // A repeated name is kept, and written again as it stands.
    EXPECT_EQ(tagger->tags(), fixedList({"robin", "robin"}));
    // The new tag goes to the end of the list, behind both copies of the first name.
    tagger->addTag(FixedSymbol("bird"));
    EXPECT_EQ(liveElement(tagger), "<Tagger recursive=\"true\" tags=\"robin,robin,bird\" />");
    prioritizer->setPriorityTags(symbolList({"bird"}));
    EXPECT_EQ(liveElement(prioritizer), "<Prioritizer priorityTags=\"bird\" />");
}

} // namespace
} // namespace KestraneTest
