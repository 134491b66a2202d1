/*
 * Checks how signals connect to slots and to other signals, how a stored reference finds its
 * delegate, and how a list of references is kept and written. The first tests connect live signals
 * directly and count the handler's calls. The later ones go through references, which hold hashes
 * of an owner and a handler; the lookup climbs from an element through its parents and then tries
 * a registry. Connecting a property joins both halves, since it resolves its references and
 * connects what it finds to a live signal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/signal/element_signal.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

class Signal : public UITest {};

struct Handler {
    std::vector<std::string> calls;
    void Click(CZuUIElement*) { calls.push_back("click"); }
    void Toggle(CZuUIElement*, bool on) { calls.push_back(on ? "on" : "off"); }
    void Pick(CZuUIElement*, int32_t a, int32_t b) { calls.push_back(std::to_string(a) + "," + std::to_string(b)); }
};

TEST_F(Signal, ConnectAcceptsOnlyTheSameSignature) {
    Handler h;
    CZuUISlot1<Handler, CZuUIElement*> click(&h, &Handler::Click, "click");
    CZuUISlot2<Handler, CZuUIElement*, bool> toggle(&h, &Handler::Toggle, "toggle");
    CZuUISlotN<Handler, CZuUIElement*, int32_t, int32_t> pick(&h, &Handler::Pick, "pick");
    CZuUISignalElementBool boolSignal(ZuStringHash("OnCheckboxChecked"));
    CZuUISignalElement elementSignal(1);
    CZuUISignalElementInt16 int16Signal(2);
    CZuUISignalElementInt32Int32 pairSignal(3);
    // Connect compares whole signatures and converts nothing: a bool slot is refused by the int16
    // signal. A signal can itself be a delegate, but not its own, so boolSignal refuses itself
    // although the signatures agree.
    struct Case {
        IDelegateQuery* signal;
        IDelegateQuery* delegate;
        bool accepted;
    } cases[] = {{&boolSignal, &click, false},   {&boolSignal, &toggle, true},  {&elementSignal, &click, true},
                 {&int16Signal, &toggle, false}, {&pairSignal, &pick, true},    {&pairSignal, &toggle, false},
                 {&boolSignal, &boolSignal, false}, {&elementSignal, &boolSignal, false}};
    for (const Case& c : cases) EXPECT_EQ(c.signal->Connect(c.delegate), c.accepted);
    // The refused click slot must leave no trace, so one call gives just "on".
    boolSignal.Invoke(nullptr, true);
    pairSignal.Invoke(nullptr, 4, 5);
    EXPECT_EQ(h.calls, (std::vector<std::string>{"on", "4,5"}));
    EXPECT_STREQ(boolSignal.GetArgTypeName(0), "class CZuUIElement*");
    EXPECT_EQ(boolSignal.GetArgTypeHash(1), ZuStringHash("bool"));
    // Argument 2 is past the end of a two-argument signal: the hash is then 0 and the name null,
    // so a caller can probe without knowing the count.
    EXPECT_EQ(boolSignal.GetArgTypeHash(2), 0u);
    EXPECT_EQ(boolSignal.GetArgTypeName(2), nullptr);
    EXPECT_EQ(boolSignal.GetHandlerNameHash(), ZuStringHash("OnCheckboxChecked"));
    EXPECT_EQ(toggle.GetTarget(), &h);
    // A slot ends a chain; it is a delegate to connect to and accepts no connections itself.
    EXPECT_FALSE(toggle.Connect(&click));
}

TEST_F(Signal, DoubleConnectCallsTwiceAndDisconnectRemovesBoth) {
    Handler h;
    CZuUISlot1<Handler, CZuUIElement*> click(&h, &Handler::Click, "click");
    CZuUISignalElement s(1);
    EXPECT_TRUE(s.Connect(&click));
    // Connect does not look for duplicates, so one Invoke calls the handler twice. Disconnect
    // removes both entries in one go, which is why the second Disconnect finds nothing and returns
    // false.
    EXPECT_TRUE(s.Connect(&click));
    s.Invoke(nullptr);
    EXPECT_EQ(h.calls.size(), 2u);
    EXPECT_TRUE(s.Disconnect(&click));
    EXPECT_FALSE(s.Disconnect(&click));
    s.Invoke(nullptr);
    EXPECT_EQ(h.calls.size(), 2u);
}

TEST_F(Signal, DisconnectingDescendsIntoNestedSignals) {
    Handler h, other;
    CZuUISlot1<Handler, CZuUIElement*> mine(&h, &Handler::Click, "click");
    CZuUISlot1<Handler, CZuUIElement*> theirs(&other, &Handler::Click, "click");
    CZuUISignalElement outer(1), inner(2);
    inner.Connect(&mine);
    inner.Connect(&theirs);
    outer.Connect(&inner);
    // Called on the outer signal, this removes the slot aimed at h from the inner one. The inner
    // signal stays connected to the outer even once it is empty, and a second call returns false
    // because no such slot is left.
    EXPECT_TRUE(outer.DisconnectTarget(&h));
    EXPECT_EQ(inner.Connections().Size(), 1u);
    EXPECT_EQ(outer.Connections().Size(), 1u);
    EXPECT_FALSE(outer.DisconnectTarget(&h));
    EXPECT_TRUE(outer.DisconnectHandler(ZuStringHash("click")));
    EXPECT_EQ(inner.Connections().Size(), 0u);
    // The inner signal itself goes by its own name.
    EXPECT_TRUE(outer.DisconnectHandler(2));
    EXPECT_EQ(outer.Connections().Size(), 0u);
}

// A handler that disconnects the next one while the signal runs.
struct Remover {
    IDelegateQuery* signal = nullptr;
    IDelegateQuery* victim = nullptr;
    int calls = 0;
    void Run(CZuUIElement*) {
        ++calls;
        // With no victim the handler just counts, as the second one does. The first removes its
        // neighbour from the list that Invoke is walking at that moment, so Invoke must notice the
        // removal before it gets there.
        if (victim) signal->Disconnect(victim);
    }
};

TEST_F(Signal, InvokeSkipsConnectionsRemovedMeanwhile) {
    Remover first, second;
    CZuUISlot1<Remover, CZuUIElement*> a(&first, &Remover::Run, "a"), b(&second, &Remover::Run, "b");
    CZuUISignalElement s(1);
    s.Connect(&a);
    s.Connect(&b);
    first.signal = &s;
    first.victim = &b;
    s.Invoke(nullptr);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
}

// An element for the lookup: name, class, parent and live signals.
struct Node {
    // It has no element base class; these methods are what the lookup is given to work with, which
    // lets a test lay out a tree by hand.
    const char* className;
    uint32_t name;
    Node* parent;
    std::vector<IDelegateQuery*> live;
    Node* GetParent() { return parent; }
    const char* GetClassName() const { return className; }
    uint32_t NameHash() const { return name; }
    IDelegateQuery* FindSignalConnection(uint32_t h) {
        for (IDelegateQuery* d : live)
            if (d->GetHandlerNameHash() == h) return d;
        return nullptr;
    }
};

TEST_F(Signal, LookupPrefersTheNearestQualifyingElementThenTheRegistry) {
    Handler h;
    CZuUISlot1<Handler, CZuUIElement*> registered(&h, &Handler::Click, "hideAdvice");
    CZuUISignalElement buttonSignal(ZuStringHash("hideAdvice"));
    CZuUISignalElement rootSignal(ZuStringHash("hideAdvice"));
    CZuUIDelegateRegistry registry;
    registry.Add("AdviceView", "advice", &registered);
    Node root{"CZuUIElement", ZuStringHash("root"), nullptr, {&rootSignal}};
    Node button{"CZuUIButton", ZuStringHash("ok"), &root, {&buttonSignal}};
    // The leaf's name is deliberately the button's class name, so the same owner text picks the
    // button by class and the leaf by name.
    Node leaf{"CZuUILabel", ZuStringHash("CZuUIButton"), &button, {}};
    struct Case {
        bool matchClass;
        const char* owner;
        IDelegateQuery* found;
    } cases[] = {
        {false, nullptr, &buttonSignal},      // any owner: the nearest ancestor's signal
        {true, "CZuUIButton", &buttonSignal}, // by class
        {false, "CZuUIButton", nullptr},      // by name: the leaf, which has no such signal
        {false, "root", &rootSignal},
        {false, "advice", &registered},
        {true, "AdviceView", &registered},
        {false, "AdviceView", nullptr},
    };
    // A named owner settles where to look: "CZuUIButton" by name stops at the leaf and yields
    // null, although the button above has the signal, and "root" passes over the button's nearer
    // one. The registry keeps class and name apart too, so "AdviceView" succeeds by class and
    // fails by name.
    for (const Case& c : cases)
        EXPECT_EQ(ZuUIFindDelegate(&leaf, ZuUISlotReference::Make(c.matchClass, c.owner, "hideAdvice"), &registry),
                  c.found)
            << (c.owner ? c.owner : "-");
    // ConnectAll connects what it finds and skips the rest.
    CZuUIElementSignal<CZuUISignalElement> property;
    property.AddSlot(false, "advice", "hideAdvice");
    property.AddSlot(false, "nobody", "hideAdvice");
    // The caller owns the new signal and deletes it below.
    IDelegateQuery* live = property.CreateSignal(ZuStringHash("OnButtonClick"));
    property.ConnectAll(&leaf, live, &registry);
    static_cast<CZuUISignalElement*>(live)->Invoke(nullptr);
    EXPECT_EQ(h.calls.size(), 1u);
    delete live;
}

TEST_F(Signal, RemoveSlotWithoutOwnerRemovesEveryOwner) {
    CZuUIElementSignal<CZuUISignalElement> s;
    s.AddSlot(true, "AdviceView", "hideAdvice");
    s.AddSlot(false, "other", "hideAdvice");
    s.AddSlot(false, nullptr, "show");
    CZuUIElementSignal<CZuUISignalElement> copy = s;
    // The stored reference matches AdviceView by class, so asking by name removes nothing. With no
    // owner given, the handler alone decides: both hideAdvice entries go, whatever their owner or
    // flag, and just "show" stays. The copy made before still has its 3, so copies do not share
    // their list.
    EXPECT_FALSE(s.RemoveSlot(false, "AdviceView", "hideAdvice"));
    EXPECT_TRUE(s.RemoveSlot(false, nullptr, "hideAdvice"));
    ASSERT_EQ(s.slots.Size(), 1u);
    EXPECT_EQ(s.slots.Get(0)->handler, ZuStringHash("show"));
    EXPECT_EQ(copy.slots.Size(), 3u);
}

TEST_F(Signal, ANullOrEmptyNameInAReferenceCountsAsNone) {
    struct Case {
        const char* owner;
        const char* handler;
        ZuUISlotReference want;
    } cases[] = {
        {nullptr, "show", {false, 0, ZuStringHash("show")}},
        {"", "show", {false, 0, ZuStringHash("show")}},
        {"AdviceView", "", {true, ZuStringHash("AdviceView"), 0}},
        {"AdviceView", nullptr, {true, ZuStringHash("AdviceView"), 0}},
    };
    for (const Case& c : cases) {
        // Make is passed true in each case, yet the flag comes back false when there is no owner
        // to match. A missing name gives hash 0.
        ZuUISlotReference r = ZuUISlotReference::Make(true, c.owner, c.handler);
        EXPECT_EQ(r.matchClass, c.want.matchClass) << (c.owner ? c.owner : "null");
        EXPECT_EQ(r.owner, c.want.owner) << (c.owner ? c.owner : "null");
        EXPECT_EQ(r.handler, c.want.handler) << (c.handler ? c.handler : "null");
    }
}

TEST_F(Signal, StoredFormIsTheReferenceList) {
    CZuProperty<CZuUIElementSignal<CZuUISignalElement>> p(ZuStringHash("OnButtonClick"), "");
    p.value.AddSlot(true, "AdviceView", "hideAdvice");
    std::string expected;
    // The layout is a count, then for each reference a byte for the class flag, the owner's hash
    // and the handler's hash. The names themselves are not stored, nor is the property's own: the
    // one read back was made with hash 0 and still compares equal in value.
    U32(expected, 1);
    expected += '\1';
    U32(expected, ZuStringHash("AdviceView"));
    U32(expected, ZuStringHash("hideAdvice"));
    EXPECT_EQ(Write(&p), expected);
    CZuProperty<CZuUIElementSignal<CZuUISignalElement>> back(0, "");
    ASSERT_TRUE(Read(&back, expected));
    EXPECT_TRUE(back.value == p.value);
    // The type test accepts the shared base as well as the exact signal kind, but not a kind with
    // other arguments.
    EXPECT_TRUE(p.IsType(ZuStringHash("CZuUIElementSignalBase")));
    EXPECT_TRUE(p.IsType(ZuStringHash("Signal_Element")));
    EXPECT_FALSE(p.IsType(ZuStringHash("Signal_Element_Bool")));
}

}  // namespace
}  // namespace zu::test
