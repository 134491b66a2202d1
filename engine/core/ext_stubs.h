// Stub blocks of the platform extensions that the module calls by name: a table that the
// launcher's registry fills on first use, and fixed defaults while the extension is missing.
#pragma once

#include <cstdint>
#include <type_traits>

namespace zu {

enum ExtId : int {
    kExtDialog, kExtFacebook, kExtGooglePlayGames, kExtIOSGameCenter, kExtWebView,
    kExtAndroidActivity, kExtDeviceInfo, kExtFacebookAppEvents, kExtGAnalytics, kExtBKOfferwallUI,
    kExtPlatformUtils, kExtReadString, kExtSharedProperties, kExtVkontakte, kExtOSReadString,
    kExtOSExec, kExtWindow, kExtClipboard, kExtTest, kExtThread, kExtSMS, kExtFlurry, kExtDpi, kExtCount
};

struct ExtInfo {
    const char* name;
    const char* loadError;  // the text reported once by a failed loud load
    uint32_t slots;
    bool silentCheck;
};
extern const ExtInfo kExtInfo[kExtCount];

// A forwarded slot's answer while its extension is missing; hasResult false: no result.
struct ExtDefault {
    ExtId ext;
    uint8_t slot;
    bool hasResult;
    intptr_t value;  // -1, 0, 1, or the address of an empty text
};
// One row per forwarded slot.
extern const ExtDefault kExtDefaults[];
extern const uint32_t kExtDefaultCount;
intptr_t ExtDefaultOf(ExtId ext, int slot);

bool ExtLoad(ExtId ext);          // loud
bool ExtLoadSilently(ExtId ext);  // silent
inline bool ExtAvailable(ExtId ext) { return ExtLoadSilently(ext); }
void* ExtSlot(ExtId ext, int slot);
// Clears every block (tests; a new binding).
void ExtStubsReset();

// The forwarder of slot `slot`: the slot's own answer when the extension loads, else its
// fixed default.
template <typename R, typename... A>
R ExtCall(ExtId ext, int slot, A... args) {
    if (ExtLoad(ext)) {
        if (void* f = ExtSlot(ext, slot)) return reinterpret_cast<R (*)(A...)>(f)(args...);
    }
    if constexpr (!std::is_void_v<R>) return (R)(ExtDefaultOf(ext, slot));
}

// Named forwarders that the module uses.
int32_t k7qThreadGetCurrent();
int32_t k7qThreadLockCreate();
int32_t k7qThreadLockDestroy(int32_t lock);
int32_t k7qThreadLockAcquire(int32_t lock, int32_t timeoutMs);
int32_t k7qThreadLockRelease(int32_t lock);
int32_t k8qDeviceInfoGetScreenRealWidth();
int32_t k8qDeviceInfoGetScreenRealHeight();
// Text getters: the length the text needs with its NUL (0 or less: none); with a buffer
// they fill at most length bytes.
int32_t k8qDeviceInfoGetSdCardPath(char* buffer, int32_t length);
int64_t k8qDeviceInfoGetDeviceCrc();
int32_t k8qDeviceInfoGetDeviceId(char* buffer, int32_t length);
int32_t k8qDeviceInfoGetOperatorCode(char* buffer, int32_t length);
int32_t k8qDeviceInfoGetPackageName(char* buffer, int32_t length);
bool k8qDeviceInfoIsInternetConnected();
int32_t k8qDeviceInfoGetSystemId(char* buffer, int32_t length);
int32_t k8qDeviceInfoGetAppDataPath(char* buffer, int32_t length);
int32_t k8qDeviceInfoGetManifestParam(const char* name, char* buffer, int32_t length);
const char* k8qDeviceInfoGetConnectionInfo();
int64_t k8qDeviceInfoGetFreeSpace(int32_t external);
bool k8qDeviceInfoAvailable();
int32_t k8qSharedPropertiesRead(char* buffer, int32_t length);
void k8qSharedPropertiesWrite(const char* buffer, int32_t length);
int32_t k8qSharedPropertiesGetSize();
// The install referrer (not delivered here): a silent availability check, and the
// referrer's length in bytes with its NUL, copied when the buffer holds it (0 when missing).
bool k8qAndroidActivityAvailable();
int32_t k8qAndroidActivityGetReferrer(char* buffer, int32_t length);
// The analytics extension: the tracker started with an id and the number 5, views, the
// dispatch of pending hits and the tracker's stop; no results are used.
void k8qGAnalyticsStartTracker(const char* trackingId, int32_t number);
void k8qGAnalyticsStopTracker();
void k8qGAnalyticsDispatch();
void k8qGAnalyticsTrackView(const char* view);
// Facebook's app events (not delivered here): pairs of NUL-terminated UTF-8 texts, either
// pointer null. Missing, every call does nothing.
struct FacebookAppEventsParam {
    const char* name;
    const char* value;
};
bool k8qFacebookAppEventsAvailable();
void k8qFacebookAppEventsStart(const char* appId);
void k8qFacebookAppEventsActivateApp();
void k8qFacebookAppEventsDeactivateApp();
void k8qFacebookAppEventsFlush();
void k8qFacebookAppEventsLogPurchase(const double* amount, const char* currency, int32_t count,
                                     const FacebookAppEventsParam* pairs);
void k8qFacebookAppEventsLogEvent(const char* name, int32_t count, const FacebookAppEventsParam* pairs);
// The Flurry analytics extension (not delivered here): loud load, then forwarders without
// results. Keys and user ids are 8-bit texts, event names and pair texts UTF-8.
bool FlurryLoad();
void FlurryStart(const char* apiKey);
void FlurryEnd();
void FlurryLogEvent(const char* name);
void FlurryLogEventWithParams(const char* name, const char* pairs);
void FlurrySetUserId(const char* id);
// The desktop window: records of 20 bytes, as the launcher's extension lists them.
struct WindowDisplayMode {
    int32_t width, height, bitsPerPixel, refreshHz, reserved;
};
int32_t k7qWindowRegister(int32_t event, const void* function, void* userData);
int32_t k7qWindowGetDisplayModes(WindowDisplayMode* modes, int32_t* count);
int32_t k7qWindowSetFullscreen(const WindowDisplayMode* mode);
int32_t k7qWindowSetSize(int32_t width, int32_t height);
// The screen's dots per inch; 0 while the extension is missing.
bool dpiExtAvailable();
int32_t dpiExtGetDPI();
// The dialog extension (not delivered here): a result callback (dialog id, button index)
// and the show operation with one record per dialog.
struct DialogRecord {
    const char* message;  // NUL-terminated UTF-8
    const char* title;
    const char* buttons[3];
    int32_t buttonCount;
    int32_t dialogId;
};
int32_t k7qDialogRegister(int32_t type, const void* function, void* userData);
int32_t k7qDialogUnRegister(int32_t type, const void* function);
int32_t k7qDialogShow(const DialogRecord* record);
// The SMS extension (not delivered here): register (0 on success) and unregister a receive
// function for a message type, and the calls after registering and before unregistering.
int32_t k7qSMSRegister(int32_t type, const void* function, void* userData);
int32_t k7qSMSUnRegister(int32_t type, const void* function);
int32_t k7qSMSStart();
void k7qSMSStop();
// Facebook (not delivered here): sessions, graph requests and dialogs are opaque handles;
// callbacks are (handle, pointer to the int result, user data). Missing, the session is
// null and every start is refused with 1.
bool k7qFacebookAvailable();
void* k7qFacebookSessionNew(const char* appId);
int32_t k7qFacebookSessionDelete(void* session);
int32_t k7qFacebookSessionLogin(void* session, const void* callback, void* userData, const char* const* permissions,
                                int32_t count, int32_t mode);
int32_t k7qFacebookSessionLogout(void* session);
int32_t k7qFacebookSessionIsLoggedIn(void* session);
void* k7qFacebookDialogNew(void* session, const char* action);
int32_t k7qFacebookDialogDelete(void* dialog);
int32_t k7qFacebookDialogAddParam(void* dialog, const char* name, const char* value);
int32_t k7qFacebookDialogShow(void* dialog, const void* callback, void* userData);
bool k7qFacebookDialogHasError(void* dialog);
int32_t k7qFacebookDialogGetErrorCode(void* dialog);
const char* k7qFacebookDialogGetErrorText(void* dialog);
const char* k7qFacebookDialogGetResultUrl(void* dialog);
void* k7qFacebookGraphRequestNew(void* session, const char* path, const char* method);
int32_t k7qFacebookRequestDelete(void* request);
int32_t k7qFacebookRequestAddParam(void* request, const char* name, const char* value);
int32_t k7qFacebookRequestSend(void* request, const void* callback, void* userData);
int32_t k7qFacebookRequestGetErrorCode(void* request);
const char* k7qFacebookRequestGetErrorText(void* request);
const char* k7qFacebookRequestGetResponse(void* request);
// Google Play Games (not delivered here). The sign-in event goes to the callback registered
// for event 0: int32_t (const GooglePlayGamesEvent*, user data). Achievements arrive once as
// (JSON text or null, user data). Missing, nothing is ever called back.
struct GooglePlayGamesEvent {
    int32_t status;
    const char* message;  // UTF-8
};
bool k7qGooglePlayGamesAvailable();
int32_t k7qGooglePlayGamesSignIn(void* userData);
bool k7qGooglePlayGamesSignOut();
void k7qGooglePlayGamesRegister(int32_t event, const void* callback, void* userData);
void k7qGooglePlayGamesAchievementCommandA(const char* id);
void k7qGooglePlayGamesAchievementValueCommandA(const char* id, int32_t value);
void k7qGooglePlayGamesAchievementValueCommandB(const char* id, int32_t value);
void k7qGooglePlayGamesSetAchievementPercent(const char* id, int32_t percent);
bool k7qGooglePlayGamesShowAchievements();
bool k7qGooglePlayGamesLoadAchievements(const void* callback, void* userData);
void k7qGooglePlayGamesSubmitScore(const char* tableId, int32_t score);
void k7qGooglePlayGamesAchievementCommandB(const char* id);
bool k7qGooglePlayGamesIsSignedIn();
bool k7qGooglePlayGamesShowLeaderboards();
const char* k7qGooglePlayGamesGetPlayerId();
bool k7qIOSGameCenterAvailable();
// k7qIOSGameCenter: callbacks get (reply record, user data); texts are UTF-8.
bool k7qIOSGameCenterLoad();
int32_t k7qIOSGameCenterQuery(int32_t what);
const char* k7qIOSGameCenterPlayerText(int32_t what);
int32_t k7qIOSGameCenterLogin(const void* callback, void* userData, int32_t flag);
int32_t k7qIOSGameCenterShowScoreTable(const char* tableId, int32_t timeScope);
void* k7qIOSGameCenterScoreQueryNew(int32_t a, int32_t b);
int32_t k7qIOSGameCenterScoreQuerySetInt(void* query, int32_t property, int32_t value);
int32_t k7qIOSGameCenterScoreQuerySetText(void* query, int32_t property, const char* text);
int32_t k7qIOSGameCenterScoreQueryLoad(void* query, const void* callback);
int32_t k7qIOSGameCenterScoreQueryRelease(void* query);
int32_t k7qIOSGameCenterSubmitScore(int64_t score, const char* tableId, const void* callback);
int32_t k7qIOSGameCenterShowAchievements();
int32_t k7qIOSGameCenterLoadAchievementInfo(const void* callback);
int32_t k7qIOSGameCenterLoadAchievements(const void* callback);
int32_t k7qIOSGameCenterShowPanel();
int32_t k7qIOSGameCenterSubmitAchievement(const char* id, uint8_t percent, const void* callback);
bool k8qVkontakteAvailable();
// k8qVkontakte: texts are UTF-8; the callbacks are (token or null), (JSON text or null,
// context), (int flag, context).
void k8qVkontakteInit(const char* appId);
void k8qVkontakteAuthorize(const void* loginCallback, int32_t accessMask, int32_t a, int32_t b, int32_t c);
void k8qVkontakteResumeSession(const void* loginCallback, const char* token);
void k8qVkontakteLogout();
bool k8qVkontakteIsLoggedIn();
void k8qVkontakteRequestProfile(const void* profileCallback);
void k8qVkontakteRequestUsers(const void* usersCallback, const char* ids, void* context);
void k8qVkontakteInvite(const void* sendCallback, int32_t friendId, const char* message, void* context);
void k8qVkontaktePublish(const void* sendCallback, int32_t ownerId, const char* text, const char* link,
                         void* context);
// The OS-execution extension: 0 when the system took the command line or link; 1 when the
// extension is missing.
int32_t k7qOSExecRun(const char* text, uint8_t exitFlag);
// The clipboard (slot 2 sets a NUL-terminated UTF-8 text; 1 when missing), the OS-execution
// extension's silent presence check, and the offer wall (not delivered here): register a
// callback for an event (1 when missing) and show with a text (1 when shown, 0 when missing).
bool k7qClipboardAvailable();
int32_t k7qClipboardSetText(const char* text);
bool k7qOSExecAvailable();
bool k8qBKOfferwallUIAvailable();
int32_t k8qBKOfferwallUIRegister(int32_t event, const void* function, void* userData);
int32_t k8qBKOfferwallUIShow(const char* text);
// The text-entry extension: the last start's error, and the start of an input box (0 when
// it opened; the callback then gets the text, or null, and the user data).
int32_t k8qReadStringGetError();
int32_t k8qReadStringShowInputBox(const char* title, const char* text, uint32_t flags, const void* callback,
                                  void* userData);
// The web view (not delivered here): a view made modal or not (0 when missing), callbacks
// registered per type (3 a navigation asked for, with the URL as NUL-terminated UTF-8; 1 the
// page finished loading), and the view's operations (1 when missing).
int32_t k7qWebViewCreate(int32_t modal);
int32_t k7qWebViewNavigate(int32_t view, const char* url);
int32_t k7qWebViewDestroy(int32_t view);
int32_t k7qWebViewRegister(int32_t type, const void* function, void* userData, int32_t view);
int32_t k7qWebViewUnRegister(int32_t type, const void* function, int32_t view);
int32_t k7qWebViewHide(int32_t view);
int32_t k7qWebViewShow(int32_t view, int32_t x, int32_t y, int32_t width, int32_t height, int32_t spare);
int32_t k7qWebViewSendJavaScript(int32_t view, const char* script);
// The OS text prompt: a silent presence check, and the prompt, which answers the entered
// NUL-terminated UTF-8 text (owned by the extension) or null when cancelled or missing.
bool k7qOSReadStringAvailable();
const char* k7qOSReadStringPrompt(const char* title, const char* text, uint32_t flags);
// The platform-utilities extension (not delivered here): a silent availability check, and
// the open-URL call (1 when handed on).
bool k8qPlatformUtilsAvailable();
int32_t k8qPlatformUtilsOpenUrl(const char* url);

}  // namespace zu
