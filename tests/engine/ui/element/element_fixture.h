// Elements under a stand-in for the view: it records focus moves and events sent, and
// holds the delegates that named handlers find.
#pragma once

#include <utility>
#include <vector>

#include "engine/ui/element/element_host.h"
#include "engine/ui/element/ui_element.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {

class RecordingHost : public IZuUIElementHost {
public:
    CZuUIElement* GetFocusedElement() override { return focused; }
    // Logs the call as well as moving the focus, so a test that writes focused directly sets up a
    // state without leaving a trace in focusCalls.
    void SetFocus(CZuUIElement* e) override {
        focusCalls.push_back(e);
        focused = e;
    }
    // Answers true as if the focus had moved, which lets an element count the key as consumed.
    bool MoveFocus(CZuUIElement* from, int32_t direction) override {
        moves.emplace_back(from, direction);
        return true;
    }
    const CZuUIDelegateRegistry* DelegateRegistry() override { return &registry; }
    // Keeps just the id, since the event may not outlive the call, and answers false for not
    // consumed.
    bool SendEvent(CZuEvent* e) override {
        sent.push_back(e->GetId());
        return false;
    }

    CZuUIElement* focused = nullptr;
    std::vector<CZuUIElement*> focusCalls;
    std::vector<std::pair<CZuUIElement*, int32_t>> moves;
    std::vector<uint32_t> sent;
    CZuUIDelegateRegistry registry;
};

class ElementTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        ZuUISetElementHost(&host);
    }
    void TearDown() override {
        // The host is taken out before the base teardown, while this fixture's member still
        // exists.
        ZuUISetElementHost(nullptr);
        UITest::TearDown();
    }
    // The caller owns the result until it goes to a parent or a smart pointer.
    static CZuUIElement* Named(const char* name) {
        auto* e = new CZuUIElement();
        e->SetName(name);
        return e;
    }

    RecordingHost host;
};

}  // namespace zu::test
