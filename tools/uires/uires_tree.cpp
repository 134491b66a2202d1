// Stored forms of elements, layouts and handlers.
#include <string>

#include "tools/uires/uires.h"

namespace uires {

namespace {

using groupbin::Bytes;

// The result is false in every case, so callers can return it directly. error may be null when the
// caller wants no reason.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// A UI set as a whole object: its name hash, then its data.
bool PutSet(const Resources& res, const std::string& name, const PropertySet& set, Bytes* out, std::string* error) {
    groupbin::PutU32(*out, groupbin::Hash(name));
    // Works on a copy because the caller's set is const and may lack a name or the ui flag, as an
    // element's set from the text form has no name. With ui set, EncodeSet also writes the style.
    PropertySet ui = set;
    ui.ui = true;
    ui.name = name;
    return EncodeSet(ui, res.version, out, error, &res);
}

// Whether the element stores a source object: table and picker views, and those told to.
bool StoresSource(const Element& e) {
    // A table or picker view without a source class still stores a source, as a 0.
    return e.hasSource || e.className == "CZuUITableView" || e.className == "CZuUIPickerView";
}

// The item a container holds, -1 for none.
int ChildOf(const Resources& res, size_t container) {
    // Stops at the first match. A second item in the same container is reported by
    // EncodeLayoutItem, which PutItem calls right after using this.
    for (size_t j = 0; j < res.items.size(); ++j)
        if (res.items[j].owner == int(container)) return int(j);
    return -1;
}

// Class hash, name hash, data. A container that holds an item goes by that item's name
// (its set keeps its own).
bool PutItem(const Resources& res, size_t i, Bytes* out, std::string* error) {
    groupbin::PutU32(*out, groupbin::Hash(res.items[i].className));
    // Limited to containers, because a layout also owns items and would otherwise take the name of
    // its first container. A container "box" holding layout "inner" is written with the hash of
    // "inner", while its set still carries the hash of "box".
    int child = LayoutItemKind(res.items[i].className) == ItemKind::kContainer ? ChildOf(res, i) : -1;
    groupbin::PutU32(*out, groupbin::Hash(res.items[child < 0 ? i : size_t(child)].name));
    return EncodeLayoutItem(res, i, out, error);
}

}  // namespace

ItemKind LayoutItemKind(const std::string& c) {
    static const struct {
        const char* name;
        ItemKind kind;
    } kClasses[] = {{"CZuUILayout", ItemKind::kLayout},
                    {"CZuUILayoutVertical", ItemKind::kLayout},
                    {"CZuUILayoutHorizontal", ItemKind::kLayout},
                    {"CZuUILayoutGrid", ItemKind::kLayout},
                    {"CZuUILayoutForm", ItemKind::kLayout},
                    {"CZuUILayoutItemContainer", ItemKind::kContainer},
                    {"CZuUILayoutVertical::Item", ItemKind::kContainer},
                    {"CZuUILayoutHorizontal::Item", ItemKind::kContainer},
                    {"CZuUILayoutGrid::Item", ItemKind::kContainer},
                    {"CZuUILayoutForm::Item", ItemKind::kContainer},
                    {"CZuUILayoutSpacer", ItemKind::kSpacer},
                    {"CZuUILayoutGrid::File", ItemKind::kTrack}};
    // The whole name must match, so "CZuUILayoutGrid" and "CZuUILayoutGrid::Item" stay apart. A
    // new layout class needs a row in the table, or both parsing and storing refuse it.
    for (const auto& row : kClasses)
        if (c == row.name) return row.kind;
    return ItemKind::kUnknown;
}

// The set comes first for each kind, then what the kind adds. Layouts and containers go back
// through PutItem for what they own, so a nested tree is written depth first. On failure out keeps
// the bytes written so far.
bool EncodeLayoutItem(const Resources& res, size_t index, Bytes* out, std::string* error) {
    const LayoutItem& item = res.items[index];
    if (!PutSet(res, item.name, item.set, out, error)) return false;
    switch (LayoutItemKind(item.className)) {
        case ItemKind::kLayout: {
            // The containers; a grid then has its columns and its rows, each a list.
            auto owned = [&](ItemKind kind, int column) {
                // Gathers the indexes of this layout's items of one kind in declaration order.
                // column is 1 for columns, 0 for rows and -1 for no filter.
                std::vector<size_t> list;
                for (size_t j = 0; j < res.items.size(); ++j)
                    if (res.items[j].owner == int(index) && LayoutItemKind(res.items[j].className) == kind &&
                        (column < 0 || res.items[j].column == (column == 1)))
                        list.push_back(j);
                return list;
            };
            // The order is fixed: containers, then columns, then rows. A grid with two containers,
            // one column and no rows writes 2 and the containers, 1 and the column, then 0.
            std::vector<std::vector<size_t>> lists{owned(ItemKind::kContainer, -1)};
            if (item.className == "CZuUILayoutGrid") {
                lists.push_back(owned(ItemKind::kTrack, 1));
                lists.push_back(owned(ItemKind::kTrack, 0));
            } else if (!owned(ItemKind::kTrack, -1).empty()) {
                // ParseText already refuses this, but a model built in code can still have it, and
                // the tracks would be left out without a word.
                return Fail(error, "only a grid has tracks: '" + item.name + "'");
            }
            for (const std::vector<size_t>& list : lists) {
                // The count is written for an empty list too, so a reader knows where the next
                // list starts.
                groupbin::PutU32(*out, uint32_t(list.size()));
                for (size_t j : list)
                    if (!PutItem(res, j, out, error)) return false;
            }
            return true;
        }
        // One byte after the set: 1 for a column, 0 for a row.
        case ItemKind::kTrack: out->push_back(item.column ? 1 : 0); return true;
        case ItemKind::kContainer: {
            int child = -1;
            for (size_t j = 0; j < res.items.size(); ++j)
                if (res.items[j].owner == int(index)) {
                    // Unlike ChildOf, this scan goes on after the first match, so that a second
                    // item is an error and not silently dropped.
                    if (child >= 0) return Fail(error, "container '" + item.name + "' holds one item");
                    child = int(j);
                }
            if (child < 0) {
                // The 0 stands where an item's class hash would be. This is the usual form for a
                // container that places an element, which it names but doesn't store.
                groupbin::PutU32(*out, 0);
                return true;
            }
            return PutItem(res, size_t(child), out, error);
        }
        case ItemKind::kSpacer: return true;
        default: return Fail(error, "unknown layout class '" + item.className + "'");
    }
}

// Children are written in full, each with its own subtree, before this element's size. The
// recursion ends because a parent comes earlier in the list than its children; a model built in
// code must keep to that order.
bool EncodeElement(const Resources& res, size_t index, Bytes* out, std::string* error) {
    const Element& e = res.elements[index];
    std::vector<size_t> children;
    for (size_t j = 0; j < res.elements.size(); ++j)
        if (res.elements[j].parent == int(index)) children.push_back(j);
    groupbin::PutU32(*out, uint32_t(children.size()));
    for (size_t j : children) {
        groupbin::PutU32(*out, groupbin::Hash(res.elements[j].className));
        groupbin::PutU32(*out, groupbin::Hash(res.elements[j].name));
        if (!EncodeElement(res, j, out, error)) return false;
    }
    // The order is width, height, x, y, whatever order the options had in the text.
    for (int32_t v : {e.size[0], e.size[1], e.pos[0], e.pos[1]}) groupbin::PutI32(*out, v);
    if (!PutSet(res, e.name, e.set, out, error)) return false;
    int layout = -1;
    // No early stop: if several layouts name this element, the last one is stored. Layouts nested
    // in containers are reached through PutItem instead.
    for (size_t j = 0; j < res.items.size(); ++j)
        if (res.items[j].element == int(index)) layout = int(j);
    // Without a layout a single 0 takes the place of its class hash, and no name or data follows.
    if (layout < 0)
        groupbin::PutU32(*out, 0);
    else if (!PutItem(res, size_t(layout), out, error))
        return false;
    // The focus handler, then the event handlers: name hashes only.
    const Handler* focus = nullptr;
    std::vector<const Handler*> handlers;
    for (const Handler& h : res.handlers) {
        if (h.element != int(index)) continue;
        // An element stores one focus handler, so a later one replaces an earlier one, while event
        // handlers all stay in declaration order.
        if (h.focus)
            focus = &h;
        else
            handlers.push_back(&h);
    }
    // A class hash of 0 means no focus handler, and then no name hash follows. The event handlers
    // have a count instead, which is 0 when there are none.
    groupbin::PutU32(*out, focus ? groupbin::Hash(focus->className) : 0);
    if (focus) groupbin::PutU32(*out, groupbin::Hash(focus->name));
    groupbin::PutU32(*out, uint32_t(handlers.size()));
    for (const Handler* h : handlers) {
        groupbin::PutU32(*out, groupbin::Hash(h->className));
        groupbin::PutU32(*out, groupbin::Hash(h->name));
    }
    // For other elements nothing is written, not even a 0, so the class or hasSource decides
    // whether these bytes exist.
    if (!StoresSource(e)) return true;
    // The source as a whole object: class hash (0 none), then its name hash.
    groupbin::PutU32(*out, e.sourceClass.empty() ? 0 : groupbin::Hash(e.sourceClass));
    if (!e.sourceClass.empty()) groupbin::PutU32(*out, groupbin::Hash(e.name));
    return true;
}

}  // namespace uires
