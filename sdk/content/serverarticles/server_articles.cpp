/*
 * Fetches the news of two channels, keeps it in record stores by channel and language, and shows
 * it in one of three ways chosen by guiType: a list window, a web view or a server ad.
 * enableChannel starts a channel. For the list window, update sends the request, and
 * onArticlesReply saves the parsed list and passes it to setArticles, which refreshes the button
 * and an open window. A channel's state steers the requests: 0 lets update ask, 1 means a request
 * is under way, 2 that a reply with content came. The web view fetches just an unread count, and
 * the server ad loads its own content and reports a banner count. Most static entry points do
 * nothing until a channel has been enabled.
 */
#include "sdk/content/serverarticles/server_articles.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/microedition/io/async_http_request.h"
#include "sdk/content/serverad/server_ad.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/qc_profile.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/guilib/xml_node.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DInteger;
using lang::DStringPtr;
using qmt::guilib::DXMLNode;
using qmt::guilib::DXMLNodePtr;

namespace {

// fillUrlTemplate replaces the bracketed names in these paths. A name missing from its table would
// be sent as it stands, so a new one has to be added in both places.
constexpr char16_t kListPath[] =
    u"/external/api/news/latest/?user_id=[uid]&game_version=[gv]&lang=[l]&game_id=[gid]&api_version=[av]"
    u"&last_id=[lid]&special=[spec]&channel=[ch]&prov=[prov]&port=[port]&device_id=[device_id]&width=[width]";
constexpr char16_t kUnreadPath[] =
    u"/external/api/news/get_unreaded/?user_id=[uid]&game_version=[gv]&lang=[l]&game_id=[gid]&prov=[prov]"
    u"&device_id=[device_id]";
constexpr char16_t kWebViewPath[] =
    u"/client/?game_id=[gid]&prov=[prov]&lang=[l]&game_version=[gv]&port=[port]&device_id=[device_id]"
    u"&user_id=[uid]&phone_sys_id=[psid]&wv_ver=[wv_ver]&api_version=[av]&width=[width]&height=[height]";

// Two nulls are the same text; null and any text, even an empty one, are not.
bool sameText(const DStringPtr& a, const DStringPtr& b) { return a ? (b && a->equals(b)) : !b; }

bool isEmpty(const lang::DbyteArrayPtr& bytes) { return !bytes || bytes->length() == 0; }

bool isEmpty(const DStringPtr& text) { return !text || text->length() == 0; }

// Every byte from 1 to 127, read eight at a time: a reply is read whole either way.
bool plainAscii(const unsigned char* bytes, size_t n) {
    // One subtraction tests eight bytes. A zero byte turns into 0xFF and leaves a mark, 0x41 turns
    // into 0x40 and leaves none, and 0xC3 is caught by its own high bit.
    constexpr uint64_t kOnes = 0x0101010101010101u, kHighBits = 0x8080808080808080u;
    uint64_t outside = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        // Copying the bytes lets the word start at any address, with no demand on alignment.
        std::memcpy(&w, bytes + i, 8);
        // A high bit, or a zero byte: where no byte has its high bit, w - kOnes sets one
        // only in a byte that was zero.
        outside |= (w | ((w - kOnes) & ~w)) & kHighBits;
    }
    // The last bytes, at most seven, are tested one by one.
    for (; i < n; ++i) outside |= bytes[i] == 0 || bytes[i] >= 0x80;
    return outside == 0;
}

// One character per byte: what the request line carries.
DStringPtr bytesAsText(const DStringPtr& text) {
    if (!text) return DStringPtr(u"");
    const lang::DbyteArrayPtr bytes = text->getBytesUTF8(false);
    std::u16string out;
    // The unsigned step keeps a byte such as 0xC3 at 0x00C3; sign extension would make it 0xFFC3.
    // U+00E9 thus becomes the two characters 0x00C3 and 0x00A9.
    for (int32_t i = 0; i < bytes->length(); ++i) out += char16_t(uint8_t(bytes->data()[i]));
    return DStringPtr(out.c_str());
}

DStringPtr setting(const char16_t* key, const DStringPtr& fallback) {
    return BKLib::getPropertyOr(DStringPtr(key), fallback);
}

// The value of the element's first child: its text.
DStringPtr textOf(const DXMLNode& element) {
    const DXMLNodePtr first = element.firstChild();
    return first ? first->getName() : nullptr;
}

