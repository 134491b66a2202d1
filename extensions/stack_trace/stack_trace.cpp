// The stack-trace extension: code addresses to "file(line) : symbol" lines, from the DWARF
// line tables of the loaded files and their symbol tables.
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <cstring>

#include "extensions/common/ext_module.h"
#include "extensions/stack_trace/debug_lib.h"

namespace k8q {
namespace {

constexpr char kVerbose[] = "STACKTRACE_VERBOSE";

Dwfl* g_dwfl = nullptr;
// This is set before the first attempt, so a failed initialisation is not tried again on later
// calls.
bool g_initialised = false;

// Texts without a conversion simply ignore the value, so one signature serves both kinds of
// message.
void Trace(const char* format, int value = 0) {
    if (!traceChannelEnabled(kVerbose, true)) return;
    setTraceChannel(kVerbose);
    tracePrintf(format, value);
}

// The files mapped into the process, read again when an address lies outside all of them
// (a library loaded after the first call).
bool Report() {
    // Both dwfl calls answer 0 on success, and anything else makes the whole report count as
    // failed.
    if (dwfl_linux_proc_report(g_dwfl, getpid()) != 0) return false;
    return dwfl_report_end(g_dwfl, nullptr, nullptr) == 0;
}

bool SymbolsInitialise() {
    static const Dwfl_Callbacks kCallbacks = {
        dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, nullptr};
    g_dwfl = dwfl_begin(&kCallbacks);
    return g_dwfl && Report();
}

// On a miss the process maps are read once more. The add form of the report keeps the modules
// already known. An address that belongs to no file costs such a rescan on every lookup.
Dwfl_Module* ModuleOf(Dwarf_Addr address) {
    if (!g_dwfl) return nullptr;
    Dwfl_Module* module = dwfl_addrmodule(g_dwfl, address);
    if (!module) {
        dwfl_report_begin_add(g_dwfl);
        if (Report()) module = dwfl_addrmodule(g_dwfl, address);
    }
    return module;
}

class Output {
public:
    // The length must be at least 1, because one byte is kept for the terminator: a length of 8
    // leaves room for 7 characters.
    Output(char* text, int32_t length) : text_(text), limit_(static_cast<size_t>(length) - 1) { text_[0] = '\0'; }
    void Add(const char* part) {
        size_t n = std::strlen(part);
        // used_ never passes limit_, so the unsigned subtraction cannot wrap. With limit 7 and 5
        // used, a part of 4 characters is cut to 2.
        if (n > limit_ - used_) n = limit_ - used_;
        std::memcpy(text_ + used_, part, n);
        used_ += n;
        text_[used_] = '\0';
    }

private:
    char* text_;
    size_t limit_;
    size_t used_ = 0;
};

// Walks the addresses up to count or to the first null one, whichever comes first. Text that does
// not fit is cut and stays terminated.
void PrintStackTrace(void* const* addresses, int32_t count, char* text, int32_t length) {
    Trace("PrintStackTrace");
    if (!addresses || count <= 0 || !text || length <= 0) {
        Trace("PrintStackTrace - wrong arguments");
        if (text && length > 0) text[0] = '\0';
        return;
    }
    Output out(text, length);
    if (!g_initialised) {
        g_initialised = true;
        // The argument is evaluated before Trace looks at its channel, so the symbols are
        // initialised even when tracing is off.
        Trace("SymInitialize %d", SymbolsInitialise() ? 1 : 0);
    }
    for (int32_t i = 0; i < count && addresses[i]; ++i) {
        const auto address = reinterpret_cast<Dwarf_Addr>(addresses[i]);
        Dwfl_Module* module = ModuleOf(address);
        Dwfl_Line* line = module ? dwfl_module_getsrc(module, address) : nullptr;
        int number = 0;
        const char* file = line ? dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr) : nullptr;
        if (file) {
            char position[32];
            std::snprintf(position, sizeof(position), "(%d) : ", number);
            out.Add(file);
            out.Add(position);
        } else {
            Trace("PrintStackTrace SymGetLineFromAddr returned error %d", dwfl_errno());
        }
        const char* symbol = module ? dwfl_module_addrname(module, address) : nullptr;
        Dl_info info{};
        // The dynamic linker is asked only when the module gave no name or no module was found.
        if (!symbol && dladdr(addresses[i], &info) && info.dli_sname) symbol = info.dli_sname;
        if (symbol) {
            out.Add(symbol);
            out.Add("\n");
        }
    }
}

int Register() {
    void* const table[] = {reinterpret_cast<void*>(&PrintStackTrace)};
    return ExtRegister("k8qStackTrace", table, 1, nullptr, nullptr);
}

}  // namespace

const ExtModule kExtModule{g_extCommonNames, kExtApiCount, &Register};

}  // namespace k8q
