// The clans section of the save file and the clan record inside it.
#include "game/clan/record/clan.h"
#include "game/scene/save/save_file.h"

namespace wymr {

namespace {

// Writes the clans out as one stream of bare values and reads them back, so the reading calls must
// follow the writing calls in order and width. SaveAllClans puts the clan count, the records and
// then the name and person bookkeeping. LoadAllClans clears the clans, makes new ones and lets
// each fill itself through CClan::Load. The version passed to LoadAllClans is kept in this shared
// variable, set before the first record is read, because a record's layout depends on it. A bad
// count or a record out of place throws "frmt" after the earlier clans have been cleared.
int16_t g_loadVersion = 2;

using save_fields::Get;
using save_fields::Put;

void PutGroup(const CPopulationGroup& g) {
    for (int16_t v : {g.healthy, g.reserve, g.sick, g.wounded}) Put(v);
}
void GetGroup(CPopulationGroup& g) {
    // The list holds addresses so that the loop can fill the fields in place; its order has to
    // match the one in PutGroup.
    for (int16_t* v : {&g.healthy, &g.reserve, &g.sick, &g.wounded}) *v = Get();
}

void PutRaid(const RaidRecord& r) {
    // The comma operator works left to right, so the four values go out in the order GetRaid takes
    // them in.
    Put(r.clan), Put(static_cast<int16_t>(r.kind)), Put(r.date), Put(static_cast<int16_t>(r.result));
}
void GetRaid(RaidRecord& r) {
    r.clan = Get();
    r.kind = Get();
    r.date = Get();
    r.result = Get();
}

void PutRaids(const std::vector<RaidRecord>& raids) {
    Put(static_cast<int16_t>(raids.size()));
    for (const RaidRecord& r : raids) PutRaid(r);
}
void GetRaids(std::vector<RaidRecord>& raids) {
    // The count passes through a signed short and the cast undoes the sign: 40000 raids are
    // written as -25536 and read back as 40000. The largest count that fits is 65535.
    raids.assign(static_cast<uint16_t>(Get()), RaidRecord());
    for (RaidRecord& r : raids) GetRaid(r);
}

// The length comes from the array's type and is not written, so resizing such an array in the
// class changes the file layout.
template <size_t N>
void PutShorts(const int16_t (&a)[N]) {
    for (int16_t v : a) Put(v);
}
template <size_t N>
void GetShorts(int16_t (&a)[N]) {
    for (int16_t& v : a) v = Get();
}

}  // namespace

int16_t ClanLoadVersion() { return g_loadVersion; }

// The order of these calls is the file format. A field added, moved or widened here needs the same
// change at the same place in Load, or the values after it land in the wrong fields.
void CClan::Save() const {
    SaveFileWriteBool(active);
    Put(swordTradition);
    SaveFileWriteBool(scriptFlag);
    Put(cows);
    PutShorts(traits);
    PutShorts(children);
    Put(kind), Put(index), Put(clanType);
    PutGroup(crafters);
    Put(fields), Put(scriptCount);
    SaveFileWriteString(deeds);
    PutGroup(farmers);
    Put(food), Put(static_cast<int16_t>(fortifications)), Put(goods);
    SaveFileWriteInt(static_cast<int32_t>(greatTempleMask));
    Put(harvestWork), Put(reserved1), Put(horses);
    PutGroup(weaponthanes);
    PutGroup(hunters);
    PutShorts(reserved2);
    Put(kingPerson), Put(standing), Put(cropBlight);
    SaveFileWriteDouble(harvestFactor);
    Put(reserved3);
    PutRaid(lastRaidMade);
    PutRaid(lastRaidSuffered);
    Put(lawPerson);
    SaveClanPersons(*this);
    Put(harvestBoost);
    // The byte count follows the declared size of the array, here and in the matching read.
    SaveFileWriteBytes(clanFlags, sizeof(clanFlags));
    Put(mainDeity), Put(mood), Put(farmersMood), Put(weaponthanesMood);
    SaveFileWriteString(name);
    PutGroup(nobles);
    Put(captivesHeld), Put(pasture), Put(sowing), Put(manure);
    SaveFileWriteBool(enslaved);
    SaveFileWriteString(pluralName);
    Put(magic);
    PutShorts(crafts);
    SaveFileWriteInt(static_cast<int32_t>(otherHolyPlaceMask));
    PutRaids(raidsMade);
    PutRaids(raidsSuffered);
    Put(raidStreak);
    SaveClanRelations(relations);
    PutShorts(ring);
    SaveFileWriteBool(holdsKingship);
    Put(kingFriction);
    SaveFileWriteBytes(blessingCountdown, sizeof(blessingCountdown));
    SaveFileWriteBytes(blessingKnowledge, sizeof(blessingKnowledge));
    SaveFileWriteBytes(recentSacrifice, sizeof(recentSacrifice));
    SaveFileWriteInt(static_cast<int32_t>(shrineMask));
    Put(reserved6);
    SaveFileWriteBytes(templeBlessing, sizeof(templeBlessing));
    SaveFileWriteInt(static_cast<int32_t>(templeMask));
    PutGroup(thralls);
    SaveFileWriteBool(keepsThralls);
    treasures.Save();
    Put(tribe), Put(warLeader), Put(wildLand);
    zones.Save();
}

void CClan::Load() {
    // The number the clan got when it was made is set aside, because reading the record overwrites
    // index.
    const int16_t place = index;
    active = SaveFileReadBool();
    swordTradition = Get();
    scriptFlag = SaveFileReadBool();
    cows = Get();
    GetShorts(traits);
    GetShorts(children);
    kind = Get(), index = Get(), clanType = Get();
    // Every reference to a clan goes by its index: a record must sit at its own place.
    if (index != place) throw SaveCode("frmt");
    GetGroup(crafters);
    fields = Get(), scriptCount = Get();
    deeds = SaveFileReadString();
    GetGroup(farmers);
    // The cast brings back the 16 bits of the mask: 0x8001 is stored as -32767 and becomes 0x8001
    // again.
    food = Get(), fortifications = static_cast<uint16_t>(Get()), goods = Get();
    greatTempleMask = static_cast<uint32_t>(SaveFileReadInt());
    harvestWork = Get(), reserved1 = Get(), horses = Get();
    GetGroup(weaponthanes);
    GetGroup(hunters);
    GetShorts(reserved2);
    kingPerson = Get(), standing = Get(), cropBlight = Get();
    harvestFactor = SaveFileReadDouble();
    reserved3 = Get();
    GetRaid(lastRaidMade);
    GetRaid(lastRaidSuffered);
    lawPerson = Get();
    LoadClanPersons(*this);
    harvestBoost = Get();
    SaveFileReadBytes(clanFlags, sizeof(clanFlags));
    mainDeity = Get(), mood = Get(), farmersMood = Get(), weaponthanesMood = Get();
    name = SaveFileReadString();
    GetGroup(nobles);
    captivesHeld = Get(), pasture = Get(), sowing = Get(), manure = Get();
    enslaved = SaveFileReadBool();
    pluralName = SaveFileReadString();
    magic = Get();
    // Version 1 stores the crafts as seven unsigned bytes, which widen to 0 to 255; other versions
    // store the whole array as shorts. Reading the wrong width would shift the rest of the record.
    if (g_loadVersion == 1) {
        uint8_t bytes[7];
        SaveFileReadBytes(bytes, sizeof(bytes));
        for (int i = 0; i < 7; ++i) crafts[i] = bytes[i];
    } else {
        GetShorts(crafts);
    }
    otherHolyPlaceMask = static_cast<uint32_t>(SaveFileReadInt());
    GetRaids(raidsMade);
    GetRaids(raidsSuffered);
    raidStreak = Get();
    LoadClanRelations(relations, kMaxClans);
    GetShorts(ring);
    holdsKingship = SaveFileReadBool();
    kingFriction = Get();
    SaveFileReadBytes(blessingCountdown, sizeof(blessingCountdown));
    SaveFileReadBytes(blessingKnowledge, sizeof(blessingKnowledge));
    SaveFileReadBytes(recentSacrifice, sizeof(recentSacrifice));
    shrineMask = static_cast<uint32_t>(SaveFileReadInt());
    reserved6 = Get();
    SaveFileReadBytes(templeBlessing, sizeof(templeBlessing));
    templeMask = static_cast<uint32_t>(SaveFileReadInt());
    GetGroup(thralls);
    keepsThralls = SaveFileReadBool();
    treasures.Load();
    tribe = Get(), warLeader = Get(), wildLand = Get();
    zones.Load();
}

void SaveAllClans() {
    Put(ClanCount());
    for (const CClan* c : Clans()) c->Save();
    Put(SpecialChiefNameIndex());
    Put(ReservedPersonId());
    NamePool().Save();
    Put(NamePoolCount());
    NewlyDead().Save();
    // The pool goes out a second time, and LoadAllClans reads it twice to stay in step.
    NamePool().Save();
}

void LoadAllClans(int16_t version) {
    g_loadVersion = version;
    ClearClans();
    int n = static_cast<uint16_t>(Get());
    // Zero is refused as well, since the first record is read without a further test, as the
    // player's clan.
    if (n < 1 || n > kMaxClans) throw SaveCode("frmt");
    (new CPlayerClan(false))->Load();
    // Load checks a record against the index its clan already has, so the clans must be made in
    // file order, the player's first and the others from 2 up.
    for (int i = 2; i <= n; ++i) (new CClan(false))->Load();
    SpecialChiefNameIndex() = Get();
    ReservedPersonId() = Get();
    NamePool().Load();
    NamePoolCount() = Get();
    NewlyDead().Load();
    NamePool().Load();
}

}  // namespace wymr