// Without a url there is no picture at all. A width or height that cannot be read becomes 0.
AsyncImagePtr pictureOf(const DXMLNode& element) {
    const DStringPtr url = element.attribute("url");
    if (isEmpty(url)) return nullptr;
    return AsyncImage::create(url, Utils::parseInt(element.attribute("width"), 0),
                              Utils::parseInt(element.attribute("height"), 0), element.attribute("cache"));
}

// A button needs both a text and an action; with either one empty there is none. The element's
// name goes along, so that a button can be looked up by it.
gui::ArticlesButtonPtr buttonOf(const DXMLNode& element, const char16_t* name) {
    const DStringPtr text = element.attribute("text");
    const DStringPtr action = element.attribute("action");
    if (isEmpty(text) || isEmpty(action)) return nullptr;
    return gui::ArticlesButtonPtr(new gui::ArticlesButton(DStringPtr(name), text, action));
}

// "dd.mm.yyyy" as "yyyy.mm.dd": the first three parts between dots, reversed; null with
// fewer than three.
DStringPtr reversedDate(const DStringPtr& text) {
    // "a.b.c" gives "c.b.a", and so does "a.b.c.d", since whatever follows a third dot is dropped.
    // "a.b" gives null.
    if (isEmpty(text)) return nullptr;
    const char16_t* begin = text->text();
    const char16_t* end = begin + text->length();
    const char16_t* first = std::find(begin, end, u'.');
    if (first == end) return nullptr;
    const char16_t* second = std::find(first + 1, end, u'.');
    if (second == end) return nullptr;
    const char16_t* third = std::find(second + 1, end, u'.');
    std::u16string out(second + 1, third);
    out.append(1, u'.').append(first + 1, second).append(1, u'.').append(begin, first);
    return lang::DString::fromUnits(out.data(), int32_t(out.size()));
}

// The fields of an item by the names of their elements, in the order they are read.
enum ItemField { kGuid, kPubDate, kImage, kBanner, kTitle, kDescription, kDownload, kMore, kRead, kItemFields };
// The order must match ItemField, whose values index this table. The names also serve as the names
// of the buttons.
constexpr const char16_t* kItemFieldNames[kItemFields] = {u"guid",        u"pubDate",  u"image", u"banner", u"title",
                                                          u"description", u"download", u"more",  u"read"};

// Collects the known children in one pass and reads them afterwards, so their order in the reply
// does not matter. A missing element leaves the article's field at its default.
gui::ArticlePtr readItem(const DXMLNode& item) {
    // The first element of each name counts.
    DXMLNodePtr fields[kItemFields];
    for (DXMLNodePtr child = item.firstChildElement(); child; child = child->nextSiblingElement()) {
        const qmt::guilib::DXMLName name(*child);
        for (int f = 0; f < kItemFields; ++f)
            if (name.is(kItemFieldNames[f])) {
                if (!fields[f]) fields[f] = child;
                break;
            }
    }
    gui::ArticlePtr article(new gui::Article);
    // A guid that is not a number gives id 0. Read marks are matched by this id, both in the store
    // and in the request.
    if (const DXMLNode* e = fields[kGuid].raw()) article->id = Utils::parseInt(textOf(*e), 0);
    if (const DXMLNode* e = fields[kPubDate].raw()) article->date = reversedDate(textOf(*e));
    if (const DXMLNode* e = fields[kImage].raw()) article->image = pictureOf(*e);
    if (const DXMLNode* e = fields[kBanner].raw()) article->banner = pictureOf(*e);
    if (const DXMLNode* e = fields[kTitle].raw()) article->title = textOf(*e);
    if (const DXMLNode* e = fields[kDescription].raw()) article->description = textOf(*e);
    gui::ArticlesButtonPtr buttons[2];
    int32_t buttonCount = 0;
    // "download" comes before "more" whatever their order in the item. An unusable button leaves
    // no gap, so the array below has no null entries.
    for (const ItemField f : {kDownload, kMore})
        if (const DXMLNode* e = fields[f].raw())
            if (gui::ArticlesButtonPtr b = buttonOf(*e, kItemFieldNames[f])) buttons[buttonCount++] = b;
    if (const DXMLNode* e = fields[kRead].raw()) {
        const DStringPtr text = textOf(*e);
        // Only the exact text "1" means read.
        article->read = text && text->equals(u"1");
    }
    // Without a usable button the article gets no array at all, rather than an empty one.
    if (buttonCount > 0) {
        article->buttons = new gui::ArticlesButtonArray(buttonCount);
        for (int32_t i = 0; i < buttonCount; ++i) article->buttons->setElementAt(i, buttons[i].raw());
    }
    return article;
}

}  // namespace

