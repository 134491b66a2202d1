// One named member of a clan: a noble who can sit on the ring, lead missions or be a
// scene's subject. A clan keeps its persons in a vector and addresses them by their 1-based
// place in it. The global pools (given names with their reuse stamps, portraits, the kind
// templates and the trait masks) are drawn from the rules' random sequence.
#pragma once

#include <cstdint>
#include <string>

namespace wymr {

class CClan;

enum PersonSkill : int { kAnimals = 1, kBargaining, kCombat, kCustom, kLeadership, kMagic, kPlants };

// Person status values with a meaning of their own.
constexpr int16_t kPersonHome = 0, kPersonDead = 17, kPersonAwayForGood = 18, kPersonGoneForGood = 19;
constexpr int16_t kNameBlocked = 0x7FFF;

// Set by the shell at start-up: the legendary warrior's portrait uses its low-memory stem.
extern bool lowMemoryTextures;

constexpr uint32_t DeityBit(int deity) { return deity >= 1 && deity <= 31 ? 1u << deity : 0u; }

class CPerson {
public:
    CPerson() = default;
    // Explicit person: no name draws one (stamped for good); a given name is stamped for
    // good. Sex is 2 for the letter 'f' or 'F', else 1.
    CPerson(int16_t clanIndex, const char* name, char sexLetter, int16_t age, const char* portraitStem,
            int16_t kind, uint32_t deityMask, uint32_t traits, const double (&skills)[7]);
    // Random person from the portrait, template and trait pools.
    CPerson(int16_t clanIndex, uint32_t mainDeityMask, uint32_t otherDeityMask, bool allowTrickster);

    bool IsAway() const { return status == kPersonAwayForGood || status == kPersonGoneForGood; }
    bool IsLiving() const { return deathStage == 0 && !IsAway() && age > 0; }
    bool IsAvailable() const { return sickSeasons == 0 && woundedSeasons == 0 && IsLiving(); }
    bool IsAvailableAtHome() const { return IsAvailable() && absentSeasons == 0 && status == kPersonHome; }
    bool Worships(int deity) const { return (deityMask & DeityBit(deity)) != 0; }
    bool IsFemale() const { return sex == 2; }

    // True when the person died of age; reportMastery asks the caller to report a skill of 6.
    bool SeasonAging(int ticks, int setupChoice, bool protectedFromOldAge, bool& reportMastery);
    void YearlyGrowth(int setupChoice);
    void SeasonTick();
    void Die(bool keepStage);

    void SetStatus(int16_t v);
    void SetAbsentSeasons(int16_t v);
    void SetSickSeasons(int16_t v) { sickSeasons = v < 0 ? 0 : v; }
    void SetWoundedSeasons(int16_t v) { woundedSeasons = v < 0 ? 0 : v; }
    void SetRingSeat(int16_t v) { ringSeat = v; }
    void SetName(const std::string& text);
    void ClearRingYearsIfOff() {
        if (ringSeat == -1) yearsOnRing = 0;
    }

    double Skill(int k) const { return k >= 1 && k <= 7 ? skills[k - 1] : 0.0; }
    // Stored skill plus the bonus of deity 20's blessing for worshippers of deity 15.
    double SkillRating(int k) const;
    double Rating(int key) const;
    double ChiefRating() const;
    double WarLeaderRating() const;
    double BestSkill() const;
    int BestSkillIndex() const;
    int Deity() const;
    bool IsKingPerson() const;
    CClan* Clan() const;

    // Texts; the returned key and label are fresh strings.
    std::string PortraitKey() const;
    std::string DeityLabel(char suffix) const;
    // The parts of a description that Describe writes, in its order of lines.
    enum DescribeParts : int {
        kDescribeName = 0x001,
        kDescribeWorship = 0x002,    // "Worships: " and the deities
        kDescribeSkills = 0x004,     // one line per skill above fair
        kDescribeAge = 0x008,
        kDescribeAway = 0x010,       // dead or away from the holdmark
        kDescribeUnwell = 0x040,     // sick or wounded
        kDescribeAdvice = 0x080,     // the ring remark instead of the ring's bearer line
        kDescribeSex = 0x100,
    };
    void Describe(int flags, std::string& out) const;

    void Save() const;
    void Load();

    int16_t age = 0;
    int16_t clanIndex = 0;
    int16_t sex = 1;
    int16_t absentSeasons = 0;
    bool skillMastered = false;
    int16_t status = kPersonHome;
    std::string name;
    char portraitStem[12] = {};
    uint32_t deityMask = 0;
    int16_t ringSeat = -1;
    int16_t sickSeasons = 0;
    double skills[7] = {};
    int16_t deathStage = 0;
    int16_t adviceLine = -1;
    uint32_t traits = 0;
    int16_t kind = 0;
    int16_t woundedSeasons = 0;
    int16_t yearsOnRing = 0;

private:
    void AddToAll(double d);
    void AddSkill(int k, double d) { skills[k - 1] += d; }
};

// Given names: a pick draws until a free name turns up (stamp at most the date), stamping it
// for good or for three units. When every name is blocked, the least recently stamped one is
// taken without a draw, so that a pick always ends.
std::string PickFemaleName(bool permanent);
std::string PickMaleName(bool permanent);
void SetNameStamp(const std::string& name, int16_t value);
inline void ReleaseName(const std::string& name) { SetNameStamp(name, 0); }
int16_t NameStamp(const std::string& name);
void ResetNamePools();

// The pools' state: portrait pool, kind-template pools and trait pool.
void ResetPersonPools();
int PortraitPoolSize();
constexpr int kPortraitRows = 70;
// The trait table: every pair of two bits among bits 0..30 but the pairs that never go together.
int TraitMaskCount();
struct PortraitRow {
    char sex;
    const char* stem;  // null: the world content's stem named after a person
    int16_t kind;
};
const PortraitRow& PortraitTableRow(int row);
const char* PortraitRowStem(int row);
uint32_t TraitMask(int row);

// Save forms: one person, a clan's person vector, the global pools. Loading refuses counts
// and pool entries outside the tables with the code 'frmt'.
void SaveClanPersons(const CClan& clan);
void LoadClanPersons(CClan& clan);
void SavePersonPools();
void LoadPersonPools();

}  // namespace wymr
