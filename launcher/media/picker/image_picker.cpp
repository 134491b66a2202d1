/*
 * Lets the user pick files in a chooser and keeps them as a list of results that callers read by
 * index. A pick registers the request's callback, runs the chooser while the caller waits, appends
 * what was chosen and then queues one notification with the outcome. The list, its size and the
 * callback live in a PickerGlobals block fetched through k7qEdkGlobalsGet. Results pile up over
 * several picks until PickerClearResults, PickerInit or PickerTerminate frees them.
 */
#include "launcher/media/picker/image_picker.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "api/k7q_hash.h"
#include "api/k7q_image_picker.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/host/dialog/file_chooser.h"

namespace k7q {
namespace {

constexpr uint32_t kHash = Djb2Folded("k7qImagePicker");
const int32_t kId = static_cast<int32_t>(kHash);
constexpr int32_t kCallbackIds = 2;
constexpr size_t kChooserBytes = 1024;
constexpr size_t kPathLimit = 128;
constexpr char kRawDrive[] = "raw://";

// results has room for capacity entries, of which the first count are in use; a used entry owns
// its data text.
struct PickerGlobals {
    K7qImagePickerResult* results;
    int32_t count;
    int32_t capacity;
    const void* callback;  // the current pick's, until its notification has run
};

PickerGlobals* PickerGlobalsGet() { return static_cast<PickerGlobals*>(k7qEdkGlobalsGet(kHash)); }

void Fail(const char* detail, int32_t code) {
    k7qEdkErrorSetString("%s", detail);
    k7qEdkErrorSet(kId, code, 1);
}

struct ExtensionType {
    const char* extension;
    int32_t type;
};
constexpr ExtensionType kTypes[] = {
    {".jpg", K7Q_IMAGEPICKER_JPEG}, {".jpeg", K7Q_IMAGEPICKER_JPEG}, {".png", K7Q_IMAGEPICKER_PNG},
    {".bmp", K7Q_IMAGEPICKER_BMP},  {".gif", K7Q_IMAGEPICKER_GIF},   {".3gp", K7Q_IMAGEPICKER_VIDEO},
    {".mp4", K7Q_IMAGEPICKER_VIDEO}, {".avi", K7Q_IMAGEPICKER_VIDEO}, {".m4v", K7Q_IMAGEPICKER_VIDEO},
    {".divx", K7Q_IMAGEPICKER_VIDEO},
};

int32_t TypeOf(const char* path) {
    const size_t length = strlen(path);
    for (const ExtensionType& row : kTypes) {
        const size_t n = strlen(row.extension);
        if (length >= n && strcasecmp(path + length - n, row.extension) == 0) return row.type;
    }
    return K7Q_IMAGEPICKER_UNKNOWN;
}

constexpr host::FileFilter kAll = {"All (*.*)", "*.*"};
struct FormatFilters {
    host::FileFilter first;
    bool withAll;
};
// Indexed by the request's format, so the order of the rows matters. withAll tells whether the
// chooser also offers the filter for all files as a second choice.
constexpr FormatFilters kFilters[] = {
    {kAll, false},
    {{"Jpeg File (*.jpg; *.jpeg)", "*.jpg;*.jpeg"}, true},
    {{"Portable Network Graphics (*.png)", "*.png"}, true},
    {{"Bitmap File (*.bmp)", "*.bmp"}, true},
    {{"Graphics Interface Format (*.gif)", "*.gif"}, true},
    {{"Video File (*.mp4 *.mpeg *.gp3)", "*.mp4;*.mpeg;*.gp3"}, true},
    {{"Image File (*.jpg *.gif *.png *.bmp)", "*.jpg;*.jpeg;*.gif;*.png;*.bmp"}, false},
};
constexpr int32_t kFormatCount = static_cast<int32_t>(sizeof(kFilters) / sizeof(kFilters[0]));

// Adds one result; false (nothing added) when memory runs out.
bool AddResult(PickerGlobals& g, const char* path) {
    if (g.count == g.capacity) {
        // Grows by one entry at a time and may move the array, so pointers from PickerGetResult
        // must not be kept across another pick.
        void* grown = k7qEdkReallocOS(g.results, sizeof(K7qImagePickerResult) * static_cast<size_t>(g.capacity + 1), 1);
        if (!grown) {
            Fail("K7Q_IMAGEPICKER_ERR_MEM", K7Q_IMAGEPICKER_ERR_MEM);
            return false;
        }
        g.results = static_cast<K7qImagePickerResult*>(grown);
        ++g.capacity;
    }
    const size_t size = strlen(path) + 1;
    char* copy = static_cast<char*>(k7qEdkMallocOS(size, 1));
    if (!copy) {
        Fail("K7Q_IMAGEPICKER_ERR_MEM", K7Q_IMAGEPICKER_ERR_MEM);
        return false;
    }
    memcpy(copy, path, size);
    K7qImagePickerResult& r = g.results[g.count++];
    r.data = copy;
    r.size = static_cast<int32_t>(size);
    r.detect = 1;
    r.type = TypeOf(copy);
    return true;
}

bool IsFolder(const char* path) {
    struct stat s;
    return stat(path, &s) == 0 && S_ISDIR(s.st_mode);
}

// Runs the chooser and adds what was picked: the number added, 0 when cancelled, -1 on error.
int32_t RunChooser(PickerGlobals& g, int32_t format, int32_t maximum) {
    if (format < 0 || format >= kFormatCount) return -1;
    const FormatFilters& f = kFilters[format];
    const host::FileFilter filters[] = {f.first, kAll};
    char buffer[kChooserBytes];
    // A maximum of 1 asks for a single file; any other value, 0 included, lets the user mark
    // several.
    if (!host::FileChooserRun(filters, f.withAll ? 2 : 1, maximum != 1, buffer, sizeof buffer)) {
        Fail("K7Q_IMAGEPICKER_ERR_CANCELLED", K7Q_IMAGEPICKER_ERR_CANCELLED);
        return 0;
    }
    // The chooser leaves texts ended by zero bytes within the buffer, and an empty one last.
    const char* end = buffer + sizeof buffer;
    const char* first = buffer;
    const size_t firstLength = strnlen(first, sizeof buffer);
    if (firstLength <= 1 || firstLength == sizeof buffer) return 0;
    // A path that long is only traced (the trace writes nothing here); no error is kept.
    if (firstLength > kPathLimit) return -1;
    char path[sizeof kRawDrive + kChooserBytes + 1];
    if (!IsFolder(first)) {
        snprintf(path, sizeof path, "%s%s", kRawDrive, first);
        return AddResult(g, path) ? 1 : 0;
    }
    int32_t added = 0;
    for (const char* name = first + firstLength + 1; name < end;) {
        const size_t length = strnlen(name, static_cast<size_t>(end - name));
        if (length <= 1 || name + length == end) break;
        if (firstLength + length + 7 > kPathLimit) {
            Fail("K7Q_IMAGEPICKER_ERR_MEM", K7Q_IMAGEPICKER_ERR_MEM);
            return -1;
        }
        snprintf(path, sizeof path, "%s%s/%s", kRawDrive, first, name);
        if (AddResult(g, path)) ++added;
        name += length + 1;
    }
    return added;
}

// The texts are freed before the array that holds their pointers; resetting the fields afterwards
// lets a later pick start a new list.
void ClearResults(PickerGlobals& g) {
    for (int32_t i = 0; i < g.count; ++i) k7qEdkFreeOS(const_cast<char*>(g.results[i].data));
    k7qEdkFreeOS(g.results);
    g.results = nullptr;
    g.count = g.capacity = 0;
}

// Passed along with the notification even for a pick without a callback; if none is remembered,
// there is nothing to unregister.
void ForgetCallback(int32_t, int32_t, void*, uintptr_t, int32_t, void*) {
    PickerGlobals* g = PickerGlobalsGet();
    if (!g || !g->callback) return;
    k7qEdkCallbacksUnRegister(kId, kCallbackIds, K7Q_IMAGEPICKER_CALLBACK_PICKED, g->callback, 0);
    g->callback = nullptr;
}

int32_t Pick(const K7qImagePickerRequest& request, bool supported) {
    PickerGlobals& g = *PickerGlobalsGet();
    // These cases return before the callback is registered, so no notification follows; later
    // errors are reported through it as n = -1.
    if (request.format == 7 || request.maximum < 0) {
        Fail("K7Q_IMAGEPICKER_ERR_PARAM", K7Q_IMAGEPICKER_ERR_PARAM);
        return -1;
    }
    if (request.callback) {
        g.callback = request.callback;
        k7qEdkCallbacksRegisterSpecific(kId, kCallbackIds, K7Q_IMAGEPICKER_CALLBACK_PICKED, request.callback,
                                        nullptr, 0, 0);
    }
    int32_t n;
    if (supported) {
        n = RunChooser(g, request.format, request.maximum);
    } else {
        Fail("K7Q_IMAGEPICKER_ERR_UNSUPPORTED", K7Q_IMAGEPICKER_ERR_UNSUPPORTED);
        n = -1;
    }
    // n is what this pick added, 0 after a cancel and -1 on an error, whereas PickerGetResultCount
    // gives the length of the whole list.
    k7qEdkCallbacksEnqueue(kId, K7Q_IMAGEPICKER_CALLBACK_PICKED, &n, sizeof n, 0, 0, &ForgetCallback, nullptr);
    return n;
}

const char* PickerGetErrorString() { return k7qEdkErrorGetString(kId); }
int32_t PickerGetError() { return k7qEdkErrorGet(kId); }
int32_t PickerPick(K7qImagePickerRequest request) { return Pick(request, true); }
int32_t PickerPickOther(K7qImagePickerRequest request) { return Pick(request, false); }
int32_t PickerGetResultCount() { return PickerGlobalsGet()->count; }

const K7qImagePickerResult* PickerGetResult(int32_t index) {
    PickerGlobals& g = *PickerGlobalsGet();
    if (g.results && index >= 0 && index < g.count) return &g.results[index];
    Fail("K7Q_IMAGEPICKER_ERR_PARAM", K7Q_IMAGEPICKER_ERR_PARAM);
    return nullptr;
}

int32_t PickerClearResults() {
    ClearResults(*PickerGlobalsGet());
    return 0;
}

int32_t PickerSaveToGallery() {
    Fail("save to gallery is only supported on iOS and WP8", K7Q_IMAGEPICKER_ERR_UNAVAILABLE);
    return 1;
}

int PickerInit() {
    ClearResults(*PickerGlobalsGet());
    return 0;
}

void PickerTerminate() {
    if (PickerGlobals* g = PickerGlobalsGet()) ClearResults(*g);
}

template <typename F>
constexpr const void* E(F f) {
    return reinterpret_cast<const void*>(f);
}

// Callers reach these functions by slot number, so the order must not change.
const void* const kPickerTable[K7Q_IMAGEPICKER_SLOT_COUNT] = {
    E(&PickerGetErrorString), E(&PickerGetError),       E(&PickerPick),         E(&PickerPickOther),
    E(&PickerGetResultCount), E(&PickerGetResult),      E(&PickerClearResults), E(&PickerSaveToGallery),
};
constexpr uint32_t kFlags[K7Q_IMAGEPICKER_SLOT_COUNT] = {};

}  // namespace

BuiltinExtension ImagePickerExtension() {
    return {"k7qImagePicker", kPickerTable, static_cast<uint32_t>(sizeof(kPickerTable)), kFlags, &PickerInit,
            &PickerTerminate, static_cast<uint32_t>(sizeof(PickerGlobals))};
}

}  // namespace k7q
