// The networks' side of the kinds: the base of every kind, the slots their TYPE() functions
// keep their one object in, and the stand-in kind that serves networks whose modules this
// build does not carry (named, never supported).
#pragma once

#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/socialnetwork/sub_network_type.h"

namespace com::brightkeel::sdk::socialnetwork {

// Where a kind's TYPE() keeps its one object of a run of the framework, made on first use.
// The SDK's stop drops every kind with the sub networks (releaseAll), so that memory no run's
// end frees (a heap that outlives the runs) comes back; a run that ends without the stop
// forgets them, as their memory goes with its heaps, and the next run makes its own.
class KindSlot {
public:
    KindSlot();
    KindSlot(const KindSlot&) = delete;
    KindSlot& operator=(const KindSlot&) = delete;
    template <class Make>
    const ISubNetworkTypePtr& get(Make make) {
        if (!*kind_) *kind_ = ISubNetworkTypePtr(make());
        return *kind_;
    }
    static void releaseAll();

private:
    qmt::microedition::lcdui::Lasting<ISubNetworkTypePtr> kind_;
    KindSlot* next_;
};

// The base of every kind, and the networks' view of the kinds fixed at SDK start.
class SubNetworkType : public ISubNetworkType {
public:
    using KindOf = ISubNetworkTypePtr (*)();

    // "SubNetworkType{ id=<id>, name=<name>, sprt=<true|false> }".
    lang::DStringPtr toString() const override;
    // "Wap_Java" (read at SDK start), then the setting "V3_SN_SPRT_" + id, default false.
    bool checkSupport() const;

    // The registered kinds that answer supported, in order (empty before SDK start).
    static SubNetworkTypeArray getSupportedTypes();
    // The supported kind of that id, or null; null for a null id.
    static ISubNetworkType* findById(const lang::DStringPtr& id);
    // The user has a non-blank id and its kind id names this supported kind.
    static bool ownsUser(const ISubNetworkTypePtr& kind, const IUserPtr& user);
    // Null for null; an element that cannot be copied stays null.
    static IUserArrayPtr userVectorToArray(const qmt::util::DVectorPtr& users);

    // The player service's own kind, whose users compare by player id and whose ids the
    // networks take over. The player service stands above the networks: the SDK's composition
    // root names its kind here. Null until then.
    static void setPlayerServiceKind(KindOf kind) { playerServiceKind_ = kind; }
    static ISubNetworkTypePtr playerServiceKind() { return playerServiceKind_ ? playerServiceKind_() : nullptr; }

private:
    static inline KindOf playerServiceKind_ = nullptr;
};

class UnavailableSubNetworkType final : public SubNetworkType {
public:
    UnavailableSubNetworkType(const char16_t* id, const char16_t* name) : id_(id), name_(name) {}
    QMT_CLASS_NAME(UnavailableSubNetworkType)
    lang::DStringPtr getId() const override { return lang::DStringPtr(id_); }
    lang::DStringPtr getName() const override { return lang::DStringPtr(name_); }
    bool isSupported() override { return false; }
    ISubNetworkPtr createSubNetwork() override;

private:
    const char16_t* id_;
    const char16_t* name_;
};

}  // namespace com::brightkeel::sdk::socialnetwork
