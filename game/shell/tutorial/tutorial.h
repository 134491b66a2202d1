// The tutorial: numbered hint boxes (steps 0 to 69) whose texts and corners come from a
// property list, shown in reaction to the intro pages, the story scenes and the main screens
// the player opens, and to "Tutorial:Next" that screens post when a hint was followed. The
// step survives restarts in "tutorialIndex"; step 68 sets "tutorialComplete", after which no
// box is shown. Each step up to 68 reports the tutorial achievement's share.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace wymr {

class PtrHolder;
class TutorialBox;

class Tutorial {
public:
    static constexpr int32_t kLastCountedStep = 68;

    // Made on first use with the step from "tutorialIndex".
    static Tutorial& instance();
    // Drops the instance (its box and observer) and the step list; the next use starts over.
    static void release();

    void showStep(int32_t n);
    // The notification shows that step; it replaces the observer.
    void waitForNotification(int32_t step, std::string name);
    // Stores the step; shows nothing.
    void setStep(int32_t n);
    void hideBox();
    void bringBoxToFront();
    void setBoxVisible(bool visible);
    void onIntroPage(int32_t page);
    // Scenes count only while script variable 257 is true.
    void onSceneShown(int32_t sceneId);
    // The root controller's screen kinds; the first rule that matches acts.
    void onScreenShown(int32_t kind);
    // The box of step n, or null (traced) when the list has no text for it.
    TutorialBox* createBox(int32_t n);

    // A box deleted elsewhere (its screen's element tree going) is forgotten.
    static void boxDeleted(const TutorialBox* box);

    int32_t step() const { return step_; }
    TutorialBox* box() const { return box_; }
    PtrHolder* observer() const { return observer_; }

private:
    Tutorial();
    ~Tutorial();
    // Queued removals name the observer by its number, so that a holder made later at the
    // same address is never taken for it.
    void removeObserverNumbered(uint64_t number);
    void showAndWait(int32_t show, const std::string& name, int32_t next);
    void raiseMagicToOne();

    int32_t step_ = 0;
    TutorialBox* box_ = nullptr;
    PtrHolder* observer_ = nullptr;
    std::map<uint64_t, PtrHolder*> observers_;
    uint64_t nextObserver_ = 0;
};

}  // namespace wymr
