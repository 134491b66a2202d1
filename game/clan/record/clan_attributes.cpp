// The clan, person and tribe attributes that scene code reads and writes: the scripts'
// window on the clan model, installed in the interpreter while clans exist.
#include <cmath>

#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/scene/interp/script_attributes.h"
#include "game/scene/vars/script_vars.h"

namespace {

int16_t V(const CScriptValue& acc) { return static_cast<int16_t>(std::floor(acc.ToDouble())); }
int16_t VPlus(const CScriptValue& acc) { return V(acc) < 0 ? 0 : V(acc); }
bool B(const CScriptValue& acc) { return acc.IsTrue(); }
int16_t Limit75(int v) { return static_cast<int16_t>(v < -75 ? -75 : v > 75 ? 75 : v); }

void LoadPersonRef(const CClan& clan, int id, CScriptValue& acc) {
    const CPerson* p = clan.Person(id);
    if (!p) return;
    acc = CScriptValue(kScriptPersonTag << 16 | (id & 0xFFFF), static_cast<uint16_t>(p->sex));
    acc.SetText(p->name);
    ScriptSubjectSex = static_cast<uint16_t>(p->sex);
}

void LoadTribeRef(const CTribe* t, CScriptValue& acc) {
    if (!t) return;
    acc = CScriptValue(kScriptTribeTag << 16 | (t->id & 0xFFFF), 0);
    acc.SetText(t->name);
}

const char* Article(const std::string& name) {
    const char c = name.empty() ? 0 : name[0];
    return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U' ? "an" : "a";
}

// The king of a tribe: the player's chosen king person while variable 233 holds, else the
// generic person carrying the king's sex.
void LoadKing(const CTribe& t, CScriptValue& acc) {
    int16_t sex = 1;
    const std::string name = t.KingName(sex);
    CPlayerClan* player = ThePlayerClan();
    const int id = ScriptVars[233].IsTrue() && player ? player->kingPerson : 255;
    acc = CScriptValue(kScriptPersonTag << 16 | (id & 0xFFFF), static_cast<uint16_t>(sex));
    acc.SetText(name);
    ScriptSubjectSex = static_cast<uint16_t>(sex);
}

class ClanAttributes : public CScriptAttributes {
public:
    void LoadClan(int clan, int attribute, CScriptValue& acc) override {
        CClan* p = PlayerClan();
        if (!p || clan < 0 || clan > ClanCount()) return;
        CClan& c = clan == 0 ? *p : *ClanByIndex(clan);
        // Only relation words create the player's record for the clan.
        auto rel = [&]() -> CClanRelation& { return p->Relation(clan); };
        switch (attribute) {
        case 0: acc.AssignShort(c.TotalPopulation()); break;
        case 1: acc.AssignText(Article(c.name)); break;
        case 2: acc.AssignBool(c.HasBlessing(1, 1, 1)); break;
        case 3: acc.AssignText(c.WeaponWord()); break;
        case 4: acc.AssignShort(c.MilitaryStrength()); break;
        case 5: acc.AssignShort(Limit75(rel().attitude)); break;
        case 6: acc.AssignBool(c.BlessingState(4, 2) == 1); break;
        case 7: acc.AssignBool(c.scriptFlag); break;
        case 8: acc.AssignShort(rel().captivesTaken); break;
        case 9: acc.AssignShort(c.cows); break;
        case 10: LoadPersonRef(c, c.EnsureChief(), acc); break;
        case 11: case 12: case 13: case 14: acc.AssignShort(c.traits[attribute - 11]); break;
        case 15: acc.AssignShort(c.ChildCount()); break;
        case 16: acc.AssignShort(c.clanType); break;
        case 17: acc.AssignShort(c.crafters.healthy); break;
        case 18: acc.AssignShort(c.fields); break;
        case 19: acc.AssignShort(c.scriptCount); break;
        case 20: acc.AssignShort(c.clanFlags[2]); break;
        case 21: acc.AssignBool(c.HasBlessing(5, 3, 1)); break;
        case 22: acc.AssignBool(c.HasBlessing(5, 4, 2)); break;
        case 23: acc.AssignShort(c.farmers.healthy); break;
        case 24: acc.AssignShort(p->FavorsOwedBy(static_cast<int16_t>(clan))); break;
        case 25: acc.AssignShort(p->FavorsWeOwe(static_cast<int16_t>(clan))); break;
        case 26: acc.AssignShort(c.food); break;
        case 27: acc.AssignShort(c.FortificationRating(0)); break;
        case 29: acc.AssignShort(c.goods); break;
        case 30: acc.AssignBool(rel().alliance > 0); break;
        case 31: acc.AssignBool(rel().feud > 0); break;
        case 32: acc.AssignBool(c.crafts[5] >= 0); break;
        case 33: acc.AssignBool(rel().tradeRoute); break;
        case 34: acc.AssignShort(c.horses); break;
        case 35: acc.AssignShort(c.weaponthanes.healthy); break;
        case 37: acc.AssignShort(c.ActiveBlessingCount(8)); break;
        case 38: acc.AssignBool(c.HasBlessing(8, 3, 1)); break;
        case 39: acc.AssignBool(c.HasBlessing(8, 4, 3)); break;
        case 40: acc.AssignShort(c.hunters.healthy); break;
        case 42: acc.AssignShort(c.HalfWeaponthanes()); break;
        case 43: acc.AssignBool(rel().nearby); break;
        case 44: acc.AssignShort(c.standing); break;
        case 45: acc.AssignInt(rel().contact); break;
        case 46: if (p->lastRaidMade.clan > 0) acc = ClanReference(p->lastRaidMade.clan); break;
        case 47: if (p->lastRaidSuffered.clan > 0) acc = ClanReference(p->lastRaidSuffered.clan); break;
        case 48: LoadPersonRef(c, c.EnsureLawPerson(), acc); break;
        case 49: acc.AssignShort(rel().counter49); break;
        case 50: acc.AssignInt(static_cast<int32_t>(1u << (c.mainDeity % 32))); break;
        case 51: acc.AssignBool(c.HasBlessing(12, 1, 1)); break;
        case 52: acc.AssignShort(c.mood); break;
        case 53: acc.AssignShort(c.farmersMood); break;
        case 54: acc.AssignShort(c.weaponthanesMood); break;
        case 55: acc.AssignShort(c.AvailableFootmen(6)); break;
        case 56: acc.AssignText(c.name); break;
        case 57: acc.AssignShort(Sat16(c.NobleCount(0) + c.nobles.healthy)); break;
        case 59: acc.AssignShort(rel().favors); break;
        case 60: acc.AssignBool(c.HasBlessing(14, 2, 0)); break;
        case 61: acc.AssignBool(c.HasBlessing(15, 1, 0)); break;
        case 62: acc.AssignBool(c.HasBlessing(15, 3, 2)); break;
        case 63: acc.AssignBool(c.HasBlessing(15, 4, 3)); break;
        case 64: acc.AssignShort(c.captivesHeld); break;
        case 65: acc.AssignShort(static_cast<int16_t>(c.weaponthanes.healthy / 2)); break;
        case 66: acc.AssignShort(c.pasture); break;
        case 67: acc.AssignText(c.pluralName); break;
        case 68: acc.AssignShort(c.PeopleCount()); break;
        case 69: acc.AssignShort(c.magic); break;
        case 70: acc.AssignText(c.MissileWord()); break;
        case 71:
            if (const CPerson* first = c.Person(c.ring[0]); first && first->IsAvailableAtHome()) LoadPersonRef(c, c.ring[0], acc);
            break;
        case 72:
            if (const CTribe* t = TribeById(c.tribe); t && t->KingNamedAndOpen()) LoadKing(*t, acc);
            break;
        case 73: acc.AssignShort(c.kingFriction); break;
        case 74: acc.AssignShort(c.SickCount(true)); break;
        case 75: acc.AssignShort(rel().resentment); break;
        case 76: acc.AssignShort(c.thralls.healthy); break;
        case 77: acc.AssignBool(c.keepsThralls); break;
        case 78: acc.AssignShort(Sat16(c.crafts[2] + c.crafts[3] + c.crafts[4] + c.crafts[5] + c.crafts[6])); break;
        case 79: LoadPersonRef(c, c.BestEmissary(-2), acc); break;
        case 80: LoadTribeRef(TribeById(c.tribe), acc); break;
        case 81: acc.AssignShort(rel().tributePaid); break;
        case 82: acc.AssignShort(rel().tributeReceived[0]); break;
        case 84: acc.AssignShort(rel().tributeReceived[1]); break;
        case 83: acc.AssignShort(rel().tributeReceived[2]); break;
        case 85: acc.AssignBool(c.HasBlessing(18, 2, 0)); break;
        case 86: acc.AssignBool(c.HasBlessing(19, 2, 1)); break;
        case 87: {
            static constexpr int kTen[10][3] = {{5, 3, 1},  {5, 4, 2},  {8, 1, 0},  {8, 3, 1},  {8, 4, 3},
                                                {14, 2, 0}, {15, 1, 0}, {15, 4, 3}, {18, 2, 0}, {19, 1, 0}};
            int n = 0;
            for (const auto& b : kTen) n += c.HasBlessing(b[0], b[1], b[2]);
            acc.AssignShort(static_cast<int16_t>(n));
            break;
        }
        case 88: LoadPersonRef(c, c.EnsureWarLeader(), acc); break;
        case 89: acc.AssignBool(c.enslaved); break;
        case 90: acc.AssignShort(c.wildLand); break;
        case 91: acc.AssignShort(rel().counter91); break;
        case 92: acc.AssignShort(c.WoundedCount(true)); break;
        case 104:
            if (const CTribe* t = TribeById(c.tribe)) LoadKing(*t, acc);
            break;
        case 105:
            if (const CTribe* t = TribeById(c.tribe); t && t->kingClan >= 1 && t->kingClan <= ClanCount())
                acc = ClanReference(t->kingClan);
            break;
        case 107: acc.AssignShort(1); break;
        default: break;
        }
    }

