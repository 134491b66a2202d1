/*
 * Turns style names into property sets and keeps the inheritance links between those sets. A style
 * leads to its inline set if it has one, else to a lookup by name that can climb a chain of sheets
 * and ends among the loaded resources. A UI property set uses its style to find its parent, on
 * first need or when told to resolve again. Styles and sheets hold sets by reference count, while
 * a set points back to its sheet without one. After loading, Resolve has to run before a sheet
 * knows its parent, since only the parent's hash is stored.
 */
#include "engine/ui/style/style.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/crt/crt.h"
#include "engine/core/resources/res_group.h"
#include "engine/ui/style/style_manager.h"

namespace zu {

namespace {

uint32_t g_inlineCounter = 0;

void* ElementAlloc(size_t size) {
    CZuUIElementBucketScope scope;
    return malloc(size);
}

CZuUIPropertySet* NewSet() { return new CZuUIPropertySet(); }

}  // namespace

// --- styles

CZuUIStyle::CZuUIStyle(const CZuUIStyle& other) : CZuManaged() { Assign(other); }

CZuUIStyle::~CZuUIStyle() { CZuUIPropertySet::Release(inline_); }

// A null or empty name gives hash 0, which leaves the style unset unless it has an inline set. The
// inline set always takes the style's name.
uint32_t CZuUIStyle::SetName(const char* name) {
    nameHash_ = name && *name ? CZuManaged::SetName(name) : 0;
    if (inline_) inline_->SetNameHash(nameHash_);
    return nameHash_;
}

void CZuUIStyle::Assign(const CZuUIStyle& other) {
    if (&other == this) return;
    CZuManaged::CopyFrom(other);
    CZuUIPropertySet::AddRef(other.inline_);
    CZuUIPropertySet::Release(inline_);
    inline_ = other.inline_;
}

void CZuUIStyle::AssignDeep(const CZuUIStyle& other) {
    if (&other == this) return;
    CZuManaged::CopyFrom(other);
    CZuUIPropertySet::Release(inline_);
    inline_ = nullptr;
    if (!other.inline_) return;
    inline_ = NewSet();
    CZuUIPropertySet::AddRef(inline_);
    inline_->DuplicateFrom(*other.inline_);  // values copied, the style shared
}

void CZuUIStyle::SetInline(CZuUIPropertySet* set) {
    // Counted before the old set is released: if set is the one already held with a count of 1,
    // the count goes 1, 2, 1, where the other order would delete it.
    CZuUIPropertySet::AddRef(set);
    CZuUIPropertySet::Release(inline_);
    inline_ = set;
    if (inline_) inline_->SetNameHash(nameHash_);
}

CZuUIPropertySet* CZuUIStyle::GetInlineSet() {
    // The parent is looked up afresh at each access, so a change in what the style's name leads to
    // is picked up.
    if (inline_) inline_->ResolveParent();
    return inline_;
}

CZuPropertySet* CZuUIStyle::GetPropertySet(CZuUIStylesheet* sheet) {
    if (inline_) {
        inline_->ResolveParent();
        return inline_;
    }
    if (sheet) return sheet->FindPropertySet(*this);
    CZuUIStyleManager* m = ZuUIStyleManager();
    return m ? m->FindPropertySet(*this) : nullptr;
}

void CZuUIStyle::MakeInline() {
    if (inline_) return;
    CZuUIPropertySet* set = NewSet();
    // The set must copy the style before the rename below, or it would inherit from its own new
    // name. A style named "button" becomes "inline_propertyset_0", and its set inherits from
    // "button".
    set->SetStyle(*this);
    // Large enough: 19 characters of prefix, at most 10 digits and the terminator make 30.
    char name[40];
    std::snprintf(name, sizeof(name), "inline_propertyset_%u", g_inlineCounter++);
    SetName(name);
    SetInline(set);
}

void CZuUIStyle::Serialise() {
    CZuManaged::Serialise();
    bool has = inline_ != nullptr;
    ZuSerialiseBool(&has);
    if (!ZuSerialiseIsReading()) {
        if (has) inline_->Serialise();
        return;
    }
    SetInline(nullptr);
    if (!has || ZuSerialiseFailed()) return;
    CZuUIPropertySet* set = NewSet();
    set->Serialise();
    SetInline(set);
}

void CZuUIStyle::Resolve() {
    if (inline_) inline_->Resolve();
}

CZuPropertySet* ZuUIFindStyleResource(uint32_t nameHash) {
    CZuResManager* rm = ZuResManager();
    if (!rm || !nameHash) return nullptr;
    if (CZuResource* r = rm->GetResHashed(nameHash, "CZuUIPropertySet", 0x2)) return static_cast<CZuPropertySet*>(r);
    return static_cast<CZuPropertySet*>(rm->GetResHashed(nameHash, "CZuPropertySet", 0x2));
}

// --- UI property sets

void* CZuUIPropertySet::operator new(size_t size) { return ElementAlloc(size); }
void CZuUIPropertySet::operator delete(void* p) { free(p); }

void CZuUIPropertySet::Serialise() {
    // A parent found through the style is not stored: read back, it would be looked up as a
    // plain set's name and could stand in for the style.
    CZuPropertySet* styled = !ZuSerialiseIsReading() && style_.IsSet() ? CZuPropertySet::GetParent() : nullptr;
    // The link is taken out only for the write and put back after it, so saving leaves the live
    // set as it was.
    if (styled) SetParent(nullptr);
    CZuPropertySet::Serialise();
    if (styled) SetParent(styled);
    style_.Serialise();
}

void CZuUIPropertySet::Resolve() {
    CZuPropertySet::Resolve();
    style_.Resolve();
}

CZuPropertySet* CZuUIPropertySet::GetParent() {
    // The base version is called to see the link as it stands; calling this override here would
    // recurse. A lookup that finds nothing leaves the link null, so the next call tries again.
    if (!CZuPropertySet::GetParent() && style_.IsSet()) ResolveParent();
    return CZuPropertySet::GetParent();
}

void CZuUIPropertySet::SetStyle(const CZuUIStyle& style) {
    style_.Assign(style);
    if (style_.IsSet())
        ResolveParent();
    else
        SetParent(nullptr);
}

void CZuUIPropertySet::ResolveParent() {
    if (!style_.IsSet()) return;
    CZuPropertySet* found;
    if (sheet_ && style_.NameHash() == nameHash_) {
        // A sheet entry that refines the style of its own name looks one level further out.
        CZuUIStylesheet* outer = sheet_->Parent();
        found = outer ? outer->FindPropertySet(style_) : ZuUIFindStyleResource(style_.NameHash());
    } else {
        found = style_.GetPropertySet(nullptr);
    }
    // Linked before the walk, because GetParent in the walk may resolve other sets whose own walks
    // lead back here, and a link already in place stops them from resolving this set again. If A
    // and B name each other and neither is linked, resolving A links it to B, then B finds A,
    // walks back to itself and drops its own link.
    SetParent(found);
    // A chain that leads back here is cut at this set; a cycle above this set ends the walk
    // when a set comes round again (Brent's cycle detection).
    CZuPropertySet* mark = nullptr;
    uint32_t power = 1, length = 0;
    for (CZuPropertySet* s = found; s; s = s->GetParent()) {
        if (s == this) {
            SetParent(nullptr);
            return;
        }
        if (s == mark) return;
        // The mark moves to the 1st, 3rd, 7th set and so on, the gap doubling each time, so it
        // ends up inside a cycle of any length with enough steps left to meet it again.
        if (++length == power) {
            mark = s;
            power *= 2;
            length = 0;
        }
    }
}

// --- stylesheets

void* CZuUIStylesheet::operator new(size_t size) { return ElementAlloc(size); }
void CZuUIStylesheet::operator delete(void* p) { free(p); }

CZuUIStylesheet::~CZuUIStylesheet() { ReleaseSets(); }

void CZuUIStylesheet::ReleaseSets() {
    for (CZuManaged* m : sets_) {
        auto* set = static_cast<CZuUIPropertySet*>(m);
        // Other holders may keep the set alive after this sheet, so the back pointer is cleared
        // before the reference goes. A set since added to another sheet keeps that sheet.
        if (set && set->Stylesheet() == this) set->SetStylesheet(nullptr);
        CZuUIPropertySet::Release(set);
    }
    sets_.Clear();
}

void CZuUIStylesheet::AddSet(CZuUIPropertySet* set) {
    if (!set) return;
    CZuUIElementBucketScope scope;
    CZuUIPropertySet::AddRef(set);
    set->SetStylesheet(this);
    sets_.Add(set);
}

void CZuUIStylesheet::Serialise() {
    CZuUIElementBucketScope scope;
    CZuManaged::Serialise();
    if (!ZuSerialiseIsReading()) {
        // A sheet saved before Resolve has no parent pointer yet and writes the hash it loaded.
        uint32_t hash = parent_ ? parent_->NameHash() : parentHash_;
        ZuSerialiseUInt32(&hash);
        sets_.Serialise();
        return;
    }
    ReleaseSets();
    parent_ = nullptr;
    ZuSerialiseUInt32(&parentHash_);
    if (ZuSerialiseFailed()) return;
    if (!sets_.Serialise()) ZuSerialiseSetFailed();
    // Entries of another class than a UI property set are dropped: the sheet holds sets only.
    for (uint32_t i = sets_.Size(); i-- > 0;) {
        CZuManaged* m = sets_[i];
        auto* set = dynamic_cast<CZuUIPropertySet*>(m);
        if (!set) {
            // Null entries end up here too and are dropped the same way. Going from the last index
            // down, an erase does not disturb the entries still to be checked.
            delete m;
            sets_.Erase(i, i + 1);
            continue;
        }
        // Done after a failed read as well, so that each entry kept has the reference that
        // ReleaseSets drops.
        CZuUIPropertySet::AddRef(set);
        set->SetStylesheet(this);
    }
}

void CZuUIStylesheet::Resolve() {
    if (parentHash_) {
        CZuResManager* rm = ZuResManager();
        CZuResource* r = rm ? rm->GetResHashed(parentHash_, "CZuUIStylesheet", 0x2) : nullptr;
        parent_ = dynamic_cast<CZuUIStylesheet*>(r);
        // Cleared so that a second Resolve does not replace a parent set in the meantime.
        parentHash_ = 0;
    }
    for (CZuManaged* m : sets_)
        if (m) m->Resolve();
}

CZuPropertySet* CZuUIStylesheet::FindPropertySet(const CZuUIStyle& style) {
    // Parents may form a cycle: stop when a sheet comes round again.
    CZuUIStylesheet* mark = nullptr;
    uint32_t power = 1, length = 0;
    for (CZuUIStylesheet* s = this; s && s != mark; s = s->parent_) {
        if (CZuManaged* m = s->sets_.GetObjHashed(style.NameHash())) return static_cast<CZuUIPropertySet*>(m);
        if (++length == power) {
            mark = s;
            power *= 2;
            length = 0;
        }
    }
    // A cycle of sheets also ends here, so the resources are still searched.
    return ZuUIFindStyleResource(style.NameHash());
}

void CZuUIStylesheet::ResolveAll() {
    // Outermost sheet first; a sheet met again ends the chain.
    CZuArray<CZuUIStylesheet*> chain;
    for (CZuUIStylesheet* s = this; s && chain.Find(s) < 0; s = s->parent_) chain.PushBack(s);
    for (uint32_t i = chain.Size(); i-- > 0;)
        for (uint32_t k = 0; k < chain[i]->sets_.Size(); ++k)
            if (CZuUIPropertySet* set = chain[i]->Set(k)) set->ResolveParent();
}

}  // namespace zu
