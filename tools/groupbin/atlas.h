// Texture atlases of a group: batches of pages, each page holding parts that are source
// textures of the group. The writer places the parts, sizes the pages, composes baked pages
// with their border strips and marks the sources, then writes the build data record.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/groupbin/gx_records.h"

namespace groupbin {

struct AtlasPart {
    std::string texture;
    int32_t x = -1, y = -1;     // -1: placed by the writer
    int32_t width = 0, height = 0;  // 0: the texture's size and the border on each side
};

struct AtlasPage {
    std::vector<AtlasPart> parts;
    int16_t size[2] = {};       // stored size (before the group scale), set by the writer
    TextureRecord texture;      // baked pages: the composed page
};

struct AtlasBatch {
    uint32_t flags = 0;         // 0x1 alpha (1 bit), 0x2 alpha, 0x8 16-bit
    uint32_t border = 0;
    bool baked = false;         // page flags 0x4
    std::vector<std::pair<std::string, MaterialRecord>> materials;
    std::vector<AtlasPage> pages;
};

struct Atlas {
    int16_t scale[2] = {4096, 4096};
    std::vector<std::string> kept;
    std::vector<AtlasBatch> batches;
};

// The image format id of a batch's pages.
uint8_t AtlasFormat(uint32_t batchFlags);

// Places the parts, sizes the pages (dropping empty ones), composes baked pages from the
// source textures and marks the sources in them; an error text, empty on success.
std::string FinishAtlas(Atlas& atlas, std::map<std::string, TextureRecord>& textures);

// The build data record at a file version; empty with error set when the version cannot
// hold it.
Bytes AtlasBytes(const Atlas& atlas, uint32_t version, const std::string& groupName, std::string* error);

// The atlas statements of the text form (README); an error text, empty on success.
std::string AtlasStatement(const std::vector<std::string>& tokens, Atlas& atlas);

}  // namespace groupbin
