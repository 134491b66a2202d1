// The one implementation of a contract that a lower SDK area declares and an upper one fills:
// the SDK's composition root installs it; until then the contract's own do-nothing body
// answers. Game fibre only.
#pragma once

namespace com::brightkeel::sdk {

template <class Contract>
class Installed {
public:
    // Null goes back to the do-nothing body.
    static void install(Contract* implementation) { current_ = implementation; }
    static Contract& installed() {
        static Contract none;
        return current_ ? *current_ : none;
    }

private:
    static inline Contract* current_ = nullptr;
};

}  // namespace com::brightkeel::sdk
