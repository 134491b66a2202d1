// Material and texture records, written field by field as the engine reads them.
#include "tools/groupbin/gx_records.h"

#include <png.h>

namespace groupbin {

namespace {

// Bytes go out lowest first, so the default specular 10u << 24 is stored as 00 00 00 0a.
void PutColour(Bytes& out, uint32_t c) {
    for (int i = 0; i < 4; ++i) PutU8(out, uint8_t(c >> (8 * i)));
}

// An empty name is stored as 0, not as the hash of an empty text, so a stage without a texture and
// a material without a technique both read as 0.
uint32_t NameHash(const std::string& name) { return name.empty() ? 0 : Hash(name); }

bool Num(const std::string& text, long long* v) { return Number(text, v); }

}  // namespace

// The record has no field tags, so a reader finds each field by position alone: the order here and
// every version test are part of the format. Versions compare as packed numbers, 0x30405 being
// 3.4.5.
Bytes MaterialBytes(const MaterialRecord& m, uint32_t v) {
    Bytes out;
    PutU8(out, m.shortForm ? 1 : 0);
    PutU32(out, m.flags);
    // The short form ends after the flags and the stage 0 hash; whatever else the record holds is
    // dropped without an error.
    if (m.shortForm) {
        PutU32(out, NameHash(m.textures[0]));
        return out;
    }
    PutU16(out, uint16_t(m.zOffsetSw));
    // The test is strict: version 0x30405 itself still has no second offset.
    if (v > 0x30405) PutU16(out, uint16_t(m.zOffsetHw));
    PutColour(out, m.emissive);
    PutColour(out, m.ambient);
    PutColour(out, m.diffuse);
    // Also strict, unlike the texture count and the technique: version 0x30600 has four textures
    // and a technique but no specular colour.
    if (v > 0x30600) PutColour(out, m.specular);
    // Before 0x30600 there are two slots and no stored count, so textures[2] and textures[3] are
    // not written for those versions.
    uint32_t count = v >= 0x30600 ? 4 : 2;
    if (v >= 0x30600) PutU32(out, count);
    for (uint32_t i = 0; i < count; ++i) PutU32(out, NameHash(m.textures[i]));
    // Versions before 0x30603 have two more fields between the textures and the animation marker;
    // they are written as zeros to keep the later fields in place.
    if (v < 0x30603) {
        PutU32(out, 0);
        PutU8(out, 0);
    }
    PutU8(out, m.anim ? 1 : 0);
    if (m.anim)
        for (uint8_t b : m.animBytes) PutU8(out, b);
    if (v >= 0x30101) PutU8(out, m.alphaRef);
    if (v >= 0x30600) PutU32(out, NameHash(m.technique));
    return out;
}

// No texel or palette length is stored, so both arrays must already have the size that format,
// pitch and height imply. The mask clears flag bits 0, 1 and 11: 0xffff is stored as 0xf7fc.
void PutImage(Bytes& out, const ImageRecord& im, uint32_t v) {
    PutU8(out, im.format);
    PutU16(out, uint16_t(im.flags & 0xf7fc));
    PutU16(out, im.width);
    PutU16(out, im.height);
    PutU16(out, im.pitch);
    if (v >= 0x30401) PutU32(out, 0);
    out.insert(out.end(), im.texels.begin(), im.texels.end());
    out.insert(out.end(), im.palette.begin(), im.palette.end());
}

// The flags decide which parts follow: 0x2000000 leaves the image out entirely, 0x1000 swaps the
// texels for the hash of a shared image, and 0x400 appends the table. They are stored as given, so
// they must agree with the contents.
Bytes TextureBytes(const TextureRecord& t, uint32_t v) {
    Bytes out;
    PutU32(out, t.flags);
    PutU8(out, t.swFormat);
    PutU8(out, t.hwFormat);
    if (v >= 0x30501) {
        PutU16(out, t.uvScale[0]);
        PutU16(out, t.uvScale[1]);
    }
    if (!(t.flags & 0x2000000)) {
        if (t.flags & 0x1000) {
            PutU32(out, t.sharedHash);
            // The header is repeated here instead of calling PutImage because this form has
            // neither the texels nor the zero word that PutImage adds from 0x30401 on.
            const ImageRecord& im = t.image;
            PutU8(out, im.format);
            PutU16(out, uint16_t(im.flags & 0xf7fc));
            PutU16(out, im.width);
            PutU16(out, im.height);
            PutU16(out, im.pitch);
            out.insert(out.end(), im.palette.begin(), im.palette.end());
        } else {
            PutImage(out, t.image, v);
        }
    }
    PutU8(out, t.hasMipmaps ? 1 : 0);
    if (t.hasMipmaps) {
        PutU32(out, uint32_t(t.mipmaps.size()));
        // Each level has its own presence byte, so a missing level still takes its place and the
        // later ones keep their index.
        for (const std::optional<ImageRecord>& m : t.mipmaps) {
            PutU8(out, m ? 1 : 0);
            if (m) PutImage(out, *m, v);
        }
    }
    if (v >= 0x30502 && (t.flags & 0x400))
        for (uint32_t w : t.table) PutU32(out, w);
    return out;
}

uint32_t FormatTexelBits(uint8_t format) {
    switch (format) {
    case 3: case 5: case 7: return 16;
    case 10: return 24;
    case 14: return 32;
    case 38: return 8;
    default: return 0;
    }
}

// Names are tried first, then a number from 0 to 60. A number passes even when FormatTexelBits
// knows no size for it, so callers that need texels must check that too. On false, out keeps its
// old value.
bool FormatNamed(const std::string& text, uint8_t* out) {
    static const struct { const char* name; uint8_t id; } kNames[] = {
        {"RGB_565", 3}, {"RGBA_4444", 5}, {"RGBA_5551", 7}, {"BGR_888", 10}, {"ABGR_8888", 14}, {"A_8", 38}};
    for (const auto& n : kNames)
        if (text == n.name) return *out = n.id, true;
    long long v = 0;
    if (!Num(text, &v) || v < 0 || v > 60) return false;
    *out = uint8_t(v);
    return true;
}

// Tokens 0 and 1 are the statement word and the name; the rest are key and value pairs applied in
// order, a later one overriding an earlier one. An empty answer means success, and only then are r
// and record written.
std::string MaterialStatement(const std::vector<std::string>& t, uint32_t version, Resource* r, MaterialRecord* record) {
    if (t.size() < 2) return "material wants a name";
    MaterialRecord m;
    for (size_t i = 2; i < t.size(); ++i) {
        const std::string& key = t[i];
        // The one key without a value, so it has to be handled before the next token is taken as
        // one.
        if (key == "short") {
            m.shortForm = true;
            continue;
        }
        if (i + 1 >= t.size()) return "material key '" + key + "' wants a value";
        const std::string& value = t[++i];
        long long n = 0;
        // Parsed early but judged only after the texture and technique keys, whose values are
        // names and need not be numbers.
        bool number = Num(value, &n);
        // The exact length and the digit range keep the index within the four textures.
        if (key.size() == 4 && key.rfind("tex", 0) == 0 && key[3] >= '0' && key[3] <= '3') {
            m.textures[key[3] - '0'] = value;
        } else if (key == "technique") {
            m.technique = value;
        } else if (!number) {
            return "material key '" + key + "' wants a number";
        } else if (key == "flags") {
            m.flags = uint32_t(n);
        } else if (key == "blend") {
            // Replaces bits 16 to 18 only: blend 5 gives 0x50000, which is also the default. A
            // flags key placed after it overwrites the whole word, blend included.
            m.flags = (m.flags & ~0x70000u) | ((uint32_t(n) & 7) << 16);
        } else if (key == "alphatest") {
            // Four bits from bit 25 up: alphatest 15 sets 0x1e000000.
            m.flags = (m.flags & ~0x1e000000u) | ((uint32_t(n) & 15) << 25);
        } else if (key == "alpharef") {
            m.alphaRef = uint8_t(n);
        } else if (key == "zsw") {
            m.zOffsetSw = int16_t(n);
        } else if (key == "zhw") {
            m.zOffsetHw = int16_t(n);
        } else if (key == "emissive") {
            m.emissive = uint32_t(n);
        } else if (key == "ambient") {
            m.ambient = uint32_t(n);
        } else if (key == "diffuse") {
            m.diffuse = uint32_t(n);
        } else if (key == "specular") {
            m.specular = uint32_t(n);
        } else {
            return "unknown material key '" + key + "'";
        }
    }
    *r = Resource{"CZuMaterial", t[1], MaterialBytes(m, version), false};
    if (record) *record = m;
    return "";
}

namespace {

constexpr uint8_t kAbgr8888 = 14;

// A PNG file's pixels in a direct format, through libpng's RGBA reading (byte order r, g, b,
// a: the ABGR_8888 texel).
std::string PngImage(const std::string& path, uint8_t format, ImageRecord* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return "cannot read the PNG file " + path;
    // Set between the two libpng calls: the first fills in the file's own format, and the second
    // converts to the one found here. PNG_IMAGE_SIZE below depends on it as well.
    image.format = PNG_FORMAT_RGBA;
    // Checked before any allocation; at 4096 texels the pitch is 16384, which still fits its 16
    // bits.
    if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
        // After a successful begin, libpng holds state for the image, which an early return has to
        // release.
        png_image_free(&image);
        return path + ": a texture is 1 to 4096 texels a side";
    }
    ImageRecord rgba{kAbgr8888, 0, uint16_t(image.width), uint16_t(image.height), uint16_t(image.width * 4), {}, {}};
    rgba.texels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.texels.data(), 0, nullptr)) {
        png_image_free(&image);
        return path + ": " + image.message;
    }
    if (format == kAbgr8888) {
        *out = std::move(rgba);
        return "";
    }
    if (!ConvertImage(rgba, format, out)) return "a png texture wants a direct format";
    return "";
}

}  // namespace

