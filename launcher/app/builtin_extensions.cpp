/*
 * Fills a static list of named extensions with their function tables and hands it to the extension
 * registry. The rows start with a name and nothing else; BuiltinExtensionsInstall then either adds
 * a table through SetTable, which keeps the name, or replaces a whole row with one made by a
 * device's own code. The debug heap also lives here: it is allocated at the first DebugHeapGet,
 * and the install call registers DebugHeapRelease with the registry so that its stop can free it.
 */
#include "launcher/app/builtin_extensions.h"

#include "api/k7q_hash.h"
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/threads/thread_extension.h"
#include "launcher/core/timers/timers.h"
#include "launcher/graphics/window/window_extension.h"
#include "launcher/media/camera/camera.h"
#include "launcher/media/camera/still_capture.h"
#include "launcher/media/contacts/contacts.h"
#include "launcher/media/clipboard/clipboard_extension.h"
#include "launcher/media/osexec/os_exec.h"
#include "launcher/media/osexec/os_read_string.h"
#include "launcher/media/picker/image_picker.h"
#include "launcher/media/record/sound_record.h"
#include "launcher/media/sensors/sensors.h"
#include "launcher/media/sockets/sockets.h"
#include "launcher/media/testext/test_extension.h"

namespace k7q {
namespace {

// 5 * 1024 * 1024, or 5242880 bytes, given as the fallback for the MemSizeDebug setting.
constexpr int32_t kDebugHeapDefaultSize = 0x500000;

// Null before the first use, after a failed allocation and after a release; in each case the next
// DebugHeapGet tries to allocate.
void* g_debugHeap = nullptr;

// Slots 4 to 7 repeat slots 0 to 3, so the table has eight slots for four functions. The
// k7qLibrary and k7qExtLoadLibaray rows share it.
const void* const kLibraryTable[] = {
    reinterpret_cast<const void*>(&k7qEdkLibraryOpen),      reinterpret_cast<const void*>(&k7qEdkLibraryClose),
    reinterpret_cast<const void*>(&k7qEdkLibraryError),     reinterpret_cast<const void*>(&k7qEdkLibraryGetSymbol),
    reinterpret_cast<const void*>(&k7qEdkLibraryOpen),      reinterpret_cast<const void*>(&k7qEdkLibraryClose),
    reinterpret_cast<const void*>(&k7qEdkLibraryError),     reinterpret_cast<const void*>(&k7qEdkLibraryGetSymbol),
};

const void* const kDebugHeapTable[] = {
    reinterpret_cast<const void*>(&DebugHeapGet),
    reinterpret_cast<const void*>(&DebugHeapSize),
};

const uint32_t kHighResTimerFlags[] = {kExtensionFlagPassedOn};

// k7qVFS: the extension's own error text and code, then the extra drives' mount and unmount.
int32_t VfsErrorDevice() { return static_cast<int32_t>(Djb2Folded("k7qVFS")); }
// The text and the code are both looked up under the hash of "k7qVFS", so the two getters must
// keep using the same device value to speak of the same error.
const char* VfsGetErrorString() { return ErrorGetText(VfsErrorDevice()); }
int32_t VfsGetError() { return ErrorTake(VfsErrorDevice()); }

// The pointers carry no names or types, so a function is known by its slot alone. Reordering the
// entries would make a caller reach the wrong function.
const void* const kVfsTable[] = {
    reinterpret_cast<const void*>(&VfsGetErrorString), reinterpret_cast<const void*>(&VfsGetError),
    reinterpret_cast<const void*>(&ExtraDriveMount), reinterpret_cast<const void*>(&ExtraDriveUnmount),
};

// Win32DataDirChange: a host program hands the launcher a new data folder, which rom:// and
// then ram:// take as their root (an active drive takes it too, and reports being active).
void DataDirChange(const char* folder) {
    // A null folder leaves both drives as they were.
    if (!folder) return;
    DriveSetRoot("rom://", folder);
    DriveSetRoot("ram://", folder);
}

const void* const kDataDirChangeTable[] = {reinterpret_cast<const void*>(&DataDirChange)};

// The registry rows hold a table's size in bytes, not slots: with 8-byte pointers, 4 slots give
// 32.
constexpr uint32_t Bytes(size_t slots) { return static_cast<uint32_t>(slots * sizeof(void*)); }

// Each value is an index into g_list, so the two must keep the same order: kVfs is 4, and "k7qVFS"
// is the fifth row. A new extension needs an entry at the same place in both, with kRowCount kept
// last because it sizes the list.
enum Row : int {
    kLibrary, kExtLoadLibrary, kCamera, kWindow, kVfs, kContacts, kCompass, kCompassShort, kDebugHeap,
    kExtDebugHeap, kClipboard, kOsExec, kExtOsExec, kHighResTimer, kOsReadString, kCameraCapture, kThread,
    kSocketOpt, kExtSocketOpt, kImagePicker, kTest, kSoundRecord, kLocation, kLocationShort, kHostSurface,
    kHostProcessMessage, kHostDataDirChange, kRowCount
};

// Rows of devices that do not exist here keep no table and are skipped by the registry; so do
// the host program's window and window-procedure hooks, which hand over Windows handles.
BuiltinExtension g_list[kRowCount] = {
    {"k7qLibrary", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qExtLoadLibaray", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qCamera", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qWindow", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qVFS", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qContacts", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qCompass", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"Compass", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qDebugHeap", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qExtDebugHeap", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qClipboard", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qOSExec", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qExtOSExec", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qHighResTimer", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qOSReadString", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qCameraCapture", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qThread", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qSocketOpt", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qExtSocketOpt", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qImagePicker", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qTest", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qSoundRecord", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"k7qLocation", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"Location", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"Win32Surface", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"Win32UIProcessMessage", nullptr, 0, nullptr, nullptr, nullptr, 0},
    {"Win32DataDirChange", nullptr, 0, nullptr, nullptr, nullptr, 0},
};

// Changes everything in the row but its name. Flags and init are overwritten even when left out,
// so a later call without them clears what an earlier one set. The slot count is taken on trust
// and must match the table's length.
void SetTable(Row row, const void* functions, size_t slots, const uint32_t* flags = nullptr,
              ExtensionInitFn init = nullptr) {
    g_list[row].functions = functions;
    g_list[row].byteSize = Bytes(slots);
    g_list[row].flags = flags;
    g_list[row].init = init;
}

}  // namespace

void* DebugHeapGet() {
    if (g_debugHeap) return g_debugHeap;
    const int32_t size = DebugHeapSize();
    // A size of zero or less skips the allocator and ends in the same report as a failed
    // allocation. Since the pointer then stays null, every later call tries and reports again.
    g_debugHeap = size > 0 ? OsAllocGuarded(static_cast<size_t>(size), "debugheap", false, true) : nullptr;
    if (!g_debugHeap) {
        ErrorReport("Out of memory allocating %d bytes for debug heap. Debug heap is not available.", size);
        DebugBreakIfAttached();
    }
    return g_debugHeap;
}

// The size comes from the setting, not from the block, so it can be asked for before the heap
// exists.
int32_t DebugHeapSize() { return ConfigGetK7qIntOr("MemSizeDebug", kDebugHeapDefaultSize); }

void DebugHeapRelease() {
    if (g_debugHeap) OsFreeGuarded(g_debugHeap);
    // Clearing the pointer makes a second release do nothing and lets a later DebugHeapGet
    // allocate a new block.
    g_debugHeap = nullptr;
}

void BuiltinExtensionsInstall() {
    constexpr size_t kLibrarySlots = sizeof(kLibraryTable) / sizeof(kLibraryTable[0]);
    SetTable(kLibrary, kLibraryTable, kLibrarySlots);
    SetTable(kExtLoadLibrary, kLibraryTable, kLibrarySlots);
    // The counts 4, 1, 2 and 2 are written by hand, so adding an entry to one of these tables
    // means changing its count here too.
    SetTable(kVfs, kVfsTable, 4);
    SetTable(kHostDataDirChange, kDataDirChangeTable, 1);
    SetTable(kDebugHeap, kDebugHeapTable, 2);
    SetTable(kExtDebugHeap, kDebugHeapTable, 2);
    // One variable serves each table call below in turn. The call that sets it must stay a
    // statement of its own before SetTable: C++ does not fix the order in which arguments are
    // evaluated, so a merged call could pass the previous table's count.
    size_t slots = 0;
    const void* const* timer = HighResTimerTable(&slots);
    SetTable(kHighResTimer, timer, slots, kHighResTimerFlags);
    const void* const* thread = ThreadExtensionTable(&slots);
    // The only row set through SetTable with an init function.
    SetTable(kThread, thread, slots, ThreadExtensionFlags(), &ThreadExtensionInit);
    const void* const* socketOpt = SocketOptTable(&slots);
    SetTable(kSocketOpt, socketOpt, slots);
    SetTable(kExtSocketOpt, socketOpt, slots);
    const void* const* osExec = OSExecTable(&slots);
    SetTable(kOsExec, osExec, slots);
    SetTable(kExtOsExec, osExec, slots);
    const void* const* readString = OSReadStringTable(&slots);
    SetTable(kOsReadString, readString, slots);
    // From here whole rows are assigned, names included, so each returned row must carry the name
    // its place in g_list stands for. Compass and location are each listed twice, under a long and
    // a short name.
    g_list[kCompass] = CompassExtension("k7qCompass");
    g_list[kCompassShort] = CompassExtension("Compass");
    g_list[kSoundRecord] = SoundRecordExtension();
    g_list[kWindow] = WindowExtension();
    g_list[kCamera] = CameraExtension();
    g_list[kCameraCapture] = CameraCaptureExtension();
    g_list[kContacts] = ContactsExtension();
    g_list[kLocation] = LocationExtension("k7qLocation");
    g_list[kLocationShort] = LocationExtension("Location");
    g_list[kTest] = TestExtension();
    g_list[kClipboard] = ClipboardExtension();
    g_list[kImagePicker] = ImagePickerExtension();
    // Every row but kHostSurface and kHostProcessMessage has been assigned by now; those two keep
    // their null tables.
    ExtensionsSetBuiltins(g_list, kRowCount);
    ExtensionsSetStopRelease(&DebugHeapRelease);
}

}  // namespace k7q
