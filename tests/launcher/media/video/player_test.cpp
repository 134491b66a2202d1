// The player over a scripted pipeline: its answer codes and statuses, the ready event that
// starts playback, repeats, the GL-mode switch, positions, volume, errors after the open, and
// events that outlive their session or player.
#include <gtest/gtest.h>

#include "launcher/app/device_wiring.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/ui_thread.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/graphics/window/ui_call.h"
#include "launcher/host/window/window_system.h"
#include "launcher/media/video/mf_player.h"
#include "tests/launcher/media/video/fake_pipeline.h"
#include "tests/launcher/media/video/player_fixture.h"

using namespace k7q;
using namespace k7q::test;

namespace {

// Runs one player against a scripted pipeline, with a headless window system standing in for the
// real one. A play moves from stopped to opening inside Play, and on to playing when a pipeline
// event has been handled on the UI thread. The fixture therefore sends the player's control calls
// through Ui, and Fire lets the UI thread catch up before a test checks the result. The pipeline
// script and the last pipeline are globals shared with the fake, so the script is reset before
// each test.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window system in use before is kept, because TearDown must put it back once the
        // subsystems have stopped.
        previous_ = host::WindowSystemReplace(host::WindowSystemOpenHeadless());
        DeviceWiringInstall();
        ASSERT_EQ(SubsystemsStart(kPlayerSubsystems), 0);
        ASSERT_EQ(UiThreadStart(), 0);
        ASSERT_EQ(Ui([] { return MainWindowInit(); }), 0);
        // The script is global: without this reset, a failure set by one test would also break the
        // opens of the next.
        g_pipelineScript = {};
        VideoPipelineMakerSet(MakeFakePipeline);
        Ui([this] {
            player = new k7qMFPlayer();
            return 0;
        });
    }
    void TearDown() override {
        // The player is deleted on the UI thread, so this must come before UiThreadStop. Deleting
        // null is harmless, which the test that deletes its own player relies on.
        Ui([this] {
            delete player;
            return 0;
        });
        VideoPipelineMakerSet(nullptr);
        UiThreadStop();
        MainWindowReset();
        SubsystemsStop(0xFFFFFFFFu);
        host::WindowSystemReplace(std::move(previous_));
    }
    template <typename F>
    static int Ui(F f) {
        // The result passes through an int, so lambdas with nothing to report return 0 and those
        // with a bool turn it into 1 or 0.
        return static_cast<int>(OnUiThread(f));
    }
    // Plays a file at a rectangle; answers Play's answer.
    int Play(int32_t repeat = 1) {
        // The path is set on each play because a stop or a failed open clears it.
        return Ui([this, repeat] {
            player->SetPath("/videos/clip.mp4");
            player->SetWindowRect(0, 0, 64, 48);
            player->SetRepeatCount(repeat);
            return player->Play();
        });
    }
    FakePipeline* Pipeline() { return g_lastPipeline.load(); }
    bool Playing() {
        return WaitFor([this] { return player->State() == kPlayerPlaying; });
    }
    // Fires an event and waits until the UI thread has handled it.
    void Fire(host::VideoPipelineEvent e) {
        Pipeline()->Fire(e);
        // An empty call returns only when the UI thread has reached it, so an event queued ahead
        // of it has been handled by then.
        Ui([] { return 0; });
    }

    k7qMFPlayer* player = nullptr;
    std::unique_ptr<host::WindowSystem> previous_;
};

