// A fake device for the system services: device texts, the OS id, GL answers, the error
// display, and the device-information, shared-properties, text-entry, OS-prompt and web-view
// extensions, all set by the test; and a patch of the module's bound table by name.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "api/k7q_hash.h"
#include "engine/core/api.h"
#include "engine/core/ext_stubs.h"
#include "tests/engine/core/fake_api.h"

namespace qmt::test {

// Entries of the module's bound table replaced by name, put back on destruction.
class ApiPatch {
public:
    // Replaces the function of each record with this name and returns the patch itself, so calls
    // can be chained and FakePlatform::install can take a patch as its target. A name that matches
    // no record changes nothing and reports nothing.
    template <class F>
    ApiPatch& Set(const char* name, F* function) {
        for (auto& record : zu::g_api)
            if (record.name && std::strcmp(record.name, name) == 0) {
                // The old function is kept before it is overwritten, next to the record's address;
                // the table must therefore stay in place for as long as the patch lives.
                saved_.emplace_back(&record, record.function);
                // The table stores one general function type. The caller has to cast back to the
                // real signature before calling, so F must match what the engine expects under
                // that name.
                record.function = reinterpret_cast<void (*)()>(function);
            }
        return *this;
    }
    // Restores from the last change to the first. If a name was set twice, from A to B and then to
    // C, the saved values are A and B; going backwards puts B and then A in place, while going
    // forwards would leave B. The extension stubs are reset only once the old entries are back.
    ~ApiPatch() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) it->first->function = it->second;
        zu::ExtStubsReset();
    }

private:
    std::vector<std::pair<zu::ApiBindRecord*, void (*)()>> saved_;
};

// The state is static because the table holds plain function pointers, which carry no object. All
// tests in one program therefore share a single device, and what one test sets stays until reset()
// is called.
struct FakePlatform {
    static inline std::map<int, std::string> deviceTexts;
    static inline int32_t osId = 3;
    static inline int32_t glVersion = 0;
    // Counts the calls of GLGetInt, whatever was asked, so a test can tell a repeated query from a
    // remembered answer.
    static inline int glVersionAsked = 0;
    // Handed out as it is, null included; the text must outlive its use, since no copy is made.
    static inline const char* glExtensions = nullptr;
    static inline std::string errorText;
    // Device information; an empty text is "none".
    static inline bool deviceInfoPresent = true;
    static inline std::string deviceId, operatorCode, sdCardPath, packageName, systemId;
    static inline std::string connectionInfo = "1;0;WIFI;0;";
    // Free bytes of the external storage; -1: unknown.
    static inline int64_t externalFreeSpace = -1;
    static inline int64_t deviceCrc = 0;
    // Shared store: the blob handed out, its reported size, the read's result, the last write.
    static inline std::string blob;
    // Independent of blob.size(), so a test can report a size that does not fit the bytes handed
    // out.
    static inline int32_t blobSize = -1;
    static inline int32_t readResult = 0;
    static inline std::string written;
    static inline int writes = 0;
    // Dialog extension: absent unless asked for; the registered result callback and the
    // last record shown.
    static inline bool dialogPresent = false;
    // Taken from the registration and set back to null when it ends. The test calls it to act as
    // the user pressing a button.
    static inline void (*dialogResult)(int32_t, int32_t) = nullptr;
    static inline int dialogRegistrations = 0;
    static inline std::string shownMessage, shownTitle, shownButtons;
    static inline int32_t shownId = 0;
    // Text-entry extension: absent unless asked for; the start's answer, its error and the
    // last request.
    static inline bool readStringPresent = false;
    // The URL openers: the platform-utilities extension and OS execution, each call kept as
    // "utils URL" or "exec URL".
    static inline bool platformUtilsPresent = false, osExecPresent = false;
    static inline int32_t platformUtilsAnswer = 1;
    static inline std::vector<std::string> openedUrls;
    static inline int32_t readStringAnswer = 0, readStringError = 0;
    static inline std::string askedTitle, askedText;
    static inline uint32_t askedFlags = 0;
    // The start only stores this callback and its user data; the test calls it when the text is to
    // count as entered.
    static inline int32_t (*entered)(void*, void*) = nullptr;
    static inline void* enteredUser = nullptr;
    // OS prompt: absent unless asked for; its answer (null: cancelled) and the last prompt.
    static inline bool osPromptPresent = false;
    static inline const char* osPromptAnswer = nullptr;
    static inline std::string promptedTitle, promptedText;
    static inline uint32_t promptedFlags = 0;
    static inline int prompts = 0;
    // Web view: absent unless asked for; the handle it makes, every call in order, and the
    // registered callbacks by type with their user data.
    static inline bool webViewPresent = false;
    static inline int32_t webViewHandle = 7;
    static inline std::vector<std::string> webCalls;
    // Keyed by type alone, so a second registration of the same type replaces the first, even for
    // another view.
    static inline std::map<int32_t, std::pair<int32_t (*)(void*, void*), void*>> webCallbacks;

