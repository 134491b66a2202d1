// Texture build data of a resource group: the group's small textures packed into atlas pages,
// in batches that share a format and a set of materials. At load every page becomes a texture
// with one copy of each batch material on it; a source texture that uploads while its group
// is being read is written into its parts of the pages instead of a texture of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/resources/res_group.h"

namespace zu {

class CZuMaterial;
class CZuTexture;
class CZuImage;

enum : uint32_t {
    kBuildAlpha1 = 0x1,
    kBuildAlphaFull = 0x2,
    kBuild16Bit = 0x8,
    kBuildPagesBaked = 0x4,  // page flags: the pages are stored composed
};

struct ZuGxBuildPart {
    uint32_t source = 0;     // name hash of the source texture
    int16_t rect[4] = {};    // x, y, width, height in the page, border included
    bool baked = false;
    uint32_t border = 0;
    uint32_t firstMaterial = 0;  // hash of the page's first material
    CZuTexture* page = nullptr;
};

struct ZuGxBuildPage {
    int16_t size[2] = {};    // before the group scale
    CZuTexture* texture = nullptr;
    std::vector<ZuGxBuildPart> parts;
};

struct ZuGxBuildBatch {
    uint32_t flags = 0;
    std::vector<CZuMaterial*> materials;  // the batch's own, copied onto every page
    uint32_t index = 0;
    uint32_t pageFlags = 0;
    uint32_t border = 0;
    std::vector<ZuGxBuildPage> pages;
};

struct CZuResGroupBuildData {
    int16_t scale[2] = {4096, 4096};  // page pixels = page size x scale >> 12
    std::vector<uint32_t> kept;       // sources that are also uploaded as themselves
    std::vector<ZuGxBuildBatch> batches;
    std::vector<ZuGxBuildPart*> lookup;
    std::vector<CZuResource*> materials;  // the page materials, made at load
    // Page textures and materials made here keep one reference of ours until the record goes.
    std::vector<CZuResource*> held;
    CZuResGroupBuildData() = default;
    CZuResGroupBuildData(const CZuResGroupBuildData&) = delete;
    CZuResGroupBuildData& operator=(const CZuResGroupBuildData&) = delete;
    ~CZuResGroupBuildData();
};

// Both directions; the counts read are checked against the block.
void ZuGxBuildDataSerialise(CZuResGroupBuildData* data);
// Page textures and page materials for the group named groupHash; the materials are listed.
void ZuGxBuildDataCreatePages(CZuResGroupBuildData* data, uint32_t groupHash);
void ZuGxBuildDataBuildLookup(CZuResGroupBuildData* data, uint32_t groupHash);
// The page material for a material whose stage 0 texture is a source, with the part's
// rectangle inside its border in texture units; null when none.
CZuMaterial* ZuGxBuildDataFindPart(CZuResGroupBuildData* data, const CZuMaterial* material, ZuResPartRect* out);
// Called by a back end's upload (GL, or software): writes the texture into its parts when the
// group being read has build data for it. True when the texture itself is not to be uploaded.
bool ZuGxBuildDataPlaceTexture(CZuTexture* texture, CZuImage* work, bool software);
// Puts the resource manager's build data hooks in place.
void ZuGxInstallBuildDataHooks();

// The image format of a batch's pages.
int32_t ZuGxBuildDataFormat(uint32_t batchFlags);
// A page's UV scale on one axis: scale x 4096 / size, held below 65536.
uint16_t ZuGxBuildDataUVScale(uint32_t scale, int32_t size);

}  // namespace zu