    void StoreClan(int clan, int attribute, const CScriptValue& acc) override {
        CClan* p = PlayerClan();
        if (!p || clan < 0 || clan > ClanCount()) return;
        CClan& c = clan == 0 ? *p : *ClanByIndex(clan);
        const int16_t idx = static_cast<int16_t>(clan);
        // Only relation words create the player's record for the clan.
        auto rel = [&]() -> CClanRelation& { return p->Relation(clan); };
        const int16_t v = V(acc), vp = VPlus(acc);
        switch (attribute) {
        case 5: p->SetAttitude(idx, Limit75(v)); break;
        case 7: c.scriptFlag = B(acc); break;
        case 8: rel().captivesTaken = v; break;
        case 9: if (vp <= 32000) c.cows = vp; break;
        case 10:
            if (c.IsPlayer()) c.SetFirstSeat(vp);
            else if (vp == 0) c.RemoveFirstSeatPerson();
            // Another clan's chief is renamed by the text; a bare number names nobody.
            else if (acc.HasText())
                if (CPerson* chief = c.Person(c.EnsureChief())) chief->SetName(acc.OwnText());
            break;
        case 15: c.SetChildTotal(vp); break;
        case 17: c.SetCrafters(vp); break;
        case 18: c.fields = vp; break;
        case 19: c.scriptCount = v; break;
        case 23: c.farmers.healthy = vp; break;
        case 26: if (vp <= 32000) c.food = vp; break;
        case 29: c.SetGoods(vp); break;
        case 30: rel().alliance = B(acc); break;
        case 31: p->SetFeud(idx, B(acc)); break;
        case 32:
            c.crafts[5] = static_cast<int16_t>(v % 256);
            if (v >= 1) {
                if (c.crafts[1] > 0) --c.crafts[1];
                else --c.crafts[0];
            }
            break;
        case 33: rel().tradeRoute = B(acc); break;
        case 34: c.SetHorses(vp); break;
        case 35: c.SetWeaponthanes(vp); break;
        case 40: c.hunters.healthy = vp; break;
        case 44: c.standing = v; break;
        case 45: p->SetContact(idx, v); break;
        case 46: c.RecordRaidMade(static_cast<int16_t>(acc.ClanIndex()), -4, 0); break;
        case 47: c.RecordRaidSuffered(static_cast<int16_t>(acc.ClanIndex()), -4, 0); break;
        case 49: rel().counter49 = vp; break;
        case 52: c.mood = v; break;
        case 53: c.farmersMood = v; break;
        case 54: c.weaponthanesMood = v; break;
        case 55: {
            const int16_t footmen = c.AvailableFootmen(6);
            if (v <= footmen) c.KillAdults(static_cast<int16_t>(footmen - v), false);
            break;
        }
        case 56: c.SetName(acc.OwnText()); break;
        case 57: {
            const int n = vp - c.NobleCount(0);
            c.nobles.healthy = static_cast<int16_t>(n < 0 ? 0 : n);
            break;
        }
        case 64: c.captivesHeld = vp; break;
        case 66: c.pasture = vp; break;
        case 67: c.SetPluralName(acc.OwnText()); break;
        case 69: c.SetMagic(v); break;
        case 73: c.kingFriction = c.treasures.TreasureOwned(68) && v > 3 ? 3 : v; break;
        case 74: {
            const int16_t s = c.SickCount(true);
            if (vp > s) c.MovePeople(static_cast<int16_t>(vp - s), 0, 2);
            else c.MovePeople(static_cast<int16_t>(s - vp), 2, 0);
            c.SetWeaponthanes(c.weaponthanes.healthy);
            break;
        }
        case 75: rel().resentment = vp; break;
        case 76: c.SetThralls(vp); break;
        case 80: c.JoinTribe(v); break;
        case 81: rel().tributePaid = v; break;
        case 82: rel().tributeReceived[0] = v; break;
        case 84: rel().tributeReceived[1] = v; break;
        case 83: rel().tributeReceived[2] = v; break;
        case 89: c.enslaved = B(acc); break;
        case 90: c.SetWildLand(vp); break;
        case 91: rel().counter91 = vp; break;
        case 92: {
            const int16_t w = c.WoundedCount(true);
            if (vp > w) c.MovePeople(static_cast<int16_t>(vp - w), 0, 3);
            else c.HealWounded(static_cast<int16_t>(w - vp));
            c.SetWeaponthanes(c.weaponthanes.healthy);
            break;
        }
        case 104: c.kingPerson = vp; break;
        case 105:
            if (CTribe* t = TribeById(c.tribe)) t->ChooseKing(static_cast<int16_t>(acc.ClanIndex()));
            break;
        default: break;
        }
    }

