/*
 * Packs files into ZIP archives in memory and describes them in a big-endian index. ReadFolder
 * supplies sorted files, the Build that takes files shares them out among archives, and the other
 * Build zips these, fills the index and encodes it as the payload. WriteSet then stores the
 * result. The payload is a snapshot of the index, so a later change to the index needs
 * IndexPayload again.
 */
#include "tools/contentset/content_set_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/bksettings/settings_writer.h"

namespace contentset {

namespace {

namespace fs = std::filesystem;

// Writes the low n bytes of v, highest first: 0x1234 in four bytes is 00 00 12 34.
void be(Bytes& out, uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void utf(Bytes& out, const std::string& text) {
    Bytes bytes = bksettings::ModifiedUtf8(text);
    // The count is in encoded bytes, not characters, and has room for 65535.
    be(out, bytes.size(), 2);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

bool writeFile(const fs::path& path, const Bytes& bytes, std::string* error) {
    const fs::path tmp = path.string() + ".tmp";
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last bytes, so the stream is tested only afterwards. The rename then
    // puts a fully written file under the final name.
    out.close();
    if (!out || std::rename(tmp.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

Bytes IndexPayload(const Index& index) {
    Bytes out;
    be(out, index.archives.size(), 4);
    be(out, index.totalSize, 8);
    be(out, index.reserved, 8);
    be(out, index.unpackedSize, 8);
    for (const IndexArchive& a : index.archives) {
        utf(out, a.name);
        be(out, a.size, 8);
        be(out, a.crc, 8);
        be(out, a.fileCount, 8);
        be(out, a.extra, 8);
    }
    return out;
}

ContentSet Build(const std::vector<std::vector<zipwrite::ZipEntry>>& archives, const std::string& prefix) {
    ContentSet set;
    for (size_t i = 0; i < archives.size(); ++i) {
        Archive archive{prefix + std::to_string(i) + ".zip", zipwrite::ZipWriter::write(archives[i])};
        // The checksum covers the whole ZIP file as it will be written, not the files inside it.
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, archive.bytes.data(), static_cast<uInt>(archive.bytes.size())));
        set.index.archives.push_back({archive.name, archive.bytes.size(), crc, archives[i].size(), 0});
        set.index.totalSize += archive.bytes.size();
        for (const zipwrite::ZipEntry& e : archives[i]) set.index.unpackedSize += e.data.size();
        // The move comes last because the index entry and the totals above still read the archive.
        set.archives.push_back(std::move(archive));
    }
    set.payload = IndexPayload(set.index);
    return set;
}

ContentSet Build(const std::vector<File>& files, const Options& options) {
    std::vector<std::vector<zipwrite::ZipEntry>> archives;
    uint64_t filled = 0;
    for (const File& f : files) {
        // With a limit of 100, files of 60, 50, 120 and 10 bytes get an archive each: 60 + 50 is
        // over, and 120 is over by itself but still gets a place. Empty files leave filled at 0
        // and so never cause a new archive.
        if (archives.empty() || (options.archiveBytes > 0 && filled > 0 && filled + f.data.size() > options.archiveBytes)) {
            archives.emplace_back();
            filled = 0;
        }
        // This trial compression only picks the method; a file that would stay the same size is
        // stored.
        const bool deflate = zipwrite::ZipWriter::deflateRaw(f.data).size() < f.data.size();
        archives.back().push_back({f.name, f.data, deflate});
        filled += f.data.size();
    }
    return Build(archives, options.prefix);
}

bool ReadFolder(const std::string& dir, std::vector<File>* files, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        *error = dir + " is no folder";
        return false;
    }
    // A listing error ends the loop instead of throwing, so ec is looked at again after it.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::ifstream in(it->path(), std::ios::binary);
        if (!in) {
            *error = "cannot read " + it->path().string();
            return false;
        }
        files->push_back({fs::relative(it->path(), dir).generic_string(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    if (ec) {
        *error = "cannot list " + dir + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting gives the same archives for the same folder.
    std::sort(files->begin(), files->end(), [](const File& a, const File& b) { return a.name < b.name; });
    return true;
}

bool WriteSet(const ContentSet& set, const std::string& outDir, const std::string& indexName, std::string* error) {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    for (const Archive& a : set.archives)
        if (!writeFile(fs::path(outDir) / a.name, a.bytes, error)) return false;
    // The index goes last, so it is written only once every archive it names is in place. A folder
    // that could not be created shows up as a failed write.
    return writeFile(fs::path(outDir) / indexName, set.payload, error);
}

}  // namespace contentset
