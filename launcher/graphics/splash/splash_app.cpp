// The application's splash screen: its settings, the choice of picture by size, placement,
// the background fill and the hand-over of the picture to the video API.
#include <strings.h>

#include <climits>
#include <cstdlib>

#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/files/file_api.h"
#include "launcher/graphics/splash/splash.h"
#include "launcher/graphics/surface/surface.h"

namespace k7q {
namespace {

// True when the setting was found. The buffer must hold kConfigValueBufferSize characters. The
// answer is kept in a local so that InternalCallEnd runs before the return.
bool ReadString(const char* key, char* buffer) {
    InternalCallBegin();
    const bool found = ConfigGetK7qString(key, buffer) == 0;
    InternalCallEnd();
    return found;
}

// As ReadString, for a number; callers preset the value they want to keep when the setting is
// missing.
bool ReadInt(const char* key, int32_t* value) {
    InternalCallBegin();
    const bool found = ConfigGetK7qInt(key, value) == 0;
    InternalCallEnd();
    return found;
}

// The text up to the next ';' or the end; the ';' is consumed.
std::string NextEntry(const char*& list) {
    // The caller's pointer moves on, so repeated calls walk the list. At the end the result is
    // empty and the pointer stays put. Empty entries are kept: "a;;b" gives "a", "" and "b", which
    // keeps parallel lists in step.
    const char* start = list;
    while (*list && *list != ';') ++list;
    std::string entry(start, static_cast<size_t>(list - start));
    if (*list == ';') ++list;
    return entry;
}

// Leading blanks and a sign, then digits up to the first other character; 0 without digits.
int32_t ParseInt(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t v = 0;
    // Once the value has passed INT32_MAX further digits are read but not added, so the 64-bit
    // value cannot overflow however long the text is.
    for (; *p >= '0' && *p <= '9'; ++p) v = v > INT32_MAX ? v : v * 10 + (*p - '0');
    if (negative) v = -v;
    // Out of range values stick to the nearest limit: "-3000000000" gives INT32_MIN, while "12px"
    // gives 12.
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Which of its names a setting holds (without regard to case); the default, and for a value
// that is none of them a report, otherwise.
enum class WrongValue { kScale, kAlignment };
// The result is an index into names, so fallback must be one as well: it also picks the name shown
// in the report. A missing setting falls back without a report.
int ReadNamed(const char* key, const char* const* names, int count, int fallback, WrongValue kind) {
    char value[kConfigValueBufferSize];
    if (!ReadString(key, value)) return fallback;
    for (int i = 0; i < count; ++i)
        if (strcasecmp(value, names[i]) == 0) return i;
    if (kind == WrongValue::kScale)
        ErrorReport("Wrong value: SplashScreenScale=\"%s\". Defaulting to scale \"%s\"", value, names[fallback]);
    else
        ErrorReport("Wrong value: %s=\"%s\". Defaulting to aligment \"%s\"", key, value, names[fallback]);
    return fallback;
}

// The order must match kScales, because SplashPlace compares the index from ReadNamed with these
// values.
enum Scale { kScaleNone, kLetterBox, kZoomEven, kZoomStretch };
constexpr const char* kScales[] = {"none", "letterBox", "zoomEven", "zoomStretch"};
// SplashPlace switches on the positions in this list and the next: 0 is the near edge, 1 the
// centre and default, 2 the far edge.
constexpr const char* kHorizontal[] = {"Left", "Center", "Right"};
constexpr const char* kVertical[] = {"Top", "Middle", "Bottom"};

// One loaded picture; the file stays open until the picture is released.
struct SplashImage {
    // 0 while no file is open. The destructor closes the handle, so a copy of this struct would
    // close it a second time.
    int32_t file = 0;
    std::string bytes;
    int32_t width = 0;
    int32_t height = 0;

    // Fills file and bytes only; show sets the width and height. On any failure bytes stays empty,
    // which is how the caller sees it.
    void Load(const std::string& name) {
        file = k7qFileOpen(name.c_str(), "rb");
        if (!file) return;
        // Stays -1 when the seek to the end fails, so the size check below refuses the file.
        int64_t size = -1;
        if (k7qFileSeek(file, 0, 2) == 0) size = k7qFileTell(file);
        k7qFileSeek(file, 0, 0);
        // The media functions take a 32-bit length, so a larger file is not loaded.
        if (size <= 0 || size > UINT32_MAX) return;
        bytes.resize(static_cast<size_t>(size));
        // The file is read as one item of the full size, so a short read does not count as 1 and
        // the partial bytes are dropped.
        if (k7qFileRead(bytes.data(), static_cast<size_t>(size), 1, file) != 1) bytes.clear();
    }
    ~SplashImage() {
        if (file) k7qFileClose(file);
    }
};

void FillBackground(uint8_t red, uint8_t green, uint8_t blue) {
    auto* pixels = static_cast<uint8_t*>(k7qSurfacePtr());
    if (!pixels) return;
    const int32_t width = k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), height = k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT),
                  pitch = k7qSurfaceGetInt(K7Q_SURFACE_PITCH);
    const uint32_t type = static_cast<uint32_t>(k7qSurfaceGetInt(K7Q_SURFACE_PIXEL_TYPE));
    const uint32_t value = k7qSurfaceConvertRGB(red, green, blue);
    // The bytes per pixel sit in bits 4 to 6, so the surface's type 0x422 has this bit set and is
    // filled with 16-bit values.
    const bool narrow = (type & 0x20) != 0;
    const int32_t size = narrow ? 2 : 4;
    // The pitch is rounded down to whole pixels so that rows start on a pixel boundary.
    const int32_t step = pitch / size * size;
    // A step shorter than the row, which includes a negative one, would make the loops write
    // outside the rows, so nothing is filled then.
    if (width <= 0 || height <= 0 || step < width * size) return;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * step;
        if (narrow)
            for (int32_t x = 0; x < width; ++x) reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value);
        else
            for (int32_t x = 0; x < width; ++x) reinterpret_cast<uint32_t*>(row)[x] = value;
    }
}

}  // namespace

