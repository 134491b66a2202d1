// Image sets in memory, for tests and benchmarks: a locator over the caller's own files,
// pictures decoded from the writer's PNG into plain pixel images, and a graphics context
// that records its calls (or, quiet, only counts them).
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdio>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/ostrel/src/gles/microedition/lcdui/image_factory.h"
#include "framework/ostrel/gamelib/src/gamelib/image_font.h"
#include "framework/ostrel/gamelib/src/gamelib/image_locator.h"
#include "tools/imageset/imageset_writer.h"

namespace qmt::test {

using microedition::lcdui::DGraphics;
using microedition::lcdui::DGraphicsPtr;
using microedition::lcdui::DImage;
using microedition::lcdui::DImagePtr;

// Supplies in-memory replacements for the parts that image sets load and draw through. Bytes go
// from MapLocator's files into a stream, PixelFactory decodes a PNG stream into a PixelImage, and
// drawing ends in RecordingGraphics, which notes calls and changes no pixels. Tests therefore read
// results from two places: the pixels for what was decoded, the log for what was drawn. This
// helper and Str convert between the framework's strings and plain ones; it keeps the low byte of
// each character, so names should be ASCII.
inline std::string Narrow(const lang::DStringPtr& s) {
    std::string out;
    for (int i = 0; i < s->length(); ++i) out += char(s->charAt(i));
    return out;
}

inline lang::DStringPtr Str(const char* text) { return lang::DStringPtr(new lang::DString(text)); }

class MapLocator final : public lang::DObject, public io::DResourceLocator {
public:
    // Bases are built in the order listed, so the DObject part is complete by the time this object
    // is handed to DResourceLocator.
    MapLocator() : io::DResourceLocator(this) {}
    io::DInputStreamPtr getResourceAsStream(const lang::DStringPtr& name) override {
        ++opens[Narrow(name)];
        auto it = files.find(Narrow(name));
        // A missing name raises instead of returning null, which lets a test provoke a load
        // failure by erasing one entry from files.
        if (it == files.end()) lang::throwException(lang::DIOException);
        const std::string& b = it->second;
        lang::DbyteArrayPtr bytes(new lang::DbyteArray(int(b.size()), reinterpret_cast<const signed char*>(b.data())));
        return io::DInputStreamPtr(new io::DByteArrayInputStream(bytes));
    }
    // The locator's own picture lookup, noting the names it was asked for.
    io::DInputStreamPtr getImageResourceAsStream(const lang::DStringPtr& name) override {
        imageNames.push_back(Narrow(name));
        // The qualified call runs the base class's lookup; an unqualified one would call this
        // override again without end.
        return io::DResourceLocator::getImageResourceAsStream(name);
    }
    std::map<std::string, std::string> files;
    // Opens asked for by name, found or not.
    std::map<std::string, int> opens;
    std::vector<std::string> imageNames;
};

// Declared ahead because PixelImage holds a pointer to it. PixelImage::getGraphics is defined
// further down, where the class is complete and can be created.
class RecordingGraphics;

// Pixels as ints, red in the lowest byte, as the framework's images hand them out.
class PixelImage final : public DImage {
public:
    // A zero or negative side gives no pixels at all, though width and height still report what
    // was asked. New pixels are 0, that is, transparent black.
    PixelImage(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w > 0 && h > 0 ? w * h : 0)) {}
    DGraphicsPtr getGraphics() override;
    int32_t getHeight() override { return height; }
    int32_t getWidth() override { return width; }
    bool isMutable() override { return true; }
    // Writes pixel r, c of the block to offset + r * scan + c, so with offset 10 and scan 8, row
    // 1, column 2 goes to index 20. A scan larger than w leaves the gaps in the array as they
    // were. The block has to lie inside the picture, because coordinates are not clamped.
    void getRGB(const lang::DintArrayPtr& array, int32_t offset, int32_t scan, int32_t x, int32_t y, int32_t w,
                int32_t h) override {
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c) array[offset + r * scan + c] = pixels[size_t((y + r) * width + x + c)];
    }
    void unsupportedOperation() override {}
    bool getDefaultFlag() override { return false; }
    lang::DObjectPtr getDefaultObject() override { return nullptr; }
    void setObject(const lang::DObjectPtr&) override {}
    int32_t getNumber() override { return 0; }
    lang::DObjectPtr getObject() override { return nullptr; }
    int32_t pixel(int32_t x, int32_t y) const { return pixels[size_t(y * width + x)]; }

    int32_t width, height;
    std::vector<int32_t> pixels;
    lang::DPtr<RecordingGraphics> graphics;
};

