/*
 * Checks the UI event classes and the base event handler. One table builds an event of each listed
 * class and compares its id, name, class name and element, after which selected rows are cast back
 * to their own type to check the payload. The other tests cover shared ownership of a text event's
 * string, and a handler that declines events and can be cloned without its owner.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/element/ui_element.h"
#include "engine/ui/event/ui_event.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

class UIEvents : public UITest {};

TEST_F(UIEvents, IdsNamesAndPayloads) {
    // The sender and text are declared before the rows, so they are destroyed after the events
    // that refer to them.
    CZuUIElement sender;
    CZuPropertyString text("typed");
    // One event with the values it must report; element is null for the events that are built
    // without a sender.
    struct Row {
        std::unique_ptr<CZuEvent> event;
        uint32_t id;
        const char* name;
        const char* className;
        CZuUIElement* element;
    };
    // Ids run upwards from 1024 in row order, so a row's index is its id minus 1024. The payload
    // checks below pick rows by index, for example 17 for id 1041, so a row inserted in the middle
    // shifts them and makes their static casts wrong.
    Row rows[] = {
        {std::make_unique<CZuUIEventKey>(205, true), 1024, "ZUUI_EVENT_KEY", "CZuUIEventKey", nullptr},
        {std::make_unique<CZuUIEventChar>(uint16_t(0x263a)), 1025, "ZUUI_EVENT_CHAR", "CZuUIEventChar", nullptr},
        {std::make_unique<CZuUIEventClick>(1, true, CZuVec2{3, 4}), 1026, "ZUUI_EVENT_CLICK", "CZuUIEventClick", nullptr},
        {std::make_unique<CZuUIEventPointerMove>(CZuVec2{5, 6}), 1027, "ZUUI_EVENT_POINTER_MOVE", "CZuUIEventPointerMove", nullptr},
        {std::make_unique<CZuUIEventPointerEnter>(&sender), 1028, "ZUUI_EVENT_POINTER_ENTER", "CZuUIEventPointerEnter", &sender},
        {std::make_unique<CZuUIEventPointerLeave>(&sender), 1029, "ZUUI_EVENT_POINTER_LEAVE", "CZuUIEventPointerLeave", &sender},
        {std::make_unique<CZuUIEventTouchPress>(2, false, CZuVec2{7, 8}), 1030, "ZUUI_EVENT_TOUCH_PRESS", "CZuUIEventTouchPress", nullptr},
        {std::make_unique<CZuUIEventTouchMove>(2, CZuVec2{9, 1}), 1031, "ZUUI_EVENT_TOUCH_MOVE", "CZuUIEventTouchMove", nullptr},
        {std::make_unique<CZuUIEventTouchEnter>(3, &sender), 1032, "ZUUI_EVENT_TOUCH_ENTER", "CZuUIEventTouchEnter", &sender},
        {std::make_unique<CZuUIEventTouchLeave>(3, &sender), 1033, "ZUUI_EVENT_TOUCH_LEAVE", "CZuUIEventTouchLeave", &sender},
        {std::make_unique<CZuUIEventFocus>(&sender, true), 1034, "ZUUI_EVENT_FOCUS", "CZuUIEventFocus", &sender},
        {std::make_unique<CZuUIEventLayout>(&sender), 1035, "ZUUI_EVENT_LAYOUT", "CZuUIEventLayout", &sender},
        {std::make_unique<CZuUIEventVisibility>(&sender), 1036, "ZUUI_EVENT_VISIBILITY", "CZuUIEventVisibility", &sender},
        {std::make_unique<CZuUIEventButton>(&sender), 1037, "ZUUI_EVENT_BUTTON", "CZuUIEventButton", &sender},
        {std::make_unique<CZuUIEventRadioButton>(&sender, true), 1038, "ZUUI_EVENT_RADIO_BUTTON", "CZuUIEventRadioButton", &sender},
        {std::make_unique<CZuUIEventAlertDialogButton>(&sender, 2), 1039, "ZUUI_EVENT_ALERT_DIALOG_BUTTON", "CZuUIEventAlertDialogButton", &sender},
        {std::make_unique<CZuUIEventCheckbox>(&sender, true), 1040, "ZUUI_EVENT_CHECKBOX", "CZuUIEventCheckbox", &sender},
        {std::make_unique<CZuUIEventPickerView>(&sender, 1, 4), 1041, "ZUUI_EVENT_PICKER_VIEW", "CZuUIEventPickerView", &sender},
        {std::make_unique<CZuUIEventPickerWheel>(&sender, 9), 1042, "ZUUI_EVENT_PICKER_WHEEL", "CZuUIEventPickerWheel", &sender},
        {std::make_unique<CZuUIEventTabBarButton>(&sender, 1), 1043, "ZUUI_EVENT_TABBAR", "CZuUIEventTabBarButton", &sender},
        {std::make_unique<CZuUIEventTableView>(&sender, 5), 1044, "ZUUI_EVENT_TABLE_VIEW", "CZuUIEventTableView", &sender},
        {std::make_unique<CZuUIEventTableViewItem>(&sender, true), 1045, "ZUUI_EVENT_TABLE_VIEW_ITEM", "CZuUIEventTableViewItem", &sender},
        {std::make_unique<CZuUIEventSlider>(&sender, -3), 1046, "ZUUI_EVENT_SLIDER", "CZuUIEventSlider", &sender},
        {std::make_unique<CZuUIEventSoftKey>(&sender, true, false), 1047, "ZUUI_EVENT_SOFTKEY", "CZuUIEventSoftKey", &sender},
        {std::make_unique<CZuUIEventSoftKeyboard>(&sender, true, CZuUIRect(1, 2, 3, 4)), 1048, "ZUUI_EVENT_SOFTKEYBOARD", "CZuUIEventSoftKeyboard", &sender},
        {std::make_unique<CZuUIEventTextInput>(1, text, &sender), 1049, "ZUUI_EVENT_TEXT_INPUT", "CZuUIEventTextInput", &sender},
    };
    for (Row& r : rows) {
        EXPECT_EQ(r.event->GetId(), r.id) << r.name;
        EXPECT_EQ(r.event->NameHash(), r.id) << r.name;  // the id overwrote the name's hash
        EXPECT_STREQ(ZuUIEventName(r.id), r.name);
        EXPECT_STREQ(r.event->GetClassName(), r.className);
        EXPECT_EQ(r.event->GetElement(), r.element) << r.name;
        // Renaming must leave the id alone, even though the id and the name hash start out equal.
        r.event->SetName("renamed");
        EXPECT_EQ(r.event->GetId(), r.id) << r.name;
    }
    // The ids just below the first row and just above the last have no name, which pins both ends
    // of the range.
    EXPECT_EQ(ZuUIEventName(1023), nullptr);
    EXPECT_EQ(ZuUIEventName(1050), nullptr);
    // Payloads keep the constructor's values, in the soft key's case reordered.
    auto* key = static_cast<CZuUIEventKey*>(rows[0].event.get());
    EXPECT_EQ(key->key, 205);
    EXPECT_TRUE(key->pressed);
    auto* click = static_cast<CZuUIEventClick*>(rows[2].event.get());
    EXPECT_EQ(click->button, 1);
    EXPECT_EQ(click->position, (CZuVec2{3, 4}));
    auto* picker = static_cast<CZuUIEventPickerView*>(rows[17].event.get());
    EXPECT_EQ(picker->column, 1);
    EXPECT_EQ(picker->row, 4);
    // The two flags were given different values, true then false, so exchanging them would be
    // noticed.
    auto* soft = static_cast<CZuUIEventSoftKey*>(rows[23].event.get());
    EXPECT_TRUE(soft->pressed);
    EXPECT_FALSE(soft->activate);
    auto* keyboard = static_cast<CZuUIEventSoftKeyboard*>(rows[24].event.get());
    EXPECT_EQ(keyboard->rect, CZuUIRect(1, 2, 3, 4));
}

TEST_F(UIEvents, TextInputHoldsOneReferenceUntilDestroyed) {
    CZuPropertyString text("hello");
    // The count covers holders of the same string storage; a fresh string has itself as sole
    // holder.
    EXPECT_EQ(text.RefCount(), 1);
    {
        CZuUIEventTextInput event(0, text, nullptr);
        // The event shares the storage instead of copying the characters, which raises the count
        // from 1 to 2.
        EXPECT_EQ(text.RefCount(), 2);
        // Assigning gives the local string other contents and releases its share. The event keeps
        // the old characters and becomes their sole holder, so its count falls from 2 to 1.
        text.Assign("other");
        EXPECT_STREQ(event.text.Text(), "hello");
        EXPECT_EQ(event.text.RefCount(), 1);
    }
    CZuPropertyString kept("kept");
    { CZuUIEventTextInput event(0, kept, nullptr); }
    // The event in the inner block is already destroyed; a count of 2 here would mean its
    // destructor kept the reference.
    EXPECT_EQ(kept.RefCount(), 1);
}

TEST_F(UIEvents, BaseEventHandlerConsumesNothingAndClones) {
    // The factory returns a raw pointer that this test owns and deletes at its end. The static
    // cast relies on the name matching the type.
    auto* h = static_cast<CZuUIElementEventHandler*>(ZuClassFactoryCreateByName("CZuUIElementEventHandler"));
    ASSERT_NE(h, nullptr);
    h->SetName("watch");
    CZuUIElement owner;
    // Gives the original an owner, so that the null owner of the clone below shows it was left out
    // and not just unset.
    h->SetElement(&owner);
    CZuUIEventKey key(1, true);
    // The handler is reached through two bases with a HandleEvent each. Both paths are called,
    // since an override could cover one and leave the other with a different answer.
    IZuUIEventHandler* face = h;
    EXPECT_FALSE(face->HandleEvent(&key));
    EXPECT_FALSE(face->FilterEvent(&key));
    EXPECT_FALSE(static_cast<CZuManaged*>(h)->HandleEvent(&key));
    CZuUIElementEventHandler* copy = h->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->NameHash(), ZuStringHash("watch"));
    // A clone takes the name but belongs to no element until it is attached to one.
    EXPECT_EQ(copy->GetElement(), nullptr);
    delete copy;
    // Deleted while owner is still alive, as the handler still points to it.
    delete h;
}

}  // namespace
}  // namespace zu::test
