// A tracked element pointer: every live reference is in one process-wide list, so that the
// UI library can clear them all when it stops.
#pragma once

#include <cstdint>

namespace zu {

class CZuUIElement;

class CZuUIElementRef {
public:
    explicit CZuUIElementRef(CZuUIElement* element = nullptr);
    CZuUIElementRef(const CZuUIElementRef& other);
    CZuUIElementRef& operator=(const CZuUIElementRef& other) { element_ = other.element_; return *this; }
    CZuUIElementRef& operator=(CZuUIElement* element) { element_ = element; return *this; }
    ~CZuUIElementRef();

    CZuUIElement* Get() const { return element_; }
    bool operator==(const CZuUIElement* e) const { return element_ == e; }
    bool operator!=(const CZuUIElement* e) const { return element_ != e; }

    // Sets every tracked reference to null and empties the list.
    static void ClearAll();
    // Sets every reference that points at element to null (the element is going).
    static void ClearFor(const CZuUIElement* element);
    static void Reserve(uint32_t count);
    static uint32_t TrackedCount();

private:
    void Register();
    CZuUIElement* element_;
};

}  // namespace zu
