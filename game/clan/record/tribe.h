// Tribes: clans banded together under a king drawn from one member clan. All tribes live in
// one registry in creation order; a tribe's 1-based place there is its id, which the member
// clans keep in their tribe field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/clan/record/short_list.h"

namespace wymr {

struct TribeMember {
    int16_t clan = 0;
    int16_t date = 0;  // when the clan joined or left
};

class CTribe {
public:
    // The name from the tribe-name table, a number not given yet; once the table is used up
    // the tribe is called by its id instead of drawing for ever.
    CTribe();
    explicit CTribe(const std::string& name);

    bool AddClan(int16_t clan);
    bool RemoveClan(int16_t clan);
    int16_t RandomMemberOtherThan(int16_t clan) const;
    void ChooseKing(int16_t candidate);
    std::string KingName(int16_t& sex) const;
    // The sex that KingName gives, 1 when it names none.
    int16_t KingSex() const;
    CShortList TribeZones() const;
    bool KingNamedAndOpen() const;
    bool HasMember(int16_t clan) const;
    const char* TribeDescription() const;

    int16_t kingSince = 0;
    bool kingNamed = true;
    std::string name;
    int16_t kingClan = 0;
    int16_t scriptValue = 0;
    std::vector<TribeMember> members;
    std::vector<TribeMember> formerMembers;
    int16_t id = 0;

private:
    void Register();
};

const std::vector<CTribe*>& Tribes();
// The tribe with that id, null for any other.
CTribe* TribeById(int id);
CTribe* PlayerTribe();
int16_t PlayerTribeIndex();
CShortList& UsedTribeNames();
void ClearTribes();

// The n-th tribe (from 1) by name among those of two or more members, -1 past the end; their
// names in name order, one per line.
int16_t NthTribe(int n);
const char* AllTribesText();
// Founds one tribe among the free clans; its id, or 0 when none could be formed.
int16_t FormTribes();

// The tribes section of the save file. The loader refuses counts past what the file format
// and the clan registry can hold with 'frmt'.
void SaveTribes();
void LoadTribes();

}  // namespace wymr
