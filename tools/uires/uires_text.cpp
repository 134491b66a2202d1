// The text form of UI resources: one statement a line, "#" starts a comment.
#include <string>

#include "tools/uires/uires.h"

namespace uires {

bool ParseText(std::string_view text, Resources* res, std::string* error) {
    *res = Resources();
    int lineNo = 0;
    size_t start = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::vector<std::string> t = groupbin::Tokens(text.substr(start, end - start));
        start = end + 1;
        ++lineNo;
        if (t.empty()) continue;
        const std::string& word = t[0];
        long long n = 0;
        if (word == "version") {
            if (t.size() != 2 || !groupbin::Version(t[1], &res->version))
                return fail("version wants major.minor.revision");
        } else if (word == "group") {
            if (t.size() != 2 && !(t.size() == 4 && t[2] == "flags" && groupbin::Number(t[3], &n)))
                return fail("group wants NAME [flags N]");
            res->group = t[1];
            res->flags = uint32_t(n);
        } else if (word == "define") {
            if (t.size() < 3) return fail("define wants NAME TYPE [VALUE...]");
            Define d{t[1], t[2], t.size() > 3, {t.begin() + 3, t.end()}};
            groupbin::Bytes check;
            std::string why;
            if (d.hasDefault && !EncodeValue(d.type, d.value, res->version, &check, &why)) return fail(why);
            res->defines.push_back(std::move(d));
        } else if (word == "set") {
            if (t.size() < 2 || t.size() % 2) return fail("set wants NAME [parent NAME] [binding CLASS]");
            PropertySet s;
            s.name = t[1];
            for (size_t i = 2; i < t.size(); i += 2) {
                if (t[i] == "parent")
                    s.parent = t[i + 1];
                else if (t[i] == "binding")
                    s.bindingClass = t[i + 1];
                else
                    return fail("set takes: parent NAME, binding CLASS");
            }
            res->sets.push_back(std::move(s));
        } else if (word == "prop") {
            if (res->sets.empty()) return fail("prop comes after a set");
            if (t.size() < 4) return fail("prop wants NAME TYPE VALUE...");
            Property p{t[1], t[2], {t.begin() + 3, t.end()}};
            groupbin::Bytes check;
            std::string why;
            if (!EncodeValue(p.type, p.value, res->version, &check, &why)) return fail(why);
            res->sets.back().properties.push_back(std::move(p));
        } else {
            return fail("unknown statement '" + word + "'");
        }
    }
    if (res->group.empty()) return fail("no group statement");
    return true;
}

}  // namespace uires