    void LoadPerson(int person, uint16_t carriedSex, int attribute, CScriptValue& acc) override {
        CClan* c = PlayerClan();
        const CPerson* p = c ? c->Person(person) : nullptr;
        if (!p) return;
        const uint16_t sex = carriedSex ? carriedSex : static_cast<uint16_t>(p->sex);
        static constexpr int kSkillOf[8] = {1, 2, 3, 4, 5, 6, 0, 7};  // attributes 94..101; 99 is the status
        switch (attribute) {
        case 28:
            if (carriedSex) ScriptSubjectSex = carriedSex;
            acc.AssignShort(static_cast<int16_t>(sex));
            break;
        case 41: acc.AssignBool(p->absentSeasons != 0); break;
        case 56: acc.AssignText(p->name); break;
        case 74: acc.AssignBool(p->sickSeasons > 0); break;
        case 92: acc.AssignBool(p->woundedSeasons > 0); break;
        case 93: acc.AssignShort(p->age); break;
        case 99: acc.AssignShort(p->status); break;
        case 94: case 95: case 96: case 97: case 98: case 100: case 101:
            acc.AssignDouble(p->SkillRating(kSkillOf[attribute - 94]));
            break;
        case 102:
        case 103:
            ScriptSubjectSex = sex;
            acc.AssignText(sex == 1 ? (attribute == 102 ? "king" : "King") : (attribute == 102 ? "queen" : "Queen"));
            break;
        case 107: acc.AssignShort(1); break;
        default: break;
        }
    }

