// Records (PostLog) or counts (PostCounter) the posts of one notification while it lives.
#pragma once

#include <string>
#include <vector>

#include "game/shell/frame/deferred_calls.h"
#include "game/shell/notify/notification_center.h"

namespace zu::test {

// The holder keeps a pointer to this object, so it must stay at one address while registered.
// Copying is deleted because a copy would remove the same holder a second time.
struct PostLog {
    PostLog(std::vector<std::string>* log, const std::string& name) : log(log), name(name) {
        holder = new wymr::MethodPtrHolder<PostLog>(this, &PostLog::hit);
        wymr::CNotificationCenter::instance().addObserver(name, holder);
    }
    ~PostLog() { wymr::CNotificationCenter::instance().removeObserver(holder); }
    PostLog(const PostLog&) = delete;
    PostLog& operator=(const PostLog&) = delete;
    // Pushes the name, so several logs sharing one vector record the order of posts across
    // notifications. The vector must outlive them.
    void hit() { log->push_back(name); }
    std::vector<std::string>* log;
    std::string name;
    wymr::PtrHolder* holder;
};

// Suits tests where the number of posts matters and their order doesn't; registration and removal
// follow construction and destruction.
struct PostCounter {
    explicit PostCounter(const std::string& name) {
        holder = new wymr::MethodPtrHolder<PostCounter>(this, &PostCounter::hit);
        wymr::CNotificationCenter::instance().addObserver(name, holder);
    }
    ~PostCounter() { wymr::CNotificationCenter::instance().removeObserver(holder); }
    PostCounter(const PostCounter&) = delete;
    PostCounter& operator=(const PostCounter&) = delete;
    void hit() { ++count; }
    wymr::PtrHolder* holder;
    int count = 0;
};

}  // namespace zu::test
