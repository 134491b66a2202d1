/*
 * Connects the SDK's profile callbacks to the game. The factory set by installGameProfile makes
 * each profile a Profile, and onStarted puts it in g_current, where it stays until another one
 * starts or releaseCurrentProfile clears it. Saving reads the settings file afresh and writes it
 * behind four numbers; loading reads those numbers first and then the blocks they announce. The
 * results of the asynchronous operations go through showResult, which shows the success text for
 * code 0 and a failure text for any other code.
 */
#include "game/shell/profile/profile.h"

#include <string>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "game/clan/world/zone_model.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/settings/user_path.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/cache_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

using dlang::DObjectPtr;
using dlang::DString;
using dlang::DStringPtr;

// The device kind whose player expects the game to end when its data did not load.
constexpr int32_t kEndWithoutDataOsId = 18;

ProfilePtr g_current;

// A null text becomes the word "null", so callers can join names and messages without checking
// them. The string takes its length from the byte array and needs no closing zero.
std::string utf8(const DString* text) {
    if (!text) return "null";
    const dlang::DbyteArrayPtr bytes = text->getBytesUTF8(false);
    return std::string(reinterpret_cast<const char*>(bytes->data()), size_t(bytes->length()));
}

// What a failure text names after the code.
enum class FailureDetail { kSetting, kMessage, kSettingWhenGiven };

// For code 5 and message "abc", kMessage gives "Failed! Error 5: abc", while the other two use
// "abc" as a property name and print that property's value. For a null message kSetting and
// kMessage both end in ": null", and kSettingWhenGiven stops after the code.
std::string failureText(int32_t code, const DStringPtr& message, FailureDetail detail) {
    std::string text = "Failed! Error " + std::to_string(code);
    if (detail == FailureDetail::kMessage) return text + ": " + utf8(message.raw());
    if (!message) return detail == FailureDetail::kSettingWhenGiven ? text : text + ": null";
    return text + ": " + utf8(bksdk::BKLib::getProperty(message).raw());
}

// The outcome in the SDK's simple message box, titled with the listener's name.
void showResult(const char* listener, int32_t code, const DStringPtr& message, const std::string& success,
                FailureDetail detail = FailureDetail::kSetting) {
    // A code other than 0 drops the success text, so callers may pass one they have only begun to
    // build.
    const std::string text = code == 0 ? success : failureText(code, message, detail);
    const bksdk::gui::GUIPtr gui = bksdk::BKLib::getGUI();
    if (!gui) dlang::throwNullPointerException("GUI");
    gui->showMessage(DString::fromUTF8(listener), DString::fromUTF8(text.c_str()), false,
                     bksdk::gui::MessageBoxDelegate(), 0);
}

constexpr const char* kCompleted = "Completed!";

std::string resultIs(bool value) { return std::string("Completed! Result is ") + (value ? "true" : "false"); }

// Reads a block the sizes announce; a size below 0 or past the bytes left is refused as the
// end of the data, which the SDK's loader handles, instead of being allocated.
dlang::DbyteArrayPtr readBlock(const bksdk::DataInputStreamExPtr& in, int32_t size) {
    // With 40 bytes left a size of 41 is refused and 40 is still read, since a block may be the
    // last thing in the data.
    if (size < 0 || size > in->available()) dlang::throwException(dlang::DEOFException);
    dlang::DbyteArrayPtr block(new dlang::DbyteArray(size));
    in->readFully(block);
    return block;
}

// The whole settings file, or null when it cannot be read whole.
dlang::DbyteArrayPtr readSettingsFile() {
    const std::string path = getUserPath() + "UserDefaults.ini";
    zu::FILE* file = zu::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    dlang::DbyteArrayPtr bytes;
    // Stays -1 when the seek fails, which matches neither branch below, so the answer is null.
    long size = -1;
    if (zu::fseek(file, 0, 2) == 0) size = zu::ftell(file);
    // The upper bound keeps the cast to the array's int32_t length from cutting the size.
    if (size > 0 && size <= INT32_MAX) {
        zu::rewind(file);
        bytes = new dlang::DbyteArray(int32_t(size));
        // A short read drops the whole array, so that a partly read file is never stored as the
        // settings.
        if (zu::fread(bytes->data(), 1, size_t(size), file) != size_t(size)) bytes = nullptr;
    } else if (size == 0) {
        // An empty file gives an empty array, not null; writeGameData writes size 0 for both.
        bytes = new dlang::DbyteArray(0);
    }
    zu::fclose(file);
    return bytes;
}

}  // namespace

