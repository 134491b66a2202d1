// The counsel text table is read from the data folder: the parser takes the whole table or
// leaves it as it was, and filling a line's slots never reads past its pieces:
//   build-fuzz/bin/fuzz_counsel_texts -max_total_time=60
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/clan/counsel/counsel_texts.h"

using namespace wymr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CounselTextTable table;
    std::string error;
    if (!ParseCounselTexts(text, table, error)) {
        if (!table.empty() || error.empty()) std::abort();
        return 0;
    }
    SetCounselTexts(table);
    CTextBuffer buffer;
    for (const auto& [id, words] : table) {
        try {
            ComposeCounselLine(buffer, id.c_str(), {"Ana", "1", "22"});
        } catch (int) {
            // A line longer than the shared buffer is refused by the buffer itself.
        }
    }
    return 0;
}
