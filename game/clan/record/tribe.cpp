/*
 * Maintains the registry of tribes and the membership, kingship and naming that hang on it. A
 * tribe registers itself when constructed, and AddClan and RemoveClan keep its member list in step
 * with each clan's tribe field, calling ChooseKing when the first member joins or a reigning king
 * leaves. FormTribes founds tribes from free clans, and JoinTribe moves a clan between them. Ids
 * are positions in the registry, so tribes are never removed singly, only all together by
 * ClearTribes. Saving writes tribes in that order and loading rebuilds the ids from it.
 */
#include "game/clan/record/tribe.h"

#include <algorithm>

#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/save/save_file.h"
#include "game/scene/text/text_buffer.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// Owns the tribes through raw pointers that ClearTribes deletes. usedNames holds positions in the
// tribe-name table, not tribe ids.
struct TribeRegistry {
    std::vector<CTribe*> tribes;
    CTribe* playerTribe = nullptr;
    int16_t playerTribeIndex = 0;
    CShortList usedNames;
};

TribeRegistry g_tribes;
constexpr int kTribeNames = 10;
// Tribe references and sets of them hold up to 127 tribes; a clan is in one tribe at a time.
constexpr int kMaxTribes = 127;

bool ValidClan(int clan) { return clan >= 1 && clan <= ClanCount(); }

// Packs the tag into the upper 16 bits and the id into the lower 16; the mask stops a negative id
// from overwriting the tag. The name travels along as the value's text.
CScriptValue TribeReference(const CTribe& t) {
    CScriptValue v(kScriptTribeTag << 16 | (t.id & 0xFFFF), 0);
    v.SetText(t.name);
    return v;
}

}  // namespace

const std::vector<CTribe*>& Tribes() { return g_tribes.tribes; }
// Id 3 is tribes[2]. Id 0, which a clan without a tribe carries, gives null; JoinTribe relies on
// this.
CTribe* TribeById(int id) {
    return id >= 1 && id <= static_cast<int>(g_tribes.tribes.size()) ? g_tribes.tribes[static_cast<size_t>(id - 1)]
                                                                      : nullptr;
}
CTribe* PlayerTribe() { return g_tribes.playerTribe; }
int16_t PlayerTribeIndex() { return g_tribes.playerTribeIndex; }
CShortList& UsedTribeNames() { return g_tribes.usedNames; }

// Every CTribe pointer held elsewhere is invalid afterwards. The clans' own tribe fields are not
// reset here.
void ClearTribes() {
    for (CTribe* t : g_tribes.tribes) delete t;
    g_tribes.tribes.clear();
    g_tribes.playerTribe = nullptr;
    g_tribes.playerTribeIndex = 0;
    g_tribes.usedNames.Clear();
}

CTribe::CTribe() {
    const std::vector<std::string>& names = World().tribeNames;
    CShortList& used = g_tribes.usedNames;
    // This first roll is made even if all names are taken, since its result is then the shared
    // name.
    int16_t k = static_cast<int16_t>(RollDie(kTribeNames) - 1);
    // Ten names serve ten tribes; the eleventh and later ones share a drawn name instead
    // of drawing for ever.
    bool free = false;
    for (int16_t i = 0; i < kTribeNames && !free; ++i) free = !used.Contains(i);
    if (free) {
        while (used.Contains(k)) k = static_cast<int16_t>(RollDie(kTribeNames) - 1);
        used.Add(k);
    }
    // A table with fewer than ten names can leave the tribe's name empty.
    if (static_cast<size_t>(k) < names.size()) name = names[static_cast<size_t>(k)];
    Register();
}

CTribe::CTribe(const std::string& text) : name(text) { Register(); }

void CTribe::Register() {
    g_tribes.tribes.push_back(this);
    // Taken after the push, so the first tribe gets id 1 and 0 stays free to mean no tribe.
    id = static_cast<int16_t>(g_tribes.tribes.size());
}

bool CTribe::HasMember(int16_t clan) const {
    return std::any_of(members.begin(), members.end(), [clan](const TribeMember& m) { return m.clan == clan; });
}

// Refuses a clan that is already in a tribe, so a move must go through RemoveClan first. The clan
// is added to members before ChooseKing runs, because ChooseKing accepts only a candidate that is
// a member. The first clan to join thus becomes king.
bool CTribe::AddClan(int16_t clan) {
    if (!ValidClan(clan)) return false;
    CClan* c = ClanByIndex(clan);
    if (c->tribe != 0) return false;
    c->tribe = id;
    members.push_back({clan, ScriptGameDate});
    if (members.size() == 1) ChooseKing(clan);
    if (c->IsPlayer()) {
        g_tribes.playerTribe = this;
        g_tribes.playerTribeIndex = id;
        ScriptVars[kVarPlayerTribe] = TribeReference(*this);
    }
    return true;
}

