// Writes the seeds of the fuzz targets into OUTDIR/<target>_corpus/: small good inputs framed
// as each target reads them (without the opening a target puts in front itself, with the
// choice byte a target takes first). Files of the sample data set join them as
//   seed_corpora OUTDIR [TARGET=PATH[@HEXPREFIX]]...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/core/image/image_files.h"
#include "tests/launcher/host/window/cursor_writer.h"
#include "tools/contentset/content_set_writer.h"
#include "tools/jngwrite/jng_writer.h"
#include "tools/wxs/wxs_writer.h"
#include "tools/zipwrite/zip_writer.h"

namespace {

using zu::test::Bytes;
namespace fs = std::filesystem;

// The prefix comes in by value, so callers may pass a temporary such as {0} or a shared buffer
// like jpeg, and only the copy grows.
Bytes Cat(Bytes front, const Bytes& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

// n must not exceed b.size(): the iterator arithmetic is unchecked. The seeds use it to cut off an
// opening that the target adds back itself.
Bytes Drop(const Bytes& b, size_t n) { return Bytes(b.begin() + long(n), b.end()); }

// One byte for each char, with no terminator. Zero bytes inside a std::string survive, which the
// cursor files need; a plain literal would end at its first zero.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Big-endian 32-bit words, then the tail.
Bytes BigWords(std::initializer_list<uint32_t> words, const Bytes& tail = {}) {
    Bytes b;
    // The shift runs 24, 16, 8, 0, so {1, 2} gives 00 00 00 01 00 00 00 02 on any host byte order.
    for (uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(w >> shift));
    return Cat(b, tail);
}

// A mono 16-bit PCM WAV of eight samples at 8000 Hz.
Bytes Wav() {
    Bytes b = Text("RIFF");
    // The RIFF size leaves out its own eight bytes: 4 for "WAVE", 24 for the fmt chunk with its
    // header, 8 for the data header and 16 of samples make 52, in a file of 60 bytes.
    zu::test::Le32(b, 4 + 24 + 8 + 16);
    zu::test::Append(b, Text("WAVEfmt "));
    zu::test::Le32(b, 16);
    // PCM, one channel, 8000 frames a second. The byte rate follows from the rest: 8000 frames of
    // 2 bytes are 16000, so a change of rate, channels or depth has to change it too.
    zu::test::Le16(b, 1), zu::test::Le16(b, 1), zu::test::Le32(b, 8000), zu::test::Le32(b, 16000);
    zu::test::Le16(b, 2), zu::test::Le16(b, 16);
    zu::test::Append(b, Text("data"));
    zu::test::Le32(b, 16);
    // A ramp from 0 to 28000, inside the signed 16-bit range. Eight samples of two bytes fill the
    // 16 bytes that the data header announced above.
    for (int i = 0; i < 8; ++i) zu::test::Le16(b, uint32_t(i * 4000) & 0xffff);
    return b;
}

// Two archives of an index payload, as the cache's server lists them.
Bytes CacheIndex() {
    contentset::Index index;
    // totalSize is the sum of the two archives' sizes below, 100 + 200; keep them in step when an
    // archive changes.
    index.totalSize = 300, index.unpackedSize = 900;
    index.archives = {{"data0.zip", 100, 0x1234, 3, 0}, {"data1.zip", 200, 0x5678, 1, 0}};
    return contentset::IndexPayload(index);
}

// The target picks the folder and the name the file in it, so a pair must be unique: a second seed
// with the same pair would overwrite the first.
struct Seed {
    std::string target, name;
    Bytes bytes;
};

std::vector<Seed> Generated() {
    using namespace zu::test;
    const Bytes png = Png(2, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<Bytes>(2, Bytes{255, 0, 0, 0, 255, 0}));
    // At two bits a pixel, 0x1B is 00 01 10 11: the four pixels of the row use palette entries 0,
    // 1, 2 and 3 once each.
    const Bytes pngPalette = Png(4, 1, PNG_COLOR_TYPE_PALETTE, 2, {Bytes{0x1B}}, {0xff0000, 0xff00, 0xff, 0}, {0, 255});
    const Bytes jpeg = Jpeg(8, 8, Bytes(8 * 8 * 3, 77));
    k7q::test::JpegSpec progressive;
    progressive.width = 16, progressive.height = 8, progressive.progressive = true;
    // The factors keep the gradient inside a byte: x reaches 15, giving 240, and y reaches 7,
    // giving 224. Varying pixels give the scans more to carry than a flat picture would.
    const Bytes jpegProgressive = k7q::test::JpegWrite(progressive, [](int x, int y, uint8_t* p) {
        p[0] = uint8_t(x * 16), p[1] = uint8_t(y * 32), p[2] = 40;
    });
    jngwrite::Options colour;
    colour.width = 6, colour.height = 3;
    // Copied after the size is set, so both pictures are 6 x 3; setting the size later would leave
    // this one without it.
    jngwrite::Options alpha = colour;
    alpha.colourType = 14, alpha.alphaDepth = 8;
    const Bytes jng = jngwrite::Write(jngwrite::Chunks(colour, Bytes(6 * 3 * 3, 90), {}));
    // Colour takes three bytes a pixel, 54 in all, while alpha takes one sample a pixel, hence 18.
    // A new size must change both counts.
    const Bytes jngAlpha = jngwrite::Write(jngwrite::Chunks(alpha, Bytes(6 * 3 * 3, 90), std::vector<uint16_t>(18, 128)));
    const Bytes pvr2 = Pvr2(8, 8, 2, 0x100 | 25, 4, 0, Bytes(96, 0));
    const Bytes pvr3 = Pvr3(0, 0, 0, 0, 16, 16, 1, 3, Bytes(64 + 32 + 32, 0));
    const Bytes wav = Wav();
    // Six words for the 3 x 2 cursors, with high bytes from 0x00 through 0x7F and 0x80 to 0xFF.
    // Both cursor files, and through them the animated one, are built from this list.
    const std::vector<uint32_t> pixels = {0xFF0000FF, 0x80FFFFFF, 0x00000000, 0xFF00FF00, 0xFFFF0000, 0x7F123456};
    const std::string cur32 = k7q::testing::CurFile(3, 2, 1, 1, pixels);
    const std::string cur1 = k7q::testing::CurFile(3, 2, 0, 0, pixels, 1);
    Bytes raster(96);
    // 37 is odd, so the 96 bytes are all different though the product wraps: index 0 gives 11, and
    // index 7 gives 270, stored as 14.
    for (size_t i = 0; i < raster.size(); ++i) raster[i] = uint8_t(i * 37 + 11);
    wxs::Object layout("wxPanel", "dialog");
    layout.Set("size", "40,10s")
        .Set("label_font", "img/QCMain")
        .Handler("OnOkBtnClick", "GUI_SPOT_CLICK")
        .Skin("GUI_ANIM_BACKGROUND", {{.flags = "GUI_STATE_FOCUSED|GUI_STATE_ENABLED", .cfr = "#FF0000,#00FF00"}})
        .Add(wxs::Object("wxFlexGridSizer", "grid")
                 .Set("cols", "2")
                 .Set("growablecols", "0,1")
                 .Add(wxs::Object("sizeritem").Set("flag", "wxALL|wxEXPAND").Set("size", "10,0x10"))
                 .Add(wxs::Object("wxSlider", "slider").Set("max", "200").Set("min", "150")));
    const std::vector<uint8_t> zip = zipwrite::ZipWriter::write(
        {{"a.txt", "stored entry", false}, {"dir/b.txt", std::string(64, 'b'), true}});
    // Each row must match how its target opens its input. The WAV row drops 12 bytes because that
    // target writes the RIFF/WAVE opening itself, and puts 100 first, which the target turns into
    // a rate of 1000 + 100 * 400 = 41000. The five zeros for stored_properties are the masking
    // byte and four bytes of record. When a target changes its leading bytes, its rows here have
    // to follow, or the seeds shift and stop reaching the deep code.
    return {
        {"image_bmp", "rows8", Drop(Bmp(3, 3, 8, std::vector<Bytes>(3, Bytes(3, 1)), {1, 2}), 2)},
        {"image_bmp", "rle8", Drop(Bmp(2, 1, 8, {}, std::vector<uint32_t>(256, 0), 1, {2, 5, 0, 1}), 2)},
        {"image_gif", "interlaced", Drop(Gif(3, 3, {0, 0xffffff, 0xff0000}, Bytes(9, 1), true), 4)},
        {"image_png", "rgb", Drop(png, 8)},
        {"image_png", "palette", Drop(pngPalette, 8)},
        {"image_jpeg", "baseline", Drop(jpeg, 4)},
        {"image_jpeg", "progressive", Drop(jpegProgressive, 4)},
        {"image_tga", "rgb", Drop(Tga(2, 2, 2, 24, Bytes(12, 7)), 4)},
        {"image_pvr", "v2", Cat({0}, Drop(pvr2, 4))},
        {"image_pvr", "v3", Cat({1}, Drop(pvr3, 4))},
        {"image_containers", "iraw", Cat({0}, Drop(Words({0x57415249, 2, 2}, Bytes(8, 1)), 4))},
        {"image_containers", "irp4", Cat({1}, Drop(Words({0x34505249, 2, 2}, Bytes(34, 3)), 4))},
        {"image_containers", "atitc", Cat({2}, Drop(Words({0xccc40002, 4, 4, 0, 20}, Bytes(8, 0)), 4))},
        {"image_decode", "png", pngPalette},
        {"image_decode", "jpeg", jpegProgressive},
        {"image_decode", "jng", jngAlpha},
        {"jng", "colour", Cat({0}, jng)},
        {"jng", "alpha", Cat({0x0f}, jngAlpha)},
        {"pvr", "v2", pvr2},
        {"picture", "jpeg", Cat({0, 0, 48, 32}, jpeg)},
        {"media_probe", "wav", wav},
        {"wav", "pcm16", Cat({100}, Drop(wav, 12))},
        {"swraster", "bytes", raster},
        {"archive", "zip", Bytes(zip.begin(), zip.end())},
        {"utf8", "text", Text("Hello, 12345 \xc3\xa4\xe2\x82\xac")},
        {"text_table", "lines", Cat({0}, Text("TITLE=Saga\nPRICE=1.99\n"))},
        {"statistic_queue", "empty", Bytes(4, 0)},
        {"stored_properties", "empty", Bytes(5, 0)},
        {"slideshow", "slides",
         Text("<slideshow width=\"320\" height=\"0x32\"><slide banner_id=\"7\" link=\"L\" src=\"http://a/b.png\" "
              "timestamp=\"11\"><region x=\"1\" y=\"2\" width=\"3\" height=\"4\" link=\"bksdk://close\" id=\"c\"/>"
              "</slide></slideshow>")},
        {"news_list", "items",
         Text("<newslist><item><guid>12</guid><pubDate>2024-05-06</pubDate><title>Sea &amp; sky</title>"
              "<description>Text</description><image src=\"http://a/i.png\" width=\"10\" height=\"8\"/>"
              "<download id=\"d\" caption=\"Get\" action=\"http://a/x\"/><read>1</read></item>"
              "<item><guid>x</guid></item></newslist>")},
        // A piece size, then the reply: a length, chunks, or the close.
        {"http_reply", "length", Cat({3}, Text("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n\r\nhello"))},
        {"http_reply", "chunked",
         Cat({0}, Text("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1a\r\n"
                       "abcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n"))},
        {"http_reply", "close", Cat({9}, Text("HTTP/1.0 206 Partial Content\r\nX-A:  b\r\n\r\nto the end"))},
        {"http_reply", "not_found", Cat({1}, Text("HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno"))},
        // -1, two records with ids; and the older form without ids.
        {"record_store", "ids", BigWords({0xFFFFFFFF, 2, 1, 3}, Cat(Text("abc"), BigWords({4, 1}, {9})))},
        {"record_store", "old", BigWords({1, 2}, Text("hi"))},
        {"property_set", "empty", Bytes(8, 0)},
        {"guilib_layout", "dialog", Text(wxs::Document({layout}))},
        {"cache_index", "two_archives", CacheIndex()},
        {"cursor_file", "cur32", Text(cur32)},
        {"cursor_file", "ani", Text(k7q::testing::AniFile({cur32, cur1}, {6, 12}, {1, 0, 1}))},
        // Width byte, markup switch, then the label's text.
        {"guilib_text", "markup",
         Cat({40, 0}, Text("Hello <font face=system size=large bold>big</font><br>&lt;x&gt; <p margin-left=5>"
                           "block <align align=right>right</p> <token token=T> <img src=logo> end"))},
        {"guilib_text", "plain", Cat({90, 1}, Text("Plain words\nover two lines"))},
    };
}

bool WriteFile(const fs::path& path, const Bytes& bytes) {
    // Opening this way truncates, so a rerun replaces the old seeds rather than appending to them.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open also shows here, since the stream stays in its failed state and the write does
    // nothing.
    return bool(out);
}

// "TARGET=PATH" or "TARGET=PATH@HEX": the file, behind the bytes of HEX.
bool CopyArgument(const fs::path& dir, const std::string& arg) {
    // The first '=' splits, so the path may contain more of them.
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) return false;
    std::string path = arg.substr(eq + 1), hex;
    if (const size_t at = path.rfind('@'); at != std::string::npos) hex = path.substr(at + 1), path.resize(at);
    std::ifstream in(path, std::ios::binary);
    // Tested before any folder is made, so a mistyped path leaves nothing behind.
    if (!in) return false;
    Bytes bytes;
    // Two digits make a byte, so "0030" puts 00 and 30 in front. A single digit left at the end is
    // not read, and std::stoul throws on a pair that does not start as a number.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    // The streambuf iterators copy raw bytes; formatted reading would skip those that look like
    // white space.
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The target name is not compared with any list: a misspelt one simply gets a folder of its
    // own.
    const fs::path corpus = dir / (arg.substr(0, eq) + "_corpus");
    fs::create_directories(corpus);
    // Only the file name is kept, so files of the same name from different folders replace one
    // another within a target.
    return WriteFile(corpus / fs::path(path).filename(), bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: seed_corpora OUTDIR [TARGET=PATH[@HEXPREFIX]]...\n");
        return 2;
    }
    const fs::path dir = argv[1];
    // Generated seeds go first, so a copied file with the same target and file name replaces the
    // generated one.
    for (const Seed& s : Generated()) {
        const fs::path corpus = dir / (s.target + "_corpus");
        fs::create_directories(corpus);
        if (!WriteFile(corpus / (s.name + ".bin"), s.bytes)) {
            std::fprintf(stderr, "seed_corpora: cannot write %s\n", (corpus / s.name).c_str());
            return 1;
        }
    }
    // The first argument that fails ends the run with 1; seeds and files written before it stay on
    // disk.
    for (int i = 2; i < argc; ++i)
        if (!CopyArgument(dir, argv[i])) {
            std::fprintf(stderr, "seed_corpora: cannot copy %s\n", argv[i]);
            return 1;
        }
    return 0;
}
