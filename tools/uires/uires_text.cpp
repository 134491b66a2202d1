// The text form of UI resources: one statement a line, "#" starts a comment.
#include <cstdint>
#include <string>

#include "tools/uires/uires.h"

namespace uires {

namespace {
// The last element or layout item of that name, -1 when none.
int FindElement(const Resources& res, const std::string& name) {
    // Only elements declared so far are in the list, so a parent's index is below its child's and
    // the parent links can't form a loop for EncodeElement to follow. Testing i-- > 0 keeps the
    // unsigned index from wrapping: two elements are tried as 1, then 0, and an empty list is
    // never entered.
    for (size_t i = res.elements.size(); i-- > 0;)
        if (res.elements[i].name == name) return int(i);
    return -1;
}
int FindItem(const Resources& res, const std::string& name) {
    // A later item hides an earlier one of the same name: after layout L and then container L, "in
    // L" finds the container, and a track or container that wanted the layout is refused.
    for (size_t i = res.items.size(); i-- > 0;)
        if (res.items[i].name == name) return int(i);
    return -1;
}
bool Int32(const std::string& text, int32_t* out) {
    long long v = 0;
    // The range is tested before the cast, so 2147483648 is refused instead of turning negative.
    // On failure out keeps its old value.
    if (!groupbin::Number(text, &v) || v < INT32_MIN || v > INT32_MAX) return false;
    *out = int32_t(v);
    return true;
}
}  // namespace

// Each statement is added to res as it is read, and names are turned into indexes against what is
// already there. Parents, owners and handler targets must therefore be declared above their users.
// After a failure res may still hold the statements before the bad line.
bool ParseText(std::string_view text, Resources* res, std::string* error) {
    *res = Resources();
    // Values are checked as they are read, so that an error names its line.
    auto check = [res](const std::string& type, const std::vector<std::string>& value) {
        // The encoded bytes are thrown away; only the reason counts. The return value isn't looked
        // at, so an empty reason is what callers take as success. The version used is the one set
        // so far, so a version statement further down doesn't affect values already checked.
        groupbin::Bytes bytes;
        std::string why;
        EncodeValue(type, value, res->version, &bytes, &why, res);
        return why;
    };
    // Where prop statements go: the set, UI set, inline set or sheet entry declared last.
    PropertySet* current = nullptr;
    // Options after a set's name: parent, binding, style or inline (UI sets), sheet.
    auto options = [](const std::vector<std::string>& t, PropertySet* s, std::string* sheet) -> std::string {
        // Options start after the statement word and the name and go in pairs. s->ui must be set
        // before the call, because "style" and "inline" are unknown options on a plain set.
        for (size_t i = 2; i < t.size(); i += 2) {
            const std::string& o = t[i];
            // For "set A parent" the size is 3 and i is 2, so i + 1 reaches the end and the line
            // is refused before t[i + 1] is read.
            if (i + 1 >= t.size()) return "option " + o + " wants a value";
            if (o == "parent") {
                s->parent = t[i + 1];
            } else if (o == "binding") {
                s->bindingClass = t[i + 1];
            } else if (s->ui && (o == "style" || o == "inline")) {
                s->style = t[i + 1];
                // Both words write the same two fields, so when a line has both, the later one
                // wins.
                s->styleInline = o == "inline";
            } else if (sheet && o == "sheet") {
                *sheet = t[i + 1];
            } else {
                return "unknown option '" + o + "'";
            }
        }
        return "";
    };
    // The callback returns an empty string for an accepted statement, else the reason. It reads
    // t[0] unchecked, so it relies on getting at least one word per call.
    return groupbin::ParseLines(text, error, [&](const std::vector<std::string>& t) -> std::string {
        const std::string& word = t[0];
        // Stays 0 unless the group statement gives flags, so "group NAME" alone stores flags 0.
        long long n = 0;
        if (word == "version") {
            if (t.size() != 2 || !groupbin::Version(t[1], &res->version)) return "version wants major.minor.revision";
        } else if (word == "group") {
            // Number both tests the fourth word and fills n; the size test before it keeps t[2]
            // and t[3] within the line.
            if (t.size() != 2 && !(t.size() == 4 && t[2] == "flags" && groupbin::Number(t[3], &n)))
                return "group wants NAME [flags N]";
            res->group = t[1];
            res->flags = uint32_t(n);
        } else if (word == "define") {
            if (t.size() < 3) return "define wants NAME TYPE [VALUE...]";
            // With exactly three words, begin() + 3 equals end(): the value list is empty and
            // hasDefault is false. A fourth word makes both a default and its first token.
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
            // Set before options() runs, which looks at it to decide whether a style is allowed.
            set.ui = word != "set";
            std::string sheet;
            // Only a uiset can go into a sheet. The null pointer makes "sheet" an unknown option
            // for the other two words.
            std::string why = options(t, &set, word == "uiset" ? &sheet : nullptr);
            if (!why.empty()) return why;
            if (set.styleInline) {
                // Checks the style as if it were a property value, so a missing inline set is
                // reported on this line. The set being read isn't in res yet, so it can't name
                // itself as its inline style.
                why = check("CZuUIStyle", {"inline", set.style});
                if (!why.empty()) return why;
            }
            std::vector<PropertySet>* into = word == "inline" ? &res->inlines : &res->sets;
            if (!sheet.empty()) {
                // Null marks "not found" until a sheet matches. The loop doesn't stop at a match,
                // so of two sheets with the same name the later one gets the set.
                into = nullptr;
                for (Stylesheet& sh : res->sheets)
                    if (sh.name == sheet) into = &sh.sets;
                if (!into) return "no sheet '" + sheet + "' before this set";
            }
            into->push_back(std::move(set));
            // Taken after push_back, since a growing vector moves its entries and would leave an
            // older pointer dangling. Each statement that adds to a list holding sets must point
            // current at the new entry or clear it; define may leave it, as its list holds no
            // sets.
            current = &into->back();
        } else if (word == "sheet") {
            if (t.size() != 2 && !(t.size() == 4 && t[2] == "parent")) return "sheet wants NAME [parent NAME]";
            res->sheets.push_back({t[1], t.size() == 4 ? t[3] : "", {}});
            // A sheet has no properties of its own, so a prop straight after it is refused rather
            // than added to the set before it.
            current = nullptr;
        } else if (word == "element") {
            // element NAME [class CLASS] [parent ELEMENT] [size W H] [pos X Y] [style NAME | inline NAME]
            //   [source CLASS | -] [tag N]
            if (t.size() < 2) return "element wants NAME [OPTION VALUE...]...";
            Element e;
            e.name = t[1];
            // The set gets no name here; PutSet gives it the element's name when it is stored.
            e.set.ui = true;
            for (size_t i = 2; i < t.size(); i += 2) {
                const std::string& o = t[i];
                bool pair = o == "size" || o == "pos";
                // Size and pos need two words after them. In "element A size 10" i is 2 and the
                // size is 4, so 2 + 2 reaches the end and the line is refused.
                if (i + (pair ? 2 : 1) >= t.size()) return "option " + o + " wants a value";
                if (o == "class") {
                    e.className = t[i + 1];
                } else if (o == "parent") {
                    // An index is kept rather than a pointer: the list only grows at its end, so
                    // the index stays right when the vector moves.
                    e.parent = FindElement(*res, t[i + 1]);
                    if (e.parent < 0) return "no element '" + t[i + 1] + "' before this one";
                } else if (pair) {
                    int32_t x = 0, y = 0;
                    // Both numbers are read before either is stored, so a bad second one leaves no
                    // half-set size or position.
                    if (!Int32(t[i + 1], &x) || !Int32(t[i + 2], &y)) return o + " wants two numbers";
                    int32_t* into = o == "size" ? e.size : e.pos;
                    into[0] = x;
                    into[1] = y;
                    // Steps over the second number; with the loop's own step of 2, a pair takes
                    // three words in all.
                    ++i;
                } else if (o == "style" || o == "inline") {
                    e.set.style = t[i + 1];
                    e.set.styleInline = o == "inline";
                } else if (o == "source") {
                    e.hasSource = true;
                    // "-" leaves the class empty but hasSource stays set, so EncodeElement still
                    // writes a source: a single 0.
                    e.sourceClass = t[i + 1] == "-" ? "" : t[i + 1];
                } else if (o == "tag") {
                    // The game tells its buttons apart by this text, read as a decimal number.
                    int32_t tag = 0;
                    if (!Int32(t[i + 1], &tag)) return "tag wants a number";
                    // The text is rebuilt from the parsed number, so whatever spelling Number
                    // accepts, plain decimal digits are stored.
                    e.set.properties.push_back({"tag", "CZuPropertyString", {std::to_string(tag)}});
                } else {
                    return "unknown option '" + o + "'";
                }
            }
            res->elements.push_back(std::move(e));
            // The props that follow go into the element's own set, next to a tag given on this
            // line.
            current = &res->elements.back().set;
        } else if (word == "animation") {
            // animation NAME [size W H]
            int32_t x = 0, y = 0;
            // The size test comes first, so t[2] to t[4] are read only when they exist. A bad
            // number leaves sized false, and the next line refuses the statement.
            bool sized = t.size() == 5 && t[2] == "size" && Int32(t[3], &x) && Int32(t[4], &y);
            if (t.size() != 2 && !sized) return "animation wants NAME [size W H]";
            Animation a;
            a.name = t[1];
            // Without a size the unbounded default of Animation stays.
            if (sized) a.size[0] = x, a.size[1] = y;
            res->animations.push_back(std::move(a));
            // Properties belong to keys, so a prop between an animation and its first key is
            // refused.
            current = nullptr;
        } else if (word == "key") {
            // key TIME [name NAME] [style NAME | inline NAME]
            if (res->animations.empty()) return "key comes after an animation";
            KeyFrame k;
            if (t.size() < 2 || !Int32(t[1], &k.time)) return "key wants TIME [OPTION VALUE]...";
            k.set.ui = true;
            for (size_t i = 2; i < t.size(); i += 2) {
                if (i + 1 >= t.size()) return "option " + t[i] + " wants a value";
                if (t[i] == "name") {
                    k.name = t[i + 1];
                } else if (t[i] == "style" || t[i] == "inline") {
                    k.set.style = t[i + 1];
                    k.set.styleInline = t[i] == "inline";
                } else {
                    return "unknown option '" + t[i] + "'";
                }
            }
            std::vector<KeyFrame>& keys = res->animations.back().keys;
            // Equal times are allowed: 0, 100, 100 passes, while 0, 100, 50 is refused. Keys are
            // kept in the order given and not sorted, so this test is what upholds the time order.
            if (!keys.empty() && k.time < keys.back().time) return "keys come in time order";
            keys.push_back(std::move(k));
            current = &keys.back().set;
        } else if (word == "layout" || word == "container" || word == "spacer" || word == "track") {
            // layout NAME CLASS [of ELEMENT | in CONTAINER]; container NAME CLASS in LAYOUT;
            // spacer NAME in CONTAINER; track NAME column|row in GRID; each [style NAME | inline NAME].
            bool spacer = word == "spacer", track = word == "track";
            // A spacer has no class word, so a name is enough for it; the others need a third
            // word, which the lines below read as t[2].
            if (t.size() < (spacer ? 2u : 3u)) return word + " wants NAME" + (spacer ? "" : track ? " column|row" : " CLASS");
            LayoutItem item;
            item.name = t[1];
            // A track's third word is its direction, not a class, so its class is fixed here like
            // the spacer's.
            item.className = spacer ? "CZuUILayoutSpacer" : track ? "CZuUILayoutGrid::File" : t[2];
            if (track && t[2] != "column" && t[2] != "row") return "a track is a column or a row";
            item.column = track && t[2] == "column";
            ItemKind want = word == "layout"      ? ItemKind::kLayout
                            : word == "container" ? ItemKind::kContainer
                            : track               ? ItemKind::kTrack
                                                  : ItemKind::kSpacer;
            // Stops a class of another kind under this word: "layout L CZuUILayoutGrid::Item" is
            // refused because that class is a container.
            if (LayoutItemKind(item.className) != want) return "'" + item.className + "' is no " + word + " class";
            item.set.ui = true;
            for (size_t i = spacer ? 2 : 3; i < t.size(); i += 2) {
                const std::string& o = t[i];
                if (i + 1 >= t.size()) return "option " + o + " wants a value";
                // An "of" on a container, spacer or track fails this test and ends up as an
                // unknown option.
                if (o == "of" && word == "layout") {
                    item.element = FindElement(*res, t[i + 1]);
                    if (item.element < 0) return "no element '" + t[i + 1] + "' before this layout";
                } else if (o == "in") {
                    item.owner = FindItem(*res, t[i + 1]);
                    // The two arms give one temporary string, a copy of the class name, which the
                    // reference keeps alive to the end of this block.
                    const std::string& ownerClass = item.owner < 0 ? std::string() : res->items[size_t(item.owner)].className;
                    ItemKind owner = item.owner < 0 ? ItemKind::kUnknown : LayoutItemKind(ownerClass);
                    // Containers and tracks sit in a layout; nested layouts and spacers sit in a
                    // container. A track also needs its owner to be exactly a CZuUILayoutGrid,
                    // since only that class stores tracks.
                    bool inLayout = word == "container" || track;
                    if (owner != (inLayout ? ItemKind::kLayout : ItemKind::kContainer) ||
                        (track && ownerClass != "CZuUILayoutGrid"))
                        return "no " + std::string(track ? "grid" : inLayout ? "layout" : "container") + " '" + t[i + 1] +
                               "' before this";
                } else if (o == "style" || o == "inline") {
                    item.set.style = t[i + 1];
                    item.set.styleInline = o == "inline";
                } else {
                    return "unknown option '" + o + "'";
                }
            }
            // Only a layout may stand alone, as a resource of the group; anything else without an
            // owner would never be reached when layouts are stored.
            if (word != "layout" && item.owner < 0) return word + " wants 'in' its owner";
            res->items.push_back(std::move(item));
            current = &res->items.back().set;
        } else if (word == "focushandler" || word == "eventhandler") {
            // focushandler NAME [class CLASS] [of ELEMENT], likewise eventhandler.
            if (t.size() < 2) return word + " wants NAME";
            Handler h;
            h.name = t[1];
            h.focus = word == "focushandler";
            // The default class, which a class option below replaces. The focus flag comes from
            // the statement word alone, so a custom class doesn't change the handler's kind.
            h.className = h.focus ? "CZuUIFocusHandler" : "CZuUIElementEventHandler";
            for (size_t i = 2; i < t.size(); i += 2) {
                if (i + 1 >= t.size()) return "option " + t[i] + " wants a value";
                if (t[i] == "class") {
                    h.className = t[i + 1];
                } else if (t[i] == "of") {
                    h.element = FindElement(*res, t[i + 1]);
                    if (h.element < 0) return "no element '" + t[i + 1] + "' before this handler";
                } else {
                    return "unknown option '" + t[i] + "'";
                }
            }
            res->handlers.push_back(std::move(h));
            current = nullptr;
        } else if (word == "prop") {
            // Null at the start and after a sheet, an animation or a handler, none of which takes
            // properties.
            if (!current) return "prop comes after a set";
            if (t.size() < 3) return "prop wants NAME [TYPE] VALUE...";
            // A property the UI defines may leave its type out.
            std::string defined = UIDefineType(t[1]);
            // For a UI property the second word counts as a type only if it equals the defined
            // type; otherwise it is already the first value token. So both "prop NAME TYPE 5" and
            // "prop NAME 5" give the value 5, while a name the UI doesn't define must spell out
            // its type.
            bool typed = defined.empty() || t[2] == defined;
            if (typed && t.size() < 4) return "prop wants NAME TYPE VALUE...";
            Property p{t[1], typed ? t[2] : defined, {t.begin() + (typed ? 3 : 2), t.end()}};
            // Checked before it is added, so a value that doesn't fit never enters the set.
            std::string why = check(p.type, p.value);
            if (!why.empty()) return why;
            current->properties.push_back(std::move(p));
        } else {
            return "unknown statement '" + word + "'";
        }
        // The statement was accepted. Whether a group was named can be told only after the last
        // line, hence the separate callback that follows.
        return "";
    }, [&] { return std::string(res->group.empty() ? "no group statement" : ""); });
}

}  // namespace uires
