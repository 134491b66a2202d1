// What the scene flow asks of the player's clan and tells it to do: the current scene, the
// choice requests, the pending queue and the scene picks reach the clan model only through
// this. The clan model installs its link at start; until it does, every answer is 0, false
// or empty and every order is dropped.
#pragma once

#include <cstdint>
#include <string>

#include "game/scene/value/script_value.h"

namespace wymr {

struct CMissionInfo;
struct CPendingScene;

// One of the player clan's persons as the advisors' answers and the person scenes see it.
struct CAdvisor {
    int16_t id = 0;
    std::string name;
    uint32_t deityMask = 0;  // bit d: worships deity d
    uint32_t traits = 0;
    double ratings[7] = {};  // skills 1..7 with their bonuses
    int16_t age = 0;
    bool alive = false;  // death stage 0
    bool available = false;  // status 0, age above 0, not absent, sick or wounded
};

// Another clan as the calendar's Sacred Time rule sees it.
struct CClanState {
    bool active = false;
    int kind = 0;  // 0 the player, 1 ordinary, 2 special faction
    bool holdsKingship = false;
    int tribe = 0;
};

class CClanLink {
public:
    virtual ~CClanLink() = default;
    // The player clan's counts.
    virtual int Magic() const { return 0; }
    virtual int Cows() const { return 0; }
    virtual int Goods() const { return 0; }
    virtual int Horses() const { return 0; }
    virtual int Weaponthanes() const { return 0; }
    virtual int Tribe() const { return 0; }
    virtual int Standing() const { return 0; }
    virtual int WoundedAndSick() const { return 0; }
    virtual bool ShortOfHorses() const { return false; }
    virtual int ProsperityScore() const { return 0; }
    virtual int DeityLevel(int) const { return 0; }
    virtual uint32_t DeityListMask() const { return 0; }
    // Shortages and troubles, 0..6.
    virtual int ProblemCount() const { return 0; }
    // Blessings of the deity not yet learned; deity 0: over the player's deity list.
    virtual int UnknownBlessingCount(int) const { return 0; }
    // Clan 1..ClanCount of the registry.
    virtual bool ClanStateOf(int, CClanState&) const { return false; }
    // Relations to another clan; asking for an attitude creates a missing relation.
    virtual int32_t ContactWith(int) const { return 0; }
    virtual int AttitudeTo(int) { return 0; }
    virtual int FeudCount() const { return 0; }
    // Of the active, non-faction clans in contact, the one with the most warriors; 0 none.
    virtual int StrongestContactClan() const { return 0; }
    // The first available ring member with one of the traits, else the first available
    // person with one; 0 none.
    virtual int PersonWithTrait(uint32_t) const { return 0; }
    // The person in ring seat 1..7, or the person with this id.
    virtual bool RingSeat(int, CAdvisor&) const { return false; }
    virtual bool PersonById(int, CAdvisor&) const { return false; }
    // Name and sex (2 female) of person id of clan 1..; null when that clan has no such person.
    virtual const char* PersonName(int, int, uint16_t*) const { return nullptr; }
    // The seat 1..7 of the tribe's king when the player clan holds the kingship, else 0.
    virtual int KingSeat() const { return 0; }
    // "Orlanth" style: the deity's name as it stands in a sentence.
    virtual std::string DeityName(int) const { return ""; }
    // A fresh roll of the raiding party's size.
    virtual int RaidPartySize() { return 0; }

    // Orders.
    virtual void ChangeMagic(int) {}
    // The calendar's steps for every clan, in registry order.
    virtual void SeasonUpdate(int) {}
    virtual void SeasonalAction() {}
    virtual void ResetRaidsOnPlayer() {}
    virtual void PayOffering(int, int, int) {}  // cows, goods, thralls sacrificed
    virtual bool DispatchMission(int32_t, CMissionInfo&) { return false; }
    // Turns the due entry into the scene that tells how the party fared.
    virtual void MissionReturns(CPendingScene&) {}
    virtual bool SpotsRaid(int, int) { return false; }  // raiders, target
    virtual void SetRequestedObjective(int16_t) {}
    // Chooses the candidates for a job into out.
    virtual void ChooseLeaderCandidates(int, CScriptValue& out) { out.Clear(); }
    virtual void ReservePerson(int16_t) {}
};

CClanLink& ClanLink();
// Installs the link (nullptr restores the empty one).
void SetClanLink(CClanLink* link);

}  // namespace wymr
