// The screens' group file built from texts, for tests and benchmarks: layouts in the UI
// writer's form, textures in the group writer's form and fonts in the font writer's form
// ("font NAME FACE points N" lines over DejaVu), joined under one group name.
#pragma once

#include <string>
#include <vector>

#include "tools/fontwrite/font_writer.h"
#include "tools/groupbin/group_writer.h"
#include "tools/uires/uires.h"

namespace zu::test {

// The two plain textures every widget uses.
inline constexpr const char* kScreenKitTextures =
    "texture White64x64 format ABGR_8888 width 64 height 64 fill 0xffffffff\n"
    "texture Clear64x64 format ABGR_8888 width 64 height 64 fill 0\n";

// False with the error of the writer that refused its text.
inline bool BuildScreenGroup(const std::string& groupName, const std::string& layouts, const std::string& textures,
                             const std::string& fonts, groupbin::Bytes* out, std::string* error) {
    const std::string head = "group " + groupName + " flags 1\n";
    groupbin::Group group, tex, ui, font;
    if (!groupbin::ParseGroupText(head + kScreenKitTextures + textures, &tex, error)) return false;
    uires::Resources res;
    if (!uires::ParseText(head + layouts, &res, error) || !uires::BuildGroup(res, &ui, error)) return false;
    std::vector<const groupbin::Group*> parts = {&tex, &ui};
    if (!fonts.empty()) {
        if (!fontwrite::ParseFontText(head + "faces /usr/share/fonts/truetype/dejavu\n" + fonts, &font, error))
            return false;
        parts.push_back(&font);
    }
    for (const groupbin::Group* part : parts)
        if (!groupbin::MergeGroup(&group, *part, error)) return false;
    *out = groupbin::WriteGroup(group, error);
    return !out->empty();
}

}  // namespace zu::test
