// The game's entry: start-up, the frame loop until the platform or the player asks to quit,
// and the shutdown in reverse.
#include <unistd.h>

#include <csignal>

#include <string>
#include <string_view>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"
#include "engine/core/objects/managed.h"
#include "engine/core/resources/res_group.h"
#include "engine/core/sound/sound.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_font_lib.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/swraster/sw_register.h"
#include "engine/ui/style/style_manager.h"
#include "engine/ui/text/ui_text_input.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "framework/ostrel/src/velkaro/external/game_engine.h"
#include "framework/ostrel/src/velkaro/microedition/midlet/platform_request.h"
#include "game/clan/counsel/counsel_texts.h"
#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/screens/screens.h"
#include "game/shell/achievements/achievements.h"
#include "game/shell/command_handler.h"
#include "game/shell/frame/display_mode.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/lasting_objects.h"
#include "game/shell/profile/profile.h"
#include "game/shell/quit_alert.h"
#include "game/shell/sdk_calls.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/ui_frame.h"
#include "game/shell/widgets/button_tap.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/person_list.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/quantity_label.h"
#include "game/shell/widgets/touchable_image.h"
#include "game/shell/widgets/ui_button.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

// The key the SDK's masked settings resource was written with.
constexpr int32_t kMaskingValue = 32;
constexpr int32_t kHandheldOsId = 13;
// Exit code of a crash; the platform's 0 would report a crash as a clean end.
constexpr int kCrashExitCode = 70;
// Exit code of a start that a data file or an SDK step ended.
constexpr int kStartFailedExitCode = 1;
constexpr int32_t kAlertDialogCallback = 0;

// The game's element classes, in the order they register. Later screens add their creators;
// a row without one is not registered yet.
const ElementClass kElementClasses[] = {
    {"CCheckBox", &CCheckBox::Create, sizeof(CCheckBox)},
    {"ListFilter", &ListFilter::Create, sizeof(ListFilter)},
    {"QuantityLabel", &QuantityLabel::Create, sizeof(QuantityLabel)},
    {"CButtonTap", &CButtonTap::Create, sizeof(CButtonTap)},
    {"CUIButton", &CUIButton::Create, sizeof(CUIButton)},
    {"RingSlider", &RingSlider::Create, sizeof(RingSlider)},
    {"ZoomingScroll", nullptr, 0},
    {"PickListView", &PickListView::Create, sizeof(PickListView)},
    {"CPersonListView", &CPersonListView::Create, sizeof(CPersonListView)},
    {"CCommonScrollView", &CCommonScrollView::Create, sizeof(CCommonScrollView)},
    {"CTouchableImage", &CTouchableImage::Create, sizeof(CTouchableImage)},
    {"CScrollDescription", &CScrollDescription::Create, sizeof(CScrollDescription)},
};
constexpr size_t kElementClassCount = sizeof(kElementClasses) / sizeof(kElementClasses[0]);

void RegisterElementClasses() {
    for (const ElementClass& c : kElementClasses)
        if (const ElementClass* e = c.create ? &c : screenElementClass(c.name))
            zu::ZuClassFactoryAdd(e->name, e->create, e->size);
}

// The last registered goes first, then the others in their order.
void RemoveElementClasses() {
    for (size_t i = 0; i < kElementClassCount; ++i) {
        const ElementClass& c = kElementClasses[(i + kElementClassCount - 1) % kElementClassCount];
        if (c.create || screenElementClass(c.name)) zu::ZuClassFactoryRemove(zu::ZuStringHash(c.name));
    }
}

// A signal handler may not print or unwind: end at once, and not as a success.
void onCrashSignal(int signal) {
    static volatile sig_atomic_t calls = 0;
    const bool first = calls == 0;
    calls = 1;
    if (first && signal == 11) ::_exit(kCrashExitCode);
}