TEST_F(PlayerTest, AnswerCodesAndStatusesThroughAPlay) {
    EXPECT_EQ(player->GetStatus(), kPlayerStopped);
    EXPECT_EQ(Ui([this] { return player->Pause(); }), kMediaPauseRefused);
    EXPECT_EQ(Ui([this] { return player->Stop(); }), kMediaStopRefused);
    EXPECT_EQ(Ui([this] { return player->Resume(); }), kMediaRunRefused);
    EXPECT_EQ(player->GetPositionMs(), 0u);

    ASSERT_EQ(Play(), kMediaOk);
    EXPECT_EQ(player->State(), kPlayerOpening);
    EXPECT_EQ(player->GetStatus(), kPlayerPlaying) << "opening reads as playing";
    EXPECT_NE(player->MediaWindow(), WindowHandle{0}) << "windowed: a media window over the rectangle";
    // No ready event has been fired yet, so this refusal comes while the player is still opening.
    EXPECT_EQ(Play(), kMediaNotRun) << "play while playing";
    Fire(host::VideoPipelineEvent::kPrerolled);
    ASSERT_TRUE(Playing()) << "the ready event starts playback";
    // The whole log is compared: the open alone must not have run the pipeline, and neither may
    // the refused second play.
    EXPECT_EQ(Pipeline()->Calls(), "run ");
    EXPECT_EQ(Ui([this] { return player->Resume(); }), kMediaRunRefused);
    // One millisecond is 10000 units, so 12345678 / 10000 gives 1234.
    EXPECT_EQ(player->GetPositionMs(), 1234u) << "12345678 hundred-nanoseconds, remainder dropped";

    EXPECT_EQ(Ui([this] { return player->Pause(); }), kMediaOk);
    EXPECT_EQ(player->GetStatus(), kPlayerPaused);
    EXPECT_EQ(player->GetPositionMs(), 1234u);
    EXPECT_EQ(Ui([this] { return player->Resume(); }), kMediaOk);
    EXPECT_EQ(player->GetStatus(), kPlayerPlaying);
    EXPECT_EQ(Ui([this] { return player->Stop(); }), kMediaOk);
    EXPECT_EQ(player->GetStatus(), kPlayerStopped);
    EXPECT_EQ(player->MediaWindow(), WindowHandle{0});
    EXPECT_EQ(player->Path()[0], 0);
    EXPECT_EQ(player->GetPositionMs(), 0u);
}

TEST_F(PlayerTest, AFileThatDoesNotOpenAnswersFourAndLeavesNothing) {
    for (int which = 0; which < 2; ++which) {
        // Each round starts from a clean script, so only one step fails: the build in round 0, the
        // preroll in round 1.
        g_pipelineScript = {};
        (which == 0 ? g_pipelineScript.buildOk : g_pipelineScript.prerollOk) = false;
        // The flag is set beforehand so that the check below can see the failed open clear it.
        Ui([this] {
            player->SetFollowWindow(true);
            return 0;
        });
        EXPECT_EQ(Play(), kMediaNotRun) << which;
        EXPECT_EQ(player->GetStatus(), kPlayerStopped);
        EXPECT_EQ(player->MediaWindow(), WindowHandle{0});
        EXPECT_EQ(player->Path()[0], 0);
        EXPECT_FALSE(player->GetFollowWindow());
    }
}

TEST_F(PlayerTest, RepeatCountsSeekBackAtEachEnd) {
    struct Case {
        int32_t repeat;
        int ends;
        size_t seeks;
        bool playing;
    };
    // A count of 3 seeks back at the first two ends and stops at the third, giving 2 seeks. A
    // count of 0 never runs out, so five ends give five seeks.
    for (const Case& c : {Case{1, 1, 0, false}, Case{3, 3, 2, false}, Case{3, 2, 2, true}, Case{0, 5, 5, true}}) {
        ASSERT_EQ(Play(c.repeat), kMediaOk);
        Fire(host::VideoPipelineEvent::kPrerolled);
        ASSERT_TRUE(Playing());
        for (int i = 0; i < c.ends; ++i) Fire(host::VideoPipelineEvent::kEnd);
        EXPECT_EQ(Pipeline()->Seeks().size(), c.seeks) << "repeat " << c.repeat;
        for (int64_t at : Pipeline()->Seeks()) EXPECT_EQ(at, 0);
        EXPECT_EQ(player->GetStatus(), c.playing ? kPlayerPlaying : kPlayerStopped) << "repeat " << c.repeat;
        // The cases that ran out have already stopped, so this may be refused; the answer is
        // ignored.
        Ui([this] { return player->Stop(); });
    }
}

