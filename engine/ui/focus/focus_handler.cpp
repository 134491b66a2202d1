#include "engine/ui/focus/focus_handler.h"

#include <cstdlib>

#include "engine/ui/ui_objects.h"

namespace zu {

void* CZuUIFocusHandler::operator new(size_t size) { return ZuUIAlloc(size); }
void CZuUIFocusHandler::operator delete(void* p) { free(p); }

void CZuUIFocusHandler::CopyTo(CZuUIFocusHandler* other) const {
    other->CZuManaged::SetName("");
    other->SetNameHash(nameHash_);
}

CZuUIFocusHandler* CZuUIFocusHandler::Clone() const { return ZuUICloneByClass(*this); }

}  // namespace zu
