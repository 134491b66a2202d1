// Every screen, dialog, page and overlay the game opens (the played years' screens, every
// dialog, the Mythwalk page, the battle results, the readers, the saga's questions and the
// saga over a story screen), opened by the root controller of the game's frame on Mesa under
// a private Xvfb, at the window size K7Q_LAYOUT_WINDOW gives (640x480 unless set): the sample
// data's large groups, world, scenes and map as the game loads them, a new game's state, and
// the root drawn with the screen metrics' transform. Each settled screen goes through the
// layout check (tests/game/screens/x11/layout_check.h); K7Q_LAYOUT_SHOTS=DIR keeps each one
// as PNG.
#include "tests/game/shell/x11/game_frame_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/objects/managed.h"
#include "engine/core/resources/res_group.h"
#include "engine/ui/event/ui_event.h"
#include "engine/ui/style/style_manager.h"
#include "engine/ui/text/ui_text_input.h"
#include "game/clan/counsel/counsel_texts.h"
#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/pending/pending_queue.h"
#include "game/screens/intro/intro_controller.h"
#include "game/screens/lore/lore_controller.h"
#include "game/screens/reader/myth_controller.h"
#include "game/screens/saga/saga_controller.h"
#include "game/screens/saga/saga_view.h"
#include "game/screens/scene/scene_controller.h"
#include "game/screens/screens.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/sound/music.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/advice_view.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/ring_slider.h"
#include "sdk/content/serverad/server_ad.h"
#include "tests/game/screens/x11/layout_check.h"
#include "tests/game/screens/x11/sample_game_data.h"
#include "tests/game/screens/template_classes.h"
#include "tests/support/launch.h"
#include "tests/support/world_seed.h"
#include "tools/picture/picture.h"
#include "launcher/core/files/drives.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

using namespace wymr;

struct WindowSize {
    int width = 640, height = 480;
};

WindowSize LayoutWindow() {
    WindowSize s;
    if (const char* v = std::getenv("K7Q_LAYOUT_WINDOW")) std::sscanf(v, "%dx%d", &s.width, &s.height);
    return s;
}

