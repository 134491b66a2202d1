/*
 * Fills one explanation page from a screen kind: the constructor clones the layout and finds its
 * elements, and refreshFromClan looks up the kind's row and loads the icon, label, help text and
 * arch it names. The scrolled area is then sized to the measured text. The close button and the
 * back key both end in close(), which detaches the screen and queues the return to the current
 * main screen.
 */
#include "game/screens/kit/other_side_controller.h"

#include "engine/core/crt/crt.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/world/zone_model.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/text/format_string.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/widgets/list_filter.h"

namespace wymr {

namespace {

constexpr char kOtherSideOwner[] = "OtherSideController";
// The height limit for measuring, far taller than a screen, so that long help text is measured in
// full while the width decides where it wraps.
constexpr int32_t kMeasureHeight = 10240;

void setTexturePath(CUIController& screen, zu::CZuUIElement* e, const std::string& path) {
    // A missing element, or one that is not an image, is passed over without loading the texture.
    if (auto* image = dynamic_cast<zu::CZuUIImage*>(e)) image->SetTexture(screen.loadTexture(path.c_str(), false, false));
}

}  // namespace

OtherSideRow otherSideRow(int kind) {
    // Row 0 belongs to kind 1. The help name can differ from the icon name, as "SagaHelp" does
    // from "Saga", and Lore and Controls share an arch.
    static constexpr OtherSideRow kRows[] = {
        {"Farming", "Farming Info", "Food", "FoodArch"},
        {"Relations", "Relations Info", "Relations", "RelationsArch"},
        {"Trade", "Trade Info.", "Trade", "TradeArch"},
        {"War", "War Info", "War", "WarArch"},
        {"Clan", "Clan Info", "Clan", "ClanArch"},
        {"Magic", "Magic Info", "Magic", "MagicArch"},
        {"Map", "Map Info", "Map", "MapArch"},
        {"Lore", "Lore Info", "Lore", "LoreArch"},
        {"Saga", "Saga Info", "SagaHelp", "SacredArch"},
        {"Controls", "Controls Info", "Controls", "LoreArch"},
    };
    // The range check comes before the index: kind 9 reads row 8, Saga, while 0 or 11 gets four
    // nulls that callers must test.
    if (kind < 1 || kind > 10) return {nullptr, nullptr, nullptr, nullptr};
    return kRows[kind - 1];
}

std::string otherSideHelpText(int kind) {
    const OtherSideRow row = otherSideRow(kind);
    if (!row.help) return "";
    const std::string path = formatString("WyMr/Help/%s.txt", row.help);
    zu::FILE* f = openGameDataFile(path.c_str(), "rb");
    if (!f) return "";
    std::string text;
    char chunk[1024];
    // The file is read in blocks until a read returns nothing. A file of 2500 bytes is appended as
    // 1024, 1024 and 452; passing the count matters because the block has no terminating zero.
    for (size_t n; (n = zu::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
    zu::fclose(f);
    return text;
}

OtherSideController::OtherSideController(int kind) : ManagementController(false) {
    // The kind must be set before any refresh, since the row and the help text are both chosen by
    // it.
    screenKind = kind;
    contentElement = cloneTemplate("OtherSideController");
    AddChild(contentElement);
    archImage = contentChild("archImage");
    infoText = contentChild("infoText");
    screenImage = contentChild("CCscreenImg");
    screenLabel = contentChild("screenLabel");
    scroller = contentChild("scroller");
    scrollerView = contentChild("scrollerView");
    blessingFilter = dynamic_cast<ListFilter*>(contentChild("CCListFilter"));
    listView = contentChild("CCListView");
    blessingCaptionLabel = contentChild("CCblessingLabel");
    registerSlots<OtherSideController>(kOtherSideOwner, this, {{"closeOtherSide", &OtherSideController::closeSlot}});
}

void OtherSideController::refreshFromClan() {
    setTexturePath(*this, contentChild("CCBackGround"), "WyMr/textures/M/OtherSideBackground.png");
    ManagementController::refreshFromClan();
    const OtherSideRow row = otherSideRow(screenKind);
    // A kind without a row (Sacred Time's among them) shows neither icon nor arch.
    if (screenImage) screenImage->SetVisible(row.icon != nullptr);
    // The null test guards the formatting too, as a null text must not reach %s.
    if (row.icon) setTexturePath(*this, screenImage, formatString("WyMr/textures/M/Icon_%s.png", row.icon));
    setCaption(screenLabel, row.label ? row.label : "");
    const std::string help = otherSideHelpText(screenKind);
    setCaption(infoText, help);
    // The text is wrapped to the scroller's width, and its measured height becomes both the
    // minimum and maximum of the inner view. Fixing both makes the scrolled area exactly as tall
    // as the text.
    if (infoText && scroller && scrollerView) {
        const int32_t width = scroller->GetSizeMax().x;
        const zu::CZuVec2 size = measureText(help.c_str(), zu::CZuUILabel::GetFont(infoText), width, kMeasureHeight, 0, 0);
        scrollerView->SetSizeMin({width, size.y});
        scrollerView->SetSizeMax({width, size.y});
    }
    if (archImage) archImage->SetVisible(row.arch != nullptr);
    if (row.arch) setTexturePath(*this, archImage, formatString("WyMr/textures/M/%s.png", row.arch));
}

// Detaching here covers a screen that goes away without passing through close().
void OtherSideController::viewDidDisappear(bool) { removeDelegates(); }

bool OtherSideController::onBackPressed() {
    close();
    // True reports the key as handled, so it goes no further.
    return true;
}

// This can run inside the screen's own button handler, so the next screen is queued rather than
// shown at once; replacing the screen here could pull it away beneath the running handler.
void OtherSideController::close() {
    removeDelegates();
    CDeferredCalls::instance().add(
        new MethodPtrHolder<RootController>(RootController::current(), &RootController::reshowCurrentScreen), 0);
}

}  // namespace wymr
