// Named events between widgets and screens that do not know each other: a post calls every
// holder registered under the name, at once and in registration order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/shell/frame/deferred_calls.h"

namespace wymr {

class CNotificationCenter {
public:
    static CNotificationCenter& instance();
    // Deletes the centre with its holders; the next instance() starts empty.
    static void release();
    CNotificationCenter() = default;
    ~CNotificationCenter();
    CNotificationCenter(const CNotificationCenter&) = delete;
    CNotificationCenter& operator=(const CNotificationCenter&) = delete;

    // Takes the holder; it is destroyed by removeObserver.
    void addObserver(const std::string& name, PtrHolder* holder);
    // A holder removed during the post is not called; one added during it waits for the next.
    void postNotification(const std::string& name);
    // Every entry of the holder goes, and the holder once; an unknown holder does nothing.
    void removeObserver(PtrHolder* holder);

private:
    struct Entry {
        PtrHolder* holder;
        uint64_t serial;  // order of registration, so that a post can tell newcomers apart
    };
    bool registered(const std::string& name, const Entry& entry) const;

    std::map<std::string, std::vector<Entry>> lists_;
    uint64_t nextSerial_ = 0;
    int posting_ = 0;
    // Holders removed while a post runs: one of them may be the holder being called.
    std::vector<PtrHolder*> removedDuringPost_;
};

}  // namespace wymr