// K7Q_LAYOUT_SHOTS=DIR keeps each screen as the check saw it.
void KeepPng(const fs::path& path, const ScreenPixels& shot) {
    picture::Picture p;
    p.width = shot.width;
    p.height = shot.height;
    for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
        p.pixels.push_back(0xFF000000u | uint32_t(shot.rgb[i]) << 16 | uint32_t(shot.rgb[i + 1]) << 8 | shot.rgb[i + 2]);
    const picture::Bytes png = picture::EncodePng(p);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// The first row of the screen's lists that can be picked, tapped as a player taps it.
bool TapFirstRow(CZuUIElement* e) {
    if (!e || !e->IsVisible()) return false;
    if (auto* row = dynamic_cast<PickListItm*>(e); row && row->selectable && row->delegate) {
        CZuUIEventClick press(0, true, {10, 10}), release(0, false, {10, 10});
        row->HandleClick(&press);
        row->HandleClick(&release);
        return true;
    }
    for (uint32_t i = 0; i < e->GetNumChildren(); ++i)
        if (TapFirstRow(e->GetChild(i))) return true;
    return false;
}

// A screen of the played year and how the root controller opens it.
struct ScreenRow {
    const char* name;
    std::function<void(RootController&)> open;
};

class ScreenLayoutX11 : public GameFrameX11Test {
protected:
    void TearDown() override {
        CDeferredCalls::instance().cancelTarget(&Tutorial::instance());
        Tutorial::release();
        if (rootController) {
            view_->GetRoot()->RemoveChild(rootController);
            delete rootController;
            rootController = nullptr;
        }
        delete input_;
        input_ = nullptr;
        com::brightkeel::sdk::ServerAd::releaseAll();
        deleteAdviceView();
        RingSliderController::setPrototype(nullptr);
        MusicReset();
        CloseSceneFile();
        ResetClans();
        RemoveTemplateClasses();
        SetNewGameSeed(std::nullopt);
        GameFrameX11Test::TearDown();
        unsetenv("XDG_DATA_HOME");
        if (!previousFolder_.empty()) fs::current_path(previousFolder_);
        if (!user_.empty()) fs::remove_all(user_);
    }

    // The layout check over the sample data: the templates' element names, for the faults'
    // messages, and the pictures drawn with frames.
    static LayoutCheck SampleLayoutCheck() {
        LayoutCheck check;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(K7Q_TEST_SOURCE_DIR) / "data/game")) {
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);)
                if (line.rfind("element ", 0) == 0) names.push_back(line.substr(8, line.find(' ', 8) - 8));
        }
        check.AddNames(names);
        check.SetFramedPictures(FramedPictures(fs::path(K7Q_TEST_SOURCE_DIR) / "data"));
        return check;
    }

    // The window's rectangle that the screens' design area takes.
    static CZuUIRect DesignArea() {
        const ScreenMetrics& metrics = ScreenMetrics::instance();
        return CZuUIRect(metrics.horizontalOffset(), 0, metrics.scaledDesignWidth(), metrics.scaledDesignHeight());
    }

    // The groups, model and root as the game's start-up makes them.
    void StartGame(const WindowSize& size) {
        xvfbScreen_ = std::to_string(size.width) + "x" + std::to_string(size.height) + "x24";
        Start("MemSize0 = 0x1000000\nMemSize6 = 0x2000000\nWinWidth = " + std::to_string(size.width) +
                  "\nWinHeight = " + std::to_string(size.height) + "\n",
              "DataCacheSizeHW = 0x100000\nVertCacheSizeHW = 8192\nNumTPagesNoMipMap = 192\nNumTPages = 32\n"
              "DataCacheSize = 0x40000\nVertCacheSize = 8192\n");
        if (IsSkipped() || HasFatalFailure()) return;
        if (!fs::exists(SampleDataFolder() / "WyMR1024.group.bin")) GTEST_SKIP() << "no game groups in this build (DejaVu missing)";
        user_ = fs::temp_directory_path() / ("wymr_layout_x11_" + std::to_string(::getpid()));
        fs::create_directories(user_);
        setenv("XDG_DATA_HOME", user_.c_str(), 1);
        // The game runs in its data folder, which is its ram:// too (the readers open their pages
        // there): plists and child groups are found from there. A copy, for what it writes.
        const fs::path data = k7q::test::CopySampleFolder(user_ / "data");
        // Without the device-information extension the player's folder is ram://: its saves'
        // folder, as the root's load makes it, for the years these screens play.
        fs::create_directories(data / "Save");
        previousFolder_ = fs::current_path();
        fs::current_path(data);
        ASSERT_EQ(k7q::DriveSetRoot("rom://", data.c_str()), 0);
        ASSERT_EQ(k7q::DriveSetRoot("ram://", data.c_str()), 0);
        ASSERT_TRUE(LoadWorldContent()) << WorldContentError();
        ASSERT_TRUE(LoadCounselTexts());
        ASSERT_TRUE(loadMap());
        ASSERT_TRUE(LoadSceneFile());
        InstallSceneFlow();
        InstallSeenSceneFlags();
        RegisterTemplateClasses();
        ASSERT_NE(ZuResManager()->LoadGroup("WyMR_res.group", false), nullptr) << ZuResLastLoadError();
        CZuResGroup* group = ZuResManager()->LoadGroup("WyMR1024.group", false);
        ASSERT_NE(group, nullptr) << ZuResLastLoadError();
        if (auto* sheet = static_cast<CZuUIStylesheet*>(group->GetResNamed("zuui", "CZuUIStylesheet", 0)))
            ZuUIStyleManager()->SetStylesheet(sheet);
        adjustFontMaterials();
        initColours();
        initFonts();
        ASSERT_EQ(ScreenMetrics::instance().deviceClass(), kDeviceLarge);
        MusicReset();
        CIniFile::instance();
        // The text input service, as the game's start-up makes it: text fields draw through it.
        {
            CZuUIElementBucketScope bucket;
            input_ = new CZuUITextInput();
        }
        input_->SetEditorMode(CZuUITextInput::kHardwareKeyboard);
        registerGameScreens();
        SetNewGameSeed(kTestWorldSeed);
        ResetGameState();
        ClearPendingScenes();
        {
            CZuUIElementBucketScope bucket;
            new RootController(false);
        }
        view_->AddElementToLayout(rootController, 1, 1, {0, 0});
        view_->Layout();
        rootController->SetTransform(ScreenMetrics::instance().rootTransform());
        TheFrameLoop().lastFrameTime = g_frameClock = 1000;
    }

    RootController& root() { return *static_cast<RootController*>(rootController); }

    // Frames of 50 ms until the fades are over and the render queue is empty, then a few more.
    void Settle() {
        for (int i = 0, still = 0; i < 400 && still < 12; ++i) {
            g_frameClock += 50;
            RunFrame();
            still = root().fading() || CRenderToTexture::instance().hasPending() ? 0 : still + 1;
        }
    }

    fs::path user_, previousFolder_;
    CZuUITextInput* input_ = nullptr;
};

