// Download-cache tests: the SDK fixture with the cache folder of game 1234 (ram://files/1234)
// and content sets from the content-set writer.
#pragma once

#include <string>
#include <vector>

#include "sdk/content/cache/cache_archive.h"
#include "sdk/content/cache/cache_loader.h"
#include "tests/sdk/core/sdk_fixture.h"
#include "tools/contentset/content_set_writer.h"

namespace qmt::test {

class CacheTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        bk::CacheLoader::initCacheDir(1234);
    }
    void TearDown() override {
        bk::CacheLoader::clearCacheDir();
        SdkTest::TearDown();
    }

    fs::path cache() const { return ram() / "files" / "1234"; }
    fs::path unpacked() const { return cache() / "unpacked"; }

    // Big-endian bytes as the tests spell them out.
    static Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
    static Bytes utfBytes(const std::string& s) {
        Bytes out{uint8_t(s.size() >> 8), uint8_t(s.size())};
        out.insert(out.end(), s.begin(), s.end());
        return out;
    }
    static Bytes cat(std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    static std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

    // The archive file in the cache folder and its object, with the index's CRC.
    bk::CacheArchivePtr placeArchive(const std::string& name, const Bytes& bytes) {
        put(cache() / name, bytes);
        bk::CacheArchiveInfoPtr info(new bk::CacheArchiveInfo);
        info->name = str(name.c_str());
        info->size = static_cast<int64_t>(bytes.size());
        return bk::CacheArchive::create(info, nullptr);
    }
    bk::CacheArchivePtr placeZip(const std::vector<zipwrite::ZipEntry>& entries, const std::string& name = "data0.zip") {
        return placeArchive(name, zipwrite::ZipWriter::write(entries));
    }
};

}  // namespace qmt::test
