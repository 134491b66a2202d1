// What script values need to know of the game world: how many clans and tribes there are
// and the names of clans, tribes, the player clan's persons and treasure kinds. The clan
// model installs its registry here; until it does, the world is empty.
#pragma once

#include <cstdint>

namespace wymr {

class CScriptWorld {
public:
    virtual ~CScriptWorld() = default;
    virtual int ClanCount() const { return 0; }
    // Name of the clan with a 1-based index (only asked for 1..ClanCount).
    virtual const char* ClanName(int index) const { return ""; }
    virtual int TribeCount() const { return 0; }
    virtual const char* TribeName(int index) const { return ""; }
    // Name and sex (2 female) of the player clan's person with this id; null when no
    // person has it.
    virtual const char* PersonName(int id, uint16_t* sex) const { return nullptr; }
    virtual const char* TreasureName(int kind) const { return ""; }
};

const CScriptWorld& ScriptWorld();
// Installs the world (nullptr restores the empty one).
void SetScriptWorld(const CScriptWorld* world);

}  // namespace wymr