TEST_F(PlayerTest, RenderToGlOnlyChangesWhileStopped) {
    EXPECT_TRUE(Ui([this] { return player->SetRenderToGl(true) ? 1 : 0; }));
    ASSERT_EQ(Play(), kMediaOk);
    EXPECT_EQ(Pipeline()->Output(), host::VideoOutput::kFrames);
    ASSERT_NE(player->Sink(), nullptr);
    Fire(host::VideoPipelineEvent::kPrerolled);
    ASSERT_TRUE(Playing());
    EXPECT_FALSE(Ui([this] { return player->SetRenderToGl(false) ? 1 : 0; }));
    EXPECT_TRUE(player->IsRenderToGl()) << "playback keeps its renderer";
    EXPECT_EQ(player->MediaWindow(), WindowHandle{0}) << "GL mode draws no window";
    EXPECT_EQ(player->Sink()->State(), kSinkStarted);
    // The sink's first request is answered from the pipeline.
    Pipeline()->Offer(0x000000FF, 0);
    EXPECT_TRUE(WaitFor([this] { return Pipeline()->Pulls() == 1; }));
    Ui([this] { return player->Stop(); });
    // The sink object is still there after the stop; only its state has changed.
    EXPECT_EQ(player->Sink()->State(), kSinkStopped);
}

// The gain is the volume divided by 256: 128 gives 0.5 and 256 gives 1.0. For 300 the last applied
// gain stays.
TEST_F(PlayerTest, VolumeIsTheVideosOwnLinearGain) {
    Ui([this] {
        player->SetVolume(128);
        return 0;
    });
    ASSERT_EQ(Play(), kMediaOk);
    EXPECT_DOUBLE_EQ(Pipeline()->Gain(), 0.5) << "the stored volume applies at the open";
    player->SetVolume(256);
    EXPECT_DOUBLE_EQ(Pipeline()->Gain(), 1.0);
    player->SetVolume(300);
    EXPECT_EQ(player->Volume(), 300);
    EXPECT_DOUBLE_EQ(Pipeline()->Gain(), 1.0) << "a volume above 256 is stored but not applied";
}

// A broken stream must not read as playing for ever.
TEST_F(PlayerTest, AnErrorAfterTheOpenEndsThePlay) {
    ASSERT_EQ(Play(0), kMediaOk);
    Fire(host::VideoPipelineEvent::kPrerolled);
    ASSERT_TRUE(Playing());
    // With a repeat count of 0 an ordinary end would seek back and go on, so an error handled as
    // an end would show up as a seek.
    Fire(host::VideoPipelineEvent::kError);
    EXPECT_EQ(player->GetStatus(), kPlayerStopped);
    EXPECT_EQ(player->MediaWindow(), WindowHandle{0});
    EXPECT_TRUE(Pipeline()->Seeks().empty()) << "even a play forever ends";
}

TEST_F(PlayerTest, EventsOfAnOldSessionOrAGonePlayerAreDropped) {
    ASSERT_EQ(Play(), kMediaOk);
    // The number is read before the stop, while it still names the first session.
    const uint32_t old = player->Session();
    Ui([this] { return player->Stop(); });
    ASSERT_EQ(Play(), kMediaOk);
    Ui([old] {
        MFPlayerEventDeliver(static_cast<uintptr_t>(host::VideoPipelineEvent::kPrerolled), old);
        return 0;
    });
    EXPECT_EQ(player->State(), kPlayerOpening) << "the old session's ready event starts nothing";
    const uint32_t current = player->Session();
    Ui([this] {
        delete player;
        // Cleared so that TearDown does not delete the player a second time.
        player = nullptr;
        return 0;
    });
    // This time the session number is the latest one, so only the missing player can make the
    // delivery do nothing.
    Ui([current] {
        MFPlayerEventDeliver(static_cast<uintptr_t>(host::VideoPipelineEvent::kPrerolled), current);
        return 0;
    });
    EXPECT_EQ(MFPlayerLiveStatus(), 0);
}

}  // namespace
