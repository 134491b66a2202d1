// Property lists come from the data folder: any XML gives a tree or none, and walking the
// tree stays inside it:
//   build-fuzz/bin/fuzz_plist -max_total_time=60
#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>

#include "game/shell/text/plist.h"

using namespace wymr;

namespace {

size_t CountPlistElements(const CSimpleElement* e) {
    if (const CDict* d = asDict(e)) {
        size_t n = 1;
        for (const auto& [key, value] : d->entries()) n += CountPlistElements(value);
        return n;
    }
    if (const CArray* a = asArray(e)) {
        size_t n = 1;
        for (int32_t i = 0; i < a->count(); ++i) n += CountPlistElements(a->at(i));
        if (a->at(a->count())) std::abort();
        return n;
    }
    return e ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pugi::xml_document xml;
    if (!xml.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto)) return 0;
    CSimpleElement* root = createPlistRoot(xml);
    CountPlistElements(root);
    delete root;
    return 0;
}
