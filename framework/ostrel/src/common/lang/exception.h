// The framework's one exception type. Its 32-bit type code is the whole identity of an
// exception: each class's code holds every bit of its base's code, so a handler for class C
// tests (code & C) == C, and every framework exception carries DException's bit.
//
// Thrown by value and caught by reference (catch (const DExceptionBase& e)); a handler that
// does not consume an exception rethrows it with "throw;".
#pragma once

#include <cstdint>

namespace qmt::lang {

inline constexpr uint32_t DException = 0x4000000;
inline constexpr uint32_t DRecordStoreException = 0x4200000;
inline constexpr uint32_t DInvalidRecordIDException = 0x4200001;
inline constexpr uint32_t DRecordStoreNotFoundException = 0x4200004;
inline constexpr uint32_t DRecordStoreNotOpenException = 0x4200008;
inline constexpr uint32_t DRuntimeException = 0x5000000;
inline constexpr uint32_t DNoSuchElementException = 0x5000040;
inline constexpr uint32_t DNullPointerException = 0x5000080;
inline constexpr uint32_t DIllegalStateException = 0x5000100;
inline constexpr uint32_t DNullWeakPointerException = 0x5000200;
inline constexpr uint32_t DUnsupportedOperationException = 0x5200000;
inline constexpr uint32_t DIllegalArgumentException = 0x5400000;
inline constexpr uint32_t DNumberFormatException = 0x5400002;
inline constexpr uint32_t DIndexOutOfBoundsException = 0x5800000;
inline constexpr uint32_t DArrayIndexOutOfBoundsException = 0x5800001;
inline constexpr uint32_t DStringIndexOutOfBoundsException = 0x5800002;
inline constexpr uint32_t DIOException = 0x6000000;
inline constexpr uint32_t DEOFException = 0x6000002;
inline constexpr uint32_t DUTFDataFormatException = 0x6000010;

class DExceptionBase {
public:
    static constexpr int kMessageUnits = 124;

    // Throw sites pass their line, file and class name; only the code is kept.
    explicit DExceptionBase(uint32_t code, int line = 0, const char* file = nullptr,
                            const char* className = nullptr) noexcept
        : code_(code), message_{} {}

    uint32_t code() const noexcept { return code_; }
    const char16_t* message() const noexcept { return message_; }
    // True when this is an exception of class `type` or of one derived from it.
    bool is(uint32_t type) const noexcept { return (code_ & type) == type; }
    bool isFramework() const noexcept { return is(DException); }

private:
    uint32_t code_;
    char16_t message_[kMessageUnits];
};

// Out-of-line raisers keep throw sites small.
[[noreturn]] void throwException(uint32_t code);
[[noreturn]] void throwNullPointerException(const char* className = nullptr,
                                            const char* file = nullptr, int line = 0);

}  // namespace qmt::lang
