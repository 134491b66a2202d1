/*
 * Identifies a media file by its first bytes or, for the ISO base media family, by walking its
 * boxes through a file handle. VideoContainerProbe tests the SWF and JPEG signatures, then rewinds
 * and passes the top-level boxes in turn to VideoMp4Probe, which calls itself for the boxes inside
 * a container. The handle's position is shared by all these steps, so each read or seek decides
 * what the next one sees. The ftyp box sets kind and has to come before the stsd boxes, whose
 * codec codes depend on it.
 */
#include "launcher/media/probe/media_probe.h"

#include <cstring>
#include <initializer_list>

#include "launcher/core/files/file_api.h"

namespace k7q {
namespace {

bool ReadExact(int32_t file, void* buffer, size_t n) { return k7qFileRead(buffer, 1, n, file) == n; }

// The casts come before the shifts so that a high first byte cannot reach the sign bit of an int.
// Bytes 00 00 01 20 give 288.
uint32_t BigEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool Is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

bool IsContainer(const uint8_t* type) {
    for (const char* name : {"moov", "trak", "mdia", "minf", "stbl"})
        if (Is(type, name)) return true;
    return false;
}

// Only the compatible brands count, and the last known one wins: "isom" followed by "3gp4" ends as
// 3GPP. A box without a known brand fails the probe unless kind was already set.
bool ReadBrands(int32_t file, int64_t end, int32_t* kind) {
    if (k7qFileSeek(file, 8, 1) != 0) return false;  // major brand and minor version
    uint8_t brand[4];
    while (k7qFileTell(file) + 4 <= end && ReadExact(file, brand, 4)) {
        if (brand[0] == '3' && brand[1] == 'g')
            *kind = K7Q_VIDEO_CODEC_3GPP;
        else if (Is(brand, "mp42") || Is(brand, "mp41") || Is(brand, "isom") || Is(brand, "iso2") ||
                 (brand[0] == 'q' && brand[1] == 't'))
            *kind = K7Q_VIDEO_CODEC_MP4;
    }
    return *kind != 0;
}

// Skips the version, flags and entry count, then reads the size and type of the first entry only.
// An unknown type is no failure: it leaves both codes as they were, so the walk goes on to other
// tracks.
bool ReadSampleEntry(int32_t file, int32_t kind, int32_t* video, int32_t* audio) {
    uint8_t header[8];
    if (k7qFileSeek(file, 8, 1) != 0 || !ReadExact(file, header, 8)) return false;
    const uint8_t* type = header + 4;
    // A kind still at 0 is treated like 3GPP here.
    const bool mp4 = kind == K7Q_VIDEO_CODEC_MP4;
    if (Is(type, "mp4v"))
        *video = K7Q_VIDEO_CODEC_MPEG4;
    else if (Is(type, "avc1"))
        *video = mp4 ? K7Q_VIDEO_CODEC_H264 : K7Q_VIDEO_CODEC_H264_3GPP;
    else if (Is(type, "encv") || Is(type, "s263"))
        *video = K7Q_VIDEO_CODEC_H263;
    else if (Is(type, "mp4a") || Is(type, "enca"))
        *audio = mp4 ? K7Q_VIDEO_CODEC_AAC : K7Q_VIDEO_CODEC_AAC_3GPP;
    else if (Is(type, "samr") || Is(type, "sawb"))
        *audio = K7Q_VIDEO_CODEC_AMR;
    return true;
}

}  // namespace

bool VideoIsJpeg(const uint8_t* b, size_t length) {
    if (length < 12 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF) return false;
    // Five bytes take in the terminating zero and end at offset 10, inside the 12 bytes demanded
    // above.
    if (b[3] == 0xE0) return std::memcmp(b + 6, "JFIF", 5) == 0;
    if (b[3] == 0xE1) return std::memcmp(b + 6, "Exif", 5) == 0;
    return false;
}

bool VideoContainerProbe(int32_t file, int32_t* kind, int32_t* video, int32_t* audio) {
    uint8_t head[12];
    if (!ReadExact(file, head, sizeof head)) return false;
    if (std::memcmp(head, "CWS", 3) == 0 || std::memcmp(head, "FWS", 3) == 0) {
        *kind = *video = *audio = K7Q_VIDEO_CODEC_SWF;
        return true;
    }
    if (VideoIsJpeg(head, sizeof head)) {
        *kind = *video = *audio = K7Q_VIDEO_CODEC_JPEG;
        return true;
    }
    *kind = *video = *audio = 0;
    if (k7qFileSeek(file, 0, 2) != 0) return false;
    const int64_t size = k7qFileTell(file);
    if (size < 0 || k7qFileSeek(file, 0, 0) != 0) return false;
    for (int64_t at = 0; at >= 0 && at < size; at = k7qFileTell(file))
        if (!VideoMp4Probe(file, kind, video, audio)) return false;
    return *video != 0 && *kind != 0;
}

bool VideoMp4Probe(int32_t file, int32_t* kind, int32_t* video, int32_t* audio, int depth) {
    if (depth >= kMediaProbeMaxDepth) return false;
    const int64_t start = k7qFileTell(file);
    uint8_t header[8];
    if (start < 0 || !ReadExact(file, header, sizeof header)) return false;
    const uint32_t size = BigEndian32(header);
    // With size 0 the end would equal the start, and the caller's loop would read the same box for
    // ever.
    if (size == 0) return false;
    const int64_t end = start + size;
    const uint8_t* type = header + 4;
    if (Is(type, "ftyp")) {
        if (!ReadBrands(file, end, kind)) return false;
    } else if (IsContainer(type)) {
        while (k7qFileTell(file) < end) {
            if (!VideoMp4Probe(file, kind, video, audio, depth + 1)) return false;
            if (*video != 0 && *audio != 0) return true;
        }
    } else if (Is(type, "stsd")) {
        if (!ReadSampleEntry(file, *kind, video, audio)) return false;
    }
    return k7qFileSeek(file, end, 0) == 0;
}

// The 3GPP codes for H.264 and AAC answer false, so the same codec can get a different answer
// depending on the file's brand.
bool VideoCodecBuiltIn(int32_t codec) {
    return codec == K7Q_VIDEO_CODEC_MP4 || codec == K7Q_VIDEO_CODEC_JPEG || codec == K7Q_VIDEO_CODEC_MPEG4 ||
           codec == K7Q_VIDEO_CODEC_H264 || codec == K7Q_VIDEO_CODEC_AAC;
}

}  // namespace k7q
