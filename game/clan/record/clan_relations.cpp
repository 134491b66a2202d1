// The player's dealings with the other clans: the relation records, the lists the relations
// screen and the advisors show, the neighbours that follow the map, and a clan's description.
#include <algorithm>

#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/text/text_buffer.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// The range is tested first because the pointer from ClanByIndex is used without a null test.
bool ValidActive(int clan) { return clan >= 1 && clan <= ClanCount() && ClanByIndex(clan)->active; }

}  // namespace

CScriptValue ClanReference(int clan) {
    // The tag fills the upper 16 bits and the clan index the lower ones; the mask stops a negative
    // index from overwriting the tag.
    CScriptValue v(kScriptClanTag << 16 | (clan & 0xFFFF), 0);
    const CClan* c = ClanByIndex(clan);
    v.SetText(clan == 37 ? c->pluralName : c->name);
    return v;
}

// Starting a feud ends alliance and trade at once. Ending one leaves those as they are and deals
// with the captives on both sides instead.
void CClan::SetFeud(int16_t clan, int16_t value) {
    CClanRelation& r = Relation(clan);
    r.feud = value;
    if (value != 0) {
        r.alliance = 0;
        r.tradeRoute = false;
        return;
    }
    CClan* other = ClanByIndex(clan);
    const int16_t x = other->captivesHeld, y = r.captivesTaken;
    if (x <= 0 && y <= 0) return;
    // With scene 45 already waiting, the captives go home here: each side's count is added to the
    // farmers it came from, then cleared. Otherwise the scene is queued with the clan and both
    // numbers in script variables, and the counts are left alone.
    if (IsScenePending(45)) {
        r.captivesTaken = 0;
        other->farmers.healthy = Sat16(other->farmers.healthy + y);
        other->captivesHeld = 0;
        farmers.healthy = Sat16(farmers.healthy + x);
        return;
    }
    ScriptAccumulator = ClanReference(clan);
    ScriptVars[kVarScene45Clan] = ScriptAccumulator;
    ScriptVarSetInt(kVarCaptivesTaken, y);
    ScriptVarSetInt(kVarThrallsLost, x);
    QueueScene(45, -1);
}

void CClan::SetContact(int16_t clan, int32_t value) {
    Relation(clan).contact = value;
    // Any contact makes the clan active, which ValidActive requires before it appears in the
    // lists. Setting contact back to 0 does not make it inactive.
    if (value != 0) ClanByIndex(clan)->active = true;
}

// Favors are one signed number: above zero they owe us, below zero we owe them. This method and
// the next each show one side and give 0 for the other.
int16_t CClan::FavorsOwedBy(int16_t clan) {
    const int16_t f = Relation(clan).favors;
    return f > 0 ? f : 0;
}

int16_t CClan::FavorsWeOwe(int16_t clan) {
    const int16_t f = Relation(clan).favors;
    return f < 0 ? Sat16(-f) : 0;
}

int16_t CClan::TributeReceived(int16_t clan) {
    const int16_t* t = Relation(clan).tributeReceived;
    return Sat16(t[0] + t[1] + t[2]);
}

// Classes run from 0 for a feud to 4 for an alliance, and a feud outranks an alliance. In between,
// attitude 20 with one favor and resentment 3 scores 20 + 1 - 15 = 6, which is the middle class 2.
int CClan::RelationClass(const CClanRelation& r) {
    if (r.feud != 0) return 0;
    if (r.alliance != 0) return 4;
    const int s = r.attitude + r.favors - 5 * r.resentment;
    return s < -10 ? 1 : s > 10 ? 3 : 2;
}

int16_t CClan::LeastLiked(const CShortList& clans) {
    int16_t least = 0;
    int best = 10000;
    for (int16_t c : clans.Items()) {
        const CClanRelation& r = Relation(c);
        // The large steps sort clans into bands before attitude matters: feuds lowest, then
        // negative attitudes, then the others, with allies last. Attitude -5 scores -5 and
        // attitude 5 scores 1005, while a feud at attitude 40 scores -3960. On a tie the earlier
        // clan stays, and an empty list gives 0.
        int score = r.attitude + (r.attitude >= 0 ? 1000 : 0);
        if (r.feud > 0) score -= 5000;
        if (r.alliance >= 1) score += 6000;
        score -= 50 * r.resentment;
        if (score < best) best = score, least = c;
    }
    return least;
}

int16_t CClan::AllyCount() {
    int n = 0;
    for (const auto& [c, r] : relations) n += ValidActive(c) && r.alliance != 0;
    return static_cast<int16_t>(n);
}

int16_t CClan::FeudCount() {
    int n = 0;
    for (const auto& [c, r] : relations) n += ValidActive(c) && r.feud != 0;
    return static_cast<int16_t>(n);
}

