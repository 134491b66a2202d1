/*
 * Calls the holders registered under a name, and lets them add, remove or post again from inside a
 * call. A post walks a copy of the list and checks each entry against the live one. Removal takes
 * a holder out of the lists at once, but its deletion waits until the outermost post ends.
 */
#include "game/shell/notify/notification_center.h"

#include <algorithm>
#include <utility>

namespace wymr {

namespace {
CNotificationCenter* g_centre = nullptr;
}  // namespace

CNotificationCenter& CNotificationCenter::instance() {
    if (!g_centre) g_centre = new CNotificationCenter();
    return *g_centre;
}

void CNotificationCenter::release() { delete std::exchange(g_centre, nullptr); }

CNotificationCenter::~CNotificationCenter() {
    // A holder may stand under several names; it is gathered once so that it is deleted once.
    std::vector<PtrHolder*> holders;
    for (auto& [name, list] : lists_)
        for (const Entry& e : list)
            if (std::find(holders.begin(), holders.end(), e.holder) == holders.end()) holders.push_back(e.holder);
    for (PtrHolder* h : holders) delete h;
    // These stand in no list, because addObserver takes a returning holder off this one.
    for (PtrHolder* h : removedDuringPost_) delete h;
}

void CNotificationCenter::addObserver(const std::string& name, PtrHolder* holder) {
    if (!holder) return;
    // Removed and added back within one post: it lives on.
    removedDuringPost_.erase(std::remove(removedDuringPost_.begin(), removedDuringPost_.end(), holder),
                             removedDuringPost_.end());
    std::vector<Entry>& list = lists_[name];
    if (std::any_of(list.begin(), list.end(), [holder](const Entry& e) { return e.holder == holder; })) return;
    list.push_back({holder, nextSerial_++});
}

// The serial counts as well as the holder: one removed and added back during a post has a new
// serial, so the running post skips it.
bool CNotificationCenter::registered(const std::string& name, const Entry& entry) const {
    auto it = lists_.find(name);
    if (it == lists_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&entry](const Entry& e) {
        return e.holder == entry.holder && e.serial == entry.serial;
    });
}

void CNotificationCenter::postNotification(const std::string& name) {
    auto it = lists_.find(name);
    if (it == lists_.end() || it->second.empty()) return;
    // Observers may change the lists while they run: walk a copy, and call an entry only
    // while it is still registered.
    const std::vector<Entry> snapshot = it->second;
    ++posting_;
    for (const Entry& e : snapshot)
        if (registered(name, e)) e.holder->call();
    // A nested post only brings the count from 2 to 1: the outer one may still be inside a removed
    // holder's call.
    if (--posting_ > 0) return;
    std::vector<PtrHolder*> removed;
    removed.swap(removedDuringPost_);
    for (PtrHolder* h : removed) delete h;
}

void CNotificationCenter::removeObserver(PtrHolder* holder) {
    bool found = false;
    for (auto& [name, list] : lists_) {
        const auto end = std::remove_if(list.begin(), list.end(), [holder](const Entry& e) { return e.holder == holder; });
        found = found || end != list.end();
        list.erase(end, list.end());
    }
    if (!found) return;
    if (posting_ > 0) removedDuringPost_.push_back(holder);
    else delete holder;
}

}  // namespace wymr
