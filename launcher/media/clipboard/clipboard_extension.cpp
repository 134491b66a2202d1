#include "launcher/media/clipboard/clipboard_extension.h"

#include <cstring>
#include <string>

#include "api/k7q_hash.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/threads/ui_thread.h"
#include "launcher/host/clipboard/clipboard.h"

namespace k7q {
namespace {

const int32_t kId = static_cast<int32_t>(Djb2Folded("k7qClipboard"));
// As long as the desktop's clipboard is waited for while another program holds it: 102 tries
// 5 ms apart.
constexpr int kOwnerWaitMs = 505;

using OsWord = uintptr_t;

OsWord SetTextImpl(OsWord textWord, OsWord, OsWord, OsWord, OsWord, OsWord, OsWord, OsWord, OsWord, OsWord,
                   OsWord, OsWord) {
    const char* text = reinterpret_cast<const char*>(textWord);
    if (!text) return 1;
    return host::ClipboardSetText(text) ? 0 : 1;
}

// The text's length + 1 (0 for an empty clipboard, -1 when there is no text to be had); at
// most size - 1 characters and a zero go into the buffer.
OsWord GetTextImpl(OsWord bufferWord, OsWord sizeWord, OsWord, OsWord, OsWord, OsWord, OsWord, OsWord, OsWord,
                   OsWord, OsWord, OsWord) {
    char* buffer = reinterpret_cast<char*>(bufferWord);
    const int32_t size = static_cast<int32_t>(sizeWord);
    std::string text;
    switch (host::ClipboardGetText(&text, kOwnerWaitMs)) {
        case host::ClipboardRead::kEmpty: return 0;
        case host::ClipboardRead::kText: break;
        default: return static_cast<OsWord>(-1);
    }
    if (buffer && size > 0) {
        const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return text.empty() ? 0 : static_cast<OsWord>(text.size() + 1);
}

const char* ClipboardGetErrorString() { return k7qEdkErrorGetString(kId); }
int32_t ClipboardGetError() { return k7qEdkErrorGet(kId); }

int32_t ClipboardSetText(const char* text) {
    return static_cast<int32_t>(k7qEdkThreadRunOnOS(&SetTextImpl, 1, reinterpret_cast<uintptr_t>(text)));
}

int32_t ClipboardGetText(char* buffer, int32_t size) {
    return static_cast<int32_t>(k7qEdkThreadRunOnOS(&GetTextImpl, 2, reinterpret_cast<uintptr_t>(buffer),
                                                    static_cast<uintptr_t>(static_cast<uint32_t>(size))));
}

void ServeClipboard(void*) { host::ClipboardServe(); }
bool WakeClipboard(void*) { return UiThreadPostTask(&ServeClipboard, nullptr); }

int ClipboardInit() {
    host::ClipboardSetWake(&WakeClipboard, nullptr);
    return 0;
}

// Whatever we hold goes with the connection, as the desktop's clipboard would keep it only as
// long as its owner lives.
void ClipboardTerminate() {
    host::ClipboardSetWake(nullptr, nullptr);
    host::ClipboardClose();
}

const void* const kClipboardTable[] = {
    reinterpret_cast<const void*>(&ClipboardGetErrorString),
    reinterpret_cast<const void*>(&ClipboardGetError),
    reinterpret_cast<const void*>(&ClipboardSetText),
    reinterpret_cast<const void*>(&ClipboardGetText),
};
constexpr uint32_t kClipboardFlags[4] = {};

}  // namespace

BuiltinExtension ClipboardExtension() {
    return {"k7qClipboard", kClipboardTable, static_cast<uint32_t>(sizeof(kClipboardTable)), kClipboardFlags,
            &ClipboardInit, &ClipboardTerminate, 0};
}

}  // namespace k7q
