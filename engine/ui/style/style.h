// Styles: the name of a property set that another set inherits from, found in the current
// stylesheet chain or among the loaded resources, or an inline set of the style's own.
// UI property sets carry a style and resolve their parent from it lazily; stylesheets hold
// sets by name and fall back to a parent sheet.
#pragma once

#include <cstdint>

#include "engine/core/objects/managed.h"
#include "engine/ui/property/property.h"

namespace zu {

class CZuUIPropertySet;
class CZuUIStylesheet;

class CZuUIStyle : public CZuManaged {
public:
    CZuUIStyle() = default;
    explicit CZuUIStyle(const char* name) { SetName(name); }
    CZuUIStyle(const CZuUIStyle& other);  // shares the inline set
    CZuUIStyle& operator=(const CZuUIStyle& other) {
        Assign(other);
        return *this;
    }
    ~CZuUIStyle() override;

    void Serialise() override;
    void Resolve() override;
    uint32_t SetName(const char* name) override;

    bool IsSet() const { return inline_ || nameHash_; }
    bool HasInline() const { return inline_ != nullptr; }
    bool operator==(const CZuUIStyle& o) const { return nameHash_ == o.nameHash_ && inline_ == o.inline_; }

    // Copies the name and shares the other's inline set.
    void Assign(const CZuUIStyle& other);
    // Copies the name and gives this style its own copy of the other's inline set.
    void AssignDeep(const CZuUIStyle& other);
    void SetInline(CZuUIPropertySet* set);
    CZuUIPropertySet* GetInlineSet();
    // The set this style names: its inline set, else through sheet (when given) or the
    // style manager.
    CZuPropertySet* GetPropertySet(CZuUIStylesheet* sheet = nullptr);
    // Gives the style an inline set that inherits from the set it names.
    void MakeInline();

private:
    CZuUIPropertySet* inline_ = nullptr;
};

// The set of a name among all loaded groups: "CZuUIPropertySet" first, then "CZuPropertySet".
CZuPropertySet* ZuUIFindStyleResource(uint32_t nameHash);

// Every element's and layout item's own set; its parent comes from its style.
class CZuUIPropertySet : public CZuPropertySet {
public:
    CZuUIPropertySet() = default;
    static void* operator new(size_t size);
    static void operator delete(void* p);

    const char* GetClassName() const override { return "CZuUIPropertySet"; }
    void Serialise() override;
    void Resolve() override;
    // Resolves the parent from the style on first need.
    CZuPropertySet* GetParent() override;

    void SetStyle(const CZuUIStyle& style);
    const CZuUIStyle& Style() const { return style_; }
    CZuUIStyle& Style() { return style_; }
    void SetStylesheet(CZuUIStylesheet* sheet) { sheet_ = sheet; }
    CZuUIStylesheet* Stylesheet() const { return sheet_; }
    void ResolveParent();

    void CopyFrom(const CZuUIPropertySet& o) {
        style_.Assign(o.style_);
        CZuPropertySet::CopyFrom(o);
    }
    void DuplicateFrom(const CZuUIPropertySet& o) {
        CZuPropertySet::DuplicateFrom(o);
        style_.Assign(o.style_);
    }

    // Holders count their references; the one that drops the last deletes the set.
    static void AddRef(CZuUIPropertySet* set) {
        if (set) ++set->refCount;
    }
    static void Release(CZuUIPropertySet* set) {
        if (set && --set->refCount == 0) delete set;
    }

private:
    CZuUIStyle style_;
    CZuUIStylesheet* sheet_ = nullptr;
};

// A resource, so that groups hold sheets like any other resource (its empty slot 13 is the
// resource's).
class CZuUIStylesheet : public CZuResource {
public:
    CZuUIStylesheet() = default;
    CZuUIStylesheet(const CZuUIStylesheet&) = delete;
    CZuUIStylesheet& operator=(const CZuUIStylesheet&) = delete;
    ~CZuUIStylesheet() override;
    static void* operator new(size_t size);
    static void operator delete(void* p);

    const char* GetClassName() const override { return "CZuUIStylesheet"; }
    void Serialise() override;
    void Resolve() override;

    CZuUIStylesheet* Parent() const { return parent_; }
    void SetParent(CZuUIStylesheet* sheet) { parent_ = sheet; }
    // Takes a reference to set and makes this sheet its owner.
    void AddSet(CZuUIPropertySet* set);
    uint32_t SetCount() const { return sets_.Size(); }
    CZuUIPropertySet* Set(uint32_t i) const { return static_cast<CZuUIPropertySet*>(sets_[i]); }

    // This sheet's set of the style's name, else the parent sheets', else a resource.
    CZuPropertySet* FindPropertySet(const CZuUIStyle& style);
    // Re-resolves the parents of the sets of the parent sheets, then of this one's.
    void ResolveAll();

private:
    void ReleaseSets();

    CZuUIStylesheet* parent_ = nullptr;
    uint32_t parentHash_ = 0;  // the stored parent until Resolve
    CZuManagedList sets_;
};

}  // namespace zu

namespace zu {

template <>
struct CZuPropertyDataType<CZuUIStyle> : ZuPropertyPolicyBase {
    static const char* Name() { return "CZuUIStyle"; }
    static void Serialise(CZuUIStyle& v) { v.Serialise(); }
    static void Resolve(CZuUIStyle& v) { v.Resolve(); }
    // A duplicate gets an inline set of its own; a clone shares it.
    static void Copy(CZuUIStyle& to, const CZuUIStyle& from) { to.AssignDeep(from); }
};

using CZuUIStyleList = CZuPropertyList<CZuUIStyle>;

}  // namespace zu
