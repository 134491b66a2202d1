/*
 * Connects the scene code to the clan records. One link object answers questions about the player
 * clan, its persons and the other clans, and passes on orders such as offerings, missions and
 * season updates. It holds no state of its own: the player clan is looked up again on each call,
 * and questions about it yield 0, false or null when there is none. The install function registers
 * that object and then the built-in families, and has to run before scene code relies on either.
 */
#include "game/clan/flow/scene_flow_link.h"

#include <algorithm>

#include "game/clan/combat/raid_rules.h"
#include "game/clan/flow/battle_builtins.h"
#include "game/clan/flow/calendar_builtins.h"
#include "game/clan/flow/clan_harm_builtins.h"
#include "game/clan/flow/clan_set_builtins.h"
#include "game/clan/flow/contest_builtins.h"
#include "game/clan/flow/clan_world_builtins.h"
#include "game/clan/flow/mission_sacrifice_builtins.h"
#include "game/clan/flow/player_clan_builtins.h"
#include "game/clan/flow/deity_builtins.h"
#include "game/clan/flow/store_builtins.h"
#include "game/clan/flow/treasure_builtins.h"
#include "game/clan/flow/map_builtins.h"
#include "game/clan/flow/person_builtins.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/pending/mission_info.h"
#include "game/scene/scene/scene_choices.h"
#include "game/scene/value/clan_link.h"

namespace wymr {

namespace {

void FillAdvisor(int16_t id, const CPerson& p, CAdvisor& out) {
    out.id = id;
    out.name = p.name;
    out.deityMask = p.deityMask;
    out.traits = p.traits;
    // Skills count from 1 but ratings from 0, so skill 7 lands in ratings[6].
    for (int k = 1; k <= 7; ++k) out.ratings[k - 1] = p.SkillRating(k);
    out.age = p.age;
    out.alive = p.deathStage == 0;
    out.available = p.IsAvailableAtHome();
}

class ClanFlowLink : public CClanLink {
public:
    int Magic() const override { return Player() ? Player()->magic : 0; }
    int Cows() const override { return Player() ? Player()->cows : 0; }
    int Goods() const override { return Player() ? Player()->goods : 0; }
    int Horses() const override { return Player() ? Player()->horses : 0; }
    bool ShortOfHorses() const override { return Player() && Player()->ShortOfHorses(); }
    int Weaponthanes() const override { return Player() ? Player()->weaponthanes.Total() : 0; }
    int Tribe() const override { return Player() ? Player()->tribe : 0; }
    int Standing() const override { return Player() ? Player()->standing : 0; }
    int ProsperityScore() const override { return ThePlayerClan() ? ThePlayerClan()->ProsperityScore() : 0; }
    int ProblemCount() const override { return ThePlayerClan() ? ThePlayerClan()->TroubleCount() : 0; }
    int WoundedAndSick() const override {
        return Player() ? Player()->SickCount(true) + Player()->WoundedCount(true) : 0;
    }
    // Looks the clan up with find, so asking about a clan without a relation gives 0 and adds no
    // entry.
    int32_t ContactWith(int clan) const override {
        if (!Player()) return 0;
        auto it = Player()->relations.find(static_cast<int16_t>(clan));
        return it == Player()->relations.end() ? 0 : it->second.contact;
    }
    // Indexing the map creates a default relation for a clan that has none yet, which is why this
    // question, unlike ContactWith, is not const.
    int AttitudeTo(int clan) override {
        return Player() ? Player()->relations[static_cast<int16_t>(clan)].attitude : 0;
    }
    int FeudCount() const override {
        int n = 0;
        for (const auto& [index, relation] : Player() ? Player()->relations : kNoRelations)
            n += relation.feud != 0 && IsActive(index) ? 1 : 0;
        return n;
    }
    int StrongestContactClan() const override {
        // Starting at -1 lets a clan of strength 0 still be chosen. On a tie the clan met first in
        // the map stays.
        int best = 0, bestStrength = -1;
        for (const auto& [index, relation] : Player() ? Player()->relations : kNoRelations) {
            if (relation.contact == 0 || index < 1 || index > ClanCount()) continue;
            CClan* c = ClanByIndex(index);
            if (!c->active || c->kind == kFactionClanKind) continue;
            // A weaponthane weighs as much as five footmen: 10 weaponthanes and 30 footmen give
            // 80, which beats 5 and 50 with 75.
            const int strength = 5 * c->weaponthanes.Total() + c->AvailableFootmen(kBattleRaidOnClan);
            if (strength > bestStrength) best = index, bestStrength = strength;
        }
        return best;
    }
    // Ring members come first; the search of the clan runs only when the ring yields 0.
    int PersonWithTrait(uint32_t traits) const override {
        if (!Player()) return 0;
        const int16_t ring = Player()->RingMemberWithTrait(traits);
        return ring ? ring : Player()->PersonWithTrait(traits);
    }
    // Seats count from 1, so seat 1 reads ring[0]. A seat whose id belongs to no person gives
    // false and leaves out untouched.
    bool RingSeat(int seat, CAdvisor& out) const override {
        if (!Player() || seat < 1 || seat > kRingSeats) return false;
        return PersonById(Player()->ring[seat - 1], out);
    }
    bool PersonById(int id, CAdvisor& out) const override {
        const CPerson* p = Player() ? Player()->Person(id) : nullptr;
        if (!p) return false;
        FillAdvisor(static_cast<int16_t>(id), *p, out);
        return true;
    }
    // The result points into the person's own name string, so it must not be kept past a change to
    // that person. When null is returned, sex is not written.
    const char* PersonName(int clan, int id, uint16_t* sex) const override {
        CClan* c = ClanByIndex(clan);
        const CPerson* p = c ? c->Person(id) : nullptr;
        if (!p) return nullptr;
        *sex = static_cast<uint16_t>(p->sex);
        return p->name.c_str();
    }
    int KingSeat() const override {
        if (!Player() || !Player()->holdsKingship) return 0;
        // The test for at least 1 keeps an empty seat from matching a kingPerson of 0. A king
        // found in ring[2] is reported as seat 3.
        for (int s = 0; s < kRingSeats; ++s)
            if (Player()->ring[s] >= 1 && Player()->ring[s] == Player()->kingPerson) return s + 1;
        return 0;
    }
    std::string DeityName(int deity) const override { return WorldDeitySentenceName(deity); }
    // The range is checked before the lookup, and out keeps its old content when the answer is
    // false.
    bool ClanStateOf(int clan, CClanState& out) const override {
        if (clan < 1 || clan > ClanCount()) return false;
        const CClan* c = ClanByIndex(clan);
        out = {c->active, c->kind, c->holdsKingship, c->tribe};
        return true;
    }