    void StorePerson(int person, int attribute, const CScriptValue& acc) override {
        CClan* c = PlayerClan();
        CPerson* p = c ? c->Person(person) : nullptr;
        if (!p) return;
        static constexpr int kSkillOf[8] = {1, 2, 3, 4, 5, 6, 0, 7};
        switch (attribute) {
        case 41:
            if (acc.ToDouble() < 0) {
                for (int seat = 0; seat < kRingSeats; ++seat)
                    if (!c->Person(c->ring[seat])) {
                        c->ring[seat] = static_cast<int16_t>(person);
                        p->SetRingSeat(static_cast<int16_t>(seat + 1));
                        break;
                    }
            } else {
                p->SetAbsentSeasons(static_cast<int16_t>(2 * acc.ToDouble()));
            }
            break;
        case 56:
            SetNameStamp(acc.OwnText(), 0x7FFF);
            p->SetName(acc.OwnText());
            break;
        case 93: p->age = V(acc); break;
        case 99: p->SetStatus(V(acc)); break;
        case 94: case 95: case 96: case 97: case 98: case 100: case 101:
            p->skills[kSkillOf[attribute - 94] - 1] = acc.ToDouble() < 1.0 ? 1.0 : acc.ToDouble();
            break;
        default: break;
        }
    }

