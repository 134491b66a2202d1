// Framework tests run over a module table whose memory functions are the C heap's, bound
// once for the whole program (the framework's pools live as long as the process).
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::test {

// The code of the framework exception that f raises, or 0 when it raises none.
inline uint32_t raisedCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const lang::DExceptionBase& e) {
        return e.code();
    }
    return 0;
}

// An object that counts its destructions.
class Probe : public lang::DObject {
public:
    explicit Probe(int* destroyed = nullptr) : destroyed_(destroyed) {}
    ~Probe() override {
        if (destroyed_) ++*destroyed_;
    }

private:
    int* destroyed_;
};

}  // namespace qmt::test
