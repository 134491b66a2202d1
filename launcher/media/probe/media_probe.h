// The media container probe: what a media file holds (an MP4-family or 3GPP-family file, a
// JPEG picture, an SWF file) and the codes of its first video and audio streams, from the
// ISO base media boxes. Reads through launcher file handles; records no errors itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

// Codes of the probe and codec numbers of the video device (0: not found).
enum VideoCodec : int32_t {
    K7Q_VIDEO_CODEC_MP4 = 1,
    K7Q_VIDEO_CODEC_3GPP = 2,
    K7Q_VIDEO_CODEC_JPEG = 3,
    K7Q_VIDEO_CODEC_H263 = 4,
    K7Q_VIDEO_CODEC_H264_3GPP = 5,
    K7Q_VIDEO_CODEC_AMR = 6,
    K7Q_VIDEO_CODEC_AAC_3GPP = 7,
    K7Q_VIDEO_CODEC_MPEG4 = 8,
    K7Q_VIDEO_CODEC_H264 = 9,
    K7Q_VIDEO_CODEC_AAC = 10,
    K7Q_VIDEO_CODEC_SWF = 11,
};

// Boxes nest at most this deep; a deeper file is refused.
constexpr int kMediaProbeMaxDepth = 16;

bool VideoIsJpeg(const uint8_t* bytes, size_t length);
// file: an open handle at position 0. The audio code found stays in audio whatever the
// answer (the audio device reads it when no video was found).
bool VideoContainerProbe(int32_t file, int32_t* kind, int32_t* video, int32_t* audio);
// Reads the one box at the current position and leaves the position at its end; depth is
// the box's nesting level (0 at the top).
bool VideoMp4Probe(int32_t file, int32_t* kind, int32_t* video, int32_t* audio, int depth = 0);
bool VideoCodecBuiltIn(int32_t codec);

}  // namespace k7q
