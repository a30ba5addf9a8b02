#pragma once
// What the text-label tests share: the render fixture (fresh nodes,
// component pools, a recording GL layer and one camera) with a small
// bitmap font, a test language made current, the level's property
// references, and an engine object on a clock of the test's own whose
// frames run the component update phases in the frame's order, with the
// task manager on the engine's game time.
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "../logic/LogicEngineSupport.h"
#include "components/rendering/RenderTestSupport.h"
#include "core/PropertyReference.h"
#include "core/properties/Property.h"
#include "resources/LanguageManager.h"
#include "support/TempDir.h"
#include "ui/tulved/GUIManager.h"
#include "support/EditorRows.h"

namespace KestraneTest {

class TextLabelFixture : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        writeAll(dir.file("tlFont.fnt"), fontFile());
        texture("tlFont", 128, 128, 1);
        TUL::Font::Definition definition;
        definition.path = TUL::FixedSymbol(dir.file("tlFont.fnt"));
        font = TUL::FontManager::instance().create(TUL::FixedSymbol("tlFont"), definition);
        ASSERT_NE(nullptr, font);

        TUL::LanguageManager& languages = TUL::LanguageManager::instance();
        m_previousLanguage = languages.currentLanguage();
        language = std::make_unique<TUL::Language>(TUL::Language::Definition());
        language->strings = {{"title", "Kestrane"}, {"pct", "100%% sure"}, {"mix", "Hello World"}};
        languages.setCurrentLanguage(language.get());

        TUL::PropertyReferenceManager::instance().init();
        TUL::PropertyReferenceManager::instance().releaseAll(TUL::FixedSymbol("temp"));
        resetNotifications();

        clearTasks();
        engine.setClock([this] { return now; });
        quietly([this] { engine.init(); });
    }
    void TearDown() override {
        // The components go first: they give their tasks back.
        TUL::Node::destroyAll();
        clearTasks();
        TUL::TaskManager::instance().setTimeSource(nullptr);
        TUL::ActionManager& actions = TUL::ActionManager::instance();
        actions.clear();
        actions.setTimeScaleLimiter(nullptr);
        actions.setGameTimeSource(nullptr);
        TUL::PropertyReferenceManager::instance().releaseAll(TUL::FixedSymbol("temp"));
        TUL::LanguageManager::instance().setCurrentLanguage(m_previousLanguage);
        language.reset();
        resetNotifications();
        RenderFixture::TearDown();
    }

    // Every task deleted, without the manager's log line in the output.
    static void clearTasks() {
        quietly([] { TUL::TaskManager::instance().clear(); });
        TUL::TaskManager::instance().update();
    }
    static void resetNotifications() {
        KestraneTest::clearEditorRows();
    }

    // One frame of 1/32 s (a sum of them is exact).
    void frame(TUL::f64 seconds = 1.0 / 32.0) {
        now += seconds;
        engine.update();
    }
    // Frames until the game clock has advanced by that much.
    void runGame(TUL::f64 seconds) {
        const TUL::f64 end = engine.gameTime() + seconds;
        do
            frame();
        while (engine.gameTime() < end);
    }

    // A node as the render fixture makes it, a root registered under its
    // name as well, so that paths can name it and its children.
    static TUL::Node* make(const char* name, TUL::Node* parent = nullptr) {
        TUL::Node* node = RenderFixture::make(name, parent);
        if (node && !parent)
            node->refreshFullName(false);
        return node;
    }

    // A component of the class on the node with the Def applied as a level
    // load applies it, the label's font set.
    template <class C> C* labelOn(TUL::Node* node, typename C::Def def = typename C::Def()) {
        def.font = TUL::Symbol("tlFont");
        return load<C>(node, def);
    }
    // Stages 3 and 4 for every component of the node's tree, in order.
    static void startTree(TUL::Node* node) {
        for (TUL::u32 stage = 3; stage <= 4; ++stage) raise(node, stage);
    }
    static void raise(TUL::Node* node, TUL::u32 stage) {
        for (TUL::Component* component : node->components())
            if (component->initStage() < stage) component->setInitStage(stage);
        for (TUL::Node* child : node->children()) raise(child, stage);
    }

    // What the font lays out for the text, with the label's values.
    std::vector<TUL::f32> layoutOf(const TUL::BitmapFontLabel& l, const std::string& display) const {
        std::vector<TUL::f32> vertices(5u * TUL::Font::vertexCountFor(display));
        std::vector<TUL::u16> indices(TUL::Font::indexCountFor(display));
        TUL::V2f size;
        const TUL::u32 glyphs = font->layoutText(display, vertices.data(), indices.data(), 0, size,
                                                 TUL::Layer::depthOf(&l), l.tracking, false, l.alignment, true);
        vertices.resize(20u * glyphs);
        return vertices;
    }
    static std::vector<TUL::f32> built(const TUL::BitmapFontLabel& l) {
        return std::vector<TUL::f32>(l.glyphVertices(), l.glyphVertices() + 5u * l.vertexCount());
    }

    TempDir dir;
    TUL::Font* font = nullptr;
    std::unique_ptr<TUL::Language> language;
    TUL::f64 now = 50.0;
    LogicEngineServices services;
    TUL::Tulvar engine{&services};

private:
    // Printable ASCII in 8 x 8 cells of a 128 x 128 page.
    static std::string fontFile() {
        std::string text = "<?xml version=\"1.0\"?>\n<font>\n  <info face=\"t\" size=\"8\" spacing=\"0,0\"/>\n"
                           "  <common lineHeight=\"10\" base=\"8\" scaleW=\"128\" scaleH=\"128\" pages=\"1\"/>\n"
                           "  <pages><page id=\"0\" file=\"ignored.png\"/></pages>\n  <chars>\n";
        for (int c = 32; c < 127; ++c) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "    <char id=\"%d\" x=\"%d\" y=\"%d\" width=\"6\" height=\"8\" xoffset=\"0\" yoffset=\"0\" "
                          "xadvance=\"7\" page=\"0\"/>\n",
                          c, (c % 16) * 8, (c / 16) * 8);
            text += line;
        }
        return text + "  </chars>\n</font>\n";
    }

    TUL::Language* m_previousLanguage = nullptr;
};

} // namespace KestraneTest