bool CTribe::RemoveClan(int16_t clan) {
    if (clan > ClanCount()) return false;
    auto it = std::find_if(members.begin(), members.end(), [clan](const TribeMember& m) { return m.clan == clan; });
    if (it == members.end()) return false;
    // Removed before a successor is chosen, so the leaving clan cannot be drawn again.
    members.erase(it);
    formerMembers.push_back({clan, ScriptGameDate});
    CClan* c = ClanByIndex(clan);
    if (c->tribe == id) {
        c->tribe = 0;
        // ChooseKing(0) names no valid candidate and so forces a draw; it also strips the leaving
        // king, still recorded in kingClan. When nobody remains or the clan was not king, the
        // kingship is simply cleared.
        if (!members.empty() && c->holdsKingship) ChooseKing(0);
        else c->SetKingship(false);
    }
    return true;
}

// Gives 0 for an empty tribe, and the sole member even if it is the clan to avoid. Otherwise it
// rolls until another clan comes up.
int16_t CTribe::RandomMemberOtherThan(int16_t clan) const {
    if (members.empty()) return 0;
    if (members.size() == 1) return members[0].clan;
    // A loaded tribe may list one clan twice; without another member the first one serves.
    if (!std::any_of(members.begin(), members.end(), [clan](const TribeMember& m) { return m.clan != clan; }))
        return members[0].clan;
    int16_t k;
    do k = members[static_cast<size_t>(RollDie(static_cast<int>(members.size())) - 1)].clan;
    while (k == clan);
    return k;
}

// A valid member as candidate is crowned directly and kingNamed stays true. Otherwise a king is
// drawn, avoiding the previous one where possible, and kingNamed becomes false. With three or more
// members the player's clan is passed over too: from clans 1 (player), 5 and 9 with 5 as old king,
// only 9 can win. With just 1 and 5, the player's clan gets it.
void CTribe::ChooseKing(int16_t candidate) {
    kingNamed = true;
    CClan* player = PlayerClan();
    if (player) player->kingFriction = 0;
    // The old king steps down first, so crowning the same clan again does not end with its
    // kingship cleared.
    if (ValidClan(kingClan)) ClanByIndex(kingClan)->SetKingship(false);
    int16_t k = candidate;
    if (!ValidClan(candidate) || !HasMember(candidate)) {
        if (members.empty()) return;
        k = RandomMemberOtherThan(kingClan);
        const int16_t p = PlayerClanIndex();
        // Makes sure some member is neither the player nor the old king; without one the redraw
        // loop below would never end.
        const bool another = std::any_of(members.begin(), members.end(),
                                         [&](const TribeMember& m) { return m.clan != p && m.clan != kingClan; });
        if (members.size() >= 3 && another)
            while (k == p) k = RandomMemberOtherThan(kingClan);
        kingNamed = false;
    }
    if (!ValidClan(k)) return;
    kingClan = k;
    kingSince = ScriptGameDate;
    CClan* king = ClanByIndex(k);
    king->SetKingship(true);
    const int32_t friction = ScriptVarGetInt(kVarDifficulty);
    // Only a foreign king causes friction. Difficulty 3 gives 0 to 2; at 1 or below it stays at
    // the 0 set above.
    if (!king->IsPlayer() && friction > 1 && player) player->kingFriction = static_cast<int16_t>(RollDie(friction) - 1);
}

std::string CTribe::KingName(int16_t& sex) const {
    // kingClan keeps its value after a kingship is lost, so the clan must also confirm that it
    // still holds it.
    if (ValidClan(kingClan) && ClanByIndex(kingClan)->holdsKingship) {
        std::string text;
        ClanByIndex(kingClan)->KingName(text, sex);
        return text;
    }
    sex = 1;
    return "(invalid king)";
}

int16_t CTribe::KingSex() const {
    int16_t sex = 1;
    KingName(sex);
    return sex;
}

CShortList CTribe::TribeZones() const {
    CShortList out;
    for (const TribeMember& m : members)
        if (ValidClan(m.clan)) out.AppendList(ClanByIndex(m.clan)->zones);
    // Members may list the same zone, so the joined list is sorted and reduced to one entry each.
    out.SortUnique();
    return out;
}

