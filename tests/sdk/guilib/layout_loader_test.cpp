// The layout loader: its cache, the building pass and its ids, every error of the format,
// the builders' properties and the skin reader.
#include "sdk/guilib/gui_grid_layout.h"
#include "tests/sdk/guilib/loader_support.h"

namespace qmt::test {
namespace {

using gl::GUISlider;

std::string Layout(const std::string& objects) { return "<resource>" + objects + "</resource>"; }

// The cache goes by exact name, so gui/A.wxs is a different, absent file. A failed open leaves
// nothing behind and the second attempt opens again, hence 2. The releaseAll check has to come
// last: afterwards forFile raises, even for a file that exists, instead of starting a new cache.
TEST_F(LoaderTest, OneLoaderPerExactNameReadOnce) {
    Files().files["gui/a.wxs"] = Layout("<object class=\"wxPanel\"/>");
    const GUILoaderPtr first = GUILoader::forFile(Str("gui/a.wxs"));
    EXPECT_EQ(GUILoader::forFile(Str("gui/a.wxs")).raw(), first.raw());
    EXPECT_EQ(Files().opens["gui/a.wxs"], 1);
    EXPECT_EQ(raisedCode([] { GUILoader::forFile(Str("gui/A.wxs")); }), lang::DIOException) << "names keep case";
    EXPECT_EQ(raisedCode([] { GUILoader::forFile(Str("gui/A.wxs")); }), lang::DIOException);
    EXPECT_EQ(Files().opens["gui/A.wxs"], 2) << "a failed open is not cached";
    GUILoader::releaseAll();
    EXPECT_EQ(raisedCode([] { GUILoader::forFile(Str("gui/a.wxs")); }), lang::DNullPointerException);
}

// The inner object is not closed, so parsing fails, yet forFile returns a loader with a null root
// instead of raising. Building from it hands back the target itself, or null when there is none.
// The second forFile is served from the cache, which is why there is still one report line.
TEST_F(LoaderTest, AMalformedFileIsCachedEmptyWithOneReportLine) {
    Files().files["gui/bad.wxs"] = "<resource>\n  <object class=\"wxPanel\">\n</resource>";
    const GUILoaderPtr loader = GUILoader::forFile(Str("gui/bad.wxs"));
    EXPECT_TRUE(loader->root.isNull());
    const GUIWidgetPtr target = Make(3, 0, 0, 1, 1);
    EXPECT_EQ(loader->createWidgets(handlers_, fonts_, imageSets_, target).raw(), target.raw());
    EXPECT_TRUE(loader->createWidgets(handlers_, fonts_, imageSets_, nullptr).isNull());
    GUILoader::forFile(Str("gui/bad.wxs"));
    ASSERT_EQ(g_guiDebugLines.size(), 1u);
    EXPECT_EQ(g_guiDebugLines[0].rfind("[GUI] gui/bad.wxs: ", 0), 0u) << g_guiDebugLines[0];
    EXPECT_NE(g_guiDebugLines[0].find("(row "), std::string::npos) << g_guiDebugLines[0];
}

// The resource tag takes 10 characters and each opening object tag 24, so column 10 + 127 * 24 + 1
// = 3059 is where the 128th nested object starts. Changing the tag text or the depth limit moves
// this number.
TEST_F(LoaderTest, TenThousandNestedObjectsAreRefusedWithALine) {
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += "<object class=\"wxPanel\">";
    for (int i = 0; i < 10000; ++i) deep += "</object>";
    EXPECT_TRUE(Build(Layout(deep), nullptr, "gui/test.wxs").isNull());
    EXPECT_TRUE(loader_->root.isNull());
    ASSERT_EQ(g_guiDebugLines.size(), 1u);
    EXPECT_EQ(g_guiDebugLines[0], "[GUI] gui/test.wxs: elements nested too deeply (row 1, column 3059)");
}

// Named objects get ids in document order from 0, and the count starts again with each build, so b
// is 1 in both trees. A variable table fetched before a rebuild is not the one the loader holds
// afterwards. The loader also drops its handler, font and image-set tables after building, so
// callers pass them in every time.
TEST_F(LoaderTest, EachBuildIsANewTreeWithItsOwnVariables) {
    const std::string layout =
        Layout("<object class=\"wxPanel\" variable=\"a\"><object class=\"wxPanel\" variable=\"b\"/></object>");
    const GUIWidgetPtr one = Build(layout);
    const util::DHashtablePtr firstVariables = loader_->getVariables();
    EXPECT_EQ(VariableId("a"), 0);
    EXPECT_EQ(VariableId("b"), 1);
    const GUIWidgetPtr two = loader_->createWidgets(handlers_, fonts_, imageSets_, nullptr);
    EXPECT_NE(one.raw(), two.raw());
    EXPECT_NE(firstVariables.raw(), loader_->getVariables().raw());
    EXPECT_EQ(VariableId("b"), 1);
    EXPECT_EQ(two->findChildById(1, true)->id, 1);
    EXPECT_TRUE(loader_->handlers.isNull() && loader_->fonts.isNull() && loader_->imageSets.isNull());
}

// Unnamed objects keep id -1 and use up no number, so the second child gets 0. If its unnamed
// sibling had 0 as well, the search could return that one and the comparison with child 1 would
// fail.
TEST_F(LoaderTest, AnUnnamedPanelIsNeverFoundForANamedChild) {
    const GUIWidgetPtr root = Build(Layout(
        "<object class=\"wxPanel\"><object class=\"wxPanel\"/><object class=\"wxPanel\" variable=\"named\"/>"
        "</object>"));
    EXPECT_EQ(root->id, -1);
    ASSERT_EQ(VariableId("named"), 0);
    const GUIWidgetPtr found = root->findChildById(0, true);
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(gl::childAt(*root, 1).raw(), found.raw());
}

// The result of one top-level object is the target of the next. The second panel makes no widget
// of its own: its pos lands on the first, which keeps its size, giving 3,4,10,10. Its variable is
// not recorded, which shows as -2.
TEST_F(LoaderTest, LaterTopLevelObjectsWorkOnTheOneBefore) {
    const GUIWidgetPtr panel = Build(Layout(
        "<object class=\"wxPanel\" variable=\"first\"><size>10,10</size></object>"
        "<object class=\"wxPanel\" variable=\"second\"><pos>3,4</pos></object>"));
    EXPECT_EQ(panel->getRect(), (gl::GUIRect{3, 4, 10, 10}));
    EXPECT_EQ(VariableId("first"), 0);
    EXPECT_EQ(VariableId("second"), -2);

    // A target passed by the caller does the same for the first object: t is not recorded, and its
    // child c takes the first id, 0. A root without objects returns the target itself.
    const GUIWidgetPtr target = Make(9, 0, 0, 1, 1);
    EXPECT_EQ(Build(Layout("<object class=\"wxPanel\" variable=\"t\"><object class=\"wxPanel\" variable=\"c\"/>"
                           "</object>"),
                    target)
                  .raw(),
              target.raw());
    EXPECT_EQ(VariableId("t"), -2);
    EXPECT_EQ(VariableId("c"), 0);
    EXPECT_EQ(Build(Layout("<other/>"), target).raw(), target.raw());

    const GUIWidgetPtr sizer = Build(Layout("<object class=\"wxPanel\"/><object class=\"wxGridSizer\"/>"), target);
    EXPECT_TRUE(sizer->instanceOf(u"GUILayout"));
}

// what labels a failure and also becomes part of the file name. Loaders are cached by name, so
// each case needs its own.
struct ErrorCase {
    const char* what;
    std::string objects;
    uint32_t raised;
};

TEST_F(LoaderTest, EveryErrorOfTheFormatRaisesItsException) {
    // The tables are filled so that each bad layout fails at the intended lookup. OnOk exists, so
    // the cases with a missing or unknown event fail on the event. The set anims exists, so an
    // unknown image in it raises the state exception, while an unknown set raises the null pointer
    // one.
    AddHandler("OnOk", 0x10001);
    sets_.Install("anims", sets_.Compiled("atlas 4 4\nregion 0 0 2 2\nanimation\nframe 1\nlayer 0\n"));
    imageSets_->add(lang::DObjectPtr(sets_.Load("anims")));
    const auto panel = [](const std::string& children) {
        return "<object class=\"wxPanel\">" + children + "</object>";
    };
    const auto skin = [&](const std::string& state) { return panel("<GUI_ANIM_BACKGROUND><state>" + state + "</state></GUI_ANIM_BACKGROUND>"); };
    // A missing class, an empty property and an absent image set raise the null pointer exception,
    // but a handler without entry raises the same state exception as one with an unknown event.
    // Case matters: wxpanel differs from a working class name in nothing else.
    const ErrorCase cases[] = {
        {"object without class", "<object/>", lang::DNullPointerException},
        {"class in lower case", "<object class=\"wxpanel\"/>", lang::DIllegalArgumentException},
        {"slider given a target", "<object class=\"wxBoxSizer\"/><object class=\"wxSlider\"/>",
         lang::DIllegalArgumentException},
        // A sizer holds only its items: a panel given one as its target has no child to add.
        {"child of a panel given a sizer", "<object class=\"wxBoxSizer\"/><object class=\"wxPanel\"><object class=\"wxPanel\"/></object>",
         lang::DIllegalArgumentException},
        {"value is an element", panel("<pos><x/></pos>"), lang::DIllegalArgumentException},
        {"empty property", panel("<pos></pos>"), lang::DNullPointerException},
        {"unreadable integer", panel("<hidden>true</hidden>"), lang::DNumberFormatException},
        {"pos with one piece", panel("<pos>1</pos>"), lang::DIllegalStateException},
        {"lower-case layer", panel("<widget_layer>gui_layer_normal</widget_layer>"), lang::DIllegalStateException},
        {"unlisted fit", "<object class=\"wxBoxSizer\"><parent_fit>all</parent_fit></object>",
         lang::DIllegalStateException},
        {"handler without entry", panel("<handler function=\"OnOk\"/>"), lang::DIllegalStateException},
        {"handler not in the table", panel("<handler function=\"OnNo\" entry=\"GUI_SPOT_CLICK\"/>"),
         lang::DIllegalStateException},
        {"handler with an unknown event", panel("<handler function=\"OnOk\" entry=\"CLICK\"/>"),
         lang::DIllegalStateException},
        {"font not in the table", panel("<label_font>img/none</label_font>"), lang::DIllegalArgumentException},
        {"image not in the set", skin("<ifim_file>anims</ifim_file><ifim_image>none</ifim_image>"),
         lang::DIllegalStateException},
        {"image set not named", skin("<ifim_image>0</ifim_image>"), lang::DNullPointerException},
        {"image set not in the table", skin("<ifim_file>other</ifim_file><ifim_image>0</ifim_image>"),
         lang::DNullPointerException},
        {"loop as a digit", skin("<loop>1</loop>"), lang::DIllegalArgumentException},
        {"picture that does not open", skin("<iff>img/missing.png</iff>"), lang::DIOException},
    };
    for (const ErrorCase& c : cases)
        EXPECT_EQ(raisedCode([&] { Build(Layout(c.objects), nullptr, std::string("gui/") + c.what); }), c.raised)
            << c.what;
}

// The fuzzer's input: the grid sizer built first became the panel's target, which added the
// inner sizer to it as a plain child; laying the grid out then took that sizer for an item.
TEST_F(LoaderTest, APanelGivenASizerAddsNoChildToIt) {
    // The root here is an object without a class, which inside a resource would raise the null
    // pointer exception. The argument exception expected below shows that the root serves only as
    // a container and that the failure comes from the panel's child.
    const std::string input = "<object><object class=\"wxGridSizer\"></object><object class=\"wxPanel\"><object "
                              "class=\"wxGridSizer\"></object></object></object>";
    GUIWidgetPtr built;
    EXPECT_EQ(raisedCode([&] { built = Build(input); }), lang::DIllegalArgumentException);
    EXPECT_TRUE(built.isNull());
    // Without children the panel still applies its properties to the sizer.
    built = Build(Layout("<object class=\"wxGridSizer\"/><object class=\"wxPanel\"><pos>3,4</pos></object>"));
    ASSERT_FALSE(built.isNull());
    built->layoutTree(true, true);
    EXPECT_EQ(built->getRect().x, 3);
    EXPECT_EQ(built->getRect().y, 4);
}

// The size element sets the bounds and, at the end, the minimum as well. The font is stored with a
// leading slash and named without one, and still has to be found. A hidden value of 2 leaves the
// widget visible while 1 hides it, and an unknown element raises nothing.
TEST_F(LoaderTest, PanelPropertiesApplyAndTheFinalSizeBecomesTheMinimum) {
    fonts_->add(Str("/img/QCMain"), lang::DObjectPtr(new FixedFont(7, 4, 12)));
    const GUIWidgetPtr w = Build(Layout(
        "<object class=\"wxPanel\"><pos>5,6</pos><size>100,50</size><label_font>img/QCMain</label_font>"
        "<label_align>wxALIGN_RIGHT</label_align><label_layer>GUI_LAYER_OVER_BORDER</label_layer>"
        "<widget_binding>wxALIGN_BOTTOM</widget_binding><widget_alignment>wxALIGN_CENTER_VERTICAL"
        "</widget_alignment><hidden>2</hidden><unknown>x</unknown></object>"));
    EXPECT_EQ(w->getRect(), (gl::GUIRect{5, 6, 100, 50}));
    EXPECT_EQ(w->minSize, (gl::GUIPoint{100, 50}));
    ASSERT_FALSE(w->label.isNull());
    EXPECT_EQ(Narrow(w->label->getText()), "") << "a font alone makes an empty label";
    EXPECT_EQ(w->label->font->getHeight(), 12);
    EXPECT_EQ(w->label->align, 1);
    EXPECT_EQ(w->labelLayer, 1);
    EXPECT_EQ(w->binding, 4);
    EXPECT_EQ(w->alignment, 8);
    EXPECT_TRUE(w->pendingState & gl::GUIStateFlags::GUI_STATE_VISIBLE);
    const GUIWidgetPtr hidden = Build(Layout("<object class=\"wxPanel\"><label>&lt;b&gt; as is</label>"
                                             "<hidden>1</hidden></object>"));
    EXPECT_FALSE(hidden->pendingState & gl::GUIStateFlags::GUI_STATE_VISIBLE);
    EXPECT_EQ(Narrow(hidden->label->getText()), "<b> as is");
}

// Each bound meets the range as it stands at that moment. The slider starts at 0 to 100, so a
// minimum of 150 given first has no effect. After a maximum of 200 the same minimum holds and
// pulls the value from 0 up to 150. In the third case 33 arrives after a step of 10 and the value
// remains 40.
TEST_F(LoaderTest, SliderBoundsComeAfterThePanelInDocumentOrder) {
    struct Case {
        const char* children;
        int32_t min, max, value;
    } cases[] = {
        {"<min>150</min><max>200</max>", 0, 200, 0},
        {"<max>200</max><min>150</min>", 150, 200, 150},
        {"<value>40</value><step>10</step><value>33</value>", 0, 100, 40},
    };
    for (const Case& c : cases) {
        const GUIWidgetPtr built =
            Build(Layout(std::string("<object class=\"wxSlider\" variable=\"s\"><size>50,10</size>") + c.children +
                         "</object>"));
        auto* slider = static_cast<GUISlider*>(built.raw());
        EXPECT_EQ(slider->minimum, c.min) << c.children;
        EXPECT_EQ(slider->maximum, c.max) << c.children;
        EXPECT_EQ(slider->value, c.value) << c.children;
        EXPECT_EQ(slider->id, 0);
        EXPECT_EQ(slider->minSize, (gl::GUIPoint{50, 10}));
    }
}

// Handlers for one event form a chain through next instead of replacing each other. The types are
// the numbers given to AddHandler, which makes the order visible.
TEST_F(LoaderTest, TwoHandlersOnOneEventRunInDocumentOrder) {
    AddHandler("OnFirst", 0x10001);
    AddHandler("OnSecond", 0x10002);
    const GUIWidgetPtr w = Build(Layout(
        "<object class=\"wxPanel\"><handler function=\"OnFirst\" entry=\"GUI_SPOT_CLICK\"/>"
        "<handler function=\"OnSecond\" entry=\"GUI_SPOT_CLICK\"/></object>"));
    const GUIActionPtr first = w->getAction(gl::GUISpotEvent::GUI_SPOT_CLICK);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->type, 0x10001);
    ASSERT_FALSE(first->next.isNull());
    EXPECT_EQ(first->next->type, 0x10002);
}

// An object below a sizer describes an item: flag and border go to the item, whose own id is -1,
// and the object inside becomes its widget. The named grid gets 0 and inner gets 1, while a
// spacer's variable is not recorded and its size becomes its widget's minimum. The orient on a
// grid raises nothing.
TEST_F(LoaderTest, SizersTakeTheirPropertiesAndItems) {
    const GUIWidgetPtr panel = Build(Layout(
        "<object class=\"wxPanel\"><size>200,100</size>"
        "<object class=\"wxFlexGridSizer\" variable=\"grid\"><cols>2</cols><hgap>3</hgap><vgap>4</vgap>"
        "<growablecols>1</growablecols><showborder>1</showborder><parent_fit>none</parent_fit><orient>x</orient>"
        "<object class=\"wxPanel\"><pos>7,7</pos><flag>wxALL|wxEXPAND</flag><border>2</border>"
        "<object class=\"wxPanel\" variable=\"inner\"/></object>"
        "<object class=\"spacer\" variable=\"never\"><size>30,20</size></object></object></object>"));
    auto* grid = static_cast<gl::GUIFlexGridLayout*>(gl::childAt(*panel, 0).raw());
    ASSERT_TRUE(grid->instanceOf(u"GUILayout"));
    EXPECT_EQ(grid->id, 0);
    EXPECT_EQ(VariableId("inner"), 1);
    EXPECT_EQ(VariableId("never"), -2);
    EXPECT_EQ(grid->cols, 2);
    EXPECT_EQ(grid->hgap, 3);
    EXPECT_EQ(grid->vgap, 4);
    EXPECT_EQ(grid->growableCols->length(), 1);
    EXPECT_EQ(grid->showBorder->value, 1);
    EXPECT_EQ(grid->parentFit, 0);
    ASSERT_EQ(grid->getItemCount(), 2);
    const gl::GUILayoutItemPtr item = grid->getItem(0);
    EXPECT_EQ(item->id, -1);
    EXPECT_EQ(item->getFlags(), 0x1F00);
    EXPECT_EQ(item->getBorder(), 2);
    EXPECT_EQ(item->getWidget()->id, 1) << "an object under a sizer is an item: its pos is not read";
    EXPECT_EQ(grid->getItem(1)->getWidget()->minSize, (gl::GUIPoint{30, 20}));
    ASSERT_FALSE(panel->getAction(gl::GUISpotEvent::GUI_SPOT_RESIZE).isNull()) << "the panel resizes its sizer";

    // The value is matched by exact case: wxhorizontal is no error but ends as 1, whereas an empty
    // orient raises. The cols element is passed over by a box sizer.
    for (const auto& [orient, want] : {std::pair{"wxHORIZONTAL", 0}, std::pair{"wxhorizontal", 1}}) {
        const GUIWidgetPtr box = Build(Layout(std::string("<object class=\"wxBoxSizer\"><orient>") + orient +
                                              "</orient><cols>5</cols></object>"));
        EXPECT_EQ(static_cast<gl::GUIBoxLayout*>(box.raw())->orient, want) << orient;
    }
    EXPECT_EQ(raisedCode([&] { Build(Layout("<object class=\"wxBoxSizer\"><orient></orient></object>")); }),
              lang::DNullPointerException);
}

// Flags without a mask serve as their own mask, giving 4/4, while a mask of two flags gives 2/6. A
// state with both a picture and colours becomes an image. The last two bar states have neither
// flags nor mask: both pictures are opened, but one 0/0 entry remains.
TEST_F(LoaderTest, SkinEntriesTakeTheirKindPatternAndMask) {
    sets_.Install("anims", sets_.Compiled("atlas 4 4\nregion 0 0 2 2\nanimation first\nframe 1\nlayer 0\n"
                                          "animation second\nframe 1\nlayer 0\n"));
    imageSets_->add(lang::DObjectPtr(sets_.Load("anims")));
    Files().imageNames.clear();
    const imageset::Bytes png = imageset::EncodePng({0xFFFF0000u, 0xFF00FF00u}, 2, 1);
    Files().files["img/pic.png"] = std::string(png.begin(), png.end());
    Files().files["img/a.b.png"] = Files().files["img/pic.png"];
    Files().files[".hidden.png"] = Files().files["img/pic.png"];
    const GUIWidgetPtr w = Build(Layout(
        "<object class=\"wxPanel\"><GUI_ANIM_BACKGROUND>"
        "<state><flags>GUI_STATE_FOCUSED</flags><iff>img/pic.jpg</iff><cfr>#FF0000,#00FF00</cfr></state>"
        "<state><flags>default</flags><mask>GUI_STATE_FOCUSED</mask><cfr>xFF0000,y00FF00</cfr></state>"
        "<state><loop>TRUE</loop></state>"
        "<state><flags>GUI_STATE_TOUCHED</flags><mask>GUI_STATE_NONE</mask><cfr>#1,#2,#3</cfr></state>"
        "</GUI_ANIM_BACKGROUND><GUI_ANIM_BAR_T>"
        "<state><flags>GUI_STATE_ENABLED</flags><mask>GUI_STATE_ENABLED|GUI_STATE_FOCUSED</mask>"
        "<ifim_file>anims</ifim_file><ifim_image>second</ifim_image><loop>tRuE</loop></state>"
        "<state><iff>img/a.b.c</iff></state><state><iff>.hidden</iff></state>"
        "</GUI_ANIM_BAR_T></object>"));
    // The extension is cut at the last dot, so img/a.b.c becomes img/a.b. A dot in first place
    // starts no extension, and .hidden stays whole.
    EXPECT_EQ(Files().imageNames, (std::vector<std::string>{"img/pic", "img/a.b", ".hidden"}));
    // Writes the entries of one part as pattern/mask and kind, in list order. A part without skins
    // gives a null list and so an empty result, which fails the comparison instead of being
    // dereferenced.
    const auto entries = [&](int32_t part) {
        std::vector<std::string> out;
        auto* list = static_cast<util::DVector*>(w->skins->get(lang::DObjectPtr(new lang::DInteger(part))));
        for (int i = 0; list && i < list->size(); ++i) {
            auto* e = static_cast<gl::GUIWidgetAnimation*>(list->elementAt(i));
            out.push_back(std::to_string(e->statePattern) + "/" + std::to_string(e->stateMask) + " kind " +
                          std::to_string(e->animation->kind));
        }
        return out;
    };
    using A = gl::GUIAnimation;
    const std::string image = " kind " + std::to_string(A::kImage), colour = " kind " + std::to_string(A::kColour),
                      set = " kind " + std::to_string(A::kImageSet);
    // Key 8 holds the background states and key 4 those of GUI_ANIM_BAR_T.
    EXPECT_EQ(entries(8), (std::vector<std::string>{"4/4" + image, "0/0" + colour}));
    EXPECT_EQ(entries(4), (std::vector<std::string>{"2/6" + set, "0/0" + image}));
}

}  // namespace
}  // namespace qmt::test
