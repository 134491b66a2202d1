/*
 * Compiles the text description of an image set and turns such a set into its stored forms: the
 * binary, the name table and the atlas picture. Everything refers to everything else by position,
 * layers to regions and table lines to animations, so the order of the source lines is carried
 * through unchanged. The outputs are independent of each other and leave the set as it is; the
 * atlas pixels have to be built before they can be encoded as PNG.
 */
#include "tools/imageset/imageset_writer.h"

#include <png.h>

#include <sstream>

namespace imageset {

namespace {

// High byte first: 0x1234 gives 12 34, and -1 gives FF FF. The value is cut to its low 16 bits,
// counts included.
void Put16(Bytes& b, int32_t v) {
    b.push_back(uint8_t(uint32_t(v) >> 8));
    b.push_back(uint8_t(v));
}

void Put32(Bytes& b, int32_t v) {
    Put16(b, int32_t(uint32_t(v) >> 16));
    Put16(b, v);
}

}  // namespace

// Each list is preceded by its count and nothing is tagged or padded, so the order of the writes
// is the format. Region colours and animation names are not part of it; they go to AtlasPixels and
// NameTable.
Bytes EncodeBin(const ImageSet& set) {
    Bytes b;
    Put16(b, int32_t(set.regions.size()));
    for (const Region& r : set.regions) {
        Put16(b, r.x);
        Put16(b, r.y);
        Put16(b, r.width);
        Put16(b, r.height);
    }
    Put16(b, int32_t(set.animations.size()));
    for (const Animation& a : set.animations) {
        Put16(b, int32_t(a.frames.size()));
        for (const Frame& f : a.frames) {
            Put32(b, f.duration);
            Put16(b, int32_t(f.layers.size()));
            for (const Layer& l : f.layers) {
                Put16(b, l.x);
                Put16(b, l.y);
                Put16(b, l.region);
                // The only one-byte field of a layer, which makes a layer 21 bytes long.
                b.push_back(l.group);
                Put16(b, l.transform);
                Put16(b, l.scaleX);
                Put16(b, l.scaleY);
                Put16(b, l.alpha);
                Put16(b, l.rotation);
                Put16(b, l.pivotX);
                Put16(b, l.pivotY);
            }
            // A set rectCountByte is written in place of the real count, but the rectangles that
            // follow are still all those in the list.
            b.push_back(f.rectCountByte ? *f.rectCountByte : uint8_t(f.rects.size()));
            for (const auto& r : f.rects)
                for (int16_t v : r) Put16(b, v);
        }
    }
    // Nothing marks a missing trailer; the data simply ends after the last animation.
    if (set.trailer) {
        Put16(b, int32_t(set.trailer->text.size()));
        b.insert(b.end(), set.trailer->text.begin(), set.trailer->text.end());
        Put32(b, set.trailer->value);
    }
    return b;
}

// Unnamed animations are left out but still counted: if only the second one is called idle, the
// line is "idle=1". The free table lines follow in source order.
std::string NameTable(const ImageSet& set) {
    std::string out;
    for (size_t i = 0; i < set.animations.size(); ++i)
        if (!set.animations[i].name.empty()) out += set.animations[i].name + "=" + std::to_string(i) + "\n";
    for (const std::string& l : set.tableLines) out += l + "\n";
    return out;
}

std::vector<uint32_t> AtlasPixels(const ImageSet& set) {
    const int32_t w = set.atlasWidth, h = set.atlasHeight;
    std::vector<uint32_t> px(size_t(w > 0 && h > 0 ? w * h : 0), 0);
    // Ready-made pixels serve as the base only if they fill the atlas exactly; otherwise it starts
    // fully transparent.
    if (set.pixels.size() == px.size()) px = set.pixels;
    for (const Region& r : set.regions) {
        // Colour 0 means "do not paint", so the base pixels under such a region stay.
        if (r.colour == 0) continue;
        // Regions are clipped to the atlas: x -2 with width 5 paints columns 0 to 2. Where regions
        // overlap, the later one wins.
        for (int32_t y = std::max<int32_t>(r.y, 0); y < std::min<int32_t>(r.y + r.height, h); ++y)
            for (int32_t x = std::max<int32_t>(r.x, 0); x < std::min<int32_t>(r.x + r.width, w); ++x)
                px[size_t(y * w + x)] = r.colour;
    }
    return px;
}

// argb must hold width x height pixels, since libpng takes the size from those two numbers. Empty
// bytes mean that the encoding failed.
Bytes EncodePng(const std::vector<uint32_t>& argb, int32_t width, int32_t height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba;
    rgba.reserve(argb.size() * 4);
    // From a packed word to bytes in the order r, g, b, a: 0x80FF0000 becomes FF 00 00 80.
    for (uint32_t p : argb) {
        rgba.push_back(uint8_t(p >> 16));
        rgba.push_back(uint8_t(p >> 8));
        rgba.push_back(uint8_t(p));
        rgba.push_back(uint8_t(p >> 24));
    }
    png_alloc_size_t size = 0;
    // With no buffer libpng only reports the size needed; the second call writes and updates size
    // to what it used, hence the final resize.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

// The try covers the whole body because stoul and stoi throw on text that is no number. out is
// assigned only at the very end, so a failed compile leaves it untouched.
bool Compile(const std::string& source, ImageSet* out, std::string* error) try {
    ImageSet set;
    std::istringstream lines(source);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        if (error) *error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // A comment needs its "#" in the first column.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "atlas") {
            if (!(in >> set.atlasWidth >> set.atlasHeight)) return fail("atlas WIDTH HEIGHT");
        } else if (word == "region") {
            Region r;
            std::string colour;
            if (!(in >> r.x >> r.y >> r.width >> r.height)) return fail("region X Y WIDTH HEIGHT [AARRGGBB]");
            // The optional colour is hexadecimal without a prefix, alpha first: 80FF0000 is half
            // transparent red.
            if (in >> colour) r.colour = uint32_t(std::stoul(colour, nullptr, 16));
            set.regions.push_back(r);
        } else if (word == "animation") {
            // The name may be missing; the animation then stays out of the name table.
            set.animations.push_back({});
            in >> set.animations.back().name;
        } else if (word == "frame") {
            if (set.animations.empty()) return fail("frame outside an animation");
            Frame f;
            if (!(in >> f.duration)) return fail("frame DURATION");
            set.animations.back().frames.push_back(f);
        } else if (word == "layer" || word == "rect") {
            // Layers and rectangles belong to the latest frame of the latest animation, so one
            // must already be open.
            if (set.animations.empty() || set.animations.back().frames.empty()) return fail(word + " outside a frame");
            Frame& f = set.animations.back().frames.back();
            if (word == "rect") {
                std::vector<int16_t> r(5);
                for (int16_t& v : r)
                    if (!(in >> v)) return fail("rect A X Y WIDTH HEIGHT");
                f.rects.push_back(r);
                continue;
            }
            Layer l;
            if (!(in >> l.region)) return fail("layer REGION [key=value...]");
            std::string item;
            while (in >> item) {
                // Split at the first "="; the value after it is read as a decimal integer.
                const size_t eq = item.find('=');
                if (eq == std::string::npos) return fail("layer field without '=': " + item);
                const std::string key = item.substr(0, eq);
                const int v = std::stoi(item.substr(eq + 1));
                if (key == "x") l.x = int16_t(v);
                else if (key == "y") l.y = int16_t(v);
                else if (key == "group") l.group = uint8_t(v);
                else if (key == "transform") l.transform = int16_t(v);
                else if (key == "sx") l.scaleX = int16_t(v);
                else if (key == "sy") l.scaleY = int16_t(v);
                else if (key == "alpha") l.alpha = int16_t(v);
                else if (key == "rotation") l.rotation = int16_t(v);
                else if (key == "px") l.pivotX = int16_t(v);
                else if (key == "py") l.pivotY = int16_t(v);
                else return fail("unknown layer field " + key);
            }
            f.layers.push_back(l);
        } else if (word == "font") {
            FontTrailer t;
            if (!(in >> t.text >> t.value)) return fail("font TEXT VALUE");
            // Reading by words cannot yield an empty text, so the source spells it as two quotes.
            if (t.text == "\"\"") t.text.clear();
            set.trailer = t;
        } else if (word == "table") {
            std::string rest;
            std::getline(in, rest);
            // Drops just the one blank after the directive, so further leading blanks belong to
            // the line; "table" alone adds an empty line.
            set.tableLines.push_back(rest.empty() ? rest : rest.substr(1));
        } else {
            return fail("unknown directive " + word);
        }
    }
    *out = std::move(set);
    return true;
} catch (const std::exception&) {
    // No line number here, since the locals of the try block are already gone in its handler.
    if (error) *error = "a number that does not read";
    return false;
}

}  // namespace imageset
