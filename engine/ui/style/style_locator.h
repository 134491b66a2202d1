// Applying timed property sets through styles: an animation's locator finds the key-frame
// sets around a time; a style locator answers, instead of each such set, the property set
// behind one of its style properties, so that a widget's styled parts animate too.
#pragma once

#include <cstdint>

#include "engine/ui/style/style.h"

namespace zu {

// How an apply context reaches the key-frame property sets around its time.
class CZuUIAnimDataLocator {
public:
    virtual ~CZuUIAnimDataLocator() = default;
    virtual CZuPropertySet* GetPrev(int32_t* time) = 0;
    virtual CZuPropertySet* GetNext(int32_t* time) = 0;
    virtual void ResetPrev() = 0;
    virtual void StepPrev() = 0;
    virtual void ResetNext() = 0;
    virtual void StepNext() = 0;
    virtual CZuPropertySet* CurrentSet() = 0;
    // The set an animation writes into.
    virtual CZuPropertySet* TargetSet() = 0;
};

struct ZuUIPropertyApplyContext {
    int32_t time = 0;
    int32_t offsetScaleX = 4096, offsetScaleY = 4096;
    CZuUIAnimDataLocator* locator = nullptr;
};

// Wraps an inner locator; the located sets are those behind a style property of each set.
class CZuUIStyleLocatorBase : public CZuUIAnimDataLocator {
public:
    explicit CZuUIStyleLocatorBase(CZuUIAnimDataLocator* inner) : inner_(inner) {}
    CZuPropertySet* GetPrev(int32_t* time) override { return Walk(time, true); }
    CZuPropertySet* GetNext(int32_t* time) override { return Walk(time, false); }
    void ResetPrev() override { inner_->ResetPrev(); }
    void StepPrev() override { inner_->StepPrev(); }
    void ResetNext() override { inner_->ResetNext(); }
    void StepNext() override { inner_->StepNext(); }
    CZuPropertySet* CurrentSet() override;
    CZuPropertySet* TargetSet() override;

protected:
    // The style of a located set; false when it has none.
    virtual bool ReadStyle(CZuPropertySet* set, CZuUIStyle* out) = 0;
    // Stores style into set's own values.
    virtual void WriteStyle(CZuPropertySet* set, const CZuUIStyle& style) = 0;

private:
    CZuPropertySet* Walk(int32_t* time, bool backwards);
    CZuUIAnimDataLocator* inner_;
};

class CZuUIStyleLocator : public CZuUIStyleLocatorBase {
public:
    CZuUIStyleLocator(CZuUIAnimDataLocator* inner, const char* styleName)
        : CZuUIStyleLocatorBase(inner), name_(styleName) {}

protected:
    bool ReadStyle(CZuPropertySet* set, CZuUIStyle* out) override;
    void WriteStyle(CZuPropertySet* set, const CZuUIStyle& style) override;

private:
    const char* name_;
};

// The same over entry index of a style-list property.
class CZuUIStyleListLocator : public CZuUIStyleLocatorBase {
public:
    CZuUIStyleListLocator(CZuUIAnimDataLocator* inner, const char* listName, uint32_t index)
        : CZuUIStyleLocatorBase(inner), name_(listName), index_(index) {}

protected:
    bool ReadStyle(CZuPropertySet* set, CZuUIStyle* out) override;
    void WriteStyle(CZuPropertySet* set, const CZuUIStyle& style) override;

private:
    const char* name_;
    uint32_t index_;
};

// Gives target (a drawable or child with ApplyPropertySet) the context seen through the
// style property styleName.
template <typename T>
void ForwardToStyle(T* target, const ZuUIPropertyApplyContext& context, const char* styleName) {
    if (!target) return;
    CZuUIStyleLocator locator(context.locator, styleName);
    ZuUIPropertyApplyContext c = context;
    c.locator = &locator;
    target->ApplyPropertySet(c);
}

// Gives each child i the context seen through entry i of the style list listName, then
// styles each child with that entry of elementSet's list. A child without an entry keeps
// its style.
template <typename C>
void ForwardToStyleList(CZuPropertySet* elementSet, C* const* children, uint32_t count,
                        const ZuUIPropertyApplyContext& context, const char* listName) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!children[i]) continue;
        CZuUIStyleListLocator locator(context.locator, listName, i);
        ZuUIPropertyApplyContext c = context;
        c.locator = &locator;
        children[i]->ApplyPropertySet(c);
    }
    CZuUIStyleList list;
    if (!elementSet || !elementSet->GetProperty(listName, &list, false, true)) return;
    for (uint32_t i = 0; i < count; ++i)
        if (children[i] && list.Get(i)) children[i]->SetStyle(*list.Get(i));
}

}  // namespace zu
