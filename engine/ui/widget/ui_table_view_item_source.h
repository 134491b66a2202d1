// Where a table view's rows come from: the application's source says which rows exist,
// makes and takes back their elements and measures them. The library has no concrete
// source; resources name one by "tableViewItemSource" and each view works on its own copy.
#pragma once

#include <cstdint>

#include "engine/core/objects/managed.h"

namespace zu {

class CZuUIElement;

class CZuUITableViewItemSource : public CZuResource, public IZuDecomposable {
public:
    CZuUITableViewItemSource() = default;
    CZuUITableViewItemSource(const CZuUITableViewItemSource&) = delete;
    CZuUITableViewItemSource& operator=(const CZuUITableViewItemSource&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* p);

    const char* GetClassName() const override { return "CZuUITableViewItemSource"; }
    void AddMenuItems(CZuMenu*) override {}

    virtual bool IsRowValid(int32_t row) = 0;
    // The row's element, or null; the view owns it until it hands it back.
    virtual CZuUIElement* CreateItem(int32_t row) = 0;
    // Takes back an element CreateItem made, already removed from the view.
    virtual void ReleaseItem(CZuUIElement* item, int32_t row) = 0;
    virtual int32_t GetRowHeight(int32_t row, int32_t width) = 0;
    virtual void Activate(bool on) {}
    // The owner is not copied: each copy belongs to the view that made it.
    virtual void CopyTo(CZuUITableViewItemSource* other) const;

    CZuUITableViewItemSource* Clone() const;
    CZuUIElement* GetOwner() const { return owner_; }
    void SetOwner(CZuUIElement* owner) { owner_ = owner; }

private:
    CZuUIElement* owner_ = nullptr;
};

}  // namespace zu