// Requests still waiting carry callbacks bound to this object, so they are cancelled before it
// goes.
ServerArticles::~ServerArticles() {
    if (requestQueue && !requestQueue->isEmpty()) requestQueue->cancelAll(0, false);
}

// Creates the object on first use but does not initialise it: channels stays null until
// initialise() has run, which is why several methods test for it.
lang::DPtr<ServerArticles> ServerArticles::getInstance() {
    if (!instance_) instance_ = new ServerArticles;
    return instance_;
}

// Runs once. The display type is read here and kept, so a later change of the property has no
// effect on this object.
void ServerArticles::initialise() {
    if (initialised) return;
    initialised = true;
    storeName = DStringPtr(u"SArtcls");
    channels = new gui::ArticlesChannelArray(2);
    for (int32_t i = 0; i < 2; ++i) channels->setElementAt(i, new gui::ArticlesChannel(i));
    guiType = BKLib::getIntProperty(DStringPtr(u"SA_GUI_TYPE"), kServerAd);
}

gui::ArticlesChannel& ServerArticles::channelAt(int32_t channel) const {
    gui::ArticlesChannel* c = channels->elementAt(channel);
    if (!c) lang::throwNullPointerException("ArticlesChannel");
    return *c;
}

// Each channel has its own switch, "SARTEN0" or "SARTEN1", which is off unless set. With the
// server ad, the ad's own switch must be on as well.
bool ServerArticles::isChannelAvailable(int32_t channel) {
    if (BKLib::isGuiMissing()) return false;
    if (!BKLib::getBoolProperty(u"SARTEN" + DInteger::toString(channel), false)) return false;
    // guiType, compared next, is read from the settings in initialise().
    getInstance()->initialise();
    if (instance_->guiType == kServerAd) return ServerAd::isEnabled(ServerAd::kNewsRibbon);
    return true;
}

void ServerArticles::enableChannel(int32_t channel, int32_t spec, const Listener& listener) {
    const lang::DPtr<ServerArticles> self = getInstance();
    self->initialise();
    if (!BKLib::isInitialized() || !isChannelAvailable(channel)) return;
    gui::ArticlesChannel& c = self->channelAt(channel);
    // A second call for an enabled channel changes nothing; its spec and listener are not taken
    // over.
    if (c.enabled) return;
    self->started = true;
    // There is one listener for both channels: enabling the second channel replaces the one given
    // with the first.
    self->listener = listener;
    c.spec = spec;
    // Must be set before update, which returns early for a channel that is not enabled.
    c.enabled = true;
    switch (self->guiType) {
        case kListWindow:
        case kServerAd:
            return update(channel, false);
        case kWebView:
            // The page lists the news itself, so the count for the button is all that has to be
            // fetched.
            return self->requestUnreadCount(channel);
        default:
            lang::throwException(lang::DIllegalStateException);
    }
}

bool ServerArticles::isChannelEnabled(int32_t channel) {
    const gui::ArticlesChannelPtr c = getChannel(channel);
    return c && c->enabled;
}

// Before the channels exist, 0 and 1 give null and any other index throws.
gui::ArticlesChannelPtr ServerArticles::getChannel(int32_t channel) {
    if (!instance_ || !instance_->channels) {
        if (channel < 0 || channel > 1) lang::throwException(lang::DIndexOutOfBoundsException);
        return nullptr;
    }
    return gui::ArticlesChannelPtr(instance_->channels->elementAt(channel));
}

// Asks for a channel's news when forced, when nothing has been fetched yet or when the language
// has changed. A request under way or already answered in the same language is not repeated, so
// this can be called often.
void ServerArticles::update(int32_t channel, bool force) {
    const lang::DPtr<ServerArticles> self = getInstance();
    if (!self->channels) return;
    gui::ArticlesChannel& c = self->channelAt(channel);
    const DStringPtr language = BKLib::getLanguageCode();
    const DStringPtr prev = c.language;
    // With state 2, going from "en" to "de" passes this test and staying with "en" returns. An
    // unknown language counts as unchanged.
    if (!force && c.state != 0 && (!language || sameText(language, prev))) return;
    if (!BKLib::isInitialized() || !c.enabled) return;
    if (self->guiType == kServerAd) return self->requestServerAdNews(channel);
    const gui::ArticleArrayPtr stored = loadArticles(channel, language);
    // After a change of language, the list stored for the new one takes over the read marks of the
    // old one, matched by id. It is saved at once, so the marks are there for the request below
    // and also when that request fails.
    if (stored && language && !sameText(language, prev)) {
        copyReadMarks(stored, loadArticles(channel, prev));
        saveArticles(stored, channel, language);
    }
    if (self->requestQueue && !self->requestQueue->isEmpty()) self->requestQueue->cancelAll(0, false);
    // The stored list is handed over for its read ids, which go into the address.
    self->requestArticles(self->buildListUrl(channel, stored, language), language, channel);
}

