// The JNG reader on files from the JNG writer: the error codes of broken files and wrong
// calls, the CRC and chunk-keeping flags, the alpha samples at every depth and filter,
// chunk chains, and allocation failures that leave nothing behind.
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "framework/ostrel/src/gles/microedition/lcdui/jng_reader.h"
#include "tests/framework/image/image_test_support.h"

namespace qmt::test {
namespace {

using namespace microedition::lcdui;
using jngwrite::Chunk;

// Packs four letters with the first in the highest byte, the order in which a chunk type is
// stored: "JDAT" gives 0x4A444154. The array reference of five chars admits only four-letter
// literals, and the casts to uint8_t keep a char with its top bit set from spreading its sign.
constexpr uint32_t Type(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

// Blocks handed out and not yet freed, and how many more may be handed out (-1: any).
int g_live = 0;
int g_budget = -1;
// A positive budget drops by one per block, and at 0 each further request is refused until the
// budget is set again. Refusals leave g_live alone, so it counts just the blocks that were handed
// out.
void* Allocate(size_t n) {
    if (g_budget == 0) return nullptr;
    if (g_budget > 0) --g_budget;
    ++g_live;
    return std::malloc(n);
}
// Lowers the count for whatever pointer comes in. A call with null would lower it too and leave
// g_live below zero at the end of the test.
void Free(void* p) {
    --g_live;
    std::free(p);
}

// One error as the reader reported it. For an error tied to a chunk, value1 is the chunk's type
// and value2 its index in the file, counted from 0; otherwise they are 0 and -1. The text is
// copied, so it does not rely on the reader's pointer.
struct Report {
    int code;
    uint32_t value1;
    int32_t value2;
    std::string text;
};
// The user pointer given to jngCreate must be the address of a vector of Report, as the cast here
// is unchecked.
void Collect(JngContext* c, int code, uint32_t value1, int32_t value2, const char* text) {
    static_cast<std::vector<Report>*>(jngGetUser(c))->push_back({code, value1, value2, text});
}

// What one pass over a file gave. Each flag marks a stage reached, and rows counts complete rows.
// firstCode answers 0 when nothing was reported; the first report is the one to look at, since
// later calls on a failed context may add more.
struct Outcome {
    bool created = false, header = false, started = false;
    uint32_t rows = 0;
    std::vector<Report> reports;
    std::vector<Bytes> pixels;
    int firstCode() const { return reports.empty() ? 0 : reports[0].code; }
};

// Creates, reads the list, applies the settings, starts and reads every row.
Outcome Read(const Bytes& file, uint32_t flags = kJngCheckCriticalCrc,
             const std::function<void(JngContext*)>& settings = {}) {
    Outcome o;
    // The context keeps the address of o.reports, so it has to be destroyed before o is returned.
    // When creation fails there is no context to destroy.
    JngContext* c = jngCreate(&o.reports, file.data(), file.size(), Allocate, Free, Collect, flags);
    o.created = c != nullptr;
    if (!c) return o;
    o.header = jngReadHeader(c);
    if (o.header) {
        if (settings) settings(c);
        o.started = jngStart(c);
        // Measured after the settings, because they can change the bytes per pixel. A width of 4
        // with three colour bytes and one alpha byte takes 16 bytes, and with two alpha bytes 20.
        const size_t bytes =
            size_t(jngGetWidth(c)) * size_t(jngGetComponents(c) * jngGetSampleBytes(c) + jngGetAlphaBytes(c));
        for (uint32_t y = 0; o.started && y < jngGetHeight(c); ++y) {
            Bytes row(bytes);
            // Stopping at the first failed row keeps rows equal to the number of entries in
            // pixels.
            if (!jngReadRow(c, row.data())) break;
            o.pixels.push_back(row);
            ++o.rows;
        }
    }
    // Reached after a failed header, start or row as well, which is what lets the fixture demand
    // that no block remains.
    jngDestroy(c);
    return o;
}

// A 4 x 3 colour picture with alpha. Method 0 stores the alpha in IDAT chunks, and method 8 stores
// it as a JPEG in JDAA.
jngwrite::Options Colour(int depth = 8, int method = 0) {
    jngwrite::Options o;
    o.width = 4, o.height = 3, o.colourType = 14, o.alphaDepth = depth, o.alphaMethod = method;
    return o;
}
// Twelve samples for the 4 x 3 picture, wrapped to fit the depth. At depth 4 they run 0, 5, 10,
// 15, 4, 9, 14, 3, 8, 13, 2, 7, so all differ and a misplaced sample is noticed. At depth 1 they
// alternate 0 and 1.
std::vector<uint16_t> Ramp(int depth) {
    std::vector<uint16_t> a(12);
    const uint32_t top = depth == 16 ? 0xFFFF : (1u << depth) - 1;
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint16_t(i * 5 % (top + 1));
    return a;
}
// The pointer goes into the vector, so an insertion afterwards can invalidate it. Callers here use
// it at once and without a null check, so the chunk has to be present.
Chunk* Find(std::vector<Chunk>& chunks, const char* type) {
    for (Chunk& k : chunks)
        if (k.type == type) return &k;
    return nullptr;
}

// The counters are globals shared by all the tests, so they are reset before each one. The check
// in TearDown makes each test a leak test too, including those that expect errors.
class JngReaderTest : public testing::Test {
protected:
    void SetUp() override { g_live = 0, g_budget = -1; }
    void TearDown() override { EXPECT_EQ(g_live, 0) << "every block freed"; }
};

TEST_F(JngReaderTest, BrokenFilesReportTheirCodes) {
    using Edit = void (*)(std::vector<Chunk>&);
    const Bytes plain = Jng(Colour(), Ramp(8));
    // The defaults describe an error that belongs to no chunk and yields no rows. settings runs
    // between reading the chunk list and starting, for errors that need a wrong request and not a
    // broken file.
    struct Case {
        const char* what;
        Bytes file;
        int code;
        uint32_t value1 = 0;
        int32_t value2 = -1;
        std::function<void(JngContext*)> settings = {};
        uint32_t rows = 0;
    };
    auto edited = [](Edit e, jngwrite::Options o = Colour(), std::vector<uint16_t> a = Ramp(8)) { return Jng(o, a, e); };
    // IEND takes 12 bytes: length, type and CRC. Cutting 8 leaves only the length, so there is no
    // chunk header to read; cutting 2 leaves a readable header whose chunk runs past the end.
    auto cut = [&](size_t n) { return Bytes(plain.begin(), plain.end() - long(n)); };
    Bytes badSignature = plain;
    badSignature[1] ^= 1;
    // The unedited list is JHDR 0, IDAT 1, JDAT 2, IEND 3, which gives the expected indexes. With
    // gAMA inserted at 2 the error still names JDAT, now at 3. JHDR edits go by byte: 3 is the low
    // byte of the width, 13 the alpha method and 15 the alpha interlace. Two cases expect all
    // three rows despite a report, the extra IDAT and the alpha depth asked of a file without
    // alpha, so a report does not by itself mean that decoding failed.
    const Case cases[] = {
        {"bad signature", badSignature, kJngBadSignature},
        {"JDAT with a bad CRC", edited([](auto& k) { Find(k, "JDAT")->badCrc = true; }), kJngBadCrc, Type("JDAT"), 2},
        {"gAMA before JDAT", edited([](auto& k) { k.insert(k.begin() + 2, Chunk{"gAMA", {0, 1, 0x86, 0xA0}}); }),
         kJngChunkOrder, Type("JDAT"), 3},
        {"IEND after JHDR", edited([](auto& k) { k = {k.front(), k.back()}; }), kJngChunkOrder, Type("IEND"), 1},
        {"JHDR of 15 bytes", edited([](auto& k) { k[0].data.resize(15); }), kJngChunkOrder, Type("JHDR"), 0},
        {"IDAT under the JPEG alpha method", edited([](auto& k) { k[0].data[13] = 8; }), kJngChunkOrder, Type("IDAT"), 1},
        {"a second JHDR", edited([](auto& k) { k.insert(k.begin() + 1, k[0]); }), kJngChunkOrder, Type("JHDR"), 1},
        {"only 12-bit colour after JSEP", edited([](auto& k) { k.insert(k.begin() + 2, Chunk{"JSEP", {}}); }),
         kJngNo8BitStream},
        {"IEND cut to four bytes", cut(8), kJngNoChunkHeader},
        {"IEND without its CRC", cut(2), kJngChunkPastEnd, Type("IEND"), 3},
        {"JDAT that is no JPEG", edited([](auto& k) { Find(k, "JDAT")->data = {1, 2, 3}; }), kJngBadJpegHeader},
        {"JHDR wider than the JPEG", edited([](auto& k) { k[0].data[3] = 5; }), kJngColourSize},
        {"JDAA of another size",
         edited([](auto& k) { Find(k, "JDAA")->data = jngwrite::Jpeg(2, 2, 1, Bytes(4, 9), 90); }, Colour(8, 8)),
         kJngAlphaSize},
        {"CMYK from a colour JPEG", plain, kJngJpegStart, 0, -1, [](JngContext* c) { jngSetOutputType(c, 4); }},
        {"interlaced alpha", edited([](auto& k) { k[0].data[15] = 1; }), kJngInterlacedAlpha},
        {"zlib header broken", edited([](auto& k) { Find(k, "IDAT")->data[0] = 0; }), kJngInflate},
        {"IDAT stream cut short", edited([](auto& k) { Find(k, "IDAT")->data.resize(6); }), kJngAlphaMissing},
        {"a second IDAT after the stream", edited([](auto& k) { k.insert(k.begin() + 2, k[1]); }), kJngInflateEnd,
         0, -1, {}, 3},
        {"filter type 5", [] { auto o = Colour(); o.alphaFilter = 5; return Jng(o, Ramp(8)); }(), kJngUnsupported},
        {"alpha depth 12", [] { auto o = Colour(12); return Jng(o, Ramp(8)); }(), kJngUnsupported},
        {"16-bit colour samples", plain, kJngUnsupported, 0, -1, [](JngContext* c) { jngSetSampleDepth(c, 16); }},
        {"alpha depth for a file without alpha", Jng([] { auto o = Colour(0); o.colourType = 10; return o; }()),
         kJngNoAlpha, 0, -1, [](JngContext* c) { jngSetAlphaDepth(c, 8); }, 3},
    };
    for (const Case& c : cases) {
        Outcome o = Read(c.file, kJngCheckCriticalCrc, c.settings);
        // An assertion, because the lines below index reports[0].
        ASSERT_FALSE(o.reports.empty()) << c.what;
        EXPECT_EQ(o.firstCode(), c.code) << c.what;
        EXPECT_EQ(o.reports[0].value1, c.value1) << c.what;
        EXPECT_EQ(o.reports[0].value2, c.value2) << c.what;
        EXPECT_EQ(o.reports[0].text, c.value1 ? "chunk error" : "error") << c.what;
        EXPECT_EQ(o.rows, c.rows) << c.what;
    }
}

TEST_F(JngReaderTest, CallsOutOfOrderAndBadArguments) {
    const Bytes file = Jng(Colour(), Ramp(8));
    std::vector<Report> r;
    // Creation looks at the size it is given and the signature, not at the chunks, so a file cut
    // to 35 bytes is accepted here and destroyed unread.
    EXPECT_EQ(jngCreate(&r, file.data(), 34, Allocate, Free, Collect, 0), nullptr) << "34 bytes are too few";
    JngContext* c = jngCreate(&r, file.data(), 35, Allocate, Free, Collect, 0);
    ASSERT_NE(c, nullptr) << "35 bytes with the signature are taken";
    jngDestroy(c);

    c = jngCreate(&r, file.data(), file.size(), Allocate, Free, Collect, kJngCheckCriticalCrc);
    ASSERT_NE(c, nullptr);
    uint8_t row[4 * 4];
    // The list is not cleared between the calls, so the newest report is the one that belongs to
    // the call just made.
    auto last = [&] { return r.empty() ? 0 : r.back().code; };
    // Getters called before the chunk list is read answer 0 and report an error.
    EXPECT_EQ(jngGetWidth(c), 0u);
    EXPECT_EQ(last(), kJngNoChunkList);
    EXPECT_FALSE(jngSetSampleDepth(c, 8));
    EXPECT_EQ(last(), kJngNoChunkList);
    ASSERT_TRUE(jngReadHeader(c));
    EXPECT_TRUE(jngReadHeader(c)) << "read once";
    EXPECT_EQ(jngGetWidth(c), 4u);
    EXPECT_EQ(jngGetColourKind(c), kJngColourAlpha);
    EXPECT_FALSE(jngReadRow(c, row));
    EXPECT_EQ(last(), kJngNotStarted);
    EXPECT_FALSE(jngSetAlphaDepth(c, 7));
    EXPECT_EQ(last(), kJngBadArgument);
    EXPECT_FALSE(jngSelectStream(c, 2));
    EXPECT_EQ(last(), kJngBadArgument);
    EXPECT_FALSE(jngSetOutputType(c, 9));
    EXPECT_EQ(last(), kJngBadArgument);
    EXPECT_EQ(r.back().text, "invalid args");
    EXPECT_TRUE(jngSelectStream(c, 1)) << "both selectors take the 8-bit stream";
    ASSERT_TRUE(jngStart(c));
    EXPECT_FALSE(jngStart(c));
    EXPECT_EQ(last(), kJngAlreadyStarted);
    // Settings are frozen once decoding has started, so even a valid depth is refused.
    EXPECT_FALSE(jngSetAlphaDepth(c, 8));
    EXPECT_EQ(last(), kJngAlreadyStarted);
    // A null buffer is refused without using up a row: the three rows of the picture can still be
    // read below, and the fourth call is the one past the end.
    EXPECT_FALSE(jngReadRow(c, nullptr));
    EXPECT_EQ(last(), kJngBadArgument);
    for (int y = 0; y < 3; ++y) EXPECT_TRUE(jngReadRow(c, row)) << y;
    EXPECT_FALSE(jngReadRow(c, row));
    EXPECT_EQ(last(), kJngPastLastRow);
    jngDestroy(c);
}

TEST_F(JngReaderTest, CrcFlagsAndKeptChunks) {
    const Bytes badJdat = Jng(Colour(), Ramp(8), [](auto& k) { Find(k, "JDAT")->badCrc = true; });
    const Bytes badText = Jng(Colour(), Ramp(8), [](auto& k) {
        // Placed just before IEND, with the last member marking the CRC as bad, so the file has a
        // fault in an ancillary chunk and sound critical ones.
        k.insert(k.end() - 1, Chunk{"tEXt", {'a', 0, 'b'}, true});
    });
    // The two CRC flags are independent: each bad file fails under the flag for its own kind of
    // chunk and passes under the other. The failure comes from jngReadHeader, so the header result
    // is enough to tell.
    struct Case {
        const char* what;
        const Bytes& file;
        uint32_t flags;
        bool header;
    } cases[] = {{"critical, checked", badJdat, kJngCheckCriticalCrc, false},
                 {"critical, unchecked", badJdat, kJngCheckAncillaryCrc, true},
                 {"ancillary, checked", badText, kJngCheckAncillaryCrc, false},
                 {"ancillary, unchecked", badText, kJngCheckCriticalCrc, true}};
    for (const Case& c : cases) EXPECT_EQ(Read(c.file, c.flags).header, c.header) << c.what;

    std::vector<Report> r;
    // Neither CRC flag is set, so the bad tEXt does not stop the reading. Kept, it sits at index 3
    // and moves IEND to 4; dropped, IEND is at 3 and the count is 4.
    for (uint32_t keep : {0u, uint32_t(kJngKeepOtherChunks)}) {
        JngContext* c = jngCreate(&r, badText.data(), badText.size(), Allocate, Free, Collect, keep);
        ASSERT_TRUE(jngReadHeader(c));
        EXPECT_EQ(jngChunkCount(c), keep ? 5 : 4);
        EXPECT_EQ(jngChunkType(c, 3), keep ? Type("tEXt") : Type("IEND"));
        jngDestroy(c);
    }
}

TEST_F(JngReaderTest, AlphaSamplesAtEveryDepthAndFilter) {
    // A request of 0 leaves the samples as stored. Widening to 8 bits multiplies so that the
    // largest sample becomes 255: 1 x 255, 3 x 85 and 15 x 17. Going from 16 bits to 8 keeps the
    // high byte.
    struct Case {
        int depth, request, bytes;
        uint32_t (*expected)(uint32_t sample);
    } cases[] = {
        {1, 0, 1, [](uint32_t s) { return s; }},       {1, 8, 1, [](uint32_t s) { return s * 255; }},
        {2, 8, 1, [](uint32_t s) { return s * 85; }},   {4, 8, 1, [](uint32_t s) { return s * 17; }},
        {4, 0, 1, [](uint32_t s) { return s; }},        {8, 0, 1, [](uint32_t s) { return s; }},
        {16, 8, 1, [](uint32_t s) { return s >> 8; }},  {16, 16, 2, [](uint32_t s) { return s; }},
        // Kept as stored, 16-bit samples need two bytes.
        {16, 0, 2, [](uint32_t s) { return s; }},
    };
    for (const Case& c : cases)
        for (int filter = 0; filter <= 4; ++filter) {
            jngwrite::Options o = Colour(c.depth);
            o.alphaFilter = filter;
            // Small split sizes spread the alpha and colour data over several chunks, so the
            // filters are also tried on rows that cross chunk borders.
            o.idatSplit = 3;
            o.jdatSplit = 50;
            const std::vector<uint16_t> alpha = Ramp(c.depth);
            int bytes = 0;
            Outcome out = Read(Jng(o, alpha), kJngCheckCriticalCrc, [&](JngContext* j) {
                if (c.request) {
                    EXPECT_TRUE(jngSetAlphaDepth(j, c.request));
                }
                // Read after the request, which can change it, and kept outside the callback
                // because the context is gone when Read returns. The depth getter below is not
                // changed by the request: it still answers the file's depth, with 8 for a 16-bit
                // file.
                bytes = jngGetAlphaBytes(j);
                EXPECT_EQ(jngGetAlphaDepth(j), c.depth == 16 ? 8 : c.depth);
            });
            ASSERT_EQ(out.rows, 3u) << c.depth << " filter " << filter << " code " << out.firstCode();
            EXPECT_EQ(bytes, c.bytes) << c.depth << "/" << c.request;
            for (uint32_t y = 0; y < 3; ++y)
                for (uint32_t x = 0; x < 4; ++x) {
                    // Alpha follows the three colour bytes of its pixel. With two alpha bytes a
                    // pixel takes 5, so the alpha of pixel 2 starts at 2 x 5 + 3 = 13, an odd
                    // offset, which is why the sample is copied out with memcpy.
                    const uint8_t* a = out.pixels[y].data() + x * (3 + size_t(bytes)) + 3;
                    uint32_t got = a[0];
                    if (bytes == 2) {
                        uint16_t v;
                        std::memcpy(&v, a, 2);
                        got = v;
                    }
                    EXPECT_EQ(got, c.expected(alpha[y * 4 + x]))
                        << "depth " << c.depth << " as " << c.request << ", filter " << filter << " at " << x << ","
                        << y;
                }
        }
}

TEST_F(JngReaderTest, ColourFromOneChunkOrManyIsTheSame) {
    jngwrite::Options one = Colour(8, 8), many = one;
    many.jdatSplit = 7;
    many.idatSplit = 5;
    // JPEG loses detail, so the two results are compared with each other and not with the source
    // samples.
    Outcome a = Read(Jng(one, Ramp(8))), b = Read(Jng(many, Ramp(8)));
    ASSERT_EQ(a.rows, 3u);
    EXPECT_EQ(a.pixels, b.pixels);

    // JPEG alpha comes as 8-bit samples whatever depth the header names: widening it
    // would wrap them.
    jngwrite::Options shallow = Colour(1, 8);
    // Scaling by the header's depth of 1 would give 255 x 255 = 65025, which is 1 in a byte. The
    // first alpha of row 1 must still be 255.
    Outcome c = Read(Jng(shallow, std::vector<uint16_t>(12, 255)), kJngCheckCriticalCrc,
                     [](JngContext* j) { EXPECT_TRUE(jngSetAlphaDepth(j, 8)); });
    ASSERT_EQ(c.rows, 3u);
    EXPECT_EQ(c.pixels[1][3], 255);
}

TEST_F(JngReaderTest, AllocationFailuresFreeEverything) {
    const Bytes file = Jng(Colour(), Ramp(8));
    std::set<int> codes;
    // Each round grants one more block than the last, so the first refusal moves through the
    // allocations in turn. The loop ends at the first budget that yields all three rows, and the
    // limit of 200 stops it if none does.
    for (int budget = 0;; ++budget) {
        ASSERT_LT(budget, 200);
        g_budget = budget;
        Outcome o = Read(file);
        EXPECT_EQ(g_live, 0) << "budget " << budget;
        if (o.rows == 3) break;
        // Without a context no decoding took place, so that round adds no code.
        if (o.created) codes.insert(o.firstCode());
    }
    // Both codes must turn up: some refused blocks surface as kJngInflateInit and not as
    // kJngNoMemory, so a caller looking for memory trouble has to expect either.
    EXPECT_TRUE(codes.count(kJngNoMemory));
    EXPECT_TRUE(codes.count(kJngInflateInit));
}

}  // namespace
}  // namespace qmt::test
