// The reader of the game's reference texts: one chapter of the myths (1-28), the culture
// pages (29-35, 37), the culture map (36) or the manual (38-60), shown as an HTML page in a
// web view over a picture. Without the web-view extension the reader keeps no web view and
// shows its pictures and buttons only. It is also the base of the story screens, which use
// the page handlers without a reader of their own.
#pragma once

#include <cstdint>
#include <string>

#include "game/shell/frame/base_controller.h"

namespace zu {
class CZuTexture;
class CZuUILabel;
}

namespace wymr {

enum ReaderKind : int { kReaderNone = -1, kReaderMyth = 0, kReaderCulture = 1, kReaderCultureMap = 2, kReaderManual = 3 };

// The reader kind of a chapter: myth below 29, the map at 36, the manual from 38, else culture.
int readerKindOf(int chapter);
// The words of an HTML page as the reader shows them without a web view: the tags gone (and
// what head, style and script hold), paragraphs and headings apart by a blank line, line
// breaks and list items on lines of their own, runs of blanks as one, the common entities.
std::string pageTextOf(const std::string& html);
// The page name of chapter 1..60; null for any other chapter.
const char* readerPageName(int chapter);
// The lore level of myth c in the player clan: its mystery level for 1..15, else 2.
int mythLoreLevel(int chapter);

class MythController : public BaseController {
public:
    static constexpr int kContentsChapter = 38;

    // A reader of that chapter.
    explicit MythController(int chapter);
    // The base of the story screens: the page handlers only, no layout, no web view.
    MythController();
    ~MythController() override;

    void viewDidLoad() override;
    bool onBackPressed() override;
    // A myth takes the management screens' side bands, the culture pages and the manual the
    // menu's; the story screens (no reader kind) keep those of the kind they are shown as.
    int bandKind() const override;
    virtual void close();

    // True when a page went to the web view or there is none; false when the file is missing.
    bool showPage();
    void toggleDetail();
    // The manual inside another reader-based screen (the scene screen's "tappedManual").
    void openManual();
    void destroyWebView();
    // False when the reader dealt with the link, true to leave it to the web view.
    bool onWebViewNavigate(const char* url);

    // The picture on a page element: a plain picture on large layouts, both button faces on
    // small ones.
    static void applyPicture(zu::CZuUIElement* picture, zu::CZuTexture* texture, bool asImage);

    int detailMode = 0;
    int chapter = -1;
    int readerKind = kReaderNone;
    std::string currentPage;
    int detailVariant = 0;
    std::string lastPicture;
    int32_t webView = 0;
    zu::CZuUIElement* detailButton = nullptr;
    zu::CZuUIElement* contentsButton = nullptr;
    zu::CZuUIElement* nextPageButton = nullptr;
    zu::CZuUIElement* previousPageButton = nullptr;
    zu::CZuUIElement* textArea = nullptr;
    // The page's text in the text area when there is no web view.
    zu::CZuUILabel* pageText = nullptr;
    zu::CZuUIElement* manualRoot = nullptr;
    // The page picture (the base controller's background element).
    zu::CZuUIElement* background = nullptr;

protected:
    // Registers a handler of this screen under "MythController".
    void addReaderHandler(const char* name, void (MythController::*handler)(zu::CZuUIElement*));
    void createWebView();
    void showWebViewOver(zu::CZuUIElement* area);

private:
    void buildManual(zu::CZuUIElement* layout);
    // The page file's words in the text area (none when the file is missing).
    void showPageText(const std::string& path);
    void setManualButtons();
    void showTOC(zu::CZuUIElement*);
    void showNextPage(zu::CZuUIElement*);
    void showPreviousPage(zu::CZuUIElement*);
    void closeMyth(zu::CZuUIElement*);
    void toggleDetailTapped(zu::CZuUIElement*);
    void openChapter(int newChapter);
    static int32_t navigateCallback(void* url, void* user);
};

}  // namespace wymr
