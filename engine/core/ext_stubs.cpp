/*
 * Reaches optional platform extensions through tables of function pointers that are filled at run
 * time. Fetch looks an extension up by the hash of its name, and ExtLoad or ExtLoadSilently keeps
 * the outcome in g_blocks so that a failed attempt is not repeated on every call. kExtInfo
 * supplies the name and slot count for an ExtId, while ExtDefaultOf finds a slot's fallback value
 * in kExtDefaults. The wrappers in the second half hold no state: they pass a fixed slot number
 * and their arguments to ExtCall, or ask ExtAvailable. ExtStubsReset empties the blocks, after
 * which an extension has to be loaded again.
 */
#include "engine/core/ext_stubs.h"

#include <type_traits>

#include "api/k7q_hash.h"
#include "engine/core/api.h"

namespace zu {

namespace {

// Must be at least the largest slot count in kExtInfo, now the 49 of k7qFacebook. A larger count
// there would let Fetch ask for more than the table can hold.
constexpr uint32_t kMaxSlots = 49;

// The load state of one extension. The two tried flags are separate so that a silent failure does
// not use up the one attempt that reports an error.
struct ExtBlock {
    bool loaded;
    bool tried;
    bool triedSilently;
    void* table[kMaxSlots];
};

ExtBlock g_blocks[kExtCount];

const char kEmptyText[] = "";

// Asks for as many bytes as the extension has slots: with 8-byte pointers the 20 slots of
// k7qThread make 160. A platform result of 0 means success.
bool Fetch(ExtId ext) {
    const ExtInfo& info = kExtInfo[ext];
    return api::k7qExtGetHash(k7q::Djb2Folded(info.name), g_blocks[ext].table,
                              info.slots * static_cast<uint32_t>(sizeof(void*))) == 0;
}

}  // namespace

// Builds the name and the error text from the same token. Fetch hashes that name, so its spelling
// is part of the lookup and must not be tidied.
#define ZU_EXT(name, slots, silent) {#name, "error loading extension: " #name, slots, silent}
// Indexed by ExtId, so the rows must stay in the order of that enumeration. A row out of place
// would load one extension's functions under another's id.
const ExtInfo kExtInfo[kExtCount] = {
    ZU_EXT(k7qDialog, 7, true),          ZU_EXT(k7qFacebook, 49, true),
    ZU_EXT(k7qGooglePlayGames, 15, true), ZU_EXT(k7qIOSGameCenter, 48, true),
    ZU_EXT(k7qWebView, 27, false),       ZU_EXT(k8qAndroidActivity, 1, true),
    ZU_EXT(k8qDeviceInfo, 13, true),     ZU_EXT(k8qFacebookAppEvents, 8, true),
    ZU_EXT(k8qGAnalytics, 8, false),     ZU_EXT(k8qBKOfferwallUI, 3, true),
    ZU_EXT(k8qPlatformUtils, 1, true),   ZU_EXT(k8qReadString, 4, false),
    ZU_EXT(k8qSharedProperties, 3, false), ZU_EXT(k8qVkontakte, 9, true),
    ZU_EXT(k7qOSReadString, 4, true),    ZU_EXT(k7qOSExec, 2, true),
    ZU_EXT(k7qWindow, 18, false),        ZU_EXT(k7qClipboard, 4, true),
    ZU_EXT(k7qTest, 35, true),           ZU_EXT(k7qThread, 20, true),
    ZU_EXT(k7qSMS, 5, false),            ZU_EXT(Flurry, 13, false),
    ZU_EXT(dpiExt, 1, true),
};
#undef ZU_EXT

// A row for a slot that has a fallback value.
#define R(e, s, v) {e, s, true, v}
// A row for a slot without a value of its own; ExtDefaultOf gives 0 for it.
#define N(e, s) {e, s, false, 0}
// Keyed by extension and slot, so the order of rows does not matter as long as no pair appears
// twice. The slot numbers must match those the wrappers below use.
const ExtDefault kExtDefaults[] = {
    R(kExtDialog, 2, 1), R(kExtDialog, 3, 1), R(kExtDialog, 4, 0),
    R(kExtFacebook, 2, 0), R(kExtFacebook, 3, 1), R(kExtFacebook, 4, 1), R(kExtFacebook, 7, 1),
    N(kExtFacebook, 8), R(kExtFacebook, 10, 0), R(kExtFacebook, 11, 1), R(kExtFacebook, 12, 1),
    R(kExtFacebook, 14, 1), N(kExtFacebook, 15), R(kExtFacebook, 16, 0), R(kExtFacebook, 17, 0),
    R(kExtFacebook, 19, 0), R(kExtFacebook, 21, 0), R(kExtFacebook, 22, 1), R(kExtFacebook, 23, 1),
    R(kExtFacebook, 25, 1), R(kExtFacebook, 27, 0), R(kExtFacebook, 28, 0), R(kExtFacebook, 31, 0),
    R(kExtGooglePlayGames, 0, 1), N(kExtGooglePlayGames, 1), N(kExtGooglePlayGames, 2),
    N(kExtGooglePlayGames, 4), N(kExtGooglePlayGames, 5), N(kExtGooglePlayGames, 6),
    N(kExtGooglePlayGames, 7), N(kExtGooglePlayGames, 8), N(kExtGooglePlayGames, 9),
    N(kExtGooglePlayGames, 10), N(kExtGooglePlayGames, 11), N(kExtGooglePlayGames, 12),
    N(kExtGooglePlayGames, 13), R(kExtGooglePlayGames, 14, 0),
    R(kExtIOSGameCenter, 2, -1), {kExtIOSGameCenter, 3, true, 0} /* empty text, patched below */,
    R(kExtIOSGameCenter, 4, 1), R(kExtIOSGameCenter, 27, 1), R(kExtIOSGameCenter, 28, 0),
    R(kExtIOSGameCenter, 30, 1), R(kExtIOSGameCenter, 32, 1), R(kExtIOSGameCenter, 33, 1),
    R(kExtIOSGameCenter, 34, 1), R(kExtIOSGameCenter, 35, 1), R(kExtIOSGameCenter, 36, 1),
    R(kExtIOSGameCenter, 37, 1), R(kExtIOSGameCenter, 38, 1), R(kExtIOSGameCenter, 39, 1),
    R(kExtIOSGameCenter, 40, 1),
    R(kExtWebView, 2, 0), R(kExtWebView, 3, 1), R(kExtWebView, 6, 1), R(kExtWebView, 7, 1),
    R(kExtWebView, 8, 1), R(kExtWebView, 9, 1), R(kExtWebView, 10, 1), R(kExtWebView, 12, 1),
    R(kExtAndroidActivity, 0, 0),
    R(kExtDeviceInfo, 0, -1), R(kExtDeviceInfo, 1, -1), R(kExtDeviceInfo, 2, 0), R(kExtDeviceInfo, 3, 0),
    R(kExtDeviceInfo, 4, 0), R(kExtDeviceInfo, 5, 0), R(kExtDeviceInfo, 6, 0), R(kExtDeviceInfo, 7, 0),
    R(kExtDeviceInfo, 8, -1), R(kExtDeviceInfo, 9, 0), R(kExtDeviceInfo, 10, 0), R(kExtDeviceInfo, 11, 0),
    R(kExtDeviceInfo, 12, 0),
    N(kExtFacebookAppEvents, 0), N(kExtFacebookAppEvents, 1), N(kExtFacebookAppEvents, 2),
    N(kExtFacebookAppEvents, 3), N(kExtFacebookAppEvents, 4), N(kExtFacebookAppEvents, 5),
    N(kExtFacebookAppEvents, 6),
    N(kExtGAnalytics, 2), N(kExtGAnalytics, 3), N(kExtGAnalytics, 4), N(kExtGAnalytics, 7),
    R(kExtBKOfferwallUI, 0, 1), N(kExtBKOfferwallUI, 2),
    N(kExtPlatformUtils, 0),
    R(kExtReadString, 1, 0), R(kExtReadString, 2, 1),
    R(kExtSharedProperties, 0, 0), N(kExtSharedProperties, 1), R(kExtSharedProperties, 2, 0),
    N(kExtVkontakte, 0), N(kExtVkontakte, 1), N(kExtVkontakte, 2), N(kExtVkontakte, 3),
    N(kExtVkontakte, 4), N(kExtVkontakte, 5), N(kExtVkontakte, 6), N(kExtVkontakte, 7),
    N(kExtVkontakte, 8),
    R(kExtOSReadString, 1, 0), R(kExtOSReadString, 3, 0),
    R(kExtOSExec, 0, 1),
    R(kExtWindow, 2, 1), R(kExtWindow, 6, 1), R(kExtWindow, 8, 1), R(kExtWindow, 9, 1), R(kExtWindow, 10, 1),
    R(kExtClipboard, 2, 1),
    R(kExtTest, 31, 1),
    R(kExtThread, 4, 0), R(kExtThread, 9, 0), R(kExtThread, 11, 1), R(kExtThread, 12, 1), R(kExtThread, 13, 1),
    R(kExtSMS, 0, 1), R(kExtSMS, 1, 1), R(kExtSMS, 3, 1), N(kExtSMS, 4),
    N(kExtFlurry, 0), N(kExtFlurry, 1), N(kExtFlurry, 2), N(kExtFlurry, 4), N(kExtFlurry, 8),
    R(kExtDpi, 0, 0),
};
#undef R
#undef N
// The array takes its length from its rows, so the count is worked out here and follows when a row
// is added.
const uint32_t kExtDefaultCount = sizeof(kExtDefaults) / sizeof(kExtDefaults[0]);

// Returns the value of the first matching row, or 0 if there is none. Slot 12 of kExtThread gives
// 1 and slot 0 of kExtDeviceInfo gives -1.
intptr_t ExtDefaultOf(ExtId ext, int slot) {
    for (const ExtDefault& d : kExtDefaults) {
        if (d.ext != ext || d.slot != slot) continue;
        // This slot returns text, so its fallback is the address of kEmptyText instead of a null
        // pointer. The row in the table only holds a placeholder 0.
        if (ext == kExtIOSGameCenter && slot == 3) return reinterpret_cast<intptr_t>(kEmptyText);
        return d.value;
    }
    return 0;
}

// Loads an extension and reports a failure to the user once; later calls return false without a
// message. An earlier silent failure does not count, so this call then fetches again.
bool ExtLoad(ExtId ext) {
    ExtBlock& b = g_blocks[ext];
    if (b.loaded) return true;
    if (b.tried) return false;
    if (Fetch(ext)) {
        b.loaded = b.tried = b.triedSilently = true;
        return true;
    }
    api::k7qDebugAssertShow(2, kExtInfo[ext].loadError);
    // Both flags are set, so ExtLoadSilently does not repeat the fetch after a reported failure.
    b.tried = b.triedSilently = true;
    return false;
}

// Makes at most one quiet attempt until the next reset. It leaves tried alone, so ExtLoad can
// still try again and show the error.
bool ExtLoadSilently(ExtId ext) {
    ExtBlock& b = g_blocks[ext];
    if (b.loaded || b.triedSilently) return b.loaded;
    b.triedSilently = true;
    if (Fetch(ext)) b.loaded = true;
    return b.loaded;
}

// Checks against the extension's own slot count, not the size of the array: slot 20 of k7qThread
// gives null although the array has 49 places. It does not load anything, so an extension that was
// never loaded gives null too.
void* ExtSlot(ExtId ext, int slot) {
    if (slot < 0 || static_cast<uint32_t>(slot) >= kExtInfo[ext].slots) return nullptr;
    return g_blocks[ext].table[slot];
}

// Forgets the pointers and the attempts but tells the platform nothing. The next load call fetches
// each table afresh.
void ExtStubsReset() {
    for (ExtBlock& b : g_blocks) b = ExtBlock{};
}

// The five thread wrappers serve crt_threads.cpp, which calls ThreadExtension before it uses them.
int32_t k7qThreadGetCurrent() { return ExtCall<int32_t>(kExtThread, 4); }
// The default handle is 0, which pthread_mutex_destroy takes to mean that there is no lock to
// destroy.
int32_t k7qThreadLockCreate() { return ExtCall<int32_t>(kExtThread, 9); }
int32_t k7qThreadLockDestroy(int32_t lock) { return ExtCall<int32_t>(kExtThread, 11, lock); }
// The default for this slot is 1. pthread_mutex_lock treats every nonzero result as a failure, so
// a missing function never looks like a lock that was taken.
int32_t k7qThreadLockAcquire(int32_t lock, int32_t timeoutMs) {
    return ExtCall<int32_t>(kExtThread, 12, lock, timeoutMs);
}
// Defaults to 1 as well, which pthread_mutex_unlock passes on as a failure.
int32_t k7qThreadLockRelease(int32_t lock) { return ExtCall<int32_t>(kExtThread, 13, lock); }
// The default for width and height is -1, so an unknown size can be told from a real one. Check
// for it before using the value in a calculation.
int32_t k8qDeviceInfoGetScreenRealWidth() { return ExtCall<int32_t>(kExtDeviceInfo, 0); }
int32_t k8qDeviceInfoGetScreenRealHeight() { return ExtCall<int32_t>(kExtDeviceInfo, 1); }
// The text queries of this extension share one form: the caller owns the buffer and passes its
// length. Their default result is 0, and the wrapper does not touch the buffer, so give it a
// defined content first.
int32_t k8qDeviceInfoGetSdCardPath(char* buffer, int32_t length) {
    return ExtCall<int32_t>(kExtDeviceInfo, 2, buffer, length);
}
// The result type is given as 64 bits here; a narrower type in the ExtCall would cut off the upper
// half.
int64_t k8qDeviceInfoGetDeviceCrc() { return ExtCall<int64_t>(kExtDeviceInfo, 3); }
int32_t k8qDeviceInfoGetDeviceId(char* buffer, int32_t length) {
    return ExtCall<int32_t>(kExtDeviceInfo, 4, buffer, length);
}
int32_t k8qDeviceInfoGetOperatorCode(char* buffer, int32_t length) {
    return ExtCall<int32_t>(kExtDeviceInfo, 5, buffer, length);
}
int32_t k8qDeviceInfoGetPackageName(char* buffer, int32_t length) {
    return ExtCall<int32_t>(kExtDeviceInfo, 6, buffer, length);
}
// The default is 0, so without the extension the device counts as offline.
bool k8qDeviceInfoIsInternetConnected() { return ExtCall<bool>(kExtDeviceInfo, 7); }
int32_t k8qDeviceInfoGetSystemId(char* buffer, int32_t length) {
    return ExtCall<int32_t>(kExtDeviceInfo, 9, buffer, length);
}
int32_t k8qDeviceInfoGetAppDataPath(char* buffer, int32_t length) {
    return ExtCall<int32_t>(kExtDeviceInfo, 10, buffer, length);
}
// Unlike its neighbours this query takes a name ahead of the buffer and its length.
int32_t k8qDeviceInfoGetManifestParam(const char* name, char* buffer, int32_t length) {
    return ExtCall<int32_t>(kExtDeviceInfo, 11, name, buffer, length);
}
// Returns a pointer rather than filling a buffer. Its default is 0, so callers must be ready for
// null.
const char* k8qDeviceInfoGetConnectionInfo() { return ExtCall<const char*>(kExtDeviceInfo, 12); }
// Read and GetSize both default to 0, so a missing store looks the same as an empty one.
int32_t k8qSharedPropertiesRead(char* buffer, int32_t length) {
    return ExtCall<int32_t>(kExtSharedProperties, 0, buffer, length);
}
// Returns nothing, so a caller cannot tell here whether the data was stored.
void k8qSharedPropertiesWrite(const char* buffer, int32_t length) {
    ExtCall<void>(kExtSharedProperties, 1, buffer, length);
}
int32_t k8qSharedPropertiesGetSize() { return ExtCall<int32_t>(kExtSharedProperties, 2); }
// The callback is passed as a plain pointer, so the compiler does not check its signature. The
// default result is 1.
int32_t k7qSMSRegister(int32_t type, const void* function, void* userData) {
    return ExtCall<int32_t>(kExtSMS, 0, type, function, userData);
}
int32_t k7qSMSUnRegister(int32_t type, const void* function) { return ExtCall<int32_t>(kExtSMS, 1, type, function); }
int32_t k7qSMSStart() { return ExtCall<int32_t>(kExtSMS, 3); }
void k7qSMSStop() { ExtCall<void>(kExtSMS, 4); }
// Defaults to -1, which keeps an unknown amount apart from 0 bytes free.
int64_t k8qDeviceInfoGetFreeSpace(int32_t external) { return ExtCall<int64_t>(kExtDeviceInfo, 8, external); }
// Lets callers ask about the extension first, instead of guessing from a default result.
bool k8qDeviceInfoAvailable() { return ExtAvailable(kExtDeviceInfo); }
// Register and unregister name a callback by its type and function. The user data is given only
// here, so it plays no part in the removal.
int32_t k7qDialogRegister(int32_t type, const void* function, void* userData) {
    return ExtCall<int32_t>(kExtDialog, 2, type, function, userData);
}
int32_t k7qDialogUnRegister(int32_t type, const void* function) {
    return ExtCall<int32_t>(kExtDialog, 3, type, function);
}
// This slot defaults to 0 while the two registration slots default to 1, so the results of the
// three cannot be tested alike.
int32_t k7qDialogShow(const DialogRecord* record) { return ExtCall<int32_t>(kExtDialog, 4, record); }
bool k7qFacebookAvailable() { return ExtAvailable(kExtFacebook); }
// The session pointer is the handle for the login, dialog and request calls below. The default is
// null, so check it before passing it on.
void* k7qFacebookSessionNew(const char* appId) { return ExtCall<void*>(kExtFacebook, 2, appId); }
int32_t k7qFacebookSessionDelete(void* session) { return ExtCall<int32_t>(kExtFacebook, 3, session); }
// permissions is an array of text pointers and count is its length; the two must agree.
int32_t k7qFacebookSessionLogin(void* session, const void* callback, void* userData, const char* const* permissions,
                                int32_t count, int32_t mode) {
    return ExtCall<int32_t>(kExtFacebook, 4, session, callback, userData, permissions, count, mode);
}
int32_t k7qFacebookSessionLogout(void* session) { return ExtCall<int32_t>(kExtFacebook, 7, session); }
// The slot has no value row, so its default is 0 and the session counts as logged out.
int32_t k7qFacebookSessionIsLoggedIn(void* session) { return ExtCall<int32_t>(kExtFacebook, 8, session); }
// A dialog is created here, given parameters, shown and then deleted through the wrappers that
// follow. The default is null.
void* k7qFacebookDialogNew(void* session, const char* action) {
    return ExtCall<void*>(kExtFacebook, 10, session, action);
}
int32_t k7qFacebookDialogDelete(void* dialog) { return ExtCall<int32_t>(kExtFacebook, 11, dialog); }
int32_t k7qFacebookDialogAddParam(void* dialog, const char* name, const char* value) {
    return ExtCall<int32_t>(kExtFacebook, 12, dialog, name, value);
}
// The callback is an untyped pointer. Both it and the user data must stay valid for as long as the
// extension may call back.
int32_t k7qFacebookDialogShow(void* dialog, const void* callback, void* userData) {
    return ExtCall<int32_t>(kExtFacebook, 14, dialog, callback, userData);
}
// Defaults to false, and the error code below to 0, so neither one shows that the extension is
// absent.
bool k7qFacebookDialogHasError(void* dialog) { return ExtCall<bool>(kExtFacebook, 15, dialog); }
int32_t k7qFacebookDialogGetErrorCode(void* dialog) { return ExtCall<int32_t>(kExtFacebook, 16, dialog); }
// The error text and the result address both default to null, not to an empty text.
const char* k7qFacebookDialogGetErrorText(void* dialog) { return ExtCall<const char*>(kExtFacebook, 17, dialog); }
const char* k7qFacebookDialogGetResultUrl(void* dialog) { return ExtCall<const char*>(kExtFacebook, 19, dialog); }
// Requests follow the same course as dialogs: create, add parameters, send, read the result,
// delete.
void* k7qFacebookGraphRequestNew(void* session, const char* path, const char* method) {
    return ExtCall<void*>(kExtFacebook, 21, session, path, method);
}
int32_t k7qFacebookRequestDelete(void* request) { return ExtCall<int32_t>(kExtFacebook, 22, request); }
int32_t k7qFacebookRequestAddParam(void* request, const char* name, const char* value) {
    return ExtCall<int32_t>(kExtFacebook, 23, request, name, value);
}
// The default is 1 here and for the delete and parameter calls, whereas the error code of a
// request defaults to 0.
int32_t k7qFacebookRequestSend(void* request, const void* callback, void* userData) {
    return ExtCall<int32_t>(kExtFacebook, 25, request, callback, userData);
}
int32_t k7qFacebookRequestGetErrorCode(void* request) { return ExtCall<int32_t>(kExtFacebook, 27, request); }
const char* k7qFacebookRequestGetErrorText(void* request) {
    return ExtCall<const char*>(kExtFacebook, 28, request);
}
// Null by default, so test the pointer before parsing the response.
const char* k7qFacebookRequestGetResponse(void* request) {
    return ExtCall<const char*>(kExtFacebook, 31, request);
}
bool k7qGooglePlayGamesAvailable() { return ExtAvailable(kExtGooglePlayGames); }
// The default is 1. This is an int32_t, unlike the bool of the sign-out call, so the two are not
// read the same way.
int32_t k7qGooglePlayGamesSignIn(void* userData) { return ExtCall<int32_t>(kExtGooglePlayGames, 0, userData); }
bool k7qGooglePlayGamesSignOut() { return ExtCall<bool>(kExtGooglePlayGames, 1); }
// Returns nothing, so a registration that did not take place goes unnoticed here.
void k7qGooglePlayGamesRegister(int32_t event, const void* callback, void* userData) {
    ExtCall<void>(kExtGooglePlayGames, 2, event, callback, userData);
}
// This one uses slot 4 and its B counterpart slot 11. Their signatures are equal, so mixing up the
// slots would compile and call the wrong function.
void k7qGooglePlayGamesAchievementCommandA(const char* id) { ExtCall<void>(kExtGooglePlayGames, 4, id); }
// The A and B value commands differ only in slot, 5 against 6. The compiler cannot catch an
// exchange of the two.
void k7qGooglePlayGamesAchievementValueCommandA(const char* id, int32_t value) {
    ExtCall<void>(kExtGooglePlayGames, 5, id, value);
}
void k7qGooglePlayGamesAchievementValueCommandB(const char* id, int32_t value) {
    ExtCall<void>(kExtGooglePlayGames, 6, id, value);
}
void k7qGooglePlayGamesSetAchievementPercent(const char* id, int32_t percent) {
    ExtCall<void>(kExtGooglePlayGames, 7, id, percent);
}
bool k7qGooglePlayGamesShowAchievements() { return ExtCall<bool>(kExtGooglePlayGames, 8); }
bool k7qGooglePlayGamesLoadAchievements(const void* callback, void* userData) {
    return ExtCall<bool>(kExtGooglePlayGames, 9, callback, userData);
}
// The score is 32 bits wide here and 64 bits in k7qIOSGameCenterSubmitScore. A score above
// 2147483647 fits only there.
void k7qGooglePlayGamesSubmitScore(const char* tableId, int32_t score) {
    ExtCall<void>(kExtGooglePlayGames, 10, tableId, score);
}
void k7qGooglePlayGamesAchievementCommandB(const char* id) { ExtCall<void>(kExtGooglePlayGames, 11, id); }
// False by default, so without the extension the player counts as signed out.
bool k7qGooglePlayGamesIsSignedIn() { return ExtCall<bool>(kExtGooglePlayGames, 12); }
bool k7qGooglePlayGamesShowLeaderboards() { return ExtCall<bool>(kExtGooglePlayGames, 13); }
// The default is null, so a caller must test the pointer before it uses the id as text.
const char* k7qGooglePlayGamesGetPlayerId() { return ExtCall<const char*>(kExtGooglePlayGames, 14); }
bool k7qIOSGameCenterAvailable() { return ExtAvailable(kExtIOSGameCenter); }
// Goes through ExtLoad, so the first failure shows the error message, unlike a silent load.
bool k7qIOSGameCenterLoad() { return ExtLoad(kExtIOSGameCenter); }
// The default is -1, which keeps a missing answer apart from 0 and 1.
int32_t k7qIOSGameCenterQuery(int32_t what) { return ExtCall<int32_t>(kExtIOSGameCenter, 2, what); }
// The one text slot whose default is not null: ExtDefaultOf puts in the address of kEmptyText.
const char* k7qIOSGameCenterPlayerText(int32_t what) { return ExtCall<const char*>(kExtIOSGameCenter, 3, what); }
int32_t k7qIOSGameCenterLogin(const void* callback, void* userData, int32_t flag) {
    return ExtCall<int32_t>(kExtIOSGameCenter, 4, callback, userData, flag);
}
int32_t k7qIOSGameCenterShowScoreTable(const char* tableId, int32_t timeScope) {
    return ExtCall<int32_t>(kExtIOSGameCenter, 27, tableId, timeScope);
}
// Creates the query that the next four wrappers configure, load and release. The default is null.
void* k7qIOSGameCenterScoreQueryNew(int32_t a, int32_t b) { return ExtCall<void*>(kExtIOSGameCenter, 28, a, b); }
int32_t k7qIOSGameCenterScoreQuerySetInt(void* query, int32_t property, int32_t value) {
    return ExtCall<int32_t>(kExtIOSGameCenter, 30, query, property, value);
}
int32_t k7qIOSGameCenterScoreQuerySetText(void* query, int32_t property, const char* text) {
    return ExtCall<int32_t>(kExtIOSGameCenter, 32, query, property, text);
}
// Takes a callback without user data, so the callback has to find its state by other means.
int32_t k7qIOSGameCenterScoreQueryLoad(void* query, const void* callback) {
    return ExtCall<int32_t>(kExtIOSGameCenter, 33, query, callback);
}
int32_t k7qIOSGameCenterScoreQueryRelease(void* query) { return ExtCall<int32_t>(kExtIOSGameCenter, 34, query); }
int32_t k7qIOSGameCenterSubmitScore(int64_t score, const char* tableId, const void* callback) {
    return ExtCall<int32_t>(kExtIOSGameCenter, 35, score, tableId, callback);
}
int32_t k7qIOSGameCenterShowAchievements() { return ExtCall<int32_t>(kExtIOSGameCenter, 36); }
// Has the same signature as the next wrapper and differs only in slot, 37 against 38, so keep the
// two numbers apart.
int32_t k7qIOSGameCenterLoadAchievementInfo(const void* callback) {
    return ExtCall<int32_t>(kExtIOSGameCenter, 37, callback);
}
int32_t k7qIOSGameCenterLoadAchievements(const void* callback) {
    return ExtCall<int32_t>(kExtIOSGameCenter, 38, callback);
}
int32_t k7qIOSGameCenterShowPanel() { return ExtCall<int32_t>(kExtIOSGameCenter, 39); }
// The percentage is a single byte, so larger numbers wrap on the way in: 300 would arrive as 44.
int32_t k7qIOSGameCenterSubmitAchievement(const char* id, uint8_t percent, const void* callback) {
    return ExtCall<int32_t>(kExtIOSGameCenter, 40, id, percent, callback);
}
bool k8qVkontakteAvailable() { return ExtAvailable(kExtVkontakte); }
// The nine functions of this extension fill slots 0 to 8 in order, and none of them has a default
// value of its own.
void k8qVkontakteInit(const char* appId) { ExtCall<void>(kExtVkontakte, 0, appId); }
// The last three numbers are passed on in the order given. They share one type, so a swap would go
// unnoticed.
void k8qVkontakteAuthorize(const void* loginCallback, int32_t accessMask, int32_t a, int32_t b, int32_t c) {
    ExtCall<void>(kExtVkontakte, 1, loginCallback, accessMask, a, b, c);
}
void k8qVkontakteResumeSession(const void* loginCallback, const char* token) {
    ExtCall<void>(kExtVkontakte, 2, loginCallback, token);
}
void k8qVkontakteLogout() { ExtCall<void>(kExtVkontakte, 3); }
// False by default, so a missing extension reads as logged out.
bool k8qVkontakteIsLoggedIn() { return ExtCall<bool>(kExtVkontakte, 4); }
void k8qVkontakteRequestProfile(const void* profileCallback) {
    ExtCall<void>(kExtVkontakte, 5, profileCallback);
}
// The context goes last here and in the two sending calls, after the text arguments.
void k8qVkontakteRequestUsers(const void* usersCallback, const char* ids, void* context) {
    ExtCall<void>(kExtVkontakte, 6, usersCallback, ids, context);
}
void k8qVkontakteInvite(const void* sendCallback, int32_t friendId, const char* message, void* context) {
    ExtCall<void>(kExtVkontakte, 7, sendCallback, friendId, message, context);
}
void k8qVkontaktePublish(const void* sendCallback, int32_t ownerId, const char* text, const char* link,
                         void* context) {
    ExtCall<void>(kExtVkontakte, 8, sendCallback, ownerId, text, link, context);
}
// The default is 1. The flag is a single byte, so pass 0 or 1 rather than a wider value.
int32_t k7qOSExecRun(const char* text, uint8_t exitFlag) { return ExtCall<int32_t>(kExtOSExec, 0, text, exitFlag); }
bool k7qClipboardAvailable() { return ExtAvailable(kExtClipboard); }
int32_t k7qClipboardSetText(const char* text) { return ExtCall<int32_t>(kExtClipboard, 2, text); }
bool k7qOSExecAvailable() { return ExtAvailable(kExtOSExec); }
bool k8qBKOfferwallUIAvailable() { return ExtAvailable(kExtBKOfferwallUI); }
int32_t k8qBKOfferwallUIRegister(int32_t event, const void* function, void* userData) {
    return ExtCall<int32_t>(kExtBKOfferwallUI, 0, event, function, userData);
}
// Slot 1 of this extension has no row in kExtDefaults at all, so ExtDefaultOf reaches its final
// return and gives 0.
int32_t k8qBKOfferwallUIShow(const char* text) { return ExtCall<int32_t>(kExtBKOfferwallUI, 1, text); }
// The returned number is the view that the other calls take. The default is 0, while those calls
// default to 1.
int32_t k7qWebViewCreate(int32_t modal) { return ExtCall<int32_t>(kExtWebView, 2, modal); }
int32_t k7qWebViewNavigate(int32_t view, const char* url) { return ExtCall<int32_t>(kExtWebView, 3, view, url); }
int32_t k7qWebViewDestroy(int32_t view) { return ExtCall<int32_t>(kExtWebView, 6, view); }
// The view comes last in the two registration calls but first in the others. All of these are easy
// to mix up, since type and view are both int32_t.
int32_t k7qWebViewRegister(int32_t type, const void* function, void* userData, int32_t view) {
    return ExtCall<int32_t>(kExtWebView, 7, type, function, userData, view);
}
int32_t k7qWebViewUnRegister(int32_t type, const void* function, int32_t view) {
    return ExtCall<int32_t>(kExtWebView, 8, type, function, view);
}
int32_t k7qWebViewHide(int32_t view) { return ExtCall<int32_t>(kExtWebView, 9, view); }
// Position comes before size, and the sixth number is passed through unchanged.
int32_t k7qWebViewShow(int32_t view, int32_t x, int32_t y, int32_t width, int32_t height, int32_t spare) {
    return ExtCall<int32_t>(kExtWebView, 10, view, x, y, width, height, spare);
}
int32_t k7qWebViewSendJavaScript(int32_t view, const char* script) {
    return ExtCall<int32_t>(kExtWebView, 12, view, script);
}
bool k7qOSReadStringAvailable() { return ExtAvailable(kExtOSReadString); }
// Returns the text directly, null by default. The input box further down belongs to another
// extension and takes a callback instead.
const char* k7qOSReadStringPrompt(const char* title, const char* text, uint32_t flags) {
    return ExtCall<const char*>(kExtOSReadString, 3, title, text, flags);
}
// Belongs to kExtReadString, not to the kExtOSReadString of the prompt above, so each needs its
// own availability check.
int32_t k8qReadStringGetError() { return ExtCall<int32_t>(kExtReadString, 1); }
int32_t k8qReadStringShowInputBox(const char* title, const char* text, uint32_t flags, const void* callback,
                                  void* userData) {
    return ExtCall<int32_t>(kExtReadString, 2, title, text, flags, callback, userData);
}
bool k8qPlatformUtilsAvailable() { return ExtAvailable(kExtPlatformUtils); }
// Without a value row the default is 0, so a 0 from here may also mean that the extension is
// absent.
int32_t k8qPlatformUtilsOpenUrl(const char* url) { return ExtCall<int32_t>(kExtPlatformUtils, 0, url); }
bool k8qAndroidActivityAvailable() { return ExtAvailable(kExtAndroidActivity); }
int32_t k8qAndroidActivityGetReferrer(char* buffer, int32_t length) {
    return ExtCall<int32_t>(kExtAndroidActivity, 0, buffer, length);
}
// The four wrappers of this extension return nothing, so calls that had no effect go unnoticed by
// the caller.
void k8qGAnalyticsStartTracker(const char* trackingId, int32_t number) {
    ExtCall<void>(kExtGAnalytics, 2, trackingId, number);
}
void k8qGAnalyticsStopTracker() { ExtCall<void>(kExtGAnalytics, 3); }
void k8qGAnalyticsDispatch() { ExtCall<void>(kExtGAnalytics, 4); }
void k8qGAnalyticsTrackView(const char* view) { ExtCall<void>(kExtGAnalytics, 7, view); }
bool k8qFacebookAppEventsAvailable() { return ExtAvailable(kExtFacebookAppEvents); }
void k8qFacebookAppEventsStart(const char* appId) { ExtCall<void>(kExtFacebookAppEvents, 0, appId); }
void k8qFacebookAppEventsActivateApp() { ExtCall<void>(kExtFacebookAppEvents, 1); }
void k8qFacebookAppEventsDeactivateApp() { ExtCall<void>(kExtFacebookAppEvents, 2); }
// Slot 3 has a row in kExtDefaults but no wrapper here, so the numbers step from 2 to 4.
void k8qFacebookAppEventsFlush() { ExtCall<void>(kExtFacebookAppEvents, 4); }
// The amount is passed by address and has to stay alive for the call. count must match the number
// of entries in pairs.
void k8qFacebookAppEventsLogPurchase(const double* amount, const char* currency, int32_t count,
                                     const FacebookAppEventsParam* pairs) {
    ExtCall<void>(kExtFacebookAppEvents, 5, amount, currency, count, pairs);
}
void k8qFacebookAppEventsLogEvent(const char* name, int32_t count, const FacebookAppEventsParam* pairs) {
    ExtCall<void>(kExtFacebookAppEvents, 6, name, count, pairs);
}
// Uses ExtLoad, so a failure is reported once. Call it before the first Flurry event.
bool FlurryLoad() { return ExtLoad(kExtFlurry); }
void FlurryStart(const char* apiKey) { ExtCall<void>(kExtFlurry, 0, apiKey); }
void FlurryEnd() { ExtCall<void>(kExtFlurry, 1); }
void FlurryLogEvent(const char* name) { ExtCall<void>(kExtFlurry, 2, name); }
// The parameters form a single text without a count, unlike the array taken by
// k8qFacebookAppEventsLogEvent.
void FlurryLogEventWithParams(const char* name, const char* pairs) { ExtCall<void>(kExtFlurry, 4, name, pairs); }
void FlurrySetUserId(const char* id) { ExtCall<void>(kExtFlurry, 8, id); }
int32_t k7qWindowRegister(int32_t event, const void* function, void* userData) {
    return ExtCall<int32_t>(kExtWindow, 2, event, function, userData);
}
// Both arguments are addresses, so the caller provides the memory for the modes and for the count.
// The default result is 1.
int32_t k7qWindowGetDisplayModes(WindowDisplayMode* modes, int32_t* count) {
    return ExtCall<int32_t>(kExtWindow, 6, modes, count);
}
int32_t k7qWindowSetFullscreen(const WindowDisplayMode* mode) { return ExtCall<int32_t>(kExtWindow, 8, mode); }
int32_t k7qWindowSetSize(int32_t width, int32_t height) { return ExtCall<int32_t>(kExtWindow, 9, width, height); }
bool dpiExtAvailable() { return ExtAvailable(kExtDpi); }
// The default is 0, so a caller that divides by the result has to check it first.
int32_t dpiExtGetDPI() { return ExtCall<int32_t>(kExtDpi, 0); }

}  // namespace zu