// The texels come either from a PNG file or from width, height and an optional fill, never from
// both. The file is read only after all the keys, so format may stand before or after png.
std::string TextureStatement(const std::vector<std::string>& t, uint32_t version, Resource* r, TextureRecord* record) {
    if (t.size() < 2) return "texture wants a name";
    TextureRecord tex;
    ImageRecord& im = tex.image;
    uint32_t fill = 0;
    bool filled = false, formatGiven = false;
    std::string png;
    for (size_t i = 2; i < t.size(); ++i) {
        const std::string& key = t[i];
        if (i + 1 >= t.size()) return "texture key '" + key + "' wants a value";
        const std::string& value = t[++i];
        long long n = 0;
        if (key == "format") {
            if (!FormatNamed(value, &im.format)) return "unknown image format '" + value + "'";
            formatGiven = true;
            continue;
        }
        if (key == "png") {
            png = value;
            continue;
        }
        if (!Num(value, &n) || n < 0) return "texture key '" + key + "' wants a number";
        if (key == "width") {
            im.width = uint16_t(n);
        } else if (key == "height") {
            im.height = uint16_t(n);
        } else if (key == "flags") {
            tex.flags = uint32_t(n);
        } else if (key == "hwformat") {
            tex.hwFormat = uint8_t(n);
        } else if (key == "fill") {
            fill = uint32_t(n);
            filled = true;
        } else {
            return "unknown texture key '" + key + "'";
        }
    }
    if (!png.empty()) {
        if (filled || im.width || im.height) return "a png texture takes its size and texels from the file";
        // Without an explicit format the image stays ABGR_8888; formatGiven is needed because
        // im.format alone would pass 0 here.
        std::string why = PngImage(png, formatGiven ? im.format : kAbgr8888, &im);
        if (!why.empty()) return why;
        *r = Resource{"CZuTexture", t[1], TextureBytes(tex, version), false};
        if (record) *record = tex;
        return "";
    }
    // Stops formats that FormatNamed accepted by number but that have no direct texel size.
    uint32_t bits = FormatTexelBits(im.format);
    if (!bits || !im.width || !im.height) return "texture wants a direct format, width and height";
    uint32_t bytes = bits / 8;
    im.pitch = uint16_t(im.width * bytes);
    // The fill value is one texel, lowest byte first: fill 0xF800 in RGB_565 repeats the bytes 00
    // F8. Without a fill the texels are zero.
    for (uint32_t p = 0; p < uint32_t(im.width) * im.height; ++p)
        for (uint32_t b = 0; b < bytes; ++b) im.texels.push_back(filled ? uint8_t(fill >> (8 * b)) : 0);
    *r = Resource{"CZuTexture", t[1], TextureBytes(tex, version), false};
    if (record) *record = tex;
    return "";
}

}  // namespace groupbin