// Draws from all clan numbers and repeats until one fits, so every clan that fits has the same
// chance. 0 means that none does.
int16_t CClan::RandomOtherClan(int16_t except) {
    const int player = PlayerClanIndex();
    auto fits = [&](int c) { return c != player && c != except && ValidActive(c); };
    // The draw only repeats while some clan can end it.
    bool any = false;
    for (int c = 1; c <= ClanCount() && !any; ++c) any = fits(c);
    if (!any) return 0;
    int c;
    do c = RollDie(ClanCount());
    while (!fits(c));
    return static_cast<int16_t>(c);
}

int16_t CClan::RecentRaidCount() const {
    const int since = ScriptGameDate - 22;
    auto recent = [since](const std::vector<RaidRecord>& list) {
        return static_cast<int>(std::count_if(list.begin(), list.end(), [since](const RaidRecord& r) { return r.date >= since; }));
    };
    const int made = recent(raidsMade);
    // Raids suffered count only once the clan has made one itself within the same span: none made
    // and three suffered give 0, one made and three suffered give 4.
    return static_cast<int16_t>(made == 0 ? 0 : made + recent(raidsSuffered));
}

CScriptValue CClan::RelationSet(RelationList which) {
    CScriptValue set;
    set.MakeSet();
    // Tribe mates come from the tribe's member list, not from the relation records, so a clan
    // without a record is still found. That is why this list is finished before the loop.
    if (which == RelationList::TribeMates) {
        if (const CTribe* t = TribeById(tribe))
            for (const TribeMember& m : t->members)
                if (m.clan != index && ValidActive(m.clan)) set.AddClan(m.clan);
        return set;
    }
    for (const auto& [c, r] : relations) {
        if (!ValidActive(c)) continue;
        const CClan* other = ClanByIndex(c);
        const bool faction = other->kind == kFactionClanKind;
        const bool sameTribe = tribe != 0 && other->tribe == tribe;
        bool in = false;
        switch (which) {
        // Faction clans are left out, except clan 31.
        case RelationList::Known: in = r.contact != 0 && (c == 31 || !faction); break;
        case RelationList::Allies: in = r.alliance != 0; break;
        // A tribe mate at feud with us drops out of this list, while an alliance counts by itself.
        // Clans 37 and 38 can also join through their script variables.
        case RelationList::AlliesAndTribe:
            in = r.alliance != 0 || (sameTribe && r.feud == 0) || (c == 37 && ScriptVarGetInt(kVarRidersClan37) == -1353) ||
                 (c == 38 && ScriptVarGetInt(kVarRidersClan38) == -1353);
            break;
        case RelationList::FavorsDue: in = r.favors > 0; break;
        case RelationList::FavorsOwed: in = r.favors < 0; break;
        case RelationList::Feuds: in = r.feud != 0; break;
        case RelationList::TradePartners: in = r.tradeRoute; break;
        // Needs both nearness and contact, and leaves out clans 31 and 32 even when they are near.
        case RelationList::RaidTargets: in = r.nearby && r.contact > 0 && c != 31 && c != 32; break;
        case RelationList::RaidCandidates:
            if (r.contact <= 0) break;
            // Without a tribe, only near clans and feuds are candidates. Within a tribe distance
            // no longer matters: the clan numbers decide, and a tribe mate is a candidate only
            // during a feud.
            if (tribe == 0) in = r.nearby || r.feud != 0;
            else in = (c <= 26 || c == 31 || c == 32 || c > 44) && (r.feud != 0 || !sameTribe);
            break;
        case RelationList::TribeMates: break;
        }
        if (in) set.AddClan(c);
    }
    return set;
}

// Counts from 1 in name order, the order RelationListText prints, so a row number from that list
// finds the same clan. Anything outside gives -1.
int16_t CClan::NthOfSet(const CScriptValue& set, int n) {
    const std::vector<int16_t> ids = set.ClanIdsByName();
    return n >= 1 && n <= static_cast<int>(ids.size()) ? ids[static_cast<size_t>(n - 1)] : -1;
}

void CClan::ClanListEntry(int16_t clan, bool marks) {
    CTextBuffer& b = SharedTextBuffer();
    // The line break goes before an entry, so the first one starts without it and the last leaves
    // none behind.
    if (b.Length() > 0) b.Append("\n");
    const CClan* c = ClanByIndex(clan);
    b.AppendRange(clan == 37 ? c->pluralName : c->name);
    if (!marks) return;
    const bool nearby = Relation(clan).nearby;
    if (tribe != 0 && c->tribe == tribe) b.Append(nearby ? " \xCF\x84\xC9\xB4" : " \xCF\x84");
    else if (nearby) b.Append(" \xC9\xB4");
}