// Cheap to repeat: update returns for a channel whose state and language call for nothing new.
void ServerArticles::updateAll() {
    if (!instance_ || !instance_->started) return;
    for (int32_t i = 0; i < 2; ++i)
        if (isChannelEnabled(i)) update(i, false);
}

namespace {

using Request = qmt::microedition::io::DAsyncHttpBufferedRequest;

// Slot 0 is the language and slot 1 the channel; both reply methods rely on this order. Because
// the language travels with the request, a list is filed under the language it was asked for, even
// if the setting changes in the meantime.
lang::DObjectArrayPtr replyParameters(const DStringPtr& language, int32_t channel) {
    lang::DObjectArrayPtr parameters(new lang::DObjectArray(2));
    parameters[0] = language;
    parameters[1] = lang::DObjectPtr(new DInteger(channel));
    return parameters;
}

}  // namespace

void ServerArticles::requestArticles(const DStringPtr& url, const DStringPtr& language, int32_t channel) {
    if (!requestQueue) requestQueue = new qmt::util::AsyncRequestQueue;
    // Set before the request is added: if that fails, onArticlesReply is called below and puts the
    // state back to 0.
    channelAt(channel).state = 1;
    const lang::DObjectPtr parameters(replyParameters(language, channel));
    try {
        requestQueue->add(qmt::util::AsyncRequestPtr(
            new Request(url, Request::Callback::bind<&ServerArticles::onArticlesReply>(this), parameters, nullptr)));
    } catch (const DExceptionBase& e) {
        // Errors from outside the framework are not treated as a failed request and go on to the
        // caller.
        if (!e.isFramework()) throw;
        // A request that could not start never replies: the channel would wait for good.
        onArticlesReply(nullptr, parameters);
    }
}

// Takes both real replies and the null body of a request that failed to start. News that arrived
// is saved and shown; without a body the channel falls back to the list it has or to the stored
// one.
void ServerArticles::onArticlesReply(const lang::DbyteArrayPtr& body, const lang::DObjectPtr& parameters) {
    const lang::DObjectArrayPtr p(dynamic_cast<lang::DObjectArray*>(parameters.raw()));
    const int32_t channel = static_cast<DInteger*>(p[1].raw())->intValue();
    const DStringPtr language(static_cast<lang::DString*>(p[0].raw()));
    gui::ArticlesChannel& c = channelAt(channel);
    gui::ArticleArrayPtr old = c.articles;
    const DStringPtr prev = c.language;
    c.language = language;
    // The list in memory serves only for its own language; for another one the stored list is
    // read.
    if (!old || !sameText(language, prev)) old = loadArticles(channel, language);
    if (isEmpty(body)) {
        // State 0 lets the next update try again.
        c.state = 0;
        return setArticles(channel, old);
    }
    const std::vector<gui::ArticlePtr> parsed = parseNewsList(body);
    c.state = 2;
    // A reply without a usable item leaves the channel's list as it is. The state is already 2, so
    // no new request follows until one is forced or the language changes.
    if (parsed.empty()) return;
    gui::ArticleArrayPtr list(new gui::ArticleArray(int32_t(parsed.size())));
    for (size_t i = 0; i < parsed.size(); ++i) list->setElementAt(int32_t(i), parsed[i].raw());
    // Saved first, so the store already holds the new list when setArticles reopens a window.
    saveArticles(list, channel, language);
    setArticles(channel, list);
}

// Leaves the channel's state alone: only the unread counter depends on the reply.
void ServerArticles::requestUnreadCount(int32_t channel) {
    if (!requestQueue) requestQueue = new qmt::util::AsyncRequestQueue;
    requestQueue->add(qmt::util::AsyncRequestPtr(new Request(
        buildUnreadCountUrl(channel), Request::Callback::bind<&ServerArticles::onUnreadCountReply>(this),
        lang::DObjectPtr(replyParameters(BKLib::getLanguageCode(), channel)), nullptr)));
}

