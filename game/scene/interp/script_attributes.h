// The clan, person and tribe attributes that scene code reads and writes belong to the clan
// model, which installs its tables here. The interpreter decides which kind of object an
// attribute word addresses and answers what needs no clan record itself (set counts,
// treasure names, the generic person and the subject's sex); everything else goes here.
#pragma once

#include <cstdint>

#include "game/scene/value/script_value.h"

namespace wymr {

class CScriptAttributes {
public:
    virtual ~CScriptAttributes() = default;
    // clan: 1..clan count, or 0 for the player clan. Loads get the accumulator cleared;
    // leaving it so means "nothing loaded".
    virtual void LoadClan(int clan, int attribute, CScriptValue& acc) {}
    virtual void StoreClan(int clan, int attribute, const CScriptValue& acc) {}
    // person: the player clan's person id; carriedSex: the sex the reference carries (0 none).
    virtual void LoadPerson(int person, uint16_t carriedSex, int attribute, CScriptValue& acc) {}
    virtual void StorePerson(int person, int attribute, const CScriptValue& acc) {}
    virtual void LoadTribe(int tribe, int attribute, CScriptValue& acc) {}
    virtual void StoreTribe(int tribe, int attribute, const CScriptValue& acc) {}
    // Queuing scene 757 restarts the player clan's reminder timer from this date.
    virtual void RestartReminder(int16_t date) {}
};

CScriptAttributes& ScriptAttributes();
// Installs the tables (nullptr restores the empty ones).
void SetScriptAttributes(CScriptAttributes* attributes);

}  // namespace wymr