// The caller sets the target size first. The file list drives the walk, and surplus widths or
// heights are ignored. If no entry is complete, the best fields keep what the caller put there.
void SplashChoose(const char* fileList, SplashChoice* choice) {
    char widthText[kConfigValueBufferSize] = "", heightText[kConfigValueBufferSize] = "";
    // A failed read leaves an empty list, which makes the entries below count as incomplete.
    if (!ReadString("SplashScreenWidth", widthText)) widthText[0] = '\0';
    if (!ReadString("SplashScreenHeight", heightText)) heightText[0] = '\0';
    const char* files = fileList;
    const char* widths = widthText;
    const char* heights = heightText;
    // Needed because bestDistance starts at 0, which no entry could beat; the first complete entry
    // is taken whatever its distance.
    bool taken = false;
    while (*files) {
        const std::string file = NextEntry(files), width = NextEntry(widths), height = NextEntry(heights);
        if (file.empty() || width.empty() || height.empty()) {
            ErrorReport("Mismatch in specified splash screen triple (file, width, height) = (%s, %s, %s).  Check your ekv settings.",
                        file.c_str(), width.c_str(), height.c_str());
            continue;
        }
        const int32_t w = ParseInt(width), h = ParseInt(height);
        // The sum of both differences, in 64 bits so that extreme settings do not overflow. For a
        // target of 1920 x 1080, 1280 x 720 scores 360 + 640 = 1000 and beats 1024 x 768 with 312
        // + 896 = 1208.
        const int64_t distance = std::llabs(int64_t{choice->targetHeight} - h) + std::llabs(int64_t{choice->targetWidth} - w);
        if (taken && distance >= choice->bestDistance) continue;
        taken = true;
        choice->bestFile = file;
        choice->bestWidth = w;
        choice->bestHeight = h;
        choice->bestDistance = distance;
    }
}

// The picture's sides must be above 0, since they are divisors; show checks this before the call.
// The result may reach beyond the surface or have a side of 0 after scaling down.
SplashPlacement SplashPlace(int32_t w, int32_t h, int32_t surfaceWidth, int32_t surfaceHeight) {
    const float sx = static_cast<float>(surfaceWidth) / static_cast<float>(w);
    const float sy = static_cast<float>(surfaceHeight) / static_cast<float>(h);
    float factor = 1.0f;
    switch (ReadNamed("SplashScreenScale", kScales, 4, kScaleNone, WrongValue::kScale)) {
        // The smaller factor keeps the whole picture visible: 640 x 480 on 1280 x 720 has factors
        // 2 and 1.5 and becomes 960 x 720 at x = 160 when centred.
        case kLetterBox: factor = sx <= sy ? sx : sy; break;
        // The larger factor covers the surface and lets the picture overhang: the same picture
        // becomes 1280 x 960 at y = -120.
        case kZoomEven: factor = sx >= sy ? sx : sy; break;
        // Takes the surface's size directly, so the factor stays 1 and the proportions are not
        // kept.
        case kZoomStretch:
            w = surfaceWidth;
            h = surfaceHeight;
            break;
        default: break;
    }
    SplashPlacement p{};
    p.width = static_cast<int32_t>(static_cast<float>(w) * factor);
    p.height = static_cast<int32_t>(static_cast<float>(h) * factor);
    switch (ReadNamed("SplashScreenAlignmentHor", kHorizontal, 3, 1, WrongValue::kAlignment)) {
        case 0: p.x = 0; break;
        case 2: p.x = surfaceWidth - p.width; break;
        default: p.x = surfaceWidth / 2 - p.width / 2; break;
    }
    switch (ReadNamed("SplashScreenAlignmentVer", kVertical, 3, 1, WrongValue::kAlignment)) {
        case 0: p.y = 0; break;
        case 2: p.y = surfaceHeight - p.height; break;
        default: p.y = surfaceHeight / 2 - p.height / 2; break;
    }
    return p;
}

