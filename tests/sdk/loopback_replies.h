// Replies of the SDK's loopback tests: a 200 reply with a body, and a PNG picture's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine/core/image/image_files.h"
#include "tests/framework/net_loopback/http_server.h"

namespace qmt::test {

inline std::string PngBody(uint32_t w, uint32_t h) {
    const zu::test::Bytes png =
        zu::test::Png(w, h, PNG_COLOR_TYPE_RGB, 8, std::vector<zu::test::Bytes>(h, zu::test::Bytes(w * 3, 0x33)));
    return std::string(png.begin(), png.end());
}

inline LoopbackHttpServer::Reply Ok(const std::string& body) {
    return LoopbackHttpServer::Reply{
        {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}};
}

}  // namespace qmt::test
