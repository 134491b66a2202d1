// A 32-bit integer kept only in masked form (bits mirrored, then XORed with one constant),
// so that a memory search for a known number does not find it. The stream form is the
// masked word.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class XInt;
using XIntPtr = lang::DPtr<XInt>;

class XInt final : public lang::DObject {
public:
    // The same for every XInt: stored words compare and copy between objects.
    static constexpr uint32_t kMask = 0x5A3C96E1u;

    explicit XInt(int32_t value = 0) : stored_(mask(value)) {}
    QMT_CLASS_NAME(XInt)

    lang::DStringPtr toString() const override;
    int32_t hashCode() const override { return static_cast<int32_t>(stored_); }

    int32_t get() const { return unmask(stored_); }
    void setFrom(const XIntPtr& other);
    void set(int32_t v) { stored_ = mask(v); }
    // Two's-complement wrap-around on the plain value.
    void add(int32_t n) { set(static_cast<int32_t>(static_cast<uint32_t>(get()) + static_cast<uint32_t>(n))); }
    void sub(int32_t n) { set(static_cast<int32_t>(static_cast<uint32_t>(get()) - static_cast<uint32_t>(n))); }
    void mul(int32_t n) { set(static_cast<int32_t>(static_cast<uint32_t>(get()) * static_cast<uint32_t>(n))); }
    // The divisor is neither 0 nor -1 with the smallest integer: callers guarantee it.
    void div(int32_t n) { set(get() / n); }
    void mod(int32_t n) { set(get() % n); }
    bool equals(const XIntPtr& other) const { return other && other->stored_ == stored_; }
    using lang::DObject::equals;

    uint32_t storedWord() const { return stored_; }
    void readFrom(const qmt::io::DDataInputStreamPtr& in);
    void writeTo(const qmt::io::DDataOutputStreamPtr& out) const;

private:
    static uint32_t reverse(uint32_t x);
    static uint32_t mask(int32_t v) { return reverse(static_cast<uint32_t>(v)) ^ kMask; }
    static int32_t unmask(uint32_t s) { return static_cast<int32_t>(reverse(s ^ kMask)); }

    uint32_t stored_;
};

}  // namespace com::brightkeel::sdk
