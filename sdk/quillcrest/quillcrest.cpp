#include "sdk/quillcrest/quillcrest.h"

#include "framework/ostrel/src/gles/microedition/lcdui/lasting.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/socialnetwork/sub_network.h"

namespace com::brightkeel::sdk::quillcrest {

namespace {

class QuillcrestType final : public socialnetwork::SubNetworkType {
public:
    QMT_CLASS_NAME(Quillcrest::_Type)
    lang::DStringPtr getId() const override { return lang::DStringPtr(u"qc"); }
    lang::DStringPtr getName() const override { return lang::DStringPtr(u"Quillcrest"); }
    bool isSupported() override { return !BKLib::isGuiMissing() && checkSupport(); }
    // The network object comes with the account client.
    socialnetwork::ISubNetworkPtr createSubNetwork() override { return nullptr; }
};

}  // namespace

socialnetwork::ISubNetworkTypePtr Quillcrest::TYPE() {
    // One kind a run of the framework: its memory goes with the run's heaps, so the next run
    // (a second SDK start in one process) makes its own.
    static qmt::microedition::lcdui::Lasting<socialnetwork::ISubNetworkTypePtr> kind;
    if (!*kind) *kind = socialnetwork::ISubNetworkTypePtr(new QuillcrestType);
    return *kind;
}

}  // namespace com::brightkeel::sdk::quillcrest