TEST_F(ScreenLayoutX11, EveryScreenDialogPageAndOverlayIsDrawnAsAPlayerCanReadIt) {
    SKIP_WITH_MESA_UNDER_ASAN();
    FrameClockPatch clock;
    const WindowSize size = LayoutWindow();
    StartGame(size);
    if (IsSkipped() || HasFatalFailure()) return;

    const int year1329 = 1329 * 11, year1330 = 1330 * 11;
    auto at = [](int date) { return [date] { ScriptGameDate = date; }; };
    std::vector<ScreenRow> rows = {
        {"menu", [](RootController& r) { r.showMenu(-1, 0); }},
    };
    for (int page = 0; page < 13; ++page) rows.push_back({"intro", [page](RootController& r) { r.showIntro(page); }});
    // The recap with a history of every page's first answer and the world's first clan name.
    rows.push_back({"recap", [](RootController& r) {
                        SetupNewGameWorld(4);
                        for (int page = 1; page < 13; ++page) applyIntroAnswer(page, 1);
                        r.showIntro(13);
                    }});
    std::vector<ScreenRow> year = {
        // The recap's Play sets the tutorial's world up and ends the year.
        {"sacred time 1329", [&](RootController& r) {
             SetupNewGameWorld(4);
             at(year1329 + 10)();
             r.showSacredTime();
         }},
        {"clan", [&](RootController& r) { at(year1330)(); r.showMainScreen(5, 0); }},
        {"weaponthanes", [](RootController& r) { r.showDialog(18); }},
        {"thralls", [](RootController& r) { r.showDialog(20); }},
        {"ring", [](RootController& r) { r.showDialog(28); }},
        {"scene ring", [](RootController& r) { r.showScene(487); }},
        {"scene council", [](RootController& r) { r.showScene(948); }},
        {"feast", [](RootController& r) { r.showDialog(21); }},
        {"farming", [](RootController& r) { r.showMainScreen(1, 0); }},
        {"farmers", [](RootController& r) { r.showDialog(27); }},
        {"slaughter", [](RootController& r) { r.showDialog(12); }},
        {"relations", [](RootController& r) { r.showMainScreen(2, 0); }},
        // A clan of the list tapped: its description box opens beside it.
        {"relations with a clan", [](RootController& r) { TapFirstRow(r.currentScreen); }},
        {"gifts", [](RootController& r) { r.showDialog(22); }},
        {"emissary", [](RootController& r) { r.showDialog(13); }},
        {"scene herds", [](RootController& r) { r.showScene(54); }},
        {"trade", [](RootController& r) { r.showMainScreen(3, 0); }},
        {"caravan", [](RootController& r) { r.showDialog(14); }},
        {"war", [](RootController& r) { r.showMainScreen(4, 0); }},
        {"raid", [](RootController& r) { r.showDialog(16); }},
        {"cattle raid", [](RootController& r) { r.showDialog(15); }},
        {"build", [](RootController& r) { r.showDialog(24); }},
        {"fortify", [](RootController& r) { r.showDialog(29); }},
        {"magic", [](RootController& r) { r.showMainScreen(6, 0); }},
        // The first deity's holy place shows its picture.
        {"magic with a shrine", [](RootController& r) {
             PlayerClan()->SetTempleLevel(1, 1);
             r.showMainScreen(6, 0);
         }},
        {"sacrifice", [](RootController& r) { r.showDialog(23); }},
        {"send mythwalk", [](RootController& r) { r.showDialog(26); }},
        // The River Descent's first page.
        {"mythwalk page", [](RootController& r) { r.showMythwalk(1586); }},
        {"map", [](RootController& r) { r.showMainScreen(7, 0); }},
        {"lore", [](RootController& r) { r.showMainScreen(8, 0); }},
        {"saga", [](RootController& r) { r.showMainScreen(9, 0); }},
        {"options", [](RootController& r) { r.showMainScreen(10, 0); }},
        {"really quit", [](RootController&) {
             CMessageView::show("Really Quit?", "Are you really want to exit this game?", nullptr, "Cancel", "Yes");
         }},
        {"manual", [](RootController& r) {
             if (CMessageView* alert = CMessageView::current()) alert->dismiss(0);
             r.showMythReader(38);
         }},
        {"battle", [](RootController& r) { r.startBattle(kBattleRaidOnClan); }},
        {"battle results", [](RootController&) { Game::instance().showBattleResults(2); }},
        {"sacred time 1330", [&](RootController& r) { at(year1330 + 10)(); r.showSacredTime(); }},
        {"info", [](RootController& r) { r.showMenu(1, 0); r.showMythReader(60); }},
    };
    // The dialogs the played year does not open (in the Sea Season of 1330), then the readers,
    // the saga's question and the saga over a story screen.
    for (const auto& [name, kind] : {std::pair<const char*, int>{"hunters", kScreenHunter}, {"moot", kScreenMoot}})
        year.push_back({name, [&, kind = kind](RootController& r) {
                            at(year1330)();
                            r.showDialog(kind);
                        }});
    const std::vector<ScreenRow> more = {
        {"other side", [](RootController& r) { r.showMainScreen(kScreenClan, 0); r.showOtherSide(); }},
        {"myth reader", [](RootController& r) { r.showMythReader(1); }},
        {"saga again", [](RootController& r) { r.showMainScreen(kScreenSaga, 0); }},
        {"really restore", [](RootController& r) {
             if (auto* saga = dynamic_cast<SagaController*>(r.currentScreen); saga && saga->sagaView) saga->sagaView->restoreGame();
         }},
        {"story saga", [](RootController& r) {
             if (CMessageView* alert = CMessageView::current()) alert->dismiss(0);
             r.showScene(948);
         }},
        {"story saga open", [](RootController& r) {
             if (auto* scene = dynamic_cast<SceneController*>(r.currentScreen)) scene->tappedSaga();
         }},
        {"lost", [](RootController& r) { r.showLost(1); }},
        {"victory", [](RootController& r) { r.showWinLose(2); }},
        {"won", [](RootController& r) { r.showWinLose(1); }},
    };
    year.insert(year.end(), more.begin(), more.end());
    rows.insert(rows.end(), year.begin(), year.end());

    LayoutCheck check = SampleLayoutCheck();
    const CZuUIRect screen = DesignArea();
    std::vector<std::string> faults;
    const char* shots = std::getenv("K7Q_LAYOUT_SHOTS");
    int shot = 0;
    for (const ScreenRow& row : rows) {
        row.open(root());
        Settle();
        ScreenPixels pixels{Capture(size.width, size.height), size.width, size.height};
        if (shots) KeepPng(fs::path(shots) / (std::to_string(shot++) + " " + row.name + ".png"), pixels);
        for (const std::string& f : check.Faults(rootController, pixels, screen)) faults.push_back(std::string(row.name) + ": " + f);
    }
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults at " << size.width << "x" << size.height << ":\n" << all;
}


