// Layout loader tests: the GUI fixture with the in-memory image sets and locator of the game
// library tests, the locator installed as the loader's, and the loader's cache dropped after
// each test.
#pragma once

#include <string>

#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/gamelib/src/gamelib/image_manager.h"
#include "sdk/guilib/gui_loader.h"
#include "tests/sdk/gamelib/gamelib_fixture.h"
#include "tests/sdk/guilib/guilib_fixture.h"
#include "tests/sdk/guilib/text_support.h"

namespace qmt::test {

using gl::DXMLNode;
using gl::DXMLNodePtr;
using gl::GUILoader;
using gl::GUILoaderPtr;

// The element of a one-element document.
inline DXMLNodePtr XmlElement(const std::string& xml) {
    const DXMLNodePtr node = DXMLNode::parse(xml.data(), int32_t(xml.size()));
    EXPECT_FALSE(node.isNull()) << xml;
    return node;
}

class LoaderTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        sets_.SetUpSets();
        GUILoader::setResourceLocator(io::DResourceLocatorPtr(sets_.locator_.raw()));
        handlers_ = new util::DHashtable(11, 75);
        fonts_ = new gl::GUIFontHash();
        imageSets_ = new gl::GUIImageManagerHash();
    }
    void TearDown() override {
        GUILoader::releaseAll();
        handlers_ = nullptr;
        fonts_ = nullptr;
        imageSets_ = nullptr;
        sets_.TearDownSets();
        GuiTest::TearDown();
    }
    MapLocator& Files() { return *sets_.locator_; }
    // The layout under name (a new one for each call without), loaded and built with the
    // fixture's tables.
    GUIWidgetPtr Build(const std::string& layout, const GUIWidgetPtr& target = nullptr, std::string name = "") {
        if (name.empty()) name = "gui/test" + std::to_string(++builds_) + ".wxs";
        Files().files[name] = layout;
        loader_ = GUILoader::forFile(Str(name.c_str()));
        return loader_->createWidgets(handlers_, fonts_, imageSets_, target);
    }
    // The id that the last build gave the variable, -2 when it has none.
    int32_t VariableId(const char* name) const {
        auto* id = static_cast<lang::DInteger*>(loader_->getVariables()->get(lang::DObjectPtr(Str(name))));
        return id ? id->intValue() : -2;
    }
    void AddHandler(const char* name, int32_t type) {
        handlers_->put(lang::DObjectPtr(Str(name)), lang::DObjectPtr(new gl::GUIEventParams(type, 0, nullptr)));
    }

    GamelibSets sets_;
    util::DHashtablePtr handlers_;
    gl::GUIFontHashPtr fonts_;
    gl::GUIImageManagerHashPtr imageSets_;
    GUILoaderPtr loader_;
    int builds_ = 0;
};

}  // namespace qmt::test