k7qSplashScreenApp::k7qSplashScreenApp(const char* fileList, bool hasBackground, uint8_t red, uint8_t green,
                                       uint8_t blue, int64_t minTimeMs)
    : files_(fileList ? fileList : ""), hasBackground_(hasBackground), red_(red), green_(green), blue_(blue) {
    // Only the duration is set here; the time starts to run in ShowFront, when the screen reaches
    // the front of the queue.
    timer.durationMs = minTimeMs;
}

// One channel setting is enough for a background, and missing channels stay 0. The caller owns the
// new screen; SplashQueueBuild hands it to the queue, which ignores null.
k7qISplashScreen* SplashAppCreate() {
    int32_t channels[3] = {0, 0, 0};
    bool background = false;
    const char* keys[] = {"SplashScreenBkR", "SplashScreenBkG", "SplashScreenBkB"};
    for (int i = 0; i < 3; ++i) {
        int32_t v = 0;
        if (ReadInt(keys[i], &v)) {
            channels[i] = v;
            background = true;
        }
    }
    char files[kConfigValueBufferSize];
    const bool hasFiles = ReadString("SplashScreenFile", files);
    if (!hasFiles && !background) return nullptr;
    // The channels keep their low 8 bits: 300 becomes 44. The files buffer is passed on only when
    // the read succeeded.
    return new k7qSplashScreenApp(hasFiles ? files : "", background, static_cast<uint8_t>(channels[0]),
                                  static_cast<uint8_t>(channels[1]), static_cast<uint8_t>(channels[2]),
                                  ConfigGetK7qIntOr("SplashScreenMinTime", 0));
}

void k7qSplashScreenApp::show() {
    if (files_.empty()) return;
    SplashChoice choice;
    choice.targetWidth = k7qSurfaceGetInt(K7Q_SURFACE_WIDTH);
    choice.targetHeight = k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT);
    SplashChoose(files_.c_str(), &choice);

    SplashImage image;
    image.Load(choice.bestFile);
    image.width = choice.bestWidth;
    image.height = choice.bestHeight;
    // Exactly one side being 0 is reported, then both sides are replaced by the picture's own size
    // below. Two zeros ask for that size without a report.
    if ((image.width == 0) != (image.height == 0))
        ErrorReport("SplashScreenWidth should co-exist with SplashScreenHeight.");
    const SplashMedia& media = SplashMediaGet();
    if ((image.width == 0 || image.height == 0) && media.jpegSize)
        media.jpegSize(image.bytes.data(), static_cast<uint32_t>(image.bytes.size()), &image.width, &image.height);

    InternalCallBegin();
    const bool exists = k7qFileCheckExists(choice.bestFile.c_str()) != 0;
    InternalCallEnd();
    if (!exists) {
        ErrorReport("Splashscreen not found: %s.  Is this file included in your assets?", choice.bestFile.c_str());
        return;
    }
    // Without a usable picture output the surface is left as it was, background included.
    if (!media.jpegSupported || !media.jpegSupported() || !media.showPicture) return;
    // Filled before the picture is shown, so that the picture lies on top.
    if (hasBackground_) FillBackground(red_, green_, blue_);

    // A picture without a size, or one scaled down to nothing, is not drawn: the video API
    // would take a size of 0 for the whole surface.
    if (image.width <= 0 || image.height <= 0) return;
    const SplashPlacement p = SplashPlace(image.width, image.height, k7qSurfaceGetInt(K7Q_SURFACE_WIDTH),
                                          k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT));
    if (p.width <= 0 || p.height <= 0) return;
    media.showPicture(image.bytes.empty() ? nullptr : image.bytes.data(), static_cast<uint32_t>(image.bytes.size()), p.x,
                      p.y, p.width, p.height);
}

}  // namespace k7q