void InputFrame(bool clearWhite) {
    zu::api::k7qDeviceBacklightOn();
    zu::api::k7qKeyboardUpdate();
    zu::api::k7qPointerUpdate();
    if (clearWhite) zu::ZuGxSetColClear(255, 255, 255, 255);
    zu::ZuGxClear(zu::kZuGxClearAll);
}

void EndStartFrame() {
    zu::ZuGxFlush();
    zu::ZuGxSwapBuffers();
    zu::api::k7qDeviceYield(1);
}

// The screen group of this screen's class, which its failure names.
const char* g_screenGroupName = nullptr;

zu::CZuResGroup* LoadScreenGroups() {
    zu::CZuResManager* res = zu::ZuResManager();
    switch (ScreenMetrics::instance().deviceClass()) {
        case kDeviceLarge:
            res->LoadGroup("WyMR_res.group", false);
            g_screenGroupName = "WyMR1024.group";
            break;
        case kDeviceSmall:
            if (LowMemScreen(zu::g_zuGx->screenWidth, zu::g_zuGx->screenHeight)) {
                lowMemDevice = true;
                zu::printf("!!! LOWMEM_DEVICE\n");
            }
            g_screenGroupName = "WyMR480.group";
            break;
        default:
            res->LoadGroup("WyMR_res.group", false);
            g_screenGroupName = "WyMR.group";
            break;
    }
    return res->LoadGroup(g_screenGroupName, false);
}

// Every screen is laid out from the screen group and styled by its sheet: without them the
// window would stay black and take no input, so the start ends, told in the error dialog.
bool ScreenGroupReady(zu::CZuResGroup* group, zu::CZuUIStylesheet* sheet) {
    if (group && sheet) return true;
    std::string why = "it is missing or cannot be read";
    if (group) why = "it holds no style sheet \"zuui\"";
    else if (*zu::ZuResLastLoadError()) why = zu::ZuResLastLoadError();
    const std::string text = std::string("The game cannot start: its screens in ") + g_screenGroupName +
                             ".bin could not be loaded (" + why + ").";
    zu::api::k7qDebugErrorShow(0, text.c_str());
    return false;
}

bool DataFileThere(const char* path) {
    zu::FILE* f = zu::fopen(path, "rb");
    if (f) zu::fclose(f);
    return f != nullptr;
}

// The game's model from the data folder, until the game object loads it. A file the game
// cannot play without that is there but refused ends the start: the answer is why, or empty.
// One that is missing may still come with the data pack's download.
std::string LoadGameModel() {
    std::string refused;
    // The map's and the scenes' readers trace their own refusals.
    const auto refuse = [&](const char* path, const std::string& why) {
        if (refused.empty() && DataFileThere(path)) refused = why;
    };
    if (LoadWorldContent()) {
        zu::printf("WyMR_PC: world content read from %s\n", kWorldContentFileName);
    } else {
        zu::printf("WyMR_PC: %s\n", WorldContentError().c_str());
        refuse(kWorldContentFileName, WorldContentError());
    }
    // Without its texts the advisor shows their names: the game goes on.
    if (LoadCounselTexts()) zu::printf("WyMR_PC: counsel texts read from %s\n", kCounselTextFileName);
    else zu::printf("WyMR_PC: %s\n", CounselTextError().c_str());
    if (loadMap()) zu::printf("WyMR_PC: map read from %s, %d zones\n", kMapFileName, ZoneCount());
    else refuse(kMapFileName, MapLoadError());
    // The game object opens the scenes again; a damaged file is told before the first frame.
    if (LoadSceneFile()) CloseSceneFile();
    else refuse(kSceneFileName, SceneFileError());
    InstallSceneFlow();
    InstallSeenSceneFlags();
    // Scenes may come from downloads: the setting bounds the words one run may execute.
    int32_t sceneSteps = 0;
    zu::api::k7qConfigGetInt("WyMR", "sceneStepBudget", &sceneSteps);
    if (sceneSteps > 0) SetSceneStepBudget(static_cast<uint32_t>(sceneSteps));
    // A fixed seed plays the same game again (tests, and players retracing a run).
    int32_t seed = 0;
    if (zu::api::k7qConfigGetInt("WyMR", "ScriptSrand", &seed) == 0) {
        SetNewGameSeed(static_cast<uint32_t>(seed));
        zu::printf("WyMR_PC: new games seed their dice with %d\n", int(seed));
    }
    // The intro's answers set the new game's world up; until then only the player's clan exists.
    ResetGameState();
    return refused;
}

}  // namespace

}  // namespace wymr

