// A view with the screen's resource group that the filter bar and the person strip take their
// fonts and pictures from: DejaVu fonts from the font writer under the game's font names and
// plain textures under the picture names.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/resources/res_group.h"
#include "engine/gx/font/gx_font.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/ui_controller.h"
#include "tests/engine/ui/widget/widget_fixture.h"
#include "tools/fontwrite/font_writer.h"

namespace zu::test {

// The group is built as text, turned into bytes and loaded through the resource manager, so
// widgets look their resources up by name as usual.
class StripView : public WidgetView {
protected:
    void SetUp() override {
        WidgetView::SetUp();
        // The skip returns from SetUp at once: the test body does not run, group_ stays null, and
        // TearDown still follows.
        if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) GTEST_SKIP() << "no DejaVu";
        const std::string name = wymr::resGroupName();
        std::string textures = "group " + name + " flags 1\n";
        // Each entry starts with the texture's name and already carries its size; the loop adds
        // the shared format and the grey fill.
        for (const char* t : {"line1x64 width 1 height 64", "triangle10x6 width 10 height 6",
                              "Clear64x64 width 64 height 64", "White64x64 width 64 height 64",
                              "Checkbox width 24 height 24", "CheckboxSelected width 24 height 24",
                              "ChiefTorcGrey width 20 height 12"})
            textures += std::string("texture ") + t + " format ABGR_8888 fill 0xff808080\n";
        // The fonts go under the same group name as the textures, and cover characters 32 to 126,
        // the printable ASCII range.
        const std::string fonts = "group " + name +
                                  "\nfaces /usr/share/fonts/truetype/dejavu\n"
                                  "font Lorenzo17 DejaVuSans.ttf points 8 chars 32-126\n"
                                  "font Lorenzo19pt DejaVuSans-Bold.ttf points 9 chars 32-126\n"
                                  "font Trebuchet17 DejaVuSans.ttf points 8 chars 32-126\n"
                                  "font Trebuchet19 DejaVuSans.ttf points 9 chars 32-126\n";
        std::string error;
        // Textures and fonts have parsers of their own, so each text fills a separate group and
        // both are then merged into one.
        groupbin::Group group, pictures, faces;
        ASSERT_TRUE(groupbin::ParseGroupText(textures, &pictures, &error)) << error;
        ASSERT_TRUE(fontwrite::ParseFontText(fonts, &faces, &error)) << error;
        for (const groupbin::Group* part : {&pictures, &faces})
            ASSERT_TRUE(groupbin::MergeGroup(&group, *part, &error)) << error;
        groupbin::Bytes bytes = groupbin::WriteGroup(group, &error);
        ASSERT_FALSE(bytes.empty()) << error;
        // The file on disk is "strip.group.bin" in the rom folder, while LoadGroup below asks for
        // it without the ".bin".
        Put(base_ / "rom" / "strip.group.bin", std::string(bytes.begin(), bytes.end()));
        group_ = ZuResManager()->LoadGroup("strip.group", false);
        ASSERT_NE(group_, nullptr) << ZuResLastLoadError();
        // Colours and fonts are set up after the group is in; the fonts are fetched from the
        // loaded resources, so an earlier call would not find them.
        wymr::initColours();
        wymr::initFonts();
    }
    // The base class goes first because it takes the resource manager away. initFonts then finds
    // none and drops its pointers, which would otherwise lead to fonts of a group that is gone.
    void TearDown() override {
        WidgetView::TearDown();
        wymr::initFonts();  // without the resource manager: every shared font back to none
    }
    // The static cast rests on the class name passed in the lookup, so the two have to name the
    // same type.
    static CZuGxFont* Font(const char* name) {
        return static_cast<CZuGxFont*>(ZuResManager()->GetResNamed(name, "CZuGxFont", 0));
    }
    // Set by a successful SetUp and null when the test is skipped.
    CZuResGroup* group_ = nullptr;
};

}  // namespace zu::test
