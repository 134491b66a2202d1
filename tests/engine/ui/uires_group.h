// The group the UI resource tool builds from a text, as the bytes of its group file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tools/uires/uires.h"

namespace zu::test {

inline groupbin::Bytes UiresGroupBytes(const std::string& text, uires::Resources* res) {
    std::string error;
    groupbin::Group g;
    EXPECT_TRUE(uires::ParseText(text, res, &error)) << error;
    EXPECT_TRUE(uires::BuildGroup(*res, &g, &error)) << error;
    return groupbin::WriteGroup(g, &error);
}

// An element's stored form as the tool writes it: its name hash, then its data.
inline std::string UiresElementBytes(const uires::Resources& res, const char* name) {
    for (size_t i = 0; i < res.elements.size(); ++i) {
        if (res.elements[i].name != name) continue;
        groupbin::Bytes data;
        std::string error;
        EXPECT_TRUE(uires::EncodeElement(res, i, &data, &error)) << error;
        groupbin::Bytes want;
        groupbin::PutU32(want, groupbin::Hash(name));
        want.insert(want.end(), data.begin(), data.end());
        return std::string(want.begin(), want.end());
    }
    return "";
}

}  // namespace zu::test
