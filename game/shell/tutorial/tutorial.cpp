/*
 * Runs the tutorial by turning intro pages, scenes and screens into step numbers. The rule tables
 * choose a step, and showStep replaces the box, stores the step in the ini file and reports the
 * progress. Some steps also register an observer, whose notification calls showStep again with a
 * later number. The tutorial object and its step list are shared globals made on first use;
 * release drops both, and a later use builds them anew from the stored step.
 */
#include "game/shell/tutorial/tutorial.h"

#include <memory>

#include "engine/core/crt/crt.h"
#include "engine/ui/property/property_values.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/clan/record/clan.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/text/plist.h"
#include "game/shell/tutorial/tutorial_box.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr const char* kStepKey = "tutorialIndex";
constexpr const char* kCompleteKey = "tutorialComplete";
constexpr const char* kReviewKey = "reviewRequested";
constexpr int32_t kTutorialAchievement = 18;
// Scene rules apply only while this script variable is true; for screens it only decides whether
// the magic is raised.
constexpr int16_t kTutorialVariable = 257;

// Steps whose box waits for "Tutorial:Next" to show the following one.
constexpr int32_t kStepsWaitingForNext[] = {15, 18, 19, 20, 30, 31, 32, 35, 37, 38};

Tutorial* g_tutorial = nullptr;
// The step list: the array of the property list, one dictionary per step.
CSimpleElement* g_steps = nullptr;
// Set before the file is read and kept after a failure, so a file without a usable list is not
// read again for every step.
bool g_stepsLoaded = false;

const CArray* steps() {
    if (!g_stepsLoaded) {
        g_stepsLoaded = true;
        // The layout is looked at only on this first read; the chosen list then stays until
        // release.
        PlistDocument doc(isLargeLayout() ? "WyMr/tutorial_ipad.plist" : "WyMr/tutorial.plist");
        // Without this the document would delete the tree at the end of the block and leave
        // g_steps dangling. Tutorial::release deletes it instead.
        doc.ownsRoot = false;
        g_steps = doc.root();
    }
    return asArray(g_steps);
}

bool complete() { return CIniFile::instance().getBool(kCompleteKey); }

// Scenes that show a step, and maybe wait for a notification to show the next.
struct SceneRule {
    int32_t scene;
    int32_t show;
    const std::string* wait;
    // The step shown once the notification in wait arrives; not used when wait is null.
    int32_t next;
};
const SceneRule kSceneRules[] = {
    {487, 22, &notifAdviceShow, 23}, {76, 24, nullptr, 0},   {80, 37, nullptr, 0},   {-4, 49, nullptr, 0},
    {35, 50, nullptr, 0},            {1015, 55, nullptr, 0}, {1141, 56, nullptr, 0}, {54, 57, nullptr, 0},
    {1162, 60, nullptr, 0},          {1131, 65, &notifTutorialNext, 66},
};
// These two scenes are handled in onSceneShown ahead of the table, because they need more than a
// fixed step.
constexpr int32_t kMagicScene = 77;
constexpr int32_t kCouncilScene = 948;

// What a screen rule does.
enum class ScreenAction {
    kShow,       // show, and wait when a notification is named
    kShowMagic,  // as kShow, then the player clan's magic is raised to 1 in the tutorial
    kSetStep,    // store the step, no box
    kReview,     // nothing, unless the review was asked for: then the catch-all
};

constexpr int32_t kAny = -1;

