// The text form of UI resources: one statement a line, "#" starts a comment.
#include <string>

#include "tools/uires/uires.h"

namespace uires {

bool ParseText(std::string_view text, Resources* res, std::string* error) {
    *res = Resources();
    // Values are checked as they are read, so that an error names its line.
    auto check = [res](const std::string& type, const std::vector<std::string>& value) {
        groupbin::Bytes bytes;
        std::string why;
        EncodeValue(type, value, res->version, &bytes, &why);
        return why;
    };
    return groupbin::ParseLines(text, error, [&](const std::vector<std::string>& t) -> std::string {
        const std::string& word = t[0];
        long long n = 0;
        if (word == "version") {
            if (t.size() != 2 || !groupbin::Version(t[1], &res->version)) return "version wants major.minor.revision";
        } else if (word == "group") {
            if (t.size() != 2 && !(t.size() == 4 && t[2] == "flags" && groupbin::Number(t[3], &n)))
                return "group wants NAME [flags N]";
            res->group = t[1];
            res->flags = uint32_t(n);
        } else if (word == "define") {
            if (t.size() < 3) return "define wants NAME TYPE [VALUE...]";
            Define d{t[1], t[2], t.size() > 3, {t.begin() + 3, t.end()}};
            if (d.hasDefault) {
                std::string why = check(d.type, d.value);
                if (!why.empty()) return why;
            }
            res->defines.push_back(std::move(d));
        } else if (word == "set") {
            if (t.size() < 2 || t.size() % 2) return "set wants NAME [parent NAME] [binding CLASS]";
            PropertySet s;
            s.name = t[1];
            for (size_t i = 2; i < t.size(); i += 2) {
                if (t[i] == "parent")
                    s.parent = t[i + 1];
                else if (t[i] == "binding")
                    s.bindingClass = t[i + 1];
                else
                    return "set takes: parent NAME, binding CLASS";
            }
            res->sets.push_back(std::move(s));
        } else if (word == "prop") {
            if (res->sets.empty()) return "prop comes after a set";
            if (t.size() < 4) return "prop wants NAME TYPE VALUE...";
            Property p{t[1], t[2], {t.begin() + 3, t.end()}};
            std::string why = check(p.type, p.value);
            if (!why.empty()) return why;
            res->sets.back().properties.push_back(std::move(p));
        } else {
            return "unknown statement '" + word + "'";
        }
        return "";
    }, [&] { return std::string(res->group.empty() ? "no group statement" : ""); });
}

}  // namespace uires
