/*
 * Turns an architecture code into a name and a family through one constant table; the results are
 * static strings that the caller must not free.
 */
#include "launcher/core/device/device_identity.h"

namespace k7q {
namespace {

struct Architecture {
    int32_t code;
    const char* name;
    const char* family;
};

// Matched by the code field, not by position, so -1 can have a row: its name is "UNKNOWN", while a
// code without a row, such as 99, gives an empty name and the family "UNKNOWN".
constexpr Architecture kArchitectures[] = {
    {0, "ARMv4T", "ARM"},          {1, "ARMv4", "UNKNOWN"},      {2, "ARMv5T", "ARM"},
    {3, "ARMv5TE", "ARM"},         {4, "ARMv5TEJ", "ARM"},       {5, "ARMv6", "ARM"},
    {6, "ARMv6K", "ARM"},          {7, "ARMv6T2", "ARM"},        {8, "ARMv6Z", "ARM"},
    {9, "X86", "X86"},             {10, "PPC", "POWERPC"},       {11, "AMD64", "X86_64"},
    {12, "ARMv7-A", "ARM"},        {13, "", "UNKNOWN"},          {14, "ARMv8-A", "ARM"},
    {15, "ARMv8-A_AARCH64", "AARCH64"}, {16, "NACLX86_64", "NACLX86_64"},
    {-1, "UNKNOWN", "UNKNOWN"},
};

const Architecture* Find(int32_t code) {
    for (const auto& a : kArchitectures)
        if (a.code == code) return &a;
    return nullptr;
}

}  // namespace

const char* ArchitectureName(int32_t code) {
    const Architecture* a = Find(code);
    return a ? a->name : "";
}

const char* ArchitectureFamily(int32_t code) {
    const Architecture* a = Find(code);
    return a ? a->family : "UNKNOWN";
}

}  // namespace k7q
