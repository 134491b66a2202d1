/*
 * Passes calls on to the k7qGooglePlayGames extension and turns its two asynchronous answers, the
 * sign-in event and the achievement JSON, into delegate reports. The extension is given a
 * back-end's serial instead of its pointer, and callbacks look the serial up in GpgLive, so an
 * answer for a destroyed back-end is dropped. Sign-in keeps its delegate in the back-end and its
 * busy flag in the process, while each achievement load carries a heap request of its own.
 */
#include "sdk/socialnetwork/backends/gpg/sn_google_play_games.h"

#include <cstring>

#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "engine/core/util/trace.h"

namespace socialnetworks {

using qmt::util::DHashtablePtr;
using GpgLive = LiveBackends<SNGooglePlayGames_platform>;

namespace {

bool g_signInBusy = false;

// The extension's sign-in status -> the back-end's.
constexpr struct {
    int32_t extension;
    int32_t status;
} kSignInStatuses[] = {{1, 0}, {0, 3}, {2, 1}, {3, 2}};
// Stands for extension statuses outside the table, and for a signed-in player whose id cannot be
// read.
constexpr int32_t kOtherSignInStatus = 1;

// Extension status 1 gives 0 and 0 gives 3, while -1, which is not in the table, gives 1.
int32_t signInStatusOf(int32_t extension) {
    for (const auto& row : kSignInStatuses)
        if (row.extension == extension) return row.status;
    return kOtherSignInStatus;
}

// One item of the achievement array: its members but "id" into the table; the id, or null
// for an item without one.
lang::DStringPtr readAchievement(const cJSON* item, const DHashtablePtr& members) {
    // The id may stand anywhere among the members, so the whole list is walked; if it occurs
    // twice, the last one counts.
    lang::DStringPtr id;
    for (const cJSON* m = item->child; m; m = m->next) {
        if (!m->string) continue;
        const lang::DStringPtr text = jsonMemberText(m);
        if (std::strcmp(m->string, "id") == 0) {
            id = text;
            continue;
        }
        members->put(lang::DObjectPtr(jsonName(m)), lang::DObjectPtr(text));
    }
    return id;
}

}  // namespace

// User data of one achievement load. Once the load has started, onAchievements takes it back and
// frees it. The owner is a serial, since the back-end may be destroyed before the answer comes.
struct SNGooglePlayGames_platform::AchievementRequest {
    uintptr_t owner;
    ResultDelegate onResult;
};

// The serial is taken first, because the registration hands it to the extension as the user data
// of later events.
SNGooglePlayGames_platform::SNGooglePlayGames_platform() : serial(GpgLive::add(this)) {
    zu::k7qGooglePlayGamesRegister(0, reinterpret_cast<const void*>(&onSignInEvent), GpgLive::userData(serial));
}

// Removing the serial is what makes later events and achievement answers miss this back-end; the
// extension itself is not told.
SNGooglePlayGames_platform::~SNGooglePlayGames_platform() { GpgLive::remove(serial); }

bool SNGooglePlayGames_platform::isSignInBusy() { return g_signInBusy; }

bool SNGooglePlayGames_platform::signIn(const ResultDelegate& onResult) {
    if (g_signInBusy) {
        // The refusal reaches the new caller's own delegate and leaves pendingSignIn, which may
        // belong to the running sign-in, untouched. The result is true because the report has been
        // made.
        if (onResult.isSet()) onResult.invoke(kSignInBusy, nullptr);
        return true;
    }
    // Delegate and flag are set before the extension is called, so an event raised inside that
    // call already finds both.
    pendingSignIn = onResult;
    g_signInBusy = true;
    return zu::k7qGooglePlayGamesSignIn(GpgLive::userData(serial)) != 0;
}

int32_t SNGooglePlayGames_platform::onSignInEvent(const void* event, void* userData) {
    // Cleared before the back-end is looked up: a back-end destroyed during its sign-in must not
    // leave the others blocked.
    g_signInBusy = false;
    guardedCallback([&] {
        SNGooglePlayGames_platform* self = GpgLive::find(userData);
        if (!self) return;
        // Keeps the back-end alive to the end of the callback, even if the receiver drops the last
        // other reference to it.
        const lang::DObjectPtr hold(self);
        // A missing event counts as -1, which the table lacks, so it is reported as status 1.
        int32_t status = signInStatusOf(event ? static_cast<const zu::GooglePlayGamesEvent*>(event)->status : -1);
        DHashtablePtr player;
        if (status == kSignedIn) {
            // A signed-in player without a readable id is reported as not signed in.
            lang::DStringPtr id;
            try {
                id = lang::DString::fromUTF8(zu::k7qGooglePlayGamesGetPlayerId());
            } catch (const lang::DExceptionBase&) {
            }
            if (id) {
                player = newValueTable();
                player->put(lang::DObjectPtr(lang::DStringPtr(u"id")), lang::DObjectPtr(id));
            } else {
                status = kOtherSignInStatus;
            }
        }
        // Emptied first: the receiver may start the next sign-in.
        const ResultDelegate report = self->pendingSignIn;
        self->pendingSignIn = {};
        if (report.isSet()) report.invoke(status, lang::DObjectPtr(player));
    });
    return 0;
}

// Each load has its own request, so pendingSignIn and the busy flag play no part here.
bool SNGooglePlayGames_platform::loadAchievements(const ResultDelegate& onResult) {
    auto* request = new AchievementRequest{serial, onResult};
    const bool started = zu::k7qGooglePlayGamesLoadAchievements(reinterpret_cast<const void*>(&onAchievements), request);
    // Refused: no callback will free it.
    if (!started) delete request;
    return started;
}

void SNGooglePlayGames_platform::onAchievements(const char* json, void* userData) {
    // Ownership is taken back before anything else, so the request is freed on every path,
    // including the one where its back-end is gone.
    const std::unique_ptr<AchievementRequest> request(static_cast<AchievementRequest*>(userData));
    guardedCallback([&] {
        SNGooglePlayGames_platform* self = GpgLive::find(request->owner);
        if (!self) return;
        const lang::DObjectPtr hold(self);
        // Only a null text means "no data". Text that is not a JSON array still reports status 0,
        // with an empty table.
        if (!json) {
            if (request->onResult.isSet()) request->onResult.invoke(kNoData, nullptr);
            return;
        }
        const DHashtablePtr result = newValueTable();
        const JsonTree tree = parseJson(json);
        const bool array = cJSON_IsArray(tree.get());
        zu::trace("all: %d\n", array ? cJSON_GetArraySize(tree.get()) : 0);
        // For [{"id":"a","name":"n"}, 5] the result is "a" -> {"name": "n"}: the number is
        // skipped, and the id serves as the key without being repeated in the inner table.
        for (const cJSON* item = array ? tree->child : nullptr; item; item = item->next) {
            if (!cJSON_IsObject(item)) continue;
            // An item whose texts are not UTF-8 is left out.
            try {
                const DHashtablePtr members = newValueTable();
                const lang::DStringPtr id = readAchievement(item, members);
                if (id) result->put(lang::DObjectPtr(id), lang::DObjectPtr(members));
            } catch (const lang::DExceptionBase&) {
            }
        }
        if (request->onResult.isSet()) request->onResult.invoke(kSignedIn, lang::DObjectPtr(result));
    });
}

bool SNGooglePlayGames_platform::signOut() { return zu::k7qGooglePlayGamesSignOut(); }
bool SNGooglePlayGames_platform::isSignedIn() { return zu::k7qGooglePlayGamesIsSignedIn(); }
bool SNGooglePlayGames_platform::showAchievements() { return zu::k7qGooglePlayGamesShowAchievements(); }
bool SNGooglePlayGames_platform::showLeaderboards() { return zu::k7qGooglePlayGamesShowLeaderboards(); }

void SNGooglePlayGames_platform::achievementCommandB(const lang::DStringPtr& id) {
    // The temporary Utf8Arg lives until the end of the statement, so its buffer is valid during
    // the extension call. The commands below rely on the same.
    zu::k7qGooglePlayGamesAchievementCommandB(Utf8Arg(id).get());
}
void SNGooglePlayGames_platform::achievementCommandA(const lang::DStringPtr& id) {
    zu::k7qGooglePlayGamesAchievementCommandA(Utf8Arg(id).get());
}
void SNGooglePlayGames_platform::setAchievementPercent(const lang::DStringPtr& id, int32_t percent) {
    zu::k7qGooglePlayGamesSetAchievementPercent(Utf8Arg(id).get(), percent);
}
void SNGooglePlayGames_platform::achievementValueCommandA(const lang::DStringPtr& id, int32_t value) {
    zu::k7qGooglePlayGamesAchievementValueCommandA(Utf8Arg(id).get(), value);
}
void SNGooglePlayGames_platform::achievementValueCommandB(const lang::DStringPtr& id, int32_t value) {
    zu::k7qGooglePlayGamesAchievementValueCommandB(Utf8Arg(id).get(), value);
}
void SNGooglePlayGames_platform::submitScore(const lang::DStringPtr& tableId, int32_t score) {
    zu::k7qGooglePlayGamesSubmitScore(Utf8Arg(tableId).get(), score);
}

}  // namespace socialnetworks