bool CTribe::KingNamedAndOpen() const {
    // The variable must equal 0 and carry no text; either a number or a text in it counts as
    // closed.
    const CScriptValue& v = ScriptVars[kVarNamedKingClosed];
    return kingNamed && v.EqualsInt(0) && !v.HasText();
}

const char* CTribe::TribeDescription() const {
    // One buffer serves all tribes, so the returned text lasts only until the next call.
    static CTextBuffer buffer;
    buffer.Clear();
    try {
        buffer.Append("Clans: ");
        const size_t n = members.size();
        for (size_t i = 0; i < n; ++i) {
            // Two clans read "A and B", three read "A, B, and C".
            if (i > 0) buffer.Append(i + 1 < n ? ", " : n == 2 ? " and " : ", and ");
            buffer.AppendRange(ClanByIndex(members[i].clan)->name);
        }
        buffer.Append(".\n");
        int16_t sex = 1;
        const std::string king = KingName(sex);
        buffer.Append(sex == 2 ? "Queen: " : "King: ");
        buffer.AppendRange(king);
        buffer.Append(" of the ");
        buffer.AppendRange(ClanByIndex(kingClan)->name);
        buffer.Append(".");
        // Partnership is tested first, so a tribe that is both partner and ally is described only
        // as a partner.
        const CScriptValue& partners = ScriptVars[kVarTownPartnersText];
        if (partners.HasText() && !partners.IsSet() &&
            (ScriptVars[kVarTownPartnerTribe1].TribeIndex() == id || ScriptVars[kVarTownPartnerTribe2].TribeIndex() == id))
            buffer.Append(" Partners in town-building.");
        else if (ScriptVars[kVarAlliedTribe].TribeIndex() == id)
            buffer.Append(" We are allied.");
    } catch (int) {
    }
    return buffer.Text();
}

namespace {

CScriptValue NamedTribes() {
    CScriptValue set;
    set.MakeSet();
    for (const CTribe* t : g_tribes.tribes)
        if (t->members.size() >= 2) set.AddMember(kScriptTribeTag << 16 | (t->id & 0xFFFF));
    return set;
}

}  // namespace

// The set is rebuilt on each call, so the same n can mean another tribe after a membership change.
int16_t NthTribe(int n) {
    const std::vector<int16_t> ids = NamedTribes().TribeIdsByName();
    return n >= 1 && n <= static_cast<int>(ids.size()) ? ids[static_cast<size_t>(n - 1)] : -1;
}

// Returns the shared buffer, which its next user overwrites. An int thrown while appending ends
// the list early, and the text gathered so far is still returned.
const char* AllTribesText() {
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    try {
        for (int16_t id : NamedTribes().TribeIdsByName()) {
            if (b.Length() > 0) b.Append("\n");
            b.AppendRange(TribeById(id)->name);
        }
    } catch (int) {
    }
    return b.Text();
}

// Leaving comes before joining because AddClan refuses a clan whose tribe field is not 0. A t
// below 1 only leaves.
void CClan::JoinTribe(int16_t t) {
    if (t == tribe) return;
    if (CTribe* old = TribeById(tribe)) {
        old->RemoveClan(index);
    } else if (!IsPlayer()) {
        // A non-player clan coming from no tribe gains one shrine, to the first deity listed that
        // it has no holy place for. The order is 8, 18, 17, 9 with a healing holy place and 8, 18,
        // 4 without; if it has them all, nothing is built.
        std::vector<int> order = {8, 18};
        if (HasHolyPlace(DeityBit(kDeityHealing))) order.insert(order.end(), {17, 9});
        else order.push_back(4);
        for (int d : order)
            if (!HasHolyPlace(DeityBit(d))) {
                BuildShrine(DeityBit(d));
                break;
            }
    }
    if (t < 1) {
        if (IsPlayer()) DropPendingScene(991);
        return;
    }
    if (CTribe* nt = TribeById(t)) nt->AddClan(index);
}

