// A kind of social or player-service network the SDK can talk to: a short id, a display
// name, whether it may be used now and a factory for its network. One object per kind;
// kinds compare by identity. The stand-in kind serves networks whose modules this build
// does not carry: named, never supported.
#pragma once

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"

namespace com::brightkeel::sdk::socialnetwork {

namespace lang = qmt::lang;

class ISubNetwork;
using ISubNetworkPtr = lang::DPtr<ISubNetwork>;
class IUser;
using IUserPtr = lang::DPtr<IUser>;
using IUserArrayPtr = lang::DArrayOfPtr<IUser>;

class ISubNetworkType : public lang::DObject {
public:
    virtual lang::DStringPtr getId() const = 0;
    virtual lang::DStringPtr getName() const = 0;
    virtual bool isSupported() = 0;
    // Null while the kind is not supported.
    virtual ISubNetworkPtr createSubNetwork() = 0;
};
using ISubNetworkTypePtr = lang::DPtr<ISubNetworkType>;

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

}  // namespace com::brightkeel::sdk::socialnetwork

namespace com::brightkeel::sdk {
using SubNetworkTypeArray = qmt::lang::DArrayOfPtr<socialnetwork::ISubNetworkType>;
}

namespace com::brightkeel::sdk::socialnetwork {

// The base of every kind, and the networks' view of the kinds fixed at SDK start.
class SubNetworkType : public ISubNetworkType {
public:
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
