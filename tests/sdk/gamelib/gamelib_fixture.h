// The image-set tests' fixture: the image locator (the SDK's resource locator) and the image factory replaced by the
// in-memory ones for each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "tests/framework/framework_fixture.h"
#include "tests/sdk/gamelib/gamelib_support.h"

namespace qmt::test {

class GamelibTest : public testing::Test {
protected:
    void SetUp() override {
        locator_ = new MapLocator;
        gamelib::imageResourceLocator() = io::DResourceLocatorPtr(locator_.raw());
        DImage::setFactory(microedition::lcdui::DImageFactoryPtr(new PixelFactory));
    }
    void TearDown() override {
        gamelib::imageResourceLocator() = nullptr;
        DImage::clearFactory();
        locator_ = nullptr;
    }
    // The set's three files under name.
    void Install(const std::string& name, const imageset::ImageSet& set) {
        const imageset::Bytes bin = imageset::EncodeBin(set);
        locator_->files[name + ".bin"] = std::string(bin.begin(), bin.end());
        locator_->files[name + ".txt"] = imageset::NameTable(set);
        const imageset::Bytes png =
            imageset::EncodePng(imageset::AtlasPixels(set), std::max(1, set.atlasWidth), std::max(1, set.atlasHeight));
        locator_->files[name + ".png"] = std::string(png.begin(), png.end());
    }
    imageset::ImageSet Compiled(const std::string& source) {
        imageset::ImageSet set;
        std::string error;
        EXPECT_TRUE(imageset::Compile(source, &set, &error)) << error;
        return set;
    }
    gamelib::ImageManagerPtr Load(const std::string& name) {
        gamelib::ImageManagerPtr m(new gamelib::ImageManager);
        m->load(Str(name.c_str()), nullptr);
        return m;
    }
    lang::DPtr<MapLocator> locator_;
};

// The same set-up held inside another fixture, which calls SetUpSets and TearDownSets from
// its own SetUp and TearDown.
struct GamelibSets : GamelibTest {
    void SetUpSets() { GamelibTest::SetUp(); }
    void TearDownSets() { GamelibTest::TearDown(); }
    void TestBody() override {}
    using GamelibTest::Compiled;
    using GamelibTest::Install;
    using GamelibTest::Load;
    using GamelibTest::locator_;
};

}  // namespace qmt::test
