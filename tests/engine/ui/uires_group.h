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

}  // namespace zu::test