// The block read last goes first, the reverse of readGameData.
Profile::~Profile() {
    block3 = nullptr;
    block2 = nullptr;
    settingsBlock = nullptr;
}

void Profile::onStarted() { g_current = this; }

// Stores the file as it is on disk now, not the settingsBlock of an earlier load. A file of 300
// bytes gives four numbers of 4 bytes and then the 300 bytes, 316 in all; a file that cannot be
// read gives the four numbers alone, all 0.
void Profile::writeGameData(const bksdk::DataOutputStreamExPtr& out) {
    const dlang::DbyteArrayPtr settings = readSettingsFile();
    settingsSize = settings ? settings->length() : 0;
    out->writeInt(settingsSize);
    // Block 2, block 3 and the year count, in the order readGameData expects; with block 2 at 0 it
    // stops after the settings.
    out->writeInt(0);
    out->writeInt(0);
    out->writeInt(0);
    if (settingsSize != 0) out->write(settings, 0, settingsSize);
}

// The first size of 0 ends the reading, whatever the later numbers say: 0, 50, 0, 3 reads no block
// at all. The block fields that were not reached stay as they were.
void Profile::readGameData(const bksdk::DataInputStreamExPtr& in, int32_t) {
    settingsSize = in->readInt();
    block2Size = in->readInt();
    block3Size = in->readInt();
    yearCount = in->readInt();
    if (settingsSize == 0) return;
    settingsBlock = readBlock(in, settingsSize);
    if (block2Size == 0) return;
    block2 = readBlock(in, block2Size);
    if (block3Size == 0) return;
    block3 = readBlock(in, block3Size);
    if (yearCount <= 0) return;
    // Dividing the bytes left avoids the overflow that yearCount * 4 could have. With 10 bytes
    // left, 2 values pass and 3 are refused.
    if (yearCount > in->available() / 4) dlang::throwException(dlang::DEOFException);
    // The values go to the trace only; the profile keeps just their count.
    for (int32_t i = 0; i < yearCount; ++i) zu::trace("Size year = %d\n", int(in->readInt()));
}

void Profile::onCacheLoaded(int32_t loaded) {
    zu::trace("Profile::onCacheLoaded %d\n", loaded != 0 ? 1 : 0);
    if (loaded == 0) {
        if (zu::api::k7qDeviceGetInt(K7Q_DEVICE_OS_ID) == kEndWithoutDataOsId) zu::api::k7qDeviceExit(0);
        return;
    }
    // The data root comes before the flag, so that a load started by loadPending finds the new
    // folder. A null folder name throws here, and then no load is flagged.
    takeCacheDataRoot();
    if (RootController* root = RootController::current()) root->loadPending = true;
}

void takeCacheDataRoot() {
    const DStringPtr path = bksdk::CacheManager::getCacheDir();
    if (!path) dlang::throwNullPointerException("DObject");
    if (path->length() > 0) downloadedDataRoot = utf8(path.raw());
}

void Profile::onSubmitAdDataResult(const DObjectPtr&, int32_t code, const DStringPtr& message) {
    showResult("onSubmitAdDataResult", code, message, kCompleted);
}

void Profile::onSubmitServerScoresResult(const dlang::DintArrayPtr& positions, const DObjectPtr&, int32_t code,
                                         const DStringPtr& message) {
    std::string text = "Completed! Scores positions positions: ";
    // The array is looked at only on success: after a failure it may be null, and showResult
    // ignores the text anyway. The other results that carry an array follow the same rule.
    if (code == 0) {
        if (!positions) dlang::throwNullPointerException();
        // Every number is followed by a comma and a space, the last one too: 3 and 7 give "3, 7,
        // ".
        for (int i = 0; i < positions->length(); ++i) text += std::to_string(positions->data()[i]) + ", ";
    }
    showResult("onSubmitServerScoresResult", code, message, text);
}

void Profile::onGetServerScoresResult(const bksdk::HighscoreItemArray& scores, const DObjectPtr&, int32_t code,
                                      const DStringPtr& message) {
    std::string text = "Completed! Server scores: ";
    if (code == 0) {
        if (!scores) dlang::throwNullPointerException("DObjectArray");
        for (int i = 0; i < scores->length(); ++i) {
            const bksdk::HighscoreItem* item = scores->elementAt(i);
            // A null item throws, while a null name or display text inside an item is shown as
            // "null".
            if (!item) dlang::throwNullPointerException("HighscoreItem");
            text += "name = " + utf8(item->name.raw()) + ", displayText = " + utf8(item->displayText.raw()) +
                    ", score = " + std::to_string(item->score) + ", rank = " + std::to_string(item->rank) + "; ";
        }
    }
    showResult("onGetServerScoresResult", code, message, text);
}

