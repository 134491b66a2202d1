// The text input over the view fixture: a focusable field that records the TEXT_INPUT
// events it gets, a keyboard element that records what the text input asks of it, and the
// launcher's configuration and OS prompt played by the test.
#pragma once

#include <string>
#include <vector>

#include "engine/core/ext_stubs.h"
#include "engine/ui/text/ui_text_input.h"
#include "tests/engine/ui/view/view_fixture.h"

namespace zu::test {

class EditField : public CZuUIElement {
public:
    bool IsFocusable() const override { return true; }
    bool ContainsPoint(CZuVec2 p) const override { return CZuUIRect(0, 0, GetSize().x, GetSize().y).ContainsPoint(p); }
    // Text input events are kept as kind and text, so a change to abc reads "0 abc", an accept "1
    // abc", and a cancel starts with 2. Key and character events land in passed, which therefore
    // shows what the text input did not consume.
    bool HandleEvent(CZuEvent* e) override {
        if (e->GetId() == kZuUIEventTextInput) {
            auto* t = static_cast<CZuUIEventTextInput*>(e);
            events.push_back(std::to_string(t->kind) + " " + t->text.Text());
            // After this line the object is gone, so the code may only return. A field with this
            // flag must come from new.
            if (deleteOnComplete && t->kind == CZuUITextInput::kCompleted) delete this;
            return true;
        }
        if (e->GetId() == kZuUIEventKey || e->GetId() == kZuUIEventChar) passed.push_back(ZuUIEventName(e->GetId()));
        return CZuUIElement::HandleEvent(e);
    }
    std::vector<std::string> events, passed;
    bool deleteOnComplete = false;
};

class FakeKeyboard : public CZuUIElement, public IZuUITextInputKeyboard {
public:
    void Configure(int32_t mode, int32_t type) override { Note("configure " + std::to_string(mode) + " " + std::to_string(type)); }
    void Show(const char* text) override {
        shown = true;
        Note(std::string("show ") + text);
    }
    void Hide() override {
        shown = false;
        Note("hide");
    }
    void SetText(const char* text) override { Note(std::string("text ") + text); }
    void SetModeLabel(int32_t mode) override { Note("label " + std::to_string(mode)); }
    bool IsShown() const override { return shown; }
    // A hidden keyboard has no text box as far as this answer goes, and a null element never
    // matches, even when no box is set.
    bool IsTextBox(const CZuUIElement* e) const override { return shown && e && e == GetTextBox(); }
    CZuUIElement* GetTextBox() const override { return otherBox ? otherBox : textBox; }
    bool IsShiftActive() const override { return shift; }
    void ShowSymbols() override { Note("symbols"); }
    void Note(std::string s) { calls.push_back(std::move(s)); }

    bool shown = false, shift = false;
    EditField* textBox = nullptr;
    CZuUIElement* otherBox = nullptr;  // a text box of another class, in place of textBox
    std::vector<std::string> calls;
};

// The launcher's configuration and OS prompt as the test scripts them.
struct ScriptedLauncher {
    // The launcher entries are plain function pointers without a context argument, so the script
    // sits in one shared object that SetUp resets before each test.
    static ScriptedLauncher& Get() {
        static ScriptedLauncher s;
        return s;
    }
    bool hasMode = false;
    std::string mode;
    bool promptPresent = false;
    const char* promptAnswer = nullptr;
    std::vector<std::string> prompts;  // "title|text|flags"