// The text stays in the shared buffer, so the next use of that buffer replaces it. The count
// covers the whole set, even when some lines did not fit.
const char* CClan::RelationListText(RelationList which, int* count) {
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    const std::vector<int16_t> ids = RelationSet(which).ClanIdsByName();
    if (count) *count = static_cast<int>(ids.size());
    // A list longer than the buffer keeps the lines that fit.
    try {
        if (which == RelationList::TribeMates) {
            const CTribe* t = TribeById(tribe);
            if (!t) {
                b.Assign("-(Not in a tribe)");
                return b.Text();
            }
            b.Append("-");
            b.AppendRange(t->name);
            b.Append(" tribe");
        }
        for (int16_t c : ids) ClanListEntry(c, true);
    } catch (int) {
    }
    return b.Text();
}

// Rebuilds the player's nearness flags from the map. They are cleared first so that clans whose
// zones have moved away lose them, then set for owners of bordering zones, and last for those two
// steps off, who get nearby but not adjacent.
void CClan::RecomputeNeighbours() {
    if (!IsPlayer()) return;
    for (int c = 2; c <= ClanCount(); ++c) {
        CClanRelation& r = Relation(c);
        r.nearby = r.adjacent = false;
    }
    const CShortList around = neighbourZones(zones);
    for (int16_t zone : around.Items()) {
        const int16_t a = zoneOwner(zone);
        if (a <= 1) continue;
        CClanRelation& r = Relation(a);
        r.nearby = r.adjacent = true;
        // Sharing a border brings contact to 4, except with clan 31. The wider pass below changes
        // no contact.
        if (a != 31) r.contact = 4;
    }
    const CShortList nearby = NearbyClans();
    for (int16_t c : nearby.Items()) Relation(c).nearby = true;
}

namespace {

// The active owners, other than the clan itself, of the zones next to the listed ones;
// closed zones count only when asked.
void AddOwnersNextTo(const CShortList& zones, int self, CShortList& out, bool withClosed) {
    // A zone without a map record cannot be tested for being closed and is let through. The same
    // owner may be added several times, so the callers sort and remove duplicates.
    const CShortList around = neighbourZones(zones);
    for (int16_t zone : around.Items()) {
        const CMapZone* z = MapZone(zone);
        if (!withClosed && z && z->Has(CMapZone::kReserved)) continue;
        const int16_t a = zoneOwner(zone);
        if (a > 0 && a != self && ValidActive(a)) out.Add(a);
    }
}

}  // namespace

CShortList CClan::AdjacentClans() const {
    CShortList out;
    AddOwnersNextTo(zones, index, out, true);
    out.SortUnique();
    return out;
}

CShortList CClan::NearbyClans() const {
    CShortList out = AdjacentClans();
    CShortList around = zones;
    // The search area becomes our zones and those of every adjacent clan, so the second pass finds
    // owners two steps away.
    for (int16_t c : out.Items()) around.AppendList(ClanByIndex(c)->zones);
    // A faction's closed home two steps off makes it no neighbour.
    AddOwnersNextTo(around, index, out, false);
    out.SortUnique();
    return out;
}

CShortList CClan::WiderNeighbours() const {
    CShortList out = AdjacentClans();
    // The loop walks a copy because it appends to the original list. We are our neighbours'
    // neighbour, so our own index turns up and is removed. Unlike NearbyClans, closed zones count
    // at the second step too.
    const CShortList first = out;
    for (int16_t c : first.Items()) out.AppendList(ClanByIndex(c)->AdjacentClans());
    out.RemoveAll(index);
    out.SortUnique();
    return out;
}