// The element's box in the window's pixels.
CZuUIRect OnScreen(const CZuUIElement* e) {
    CZuMat2D m;
    e->CZuUIElement::GetWorldTransform(&m);
    return CZuUIRect(0, 0, e->GetSize().x, e->GetSize().y).BoundsUnder(m);
}

// Pixels of the box within `near` of the colour in each channel.
int PixelsNear(const ScreenPixels& shot, CZuUIRect box, CZuColour c, int near) {
    box.Intersect({0, 0, shot.width, shot.height});
    int n = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) {
            const uint8_t* p = &shot.rgb[(size_t(y) * size_t(shot.width) + size_t(x)) * 3];
            n += std::abs(p[0] - c.r) < near && std::abs(p[1] - c.g) < near && std::abs(p[2] - c.b) < near;
        }
    return n;
}

// The share of the box's pixels that stand out from its commonest colour (coarse bins) by
// more than 24 in a channel: a picture's shapes, where a plain or blank area has none.
double ShapesIn(const ScreenPixels& shot, CZuUIRect box) {
    box.Intersect({0, 0, shot.width, shot.height});
    if (box.IsEmpty()) return 0;
    auto at = [&](int x, int y) { return &shot.rgb[(size_t(y) * size_t(shot.width) + size_t(x)) * 3]; };
    std::map<uint32_t, int> bins;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) {
            const uint8_t* p = at(x, y);
            ++bins[uint32_t(p[0] >> 4) << 8 | uint32_t(p[1] >> 4) << 4 | uint32_t(p[2] >> 4)];
        }
    const uint32_t common = std::max_element(bins.begin(), bins.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
    const int r = int(common >> 8) * 16 + 8, g = int(common >> 4 & 15) * 16 + 8, b = int(common & 15) * 16 + 8;
    int apart = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) {
            const uint8_t* p = at(x, y);
            apart += std::abs(p[0] - r) > 24 || std::abs(p[1] - g) > 24 || std::abs(p[2] - b) > 24;
        }
    return double(apart) / double(box.w * box.h);
}