    // Puts each field back to the value it is declared with. A new field needs a line here as
    // well, or its value carries over from one test to the next.
    static void reset() {
        deviceTexts.clear();
        osId = 3;
        glVersion = glVersionAsked = 0;
        glExtensions = nullptr;
        errorText.clear();
        deviceInfoPresent = true;
        deviceId = operatorCode = sdCardPath = packageName = systemId = "";
        connectionInfo = "1;0;WIFI;0;";
        externalFreeSpace = -1;
        deviceCrc = 0;
        blob.clear();
        blobSize = -1;
        readResult = 0;
        written.clear();
        writes = 0;
        dialogPresent = false;
        dialogResult = nullptr;
        dialogRegistrations = 0;
        shownMessage = shownTitle = shownButtons = "";
        shownId = 0;
        readStringPresent = false;
        platformUtilsPresent = osExecPresent = false;
        platformUtilsAnswer = 1;
        openedUrls.clear();
        readStringAnswer = readStringError = 0;
        askedTitle = askedText = "";
        askedFlags = 0;
        entered = nullptr;
        enteredUser = nullptr;
        osPromptPresent = false;
        osPromptAnswer = nullptr;
        promptedTitle = promptedText = "";
        promptedFlags = 0;
        prompts = 0;
        webViewPresent = false;
        webViewHandle = 7;
        webCalls.clear();
        webCallbacks.clear();
        // Comes last, when the presence flags already have their default values again.
        zu::ExtStubsReset();
    }
    // Into a fake table, or any holder of table entries that sets them by name.
    template <class Api>
    static Api& install(Api& api) {
        // Only these six entries are set by name. The extension functions are not table entries;
        // they are reached through ExtGetHash, which copies them out by hash. The chain needs a
        // Set that returns the same holder, which is also what install returns.
        return api.Set("k7qDeviceGetString", &DeviceGetString)
            .Set("k7qDeviceGetInt", &DeviceGetInt)
            .Set("k7qGLGetInt", &GLGetInt)
            .Set("glGetString", &GlGetString)
            .Set("k7qDebugErrorShow", &ErrorShow)
            .Set("k7qExtGetHash", &ExtGetHash);
    }

private:
    // An id without a text gives an empty string, not null. The pointer leads into the map, so it
    // holds until that entry is changed or removed.
    static const char* DeviceGetString(int32_t id) {
        auto it = deviceTexts.find(id);
        return it == deviceTexts.end() ? "" : it->second.c_str();
    }
    // Id 0 asks for the OS id; other ids give 0.
    static int32_t DeviceGetInt(int32_t p) { return p == 0 ? osId : 0; }
    static int32_t GLGetInt(int32_t) { return ++glVersionAsked, glVersion; }
    static const unsigned char* GlGetString(uint32_t) { return reinterpret_cast<const unsigned char*>(glExtensions); }
    // Keeps the latest text only; an earlier one is overwritten.
    static int ErrorShow(int, const char* text) { return errorText = text, 0; }