    int DeityLevel(int mystery) const override {
        const CPlayerClan* p = ThePlayerClan();
        // mysteryLevel is indexed by the mystery number itself, without subtracting 1, so slot 0
        // is not read here.
        return p && mystery >= 1 && mystery <= 15 ? p->mysteryLevel[mystery] : 0;
    }
    uint32_t DeityListMask() const override { return ThePlayerClan() ? ThePlayerClan()->deityList : 0; }
    int UnknownBlessingCount(int deity) const override {
        return Player() ? Player()->UnknownBlessingCount(static_cast<int16_t>(deity)) : 0;
    }
    void SeasonUpdate(int units) override {
        // Walks by index and asks for the size on each turn, so no iterator is held across the
        // update calls. Inactive clans are not skipped here.
        for (size_t i = 0; i < Clans().size(); ++i) Clans()[i]->SeasonUpdate(static_cast<int16_t>(units));
    }
    void SeasonalAction() override {
        for (size_t i = 0; i < Clans().size(); ++i) Clans()[i]->SeasonalAction();
    }

    void ChangeMagic(int delta) override {
        if (Player()) Player()->SetMagic(static_cast<int16_t>(Player()->magic + delta));
    }
    void PayOffering(int cows, int goods, int thralls) override {
        CClan* c = Player();
        if (!c) return;
        const int left = c->cows - cows;
        // A result outside 0 to 32000 is not stored: 10 cows less 12 would be -2, so the herd
        // stays at 10. The upper bound also keeps the value within 16 bits.
        if (left >= 0 && left <= 32000) c->cows = static_cast<int16_t>(left);
        c->SetGoods(c->goods - goods);
        if (CPlayerClan* p = ThePlayerClan()) p->SacrificeThralls(static_cast<int16_t>(thralls));
    }
    int RaidPartySize() override { return Player() ? Player()->RaidPartySize() : 0; }
    void ResetRaidsOnPlayer() override { RaidsOnPlayerThisSeason() = 0; }
    bool DispatchMission(int32_t kind, CMissionInfo& info) override {
        return Player() && Player()->DispatchMission(kind, info);
    }
    void MissionReturns(CPendingScene& entry) override {
        if (Player()) Player()->MissionReturns(entry);
    }
    bool SpotsRaid(int raiders, int target) override {
        if (!Player() || target < 1 || target > ClanCount()) return false;
        // SpotsRaid needs somewhere to put the warner, but the scene only asks whether the raid
        // was spotted, so that value is dropped.
        int16_t warner = 0;
        return Player()->SpotsRaid(raiders, static_cast<int16_t>(target), warner) != 0;
    }
    void SetRequestedObjective(int16_t objective) override { battleParameter = objective; }
    // The choice leaves its candidates in a shared set, so the copy has to come after it. Without
    // a player clan the set is copied as it stands.
    void ChooseLeaderCandidates(int job, CScriptValue& out) override {
        if (Player()) Player()->ChooseLeaderFor(job);
        out = CandidateSetCopy();
    }
    void ReservePerson(int16_t id) override { ReservedPersonId() = id; }

private:
    static CClan* Player() { return PlayerClan(); }
    // The range test must come first, since an index taken from the relations map is not known to
    // name a clan.
    static bool IsActive(int index) { return index >= 1 && index <= ClanCount() && ClanByIndex(index)->active; }
    // Gives the loops over relations something empty to walk when there is no player clan. As it
    // is a named object of the same map type, the conditional refers to the player's map directly
    // and does not copy it.
    static inline const ClanRelationMap kNoRelations{};
};

// Lives at file scope because SetClanLink is given its address.
ClanFlowLink g_link;

}  // namespace

void InstallSceneFlow() {
    SetClanLink(&g_link);
    InstallChoiceBuiltins();
    InstallBattleBuiltins();
    InstallMissionSacrificeBuiltins();
    InstallClanSetBuiltins();
    InstallPlayerClanBuiltins();
    InstallContestBuiltins();
    InstallClanWorldBuiltins();
    InstallTreasureBuiltins();
    InstallDeityBuiltins();
    InstallStoreBuiltins();
    InstallPersonBuiltins();
    InstallClanHarmBuiltins();
    InstallCalendarBuiltins();
    InstallMapBuiltins();
}

}  // namespace wymr
