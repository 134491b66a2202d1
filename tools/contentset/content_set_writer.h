// Writer of download-cache content sets for tests and self-hosted content: files packed into
// ZIP archives (tools/zipwrite) and the index payload that the SDK's cache reads, with each
// archive's size, CRC-32 and file count. README.md describes the program and the payload.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zipwrite/zip_writer.h"

namespace contentset {

using Bytes = std::vector<uint8_t>;

struct IndexArchive {
    std::string name;
    uint64_t size = 0;
    uint64_t crc = 0;
    uint64_t fileCount = 0;
    uint64_t extra = 0;
};

struct Index {
    uint64_t totalSize = 0;
    uint64_t reserved = 0;
    uint64_t unpackedSize = 0;
    std::vector<IndexArchive> archives;
};

// The payload bytes as they stand: nothing is checked, so tests can write damaged ones.
Bytes IndexPayload(const Index& index);

struct File {
    std::string name;  // "/" between folders
    std::string data;
};

struct Archive {
    std::string name;
    Bytes bytes;
};

struct ContentSet {
    std::vector<Archive> archives;
    Index index;
    Bytes payload;
};

struct Options {
    std::string prefix = "data";
    // Uncompressed bytes per archive before the next one starts (every archive holds at
    // least one file); 0 puts everything into one archive.
    uint64_t archiveBytes = 0;
};

// Archives prefix + "0.zip", prefix + "1.zip", ... with the files in the order given; each
// file deflated unless that makes it no smaller.
ContentSet Build(const std::vector<File>& files, const Options& options);
ContentSet Build(const std::vector<std::vector<zipwrite::ZipEntry>>& archives, const std::string& prefix);

// The regular files below dir, named relative to it, in name order; false with a message.
bool ReadFolder(const std::string& dir, std::vector<File>* files, std::string* error);
// The archives and the payload (as indexName) into outDir, each through a temporary file.
bool WriteSet(const ContentSet& set, const std::string& outDir, const std::string& indexName, std::string* error);

}  // namespace contentset