    // Returns the size with the ending zero, so "gplay" gives 6, while an empty text gives 0 and
    // leaves the buffer alone. With a null buffer it only tells the size. A shorter buffer gets
    // the first length bytes with no ending zero, and the full size is still returned. The length
    // must not be negative, as the cast would turn it into a huge one.
    static int32_t Text(const std::string& t, char* buffer, int32_t length) {
        if (t.empty()) return 0;
        if (buffer) std::memcpy(buffer, t.c_str(), std::min<size_t>(static_cast<size_t>(length), t.size() + 1));
        return static_cast<int32_t>(t.size() + 1);
    }
    // Fills the table slots that have no behaviour of their own here; a call through one of them
    // gets -1.
    static int32_t Minus1() { return -1; }
    // The comma operator logs the URL first and then gives the answer chosen by the test. The
    // "utils " prefix tells this route from the "exec " one in the shared list, so the order of
    // attempts can be checked.
    static int32_t OpenUrl(const char* url) { return openedUrls.push_back(std::string("utils ") + url), platformUtilsAnswer; }
    static int32_t OsExecRun(const char* text, uint8_t) { return openedUrls.push_back(std::string("exec ") + text), 0; }
    static int32_t SdCard(char* b, int32_t n) { return Text(sdCardPath, b, n); }
    static int64_t Crc() { return deviceCrc; }
    static int32_t Id(char* b, int32_t n) { return Text(deviceId, b, n); }
    static int32_t Operator(char* b, int32_t n) { return Text(operatorCode, b, n); }
    static int32_t Package(char* b, int32_t n) { return Text(packageName, b, n); }
    static int32_t SystemId(char* b, int32_t n) { return Text(systemId, b, n); }
    static bool Connected() { return true; }
    // The internal storage has 5 * 2^32 = 21474836480 bytes free. Its low 32 bits are zero, so a
    // caller that cuts the number to 32 bits would see 0.
    static int64_t FreeSpace(int32_t external) { return external ? externalFreeSpace : int64_t{5} << 32; }
    static int32_t None(char*, int32_t) { return 0; }
    // Knows the single key "store"; other names give 0, the same as an empty text.
    static int32_t Manifest(const char* name, char* b, int32_t n) {
        return std::strcmp(name, "store") == 0 ? Text("gplay", b, n) : 0;
    }
    static const char* ConnectionInfo() { return connectionInfo.c_str(); }

    // Copies no more than the blob holds, but returns readResult whatever was copied, so a failed
    // read can still leave bytes in the buffer.
    static int32_t Read(char* buffer, int32_t length) {
        std::memcpy(buffer, blob.data(), std::min<size_t>(static_cast<size_t>(length), blob.size()));
        return readResult;
    }
    // Copies by length, so zeros inside the data are kept. The counter shows a repeated write of
    // the same bytes, which the text alone would not.
    static void Write(const char* buffer, int32_t length) {
        written.assign(buffer, static_cast<size_t>(length));
        ++writes;
    }
    static int32_t GetSize() { return blobSize; }

    // The callback arrives as a const void pointer and is cast back to its real signature. The
    // type and the user data are ignored.
    static int32_t DialogRegister(int32_t, const void* f, void*) {
        ++dialogRegistrations;
        dialogResult = reinterpret_cast<void (*)(int32_t, int32_t)>(const_cast<void*>(f));
        return 0;
    }
    static int32_t DialogUnRegister(int32_t, const void*) { return dialogResult = nullptr, 0; }
    // Copies the texts, so the record may go away after the call. Each label gets a "|" behind it:
    // "Yes" and "No" become "Yes|No|", and no buttons give an empty text.
    static int32_t DialogShow(const zu::DialogRecord* r) {
        shownMessage = r->message;
        shownTitle = r->title;
        shownButtons.clear();
        for (int i = 0; i < r->buttonCount; ++i) shownButtons += std::string(r->buttons[i]) + "|";
        shownId = r->dialogId;
        return 0;
    }

    static int32_t ReadStringError() { return readStringError; }
    // Records the request even when readStringAnswer is set to report a failure. It does not call
    // the callback itself.
    static int32_t ReadStringShow(const char* title, const char* text, uint32_t flags, const void* f, void* user) {
        askedTitle = title;
        askedText = text;
        askedFlags = flags;
        entered = reinterpret_cast<int32_t (*)(void*, void*)>(const_cast<void*>(f));
        enteredUser = user;
        return readStringAnswer;
    }

    // Answers at once through its return value, so there is no callback to keep.
    static const char* Prompt(const char* title, const char* text, uint32_t flags) {
        promptedTitle = title;
        promptedText = text;
        promptedFlags = flags;
        ++prompts;
        return osPromptAnswer;
    }

