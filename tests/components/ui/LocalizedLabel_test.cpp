// The localized label: every way of setting its text looks the text up in
// the current language, and only the translation is kept.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "TextLabelTestSupport.h"
#include "components/ui/LocalizedLabel.h"

namespace {

using namespace TUL;
using KestraneTest::TextLabelFixture;

class LocalizedLabelTest : public TextLabelFixture {};

TEST_F(LocalizedLabelTest, TheDefsKeyShowsTheCurrentLanguagesEntry) {
    struct Row {
        const char* key;
        bool uppercase;
        const char* text;
    } rows[] = {
        {"title", false, "Kestrane"},
        {"pct", false, "100% sure"},
        {"no such key", false, "no such key"},
        {"mix", true, "Hello World"},
        // Formatted without arguments: conversions stay as they stand.
        {"%s%s%n", false, "%s%s%n"},
        {"", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        LocalizedLabel::Def def;
        def.text = row.key;
        def.uppercase = row.uppercase;
        LocalizedLabel* label = labelOn<LocalizedLabel>(make("label"), def);
        ASSERT_NE(nullptr, label);
        label->update(UpdatePhase::FrameRender);
        EXPECT_EQ(row.text, label->text());
        std::string text;
        ASSERT_TRUE(label->findProperty("text")->toText(label, text));
        EXPECT_EQ(row.text, text);
        const std::string shown = row.uppercase ? "HELLO WORLD" : row.text;
        EXPECT_EQ(layoutOf(*label, shown), built(*label));
        if (shown.empty()) {
            EXPECT_EQ(0u, label->vertexCount());
        }
        Node::destroyAll();
    }
}

TEST_F(LocalizedLabelTest, TextSetOnAStartedLabelIsTranslatedAndLaidOutAtOnce) {
    LocalizedLabel::Def def;
    def.uppercase = false;
    def.text = "title";
    LocalizedLabel* label = labelOn<LocalizedLabel>(make("label"), def);
    start(label);
    label->findProperty("text")->fromText(label, "pct");
    EXPECT_EQ("100% sure", label->text());
    EXPECT_EQ(layoutOf(*label, "100% sure"), built(*label)) << "no update ran";
    label->setText("mix");
    EXPECT_EQ(layoutOf(*label, "Hello World"), built(*label));

    // A language made current later is not followed until the text is set
    // again.
    Language other{Language::Definition()};
    other.strings = {{"mix", "Hallo Welt"}};
    LanguageManager::instance().setCurrentLanguage(&other);
    EXPECT_EQ("Hello World", label->text());
    label->setText("mix");
    EXPECT_EQ("Hallo Welt", label->text());
    LanguageManager::instance().setCurrentLanguage(language.get());
}

// The key is not kept: a written Def holds the translation, which applied
// again is looked up as a key, misses and stays.
TEST_F(LocalizedLabelTest, AWrittenDefKeepsTheTranslation) {
    LocalizedLabel::Def def;
    def.text = "title";
    LocalizedLabel* label = labelOn<LocalizedLabel>(make("label"), def);
    std::unique_ptr<Component::Def> written(label->createDef());
    ASSERT_NE(nullptr, dynamic_cast<LocalizedLabel::Def*>(written.get()));
    EXPECT_EQ("Kestrane", static_cast<LocalizedLabel::Def*>(written.get())->text);
    EXPECT_EQ(Symbol("tlFont"), static_cast<LocalizedLabel::Def*>(written.get())->font);
    label->readDef(written.get(), true);
    EXPECT_EQ("Kestrane", label->text());

    // The type's Defs are its own, with the whole chain of defaults.
    std::unique_ptr<Component::Def> fresh(ComponentManager::createDef(Symbol("LocalizedLabel"), nullptr));
    auto* typed = dynamic_cast<LocalizedLabel::Def*>(fresh.get());
    ASSERT_NE(nullptr, typed);
    EXPECT_EQ(Symbol("defaultTexture"), typed->texture);
    EXPECT_TRUE(typed->text.empty());
}

} // namespace