void ServerArticles::onUnreadCountReply(const lang::DbyteArrayPtr& body, const lang::DObjectPtr& parameters) {
    if (isEmpty(body)) return;
    const lang::DObjectArrayPtr p(dynamic_cast<lang::DObjectArray*>(parameters.raw()));
    gui::ArticlesChannel& c = channelAt(static_cast<DInteger*>(p[1].raw())->intValue());
    try {
        // The body is a bare number, and white space around it is allowed: " 3 " gives 3. Anything
        // else raises, and the old count stays.
        c.counters[1] = DInteger::decode(lang::DString::fromUTF8(body)->trim());
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return;
    }
    c.updateButton();
}

DStringPtr ServerArticles::fillUrlTemplate(DStringPtr url, const gui::ArticleArrayPtr& articles, int32_t channel,
                                           const DStringPtr& language, int32_t width, int32_t height) const {
    const QCProfilePtr profile = ProfileManager::getCurrentProfile();
    // Without a profile the id is -1, and the address then carries an empty user_id.
    const int32_t uid = profile ? profile->getUserId() : -1;
    const struct {
        const char16_t* placeholder;
        DStringPtr value;
    } values[] = {
        {u"[uid]", uid >= 0 ? DInteger::toString(uid) : DStringPtr(u"")},
        {u"[gv]", BKLib::getAppVersion()},
        {u"[l]", language},
        {u"[gid]", DInteger::toString(BKLib::getGameId())},
        {u"[av]", DInteger::toString(2)},
        {u"[lid]", DInteger::toString(-1)},
        {u"[spec]", DInteger::toString(channelAt(channel).spec)},
        {u"[ch]", DInteger::toString(channel)},
        {u"[prov]", DInteger::toString(BKLib::getProvId())},
        {u"[port]", DInteger::toString(BKLib::getPortId())},
        {u"[device_id]", bytesAsText(Utils::getDeviceId())},
        {u"[width]", DInteger::toString(width)},
        {u"[psid]", bytesAsText(Utils::getPhoneSysId())},
        {u"[wv_ver]", DStringPtr(u"")},
        {u"[height]", DInteger::toString(height)},
    };
    // A null value becomes empty text, so its placeholder still disappears from the address.
    for (const auto& v : values) url = Utils::replaceAll(url, DStringPtr(v.placeholder), v.value ? v.value : DStringPtr(u""));
    // Each read article is reported by its id: 12 and 15 add "&r=12&r=15". Negative ids, such as
    // that of the made-up "no news" article, are left out. A template must already contain its
    // "?", as the parts are joined with "&".
    for (int32_t i = 0; articles && i < articles->length(); ++i) {
        const gui::Article* a = articles->elementAt(i);
        if (a && a->read && a->id >= 0) url = url + u"&r=" + DInteger::toString(a->id);
    }
    return url;
}

DStringPtr ServerArticles::buildListUrl(int32_t channel, const gui::ArticleArrayPtr& articles,
                                        const DStringPtr&) const {
    // The property replaces the whole template, root and path together, and may use the same
    // bracketed names.
    const DStringPtr url = setting(u"SA_NWS_URL", DStringPtr(kNewsRoot) + kListPath);
    return fillUrlTemplate(url, articles, channel, BKLib::getLanguageCode(), BKLib::screenWidth, BKLib::screenHeight);
}

DStringPtr ServerArticles::buildWebViewUrl(int32_t channel) const {
    // Read from the same property as the address of the list, so a value set there has to fit the
    // display type in use.
    const DStringPtr url = setting(u"SA_NWS_URL", DStringPtr(kWebClientRoot) + kWebViewPath);
    // showArticlesWebView computes its window from the same call, so the page is told the size it
    // will really have.
    const std::vector<int32_t> size = getWebViewSize(BKLib::screenWidth, BKLib::screenHeight);
    return fillUrlTemplate(url, nullptr, channel, BKLib::getLanguageCode(), size[0], size[1]);
}

DStringPtr ServerArticles::buildUnreadCountUrl(int32_t channel) const {
    const DStringPtr url = setting(u"SA_NWS_CNT_URL", DStringPtr(kNewsRoot) + kUnreadPath);
    // The built-in path names neither width nor height; the sizes matter only to a template from
    // the settings that does.
    const std::vector<int32_t> size = getWebViewSize(BKLib::screenWidth, BKLib::screenHeight);
    return fillUrlTemplate(url, nullptr, channel, BKLib::getLanguageCode(), size[0], size[1]);
}