// One screen rule: kind (kAny for every kind), two kinds it leaves out, the year (0 any)
// and the step range.
struct ScreenRule {
    int32_t kind;
    // kAny leaves nothing out here, as long as no real screen has the kind -1.
    int32_t notKind, notKind2;
    int32_t year;
    // Both ends count, so 24, 24 matches step 24 alone.
    int32_t low, high;
    ScreenAction action;
    int32_t show;
    const std::string* wait;
    int32_t next;
};
// 1048576, far above the step numbers in the table, so a range from -kSteps to kSteps puts no
// practical limit on the step.
constexpr int32_t kSteps = 1 << 20;
// The first matching row wins, so the order matters. In a year that no row names, kind 4 at step
// 40 shows 41, and the row right after it catches the other kinds with 40; swapped, kind 4 would
// never get to 41 from there. Ranges tie a row to the progress made: kind 18 moves step 41 to 42,
// and only then does kind 4 lead to 43.
const ScreenRule kScreenRules[] = {
    {102, kAny, kAny, 1329, -kSteps, kSteps, ScreenAction::kShow, 10, nullptr, 0},
    {11, kAny, kAny, 1329, -kSteps, kSteps, ScreenAction::kShow, 11, &notifAdviceShow, 12},
    {kAny, 2, 13, 0, -kSteps, 20, ScreenAction::kShow, 13, nullptr, 0},
    {2, kAny, kAny, 0, -kSteps, 20, ScreenAction::kShow, 14, &notifTutorialNext, 15},
    {13, kAny, kAny, 1330, -kSteps, 16, ScreenAction::kShow, 17, &notifTutorialNext, 18},
    {2, kAny, kAny, 0, 24, 24, ScreenAction::kShow, 25, nullptr, 0},
    {6, kAny, kAny, 0, 25, 28, ScreenAction::kShow, 26, &notifTutorialNext, 27},
    {6, kAny, kAny, 0, 39, 39, ScreenAction::kShow, 40, nullptr, 0},
    {24, kAny, kAny, 0, 27, 27, ScreenAction::kShow, 28, nullptr, 0},
    {4, kAny, kAny, 0, 29, 40, ScreenAction::kShow, 41, nullptr, 0},
    {kAny, kAny, kAny, 0, 29, 40, ScreenAction::kShow, 40, nullptr, 0},
    {18, kAny, kAny, 0, 41, 41, ScreenAction::kShow, 42, nullptr, 0},
    {4, kAny, kAny, 0, 42, 42, ScreenAction::kShow, 43, nullptr, 0},
    {8, kAny, kAny, 0, 43, 43, ScreenAction::kShow, 44, nullptr, 0},
    {105, kAny, kAny, 0, 44, 44, ScreenAction::kSetStep, 45, nullptr, 0},
    {kAny, 105, kAny, 0, 44, 44, ScreenAction::kShow, 43, nullptr, 0},
    {8, kAny, kAny, 0, 45, 45, ScreenAction::kShow, 46, nullptr, 0},
    {7, kAny, kAny, 0, 46, 46, ScreenAction::kShowMagic, 47, &notifTutorialNext, 48},
    {kAny, kAny, kAny, 0, 50, 50, ScreenAction::kShow, 51, nullptr, 0},
    {kAny, kAny, kAny, 0, 51, 51, ScreenAction::kShow, 52, &notifTutorialNext, 69},
    {kAny, 6, kAny, 0, 52, 52, ScreenAction::kShow, 51, nullptr, 0},
    {6, kAny, kAny, 0, 69, 69, ScreenAction::kShow, 52, &notifTutorialNext, 69},
    {23, kAny, kAny, 0, 69, 69, ScreenAction::kShow, 53, nullptr, 0},
    {kAny, kAny, kAny, 0, 53, 53, ScreenAction::kShow, 54, nullptr, 0},
    {kAny, kAny, kAny, 0, 54, 54, ScreenAction::kShow, 55, nullptr, 0},
    {kAny, kAny, kAny, 0, 57, 57, ScreenAction::kShow, 58, nullptr, 0},
    {kAny, kAny, kAny, 0, 58, 58, ScreenAction::kShow, 59, nullptr, 0},
    {kAny, kAny, kAny, 0, 59, 59, ScreenAction::kShow, 58, nullptr, 0},
    {kAny, kAny, kAny, 0, 60, 60, ScreenAction::kShow, 61, nullptr, 0},
    {5, kAny, kAny, 0, 61, 61, ScreenAction::kShow, 62, nullptr, 0},
    {28, kAny, kAny, 0, 62, 62, ScreenAction::kShow, 63, nullptr, 0},
    {kAny, kAny, kAny, 0, 63, 63, ScreenAction::kShow, 64, nullptr, 0},
    {102, kAny, kAny, 1330, -kSteps, kSteps, ScreenAction::kShow, 67, nullptr, 0},
    {11, kAny, kAny, 1330, -kSteps, kSteps, ScreenAction::kShow, 68, nullptr, 0},
    {11, kAny, kAny, 1334, -kSteps, kSteps, ScreenAction::kReview, 0, nullptr, 0},
};

bool matches(const ScreenRule& r, int32_t kind, int32_t year, int32_t step) {
    if (r.kind != kAny && r.kind != kind) return false;
    if (kind == r.notKind || kind == r.notKind2) return false;
    if (r.year != 0 && r.year != year) return false;
    return step >= r.low && step <= r.high;
}

// The step object's holder: calls showStep on the tutorial.
PtrHolder* stepHolder(Tutorial* tutorial, int32_t step) {
    // The step is bound when the holder is made, so a later setStep does not change what the
    // notification shows.
    return new MethodPtrHolder1<Tutorial, void, int32_t>(tutorial, &Tutorial::showStep, step);
}

}  // namespace

