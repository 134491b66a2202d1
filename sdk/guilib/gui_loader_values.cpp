// The value syntaxes and word tables of layout files. Words compare exactly, case included;
// an unknown word of a "|" list is skipped, an unknown single word is an error.
#include <algorithm>
#include <limits>

#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/string_manager.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/guilib/gui_loader.h"

namespace qmt::guilib {

namespace {

// One row of a word table. The value may be an enum constant, a bit to be ORed or a private code,
// so the function that walks a table decides how its values are used. Words must be plain ASCII
// and end in 0, because the AsciiPiece comparison matches them byte by byte and finds their end by
// that 0.
struct LoaderWord {
    const char16_t* word;
    int32_t value;
};

constexpr LoaderWord kLayerWords[] = {
    {u"GUI_LAYER_NORMAL", GUILayer::GUI_LAYER_NORMAL},
    {u"GUI_LAYER_OVER_BORDER", GUILayer::GUI_LAYER_OVER_BORDER},
    {u"GUI_LAYER_SCREEN_TOP", GUILayer::GUI_LAYER_SCREEN_TOP},
};

constexpr LoaderWord kParentFitWords[] = {
    {u"none", GUIParentFit::none},
    {u"fit_vert", GUIParentFit::fit_vert},
    {u"fit_horz", GUIParentFit::fit_horz},
    {u"fit_both", GUIParentFit::fit_both},
};

// Searched by spotEventFor, which answers -1 for a word that has no row here.
constexpr LoaderWord kSpotEventWords[] = {
    {u"GUI_SPOT_SOFTLEFT", GUISpotEvent::GUI_SPOT_SOFTLEFT},
    {u"GUI_SPOT_SOFTMIDDLE", GUISpotEvent::GUI_SPOT_SOFTMIDDLE},
    {u"GUI_SPOT_SOFTRIGHT", GUISpotEvent::GUI_SPOT_SOFTRIGHT},
    {u"GUI_SPOT_CLICK", GUISpotEvent::GUI_SPOT_CLICK},
    {u"GUI_SPOT_TOUCHING", GUISpotEvent::GUI_SPOT_TOUCHING},
    {u"GUI_SPOT_CLOSE", GUISpotEvent::GUI_SPOT_CLOSE},
    {u"GUI_SPOT_OPEN", GUISpotEvent::GUI_SPOT_OPEN},
    {u"GUI_SPOT_KEY_UP", GUISpotEvent::GUI_SPOT_KEY_UP},
    {u"GUI_SPOT_KEY_DOWN", GUISpotEvent::GUI_SPOT_KEY_DOWN},
    {u"GUI_SPOT_KEY_LEFT", GUISpotEvent::GUI_SPOT_KEY_LEFT},
    {u"GUI_SPOT_KEY_RIGHT", GUISpotEvent::GUI_SPOT_KEY_RIGHT},
    {u"GUI_SPOT_SCROLL", GUISpotEvent::GUI_SPOT_SCROLL},
    {u"GUI_SPOT_PAGEUP", GUISpotEvent::GUI_SPOT_PAGEUP},
    {u"GUI_SPOT_PAGEDOWN", GUISpotEvent::GUI_SPOT_PAGEDOWN},
    {u"GUI_SPOT_PAGELEFT", GUISpotEvent::GUI_SPOT_PAGELEFT},
    {u"GUI_SPOT_PAGERIGHT", GUISpotEvent::GUI_SPOT_PAGERIGHT},
    {u"GUI_SPOT_DRAG", GUISpotEvent::GUI_SPOT_DRAG},
    {u"GUI_SPOT_KEY_PRESS", GUISpotEvent::GUI_SPOT_KEY_PRESS},
    {u"GUI_SPOT_RESIZE", GUISpotEvent::GUI_SPOT_RESIZE},
    // Only state bit 0 has words.
    {u"GUI_SPOT_STATE_CHANGED_ON", GUISpotEvent::GUI_SPOT_STATE_CHANGED_ON},
    {u"GUI_SPOT_STATE_CHANGED_OFF", GUISpotEvent::GUI_SPOT_STATE_CHANGED_OFF},
    {u"GUI_SPOT_SLIDER_VALUE_CHANGED", GUISpotEvent::GUI_SPOT_SLIDER_VALUE_CHANGED},
};

// The user bits run downwards: USER9 is the lowest.
constexpr LoaderWord kStateWords[] = {
    {u"GUI_STATE_VISIBLE", 0x1},     {u"GUI_STATE_ENABLED", 0x2},   {u"GUI_STATE_FOCUSED", 0x4},
    {u"GUI_STATE_ACTIVATED", 0x8},   {u"GUI_STATE_DRAGGED", 0x10},  {u"GUI_STATE_TOUCHED", 0x20},
    {u"GUI_STATE_MOVING", 0x40},     {u"GUI_STATE_USER9", 0x80},    {u"GUI_STATE_USER8", 0x100},
    {u"GUI_STATE_USER7", 0x200},     {u"GUI_STATE_USER6", 0x400},   {u"GUI_STATE_USER5", 0x800},
    {u"GUI_STATE_USER4", 0x1000},    {u"GUI_STATE_USER3", 0x2000},  {u"GUI_STATE_USER2", 0x4000},
    {u"GUI_STATE_USER1", 0x8000},    {u"GUI_STATE_TRANSITION", GUIStateFlags::GUI_STATE_TRANSITION},
};

constexpr LoaderWord kSizerFlagWords[] = {
    {u"wxALIGN_LEFT", GUISizerFlags::wxALIGN_LEFT},
    {u"wxALIGN_RIGHT", GUISizerFlags::wxALIGN_RIGHT},
    {u"wxALIGN_CENTER_HORIZONTAL", GUISizerFlags::wxALIGN_CENTER_HORIZONTAL},
    {u"wxALIGN_TOP", GUISizerFlags::wxALIGN_TOP},
    {u"wxALIGN_BOTTOM", GUISizerFlags::wxALIGN_BOTTOM},
    {u"wxALIGN_CENTER_VERTICAL", GUISizerFlags::wxALIGN_CENTER_VERTICAL},
    {u"wxLEFT", GUISizerFlags::wxLEFT},
    {u"wxRIGHT", GUISizerFlags::wxRIGHT},
    {u"wxTOP", GUISizerFlags::wxTOP},
    {u"wxBOTTOM", GUISizerFlags::wxBOTTOM},
    {u"wxALL", GUISizerFlags::wxALL},
    {u"wxEXPAND", GUISizerFlags::wxEXPAND},
    {u"wxSHAPED", GUISizerFlags::wxSHAPED},
};

// "fullscreen" is not a bit: it clears the flags and takes the screen.
constexpr int32_t kFullscreenWord = -1;
// The last row holds -1, which has every bit set. A caller must test for it before ORing, as
// applySizeFlags does, or one "fullscreen" would turn on all the size flags.
constexpr LoaderWord kSizeFlagWords[] = {
    {u"fit_back", GUISizeFlags::fit_back},
    {u"fit_text_horz", GUISizeFlags::fit_text_horz},
    {u"fit_text_vert", GUISizeFlags::fit_text_vert},
    {u"fit_content_horz", GUISizeFlags::fit_content_horz},
    {u"fit_content_vert", GUISizeFlags::fit_content_vert},
    {u"fullscreen", kFullscreenWord},
};

// Case numbers for the switch in applyTouchFlags, not bits: they run 0, 1, 2, 3, so ORing them
// would lose kTranspForClicks and mix up the others.
enum LoaderTouchWord : int32_t { kTranspForClicks, kTranspForDrag, kAllowDrag, kTouchWhenDrag };
constexpr LoaderWord kTouchFlagWords[] = {
    {u"transp_for_clicks", kTranspForClicks},
    {u"transp_for_drag", kTranspForDrag},
    {u"allow_drag", kAllowDrag},
    {u"touch_when_drag", kTouchWhenDrag},
};

constexpr LoaderWord kSkinPartWords[] = {
    {u"GUI_ANIM_CORNER_LT", GUISkinPart::GUI_ANIM_CORNER_LT},
    {u"GUI_ANIM_CORNER_RT", GUISkinPart::GUI_ANIM_CORNER_RT},
    {u"GUI_ANIM_CORNER_LB", GUISkinPart::GUI_ANIM_CORNER_LB},
    {u"GUI_ANIM_CORNER_RB", GUISkinPart::GUI_ANIM_CORNER_RB},
    {u"GUI_ANIM_BAR_T", GUISkinPart::GUI_ANIM_BAR_T},
    {u"GUI_ANIM_BAR_B", GUISkinPart::GUI_ANIM_BAR_B},
    {u"GUI_ANIM_BAR_L", GUISkinPart::GUI_ANIM_BAR_L},
    {u"GUI_ANIM_BAR_R", GUISkinPart::GUI_ANIM_BAR_R},
    {u"GUI_ANIM_BACKGROUND", GUISkinPart::GUI_ANIM_BACKGROUND},
    {u"GUI_ANIM_WINDOWBACKGROUND", GUISkinPart::GUI_ANIM_WINDOWBACKGROUND},
};

constexpr LoaderWord kSliderPartWords[] = {
    {u"GUI_ANIM_SLIDER_VALUE_BAR", GUISliderSkinPart::GUI_ANIM_SLIDER_VALUE_BAR},
    {u"GUI_ANIM_SLIDER_DRAGGER", GUISliderSkinPart::GUI_ANIM_SLIDER_DRAGGER},
    {u"GUI_ANIM_SLIDER_MARKER", GUISliderSkinPart::GUI_ANIM_SLIDER_MARKER},
};

// A piece of an ASCII text as it is stored: its bytes are its units.
struct AsciiPiece {
    const char* bytes;
    size_t length;
};

bool sameWord(const lang::DString& word, const char16_t* listed) { return word.equals(listed); }
bool sameWord(const DXMLName& word, const char16_t* listed) { return word.is(listed); }
// Cannot read past the end of the listed word: the piece holds no 0 byte, so the listed word's
// closing 0 is a mismatch and ends the loop. The last test rejects mere beginnings: "fit" agrees
// with "fit_vert" for three units, but the next listed unit is "_" and not 0. An empty piece would
// match only an empty listed word, and the tables have none.
bool sameWord(const AsciiPiece& word, const char16_t* listed) {
    for (size_t i = 0; i < word.length; ++i)
        if (listed[i] != char16_t(word.bytes[i])) return false;
    return listed[word.length] == 0;
}

// The row of the word, or null.
template <size_t N, class Word>
const LoaderWord* findLoaderWord(const LoaderWord (&table)[N], const Word& word) {
    for (const LoaderWord& row : table)
        if (sameWord(word, row.word)) return &row;
    return nullptr;
}

// For callers that already hold the word as a string. A null word is treated like an unlisted one
// and gives the missing value instead of an exception.
template <size_t N>
int32_t loaderWordOr(const LoaderWord (&table)[N], const lang::DStringPtr& word, int32_t missing) {
    const LoaderWord* row = word ? findLoaderWord(table, *word) : nullptr;
    return row ? row->value : missing;
}

// The element's first child, which holds its text: what readText fails on, it fails on.
DXMLNodePtr textNodeOf(const DXMLNodePtr& element) {
    // Only the first child counts. An element without children fails with a null pointer
    // exception, and one that starts with anything but text with an illegal argument exception;
    // both come before any word is compared.
    const DXMLNodePtr first = element->firstChild();
    if (!first) lang::throwNullPointerException("DXMLNode");
    if (!first->isText()) lang::throwException(lang::DIllegalArgumentException);
    return first;
}

// An element's text for the word readers, read as readText reads it: compared as stored
// when it is ASCII, else decoded (a text past ASCII may still decode to a listed word).
class WordText {
public:
    // In the ASCII case only a pointer into the node's bytes is kept, not a copy. Those bytes must
    // stay valid while the reader is in use, so it is meant to be a short-lived local beside the
    // element it reads.
    explicit WordText(const DXMLNodePtr& element) {
        const DXMLNodePtr node = textNodeOf(element);
        const char* text = node->valueBytes();
        // Counts the leading ASCII bytes. The cast matters where char is signed: bytes from 0x80
        // up would be negative there and pass the test as ASCII.
        size_t n = 0;
        while (text[n] && static_cast<unsigned char>(text[n]) < 0x80) ++n;
        // A nonzero byte at the stop means the scan met a byte past ASCII, so the whole text is
        // decoded. Otherwise it reached the closing 0 and n is the full length, which is 0 for an
        // empty text.
        if (text[n]) decoded_ = node->getText();
        else ascii_ = {text, n};
    }