    void LoadTribe(int tribe, int attribute, CScriptValue& acc) override {
        const CTribe* t = TribeById(tribe);
        if (!t) return;
        int16_t sex = 1;
        switch (attribute) {
        case 1: acc.AssignText(Article(t->name)); break;
        case 5: acc.AssignShort(t->scriptValue); break;
        case 56: acc.AssignText(t->name); break;
        case 67: LoadTribeRef(t, acc); break;
        case 102:
        case 103:
            t->KingName(sex);
            ScriptSubjectSex = static_cast<uint16_t>(sex);
            acc.AssignText(sex == 1 ? (attribute == 102 ? "king" : "King") : (attribute == 102 ? "queen" : "Queen"));
            break;
        case 104: LoadKing(*t, acc); break;
        case 105:
            if (t->kingClan >= 1 && t->kingClan <= ClanCount()) acc = ClanReference(t->kingClan);
            break;
        case 106: acc.AssignShort(static_cast<int16_t>(t->members.size())); break;
        case 107: acc.AssignShort(1); break;
        default: break;
        }
    }

    void StoreTribe(int tribe, int attribute, const CScriptValue& acc) override {
        CTribe* t = TribeById(tribe);
        if (!t) return;
        if (attribute == 5) t->scriptValue = V(acc);
        if (attribute == 105) t->ChooseKing(static_cast<int16_t>(acc.ClanIndex()));
    }

    void RestartReminder(int16_t date) override {
        if (CPlayerClan* p = ThePlayerClan()) p->lastReminder56 = date;
    }
};

ClanAttributes g_attributes;

}  // namespace

CScriptAttributes* ClanScriptAttributes() { return &g_attributes; }
