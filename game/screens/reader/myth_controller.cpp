/*
 * Shows one chapter of the reference texts as an HTML page in a web view laid over a cloned
 * layout, or as plain text in a label when there is no web view. The constructor takes layout and
 * handlers from the chapter's kind; viewDidLoad then fills the page and places the web view over
 * the text area. Page changes set chapter and run showPage, which works out picture, buttons and
 * file path from chapter, detailMode and readerKind. Links come back through navigateCallback, and
 * a link to another chapter is queued as a deferred call. close must drop the delegates and the
 * web view before the root controller leaves the reader.
 */
#include "game/screens/reader/myth_controller.h"

#include <cctype>
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_label.h"
#include "framework/ostrel/src/common/microedition/midlet/midlet.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/zone_model.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/ui_frame.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr char kReaderOwner[] = "MythController";
constexpr char kCommonTextures[] = "WyMr/textures/Common/";
constexpr char kLoreTextures[] = "WyMr/textures/Lore/";
// The plain page text's distance from the myth reader's text area edges on large layouts.
constexpr int kMythPageInset = 28;
constexpr char kTutorialBackground[] = "WyMr/textures/plashki/tutorial_background.jpg";
// Links are looked up among the chapters before the credits and the info page.
constexpr int kLinkedChapters = 58;

const char* manualBackground() {
    return lowMemDevice ? "WyMr/textures/InfoBackgroundlmem.png" : "WyMr/textures/InfoBackground.png";
}

// Passes a null layout on as a null element, so lookups on a layout that could not be cloned need
// no check of their own. Callers must expect null.
zu::CZuUIElement* readerChild(zu::CZuUIElement* layout, const char* name) {
    return layout ? layout->FindChild(name, true) : nullptr;
}

void showPart(zu::CZuUIElement* element, bool on) {
    if (element) element->SetVisible(on);
}

// Minimum and maximum both get the wanted size, which leaves the layout no room to stretch or
// shrink the element.
void placeFixed(zu::CZuUIElement* element, zu::CZuVec2 pos, zu::CZuVec2 size) {
    if (!element) return;
    element->SetSizeMin(size);
    element->SetSizeMax(size);
    element->SetSize(size, false);
    element->SetPos(pos, false);
}

RootController* readerRoot() { return RootController::current(); }

// A desktop's pages are named on ram://, which was the data folder there. An installed game
// keeps its data on rom:// and only the player's files on ram://: a page ram:// lacks is read
// from rom://.
zu::FILE* openPage(const std::string& path) {
    zu::FILE* file = openGameDataFile(path.c_str(), "rb");
    if (!file && path.rfind("ram://", 0) == 0) file = openGameDataFile(("rom://" + path.substr(6)).c_str(), "rb");
    return file;
}

}  // namespace

// The result indexes the layout names in the constructor, so the ReaderKind values and that array
// must keep the same order. Chapter 37 falls through to culture, and 0 or a negative number counts
// as a myth.
int readerKindOf(int chapter) {
    if (chapter == 36) return kReaderCultureMap;
    if (chapter >= 38 && chapter <= kReaderChapterCount) return kReaderManual;
    if (chapter < 29) return kReaderMyth;
    return kReaderCulture;
}

