// A small game world for script values: 44 clans, 3 tribes, two persons and treasures.
#pragma once

#include <string>

#include "game/scene/value/script_value.h"
#include "game/scene/value/script_world.h"

namespace scene_test {

using namespace wymr;

class TestWorld : public CScriptWorld {
public:
    int ClanCount() const override { return 44; }
    const char* ClanName(int index) const override {
        static const char* const names[] = {"Orlanth", "Ernalda", "Elmal", "Ernaldas"};
        // name_ owns the returned text, so the pointer holds only until the next ClanName call.
        // index counts from 1.
        name_ = index <= 4 ? names[index - 1] : "Clan" + std::to_string(index);
        return name_.c_str();
    }
    int TribeCount() const override { return 3; }
    const char* TribeName(int index) const override { return index == 1 ? "Colymar" : "Tribe"; }
    const char* PersonName(int id, uint16_t* sex) const override {
        // The comma operator stores the sex before the name is returned; an unknown id leaves it
        // untouched.
        if (id == 1) return *sex = 2, "Vareena";
        if (id == 2) return *sex = 1, "Harmast";
        return nullptr;
    }
    const char* TreasureName(int kind) const override { return "Bull Shield"; }

private:
    mutable std::string name_;
};

// index must stay below 65536, or it would spill into the tag.
inline CScriptValue Ref(int tag, int index) { return CScriptValue(static_cast<double>(tag << 16 | index)); }
inline CScriptValue Clan(int index) { return Ref(kScriptClanTag, index); }
inline CScriptValue Clans(std::initializer_list<int> members) {
    // Starts from the number 0: the first clan added gives its plain reference, and only a second,
    // different one makes a set.
    CScriptValue set;
    for (int m : members) set += Clan(m);
    return set;
}

// Installs the test world for the life of a test.
struct WorldScope {
    WorldScope() { SetScriptWorld(&world); }
    // Runs before the member world is destroyed, so the installed pointer does not outlive it.
    ~WorldScope() { SetScriptWorld(nullptr); }
    TestWorld world;
};

}  // namespace scene_test
