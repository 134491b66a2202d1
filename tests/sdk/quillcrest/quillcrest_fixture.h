// The networks' tests over the player service's platform: a network whose features, session
// and stored session the test sets, bound to a real platform, and the kinds the SDK lists with
// the player service's first.
#pragma once

#include "sdk/quillcrest/quillcrest.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "tests/sdk/socialnetwork/sn_fixture.h"

namespace sntest {

// Sessions are answered at once with `sessionCode` and `sessionText`, unless `holdSession`
// keeps the observer for the test.
class TestNetwork final : public qmt::test::scripted::ScriptedSubNetwork {
public:
    TestNetwork()
        : ScriptedSubNetwork(sn::ISubNetworkTypePtr(new TestKind(u"tn", u"TestNet"))),
          platform(new bk::quillcrest::QuillcrestPlatform(
              sn::PropertiesManagerPtr(new sn::HashtablePropertiesManager(nullptr)))) {}
    bool isFeatureSupported(int32_t feature) override { return feature == supportedFeature; }

    void obtainSession(const sn::ValueObserver<DStringPtr>& observer, const sn::ActionParams& params,
                       void* userData) override {
        note(std::string("session?") + (params.isShowProgress() || params.isShowErrorDialog() ? " flags" : "") +
             (userData ? " data" : ""));
        if (holdSession) {
            pendingSession = observer;
            return;
        }
        observer.invoke(str(sessionText), sn::ResultStatePtr(new sn::ResultState(sessionCode, nullptr)), nullptr,
                        sn::ISubNetworkPtr(this));
    }
    DStringPtr getStoredSession() override { return str(storedSession); }
    bk::quillcrest::IQuillcrestPlatformPtr getPlatform() override { return platform; }
    void clearSessionProperties() override { note("session props cleared"); }

    int32_t supportedFeature = 0;
    int32_t sessionCode = 0;
    const char* sessionText = "S1";
    const char* storedSession = nullptr;
    bool holdSession = false;
    sn::ValueObserver<DStringPtr> pendingSession;
    bk::quillcrest::QuillcrestPlatformPtr platform;
};
using TestNetworkPtr = lang::DPtr<TestNetwork>;

// The player service's kind first, then the test kinds gp (supported) and zz (not), with WAP
// on, a GUI and the player service's switch set.
class KindsTest : public SnTest {
protected:
    void SetUp() override {
        SnTest::SetUp();
        bk::BKLib::wapEnabled = true;
        qmt::util::DVectorPtr kinds(new qmt::util::DVector());
        for (const sn::ISubNetworkTypePtr& k : {qc, gp, zz}) kinds->addElement(lang::DObjectPtr(k));
        bk::BKLib::registeredTypes = kinds;
        installGui();
        setting("V3_SN_SPRT_qc", "1");
    }
    void TearDown() override {
        bk::BKLib::registeredTypes = nullptr;
        bk::BKLib::wapEnabled = false;
        SnTest::TearDown();
    }
    sn::ISubNetworkTypePtr qc = bk::quillcrest::Quillcrest::TYPE();
    sn::ISubNetworkTypePtr gp{new TestKind(u"gp", u"GooglePlayGames")};
    sn::ISubNetworkTypePtr zz{new TestKind(u"zz", u"Elsewhere", false)};
};

}  // namespace sntest
