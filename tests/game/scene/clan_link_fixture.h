// A player's clan for the scene flow made of plain fields, installed as the clan link for the
// life of a test; what it was told to do is recorded.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "game/scene/pending/mission_info.h"
#include "game/scene/value/clan_link.h"

namespace scene_test {

using namespace wymr;

// Queries answer from the public fields, which a test sets directly, and commands change or fill
// fields that the test reads afterwards.
class TestClanLink : public CClanLink {
public:
    TestClanLink() { SetClanLink(this); }
    // Clears the link instead of restoring an earlier one, so two of these must not overlap: the
    // first to be destroyed would leave the other uninstalled.
    ~TestClanLink() override { SetClanLink(nullptr); }

    int Magic() const override { return magic; }
    int Cows() const override { return cows; }
    int Goods() const override { return goods; }
    int Horses() const override { return horses; }
    int Weaponthanes() const override { return weaponthanes; }
    int RaidPartySize() override { return raidParty; }
    int Tribe() const override { return tribe; }
    int Standing() const override { return standing; }
    // Fixed rather than settable: deity 13 is at level 2 and the others at 0.
    int DeityLevel(int deity) const override { return deity == 13 ? 2 : 0; }
    uint32_t DeityListMask() const override { return deityList; }
    // Either 0 or 2, so a test picks between nothing and something to learn by editing the set.
    int UnknownBlessingCount(int deity) const override { return nothingToLearn.count(deity) ? 0 : 2; }
    int32_t ContactWith(int clan) const override {
        // Looked up with find because the method is const and operator[] would insert; a clan not
        // listed gives 0.
        auto it = contacts.find(clan);
        return it == contacts.end() ? 0 : it->second;
    }
    int FeudCount() const override { return feuds; }
    // Here operator[] does insert, so asking about an unlisted clan adds it with attitude 0.
    int AttitudeTo(int clan) override { return attitudes[clan]; }
    int ProsperityScore() const override { return prosperity; }
    // The trait mask is ignored; the same person answers for whichever trait is asked.
    int PersonWithTrait(uint32_t) const override { return traitPerson; }
    bool RingSeat(int seat, CAdvisor& out) const override {
        // Seats count from 1, so seat 1 reads ring[0], and a seat below 1 must not be passed. Id 0
        // marks an empty seat; out is left alone when the answer is false.
        if (seat > static_cast<int>(ring.size()) || ring[seat - 1].id == 0) return false;
        out = ring[seat - 1];
        return true;
    }
    bool PersonById(int id, CAdvisor& out) const override {
        // The comma expression copies the person into out and then returns true.
        for (const CAdvisor& p : persons)
            if (p.id == id) return out = p, true;
        return false;
    }
    // Knows people of clan 1 only. On a match sex must point to storage, and 2 is written there;
    // the returned text belongs to persons, so it lasts only while that list is unchanged.
    const char* PersonName(int clan, int id, uint16_t* sex) const override {
        if (clan != 1) return nullptr;
        for (const CAdvisor& p : persons)
            if (p.id == id) return *sex = 2, p.name.c_str();
        return nullptr;
    }
    std::string DeityName(int deity) const override { return "Deity" + std::to_string(deity); }
    bool ClanStateOf(int clan, CClanState& out) const override {
        auto it = clans.find(clan);
        if (it == clans.end()) return false;
        out = it->second;
        return true;
    }
    void ChangeMagic(int delta) override { magic += delta; }
    void SeasonalAction() override { ++seasonalActions; }
    void ResetRaidsOnPlayer() override { ++raidResets; }
    // Keeps the last payment only; an empty vector means none was made.
    void PayOffering(int c, int g, int t) override { offering = {c, g, t}; }
    bool DispatchMission(int32_t, CMissionInfo& m) override {
        // Recorded before the result is given, so a mission set to fail still shows up in the
        // list.
        dispatched.push_back(m);
        return dispatchSucceeds;
    }
    // Needs both the flag and exactly 60 raiders, which also checks the number the caller passes.
    bool SpotsRaid(int raiders, int) override { return raiders == 60 && spots; }
    void SetRequestedObjective(int16_t v) override { objective = v; }
    void ChooseLeaderCandidates(int job, CScriptValue& out) override {
        // Cleared first so the value holds just two ids: job 4 offers persons 4 and 5.
        out.Clear();
        out.AddPerson(job);
        out.AddPerson(job + 1);
    }
    void ReservePerson(int16_t id) override { reserved = id; }

    int magic = 0, cows = 0, goods = 0, horses = 0, weaponthanes = 0, tribe = 0, standing = 0, feuds = 0;
    int raidParty = 0;
    int traitPerson = 0, prosperity = 0;
    std::map<int, int> attitudes;
    uint32_t deityList = 0;
    std::map<int, int32_t> contacts;
    std::map<int, CClanState> clans;
    std::vector<CAdvisor> ring, persons;
    int seasonalActions = 0, raidResets = 0;
    std::vector<int> offering;
    std::vector<CMissionInfo> dispatched;
    bool dispatchSucceeds = true, spots = false;
    std::set<int> nothingToLearn = {6};  // deities (0: the deity list) with every blessing known
    int16_t objective = -1, reserved = 0;
};

// Makes a living, available person aged 30. The fifth rating lands at index 4, and an id of 0
// would read as an empty seat in RingSeat.
inline CAdvisor Advisor(int16_t id, const char* name, double rating5 = 0, uint32_t deities = 0, uint32_t traits = 0) {
    CAdvisor a;
    a.id = id;
    a.name = name;
    a.deityMask = deities;
    a.traits = traits;
    a.ratings[4] = rating5;
    a.age = 30;
    a.alive = a.available = true;
    return a;
}

}  // namespace scene_test
