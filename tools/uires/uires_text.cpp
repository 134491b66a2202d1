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
        EncodeValue(type, value, res->version, &bytes, &why, res);
        return why;
    };
    // Where prop statements go: the set, UI set, inline set or sheet entry declared last.
    PropertySet* current = nullptr;
    // Options after a set's name: parent, binding, style or inline (UI sets), sheet.
    auto options = [](const std::vector<std::string>& t, PropertySet* s, std::string* sheet) -> std::string {
        for (size_t i = 2; i < t.size(); i += 2) {
            const std::string& o = t[i];
            if (i + 1 >= t.size()) return "option " + o + " wants a value";
            if (o == "parent") {
                s->parent = t[i + 1];
            } else if (o == "binding") {
                s->bindingClass = t[i + 1];
            } else if (s->ui && (o == "style" || o == "inline")) {
                s->style = t[i + 1];
                s->styleInline = o == "inline";
            } else if (sheet && o == "sheet") {
                *sheet = t[i + 1];
            } else {
                return "unknown option '" + o + "'";
            }
        }
        return "";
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
        } else if (word == "set" || word == "uiset" || word == "inline") {
            if (t.size() < 2) return word + " wants NAME [OPTION VALUE]...";
            PropertySet set;
            set.name = t[1];
            set.ui = word != "set";
            std::string sheet;
            std::string why = options(t, &set, word == "uiset" ? &sheet : nullptr);
            if (!why.empty()) return why;
            if (set.styleInline) {
                why = check("CZuUIStyle", {"inline", set.style});
                if (!why.empty()) return why;
            }
            std::vector<PropertySet>* into = word == "inline" ? &res->inlines : &res->sets;
            if (!sheet.empty()) {
                into = nullptr;
                for (Stylesheet& sh : res->sheets)
                    if (sh.name == sheet) into = &sh.sets;
                if (!into) return "no sheet '" + sheet + "' before this set";
            }
            into->push_back(std::move(set));
            current = &into->back();
        } else if (word == "sheet") {
            if (t.size() != 2 && !(t.size() == 4 && t[2] == "parent")) return "sheet wants NAME [parent NAME]";
            res->sheets.push_back({t[1], t.size() == 4 ? t[3] : "", {}});
            current = nullptr;
        } else if (word == "prop") {
            if (!current) return "prop comes after a set";
            if (t.size() < 3) return "prop wants NAME [TYPE] VALUE...";
            // A property the UI defines may leave its type out.
            std::string defined = UIDefineType(t[1]);
            bool typed = defined.empty() || t[2] == defined;
            if (typed && t.size() < 4) return "prop wants NAME TYPE VALUE...";
            Property p{t[1], typed ? t[2] : defined, {t.begin() + (typed ? 3 : 2), t.end()}};
            std::string why = check(p.type, p.value);
            if (!why.empty()) return why;
            current->properties.push_back(std::move(p));
        } else {
            return "unknown statement '" + word + "'";
        }
        return "";
    }, [&] { return std::string(res->group.empty() ? "no group statement" : ""); });
}

}  // namespace uires