int main(int argc, char** argv) {
    using namespace wymr;
    zu::printf("WyMR_PC: main started, argc %d, argv[0] %s\n", argc, argv[0]);
    // The layers below reach the ones above them only through what is handed over here.
    zu::ZuSwRasterRegister();
    qmt::velkaro::installPlatform();
    FrameLoopState& loop = TheFrameLoop();
    zu::signal(11, onCrashSignal);
    loop.quitRequested = false;
    if (zu::api::k7qDeviceGetInt(K7Q_DEVICE_OS_ID) == K7Q_DEVICE_OS_DESKTOP) ApplyDisplayMode();
    zu::printf("Screen size at run = %u x %u\n", unsigned(zu::api::k7qSurfaceGetInt(K7Q_SURFACE_WIDTH)),
               unsigned(zu::api::k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT)));
    installAchievements();
    const std::string modelRefused = LoadGameModel();
    if (!modelRefused.empty()) zu::api::k7qDebugErrorShow(0, ("The game cannot start: " + modelRefused + ".").c_str());

    zu::ZuGxInit();
    zu::ZuUIInit();
    zu::ZuGxFontInit();
    zu::ZuSoundStart();
    InputFrame(true);
    EndStartFrame();

    auto* view = new zu::CZuUIView();
    auto* controller = new zu::CZuUIController();
    auto* commands = new CCommandHandler(view);
    theSplash = new SplashLogos("WyMr/BK_screen.png", "WyMr/Tavrin_screen.png");
    zu::CZuUITextInput* input;
    {
        zu::CZuUIElementBucketScope bucket;
        input = new zu::CZuUITextInput();
    }
    RegisterElementClasses();
    InputFrame(true);
    theSplash->update(SplashLogos::kFrameStep);
    EndStartFrame();

    zu::CZuResGroup* screenGroup = LoadScreenGroups();
    zu::CZuUIStylesheet* sheet = nullptr;
    if (screenGroup) {
        sheet = static_cast<zu::CZuUIStylesheet*>(screenGroup->GetResNamed("zuui", "CZuUIStylesheet", 0));
        if (sheet && zu::ZuUIStyleManager()) zu::ZuUIStyleManager()->SetStylesheet(sheet);
    }
    const bool screensReady = ScreenGroupReady(screenGroup, sheet);
    adjustFontMaterials();
    initColours();
    initFonts();
    const int32_t width = zu::g_zuGx->screenWidth, height = zu::g_zuGx->screenHeight;
    zu::trace("WIDTH = %d, HEIGHT = %d || WIDTH = %d, HEIGHT = %d\n", width, height, zu::ZuGLGetInt(0),
               zu::ZuGLGetInt(1));
    const char* osName = zu::api::k7qDeviceGetString(K7Q_DEVICE_TEXT_MODEL);
    if (osName && std::string_view(osName) == "OSX_NOSOUND") {
        zu::printf("<WARNING> ================== SOUND is MUTE to LOW =================\n");
        zu::api::k7qAudioSetInt(K7Q_AUDIO_VOLUME, 20);
    }
    zu::k7qWindowRegister(2, reinterpret_cast<const void*>(&onAppDeactivated), nullptr);
    zu::k7qWindowRegister(3, reinterpret_cast<const void*>(&onAppActivated), nullptr);
    // The SDK's start selects the saved player, which needs the game's profile class.
    installGameProfile();
    // The framework renders over the game's GL; a run without GL (no display) starts it without
    // rendering, since a rendering start refuses there and would leave the SDK unstarted.
    const bool noGl = zu::api::k7qGLGetInt(K7Q_GL_ES_VERSION) <= 0;
    const int32_t bridge = gameEngineInit(width, height, nullptr, 0, 16, 1, kMaskingValue, 0, noGl);
    zu::printf("WyMR_PC: framework start answered %d\n", bridge);
    bool started = modelRefused.empty() && screensReady &&
                   runSdkStartStep("the first profile round", selectFirstProfile);
    startServerArticles();
    registerInputCallbacks();

    registerGameScreens();
    bool dataReady = false;
    started = started && runSdkStartStep("the data pack", [&] { dataReady = dataPackReady(); });
    {
        zu::CZuUIElementBucketScope bucket;
        new RootController(!dataReady);
    }
    // Without the pack the root loads once the download is in (the profile's cache hook).
    if (dataReady) rootController->viewDidLoad();
    else if (started) zu::printf("WyMR_PC: the root waits for the data pack\n");
    rootController->viewLoaded = true;
    started = started && runSdkStartStep("the Google Play Games login", loginGooglePlayGames);
    bksdk::QCProfilePtr heldProfile;
    started = started && runSdkStartStep("the second profile round", [&] { heldProfile = selectSecondProfile(); });
    zu::k7qDialogRegister(kAlertDialogCallback, reinterpret_cast<const void*>(&onAlertDialogResult), nullptr);
    // The view's layout call makes it the view's child as well.
    view->AddElementToLayout(rootController, 1, 1, {0, 0});
    view->Layout();
    view->SetRenderMode(2);
    zu::ZuGxSetColClear(255, 255, 255, 255);
    ScreenMetrics& metrics = ScreenMetrics::instance();
    if (!((height == 800 || height == 752) && !metrics.nonStandardAspect()))
        if (zu::CZuUIElement* first = view->GetChild(0)) first->SetTransform(metrics.rootTransform());
    input->CreateSoftKeyboard("soft_keyboard");
    input->SetCursorFlashPeriod(10000);
    if (zu::api::k7qDeviceGetInt(K7Q_DEVICE_OS_ID) == kHandheldOsId) {
        input->SetEditorMode(zu::CZuUITextInput::kOS);
        input->SetPrompt("Enter Text: ");
    } else {
        input->SetEditorMode(zu::CZuUITextInput::kHardwareKeyboard);
    }

    if (!started) loop.quitRequested = true;
    int frames = 0;
    while (!loop.quitRequested) {
        RunFrame();
        ++frames;
    }
    zu::printf("WyMR_PC: the frame loop ran %d frames\n", frames);

    view->DestroyElements();
    rootController = nullptr;
    if (screenGroup) zu::ZuResManager()->DestroyGroup(screenGroup);
    delete theSplash;
    theSplash = nullptr;
    heldProfile = nullptr;
    delete input;
    delete controller;
    delete view;
    RemoveElementClasses();
    unregisterInputCallbacks();
    delete commands;
    zu::k7qDialogUnRegister(kAlertDialogCallback, reinterpret_cast<const void*>(&onAlertDialogResult));
    // Before the graphics stop: the cache, the metrics and the tutorial hold their textures.
    releaseLastingObjects();
    zu::ZuGxFontTerminate();
    zu::ZuSoundStop();
    zu::ZuUITerminate();
    while (zu::ZuGxInitCount() > 0) zu::ZuGxTerminate();
    ResetClans();
    const int exitCode = started ? 0 : kStartFailedExitCode;
    zu::printf("WyMR_PC: main ends with exit code %d\n", exitCode);
    return exitCode;
}