// Walks the page once. A blank is not written when it is met but remembered in space, and comes
// out only when more text follows on the same line. For example "<p>A  b</p><p>C" gives "A b", an
// empty line and "C".
std::string pageTextOf(const std::string& html) {
    // An entity missing here stays in the text as it is written. &nbsp; is written at once and not
    // remembered, so several in a row keep their width.
    static constexpr struct {
        const char* entity;
        char text;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
    std::string out;
    bool space = false;
    // Brings the line feeds at the end of the text up to the wanted number instead of adding that
    // many. After "</p>" has written two, a following "<p>" finds two and adds none. While the
    // text is empty nothing is added, so a page cannot start with empty lines.
    auto breakLine = [&out, &space](int lines) {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        int have = 0;
        for (size_t i = out.size(); i > 0 && out[i - 1] == '\n'; --i) ++have;
        if (!out.empty())
            for (; have < lines; ++have) out += '\n';
        space = false;
    };
    // The loop has no step of its own: each branch must move i forward or leave the loop, or it
    // would never end.
    for (size_t i = 0; i < html.size();) {
        const char c = html[i];
        if (c == '<') {
            const size_t end = html.find('>', i);
            // A tag that is never closed ends the text here, and the rest of the page is dropped.
            if (end == std::string::npos) break;
            std::string tag = html.substr(i + 1, end - i - 1);
            // The cast matters because tolower is undefined for negative values, which a char
            // above 127 can be.
            for (char& t : tag) t = static_cast<char>(std::tolower(static_cast<unsigned char>(t)));
            // Cuts off attributes and a closing slash: "p class=x" gives "p" and "br/" gives "br".
            // For an end tag the search starts after its first slash, so "/p" stays whole.
            const std::string name = tag.substr(0, tag.find_first_of(" /\t\r\n", tag[0] == '/' ? 1 : 0));
            if (name == "br" || name == "li") breakLine(1);
            else if (name == "p" || name == "/p" || name == "/h1" || name == "/h2" || name == "/h3" || name == "/ul")
                breakLine(2);
            if (name == "head" || name == "style" || name == "script") {
                // Jumps to the end tag and leaves it to the next turn, which drops it like other
                // tags without a line break. If none is found, the rest of the page is skipped.
                const size_t close = html.find("</" + name, end);
                i = close == std::string::npos ? html.size() : close;
                continue;
            }
            i = end + 1;
            continue;
        }
        if (c == '&') {
            bool known = false;
            for (const auto& e : kEntities)
                if (html.compare(i, std::strlen(e.entity), e.entity) == 0) {
                    // The remembered blank belongs before the entity, so it has to be written
                    // first.
                    if (space) out += ' ';
                    out += e.text;
                    i += std::strlen(e.entity);
                    known = true;
                    space = false;
                    break;
                }
            if (known) continue;
        }
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            // Blanks at the start of the text or of a line are forgotten; elsewhere a run of them
            // sets the flag once and so counts as one.
            if (!out.empty() && out.back() != '\n') space = true;
            ++i;
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
        ++i;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

const char* readerPageName(int chapter) {
    if (chapter < 1 || chapter > kReaderChapterCount) return nullptr;
    // Chapters count from 1 and the table from 0, so chapter 60 reads entry 59. The pointer goes
    // into readerPageNames and must not be freed.
    return readerPageNames[static_cast<size_t>(chapter - 1)].c_str();
}

int mythLoreLevel(int chapter) {
    const CPlayerClan* player = ThePlayerClan();
    if (chapter < 1 || chapter >= 16 || !player) return 2;
    // Unlike the page names, the levels are indexed by the chapter itself. The test above keeps
    // the index within 1 to 15; a missing player clan gives 2 as well.
    return player->mysteryLevel[chapter];
}

// Leaves chapter at -1 and readerKind at kReaderNone. In that state showPage returns at once and a
// back press closes nothing, until openManual sets both.
MythController::MythController() {
    addReaderHandler("showTOC", &MythController::showTOC);
    addReaderHandler("showNextPage", &MythController::showNextPage);
    addReaderHandler("showPreviousPage", &MythController::showPreviousPage);
    addReaderHandler("closeMyth", &MythController::closeMyth);
}

// Only builds the screen; the page itself waits for viewDidLoad. A layout that cannot be cloned
// leaves the element pointers null, which the later steps check for.
MythController::MythController(int c) {
    const int kind = readerKindOf(c);
    zu::CZuUIElement* layout = nullptr;
    const char* names[] = {"MythController", "CultureController", "CultureMapController", "ManualController"};
    layout = zu::ZuUICloneElementResource(names[kind], nullptr);
    if (layout) AddChild(layout);
    switch (kind) {
    case kReaderCultureMap:
        // The map sets no textArea, so showWebViewOver returns early and the web view is not laid
        // over the picture.
        background = readerChild(layout, "background");
        addReaderHandler("closeMyth", &MythController::closeMyth);
        break;
    case kReaderManual:
        buildManual(layout);
        if (largeLayout)
            if (auto* back = dynamic_cast<zu::CZuUIImage*>(readerChild(layout, "BackGround")))
                back->SetTexture(loadTexture(kTutorialBackground, false, false));
        addReaderHandler("showTOC", &MythController::showTOC);
        addReaderHandler("showNextPage", &MythController::showNextPage);
        addReaderHandler("showPreviousPage", &MythController::showPreviousPage);
        addReaderHandler("closeMyth", &MythController::closeMyth);
        break;
    case kReaderMyth: {
        if (largeLayout)
            if (auto* parchment = dynamic_cast<zu::CZuUIImage*>(readerChild(layout, "MythBackground")))
                parchment->SetTexture(loadTexture("WyMr/textures/Common/Parchment768.jpg", false, false));
        detailButton = readerChild(layout, "MythdetailBut");
        background = readerChild(layout, "MythImage");
        textArea = readerChild(layout, "MythWebView");
        addReaderHandler("toggleDetail", &MythController::toggleDetailTapped);
        addReaderHandler("closeMyth", &MythController::closeMyth);
        if (largeLayout) {
            const auto [dw, dh] = ScreenMetrics::instance().designSize();
            if (textArea) {
                zu::CZuVec2 sizeMin{0, 0};
                // Keeps the width given by the layout and works out only the height. With a design
                // height of 768 the text area is 685 high and the two buttons stand at 721, below
                // it.
                textArea->GetPropertyVec2("sizeMin", &sizeMin, true);
                placeFixed(textArea, {0, 0}, {sizeMin.x, dh - 83});
            }
            if (detailButton) detailButton->SetPos({10, dh - 47}, false);
            if (zu::CZuUIElement* closeButton = readerChild(layout, "MythCloseBut")) closeButton->SetPos({dw - 47, dh - 47}, false);
        }
        break;
    }
    default:
        textArea = readerChild(layout, "MythWebView");
        // The member background stays null for culture pages, so showPage changes no picture there
        // and the portrait is set once, here.
        if (auto* portrait = dynamic_cast<zu::CZuUIImage*>(readerChild(layout, "MythImage")))
            portrait->SetTexture(loadTexture("WyMr/textures/Lore/LorePortrait.png", false, false));
        if (largeLayout)
            if (auto* back = dynamic_cast<zu::CZuUIImage*>(readerChild(layout, "background")))
                back->SetTexture(loadTexture(kTutorialBackground, false, false));
        addReaderHandler("closeMyth", &MythController::closeMyth);
        break;
    }
    // The destructor shows the box again.
    Tutorial::instance().setBoxVisible(false);
    createWebView();
    readerKind = kind;
    chapter = c;
}

MythController::~MythController() {
    Tutorial::instance().setBoxVisible(true);
    destroyWebView();
}

// The slot keeps a plain pointer to this object, so the delegates have to be removed before the
// object goes; close does that through RemoveDelegatesFor. Without a view nothing is registered.
void MythController::addReaderHandler(const char* name, void (MythController::*handler)(zu::CZuUIElement*)) {
    if (zu::CZuUIView* view = zu::CZuUIView::Get())
        view->AddDelegate(kReaderOwner, kReaderOwner, new zu::CZuUISlot1<MythController, zu::CZuUIElement*>(this, handler, name));
}

// A handle of 0 means there is no web view, and showPage then takes the plain text path. this is
// handed over as the user pointer that navigateCallback casts back.
void MythController::createWebView() {
    webView = zu::k7qWebViewCreate(1);
    if (webView)
        zu::k7qWebViewRegister(0, reinterpret_cast<const void*>(&MythController::navigateCallback), this, webView);
}

// Leaves the value of webView as it was. Code that keeps the object alive must set it to 0, as
// close does, or the destructor would destroy the same view a second time.
void MythController::destroyWebView() {
    if (!webView) return;
    // Needs the same function pointer as the registration, and runs before the view is destroyed
    // so that the callback is gone first.
    zu::k7qWebViewUnRegister(0, reinterpret_cast<const void*>(&MythController::navigateCallback), webView);
    zu::k7qWebViewDestroy(webView);
}

int32_t MythController::navigateCallback(void* url, void* user) {
    auto* reader = static_cast<MythController*>(user);
    return reader && reader->onWebViewNavigate(static_cast<const char*>(url)) ? 1 : 0;
}

// Shared by the constructor and openManual. The three buttons found here are the ones
// setManualButtons shows and hides.
void MythController::buildManual(zu::CZuUIElement* layout) {
    contentsButton = readerChild(layout, "ManualToc");
    nextPageButton = readerChild(layout, "ManualNextPage");
    previousPageButton = readerChild(layout, "ManualPrevPage");
    background = readerChild(layout, "ManualBg");
    if (auto* page = dynamic_cast<zu::CZuUIImage*>(background)) page->SetTexture(loadTexture(manualBackground(), false, false));
    textArea = readerChild(layout, "ManualWebView");
}

void MythController::showWebViewOver(zu::CZuUIElement* area) {
    if (!area) return;
    const ScreenMetrics& metrics = ScreenMetrics::instance();
    const float s = metrics.scale();
    const float o = static_cast<float>(metrics.horizontalOffset());
    // The element is measured in design units and the web view in screen pixels. The offset is in
    // pixels already, so it is added after scaling: with scale 2 and offset 40, position (10, 20)
    // becomes (60, 40) and size 300 by 200 becomes 600 by 400.
    const zu::CZuVec2 at = area->GetPos(), size = area->GetSize();
    zu::k7qWebViewShow(webView, static_cast<int32_t>(at.x * s + o), static_cast<int32_t>(at.y * s),
                       static_cast<int32_t>(size.x * s), static_cast<int32_t>(size.y * s), 0);
}

void MythController::viewDidLoad() {
    showPage();
    showWebViewOver(textArea);
}

void MythController::applyPicture(zu::CZuUIElement* picture, zu::CZuTexture* texture, bool asImage) {
    if (!picture) return;
    if (asImage) {
        if (auto* image = dynamic_cast<zu::CZuUIImage*>(picture)) image->SetTexture(texture);
        else picture->SetPropertyTexture("texture", texture);
        return;
    }
    // Both states get the same texture, so the picture does not change while it is pressed. Each
    // state has a property set of its own.
    for (const char* state : {"buttonUp", "buttonDown"}) {
        auto* set = new zu::CZuUIPropertySet();
        set->SetProperty("drawableType", zu::ZuPropHash{zu::ZuStringHash("image")});
        set->SetProperty("texture", zu::CZuPropertyPtr<zu::CZuTexture>{texture, 0});
        zu::CZuUIStyle style;
        style.SetInline(set);
        picture->SetProperty(state, style);
    }
}

// Keeps paging inside the manual's run of pages: 38 has no previous page, 58 no next one, and the
// last chapter has no buttons at all. Other chapters leave the buttons as they stand.
void MythController::setManualButtons() {
    bool contents, next, previous;
    if (chapter == kContentsChapter) contents = false, next = true, previous = false;
    else if (chapter >= 39 && chapter <= 57) contents = next = previous = true;
    else if (chapter == 58) contents = true, next = false, previous = true;
    else if (chapter == kReaderChapterCount) contents = next = previous = false;
    else return;
    showPart(contentsButton, contents);
    showPart(nextPageButton, next);
    showPart(previousPageButton, previous);
}

bool MythController::showPage() {
    const int c = chapter;
    // The state of a screen without a chapter; nothing is touched.
    if (c == -1) return false;
    if (c == 36) {
        const std::string map = std::string(kLoreTextures) + (largeLayout ? "background-map1024.png" : "background-map.png");
        if (background) {
            applyPicture(background, loadTexture(map.c_str(), false, false), largeLayout);
            background->SetSizeToContent(true);
            // Reads the size after SetSizeToContent, so the container becomes at least as large as
            // the map. The map has no HTML page, hence the false below.
            if (proceedContainer) proceedContainer->SetSizeMin(background->GetSize());
        }
        return false;
    }
    // Chapters without a page name (the lore screen's chapter 0) show nothing.
    const char* pageName = readerPageName(c);
    if (!pageName) return false;
    std::string picture = kLoreTextures;
    std::string suffix;
    if (c < 29) {
        playSeasonMusic(7);
        picture += std::string(pageName) + ".jpg";
        // detailMode serves as an index here. toggleDetail sets it to 0 or to detailVariant, which
        // this block keeps at 1 or 2.
        suffix = readerDetailSuffixes[static_cast<size_t>(detailMode)];
        if (!largeLayout) suffix += "_ni";
        // Shown first, because an earlier chapter may have hidden it; the test below hides it
        // again where needed.
        showPart(detailButton, true);
        detailVariant = c < 16 && mythLoreLevel(c) == 4 ? 2 : 1;
        // level is 4 exactly when detailVariant is 2, so the icon fits the page that toggleDetail
        // would open next.
        const int level = c >= 16 ? 2 : mythLoreLevel(c);
        std::string icon = kCommonTextures;
        if (detailMode == 0) {
            icon += level == 4 ? "LoreSecret.png" : "LoreFull.png";
            // Level 1 and chapter 16 offer no detail page. The button is hidden only in mode 0, so
            // in a detail mode the way back stays open.
            if (level == 1 || c == 16) showPart(detailButton, false);
        } else {
            icon += "LoreMini.png";
        }
        if (auto* image = dynamic_cast<zu::CZuUIImage*>(readerChild(detailButton, "MythdetailImg")))
            image->SetTexture(loadTexture(icon.c_str(), false, false));
    } else {
        picture += largeLayout ? "LorePortrait.png" : "LoreBackground.jpg";
    }
    setManualButtons();
    // All chapters from 29 on share one picture, so turning manual pages does not load it again.
    // lastPicture starts empty, which makes the first page set it.
    if (background && picture != lastPicture) {
        applyPicture(background, loadTexture(picture.c_str(), false, false), largeLayout);
        lastPicture = picture;
    }
    // Kept without scheme or root folder, since onWebViewNavigate looks for this part in an
    // address to recognise the page on show. For a myth on a small layout it is "Text/", the page
    // name, the detail suffix, "_ni" and ".html".
    currentPage = formatString("%s/%s%s.html", readerKind == kReaderManual ? "Manual" : "Text", pageName, suffix.c_str());
    const bool desktop = zu::api::k7qDeviceGetInt(K7Q_DEVICE_OS_ID) == K7Q_DEVICE_OS_DESKTOP;
    std::string path = formatString(desktop ? "ram://WyMr/%s" : "rom://WyMr/%s", currentPage.c_str());
    if (!webView) {
        // Without the web view the page's words are shown as plain text in the text area.
        showPageText(path);
        return true;
    }
    zu::trace("[WEBVIEW] trying to open file %s with original source %s\n", path.c_str(), currentPage.c_str());
    // Opened only to learn whether the page exists. If it doesn't, the web view keeps its earlier
    // page, though chapter, picture and buttons have already changed.
    zu::FILE* file = openPage(path);
    if (!file) return false;
    zu::fclose(file);
    if (!downloadedDataRoot.empty()) {
        const bool raw = downloadedDataRoot.find("raw:///") != std::string::npos;
        const std::string root = raw ? downloadedDataRoot.substr(6) : downloadedDataRoot;
        path = formatString("file://%s/%s", root.c_str(), currentPage.c_str());
        zu::trace("Try to open = %s\n", path.c_str());
    }
    zu::trace("Try to open = %s\n", path.c_str());
    zu::k7qWebViewNavigate(webView, path.c_str());
    return true;
}

void MythController::showPageText(const std::string& path) {
    if (!textArea) return;
    std::string html;
    if (zu::FILE* file = openPage(path)) {
        char buffer[4096];
        // The buffer has no closing zero, so each piece is added with its length.
        for (size_t n; (n = zu::fread(buffer, 1, sizeof(buffer), file)) > 0;) html.append(buffer, n);
        zu::fclose(file);
    }
    // The label is made for the first page and reused, so its size and colours stay those of that
    // moment.
    if (!pageText) {
        {
            zu::CZuUIElementBucketScope bucket;
            pageText = new zu::CZuUILabel();
        }
        pageText->SetName("pageText");
        if (fontTrebuchet19) zu::CZuUILabel::SetFont(pageText, fontTrebuchet19);
        // Large layouts lay the culture page on the dark tutorial background, and the myth
        // page's text area at the screen's corner, under the parchment's frame.
        const bool onDark = largeLayout && readerKind == kReaderCulture;
        const int inset = largeLayout && readerKind == kReaderMyth ? kMythPageInset : 0;
        zu::CZuUILabel::SetTextColour(pageText, onDark ? zu::CZuColour{0xF0, 0xE6, 0xCC, 0xFF} : zu::CZuColour{0x21, 0x18, 0x10, 0xFF});
        pageText->SetProperty("margin", zu::CZuSVec2{0, 0});
        pageText->SetProperty("alignH", 0);
        pageText->SetProperty("alignV", 0);
        const zu::CZuVec2 area = textArea->GetSize();
        // The inset counts on both sides: an area 600 wide with an inset of 28 leaves 544 for the
        // text.
        const zu::CZuVec2 size{area.x - 2 * inset, area.y - 2 * inset};
        pageText->SetSizeMin(size);
        pageText->SetSizeMax(size);
        pageText->SetSize(size, true);
        pageText->SetPos({inset, inset}, false);
        textArea->AddChild(pageText);
    }
    // Also runs when the file is missing. The empty text then clears the words of the page before.
    pageText->SetCaption(pageTextOf(html).c_str());
}

void MythController::toggleDetail() {
    // Chapter 28 has no detail page of its own to switch to: the reader goes to chapter 25 and
    // toggles there.
    if (chapter == 28) chapter = 25;
    // Switches between 0 and the variant that the last showPage chose, for example 0, 2, 0 for a
    // myth of level 4.
    detailMode = detailMode == detailVariant ? 0 : detailVariant;
    showPage();
}

// The delegates go first, so no further tap reaches a reader that is closing. Leaving is queued
// because close is called from this object's own handlers, which should return before the root
// controller drops the reader.
void MythController::close() {
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
    destroyWebView();
    webView = 0;
    if (RootController* r = readerRoot())
        CDeferredCalls::instance().add(new MethodPtrHolder<RootController>(r, &RootController::leaveMythReader), 0);
}

int MythController::bandKind() const {
    switch (readerKind) {
    case kReaderNone: return -1;
    case kReaderMyth: return 1;
    case kReaderCulture: case kReaderCultureMap: case kReaderManual: return 100;
    default: return 200;
    }
}

bool MythController::onBackPressed() {
    if (readerKind != kReaderNone) close();
    // True also when there was no reader to close.
    return true;
}

// Doesn't check the number: showPage shows nothing for a chapter without a page name, but chapter
// keeps the new value. detailMode is not reset here.
void MythController::openChapter(int newChapter) {
    chapter = newChapter;
    showPage();
}

void MythController::showTOC(zu::CZuUIElement*) { openChapter(kContentsChapter); }
// Relies on setManualButtons having hidden this button on the last manual page, as the previous
// button is hidden on the contents page.
void MythController::showNextPage(zu::CZuUIElement*) { openChapter(chapter + 1); }
void MythController::showPreviousPage(zu::CZuUIElement*) { openChapter(chapter - 1); }
void MythController::closeMyth(zu::CZuUIElement*) { close(); }
void MythController::toggleDetailTapped(zu::CZuUIElement*) { toggleDetail(); }

bool MythController::onWebViewNavigate(const char* url) {
    if (!url) return true;
    const std::string link = url;
    // An address that contains currentPage is the page already on show, for instance the one
    // showPage has just asked for. It must be caught before the tests below, which would reset
    // detailMode.
    if (!currentPage.empty() && link.find(currentPage) != std::string::npos) return false;
    if ((link.size() >= 4 && link.find("http") != std::string::npos) || link.find("mailto") != std::string::npos) {
        openChapter(kContentsChapter);
        // Only a plain address goes to the system, which would run a command line as well.
        if (qmt::microedition::midlet::DMIDlet::isOpenableLink(url)) zu::k7qOSExecRun(url, 0);
        else zu::printf("[WEBVIEW] link not opened: %s\n", url);
        return false;
    }
    std::string name = link;
    if (const size_t html = name.find(".html"); html != std::string::npos) name.erase(html, 5);
    if (const size_t slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    // A linked chapter opens in its first form, whatever form the reader was showing.
    detailMode = 0;
    int target = 0;
    for (int g = 1; g <= kLinkedChapters && !target; ++g)
        if (name == readerPageNames[static_cast<size_t>(g - 1)]) target = g;
    // An unknown page, or the chapter already open, is left to the web view.
    if (!target || target == chapter) return true;
    // Set before queuing, because the deferred showPage takes no argument and reads chapter when
    // it runs.
    chapter = target;
    // Myths need a layout of their own, while culture and manual readers keep theirs for any
    // target above 28. From the manual, chapter 12 opens a new reader and chapter 40 only turns
    // the page.
    const bool otherKind = (target <= 28 && readerKind != kReaderMyth) ||
                           (target > 28 && readerKind != kReaderCulture && readerKind != kReaderManual);
    if (otherKind) {
        if (RootController* r = readerRoot())
            CDeferredCalls::instance().add(
                new MethodPtrHolder1<RootController, void, int>(r, &RootController::showMythReader, target), 0);
    } else {
        // Queued because this code runs inside the web view's own callback. The call holds this
        // object, which must still exist when it runs.
        CDeferredCalls::instance().add(new MethodPtrHolder<MythController, bool>(this, &MythController::showPage), 0);
    }
    return false;
}

// Expects no web view to be open yet, since createWebView overwrites the handle.
void MythController::openManual() {
    manualRoot = zu::ZuUICloneElementResource("ManualController", nullptr);
    if (manualRoot) AddChild(manualRoot);
    buildManual(manualRoot);
    if (zu::CZuUIElement* white = readerChild(manualRoot, "whiteBg")) {
        const ScreenMetrics& metrics = ScreenMetrics::instance();
        const float o = static_cast<float>(metrics.horizontalOffset()), s = metrics.scale();
        const auto [dw, dh] = metrics.designSize();
        white->SetVisible(true);
        white->SetSizeToContent(true);
        // Widens the white ground over the side bands. With scale 2, offset 40 and a design width
        // of 480 it starts at -20 and is 40 + 480 + 2 = 522 wide; the two extra units cover what
        // rounding cuts off.
        const zu::CZuVec2 size{static_cast<int32_t>(o * 2 / s + static_cast<float>(dw) + 2), dh};
        white->SetSizeMin(size);
        white->SetSizeMax(size);
        white->SetPos({static_cast<int32_t>(-o / s), 0}, false);
    }
    // Must be set before showPage, which picks the Manual folder by it.
    readerKind = kReaderManual;
    createWebView();
    chapter = kContentsChapter;
    showPage();
    Tutorial::instance().setBoxVisible(false);
    showWebViewOver(textArea);
}

}  // namespace wymr