// Takes one zone from the other clan and returns true when that clan has none left, including when
// it had none to begin with. Invalid clans and the clan itself give false.
bool CClan::SeizeZone(int16_t clan) {
    if (clan < 1 || clan > ClanCount() || clan == index) return false;
    CClan* other = ClanByIndex(clan);
    if (other->zones.Empty()) return true;
    const CShortList ours = neighbourZones(zones);
    CShortList next;
    for (int16_t z : other->zones.Items())
        if (ours.Contains(z)) next.Add(z);
    int16_t cx, cy;
    zonesCentre(zones, cx, cy);
    auto closest = [&](const CShortList& list) {
        // The list must not be empty: its first zone is the answer when no zone in it has a map
        // record. Squared distances are enough for finding the smallest.
        int16_t best = list[0];
        long bestD = -1;
        for (int16_t z : list.Items()) {
            const CMapZone* m = MapZone(z);
            if (!m) continue;
            const long dx = m->labelX - cx, dy = m->labelY - cy, d = dx * dx + dy * dy;
            if (bestD < 0 || d < bestD) bestD = d, best = z;
        }
        return best;
    };
    int16_t taken = -1;
    if (next.Size() == 1) {
        taken = next[0];
    } else if (next.Size() > 1) {
        // Among several bordering zones, one that shares its name with a zone of ours comes first;
        // only without such a match does distance to our centre decide.
        for (int16_t mine : zones.Items()) {
            const CMapZone* m = MapZone(mine);
            for (int16_t z : next.Items())
                if (taken < 0 && m && MapZone(z) && MapZone(z)->name == m->name) taken = z;
        }
        if (taken < 0) taken = closest(next);
    } else {
        // Nothing of theirs borders on us, so any of their zones may be taken.
        taken = closest(other->zones);
    }
    // Removed before it is added, so that the zone is never on both lists.
    other->zones.RemoveAll(taken);
    AddZone(taken);
    harvestFactor = 1.0;
    RecomputeNeighbours();
    if (!other->zones.Empty()) {
        // RecomputeNeighbours does nothing for other clans, so the player's view is updated here:
        // by marking us when the player lost the zone, or by a full rebuild when neither side is
        // the player.
        if (!IsPlayer()) {
            if (other->IsPlayer()) {
                CClanRelation& r = other->Relation(index);
                r.nearby = r.adjacent = true;
            } else if (CClan* p = PlayerClan()) {
                p->RecomputeNeighbours();
            }
        } else {
            // Marked after the rebuild, which would have cleared the flags. This keeps the robbed
            // clan a neighbour even if its remaining zones no longer border on ours.
            CClanRelation& r = Relation(clan);
            r.nearby = r.adjacent = true;
        }
    }
    return other->zones.Empty();
}

// Mode 0 gives only the present dealings, mode 1 adds name, renown, deeds and tribe, and mode 2
// adds main deity, chief and favors. The text lies in the shared buffer and lasts until its next
// use.
const char* CClan::DescribeClan(int16_t clan, int mode) {
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    const CClan* c = ClanByIndex(clan);
    const bool faction = c->kind == kFactionClanKind;
    CClanRelation& r = Relation(clan);
    // Deeds grow without bound; a description past the buffer keeps what fits.
    try {
        if (mode > 0) {
            b.AppendRange(faction ? c->pluralName : c->name);
            b.Append("\n");
        }
        // Without contact, the name is all that is told, or nothing at all in mode 0.
        if (r.contact <= 0) return b.Text();
        if (mode > 0) {
            const std::vector<std::string>& table = World().clanDescriptions;
            if (clan >= 1 && clan <= static_cast<int>(table.size())) {
                if (!faction) b.Append("They're known for ");
                b.AppendRange(table[static_cast<size_t>(clan - 1)]);
                b.Append(". ");
            }
            if (!c->deeds.empty()) {
                // Deeds are cut to the room left, so their beginning is kept even when the whole
                // would not fit.
                const size_t room = CTextBuffer::kCapacity - static_cast<size_t>(b.Length());
                b.AppendChars(std::min(room, c->deeds.size()), c->deeds.data());
                b.Append(". ");
            }
            if (mode == 2 && !faction) {
                if (c->mainDeity != kDeityKingGod) {
                    b.Append("Their main deity is ");
                    b.Append(WorldDeityName(c->mainDeity));
                    b.Append(". ");
                }
                b.Append("Their chief is ");
                const CPerson* chief = c->Person(c->ring[0]);
                if (chief) {
                    b.AppendRange(chief->name);
                    b.Append(".");
                } else {
                    b.Append("unknown.");
                }
            }
            if (const CTribe* t = TribeById(c->tribe)) {
                if (c->tribe == tribe) {
                    b.Append(" They're in our tribe, the ");
                    b.AppendRange(t->name);
                    b.Append(".");
                } else {
                    b.Append(" They're in the ");
                    b.AppendRange(t->name);
                    b.Append(" tribe.");
                }
            }
            b.Append("\r");
        }
        if (r.tributePaid > 0) b.Append("We pay them tribute. ");
        else if ((clan == 31 && ScriptVars[kVarClan31PaysTribute].IsTrue()) || TributeReceived(clan) > 0) b.Append("They pay us tribute. ");
        // At most one of these lines appears: a feud hides an alliance, and either hides the
        // favors. Tribute above is told independently of them.
        if (r.feud >= 1) b.Append("We're feuding with them.");
        else if (r.alliance > 0) b.Append("We're allied with them.");
        else if (mode == 2 && r.favors < 0) b.Append("We owe them a favor.");
        else if (mode == 2 && r.favors > 0) b.Append("They owe us a favor.");
    } catch (int) {
    }
    return b.Text();
}

}  // namespace wymr
