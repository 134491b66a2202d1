// RIFF/WAVE loading: bounded by the file's own size, every chunk checked before it is read.
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/sound/sound.h"
#include "engine/core/util/file_search.h"

namespace zu {

namespace {

// The largest sound file read from a path: its samples and room for the other chunks.
constexpr int64_t kMaxWavFile = int64_t(kSoundMaxBytes) + (1 << 20);

// Built byte by byte, so neither the alignment nor the byte order of the host matters: 44 AC gives
// 0xAC44, or 44100.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Takes over the half-built object and deletes it, so every error path can return in one
// statement. The error pointer is optional.
CZuSoundData* Fail(CZuSoundData* made, const char** error, const char* why) {
    delete made;
    if (error) *error = why;
    return nullptr;
}

}  // namespace

// Walks the chunks in file order and returns an object the caller owns. The bounds come from size
// alone; the length stored in the RIFF header is not consulted.
CZuSoundData* ZuSoundParseWav(const uint8_t* bytes, size_t size, const char** error) {
    if (!bytes || size < 12) return Fail(nullptr, error, "WAV file truncated");
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return Fail(nullptr, error, "not a RIFF/WAVE file");
    CZuSoundData* data = nullptr;
    size_t at = 12;
    while (at < size) {
        // The loop condition keeps at below size, so this subtraction cannot wrap.
        if (size - at < 8) return Fail(data, error, "WAV chunk header truncated");
        const uint8_t* head = bytes + at;
        const uint32_t chunk = Le32(head + 4);
        const size_t body = at + 8;
        const size_t left = size - body;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (chunk < 16 || chunk > left) return Fail(data, error, "WAV fmt chunk malformed");
            // A second object would replace the first and leak it.
            if (data) return Fail(data, error, "WAV file has two fmt chunks");
            const uint8_t* f = bytes + body;
            const uint16_t tag = Le16(f);
            const uint32_t rate = Le32(f + 4);
            const uint16_t blockAlign = Le16(f + 12);
            const uint16_t bits = Le16(f + 14);
            if (rate == 0 || rate > 384000) return Fail(data, error, "WAV sample rate out of range");
            if (tag == 1 && (bits == 8 || bits == 16)) {
                data = new CZuSoundData;
                data->format = bits == 8 ? kSoundPcm8 : kSoundPcm16;
            } else if (tag == 17) {
                // Samples per block sit in the extension, only when the chunk holds it.
                if (chunk < 20) return Fail(data, error, "WAV ADPCM fmt chunk too short");
                auto* a = new CZuSoundDataADPCM;
                a->samplesPerBlock = Le16(f + 18);
                a->blockSize = blockAlign;
                data = a;
                // The size test comes first because blockSize - 4 is unsigned and would wrap. A
                // block of 256 bytes may hold at most 252 * 2 + 1 = 505 samples.
                if (a->blockSize <= 4 || a->samplesPerBlock < 1 || a->samplesPerBlock > (a->blockSize - 4) * 2 + 1)
                    return Fail(data, error, "WAV ADPCM block layout malformed");
            } else {
                return Fail(data, error, "WAV format not supported");
            }
            data->sampleRate = rate;
        } else if (std::memcmp(head, "data", 4) == 0) {
            // The format has to be known here, since it decides both the sample count and the sign
            // conversion below.
            if (!data) return Fail(data, error, "WAV data chunk before fmt");
            if (chunk > left) return Fail(data, error, "WAV data chunk beyond the end of the file");
            if (!data->SetBufferSize(chunk)) return Fail(data, error, "WAV data chunk too large");
            if (chunk) std::memcpy(data->buffer, bytes + body, chunk);
            // WAV stores 8-bit samples unsigned with silence at 128. Subtracting 128 makes them
            // signed: 128 becomes 0, 255 becomes 127 and 0 becomes -128.
            if (data->format == kSoundPcm8)
                for (uint32_t i = 0; i < chunk; ++i) data->buffer[i] = static_cast<uint8_t>(data->buffer[i] - 128);
        } else if (std::memcmp(head, "fact", 4) == 0) {
            if (chunk >= 4 && left >= 4 && data) data->sampleCount = Le32(bytes + body);
        }
        // Chunks are word aligned: an odd-sized chunk is followed by a pad byte.
        const uint64_t nextAt = static_cast<uint64_t>(body) + chunk + (chunk & 1);
        // Unknown chunks are skipped by this same step, and one that claims to run past the end
        // just ends the walk.
        if (nextAt >= size) break;
        at = static_cast<size_t>(nextAt);
    }
    if (!data) return Fail(nullptr, error, "WAV file has no fmt chunk");
    return data;
}

// Memory takes precedence over the path when both are given.
CZuSoundData* ZuSoundLoadWav(const char* path, const void* memory, size_t size, const char** error) {
    if (memory) return ZuSoundParseWav(static_cast<const uint8_t*>(memory), size, error);
    if (!path) return Fail(nullptr, error, "no WAV file given");
    const int32_t f = ZuFileOpen(path, "rb");
    if (!f) return Fail(nullptr, error, "WAV file cannot be opened");
    const int64_t length = api::k7qFileGetSize(f);
    // Checked before allocating, so the file's length cannot demand an unbounded buffer.
    if (length < 0 || length > kMaxWavFile) {
        api::k7qFileClose(f);
        return Fail(nullptr, error, length < 0 ? "WAV file cannot be read" : "WAV file too large");
    }
    // An empty file still gets one byte, so that null can only mean a failed allocation; the
    // parser then reports the file as truncated.
    auto* bytes = static_cast<uint8_t*>(zu::malloc(length ? size_t(length) : 1));
    if (!bytes) {
        api::k7qFileClose(f);
        return Fail(nullptr, error, "WAV file too large");
    }
    const size_t got = length ? api::k7qFileRead(bytes, 1, size_t(length), f) : 0;
    api::k7qFileClose(f);
    // A short read counts as a failure and is not parsed. The parser copies the samples, so the
    // file's bytes can be freed right after.
    CZuSoundData* data = got == size_t(length) ? ZuSoundParseWav(bytes, got, error)
                                               : Fail(nullptr, error, "WAV file cannot be read");
    zu::free(bytes);
    return data;
}

}  // namespace zu
