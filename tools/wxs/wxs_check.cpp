#include "tools/wxs/wxs_check.h"

#include <tinyxml.h>

#include <cstdio>
#include <set>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image_factory.h"
#include "framework/ostrel/src/velkaro/microedition/lcdui/canvas.h"
#include "framework/ostrel/src/velkaro/microedition/lcdui/display.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/guilib/gui_loader.h"

namespace wxs {

namespace {

namespace gl = qmt::guilib;
namespace lang = qmt::lang;
namespace lcdui = qmt::microedition::lcdui;

// Names are matched exactly, and the rows differ in spelling: the dialog needs "cancelBtnTxt"
// where the login panel needs "cancelBtnText". An empty list means that nothing of that kind is
// looked up, so the fader row only asks that its layout builds.
const std::vector<ScreenNeeds> kSdkScreens = {
    {"DialogWidgetController", "gui/dialogPanel.wxs",
     {"mainLayout", "titlePlaceholder", "titleLabel", "messageSizer", "messageLabel", "messageLeftBorderPanel",
      "messageRightBorderPanel", "scrollerPanel", "contentContainer", "buttonPanel", "horizontalButtonsLayout",
      "okBtn", "cancelBtn", "additionalBtn", "okBtnText", "cancelBtnTxt", "additionalBtnTxt", "bottomBorderPanel"},
     {"OnOkBtnClick", "OnAdditionalBtnClick", "OnCancelBtnClick"}},
    {"MessageBoxWidgetController", "gui/textBoxItem.wxs", {"textBox"}, {}},
    {"ProgressBarWidgetController", "gui/progressBarItem.wxs", {"progressText"}, {}},
    {"InformBoxWidgetController", "gui/informPanel.wxs", {"messageLabel"}, {}},
    {"FaderWidgetController", "gui/faderPanel.wxs", {}, {}},
    {"WaitDialogController", "gui/waitPanel.wxs", {"mainLayout", "titleLabel", "closeBtnText", "closeBtn"}, {"OnCloseBtnClick"}},
    {"LoginWidgetController", "gui/loginPanel.wxs",
     {"mainLayout", "titleLabel", "loginLabel", "passwordLabel", "confirmPasswordLabel", "emailLabel",
      "loginInputBoxText", "passwordInputBoxText", "confirmPasswordInputBoxText", "emailInputBoxText",
      "loginErrorLabel", "passwordErrorLabel", "confirmPasswordErrorLabel", "emailErrorLabel", "registerLabel",
      "subscribeLabel", "registerCheckBox", "subscribeCheckBox", "registerLayout", "okBtnText", "cancelBtnText",
      "scrollerPanel", "contentContainer"},
     {"OnOkBtnClick", "OnCancelBtnClick", "OnLoginInputBoxClick", "OnPasswordInputBoxClick", "OnRegisterCheckBoxClick",
      "OnConfirmPasswordInputBoxClick", "OnEmailInputBoxClick", "OnSubscribeCheckBoxClick"}},
    {"PasswordRecoveryWidgetController", "gui/passwordRecoveryPanel.wxs",
     {"mainLayout", "titleLabel", "loginLabel", "loginInputBoxText", "loginErrorLabel", "okBtnText", "cancelBtnText"},
     {"OnOkBtnClick", "OnCancelBtnClick", "OnLoginInputBoxClick"}},
    {"LogoutWidgetController", "gui/logoutPanel.wxs", {"mainLayout", "titleLabel", "okBtnText", "cancelBtnText"},
     {"OnOkBtnClick", "OnCancelBtnClick"}},
    {"SelectBoxWidgetController", "gui/selectBoxItem.wxs", {"titleTextField"}, {"OnSelectBoxItemClick"}},
    {"InputBoxWidgetController", "gui/inputBoxItem.wxs", {"inputBoxLabel", "inputBoxText", "inputBoxError", "inputBox"},
     {"OnInputBoxItemClick"}},
    {"PromocodeDialogWidgetController", "gui/promocodePanel.wxs",
     {"mainLayout", "titleLabel", "messageLabel", "messageLeftBorderPanel", "messageRightBorderPanel", "messageSizer",
      "titlePlaceholder", "scrollerPanel", "contentContainer", "buttonPanel", "bottomBorderPanel", "inputBox",
      "inputBoxText", "descriptionSizer", "descriptionText", "copyBtn", "copyBtnText", "emailBtn", "twitterBtn",
      "vkBtn", "facebookBtn", "okBtn", "okBtnText", "cancelBtn", "cancelBtnTxt"},
     {"OnCopyBtnClick", "OnEmailBtnClick", "OnTwitterBtnClick", "OnVkontakteBtnClick", "OnFacebookBtnClick",
      "OnOkBtnClick", "OnCancelBtnClick"}},
    {"ArticlesWidgetController", "gui/listWidget.wxs", {"backButton", "scrollerContainer", "scrollerPane"},
     {"OnBackButtonClick"}},
    {"ArticlesWidgetController", "gui/listElement.wxs",
     {"titleTextField", "imagePanel", "image", "fullTextContainer", "textPanel", "gotoBtn"},
     {"OnElementClick", "OnGotoBtnClick"}},
    {"ArticlesButtonWidgetController", "gui/articlesButtonPanel.wxs", {"ArticlesButton", "Counter", "CounterText"},
     {"OnArticlesBtnClick", "OnArticlesBtnTouch"}},
    {"ArticlesWebViewWidgetController", "gui/webViewArticlesPanel.wxs", {"textPanel"}, {"OnBackButtonClick"}},
};

lang::DStringPtr Wide(const std::string& utf8) { return lang::DString::fromUTF8(utf8.c_str()); }

// "img/QCMain" becomes "/img/QCMain", a name that already starts with a slash is returned
// unchanged, and an empty name becomes "/".
std::string Rooted(const std::string& name) { return !name.empty() && name[0] == '/' ? name : "/" + name; }

// Turns an exception's code into text for the result's message. A code outside the table is still
// reported, in hexadecimal: 255 gives "exception 0xFF".
std::string ExceptionName(uint32_t code) {
    static const std::pair<uint32_t, const char*> kNames[] = {
        {lang::DNullPointerException, "DNullPointerException"},
        {lang::DIllegalStateException, "DIllegalStateException"},
        {lang::DNumberFormatException, "DNumberFormatException"},
        {lang::DIllegalArgumentException, "DIllegalArgumentException"},
        {lang::DStringIndexOutOfBoundsException, "DStringIndexOutOfBoundsException"},
        {lang::DArrayIndexOutOfBoundsException, "DArrayIndexOutOfBoundsException"},
        {lang::DIndexOutOfBoundsException, "DIndexOutOfBoundsException"},
        {lang::DUTFDataFormatException, "DUTFDataFormatException"},
        {lang::DIOException, "DIOException"},
    };
    for (const auto& [c, name] : kNames)
        if (c == code) return name;
    // The longest text is 12 characters of prefix, 8 hexadecimal digits and the terminator, 21
    // bytes in all, so it is not cut.
    char text[32];
    std::snprintf(text, sizeof text, "exception 0x%X", code);
    return text;
}

// The resources of one check, by name.
class CheckLocator final : public lang::DObject, public qmt::io::DResourceLocator {
public:
    CheckLocator() : qmt::io::DResourceLocator(this) {}
    // Looks the name up byte for byte in UTF-8. No slash is added or removed, so a resource has to
    // be stored under exactly the name the loader asks for. An unknown name raises DIOException
    // instead of returning null.
    qmt::io::DInputStreamPtr getResourceAsStream(const lang::DStringPtr& name) override {
        std::string key;
        const lang::DbyteArrayPtr bytes = name->getBytesUTF8(false);
        // The length is passed explicitly, so the key does not depend on a terminator after the
        // bytes.
        key.assign(reinterpret_cast<const char*>(bytes->data()), size_t(bytes->length()));
        const auto it = files.find(key);
        if (it == files.end()) lang::throwException(lang::DIOException);
        lang::DbyteArrayPtr data(
            new lang::DbyteArray(int(it->second.size()), reinterpret_cast<const signed char*>(it->second.data())));
        return qmt::io::DInputStreamPtr(new qmt::io::DByteArrayInputStream(data));
    }
    // Starts as a copy of the setup's files. BuildOnce then stores the layout's text here under
    // the layout's own name, replacing an entry of that name if there is one.
    std::map<std::string, std::string> files;
};

// Pictures only have to open: every image comes back empty, which skins accept.
class CheckImageFactory final : public lcdui::DImageFactory {
public:
    lcdui::DImagePtr createImage(const signed char*, int32_t) override { return nullptr; }
    lcdui::DImagePtr createImage(const lang::DbyteArrayPtr&, int32_t, int32_t) override { return nullptr; }
    lcdui::DImagePtr createImageFromObject(const lang::DObjectPtr&) override { return nullptr; }
    lcdui::DImagePtr createImage(int32_t, int32_t) override { return nullptr; }
    lcdui::DImagePtr createImageFromStream(const qmt::io::DInputStreamPtr&, int32_t, bool) override { return nullptr; }
    lcdui::DImagePtr createImage(const lang::DStringPtr&, int32_t, bool) override { return nullptr; }
    lcdui::DImagePtr createRGBImage(const lang::DintArrayPtr&, int32_t, int32_t, int32_t) override { return nullptr; }
    lcdui::DImagePtr createRGBImage(const lang::DintArrayPtr&, int32_t, int32_t, bool) override { return nullptr; }
    lcdui::DImagePtr createImageFromObject2(const lang::DObjectPtr&) override { return nullptr; }
    lcdui::DImagePtr createImageFromObject3(const lang::DObjectPtr&) override { return nullptr; }
    // The two output integers are left as the caller set them.
    lang::DintArrayPtr decodeRGB(const qmt::io::DInputStreamPtr&, int32_t*, int32_t*) override { return nullptr; }
    lang::DintArrayPtr decodeRGB(const signed char*, int32_t, int32_t*, int32_t*) override { return nullptr; }
};

// A font with fixed measures and no file behind it: each character is 6 wide and the height is 10,
// so a text of 4 characters measures 24. Sizes that depend on text therefore come out the same on
// each run.
class CheckFont final : public qmt::gamelib::DImageFont {
public:
    CheckFont() { height = 10; }
    void load(const lang::DStringPtr&) override {}
    void readExtra(const lang::DPtr<qmt::io::DDataInputStream>&) override {}
    void drawString(const lcdui::DGraphicsPtr&, const lang::DStringPtr&, int32_t, int32_t, int32_t) override {}
    int32_t stringWidth(const lang::DStringPtr& text) override { return text->length() * 6; }
};

// An image set that knows only its name table.
class CheckImageSet final : public qmt::gamelib::DImageManager {
public:
    // Reads one name per line, ending at the last "=", so "a=b=3" yields the name "a=b". Lines
    // without "=" are skipped, and a repeated name counts once because the names form a set.
    explicit CheckImageSet(const std::string& table) {
        size_t start = 0;
        while (start < table.size()) {
            size_t end = table.find('\n', start);
            // The last line may lack a newline. Without this step, end + 1 would wrap around to 0
            // and the loop would start over for ever.
            if (end == std::string::npos) end = table.size();
            const std::string line = table.substr(start, end - start);
            const size_t eq = line.rfind('=');
            if (eq != std::string::npos) names.insert(line.substr(0, eq));
            start = end + 1;
        }
    }
    void load(const lang::DStringPtr&, const qmt::gamelib::DImageFontPtr&) override {}
    int32_t getAnimationCount() override { return int32_t(names.size()); }
    qmt::gamelib::DAnimationPtr getAnimation(int32_t) override { return nullptr; }
    // Answers only whether the name exists: 0 for each known name and -1 for an unknown one. The
    // number after "=" in the table is not kept, so the result can't tell two known names apart.
    int32_t getAnimationIndex(const lang::DStringPtr& name) override {
        const lang::DbyteArrayPtr bytes = name->getBytesUTF8(false);
        const std::string key(reinterpret_cast<const char*>(bytes->data()), size_t(bytes->length()));
        return names.count(key) ? 0 : -1;
    }
    void drawImage(const lcdui::DGraphicsPtr&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    int32_t drawAnimation(const lcdui::DGraphicsPtr&, const qmt::gamelib::DAnimationPtr&, int32_t, int32_t, int32_t,
                          int32_t, int32_t, int32_t) override {
        return 0;
    }
    int32_t drawAnimationByIndex(const lcdui::DGraphicsPtr&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 int32_t) override {
        return 0;
    }
    std::set<std::string> names;
};

class CheckCanvas final : public lcdui::DCanvas {
public:
    // The canvas only carries the screen size from the setup; CheckScope makes it the display's
    // current screen.
    CheckCanvas(int32_t w, int32_t h) {
        width = w;
        height = h;
    }
};

// The loader's statics, the display's screen and the image factory, swapped in for one
// check and put back after it.
class CheckScope {
public:
    // Each global is saved before it is replaced, and everything is in place before the first
    // build.
    explicit CheckScope(const CheckSetup& setup) {
        savedCache_ = gl::GUILoader::loaderCache;
        savedLocator_ = gl::GUILoader::resourceLocator;
        savedFactory_ = lcdui::DImage::getFactory();
        gl::GUILoader::loaderCache = nullptr;
        locator_ = new CheckLocator;
        // This is a copy, so the texts that BuildOnce stores later do not reach the caller's
        // setup.
        locator_->files = setup.files;
        // The loader gets the locator through its interface, while locator_ keeps the concrete
        // type so that files can still be added between builds.
        gl::GUILoader::setResourceLocator(qmt::io::DResourceLocatorPtr(locator_.raw()));
        lcdui::DImage::setFactory(lcdui::DImageFactoryPtr(new CheckImageFactory));
        display_ = lcdui::DDisplay::getDisplay(nullptr);
        // The process may have no display yet. One is then created for this scope, and both
        // members refer to it until the destructor clears them.
        if (!display_) display_ = ownDisplay_ = new lcdui::DDisplay(0, 0);
        savedScreen_ = display_->getCurrent();
        display_->setCurrent(lcdui::DDisplayablePtr(new CheckCanvas(setup.screenWidth, setup.screenHeight)));
        // The SDK's GUI gives the engine its default font before any layout loads.
        engineExisted_ = gl::GUIEngine::peekInstance() != nullptr;
        // The existence of the engine has to be noted before this call, because the destructor
        // uses that answer to choose between shutting the engine down and keeping it.
        const gl::GUIEnginePtr engine = gl::GUIEngine::getInstance();
        savedFont_ = engine->getDefaultFont();
        // A default font that is already set stays in use; the fixed-size font only fills the gap.
        if (!savedFont_) engine->setDefaultFont(qmt::gamelib::DImageFontPtr(new CheckFont));
    }
    // The engine is dealt with first, while the check's display screen, image factory and loader
    // statics are still in place; those are put back afterwards.
    ~CheckScope() {
        // An engine that was not there before the check is shut down entirely. One that was there
        // survives and gets back its earlier default font, even if that was null.
        if (!engineExisted_) gl::GUIEngine::shutdown();
        else gl::GUIEngine::getInstance()->defaultFont = savedFont_;
        display_->setCurrent(savedScreen_);
        display_ = nullptr;
        ownDisplay_ = nullptr;
        lcdui::DImage::setFactory(savedFactory_);
        // Putting the old cache back also detaches the one filled by the check, so later loads do
        // not find the checked text in it.
        gl::GUILoader::loaderCache = savedCache_;
        gl::GUILoader::resourceLocator = savedLocator_;
    }
    CheckLocator& locator() { return *locator_; }

private:
    qmt::util::DHashtablePtr savedCache_;
    qmt::io::DResourceLocatorPtr savedLocator_;
    lcdui::DImageFactoryPtr savedFactory_;
    lang::DPtr<CheckLocator> locator_;
    // ownDisplay_ stays null when the process already had a display.
    lcdui::DDisplayPtr display_, ownDisplay_;
    lcdui::DDisplayablePtr savedScreen_;
    gl::GUIFontPtr savedFont_;
    bool engineExisted_;
};

// The names a layout may refer to. CheckLayout fills the tables once and passes the same ones to
// each build, so the builds of one check differ only in their text.
struct CheckTables {
    qmt::util::DHashtablePtr handlers;
    gl::GUIFontHashPtr fonts;
    gl::GUIImageManagerHashPtr imageSets;
};

// A raised value of 0 means that no exception came. The widget can be null even then, so users
// test it separately. The loader is kept because the variables are read from it after the build.
struct BuildOutcome {
    uint32_t raised = 0;
    gl::GUIWidgetPtr widget;
    gl::GUILoaderPtr loader;
};

// One load and build of the text under the name, with a fresh cache.
BuildOutcome BuildOnce(CheckScope& scope, const std::string& name, const std::string& text, const CheckTables& t) {
    BuildOutcome out;
    // The assignment overwrites the text of the previous build, since all builds of a check use
    // the same name.
    scope.locator().files[name] = text;
    // With the old cache in place, forFile could answer with the loader of an earlier text under
    // this name.
    gl::GUILoader::loaderCache = nullptr;
    try {
        out.loader = gl::GUILoader::forFile(Wide(name));
        out.widget = out.loader->createWidgets(t.handlers, t.fonts, t.imageSets, nullptr);
    } catch (const lang::DExceptionBase& e) {
        // Only the library's own exceptions become an outcome. Others, such as a failed allocation
        // in the standard library, pass through to the caller.
        out.raised = e.code();
    }
    return out;
}

// Every element in document order, with its path.
void ListElements(const TiXmlElement* element, const std::string& path, std::vector<std::string>& paths) {
    // The element goes in before its children, so paths[k] belongs to the element that
    // KeepElements retains last when asked for k + 1 elements.
    paths.push_back(path);
    // Counts are kept per name and start at 1: the children object, pos, object become object[1],
    // pos[1], object[2].
    std::map<std::string, int> seen;
    for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const std::string name = c->Value();
        ListElements(c, path + "/" + name + "[" + std::to_string(++seen[name]) + "]", paths);
    }
}

// Keeps the first `keep` elements in document order and the text before the cut, and
// drops every element after it; answers how many were still to keep.
int KeepElements(TiXmlNode* node, int keep) {
    for (TiXmlNode* c = node->FirstChild(); c;) {
        // The successor is fetched first because RemoveChild deletes the node.
        TiXmlNode* next = c->NextSibling();
        // Only elements are counted or removed. Text, comments and the declaration stay wherever
        // their parent is kept.
        if (c->ToElement()) {
            // An element uses up one of the count before its children get the rest. For a root
            // holding a, which holds b, and then c, a count of 2 is spent on the root and a; b is
            // removed, the 0 comes back, and c is removed as well.
            if (keep == 0) node->RemoveChild(c);
            else keep = KeepElements(c, keep - 1);
        }
        c = next;
    }
    return keep;
}

// Gathers the function names from the whole subtree, sorted and without duplicates. A handler
// element without a function attribute is passed over.
void CollectHandlers(const TiXmlElement* element, std::set<std::string>& functions) {
    if (std::string(element->Value()) == "handler" && element->Attribute("function"))
        functions.insert(element->Attribute("function"));
    for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
        CollectHandlers(c, functions);
}

CheckResult Fault(std::string message, std::string path = "") { return {false, std::move(message), std::move(path)}; }

}  // namespace

const std::vector<ScreenNeeds>& SdkScreens() { return kSdkScreens; }

// The first matching row wins. "ArticlesWidgetController" has two rows, so that name finds
// "gui/listWidget.wxs", and the other row is reached only through "gui/listElement.wxs". The null
// for an unknown name can go straight to CheckLayout, which then skips the comparison with a
// screen.
const ScreenNeeds* FindScreen(const std::string& name) {
    for (const ScreenNeeds& s : kSdkScreens)
        if (s.screen == name || s.layout == name) return &s;
    return nullptr;
}

CheckResult CheckLayout(const std::string& name, const std::string& text, const CheckSetup& setup,
                        const ScreenNeeds* screen) {
    // Declared first, so that the globals are restored on each of the return paths below.
    CheckScope scope(setup);
    gl::DXMLParseError parseError;
    // This parser supplies the row and column for the message; its tree is not kept.
    if (gl::DXMLNode::parse(text.data(), int32_t(text.size()), &parseError).isNull())
        return Fault(parseError.text + " (row " + std::to_string(parseError.row) + ", column " +
                     std::to_string(parseError.column) + ")");
    // The guard above has refused what TinyXML should not see.
    TiXmlDocument document;
    document.Parse(text.c_str());
    // The root belongs to the document, which therefore has to stay unchanged for as long as the
    // root is used; the cutting below works on copies.
    const TiXmlElement* root = document.FirstChildElement();

    CheckTables tables{new qmt::util::DHashtable(11, 75), new gl::GUIFontHash(), new gl::GUIImageManagerHash()};
    std::set<std::string> used;
    CollectHandlers(root, used);
    // For a known screen the table holds just the handlers its controller offers, not whatever the
    // file mentions.
    const std::vector<std::string> handlerNames =
        screen ? screen->handlers : std::vector<std::string>(used.begin(), used.end());
    // Each handler gets its own number by position: the first is 0x10001 and the third 0x10003.
    for (size_t i = 0; i < handlerNames.size(); ++i)
        tables.handlers->put(lang::DObjectPtr(Wide(handlerNames[i])),
                             lang::DObjectPtr(new gl::GUIEventParams(0x10001 + int32_t(i), 0, nullptr)));
    for (const std::string& font : setup.fonts)
        tables.fonts->add(Wide(Rooted(font)), lang::DObjectPtr(new CheckFont));
    for (const auto& [set, table] : setup.imageSets)
        tables.imageSets->add(Wide(Rooted(set)), lang::DObjectPtr(new CheckImageSet(table)));

    // The whole text goes first, so a layout without a fault costs a single build.
    const BuildOutcome whole = BuildOnce(scope, name, text, tables);
    if (whole.raised) {
        // The shortest leading part of the document that fails names the element.
        std::vector<std::string> paths;
        // The root's path has no index, unlike those of the elements below it.
        ListElements(root, "/" + std::string(root->Value()), paths);
        std::string path;
        // If the third of five elements raises, the parts with 1 and 2 elements build, the part
        // with 3 does not, and paths[2] ends the loop. The last round prints the complete document
        // again.
        for (size_t keep = 1; keep <= paths.size() && path.empty(); ++keep) {
            // KeepElements cuts its argument, so each round starts from a fresh copy.
            TiXmlDocument part(document);
            KeepElements(&part, int(keep));
            TiXmlPrinter printer;
            part.Accept(&printer);
            // Any exception ends the search, even one with another code than the whole build's;
            // the message still names the whole build's exception.
            if (BuildOnce(scope, name, printer.CStr(), tables).raised) path = paths[keep - 1];
        }
        // The path stays empty if none of the printed parts raised.
        return Fault(ExceptionName(whole.raised), path);
    }
    if (!screen) return {};
    // This compares with the names in the file, because the handler table was filled from the
    // screen and would contain them all.
    for (const std::string& handler : screen->handlers)
        if (!used.count(handler)) return Fault("handler " + handler + " is not bound");
    for (const std::string& variable : screen->variables) {
        // The loader maps a variable's name to a widget id. An absent entry and one that is not an
        // integer both give null here and count as missing.
        auto* id = dynamic_cast<lang::DInteger*>(whole.loader->getVariables()->get(lang::DObjectPtr(Wide(variable))));
        if (!id) return Fault("variable " + variable + " is missing");
        // A name can have an id without a widget in the built tree. The top widget's own id is
        // compared separately from the search below it, and without a top widget no variable is
        // found.
        const bool found = whole.widget && (whole.widget->id == id->intValue() ||
                                            whole.widget->findChildById(id->intValue(), true));
        if (!found) return Fault("variable " + variable + " is not in the tree");
    }
    return {};
}

}  // namespace wxs
