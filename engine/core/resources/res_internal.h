// State shared by the resource manager and the group loader.
#pragma once

#include <cstdint>

#include "engine/core/resources/res_group.h"

namespace zu {

struct ZuResLoadContext {
    int64_t fileSize;
    int64_t blockEnd;
};

// What a nested load saves and puts back.
struct ZuResSavedLoad {
    ZuSerialiseState serial;
    ZuResLoadContext context;
    CZuResGroup* made;
    bool directoryDone;
    bool mounting;
};
void ZuResSaveLoad(ZuResSavedLoad* saved);
void ZuResRestoreLoad(const ZuResSavedLoad& saved);

ZuResLoadContext& ZuResContext();
extern CZuResList* g_resListBeingRead;
extern CZuResGroup* g_resResolving;
extern CZuResGroup* g_resLastFound;
extern int32_t g_resLoadDepth;
extern const ZuBuildDataHooks* g_resBuildDataHooks;

// Creates a resource of a class and lets it read itself; reports and fails the load when
// the class is unknown.
CZuResource* ZuResCreateAndRead(uint32_t classHash);
// Marks the running load as failed with a reason (the first reason is kept).
void ZuResFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ZuResRegisterDefaultHandlers();
void ZuResUnregisterDefaultHandlers();
void ZuResApplyBuildData(CZuResGroup* group);
CZuResource* ZuResPlaceholder();
// The file size of the current serialise file.
int64_t ZuResFileSize();

}  // namespace zu