    // Answers one setting and returns -1 for the rest. The caller's buffer must hold 1024 bytes;
    // longer text is cut off.
    static int ConfigGetString(const char* section, const char* key, char* value) {
        ScriptedLauncher& s = Get();
        if (!s.hasMode || std::string(section) != "UI" || std::string(key) != "TextInputEditorMode") return -1;
        std::snprintf(value, 1024, "%s", s.mode.c_str());
        return 0;
    }
    static const char* Prompt(const char* title, const char* text, uint32_t flags) {
        Get().prompts.push_back(std::string(title) + "|" + text + "|" + std::to_string(flags));
        return Get().promptAnswer;
    }
    // A result of 1 means the extension is absent. Otherwise target is a table of pointers with
    // room for at least four; its slots are nulled and then Prompt goes into slot 3. With 8-byte
    // pointers a size under 32 is refused.
    static int ExtGetHash(uint32_t, void* target, uint32_t size) {
        if (!Get().promptPresent || size < 4 * sizeof(void*)) return 1;
        auto** slots = static_cast<void**>(target);
        for (uint32_t i = 0; i < size / sizeof(void*); ++i) slots[i] = nullptr;
        slots[3] = reinterpret_cast<void*>(&Prompt);
        return 0;
    }
};

// Puts a function in place of one launcher entry until the end of the scope.
class ApiSwap {
public:
    template <typename F>
    ApiSwap(int id, F* f) : id_(id), saved_(g_api[id].function) {
        g_api[id].function = reinterpret_cast<void (*)()>(f);
    }
    // A copy would put the saved function back a second time, at the end of its own scope.
    ApiSwap(const ApiSwap&) = delete;
    ApiSwap& operator=(const ApiSwap&) = delete;
    ~ApiSwap() { g_api[id_].function = saved_; }

private:
    int id_;
    void (*saved_)();
};

class TextInputTest : public UIView {
protected:
    void SetUp() override {
        UIView::SetUp();
        // The script is cleared and the swaps are in place before the text input is built, because
        // its constructor already chooses a mode from the configuration. The mode is then fixed to
        // the soft keyboard, so tests don't depend on that choice.
        ScriptedLauncher::Get() = ScriptedLauncher{};
        config_ = new ApiSwap(kApi_k7qConfigGetString, &ScriptedLauncher::ConfigGetString);
        ext_ = new ApiSwap(kApi_k7qExtGetHash, &ScriptedLauncher::ExtGetHash);
        ExtStubsReset();
        input_ = new CZuUITextInput();
        input_->SetEditorMode(CZuUITextInput::kSoftKeyboard);
        field_ = AddField(CZuUIRect(10, 10, 100, 20));
    }
    void TearDown() override {
        // The text input goes first, while the swapped entries still answer; the base fixture goes
        // last.
        delete input_;
        delete ext_;
        delete config_;
        ExtStubsReset();
        UIView::TearDown();
    }
    EditField* AddField(CZuUIRect r) {
        auto* f = new EditField();
        view_->GetRoot()->AddChild(f);
        f->SetPos({r.x, r.y}, false);
        f->SetSize({r.w, r.h}, false);
        return f;
    }
    FakeKeyboard* AddKeyboard() {
        auto* k = new FakeKeyboard();
        view_->GetRoot()->AddChild(k);
        k->textBox = new EditField();
        k->AddChild(k->textBox);
        input_->SetKeyboard(k);
        return k;
    }
    // A key press (and release) through the controller, to the focused element.
    void Key(int32_t key, bool release = true) {
        controller_->QueueEvent(nullptr, new CZuUIEventKey(key, true));
        // Callers pass release = false when the press ends the edit: the release would then reach
        // the field and be recorded in passed.
        if (release) controller_->QueueEvent(nullptr, new CZuUIEventKey(key, false));
        controller_->Update();
    }
    void Char(uint16_t c) {
        controller_->QueueEvent(nullptr, new CZuUIEventChar(c));
        controller_->Update();
    }
    void Edit(const char* text, int32_t mode = CZuUITextInput::kSoftKeyboard) {
        input_->SetEditorMode(mode);
        // Keys go to the focused element, so the field must have the focus before anything is
        // typed.
        field_->SetFocus();
        input_->StartEdit(field_, text, 0);
    }

    ApiSwap* config_ = nullptr;
    ApiSwap* ext_ = nullptr;
    CZuUITextInput* input_ = nullptr;
    EditField* field_ = nullptr;
};

}  // namespace zu::test
