// An atlas group written by the group writer: the text form, its texture "a" replaced by a
// gradient whose texels can be told apart, loaded from rom:// as the resource manager loads it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/resources/res_group.h"
#include "tools/groupbin/atlas.h"
#include "tools/groupbin/group_writer.h"

namespace zu::test {

// A w x h RGB_565 texture whose texel (x, y) is x + 64 y.
inline groupbin::TextureRecord AtlasGradient(uint16_t w, uint16_t h) {
    groupbin::TextureRecord t;
    t.image.format = 3;
    t.image.width = w, t.image.height = h, t.image.pitch = uint16_t(2 * w);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) groupbin::PutU16(t.image.texels, uint16_t(x + 64 * y));
    return t;
}

// Sources "a" (30 x 30) and "b" (16 x 8, also kept as itself) on one page of a 16-bit batch
// with a border of 2; material "panel" draws "a", "plain" a texture outside the atlas.
inline const char* const kAtlasText =
    "group atlasgrp\n"
    "texture a format RGB_565 width 30 height 30 fill 0x1234\n"
    "texture b format RGB_565 width 16 height 8 fill 0xf800\n"
    "material panel tex0 a diffuse 0xff102030\n"
    "material plain tex0 other\n"
    "texture other format RGB_565 width 4 height 4\n"
    "keep b\n"
    "batch flags 0x8 border 2\n"
    "batchmaterial pagemat blend 1 diffuse 0xff8080ff\n"
    "page\n"
    "part a\n"
    "part b\n";

// The group of the text, texture "a" replaced by the 30 x 30 gradient when asked.
inline groupbin::Group ParseAtlas(const std::string& text, bool gradient = false) {
    groupbin::Group g;
    std::string error;
    EXPECT_TRUE(groupbin::ParseGroupText(text, &g, &error)) << error;
    if (gradient)
        for (groupbin::List& l : g.lists)
            for (groupbin::Resource& r : l.resources)
                if (r.name == "a") r.data = groupbin::TextureBytes(AtlasGradient(30, 30), g.version);
    return g;
}

// Written as rom://atlas.bin under the test's folder and loaded.
inline CZuResGroup* LoadAtlas(const std::filesystem::path& base, const groupbin::Group& g) {
    std::string error;
    groupbin::Bytes bytes = groupbin::WriteGroup(g, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    std::filesystem::create_directories(base / "rom");
    std::ofstream(base / "rom" / "atlas.bin", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                      std::streamsize(bytes.size()));
    return ZuResManager()->LoadGroup("atlas", false);
}

}  // namespace zu::test
