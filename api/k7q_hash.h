// The djb2 name hash shared by the launcher, the game module and the extensions:
// h = 5381; h = h * 33 + byte, 32-bit wrap-around. The folded form maps A-Z to a-z first
// (extension names, engine classes, resources, property names, configuration keys).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace k7q {

constexpr uint32_t kDjb2Seed = 5381u;

constexpr uint32_t Djb2Continue(uint32_t h, std::string_view text) {
    for (char c : text) h = h * 33u + static_cast<unsigned char>(c);
    return h;
}

constexpr uint32_t Djb2FoldedContinue(uint32_t h, std::string_view text) {
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
        h = h * 33u + b;
    }
    return h;
}

constexpr uint32_t Djb2(std::string_view text) { return Djb2Continue(kDjb2Seed, text); }
constexpr uint32_t Djb2Folded(std::string_view text) { return Djb2FoldedContinue(kDjb2Seed, text); }

}  // namespace k7q
