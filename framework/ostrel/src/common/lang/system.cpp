/*
 * Answers questions about the platform by key: a lookup walks a table of key and function pairs
 * and calls the function of the first match, so a value is fetched when it is asked for, and a few
 * are cached in run-wide statics. Such statics also tie other calls together: setProperty and a
 * scheduled task share the keep-screen-on state, alert leaves a callback in a table for
 * onDialogResult to collect, and addExitCallback fills the list that releaseStatics runs. Once
 * releaseStatics has run, no further exit callback is accepted.
 */
#include "framework/ostrel/src/common/lang/system.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "api/k7q_pointer.h"
#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"
#include "framework/ostrel/src/common/util/shared_properties.h"
#include "engine/core/util/trace.h"

namespace qmt::lang {
namespace {

// What the system class keeps for the run (see lasting.h).
using microedition::lcdui::Lasting;
// The holders stand above the references bound to them below, since statics of one file are
// initialised in order. The rest of the code uses the references only.
Lasting<bool> g_keepScreenOnHolder, g_shutDownHolder;
Lasting<int64_t> g_lastBacklightMsHolder;
// -1 marks the GL version as not asked yet; 0 is a real, cached answer.
Lasting<int32_t> g_glVersionMajorHolder(-1), g_dialogCountHolder;
Lasting<DStringPtr> g_texCompressionHolder;
Lasting<util::DVectorPtr> g_exitCallbacksHolder;
Lasting<util::DHashtablePtr> g_pendingDialogsHolder;
bool& g_keepScreenOn = *g_keepScreenOnHolder;
int64_t& g_lastBacklightMs = *g_lastBacklightMsHolder;
int32_t& g_glVersionMajor = *g_glVersionMajorHolder;
DStringPtr& g_texCompression = *g_texCompressionHolder;
util::DVectorPtr& g_exitCallbacks = *g_exitCallbacksHolder;
bool& g_shutDown = *g_shutDownHolder;
util::DHashtablePtr& g_pendingDialogs = *g_pendingDialogsHolder;
int32_t& g_dialogCount = *g_dialogCountHolder;

// Platforms that keep no shared store for the device id.
constexpr int32_t kPlatformOwnDeviceId = 8;
constexpr int32_t kDialogResultCallback = 0;

DStringPtr text(const char* latin1) { return DStringPtr(new DString(latin1)); }
DStringPtr boolText(bool b) { return text(b ? "true" : "false"); }

// A device text of the platform; null when it gives none.
DStringPtr deviceText(int32_t id) {
    const char* t = zu::api::k7qDeviceGetString(id);
    // A missing text and an empty one both become null, so callers need one test before they fall
    // back to a default.
    return t && *t ? DString::fromUTF8(t) : nullptr;
}

DStringPtr locale() { return deviceText(K7Q_DEVICE_TEXT_LOCALE); }

// A text getter of the device-information extension: asked first for the length it needs
// (with the NUL; 0 or less: none), then for the text.
template <class Getter>
DStringPtr deviceInfoText(Getter get) {
    const int32_t length = get(nullptr, 0);
    if (length <= 0) return nullptr;
    std::vector<char> buffer(static_cast<size_t>(length));
    get(buffer.data(), length);
    // The reported length includes the NUL, which is dropped here: for "abc" the getter reports 4,
    // fills 4 bytes, and 3 go into the string.
    return DString::fromUTF8(buffer.data(), length - 1);
}

DStringPtr rawPath(const DStringPtr& path) { return path ? DStringPtr(u"raw://") + path : nullptr; }

DStringPtr operatorCode() { return deviceInfoText(zu::k8qDeviceInfoGetOperatorCode); }

// Cuts of the operator code; a code that is not there raises.
DStringPtr operatorCodePart(int begin, int end) {
    // A code of "12345" gives "123" for (0, 3) and "45" for (3, 5). A code shorter than end gives
    // the empty text, so "1234" still answers the first part but not the second.
    DStringPtr code = operatorCode();
    if (!code) throwNullPointerException("DSystem");
    return code->length() >= end ? code->substring(begin, end) : DStringPtr(u"");
}

DStringPtr systemLanguage() {
    DStringPtr l = locale();
    if (l) {
        // The hyphen is tried only when there is no underscore: "pt_BR" and "pt-BR" both give
        // "pt". Without a locale the answer is "en".
        int cut = l->indexOf(u'_');
        if (cut < 0) cut = l->indexOf(u'-');
        if (cut >= 2) return l->substring(0, cut);
    }
    return text("en");
}

// The id in the shared store wins over the one the device reports. A reported id is written to the
// store, so later calls find it there; when none is reported nothing is stored and the next call
// asks again.
DStringPtr deviceId() {
    // getPlatformType gives this value for OS id 18; there the store is neither read nor written.
    const bool shared = DSystem::getPlatformType() != kPlatformOwnDeviceId;
    const DStringPtr key(u"UUID");
    util::DHashtablePtr table = shared ? util::SharedProperties::load(nullptr) : nullptr;
    DStringPtr id;
    if (table) id = static_cast<DString*>(table->get(DObjectPtr(key.raw())));
    if (id) return id;
    id = deviceInfoText(zu::k8qDeviceInfoGetDeviceId);
    if (id && shared) {
        // load gave no table, so a new one is started; an existing table keeps its other entries
        // and is saved back with the id added.
        if (!table) table = new util::DHashtable(11, 75);
        table->put(DObjectPtr(key.raw()), DObjectPtr(id.raw()));
        util::SharedProperties::save(nullptr, table);
    }
    return id;
}

struct TexCompression {
    const char* extension;
    const char* token;
};
// The order of the rows is the order of the tokens in the answer.
constexpr TexCompression kTexCompressions[] = {
    {"GL_OES_compressed_ETC1_RGB8_texture", "etc1"}, {"GL_AMD_compressed_3DC_texture", "3dc"},
    {"GL_AMD_compressed_ATC_texture", "atc"},         {"GL_EXT_texture_compression_latc", "latc"},
    {"GL_EXT_texture_compression_dxt1", "dxt1"},      {"GL_ANGLE_texture_compression_dxt3", "dxt3"},
    {"GL_ANGLE_texture_compression_dxt5", "dxt5"},    {"GL_EXT_texture_compression_s3tc", "s3tc"},
    {"GL_IMG_texture_compression_pvrtc", "pvrtc"},
};

// Joins the tokens of the extensions found in the GL list: with ETC1 and S3TC present the answer
// is "etc1;s3tc". The result is cached even when it is empty, as the test is on the pointer and
// not on the text.
DStringPtr texCompression() {
    if (g_texCompression) return g_texCompression;
    constexpr uint32_t kGlExtensions = 0x1F03;
    // Without GL (no display) a GL call would end the process: the list stays empty.
    const char* extensions = nullptr;
    if (zu::api::k7qGLGetInt(K7Q_GL_ES_VERSION) > 0)
        extensions = reinterpret_cast<const char*>(zu::api::glGetString(kGlExtensions));
    std::string tokens;
    for (const TexCompression& row : kTexCompressions) {
        if (!extensions || !std::strstr(extensions, row.extension)) continue;
        if (!tokens.empty()) tokens += ';';
        tokens += row.token;
    }
    g_texCompression = text(tokens.c_str());
    return g_texCompression;
}

// value is a plain function pointer, so the lambdas in the table cannot capture; what they need
// comes from statics or the platform.
struct TextProperty {
    const char16_t* key;
    DStringPtr (*value)();
};
// Tested in this order.
const TextProperty kTextProperties[] = {
    {u"file.separator", [] { return text("/"); }},
    {u"app.respath", [] { return text("ram:/"); }},
    {u"app.fullpath", [] { return text("rom:/"); }},
    {u"archive.name", [] { return text("game.dat"); }},
    {u"archive.password", [] { return text(""); }},
    {u"platform.string", [] { return deviceText(K7Q_DEVICE_TEXT_MODEL); }},
    {u"dui", []() -> DStringPtr { throwException(DUnsupportedOperationException); }},
    {u"system.language", systemLanguage},
    {u"microedition.locale", [] {
         // This key answers a default where other device texts answer null.
         DStringPtr l = locale();
         return l ? l : text("en_GB");
     }},
    {u"sensor.accelerometer",
     [] { return zu::api::k7qAccelerometerGetInt(K7Q_ACCELEROMETER_AVAILABLE) ? text("true") : nullptr; }},
    {u"platform.vibro", [] { return boolText(zu::api::k7qVibraGetInt(K7Q_VIBRA_AVAILABLE) != 0); }},
    {u"platform.network", []() -> DStringPtr { throwException(DUnsupportedOperationException); }},
    {u"device.sdcard.path", [] { return rawPath(deviceInfoText(zu::k8qDeviceInfoGetSdCardPath)); }},
    {u"device.external.dir", [] { return rawPath(deviceInfoText(zu::k8qDeviceInfoGetAppDataPath)); }},
    {u"device.id", deviceId},
    {u"device.name", [] { return deviceText(K7Q_DEVICE_TEXT_NAME); }},
    {u"device.phone.sys.id", [] { return deviceInfoText(zu::k8qDeviceInfoGetSystemId); }},
    {u"wireless.messaging.sms.smsc", operatorCode},
    {u"device.tex.compression", texCompression},
    {u"android.package_name", [] {
         DStringPtr name = deviceInfoText(zu::k8qDeviceInfoGetPackageName);
         // A missing name is answered as empty text, not null.
         return name ? name : text("");
     }},
    {u"internet.connection", [] { return boolText(zu::k8qDeviceInfoIsInternetConnected()); }},
    {u"connection.info", []() -> DStringPtr {
         // Without the extension the answer is null and the connection is not queried.
         if (!zu::k8qDeviceInfoAvailable()) return nullptr;
         return DString::fromUTF8(zu::k8qDeviceInfoGetConnectionInfo());
     }},
    {u"device.raw.path", [] { return text("raw://"); }},
    {u"system.keepscreenon", [] { return boolText(g_keepScreenOn); }},
    {u"hardware.multisampling", [] { return text("false"); }},
    {u"wireless.messaging.sms.mcc", [] { return operatorCodePart(0, 3); }},
    {u"wireless.messaging.sms.mnc", [] { return operatorCodePart(3, 5); }},
};

constexpr char16_t kManifestPrefix[] = u"app.manifest_param.";

struct IntProperty {
    const char16_t* key;
    int32_t (*value)();
};
// Separate from the text table, and a key in both may behave differently: "platform.network"
// raises as text but gives -1 here, the same number getPropertyInt gives for an unknown key.
const IntProperty kIntProperties[] = {
    {u"platform.type", DSystem::getPlatformType},
    {u"graphics.accelerated", [] { return 1; }},
    {u"platform.browser", [] { return zu::ExtAvailable(zu::kExtOSExec) ? 1 : 0; }},
    {u"input.touchscreen", [] { return zu::api::k7qPointerGetInt(K7Q_POINTER_AVAILABLE); }},
    {u"input.precise_touches", []() -> int32_t { throwException(DUnsupportedOperationException); }},
    {u"input.single_touch", [] { return zu::api::k7qPointerGetInt(K7Q_POINTER_MULTI_TOUCH) == 0 ? 1 : 0; }},
    {u"input.keys", [] {
         // One kind of keys is enough; the loop ends at the first that the platform reports.
         for (int32_t id : {K7Q_KEYBOARD_HAS_NUMPAD, K7Q_KEYBOARD_HAS_ALPHA, K7Q_KEYBOARD_HAS_DIRECTION})
             if (zu::api::k7qKeyboardGetInt(id)) return 1;
         return 0;
     }},
    {u"input.softkeys", []() -> int32_t { throwException(DUnsupportedOperationException); }},
    {u"input.qwerty", []() -> int32_t { throwException(DUnsupportedOperationException); }},
    {u"input.mouse", [] { return zu::api::k7qPointerGetInt(K7Q_POINTER_TYPE) == 1 ? 1 : 0; }},
    {u"sound.stereo", [] { return 1; }},
    {u"sound.bps", [] { return 16; }},
    {u"sound.frequency", [] { return 44100; }},
    {u"sound.frequency.1", [] { return 22050; }},
    {u"sound.frequency.2", [] { return 16000; }},
    {u"sound.sfx_channels", [] { return 16; }},
    {u"sound.music_channels", [] { return 16; }},
    {u"sound.buffer_size", [] { return 300; }},
    {u"platform.network", [] { return -1; }},
    {u"platform.vibro", [] { return zu::api::k7qVibraGetInt(K7Q_VIBRA_AVAILABLE); }},
    {u"sensor.accelerometer", [] { return zu::api::k7qAccelerometerGetInt(K7Q_ACCELEROMETER_AVAILABLE); }},
    {u"hardware.screen.real_width", zu::k8qDeviceInfoGetScreenRealWidth},
    {u"hardware.screen.real_height", zu::k8qDeviceInfoGetScreenRealHeight},
    {u"game.heap_size", [] { return zu::api::k7qMemoryGetInt(K7Q_MEMORY_PROP_SIZE); }},
    {u"hardware.multisampling", [] { return 0; }},
    {u"gl.version.major", DSystem::getGLVersionMajor},
};

// The property getters raise for a null key through this check, whereas setProperty ignores one.
const DString& checked(const DStringPtr& key) {
    if (!key) throwNullPointerException("DSystem");
    return *key;
}

// Adding and removing the task both build the delegate here, so that the removal names the same
// target, function and argument as the adding.
lang::WeakDelegate keepScreenOnDelegate(void (*task)(DObject*)) { return {nullptr, task, 0}; }

// UTF-8 with a NUL; the empty text for null.
DbyteArrayPtr utf8(const DStringPtr& s) { return (s ? s : DStringPtr(u""))->getBytesUTF8(true); }
// The pointer is good only while the array lives, so callers keep the array in a local for as long
// as the text is in use.
const char* chars(const DbyteArrayPtr& bytes) { return reinterpret_cast<const char*>(bytes->data()); }

}  // namespace

// The table is searched first, then the manifest prefix; a key that fits neither gives null.
DStringPtr DSystem::getProperty(const DStringPtr& keyPtr) {
    const DString& key = checked(keyPtr);
    for (const TextProperty& row : kTextProperties)
        if (key.equals(row.key)) return row.value();
    if (keyPtr->startsWith(DStringPtr(kManifestPrefix))) {
        // std::size counts the terminating NUL, hence the - 1: the prefix is 19 units long, and
        // "app.manifest_param.foo" asks for "foo".
        const int prefix = static_cast<int>(std::size(kManifestPrefix)) - 1;
        DbyteArrayPtr name = utf8(keyPtr->substring(prefix));
        DStringPtr value = deviceInfoText(
            [&](char* buffer, int32_t length) { return zu::k8qDeviceInfoGetManifestParam(chars(name), buffer, length); });
        // An absent parameter gives the empty text, so null from this method does not stand for
        // it.
        return value ? value : text("");
    }
    return nullptr;
}

int32_t DSystem::getPropertyInt(const DStringPtr& keyPtr) {
    const DString& key = checked(keyPtr);
    for (const IntProperty& row : kIntProperties)
        if (key.equals(row.key)) return row.value();
    return -1;
}

int64_t DSystem::getPropertyLong(const DStringPtr& keyPtr) {
    const DString& key = checked(keyPtr);
    if (key.equals(u"internal.free.space")) return zu::k8qDeviceInfoGetFreeSpace(0);
    if (key.equals(u"external.free.space")) return zu::k8qDeviceInfoGetFreeSpace(1);
    return -1;
}

DbyteArrayPtr DSystem::getPropertyBytes(const DStringPtr& keyPtr) {
    const DString& key = checked(keyPtr);
    if (!key.equals(u"device.crc")) return nullptr;
    const uint64_t crc = static_cast<uint64_t>(zu::k8qDeviceInfoGetDeviceCrc());
    DbyteArrayPtr bytes(new DbyteArray(8));
    // Most significant byte first, whatever the byte order of the machine: 0x0102030405060708
    // gives the bytes 1, 2 and so on to 8.
    for (int i = 0; i < 8; ++i) bytes->data()[i] = static_cast<signed char>(crc >> (56 - 8 * i));
    return bytes;
}

// Other keys are ignored without an error. Any value but "true", null included, switches the
// setting off.
void DSystem::setProperty(const DStringPtr& key, const DStringPtr& value) {
    if (!key || !key->equals(u"system.keepscreenon")) return;
    util::DTaskScheduler* scheduler = util::DTaskScheduler::getInstance();
    if (value && value->equals(u"true")) {
        g_keepScreenOn = true;
        zu::api::k7qDeviceBacklightOn();
        // The task renews the backlight from now on. Without a scheduler it is switched on just
        // this once, though the property still reads "true".
        if (scheduler) scheduler->addTask(keepScreenOnDelegate(&keepScreenOnTask), 1, false, false);
    } else {
        g_keepScreenOn = false;
        if (scheduler) scheduler->removeTask(keepScreenOnDelegate(&keepScreenOnTask));
    }
}

void DSystem::keepScreenOnTask(DObject*) {
    int64_t now = zu::api::k7qTimerGetMs();
    // Renews at most about twice a second however often the scheduler calls: after a renewal at
    // 1000 a call at 1499 returns and one at 1500 goes on. The absolute difference lets a clock
    // that jumped far back renew too, where a signed one would wait until it caught up.
    if (std::llabs(now - g_lastBacklightMs) < 500) return;
    g_lastBacklightMs = now;
    zu::api::k7qDeviceBacklightOn();
}

int64_t DSystem::currentTimeMillis(bool utc) { return utc ? zu::api::k7qTimerGetUTC() : zu::api::k7qTimerGetMs(); }

void DSystem::arraycopy(const DbyteArrayPtr& source, int32_t sourcePos, const DbyteArrayPtr& dest, int32_t destPos,
                        int32_t length) {
    if (!source || !dest) throwNullPointerException("DSystem");
    // A position equal to the array's length is allowed; it leaves nothing to copy from or to
    // there.
    if (sourcePos < 0 || destPos < 0 || length < 0 || sourcePos > source->length() || destPos > dest->length())
        throwException(DIndexOutOfBoundsException);
    // The length is cut to the destination before the source is checked, so the source must hold
    // only what will be copied. With 4 bytes in dest, destPos 1 and length 20, 3 bytes are needed.
    // Subtracting, rather than adding position and length, cannot overflow after the checks above.
    if (length > dest->length() - destPos) length = dest->length() - destPos;
    // A short source raises rather than copying less than asked.
    if (length > source->length() - sourcePos) throwException(DArrayIndexOutOfBoundsException);
    signed char* to = dest->data() + destPos;
    const signed char* from = source->data() + sourcePos;
    // Source and destination may be the same array with overlapping ranges, which memmove allows.
    if (length > 0) std::memmove(to, from, static_cast<size_t>(length));
}

// Turns the OS id of the platform into the framework's own numbering; an id not listed gives 0.
// deviceId depends on the value 8, so the two must change together.
int32_t DSystem::getPlatformType() {
    switch (zu::api::k7qDeviceGetInt(K7Q_DEVICE_OS_ID)) {
        case K7Q_DEVICE_OS_DESKTOP: return 1;
        case 4: return 2;
        case 13: return 11;
        case 14: return 6;
        case 18: return 8;
        case 23: return 10;
        case 25: return 13;
        case 26: return 12;
        default: return 0;
    }
}

int32_t DSystem::getGLVersionMajor() {
    if (g_glVersionMajor >= 0) return g_glVersionMajor;
    const int32_t version = zu::api::k7qGLGetInt(K7Q_GL_ES_VERSION);
    if (version > 0)
        zu::trace("[BKSDK] OpenGL version: %d.%d \n", (version >> 8) & 0xFF, version & 0xFF);
    else
        zu::trace("[BKSDK] OpenGL version: NOT available! \n");
    // The major version sits in bits 8 to 15 and the minor in the low byte: 0x0301 is 3.1. The
    // mask keeps the result between 0 and 255, so it cannot be mistaken for the -1 mark, and a
    // version of 0 is cached as 0.
    g_glVersionMajor = (version >> 8) & 0xFF;
    return g_glVersionMajor;
}

int32_t DSystem::setTimer(DTimerFunction function, void* userData, int32_t periodMs, bool startNow) {
    return DTimerList::getInstance()->addTimer(function, userData, periodMs, startNow);
}

void DSystem::cancelTimer(int32_t id) {
    // A negative id returns before the timer list is touched.
    if (id < 0) return;
    DTimerList::getInstance()->removeTimer(id);
}

// Callbacks run in the order they were added. The list is made with the first one, so a run
// without any has none.
void DSystem::addExitCallback(const DPtr<util::DCallBack>& callback) {
    if (g_shutDown) throwException(DIllegalStateException);
    if (!g_exitCallbacks) g_exitCallbacks = new util::DVector(64);
    g_exitCallbacks->addElement(DObjectPtr(callback.raw()));
}

void DSystem::releaseStatics() {
    // Dropped on every call, before the test below: a dialog result that arrives later finds no
    // callback, but onDialogResult still counts it.
    g_pendingDialogs = nullptr;
    // Asked again of the next context.
    g_glVersionMajor = -1;
    if (g_shutDown) return;
    // Set before the callbacks run: one that tries to add another gets DIllegalStateException, so
    // the size read below stays right, and one that calls releaseStatics again returns early
    // instead of running the list twice.
    g_shutDown = true;
    if (g_exitCallbacks) {
        int n = g_exitCallbacks->size();
        for (int i = 0; i < n; ++i) static_cast<util::DCallBack*>(g_exitCallbacks->elementAt(i))->call();
    }
    g_exitCallbacks = nullptr;
    g_texCompression = nullptr;
}

void DSystem::alert(const DStringPtr& title, const DStringPtr& message, const DStringArrayPtr& buttons,
                    const DPtr<util::DCallBack>& callback) {
    if (!zu::ExtAvailable(zu::kExtDialog)) {
        showErrorText(message);
        return;
    }
    // The result handler is registered when no dialog is counted as open; onDialogResult takes it
    // out again when the count is back to 0.
    if (g_dialogCount < 1)
        zu::k7qDialogRegister(kDialogResultCallback, reinterpret_cast<const void*>(&onDialogResult), nullptr);
    const int32_t id = ++g_dialogCount;
    // A dialog without a callback leaves no entry, and its result only lowers the count. The key
    // is the id as decimal text, which onDialogResult must build in the same way.
    if (callback) {
        if (!g_pendingDialogs) g_pendingDialogs = new util::DHashtable(11, 75);
        g_pendingDialogs->put(DObjectPtr(DInteger::toString(id).raw()), DObjectPtr(callback.raw()));
    }
    // The record holds bare pointers into these arrays and labelBytes, so they must outlive the
    // k7qDialogShow call.
    DbyteArrayPtr messageBytes = utf8(message), titleBytes = utf8(title);
    DbyteArrayPtr labelBytes[3];
    zu::DialogRecord record{chars(messageBytes), chars(titleBytes), {}, 0, id};
    if (!buttons) {
        labelBytes[0] = utf8(DStringPtr(u"OK"));
        record.buttons[record.buttonCount++] = chars(labelBytes[0]);
    } else {
        // Takes at most three labels and stops at the first null one: "Yes", null, "No" shows only
        // "Yes". An empty array gives no button at all, while a null array gives "OK".
        for (int i = 0; i < 3 && i < buttons->length() && buttons->elementAt(i); ++i) {
            labelBytes[i] = utf8(DStringPtr(buttons->elementAt(i)));
            record.buttons[record.buttonCount++] = chars(labelBytes[i]);
        }
    }
    zu::k7qDialogShow(&record);
}

void DSystem::onDialogResult(int32_t dialogId, int32_t button) {
    // Holds the callback once it is out of the table, until the call below is done.
    DObjectPtr callback;
    if (g_pendingDialogs) callback = g_pendingDialogs->remove(DObjectPtr(DInteger::toString(dialogId).raw()));
    // Counted down before the callback is called, so a callback that opens a new alert finds the
    // count at 0 and registers the handler again. The test for a positive count keeps an
    // unexpected result from driving it below 0.
    if (g_dialogCount > 0 && --g_dialogCount == 0)
        zu::k7qDialogUnRegister(kDialogResultCallback, reinterpret_cast<const void*>(&onDialogResult));
    if (auto* c = static_cast<util::DCallBack*>(callback.raw())) {
        // The button index must be in place before the call, since the callback reads it from
        // userData; whatever userData held before is replaced.
        c->userData = new DInteger(button);
        c->call();
    }
}

void DSystem::showErrorText(const DStringPtr& message) {
    DbyteArrayPtr bytes = utf8(message);
    // The message goes in as an argument and not as the format, so a "%" in it is printed as it
    // stands. A null message prints as empty text.
    zu::k7qDebugErrorPrintf("%s", chars(bytes));
}

}  // namespace qmt::lang
