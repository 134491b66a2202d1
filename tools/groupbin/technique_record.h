// Shader techniques for the group writer: the engine's technique text ("param",
// "instanceParam" and "shader" attributes) turned into the stored form it loads.
#pragma once

#include <string>
#include <string_view>

#include "tools/groupbin/group_writer.h"

namespace groupbin {

// The fields after the name hash; empty with error set when the text does not parse.
Bytes TechniqueBytes(std::string_view text, std::string* error);

// "technique NAME FILE": a CZuGxShaderTechnique read from its text file.
std::string TechniqueStatement(const std::vector<std::string>& tokens, Resource* out);

}  // namespace groupbin
