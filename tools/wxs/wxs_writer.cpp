/*
 * Builds layout XML as plain text, with no tree behind it. An Object collects finished lines in
 * call order, and Text indents them and puts the object element around them. Add copies the
 * child's text at that moment, so a child has to be complete before it is added.
 */
#include "tools/wxs/wxs_writer.h"

namespace wxs {

namespace {

void AddElement(std::vector<std::string>& lines, const std::string& name, const std::string& value) {
    lines.push_back(value.empty() ? "<" + name + "/>" : "<" + name + ">" + Escape(value) + "</" + name + ">");
}

void AddLines(std::vector<std::string>& lines, const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        // Without a further newline, end - start is still large enough for substr to take the
        // whole rest.
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

}  // namespace

// One pass over the input, so the ampersands it adds are not escaped again: "a<b&c" becomes
// "a&lt;b&amp;c". Apostrophes stay as they are, which is valid because attributes are written in
// double quotes.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

Object::Object(std::string className, std::string variable)
    : className_(std::move(className)), variable_(std::move(variable)) {}

Object& Object::Set(const std::string& name, const std::string& value) {
    AddElement(lines_, name, value);
    return *this;
}

Object& Object::Handler(const std::string& function, const std::string& entry) {
    lines_.push_back("<handler function=\"" + Escape(function) + "\" entry=\"" + Escape(entry) + "\"/>");
    return *this;
}

Object& Object::Skin(const std::string& part, const std::vector<State>& states) {
    lines_.push_back("<" + part + ">");
    for (const State& s : states) {
        std::vector<std::string> entry;
        const std::pair<const char*, const std::string*> fields[] = {
            {"flags", &s.flags}, {"mask", &s.mask},           {"iff", &s.iff},   {"cfr", &s.cfr},
            {"ifim_file", &s.ifimFile}, {"ifim_image", &s.ifimImage}, {"loop", &s.loop}};
        // A state whose fields are all empty still writes its state element, so the number of
        // entries is kept.
        for (const auto& [name, value] : fields)
            if (!value->empty()) AddElement(entry, name, *value);
        lines_.push_back("  <state>");
        for (const std::string& line : entry) lines_.push_back("    " + line);
        lines_.push_back("  </state>");
    }
    lines_.push_back("</" + part + ">");
    return *this;
}

Object& Object::Add(const Object& child) {
    AddLines(lines_, child.Text());
    return *this;
}

// At depth 1 the tags get 2 spaces and the lines inside get 4. The text ends without a newline;
// Document adds one after each object.
std::string Object::Text(int depth) const {
    const std::string pad(size_t(depth) * 2, ' ');
    std::string open = pad + "<object class=\"" + Escape(className_) + "\"";
    if (!variable_.empty()) open += " variable=\"" + Escape(variable_) + "\"";
    if (lines_.empty()) return open + "/>";
    std::string text = open + ">\n";
    for (const std::string& line : lines_) text += pad + "  " + line + "\n";
    return text + pad + "</object>";
}

std::string Document(const std::vector<Object>& objects) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resource>\n";
    for (const Object& o : objects) text += o.Text(1) + "\n";
    return text + "</resource>\n";
}

}  // namespace wxs
