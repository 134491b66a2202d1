// Records what texture uploads hand to GL on the recording table, and builds textures
// holding compressed blocks as the image loader leaves them.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_texture.h"
#include "tests/engine/gx/gl/gl_fixture.h"

namespace zu::test {

// One upload as GL received it, with the texel bytes copied so a test can read them after the call
// has returned.
struct UploadCall {
    bool compressed;
    GLenum target;
    GLint level;
    GLenum internal;
    GLsizei w, h;
    std::vector<uint8_t> data;
};

// A static inside an inline function is a single list for the whole test program, however many
// files include this header.
inline std::vector<UploadCall>& Uploads() {
    static std::vector<UploadCall> calls;
    return calls;
}

inline void RecordTexImage(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint, GLenum, GLenum,
                           const void* texels) {
    const auto* p = static_cast<const uint8_t*>(texels);
    std::vector<uint8_t> data;
    // At most four texels are kept, counted as 4 bytes each: a 2 x 2 picture stores 16 bytes. A
    // null pointer or a larger picture leaves the data empty, but the call is still listed.
    if (p && w * h <= 4) data.assign(p, p + 4 * w * h);
    Uploads().push_back({false, target, level, GLenum(internal), w, h, data});
}

inline void RecordCompressedTexImage(GLenum target, GLint level, GLenum internal, GLsizei w, GLsizei h, GLint,
                                     GLsizei size, const void* data) {
    const auto* p = static_cast<const uint8_t*>(data);
    Uploads().push_back({true, target, level, internal, w, h, std::vector<uint8_t>(p, p + size)});
}

inline void RecordUploads(GlRecorder& rec) {
    // The list outlives a test, so it is emptied before the recording functions are installed.
    Uploads().clear();
    rec.Answer(kApi_glTexImage2D, &RecordTexImage);
    rec.Answer(kApi_glCompressedTexImage2D, &RecordCompressedTexImage);
}

// A compressed image holding the block, its data size the block's own.
inline void AttachBlock(CZuImage& image, const std::vector<uint8_t>& block) {
    // A block shorter than the record header still gets memory for a whole header, zero past its
    // own bytes.
    size_t n = std::max(block.size(), sizeof(ZuCompressedRecord));
    auto* record = static_cast<ZuCompressedRecord*>(zu::malloc(n));
    std::memset(record, 0, n);
    std::memcpy(record, block.data(), block.size());
    image.AttachCompressed(record);
    image.dataSize = uint32_t(block.size());
}

// The texture is not uploaded yet, and the caller owns it.
inline CZuTexture* FromBlock(const std::vector<uint8_t>& block) {
    auto* t = new CZuTexture();
    AttachBlock(t->image, block);
    return t;
}

}  // namespace zu::test