Tutorial& Tutorial::instance() {
    if (!g_tutorial) g_tutorial = new Tutorial();
    return *g_tutorial;
}

// The step list goes with the tutorial, and clearing the flag lets the next steps() call read the
// file for the layout of that time.
void Tutorial::release() {
    delete g_tutorial;
    g_tutorial = nullptr;
    delete g_steps;
    g_steps = nullptr;
    g_stepsLoaded = false;
}

Tutorial::Tutorial() : step_(CIniFile::instance().getInt(kStepKey)) {}

Tutorial::~Tutorial() {
    // Deferred calls made by showStep hold this object as their target and would otherwise run on
    // a deleted tutorial.
    CDeferredCalls::instance().cancelTarget(HolderTargetAddress(this));
    hideBox();
    // Covers the current observer as well as replaced ones whose deferred removal was just
    // cancelled.
    for (const auto& [number, holder] : observers_) CNotificationCenter::instance().removeObserver(holder);
}

// The old box and observer go even when the tutorial is complete, but then the step stays
// unchanged and no new box appears. A step without text is still stored and counted.
void Tutorial::showStep(int32_t n) {
    hideBox();
    if (observer_) {
        // showStep may be running from this very holder, so its removal is left to a deferred
        // call. That call carries the number, not the pointer: if observer 5 is due for removal
        // and 6 is registered meanwhile, only 5 goes. Clearing observer_ keeps waitForNotification
        // from removing the old one right away.
        CDeferredCalls::instance().add(
            new MethodPtrHolder1<Tutorial, void, uint64_t>(this, &Tutorial::removeObserverNumbered, nextObserver_), 0);
        observer_ = nullptr;
    }
    if (complete()) return;
    setStep(n);
    box_ = createBox(n);
    if (box_)
        if (RootController* root = RootController::current()) {
            root->AddChild(box_);
            box_->placeInCorner();
        }
    // Such steps form chains: 18 waits and shows 19, then 20, then 21, which is not in the list
    // and ends the chain.
    for (int32_t waiting : kStepsWaitingForNext)
        if (n == waiting)
            CDeferredCalls::instance().add(new MethodPtrHolder2<Tutorial, void, int32_t, std::string>(
                                               this, &Tutorial::waitForNotification, n + 1, notifTutorialNext),
                                           0);
    // Integer division rounds down, so 100 is reached only at kLastCountedStep itself.
    if (n <= kLastCountedStep) ReportAchievement(kTutorialAchievement, n * 100 / kLastCountedStep);
    // Set after the box was made, so the last counted step still shows; the next showStep then
    // stops at the complete() check.
    if (n == kLastCountedStep) CIniFile::instance().setBool(kCompleteKey, true);
}

// A number that is already gone is ignored, so a late deferred call does no harm. The map entry
// and observer_ are cleared before the notification centre is told, so neither refers to the
// holder afterwards.
void Tutorial::removeObserverNumbered(uint64_t number) {
    const auto found = observers_.find(number);
    if (found == observers_.end()) return;
    PtrHolder* holder = found->second;
    observers_.erase(found);
    if (holder == observer_) observer_ = nullptr;
    CNotificationCenter::instance().removeObserver(holder);
}

void Tutorial::waitForNotification(int32_t step, std::string name) {
    // While observer_ is set, its number is nextObserver_, because both change together below. At
    // most one observer is current; older ones may stay in observers_ until their deferred removal
    // runs.
    if (observer_) removeObserverNumbered(nextObserver_);
    observer_ = stepHolder(this, step);
    observers_[++nextObserver_] = observer_;
    CNotificationCenter::instance().addObserver(name, observer_);
}

// Uses g_tutorial directly, since instance() would create a new tutorial if a box went after
// release. Only the current box is forgotten; an older one leaves box_ alone.
void Tutorial::boxDeleted(const TutorialBox* box) {
    if (g_tutorial && g_tutorial->box_ == box) g_tutorial->box_ = nullptr;
}

void Tutorial::setStep(int32_t n) {
    step_ = n;
    CIniFile::instance().setInt(kStepKey, n);
}

void Tutorial::hideBox() {
    if (!box_) return;
    TutorialBox* box = box_;
    // Cleared before the deletion, so a boxDeleted call made during it finds no match and hideBox
    // cannot delete the box twice.
    box_ = nullptr;
    if (zu::CZuUIElement* parent = box->GetParent()) parent->RemoveChild(box);
    delete box;
}

