/*
 * Plays the end pictures as a chain of deferred calls, each queuing the next, with a cross-fade
 * between two stacked images. viewDidLoad prepares the music and the first picture, and
 * viewDidAppear starts the chain. nextPicture puts the new picture on the back image, OnUpdate
 * fades the front one out over it, and then the front takes over the back's texture. After the
 * last picture the chain ends in showWon.
 */
#include "game/screens/victory/victory_controller.h"

#include "engine/ui/widget/ui_label.h"
#include "game/clan/people/person.h"
#include "game/screens/kit/management_controller.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"

namespace wymr {

namespace {

constexpr char kVictoryTutorialBackground[] = "WyMr/textures/plashki/tutorial_background.jpg";

// A null element or one that is no image gives null, so OnUpdate can compare textures without
// checking the elements first.
zu::CZuTexture* textureOf(zu::CZuUIElement* e) {
    auto* image = dynamic_cast<zu::CZuUIImage*>(e);
    return image ? image->GetTexture() : nullptr;
}

void setTexture(zu::CZuUIElement* e, zu::CZuTexture* t) {
    if (auto* image = dynamic_cast<zu::CZuUIImage*>(e)) image->SetTexture(t);
}

// Rewrites the alpha alone and keeps the element's red, green and blue.
void setAlphaByte(zu::CZuUIElement* e, uint8_t a) {
    if (!e) return;
    zu::CZuColour c = e->GetColour();
    c.a = a;
    e->SetColour(c);
}

}  // namespace

VictoryController::VictoryController(int victoryKind) : kind(victoryKind) {
    layoutRoot = cloneTemplate("VictoryController");
    if (layoutRoot) {
        if (ScreenMetrics::instance().deviceClass() == kDeviceNormal)
            setTexture(layoutRoot->FindChild("BackGround", true), loadTexture(kVictoryTutorialBackground, false, false));
        contentElement = layoutRoot;
        AddChild(layoutRoot);
        frontImage = layoutRoot->FindChild("image1", true);
        backImage = layoutRoot->FindChild("image2", true);
        if (frontImage) frontImage->SetModulatesColour(true);
    }
    // OnUpdate drives the fade, so the controller has to be marked as wanting updates.
    SetUpdatable(true);
}

VictoryController::~VictoryController() {
    // Queued calls hold a raw pointer to this controller, so they have to be cancelled before it
    // goes away.
    CDeferredCalls::instance().cancelTarget(this);
    // Non-null only when the show never started, as viewDidAppear hands the track on and clears
    // the pointer.
    delete music;
}

void VictoryController::viewDidLoad() {
    CIniFile& settings = CIniFile::instance();
    // One of the three sound settings is enough to load the track. With all of them off music
    // stays null, and viewDidAppear passes that null on.
    if (settings.getBool("adventureMusic") || settings.getBool("seasonMusic") || settings.getBool("soundEffects"))
        music = new MusicTrack("WyMr/sound/WinGameMusic", ".mp3");
    setTexture(frontImage, endGamePicture(1));
    if (backImage) backImage->SetVisible(false);
}

void VictoryController::viewDidAppear(bool) {
    // The view may appear more than once; a second start would queue a second chain and run
    // through the pictures twice as fast.
    if (started) return;
    started = true;
    stopMusic();
    // The music service owns the track from here.
    MusicTrack* track = music;
    music = nullptr;
    playJingleTrack(track);
    CDeferredCalls::instance().add(new MethodPtrHolder<VictoryController>(this, &VictoryController::nextPicture),
                                   kPictureInterval);
}

// Only the first two pictures depend on the kind: on the small layout picture 1 is E1q.jpg for
// kind 3 and E1k.jpg otherwise, while picture 5 is E5.jpg for both.
std::string VictoryController::endGamePicturePath(int n) const {
    const bool large = isLargeLayout();
    const char* pattern;
    if (n > 2) pattern = large ? "WyMr/textures/EndGame~ipad/E%d~ipad.jpg" : "WyMr/textures/EndGame/E%d.jpg";
    else if (kind == 3) pattern = large ? "WyMr/textures/EndGame~ipad/E%dq~ipad.jpg" : "WyMr/textures/EndGame/E%dq.jpg";
    else pattern = large ? "WyMr/textures/EndGame~ipad/E%dk~ipad.jpg" : "WyMr/textures/EndGame/E%dk.jpg";
    return formatString(pattern, n);
}

zu::CZuTexture* VictoryController::endGamePicture(int n) {
    lastTexture = loadTexture(endGamePicturePath(n).c_str(), false, false);
    return lastTexture;
}

void VictoryController::OnUpdate(int32_t delta) {
    if (!fading) return;
    // An update of 700 units takes 0.1 off, so the first such step brings the alpha from 255 to
    // 229.
    fade -= float(delta) / kFadeUnits;
    if (fade > 0) {
        setAlphaByte(frontImage, uint8_t(fade * 255));
        return;
    }
    // The swap, the return to full alpha and the hiding of the back image happen in one update, so
    // the finished picture stays on screen without a gap.
    fade = 0;
    fading = false;
    zu::CZuTexture* old = textureOf(frontImage);
    setTexture(frontImage, textureOf(backImage));
    // Released only once the front image no longer uses it, and not at all when both images share
    // one texture, which is still being shown.
    if (old && old != textureOf(frontImage)) releaseTexture(old);
    setAlphaByte(frontImage, 255);
    if (backImage) backImage->SetVisible(false);
}

void VictoryController::nextPicture() {
    // The count starts at 1 with the first picture already up, so 16 calls bring in pictures 2 to
    // 17. The next call finds 17 reached and queues showWon instead: about 34 s after the start,
    // plus the 0.5 s delay.
    if (picture >= kPictureCount) {
        CDeferredCalls::instance().add(new MethodPtrHolder<VictoryController>(this, &VictoryController::showWon),
                                       kWonDelay);
        return;
    }
    ++picture;
    setTexture(backImage, endGamePicture(picture));
    if (backImage) backImage->SetVisible(true);
    fade = 1.0f;
    fading = true;
    // The interval has to stay longer than a fade, because the next call replaces the back texture
    // that a running fade still needs.
    CDeferredCalls::instance().add(new MethodPtrHolder<VictoryController>(this, &VictoryController::nextPicture),
                                   kPictureInterval);
}

void VictoryController::showWon() {
    if (RootController* root = RootController::current()) root->showWinLose(kind);
}

}  // namespace wymr
