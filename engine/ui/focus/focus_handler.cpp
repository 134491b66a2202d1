/*
 * Chooses focus elements from the candidates that Collect gathers under a container, depth first
 * in child order. The base handler answers where focus lands on entering, the tab handler steps
 * through that order, and the 2D handler scores candidates by their screen geometry. The two
 * stepping handlers read the container's wrap mode to decide what happens when no neighbour is
 * left.
 */
#include "engine/ui/focus/focus_handler.h"

#include <cstdlib>

#include "engine/ui/element/element_host.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/ui_objects.h"

namespace zu {

void* CZuUIFocusHandler::operator new(size_t size) { return ZuUIAlloc(size); }
void CZuUIFocusHandler::operator delete(void* p) { free(p); }

void CZuUIFocusHandler::CopyTo(CZuUIFocusHandler* other) const {
    other->CZuManaged::SetName("");
    other->SetNameHash(nameHash_);
}

CZuUIFocusHandler* CZuUIFocusHandler::Clone() const { return ZuUICloneByClass(*this); }

namespace {

// Without a host the check runs with a null root instead.
bool Reachable(CZuUIElement* e) {
    IZuUIElementHost* host = ZuUIGetElementHost();
    return host ? host->IsReachable(e) : ZuUIIsReachableFrom(e, nullptr);
}

// Walks the container's children in order, handing each reachable focus target to add;
// a child that can take the focus stands for its whole subtree.
template <typename F>
void Collect(CZuUIElement* container, F& add) {
    for (uint32_t i = 0; i < container->GetNumChildren(); ++i) {
        CZuUIElement* c = container->GetChild(i);
        // Skips the whole subtree, so nothing below an unreachable child becomes a candidate.
        if (!Reachable(c)) continue;
        if (c->CanTakeFocus()) {
            // A child without a target adds nothing, and its children are not searched either.
            if (CZuUIElement* t = c->GetFocusTarget()) add(t);
        } else {
            Collect(c, add);
        }
    }
}

CZuUIElement* Focused() {
    IZuUIElementHost* host = ZuUIGetElementHost();
    return host ? host->GetFocusedElement() : nullptr;
}

}  // namespace

int32_t ZuUIFocusWrapModeOf(CZuUIElement* container, int32_t direction) {
    static const char* const kNames[4] = {"wrapLeft", "wrapRight", "wrapUp", "wrapDown"};
    // Guards the table index; direction 4 ends here without reading a property.
    if (direction < 0 || direction > 3) return kZuUIWrapNone;
    // Preset so that a container without the property wraps.
    int32_t mode = kZuUIWrap;
    container->GetPropertyInt32(kNames[direction], &mode, false);
    return mode;
}

// Keeps the focused element if it is among the candidates, otherwise takes the first; null when
// there are none.
CZuUIElement* CZuUIFocusHandler::GetFocusTarget(CZuUIElement* container) {
    CZuUIElement* current = Focused();
    CZuUIElement* result = nullptr;
    bool currentSeen = false;
    auto add = [&](CZuUIElement* c) {
        if (!result) result = c;
        if (c == current) currentSeen = true;
    };
    Collect(container, add);
    return currentSeen ? current : result;
}

CZuUIElement* CZuUIFocusHandlerTab::GetNextFocus(CZuUIElement* container, CZuUIElement* current, int32_t direction) {
    CZuUIElement *first = nullptr, *last = nullptr, *previous = nullptr, *currentSeen = nullptr, *next = nullptr;
    auto add = [&](CZuUIElement* c) {
        if (!first) first = c;
        last = c;
        // The order of these tests matters. next is tested before currentSeen is set, and previous
        // after it, so current becomes neither. With A, B, C and current B, previous is A and next
        // is C. If current is not a candidate, previous ends as the last one and next stays null.
        if (currentSeen && !next) next = c;
        if (c == current) currentSeen = c;
        if (!currentSeen) previous = c;
    };
    Collect(container, add);
    int32_t mode = ZuUIFocusWrapModeOf(container, direction);
    // Drops neighbours found inside the container too, so this mode returns null in each
    // direction.
    if (mode == kZuUIWrapJump) previous = next = nullptr;
    // From the last of A, B, C, wrap gives A, stop gives C again, and the other modes give null.
    if (!next) next = mode == kZuUIWrap ? first : mode == kZuUIWrapStop ? current : nullptr;
    if (!previous) previous = mode == kZuUIWrap ? last : mode == kZuUIWrapStop ? current : nullptr;
    switch (direction) {
        case 0:
        case 2: return previous;
        case 1:
        case 3: return next;
        default: return nullptr;
    }
}

CZuUIElement* CZuUIFocusHandler2D::GetNextFocus(CZuUIElement* container, CZuUIElement* current, int32_t direction) {
    // Unit vectors in 12-bit fixed point, 4096 being 1; y grows downwards.
    static const CZuVec2 kDirs[4] = {{-4096, 0}, {4096, 0}, {0, -4096}, {0, 4096}};
    if (direction < 0 || direction > 3 || !current) return nullptr;
    CZuVec2 d = kDirs[direction];
    int32_t mode = ZuUIFocusWrapModeOf(container, direction);
    // The second pass tests each candidate again, moved one container size along the direction, as
    // if the container were repeated there.
    int32_t passes = mode == kZuUIWrap ? 2 : 1;
    CZuVec2 p = current->GetScreenPos({0, 0}), s = current->GetSize();
    CZuVec2 c{p.x + (s.x >> 1), p.y + (s.y >> 1)};
    CZuVec2 size = container->GetSize();
    CZuUIElement* best = nullptr;
    int32_t bestScore = 0x7fffffff;
    auto add = [&](CZuUIElement* e) {
        // Without this, the shifted copy of current could win when wrapping.
        if (e == current) return;
        for (int32_t k = 0; k < passes; ++k) {
            // In 64 bits, since 4096 times a size of 524288 already exceeds 32 bits.
            CZuVec2 off = k == 0 ? CZuVec2{0, 0}
                                 : CZuVec2{int32_t((int64_t(d.x) * size.x) >> 12), int32_t((int64_t(d.y) * size.y) >> 12)};
            CZuVec2 q = e->GetScreenPos({0, 0}), t = e->GetSize();
            q = {q.x + off.x, q.y + off.y};
            CZuVec2 delta{q.x + (t.x >> 1) - c.x, q.y + (t.y >> 1) - c.y};
            int32_t along = int32_t((int64_t(delta.x) * d.x + int64_t(delta.y) * d.y) >> 12);
            // Keeps candidates within about 60 degrees of the direction. Going right, an offset of
            // {30, 40} has along 30 against 50 / 2 and stays; {20, 48} has 20 against 52 / 2 and
            // is dropped. Equal centres give 0 and are dropped as well.
            if (along <= delta.GetLength() / 2) continue;
            auto gapOn = [](int32_t a0, int32_t aw, int32_t b0, int32_t bw) {
                int32_t lo = a0 < b0 ? a0 : b0, hi = a0 + aw > b0 + bw ? a0 + aw : b0 + bw;
                // Free space between two spans: 0 to 10 and 25 to 30 give 30 - 10 - 5 = 15.
                // Overlapping spans go negative and count as 0.
                int32_t g = hi - lo - aw - bw;
                return g > 0 ? g : 0;
            };
            int32_t gap = gapOn(p.x, s.x, q.x, t.x) + gapOn(p.y, s.y, q.y, t.y);
            int32_t perp = int32_t((int64_t(d.y) * delta.x - int64_t(d.x) * delta.y) >> 12);
            // Its size through the root table, as lengths are: one less than exact for some.
            int32_t score = gap + CZuVec2{perp, 0}.GetLength();
            // Strictly less, so the earlier candidate wins a tie. Wrapping right in a container
            // 800 wide, from x 700 to an element at x 100 in the same row, both 50 wide, succeeds
            // on the shifted pass: 900 - 750 leaves a gap of 150.
            if (score < bestScore) bestScore = score, best = e;
        }
    };
    Collect(container, add);
    if (mode == kZuUIWrapJump) return nullptr;
    if (!best && mode == kZuUIWrapStop) return current;
    return best;
}

}  // namespace zu