    // All web-view functions log through here, which puts their calls in one list and lets a test
    // check the order across different functions.
    static int32_t Call(const std::string& call) { return webCalls.push_back(call), 0; }
    // The comma drops the 0 from Call and returns the handle instead.
    static int32_t WebCreate(int32_t modal) { return Call("create " + std::to_string(modal)), webViewHandle; }
    static int32_t WebNavigate(int32_t v, const char* url) { return Call("navigate " + std::to_string(v) + " " + url); }
    static int32_t WebDestroy(int32_t v) { return Call("destroy " + std::to_string(v)); }
    static int32_t WebRegister(int32_t type, const void* f, void* user, int32_t v) {
        webCallbacks[type] = {reinterpret_cast<int32_t (*)(void*, void*)>(const_cast<void*>(f)), user};
        return Call("register " + std::to_string(type) + " " + std::to_string(v));
    }
    static int32_t WebUnRegister(int32_t type, const void*, int32_t v) {
        webCallbacks.erase(type);
        return Call("unregister " + std::to_string(type) + " " + std::to_string(v));
    }
    static int32_t WebHide(int32_t v) { return Call("hide " + std::to_string(v)); }
    // Logs for example "show 7 0,10,320x200". The last argument is not logged.
    static int32_t WebShow(int32_t v, int32_t x, int32_t y, int32_t w, int32_t h, int32_t) {
        return Call("show " + std::to_string(v) + " " + std::to_string(x) + "," + std::to_string(y) + "," +
                    std::to_string(w) + "x" + std::to_string(h));
    }
    static int32_t WebScript(int32_t v, const char* script) { return Call("script " + std::to_string(v) + " " + script); }

    // Builds an array of the given functions in order and copies it over the caller's table. No
    // more than size bytes are written; if the caller's table is longer than the list, its
    // remaining slots keep what they held.
    template <class... F>
    static void fill(void* target, uint32_t size, F... functions) {
        void* const table[] = {reinterpret_cast<void*>(functions)...};
        std::memcpy(target, table, std::min<size_t>(size, sizeof(table)));
    }
    // Compares the hash with that of each known name, and returns 0 after filling the table or 1
    // when the extension is unknown or switched off. An absent extension leaves the target
    // untouched.
    static int ExtGetHash(uint32_t hash, void* target, uint32_t size) {
        if (hash == k7q::Djb2Folded("k8qDeviceInfo") && deviceInfoPresent) {
            // The place in this list is the slot in the table: SdCard lands in slot 2, behind two
            // slots that answer -1. Leaving out or moving one argument would shift the later
            // functions to wrong slots.
            fill(target, size, &Minus1, &Minus1, &SdCard, &Crc, &Id, &Operator, &Package, &Connected, &FreeSpace,
                 &SystemId, &None, &Manifest, &ConnectionInfo);
            return 0;
        }
        if (hash == k7q::Djb2Folded("k7qDialog") && dialogPresent) {
            fill(target, size, &Minus1, &Minus1, &DialogRegister, &DialogUnRegister, &DialogShow);
            return 0;
        }
        if (hash == k7q::Djb2Folded("k8qReadString") && readStringPresent) {
            fill(target, size, &Minus1, &ReadStringError, &ReadStringShow, &Minus1);
            return 0;
        }
        if (hash == k7q::Djb2Folded("k7qOSReadString") && osPromptPresent) {
            fill(target, size, &Minus1, &Minus1, &Minus1, &Prompt);
            return 0;
        }
        if (hash == k7q::Djb2Folded("k7qWebView") && webViewPresent) {
            fill(target, size, &Minus1, &Minus1, &WebCreate, &WebNavigate, &Minus1, &Minus1, &WebDestroy, &WebRegister,
                 &WebUnRegister, &WebHide, &WebShow, &Minus1, &WebScript);
            return 0;
        }
        if (hash == k7q::Djb2Folded("k8qPlatformUtils") && platformUtilsPresent) {
            // Here the working function sits in slot 0, with no filler slots before it.
            fill(target, size, &OpenUrl);
            return 0;
        }
        if (hash == k7q::Djb2Folded("k7qOSExec") && osExecPresent) {
            fill(target, size, &OsExecRun, &Minus1);
            return 0;
        }
        // Has no presence flag, so the shared store can be found in each test; only its size,
        // bytes and read result vary.
        if (hash == k7q::Djb2Folded("k8qSharedProperties")) {
            fill(target, size, &Read, &Write, &GetSize);
            return 0;
        }
        return 1;
    }
};

}  // namespace qmt::test