// The Lore screen's sixteen myths and thirteen culture topics, each opened in its reader as the
// Lore screen opens it: the page's words are drawn in its text area, readable on what lies
// behind them (the culture map's page is its picture, whose place names are the page), its
// picture beside them, and the page passes the layout check. A myth the clan knows more of
// opens its longer telling with the detail button.
// In a process of its own: a second start of the game's groups in one process is not supported.
class ReaderPagesX11 : public ScreenLayoutX11 {};

TEST_F(ReaderPagesX11, EveryMythAndCultureTopicOpensAsAPageWithItsTextAndPictureDrawn) {
    SKIP_WITH_MESA_UNDER_ASAN();
    FrameClockPatch clock;
    const WindowSize size = LayoutWindow();
    StartGame(size);
    if (IsSkipped() || HasFatalFailure()) return;
    SetupNewGameWorld(4);
    ScriptGameDate = 1330 * 11;
    root().showMainScreen(8, 0);
    Settle();

    struct Page {
        std::string name;
        int chapter;
    };
    std::vector<Page> pages;
    for (int myth = 1; myth <= 16; ++myth) pages.push_back({"myth " + std::to_string(myth), myth});
    for (int topic = 1; topic <= 13; ++topic) pages.push_back({"topic " + std::to_string(topic), loreTopicChapter(topic)});
    LayoutCheck check = SampleLayoutCheck();
    const CZuUIRect screen = DesignArea();
    const char* shots = std::getenv("K7Q_LAYOUT_SHOTS");
    constexpr int kMapChapter = 36;
    int longer = 0;
    std::string faults;
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name + ", chapter " + std::to_string(page.chapter));
        root().showMythReader(page.chapter);
        Settle();
        auto* reader = dynamic_cast<MythController*>(root().currentScreen);
        ASSERT_NE(reader, nullptr);
        // The page as drawn: its picture and, but for the map, its words.
        auto look = [&](const std::string& name, size_t least) {
            const ScreenPixels shot{Capture(size.width, size.height), size.width, size.height};
            if (shots) KeepPng(fs::path(shots) / ("reader " + name + ".png"), shot);
            for (const std::string& f : check.Faults(rootController, shot, screen)) faults += name + ": " + f + "\n";
            CZuUIElement* picture = reader->background ? reader->background : reader->FindChild("MythImage", true);
            ASSERT_NE(picture, nullptr);
            // A picture of its own shapes, not one plain colour or a blank.
            EXPECT_GT(ShapesIn(shot, OnScreen(picture)), 0.05) << name << ": the page's picture is not drawn";
            if (page.chapter == kMapChapter) return;
            ASSERT_NE(reader->pageText, nullptr) << name << ": the page shows no text";
            const char* caption = CZuUILabel::GetCaption(reader->pageText);
            const std::string words = caption ? caption : "";
            EXPECT_GT(words.size(), least) << name << ": the page's text is short or missing: \"" << words << "\"";
            CZuUIRect box = OnScreen(reader->pageText);
            if (reader->textArea) box.Intersect(OnScreen(reader->textArea));
            CZuColour colour{};
            CZuUILabel::GetTextColour(reader->pageText, &colour);
            // The glyphs in their own colour, their edges blended: lines of words draw hundreds.
            EXPECT_GT(PixelsNear(shot, box, colour, 40), size.width) << name << ": the page's words are not drawn in "
                                                                     << box.w << "x" << box.h << " at " << box.x << "," << box.y;
        };
        look(page.name, 100);
        if (HasFatalFailure()) return;
        if (page.chapter < 16 && reader->detailButton && reader->detailButton->IsVisible()) {
            const size_t shortText = std::string(CZuUILabel::GetCaption(reader->pageText)).size();
            reader->toggleDetail();
            Settle();
            look(page.name + " in full", shortText);
            ++longer;
            if (HasFatalFailure()) return;
        }
        root().leaveMythReader();
        Settle();
    }
    EXPECT_GT(longer, 0) << "no myth opened its longer telling";
    EXPECT_TRUE(faults.empty()) << faults;
}

}  // namespace
}  // namespace zu::test
