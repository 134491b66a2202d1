// The layout writer's text through the real loader, and the checker's reports.
#include "tests/sdk/guilib/loader_support.h"
#include "tools/wxs/wxs_check.h"
#include "tools/wxs/wxs_writer.h"

namespace qmt::test {
namespace {

TEST_F(LoaderTest, WrittenLayoutsLoadAsWritten) {
    // The handler's name must be known before Build, as the layout refers to it by name.
    AddHandler("OnOk", 0x10001);
    wxs::Object panel("wxPanel", "dialog");
    // The label holds characters that XML reserves. They have to be escaped by the writer and
    // resolved by the loader to come back unchanged.
    panel.Set("size", "100,50")
        .Set("label", "a < b & \"c\"")
        .Handler("OnOk", "GUI_SPOT_CLICK")
        .Skin("GUI_ANIM_BACKGROUND", {{.flags = "GUI_STATE_FOCUSED", .cfr = "#FF0000,#00FF00"}})
        .Add(wxs::Object("wxBoxSizer", "box")
                 .Set("orient", "wxVERTICAL")
                 .Add(wxs::Object("sizeritem").Set("flag", "wxALL").Add(wxs::Object("wxSlider", "slider"))));
    engine_->setDefaultFont(gamelib::DImageFontPtr(new FixedFont(7, 4, 12)));
    const GUIWidgetPtr w = Build(wxs::Document({panel}));
    EXPECT_EQ(w->getRect().width, 100);
    EXPECT_EQ(Narrow(w->label->getText()), "a < b & \"c\"");
    EXPECT_FALSE(w->getAction(gl::GUISpotEvent::GUI_SPOT_CLICK).isNull());
    // Ids follow the order of the named objects in the document, from 0. The sizer takes one like
    // a widget does, the unnamed sizeritem does not: the slider gets 2.
    EXPECT_EQ(VariableId("dialog"), 0);
    EXPECT_EQ(VariableId("box"), 1);
    EXPECT_EQ(VariableId("slider"), 2);
    // The cast proves the class and not just the presence: wxSlider must have built a real slider.
    EXPECT_NE(dynamic_cast<gl::GUISlider*>(w->findChildById(2, true).raw()), nullptr);
}

struct CheckCase {
    const char* what;
    std::string text;
    bool withScreen;
    bool ok;
    // An empty message is not compared, an empty path is: the malformed case thus checks its
    // verdict and path but leaves the wording open.
    std::string message, path;
};

TEST_F(LoaderTest, TheCheckerNamesTheFirstFaultAndItsElement) {
    // One variable and one handler are required. The good layout has both; the later cases leave
    // out one at a time.
    const wxs::ScreenNeeds screen{"TestWidgetController", "gui/test.wxs", {"okBtn"}, {"OnOkBtnClick"}};
    const auto doc = [](const wxs::Object& o) { return wxs::Document({o}); };
    wxs::Object good("wxPanel");
    good.Add(wxs::Object("wxPanel", "okBtn").Handler("OnOkBtnClick", "GUI_SPOT_CLICK").Set("label_font", "img/QCMain"));
    // Steps in a path count from 1 among siblings of the same name, so pos is pos[1] although size
    // stands beside it. A fault raised in loading names its exception and element; a missing
    // variable or an unbound handler belongs to no element and leaves the path empty.
    const CheckCase cases[] = {
        {"good", doc(good), true, true, "", ""},
        {"good without a screen",
         doc(wxs::Object("wxPanel").Set("label", "x").Handler("OnAny", "GUI_SPOT_CLICK").Add(wxs::Object("wxBoxSizer"))),
         false, true, "", ""},
        {"malformed", "<resource><object>", false, false, "", ""},
        {"bad number", doc(wxs::Object("wxPanel").Add(wxs::Object("wxPanel").Set("size", "1,2").Set("pos", "1,x"))),
         false, false, "DNumberFormatException", "/resource/object[1]/object[1]/pos[1]"},
        {"unknown font", doc(wxs::Object("wxPanel").Set("label_font", "img/Nothing")), false, false,
         "DIllegalArgumentException", "/resource/object[1]/label_font[1]"},
        {"handler the screen lacks", doc(wxs::Object("wxPanel").Handler("OnOther", "GUI_SPOT_CLICK")), true, false,
         "DIllegalStateException", "/resource/object[1]/handler[1]"},
        {"variable missing", doc(wxs::Object("wxPanel").Handler("OnOkBtnClick", "GUI_SPOT_CLICK")), true, false,
         "variable okBtn is missing", ""},
        {"handler unbound", doc(wxs::Object("wxPanel", "okBtn")), true, false, "handler OnOkBtnClick is not bound",
         ""},
        {"image missing", doc(wxs::Object("wxPanel").Skin("GUI_ANIM_BAR_T", {{.iff = "img/none.png"}})), false, false,
         "DIOException", "/resource/object[1]/GUI_ANIM_BAR_T[1]/state[1]/iff[1]"},
        {"image set entry", doc(wxs::Object("wxPanel").Skin("GUI_ANIM_BAR_T", {{.ifimFile = "img/guiAnims",
                                                                             .ifimImage = "corner_lt"}})),
         false, true, "", ""},
    };
    wxs::CheckSetup setup;
    setup.imageSets["img/guiAnims"] = "corner_lt=0\ncorner_rt=1\n";
    for (const CheckCase& c : cases) {
        // With a null screen no names are compared, which lets OnAny pass.
        const wxs::CheckResult r = wxs::CheckLayout("gui/test.wxs", c.text, setup, c.withScreen ? &screen : nullptr);
        EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.message;
        if (!c.message.empty()) {
            EXPECT_EQ(r.message, c.message) << c.what;
        }
        EXPECT_EQ(r.path, c.path) << c.what;
    }
    // Several of the checks above failed midway. The loader's statics, the default font and the
    // fixture's locator must be as before after those too, or later tests would load with the
    // checker's setup.
    EXPECT_TRUE(GUILoader::loaderCache.isNull()) << "the checker put the loader's statics back";
    EXPECT_TRUE(engine_->getDefaultFont().isNull());
    EXPECT_EQ(GUILoader::resourceLocator.raw(), static_cast<io::DResourceLocator*>(sets_.locator_.raw()));
}

}  // namespace
}  // namespace qmt::test