    // Compares the complete text without splitting at "|", so a word inside a longer list does not
    // count.
    bool is(const char16_t* word) const { return decoded_ ? decoded_->equals(word) : sameWord(ascii_, word); }

    // Looks the complete text up as one word. "none|fit_vert" is therefore not found, although
    // both parts are listed.
    template <size_t N>
    const LoaderWord* whole(const LoaderWord (&table)[N]) const {
        return decoded_ ? findLoaderWord(table, *decoded_) : findLoaderWord(table, ascii_);
    }

    // Calls f with the row of every listed piece of the "|" list, left to right.
    template <size_t N, class F>
    void forEachListed(const LoaderWord (&table)[N], F&& f) const {
        // Both branches must visit the same pieces in the same order, since callers such as
        // applySizeFlags depend on the order.
        if (decoded_) {
            const lang::DStringArrayPtr pieces = util::DStringManager::splitByChar(decoded_, u'|');
            for (int i = 0; i < pieces->length(); ++i)
                if (const LoaderWord* row = findLoaderWord(table, *pieces->elementAt(i))) f(*row);
            return;
        }
        const char* end = ascii_.bytes + ascii_.length;
        // The loop has no condition because the last piece has to be looked up before leaving. For
        // "wxLEFT|" the first piece is "wxLEFT", then from equals end, an empty piece is looked up
        // without a match, and the loop returns. Stepping to to + 1 stays within the text, as to
        // is before end at that point.
        for (const char* from = ascii_.bytes;;) {
            const char* to = std::find(from, end, '|');
            if (const LoaderWord* row = findLoaderWord(table, AsciiPiece{from, size_t(to - from)})) f(*row);
            if (to == end) return;
            from = to + 1;
        }
    }

private:
    // Exactly one of the two fields describes the text: a null decoded_ means ascii_ is valid.
    // Every reader method tests decoded_ first.
    AsciiPiece ascii_{};
    lang::DStringPtr decoded_;
};

// For values that take one word. The illegal state exception means the text was there but not
// listed; a missing text has already failed in textNodeOf with another exception.
template <size_t N>
int32_t singleLoaderWord(const LoaderWord (&table)[N], const DXMLNodePtr& element) {
    const LoaderWord* row = WordText(element).whole(table);
    if (!row) lang::throwException(lang::DIllegalStateException);
    return row->value;
}

// Calls f with the row of every listed piece of the element's "|" list, left to right.
template <size_t N, class F>
void forEachListedWord(const LoaderWord (&table)[N], const DXMLNodePtr& element, F&& f) {
    WordText(element).forEachListed(table, f);
}

// Repeated words do no harm, since ORing a bit twice changes nothing. A text with no listed word
// at all gives 0.
template <size_t N>
int32_t orOfLoaderWords(const LoaderWord (&table)[N], const DXMLNodePtr& element) {
    int32_t bits = 0;
    forEachListedWord(table, element, [&bits](const LoaderWord& row) { bits |= row.value; });
    return bits;
}

// Accepts exactly two pieces and checks the count before touching them. The braces evaluate left
// to right, so x is decoded before y.
GUIPoint twoDecodedInts(const lang::DStringArrayPtr& pieces) {
    if (pieces->length() != 2) lang::throwException(lang::DIllegalStateException);
    return {lang::DInteger::decode(pieces->elementAt(0)), lang::DInteger::decode(pieces->elementAt(1))};
}

// screen x percent / 100, truncated; held in range where the percentage is absurd.
int32_t screenShare(int32_t screen, int32_t percent) {
    // The product is formed in 64 bits, as two int32_t values can overflow 32. For a screen of 320
    // and 33 percent it is 10560, the share 105.6 and the result 105. The limits are tested before
    // the cast because converting a double outside the int32_t range is undefined.
    const double share = double(int64_t(screen) * percent) / 100.0;
    if (share >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (share <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(share);
}

}  // namespace

lang::DStringPtr GUILoader::readText(const DXMLNodePtr& element) { return textNodeOf(element)->getText(); }

int32_t GUILoader::readInt(const DXMLNodePtr& element) { return lang::DInteger::decode(readText(element)); }

lang::DStringArrayPtr GUILoader::splitText(const DXMLNodePtr& element, char16_t separator) {
    return util::DStringManager::splitByChar(readText(element), separator);
}

// Gives one number per comma-separated piece, in text order, in a new array. The array is returned
// only after all pieces are decoded, so a decode that throws leaves no partial list behind.
lang::DintArrayPtr GUILoader::readIntList(const DXMLNodePtr& element) {
    const lang::DStringArrayPtr pieces = splitText(element, u',');
    lang::DintArrayPtr values(new lang::DintArray(pieces->length()));
    for (int i = 0; i < pieces->length(); ++i) values[i] = lang::DInteger::decode(pieces->elementAt(i));
    return values;
}

GUIPoint GUILoader::parsePoint(const DXMLNodePtr& element) { return twoDecodedInts(splitText(element, u',')); }

// Reads "width,height" as pixels, or as percentages of the screen if the text ends in "s". On a
// 320 by 240 screen "50,25s" splits into "50" and "25s", loses the "s" and becomes 160 by 60. The
// one "s" at the very end covers both numbers, and a capital "S" is not recognised.
GUIPoint GUILoader::parseSize(const DXMLNodePtr& element) {
    const lang::DStringPtr text = readText(element);
    const lang::DStringArrayPtr pieces = util::DStringManager::splitByChar(text, u',');
    // The length test has to come first, because an empty text has no last character to read.
    const bool screenRelative = text->length() > 0 && text->charAt(text->length() - 1) == u's';
    if (!screenRelative) return twoDecodedInts(pieces);
    // twoDecodedInts makes the same check, but too late for this path: a text such as "50s" has
    // one piece, and the next line would already ask for a second.
    if (pieces->length() != 2) lang::throwException(lang::DIllegalStateException);
    const lang::DString& second = *pieces->elementAt(1);
    // second refers to the string held in this slot, so the shortened text is built from it before
    // the slot is replaced, and it is not used afterwards.
    pieces[1] = second.substring(0, second.length() - 1);
    const GUIPoint percent = twoDecodedInts(pieces);
    return {screenShare(GUIEngine::getScreenWidth(), percent.x), screenShare(GUIEngine::getScreenHeight(), percent.y)};
}

int32_t GUILoader::parseLayer(const DXMLNodePtr& element) { return singleLoaderWord(kLayerWords, element); }

int32_t GUILoader::parseParentFit(const DXMLNodePtr& element) { return singleLoaderWord(kParentFitWords, element); }

// "default" and "GUI_STATE_NONE" count only as the complete text. In a list they are unlisted
// pieces: "default|GUI_STATE_VISIBLE" gives 0x1. The -1 for "default" has every bit set, so a
// caller must compare with it before testing single bits.
int32_t GUILoader::parseStateFlags(const DXMLNodePtr& element) {
    const WordText text(element);
    if (text.is(u"default")) return -1;
    if (text.is(u"GUI_STATE_NONE")) return GUIStateFlags::GUI_STATE_NONE;
    int32_t bits = 0;
    text.forEachListed(kStateWords, [&bits](const LoaderWord& row) { bits |= row.value; });
    return bits;
}

int32_t GUILoader::parseSizerFlags(const DXMLNodePtr& element) { return orOfLoaderWords(kSizerFlagWords, element); }

// Works left to right on the flags the widget already has, so the order of words matters.
// "fit_back|fullscreen" drops fit_back again, while "fullscreen|fit_back" takes the screen bounds
// first and then adds fit_back.
void GUILoader::applySizeFlags(const DXMLNodePtr& element, const GUIWidgetPtr& widget) {
    forEachListedWord(kSizeFlagWords, element, [&widget](const LoaderWord& row) {
        if (row.value != kFullscreenWord) {
            widget->sizeFlags |= row.value;
            return;
        }
        widget->sizeFlags = 0;
        widget->setBoundsToScreen();
    });
}

// Words only switch things on: a setting whose word is absent keeps the value the widget had
// before.
void GUILoader::applyTouchFlags(const DXMLNodePtr& element, const GUIWidgetPtr& widget) {
    forEachListedWord(kTouchFlagWords, element, [&widget](const LoaderWord& row) {
        switch (row.value) {
        case kTranspForClicks: widget->transpForClicks = true; break;
        case kTranspForDrag: widget->transpForDrag = true; break;
        case kTouchWhenDrag: widget->touchWhenDrag = true; break;
        case kAllowDrag:
            widget->allowDrag = true;
            // The setting comes with a drag-scroll action on the drag event. The action is created
            // for each occurrence of the word, so repeating it in a list makes this call again.
            widget->createChainedAction(GUISpotEvent::GUI_SPOT_DRAG, GUIActionType::GUI_ACTION_DRAG_SCROLL, 0, nullptr,
                                        nullptr);
            break;
        }
    });
}

// Gives -1 for a null or unlisted word instead of throwing, so the caller decides whether that is
// an error.
int32_t GUILoader::spotEventFor(const lang::DStringPtr& word) { return loaderWordOr(kSpotEventWords, word, -1); }

int32_t GUILoader::skinPartFor(const lang::DStringPtr& word) { return loaderWordOr(kSkinPartWords, word, -1); }

int32_t GUILoader::sliderPartFor(const lang::DStringPtr& word) { return loaderWordOr(kSliderPartWords, word, -1); }

// Searches the same table as the string overload, through the DXMLName form of sameWord, so a word
// gives the same part number whether it comes as a string or as an XML name.
int32_t GUILoader::skinPartFor(const DXMLName& name) {
    const LoaderWord* row = findLoaderWord(kSkinPartWords, name);
    return row ? row->value : -1;
}

int32_t GUILoader::sliderPartFor(const DXMLName& name) {
    const LoaderWord* row = findLoaderWord(kSliderPartWords, name);
    return row ? row->value : -1;
}

}  // namespace qmt::guilib