void Tutorial::bringBoxToFront() {
    if (!box_) return;
    RootController* root = RootController::current();
    if (!root) return;
    // A box made while there was no root has no parent yet and is only added. Otherwise it is
    // taken out first, so that adding it again puts it after the root's other children.
    if (box_->GetParent() == root) root->RemoveChild(box_);
    root->AddChild(box_);
    box_->placeInCorner();
}

void Tutorial::setBoxVisible(bool visible) {
    if (!box_) return;
    box_->SetVisible(visible);
    if (visible) bringBoxToFront();
}

void Tutorial::onIntroPage(int32_t page) {
    // Page 13 jumps to step 9, whatever was stored before. Besides it, pages up to 4 and pages 6,
    // 7, 9 and 12 show a step; the others leave the box as it is.
    if (page == 13) setStep(9);
    else if (page > 4 && page != 6 && page != 7 && page != 9 && page != 12) return;
    if (complete()) return;
    showStep(step_);
    // The stored step runs one ahead during the intro: with 3 stored, the page shows 3 and leaves
    // 4 for the next one.
    setStep(step_ + 1);
}

void Tutorial::showAndWait(int32_t show, const std::string& name, int32_t next) {
    // This order is needed: showStep drops the current observer, so a wait registered before it
    // would be lost.
    showStep(show);
    waitForNotification(next, name);
}

void Tutorial::raiseMagicToOne() {
    if (CClan* player = PlayerClan(); player && player->magic < 1) player->SetMagic(1);
}

void Tutorial::onSceneShown(int32_t sceneId) {
    if (!ScriptVars[kTutorialVariable].IsTrue()) return;
    if (sceneId == kCouncilScene) {
        // From step 37 to 39 this scene leads to 39. Otherwise it shows 29 and then waits, and the
        // large layout skips step 30 by going on to 31.
        if (step_ >= 37 && step_ <= 39) return showStep(39);
        return showAndWait(29, notifTutorialNext, isLargeLayout() ? 31 : 30);
    }
    if (sceneId == kMagicScene) {
        showAndWait(34, notifTutorialNext, 35);
        return raiseMagicToOne();
    }
    // A scene without a rule shows nothing and keeps the current box, unlike a screen without one.
    for (const SceneRule& r : kSceneRules) {
        if (r.scene != sceneId) continue;
        if (r.wait) showAndWait(r.show, *r.wait, r.next);
        else showStep(r.show);
        return;
    }
}

void Tutorial::onScreenShown(int32_t kind) {
    const int32_t year = GameYear();
    for (const ScreenRule& r : kScreenRules) {
        if (!matches(r, kind, year, step_)) continue;
        switch (r.action) {
            case ScreenAction::kSetStep: return setStep(r.show);
            case ScreenAction::kReview:
                // Without the review request the screen changes nothing, not even the box.
                // Returning here also keeps it from reaching the catch-all below.
                if (!CIniFile::instance().getBool(kReviewKey)) return;
                return showStep(step_);
            case ScreenAction::kShow:
            case ScreenAction::kShowMagic:
                if (r.wait) showAndWait(r.show, *r.wait, r.next);
                else showStep(r.show);
                // The variable is tested here because screens, unlike scenes, are not held back by
                // it at the start.
                if (r.action == ScreenAction::kShowMagic && ScriptVars[kTutorialVariable].IsTrue()) raiseMagicToOne();
                return;
        }
    }
    // No rule matched: the current step is shown again with a fresh box, and the observer it had
    // is dropped.
    showStep(step_);
}

TutorialBox* Tutorial::createBox(int32_t n) {
    const CArray* list = steps();
    if (n == 70) zu::trace("stp\n");
    // The step number is the index into the array, counted from 0. A number outside it, an entry
    // that is no dictionary and a text that is no string all end as null and get the trace below.
    const CDict* entry = list ? asDict(list->at(n)) : nullptr;
    const CString* text = entry ? asString(entry->get("text")) : nullptr;
    if (!text) {
        zu::printf("Tutorial: no text for step %d\n", int(n));
        return nullptr;
    }
    // The corner is optional; without it the box receives an empty string. entry cannot be null
    // here, since text was found in it.
    const CString* corner = asString(entry->get("corner"));
    zu::trace("%s, %s\n", text->text().c_str(), corner ? corner->text().c_str() : "");
    zu::CZuUIElementBucketScope bucket;
    return new TutorialBox(text->text(), corner ? corner->text() : std::string());
}

}  // namespace wymr