void Profile::onRefreshResult(const DObjectPtr&, int32_t code, const DStringPtr& message) {
    showResult("onRefreshResult", code, message, kCompleted);
}

void Profile::onSyncAchievementsResult(const dlang::DbyteArrayPtr& values, const DObjectPtr&, int32_t code,
                                       const DStringPtr& message) {
    std::string text = "Completed! Achievements: ";
    if (code == 0) {
        if (!values) dlang::throwNullPointerException();
        for (int i = 0; i < values->length(); ++i) text += std::to_string(int(values->data()[i])) + ", ";
    }
    // Unlike the other results, a failure here shows the message itself, with no property lookup.
    showResult("onSyncAchievementsResult", code, message, text, FailureDetail::kMessage);
}

void Profile::onIsServerSaveExistsResult(bool exists, const DObjectPtr&, int32_t code, const DStringPtr& message) {
    // The answer in exists is shown only with code 0; otherwise the failure text takes its place.
    showResult("onIsServerSaveExistsResult", code, message, resultIs(exists));
}

void Profile::onSaveToServerResult(const DObjectPtr&, int32_t code, const DStringPtr& message) {
    showResult("onSaveToServerResult", code, message, kCompleted);
}

void Profile::onLoadFromServerResult(bool loaded, const DObjectPtr&, int32_t code, const DStringPtr& message) {
    showResult("onLoadFromServerResult", code, message, resultIs(loaded));
}

void Profile::onDeleteServerSaveResult(const DObjectPtr&, int32_t code, const DStringPtr& message) {
    showResult("onDeleteServerSaveResult", code, message, kCompleted);
}

void Profile::onGetServerTimeResult(int64_t time, const DObjectPtr&, int32_t code, const DStringPtr& message) {
    // Shows the low 32 bits as a signed number: 4294967301 appears as 5.
    const std::string text = "getServerTime success!\ntimestamp: " + std::to_string(int32_t(uint32_t(time)));
    showResult("onGetServerTimeResult", code, message, text, FailureDetail::kSettingWhenGiven);
}

void Profile::onSyncToServerResult(const DObjectPtr&, int32_t code, const DStringPtr& message) {
    showResult("onSyncToServerResult", code, message, kCompleted);
}

void Profile::onListContentResult(const dlang::DStringArrayPtr& texts, const DObjectPtr&, int32_t code,
                                  const DStringPtr& message) {
    std::string text = "Completed! List content: ";
    if (code == 0) {
        if (!texts) dlang::throwNullPointerException("DObjectArray");
        // A null entry does not stop the list; utf8 turns it into "null".
        for (int i = 0; i < texts->length(); ++i) text += utf8(texts->elementAt(i)) + ", ";
    }
    showResult("onListContentResult", code, message, text);
}

void Profile::onDownloadContentResult(const dlang::DbyteArrayPtr&, const DObjectPtr&, int32_t code,
                                      const DStringPtr& message) {
    zu::trace("*Profile::onDownloadContentResult = %d\n", int(code));
    showResult("onDownloadContentResult", code, message, kCompleted);
}

void Profile::onUploadContentResult(const DObjectPtr&, int32_t code, const DStringPtr& message) {
    showResult("onUploadContentResult", code, message, kCompleted);
}

void Profile::onOpenContentResult(const DObjectPtr&, int32_t code, const DStringPtr& message) {
    showResult("onOpenContentResult", code, message, kCompleted);
}

void Profile::onPasswordRecoveryResult(const DObjectPtr&, int32_t code, const DStringPtr& message) {
    showResult("onPasswordRecoveryResult", code, message, kCompleted);
}

void Profile::onContentDownloaded(const dlang::DbyteArrayPtr&, const DObjectPtr&, int32_t code,
                                  const DStringPtr& message) {
    // The box below has the same title as the one from onDownloadContentResult; only this trace
    // line, without "*Profile::", tells the two apart.
    zu::trace("onDownloadContentResult = %d\n", int(code));
    showResult("onDownloadContentResult", code, message, kCompleted);
}

bksdk::QCProfilePtr Profile::newInstance() { return createProfile(); }

bksdk::QCProfilePtr createProfile() { return bksdk::QCProfilePtr(new Profile); }

void installGameProfile() { bksdk::ProfileManager::setProfileFactory(&createProfile); }

ProfilePtr currentProfile() { return g_current; }

// After this currentProfile() answers null until the next onStarted.
void releaseCurrentProfile() { g_current = nullptr; }

}  // namespace wymr