// Answers colour, tint and clip queries from its own state, so code that saves and restores them
// works as on a real context. Drawing calls add to calls even when quiet; quiet stops the text and
// the image list, which keeps string building out of a benchmark's time.
class RecordingGraphics final : public DGraphics {
public:
    void reserved0() override {}
    void reserved1() override {}
    void drawImage(const DImagePtr& image, int32_t x, int32_t y, int32_t anchor, int32_t mode) override {
        ++calls;
        if (quiet) return;
        log.push_back("image " + std::to_string(x) + "," + std::to_string(y) + " a" + std::to_string(anchor) + " m" +
                      std::to_string(mode));
        images.push_back(image.raw());
    }
    // Leaves no trace, not even in calls, as do the other methods with empty bodies. A test cannot
    // conclude from an empty log that none of them ran.
    void drawImageDefault(const DImagePtr&, int32_t, int32_t, int32_t, int32_t) override {}
    void drawImageAlpha(const DImagePtr& image, int32_t x, int32_t y, int32_t alpha, int32_t anchor, int32_t mode,
                        const lang::DObjectPtr&) override {
        ++calls;
        if (quiet) return;
        log.push_back("imageAlpha " + std::to_string(x) + "," + std::to_string(y) + " alpha" + std::to_string(alpha) +
                      " a" + std::to_string(anchor) + " m" + std::to_string(mode));
        images.push_back(image.raw());
    }
    void reserved2() override {}
    void reserved3() override {}
    void reserved4() override {}
    void drawString(const lang::DStringPtr&, int32_t, int32_t, int32_t) override {}
    void drawRegion(const DImagePtr& image, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t t, int32_t x,
                    int32_t y, int32_t anchor) override {
        ++calls;
        if (quiet) return;
        // The tests parse this line with sscanf and compare its first characters, so its wording
        // and spacing must change together with them. It begins like "region 0,0 16x12 t0 at
        // 85,20". Colour and tint are those in force at the call, which is how the value for each
        // layer can be seen.
        log.push_back("region " + std::to_string(sx) + "," + std::to_string(sy) + " " + std::to_string(sw) + "x" +
                      std::to_string(sh) + " t" + std::to_string(t) + " at " + std::to_string(x) + "," +
                      std::to_string(y) + " a" + std::to_string(anchor) + " colour " + Hex(color) +
                      (tint ? " tint" : ""));
        images.push_back(image.raw());
    }
    void fillRect(int32_t x, int32_t y, int32_t w, int32_t h) override { Note("fillRect", x, y, w, h); }
    void fillTriangle(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void fillArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void drawLine(int32_t, int32_t, int32_t, int32_t) override {}
    void drawRect(int32_t x, int32_t y, int32_t w, int32_t h) override { Note("drawRect", x, y, w, h); }
    void drawRoundRect(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void fillRoundRect(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void reserved5() override {}
    void drawRGB(const lang::DintArrayPtr&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool) override {}
    void reserved6() override {}
    void reserved7() override {}
    int32_t getClipX() override { return clip[0]; }
    int32_t getClipY() override { return clip[1]; }
    int32_t getClipWidth() override { return clip[2]; }
    int32_t getClipHeight() override { return clip[3]; }
    // The clip is updated when quiet too, since the code being drawn reads it back. Clip changes
    // do not count in calls.
    void setClip(int32_t x, int32_t y, int32_t w, int32_t h) override {
        clip[0] = x, clip[1] = y, clip[2] = w, clip[3] = h;
        if (!quiet) log.push_back("setClip " + Rect(x, y, w, h));
    }
    void clipRect(int32_t x, int32_t y, int32_t w, int32_t h) override {
        // Logs the rectangle asked for, not the resulting clip, which has to be read from the clip
        // field.
        if (!quiet) log.push_back("clipRect " + Rect(x, y, w, h));
        // Intersects by edges, then turns them back into a size. Cutting 0,0 640x480 with 600,-10
        // 100x50 gives left 600, top 0, right 640 and bottom 40, so 600,0 40x40. Without an
        // overlap right minus left is negative, and the size is held at 0.
        const int32_t l = std::max(x, clip[0]), t = std::max(y, clip[1]);
        const int32_t r = std::min(x + w, clip[0] + clip[2]), b = std::min(y + h, clip[1] + clip[3]);
        clip[0] = l, clip[1] = t, clip[2] = std::max(0, r - l), clip[3] = std::max(0, b - t);
    }
    microedition::lcdui::DFontPtr getFont() override { return nullptr; }
    void setFont(const microedition::lcdui::DFontPtr&) override {}
    // Drops the alpha, and setColor always writes it as FF. Saving and restoring a colour through
    // this pair therefore loses a translucent alpha; getARGBColor and setARGBColor keep it.
    int32_t getColor() override { return int32_t(color & 0xFFFFFF); }
    void setColorRGB(int32_t r, int32_t g, int32_t b) override { setColorRGBA(r, g, b, 255); }
    void setColor(int32_t rgb) override { color = uint32_t(rgb) | 0xFF000000u; }
    uint32_t getARGBColor() override { return color; }
    void setColorRGBA(int32_t r, int32_t g, int32_t b, int32_t a) override {
        // The parts are not masked, so each has to be 0 to 255; a green of 256 would set the
        // lowest bit of red. 18, 52, 86, 255 becomes FF123456.
        color = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
    void setARGBColor(uint32_t argb) override { color = argb; }
    void setImageTint(bool on) override { tint = on; }
    bool isImageTint() override { return tint; }
    void translate(int32_t, int32_t) override {}
    int32_t getTranslateX() override { return 0; }
    int32_t getTranslateY() override { return 0; }
    // Keeps clip, colour, tint and log as they are; for a fresh state, create a new object.
    void reset() override {}
    lang::DObjectPtr reserved8(int32_t) override { return nullptr; }
    lang::DObjectPtr reserved9(const lang::DObjectPtr&) override { return nullptr; }
    lang::DObjectPtr reserved10() override { return nullptr; }

    static std::string Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
        return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
    }
    void Note(const char* what, int32_t x, int32_t y, int32_t w, int32_t h) {
        ++calls;
        if (!quiet) log.push_back(std::string(what) + " " + Rect(x, y, w, h) + " colour " + Hex(color));
    }
    static std::string Hex(uint32_t v) {
        char b[16];
        // Eight digits with leading zeros, so that a search for text such as "80FFFFFF" works for
        // small values too. With the closing zero that takes 9 of the 16 characters.
        std::snprintf(b, sizeof b, "%08X", v);
        return b;
    }

    // In the order x, y, width, height. It starts at 640 x 480 whatever the size of the picture
    // that the context belongs to.
    int32_t clip[4] = {0, 0, 640, 480};
    uint32_t color = 0xFF000000u;
    bool tint = false;
    bool quiet = false;
    int64_t calls = 0;
    std::vector<std::string> log;
    // Plain pointers that do not keep the pictures alive: compare them, but follow one only while
    // something else holds the picture. Clip and rectangle lines go to the log alone, so positions
    // here and in the log can differ.
    std::vector<DImage*> images;
};

inline DGraphicsPtr PixelImage::getGraphics() {
    // Made on first use and then kept, so repeated calls return the same context and its log keeps
    // growing.
    if (graphics.isNull()) graphics = new RecordingGraphics;
    return graphics;
}

class PixelFactory final : public microedition::lcdui::DImageFactory {
public:
    DImagePtr createImage(const signed char*, int32_t) override { return nullptr; }
    DImagePtr createImage(const lang::DbyteArrayPtr&, int32_t, int32_t) override { return nullptr; }
    DImagePtr createImageFromObject(const lang::DObjectPtr&) override { return nullptr; }
    DImagePtr createImage(int32_t w, int32_t h) override { return DImagePtr(new PixelImage(w, h)); }
    // Decodes the writer's PNG; anything else raises DIOException as a decoder would.
    DImagePtr createImageFromStream(const io::DInputStreamPtr& stream, int32_t, bool) override {
        std::string bytes;
        // A negative value marks the end of the stream, so c has to be an int: as a char, the byte
        // 0xFF could be taken for the end.
        for (int c; (c = stream->read()) >= 0;) bytes += char(c);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
            lang::throwException(lang::DIOException);
        // Set between the two libpng calls: the first fills in the file's own format, and the
        // second converts to the one found here. RGBA puts red in the first byte, which on a
        // little-endian machine is the lowest byte of the int.
        image.format = PNG_FORMAT_RGBA;
        auto* result = new PixelImage(int32_t(image.width), int32_t(image.height));
        // Takes ownership before the pixels are read, so a raise below releases the picture. The
        // size comes from the header already read, and a row stride of 0 tells libpng that the
        // rows follow each other without gaps.
        DImagePtr held(result);
        if (!png_image_finish_read(&image, nullptr, result->pixels.data(), 0, nullptr))
            lang::throwException(lang::DIOException);
        return held;
    }
    DImagePtr createImage(const lang::DStringPtr&, int32_t, bool) override { return nullptr; }
    DImagePtr createRGBImage(const lang::DintArrayPtr& a, int32_t w, int32_t h, int32_t) override {
        // Passing true, a bool, selects the overload below; an int here would call this same
        // method again.
        return createRGBImage(a, w, h, true);
    }
    DImagePtr createRGBImage(const lang::DintArrayPtr& a, int32_t w, int32_t h, bool) override {
        auto* image = new PixelImage(w, h);
        DImagePtr held(image);
        // Copies the values unchanged, whatever the flag says about alpha, and reads w * h entries
        // from the array.
        for (size_t i = 0; i < image->pixels.size(); ++i) image->pixels[i] = a[int(i)];
        return held;
    }
    DImagePtr createImageFromObject2(const lang::DObjectPtr&) override { return nullptr; }
    DImagePtr createImageFromObject3(const lang::DObjectPtr&) override { return nullptr; }
    lang::DintArrayPtr decodeRGB(const io::DInputStreamPtr&, int32_t*, int32_t*) override { return nullptr; }
    lang::DintArrayPtr decodeRGB(const signed char*, int32_t, int32_t*, int32_t*) override { return nullptr; }
};

}  // namespace qmt::test
