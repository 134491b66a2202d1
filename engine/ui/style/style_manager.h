// The current stylesheet of the UI, and the one waiting to become current at the start of
// the next view update.
#pragma once

#include "engine/ui/style/style.h"

namespace zu {

class CZuUIStyleManager {
public:
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // Makes sheet current, re-resolves every UI property set from it and reactivates the view.
    void SetStylesheet(CZuUIStylesheet* sheet);
    void SetPendingStylesheet(CZuUIStylesheet* sheet) { pending_ = sheet; }
    void ApplyPending();
    CZuUIStylesheet* Current() const { return current_; }
    CZuUIStylesheet* Pending() const { return pending_; }
    CZuPropertySet* FindPropertySet(const CZuUIStyle& style);

private:
    friend void ZuUICreateStyleManager(void (*sheetChanged)());
    CZuUIStylesheet* current_ = nullptr;
    CZuUIStylesheet* pending_ = nullptr;
    void (*sheetChanged_)() = nullptr;
};

// The single manager, between ZuUIInit and ZuUITerminate; null outside. sheetChanged runs
// after each stylesheet becomes current: the UI's start hands in the view's reactivation, so
// that live elements pick up the new sheet's sets while the styles stay below the view.
CZuUIStyleManager* ZuUIStyleManager();
void ZuUICreateStyleManager(void (*sheetChanged)());
void ZuUIDestroyStyleManager();

}  // namespace zu
