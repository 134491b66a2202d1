// The statistics queue and its upload: events oldest first, mirrored whole in the file
// "bkstat" after each change, posted with a header object as one JSON array. Game fibre only.
#pragma once

#include <string>

#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/statistic_event.h"

namespace analytics {

class BKStatistic {
public:
    // The header sources as the agent's configuration gives them (null for missing).
    struct Sources {
        lang::DStringPtr url, appId, appType, provId, portId, deviceId, channel, phoneSid, appVersion, sdkVersion,
            language, userId;
    };
    // Sets up the state and loads the queue.
    static void init(const Sources& sources);
    // Cancels a waiting upload without its completion; the queue file is not written.
    static void shutdown();
    static bool initialised();

    static void load();
    // Appends a queue's events; a damaged queue leaves the vector empty.
    static void readEvents(const qmt::io::DDataInputStreamPtr& in, const qmt::util::DVectorPtr& events);
    static void save();
    // Appends, saves, then uploads past 30 events or when a send was asked for earlier.
    // DIllegalStateException when initialised without a queue.
    static void addEvent(const lang::DStringPtr& type, const DStringArray2dPtr& pairs);
    static void removeEvents(bool onlySent);

    // One upload of the whole queue; while one is in flight, only asks for the next.
    static void send();
    // The upload's reply body, null when the request failed.
    static void onSendResult(const lang::DbyteArrayPtr& reply, const lang::DObjectPtr& unused);
    // "0" removes the sent events; anything else (or no reply) keeps the newest kMaxQueued.
    static void applyReply(const lang::DStringPtr& reply);

    static lang::DStringPtr getReferrer();
    static lang::DStringPtr buildHeader();
    // "[", the header, each event's object, "]"; marks every event sent.
    static lang::DStringPtr buildBody();
    // The configured endpoint, or ours when it is unset or shorter than 2 units.
    static lang::DStringPtr uploadUrl();
    // UTF-8 of the text; a unit of a broken surrogate pair becomes U+FFFD.
    static std::string utf8(const lang::DStringPtr& text);

    static lang::DStringPtr clip(const lang::DStringPtr& text, int limit);
    static lang::DStringPtr escapeJson(const lang::DStringPtr& text);
    // Appends to a JSON text being built: a text (nothing for null), or ASCII characters.
    static void append(std::u16string& out, const lang::DStringPtr& text);
    static void appendAscii(std::u16string& out, const char* text);

    // Null before init and after shutdown.
    static qmt::util::DVectorPtr& events();
    static bool inFlight();
    static bool sendPending();

    static constexpr int kMaxQueued = 1000;
    static constexpr int kSendThreshold = 30;
    static constexpr const char16_t* kFileName = u"bkstat";
    static constexpr const char16_t* kDefaultUrl = u"http://statistics.brightkeel.invalid/game_event/";
};

}  // namespace analytics
