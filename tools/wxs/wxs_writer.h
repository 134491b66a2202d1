// Writes layout files (.wxs) from a few calls, for tests, benchmarks and fuzz seeds:
//   wxs::Object panel("wxPanel", "okBtn");
//   panel.Set("size", "100,50").Handler("OnOkBtnClick", "GUI_SPOT_CLICK");
//   std::string text = wxs::Document({panel});
// Values are written as given (escaped for XML); nothing is checked here: the checker
// (wxs_check.h) loads the text through the real loader.
#pragma once

#include <string>
#include <vector>

namespace wxs {

// One skin entry; empty members are left out.
struct State {
    std::string flags{}, mask{}, iff{}, cfr{}, ifimFile{}, ifimImage{}, loop{};
};

class Object {
public:
    // An empty variable writes no attribute.
    explicit Object(std::string className, std::string variable = "");

    // A property element holding a text: <name>value</name>; an empty value writes an empty
    // element.
    Object& Set(const std::string& name, const std::string& value);
    Object& Handler(const std::string& function, const std::string& entry);
    // A skin-part element ("GUI_ANIM_BACKGROUND", ...) with its states.
    Object& Skin(const std::string& part, const std::vector<State>& states);
    // A nested object element: a child, a sizer item or an item's content.
    Object& Add(const Object& child);

    // The element's text, each line indented by depth steps.
    std::string Text(int depth = 0) const;

private:
    std::string className_, variable_;
    // Children already written, one entry per line at depth 0.
    std::vector<std::string> lines_;
};

// A whole layout file: the declaration and a root element holding the objects.
std::string Document(const std::vector<Object>& objects);

// The text escaped for element content and attribute values.
std::string Escape(const std::string& text);

}  // namespace wxs