int16_t FormTribes() {
    auto eligible = [](int c) { return c >= 1 && c <= ClanCount() && c != 31 && c != 32 && ClanByIndex(c)->IsFreeClan(); };
    // Each pass loosens the demands on a founder. Passes 0 and 1 look at adjacent clans, 2 and 3
    // at wider neighbours, and all four need at least three eligible ones; 0 and 2 also want a
    // neighbour already in a tribe. Pass 4 takes any eligible clan, provided there are at least
    // three.
    for (int pass = 0; pass <= 4; ++pass) {
        CShortList seeds;
        for (int i = 1; i <= ClanCount(); ++i) {
            if (!eligible(i)) continue;
            if (pass < 4) {
                const CClan* c = ClanByIndex(i);
                const CShortList around = pass < 2 ? c->AdjacentClans() : c->WiderNeighbours();
                int free = 0;
                bool anyInTribe = false;
                for (int16_t n : around.Items()) {
                    free += eligible(n);
                    anyInTribe = anyInTribe || ClanByIndex(n)->tribe != 0;
                }
                if (free < 3 || (pass % 2 == 0 && !anyInTribe)) continue;
            }
            seeds.Add(static_cast<int16_t>(i));
        }
        if (seeds.Empty() || (pass == 4 && seeds.Size() < 3)) continue;
        seeds.SortUnique();
        const int16_t founder = seeds[RollDie(seeds.Size()) - 1];
        // Aims for four or five clans, founder included.
        const int size = RollDie(2) + 3;
        CTribe* t = new CTribe();
        t->AddClan(founder);
        int k = 1;
        const CClan* f = ClanByIndex(founder);
        // Nearest clans are asked first. A clan in both lists is not counted twice, since AddClan
        // refuses it the second time.
        for (const CShortList& around : {f->AdjacentClans(), f->WiderNeighbours()})
            for (int16_t n : around.Items())
                if (k < size && eligible(n) && t->AddClan(n)) ++k;
        // Tops the tribe up towards three with eligible clans from anywhere.
        if (k < 3) {
            CShortList all;
            for (int i = 1; i <= ClanCount(); ++i)
                if (eligible(i)) all.Add(static_cast<int16_t>(i));
            for (int left = 3 - k; left > 0 && !all.Empty(); --left) {
                const int at = RollDie(all.Size()) - 1;
                t->AddClan(all[at]);
                // The last entry replaces the one drawn, so no clan is drawn twice and the list
                // shrinks each round.
                all[at] = all.Last();
                all.RemoveLast();
            }
        }
        return t->id;
    }
    return 0;
}

// Ids are not written; a tribe's place in the sequence stands for its id. Former members follow
// the current ones in the same form.
void SaveTribes() {
    SaveFileWriteShort(static_cast<int16_t>(g_tribes.tribes.size()));
    for (const CTribe* t : g_tribes.tribes) {
        SaveFileWriteShort(t->kingSince);
        SaveFileWriteBool(t->kingNamed);
        SaveFileWriteString(t->name);
        SaveFileWriteShort(t->kingClan);
        SaveFileWriteShort(t->scriptValue);
        for (const std::vector<TribeMember>* list : {&t->members, &t->formerMembers}) {
            SaveFileWriteShort(static_cast<int16_t>(list->size()));
            for (const TribeMember& m : *list) SaveFileWriteShort(m.clan), SaveFileWriteShort(m.date);
        }
    }
    SaveFileWriteShort(g_tribes.playerTribeIndex);
}

void LoadTribes() {
    ClearTribes();
    const int n = static_cast<uint16_t>(SaveFileReadShort());
    if (n > kMaxTribes) throw SaveCode("frmt");
    for (int i = 0; i < n; ++i) {
        // The constructor registers the tribe, which gives it the id it had when saved. The name
        // it draws is replaced by the saved one.
        CTribe* t = new CTribe();
        t->kingSince = SaveFileReadShort();
        t->kingNamed = SaveFileReadBool();
        t->name = SaveFileReadString();
        t->kingClan = SaveFileReadShort();
        t->scriptValue = SaveFileReadShort();
        for (std::vector<TribeMember>* list : {&t->members, &t->formerMembers}) {
            const int count = static_cast<uint16_t>(SaveFileReadShort());
            // Each entry takes 4 bytes, a clan and a date of 2 each. This comes before the resize
            // so that the count is checked before memory is taken for it.
            SaveFileRequire(static_cast<size_t>(count), 4);
            list->resize(static_cast<size_t>(count));
            for (TribeMember& m : *list) m.clan = SaveFileReadShort(), m.date = SaveFileReadShort();
        }
    }
    const int16_t player = SaveFileReadShort();
    // 0 is allowed and means that the player has no tribe; TribeById then gives null.
    if (player < 0 || player > n) throw SaveCode("frmt");
    g_tribes.playerTribeIndex = player;
    g_tribes.playerTribe = TribeById(player);
}

}  // namespace wymr
