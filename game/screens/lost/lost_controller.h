// The end of a lost game (kind 106), also the base of the won screen: the end picture, the
// restart confirmation that leads to a new game without the tutorial, the share texts and the
// saga viewer's place. Mail and short-message sharing do nothing on this platform.
#pragma once

#include <string>

#include "game/shell/frame/alert_view_delegate.h"
#include "game/shell/frame/ui_controller.h"

namespace wymr {

class PtrHolder;

class LostController : public CUIController, public CUIAlertViewDelegate {
public:
    explicit LostController(int outcome);
    ~LostController() override;

    // The share text without its first "#WyMR ".
    virtual void tweetText(std::string& out);
    virtual void shareText(std::string& out);

    void loadLayout();
    void viewWillDisappear(bool animated) override;
    void didDismissWithButtonIndex(CMessageView* alert, int32_t index) override;

    void twitter(zu::CZuUIElement*) {}
    void restartGame(zu::CZuUIElement*);
    void emailSaga(zu::CZuUIElement*);
    void showSaga(zu::CZuUIElement*);

    zu::CZuUIElement* root = nullptr;
    int outcome;
    zu::CZuUIElement* sagaView = nullptr;
    PtrHolder* sagaObserver = nullptr;

protected:
    void removeDelegates();
    // The end picture and, on large layouts, the page behind it, into a layout's children.
    void setBackground(zu::CZuUIElement* layout);

private:
    void closeSaga();
};

// The final page of a won game: the lost screen's restart and saga, and for the endings with a
// slide show the button that plays it again.
class WonController : public LostController {
public:
    explicit WonController(int kind);

    void viewDidLoad() override;
    void replayVictory(zu::CZuUIElement*);

    zu::CZuUIElement* replayButton = nullptr;
    zu::CZuUIElement* replayCaption = nullptr;
    zu::CZuUIElement* restartCaption = nullptr;
    zu::CZuUIElement* shortHead = nullptr;
};

// The e-mail's subject and body for an outcome; what the mail composer would be handed.
std::string sagaMailSubject(const std::string& clanName);
std::string sagaMailBody(int outcome);

}  // namespace wymr