// Shrinks each side on its own to about 0.7 of the screen, but not below its reference. With the
// default references, 1280x720 gives 895x560: 1280 is over 1000 and gets scaled, while 720 is
// under 800 and drops to 560.
std::vector<int32_t> ServerArticles::getWebViewSize(int32_t width, int32_t height) {
    std::vector<int32_t> size{width, height};
    if (!BKLib::getBoolProperty(DStringPtr(u"SAWV_RESIZE"), true)) return size;
    constexpr float kFactor = 0.7f;
    const int32_t reference[2] = {BKLib::getIntProperty(DStringPtr(u"SAWV_RESIZE_w1"), 700),
                                  BKLib::getIntProperty(DStringPtr(u"SAWV_RESIZE_h1"), 560)};
    for (int i = 0; i < 2; ++i) {
        const int32_t s = size[size_t(i)], r = reference[i];
        // A side shorter than its reference keeps the full screen length: 480 against 700 stays
        // 480.
        if (r > s) continue;
        // The single-precision factor widened: 1280 gives 895, just below 896.
        const double factor = kFactor;
        // The two cases meet where 0.7 of the side equals the reference, so the result does not
        // jump: both 900 and 1000 give 700.
        size[size_t(i)] = double(s) <= double(r) / factor ? r : int32_t(double(s) * factor);
    }
    return size;
}

// An empty body, undecodable text or another root element gives an empty list rather than an
// error. Children of the root that are not items are skipped.
std::vector<gui::ArticlePtr> ServerArticles::parseNewsList(const lang::DbyteArrayPtr& body) {
    std::vector<gui::ArticlePtr> out;
    if (isEmpty(body)) return out;
    // The reply is read as text and written back as the framework's UTF-8 before it is parsed:
    // malformed bytes give no list, and NUL, overlong and four-byte forms come back in the
    // framework's own. Bytes from 1 to 127 alone come back as they are, so they are parsed as
    // they stand.
    lang::DbyteArrayPtr utf8 = body;
    if (!plainAscii(reinterpret_cast<const unsigned char*>(body->data()), size_t(body->length()))) {
        try {
            utf8 = lang::DString::fromUTF8(body)->getBytesUTF8(false);
        } catch (const DExceptionBase& e) {
            if (!e.isFramework()) throw;
            return out;
        }
    }
    const DXMLNodePtr root = DXMLNode::parse(reinterpret_cast<const char*>(utf8->data()), utf8->length());
    if (!root || !root->nameIs(u"newslist")) return out;
    for (DXMLNodePtr item = root->firstChildElement(); item; item = item->nextSiblingElement())
        if (qmt::guilib::DXMLName(*item).is(u"item")) out.push_back(readItem(*item));
    return out;
}

// Channel 1 in "en" ends in "SArtcls1en". A null language adds nothing and so has a store of its
// own. Changing this format would cut users off from their saved lists and read marks.
DStringPtr ServerArticles::getStoreName(int32_t channel, const DStringPtr& language) {
    return BKLib::getStoreName() + u"SArtcls" + DInteger::toString(channel) + (language ? language : DStringPtr(u""));
}

void ServerArticles::saveArticles(const gui::ArticleArrayPtr& list, int32_t channel, const DStringPtr& language) {
    int32_t count = 0;
    for (int32_t i = 0; list && i < list->length(); ++i)
        if (const gui::Article* a = list->elementAt(i); a && a->stored) ++count;
    // With nothing to store, the earlier record stays as it is instead of being replaced by an
    // empty one.
    if (count == 0) return;
    try {
        qmt::io::DByteArrayOutputStreamPtr bytes(new qmt::io::DByteArrayOutputStream());
        DataOutputStreamExPtr out(new DataOutputStreamEx(qmt::io::DOutputStreamPtr(bytes)));
        // The count goes ahead of the records, so the same test must pick the articles here and in
        // the loop above; loadArticles reads exactly as many records as this number says.
        out->writeInt(count);
        for (int32_t i = 0; i < list->length(); ++i)
            if (gui::Article* a = list->elementAt(i); a && a->stored) a->writeTo(out);
        Utils::writeRecordStore(getStoreName(channel, language), bytes->toByteArray());
        out->close();
    } catch (const DExceptionBase& e) {
        // A failed save is passed over: the list in memory stays in use and the caller goes on.
        if (!e.isFramework()) throw;
    }
}

