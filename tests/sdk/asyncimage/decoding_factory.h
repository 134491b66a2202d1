// An image factory for picture tests without GL: streams decode through the drawing layer's
// decoder into images that only know their size; named resources come from a table.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image_decode.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image_factory.h"
#include "tests/framework/image/sized_picture.h"

namespace qmt::test {

// Each picture request ends in the stream overload of createImageFromStream, which reads the whole
// stream, decodes it and keeps just the width and height in a SizedPicture. A named request first
// finds its bytes in the resource table, then wraps them in a stream and takes the same path, so
// both kinds fail with the same exception. The remaining creation calls answer null.
class DecodingFactory final : public microedition::lcdui::DImageFactory {
public:
    using Image = microedition::lcdui::DImagePtr;

    // Undecodable bytes raise DIOException, as the GL factory's texture loader does.
    Image createImageFromStream(const io::DInputStreamPtr& stream, int32_t, bool) override {
        std::vector<uint8_t> bytes;
        for (int c; (c = stream->read()) >= 0;) bytes.push_back(uint8_t(c));
        // The end argument points at the last byte, not past it, so empty input must become null
        // before size() - 1 could wrap around.
        microedition::lcdui::DPixelBufferHolder picture(
            bytes.empty() ? nullptr : microedition::lcdui::decodeImage(bytes.data(), bytes.data() + bytes.size() - 1));
        if (!picture) lang::throwException(lang::DIOException);
        return Image(new SizedPicture(picture->width, picture->height));
    }
    // A missing name raises DIOException, as a missing file does.
    Image createImage(const lang::DStringPtr& name, int32_t, bool) override {
        // Each character is narrowed to one char, so table keys have to be plain single-byte
        // names.
        std::string key;
        for (int i = 0; i < name->length(); ++i) key += char(name->charAt(i));
        auto it = resources.find(key);
        if (it == resources.end()) lang::throwException(lang::DIOException);
        lang::DbyteArrayPtr array(new lang::DbyteArray(int(it->second.size())));
        // The array holds signed bytes: a PNG's first byte, 0x89, is stored as -119.
        for (size_t i = 0; i < it->second.size(); ++i) array->data()[i] = static_cast<signed char>(it->second[i]);
        return createImageFromStream(io::DInputStreamPtr(new io::DByteArrayInputStream(array)), 0, false);
    }

    Image createImage(const signed char*, int32_t) override { return nullptr; }
    Image createImage(const lang::DbyteArrayPtr&, int32_t, int32_t) override { return nullptr; }
    Image createImageFromObject(const lang::DObjectPtr&) override { return nullptr; }
    Image createImage(int32_t, int32_t) override { return nullptr; }
    Image createRGBImage(const lang::DintArrayPtr&, int32_t, int32_t, int32_t) override { return nullptr; }
    Image createRGBImage(const lang::DintArrayPtr&, int32_t, int32_t, bool) override { return nullptr; }
    Image createImageFromObject2(const lang::DObjectPtr&) override { return nullptr; }
    Image createImageFromObject3(const lang::DObjectPtr&) override { return nullptr; }
    // Neither decodeRGB writes its size outputs, so a caller must test for null before reading
    // them.
    lang::DintArrayPtr decodeRGB(const io::DInputStreamPtr&, int32_t*, int32_t*) override { return nullptr; }
    lang::DintArrayPtr decodeRGB(const signed char*, int32_t, int32_t*, int32_t*) override { return nullptr; }

    // Encoded picture files, not pixels, by exact name; fill it before a picture is requested by
    // name.
    std::map<std::string, std::vector<uint8_t>> resources;
};

}  // namespace qmt::test