// Gives null when there is no record or its count cannot be read. If a later article fails to
// read, the list is still returned with null entries from that point on, so its users have to skip
// nulls.
gui::ArticleArrayPtr ServerArticles::loadArticles(int32_t channel, const DStringPtr& language) {
    const DataInputStreamExPtr in = Utils::readRecordStore(getStoreName(channel, language));
    if (!in) return nullptr;
    gui::ArticleArrayPtr list;
    try {
        const int32_t count = in->readCount(gui::Article::kLeastRecordBytes);
        // A negative count is taken as an empty list.
        list = new gui::ArticleArray(count < 0 ? 0 : count);
        for (int32_t i = 0; i < list->length(); ++i) list->setElementAt(i, gui::Article::readArticle(in).raw());
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    Utils::closeQuietly(qmt::io::DInputStreamPtr(in));
    return list;
}

// Marks are only added, not removed: an article already read in the target stays read. With id 7
// unread in the target and read in the source, it becomes read. Gives the target if anything
// changed and null otherwise.
gui::ArticleArrayPtr ServerArticles::copyReadMarks(const gui::ArticleArrayPtr& target,
                                                   const gui::ArticleArrayPtr& source) {
    bool copied = false;
    for (int32_t i = 0; target && source && i < target->length(); ++i) {
        gui::Article* a = target->elementAt(i);
        if (!a || a->read) continue;
        for (int32_t j = 0; j < source->length(); ++j) {
            const gui::Article* s = source->elementAt(j);
            if (s && s->id == a->id && s->read) {
                a->read = copied = true;
                break;
            }
        }
    }
    return copied ? target : nullptr;
}

// Refuses a channel that is not enabled or whose window is already open, so setArticles has to
// close a window before it can show the new list.
bool ServerArticles::showArticles(int32_t channel) {
    if (!instance_ || !instance_->started || !isChannelEnabled(channel) || isWindowOpen(channel)) return false;
    // The web view learns only the unread count, never a list: its total stays 0, and the
    // page lists the news itself.
    if (instance_->guiType != kWebView && getArticlesCount(channel, true) < 1) return false;
    Utils::logEvent(DStringPtr(u"news_show"), nullptr);
    switch (instance_->guiType) {
        case kListWindow:
            return instance_->showArticlesList(channel);
        case kWebView:
            return instance_->showArticlesWebView(channel);
        case kServerAd:
            ServerAd::show(ServerAd::kNewsRibbon);
            return true;
        default:
            lang::throwException(lang::DIllegalStateException);
    }
}

bool ServerArticles::showArticlesList(int32_t channel) {
    gui::ArticlesChannel& c = channelAt(channel);
    const DStringPtr language = BKLib::getLanguageCode();
    gui::ArticleArrayPtr list = c.articles;
    // The channel's list is used only in the current language; otherwise the stored one is read.
    if (!list || !sameText(language, c.language)) list = loadArticles(channel, language);
    // With neither list, a single made-up article says that there is no news. Its texts come from
    // the settings, with the key itself as the last resort, and its id of -1 keeps it out of the
    // read ids of a request.
    if (!list) {
        list = new gui::ArticleArray(1);
        const DStringPtr title(kEmptyTitleKey), text(kEmptyTextKey);
        list->setElementAt(0, new gui::Article(-1, nullptr, BKLib::getPropertyOr(title, title),
                                               BKLib::getPropertyOr(text, text), nullptr, nullptr, nullptr, false,
                                               false));
    }
    c.windowController->showList(list);
    // Asked for after the window is open: when the reply comes, setArticles finds the window and
    // shows it again with the new list.
    if (c.state == 0) update(channel, false);
    return true;
}

bool ServerArticles::showArticlesWebView(int32_t channel) {
    const std::vector<int32_t> size = getWebViewSize(BKLib::screenWidth, BKLib::screenHeight);
    return channelAt(channel).windowController->showWebView(buildWebViewUrl(channel), size[0], size[1]);
}

void ServerArticles::closeArticles(int32_t channel) {
    if (!instance_ || !instance_->started || !isChannelEnabled(channel)) return;
    if (instance_->guiType == kServerAd) return ServerAd::hide(ServerAd::kNewsRibbon);
    gui::ArticlesChannel& c = instance_->channelAt(channel);
    // The window goes first, since the button is not redrawn while it is open. The pictures are
    // released last, when no window shows them any more.
    c.windowController->close();
    c.updateButton();
    c.unloadImages();
}

void ServerArticles::setArticles(int32_t channel, const gui::ArticleArrayPtr& list) {
    const lang::DPtr<ServerArticles> self = getInstance();
    gui::ArticlesChannel& c = self->channelAt(channel);
    // The same array, or one with equal contents, is no change, so an open window is not closed
    // and rebuilt for news it already shows.
    bool changed = list.raw() != c.articles.raw() && !(list && list->equals(c.articles.raw()));
    if (changed) changed = isWindowOpen(channel);
    c.setArticles(list);
    c.updateButton();
    if (changed) {
        // The window is closed and opened anew to take the new list. showArticles opens nothing
        // for a list window whose total count is 0, so an emptied channel stays closed.
        closeArticles(channel);
        showArticles(channel);
    }
}

void ServerArticles::saveChannel(int32_t channel) {
    gui::ArticlesChannel& c = channelAt(channel);
    // The server ad keeps no article list here, so there is nothing to save for it.
    if (c.enabled && guiType != kServerAd) saveArticles(c.articles, channel, BKLib::getLanguageCode());
}

void ServerArticles::saveAll() {
    if (!instance_ || !instance_->started || instance_->guiType == kServerAd) return;
    for (int32_t i = 0; i < 2; ++i)
        if (isChannelEnabled(i)) instance_->saveChannel(i);
}

// Counter 0 is the total and counter 1 the unread articles. The server ad has a single number,
// which answers for both.
int32_t ServerArticles::getArticlesCount(int32_t channel, bool total) {
    const lang::DPtr<ServerArticles> self = getInstance();
    if (self->guiType == kServerAd) return self->serverAdCount;
    const gui::ArticlesChannelPtr c = getChannel(channel);
    return c ? c->counters[total ? 0 : 1] : 0;
}

bool ServerArticles::isWindowOpen(int32_t channel) {
    if (!instance_) return false;
    // The ad's window belongs to ServerAd; its shown callback, setServerAdShown, keeps this flag
    // up to date.
    if (instance_->guiType == kServerAd) return instance_->serverAdShown;
    const gui::ArticlesChannelPtr c = getChannel(channel);
    return c && c->isWindowOpen();
}

// Releases the pictures of channels with an open window; onResume loads them again.
void ServerArticles::onPause() {
    if (!instance_ || !instance_->started || instance_->guiType == kServerAd) return;
    for (int32_t i = 0; i < 2; ++i)
        if (isChannelEnabled(i) && isWindowOpen(i)) instance_->channelAt(i).unloadImages();
}

void ServerArticles::onResume() {
    if (!instance_ || !instance_->started || instance_->guiType == kServerAd) return;
    for (int32_t i = 0; i < 2; ++i) {
        if (!isChannelEnabled(i) || !isWindowOpen(i)) continue;
        gui::ArticlesChannel& c = instance_->channelAt(i);
        // The pictures are asked for before the window runs its "reopen" command. Channels without
        // an open window were passed over above, as reopen() throws when there is none.
        c.loadImages();
        c.windowController->reopen();
    }
}

void ServerArticles::notifyListener(int32_t channel, int32_t count) {
    if (!instance_) return;
    // A reference, so that dropping a dead listener below clears the stored one and not a copy.
    Listener& listener = instance_->listener;
    // A listener whose target died is dropped: it would raise at every later count.
    if (lang::weakTargetDied(listener)) listener = {};
    if (listener.isSet()) listener.invoke(channel, count);
}

void ServerArticles::requestServerAdNews(int32_t) {
    const int32_t state = ServerAd::getState(ServerAd::kNewsRibbon);
    // Loads only when the ribbon has not been loaded or has failed, so repeated updates do not
    // disturb one that is loading or ready.
    if (state != ServerAd::kNeverLoaded && state != ServerAd::kFailed) return;
    const ServerAdPtr ad = ServerAd::getInstance(ServerAd::kNewsRibbon);
    // Placement and alignment are taken from the ad as it stands, so loading does not move it.
    ServerAd::load(ServerAd::kNewsRibbon, ad->placement, ad->hAlign, 0, 0,
                   ServerAd::Listener::bind<&ServerArticles::setServerAdShown>(this),
                   ServerAd::Listener::bind<&ServerArticles::onServerAdNewsLoaded>(this));
}

void ServerArticles::setServerAdShown(bool shown) { serverAdShown = shown; }

void ServerArticles::onServerAdNewsLoaded(bool success) {
    if (!success) return;
    const int32_t n = ServerAd::getInstance(ServerAd::kNewsRibbon)->bannerCount();
    // The listener hears of a count only when it differs from the last one.
    if (n == serverAdCount) return;
    serverAdCount = n;
    gui::ArticlesChannel& c = channelAt(0);
    // A banner count says nothing about what has been read, so it stands for both total and
    // unread. The one ribbon reports on channel 0, whichever channel asked for it.
    c.counters[0] = c.counters[1] = n;
    c.updateButton();
    notifyListener(0, n);
}

}  // namespace com::brightkeel::sdk
