#include "game/shell/globals/game_globals.h"

#include "game/shell/notify/notification_center.h"

namespace wymr {

const std::string notifAdviceHideDescription = "AdviceView:HideDescription";
const std::string notifAdviceShow = "AdviceView:Show";
const std::string notifPickListHideDescription = "PickList:HideDescription";
const std::string notifSagaHide = "Saga:Hide";
const std::string notifTutorialNext = "Tutorial:Next";

void postHideDescriptions() {
    CNotificationCenter& centre = CNotificationCenter::instance();
    centre.postNotification(notifPickListHideDescription);
    centre.postNotification(notifAdviceHideDescription);
}

const std::vector<std::string> seasonTrackNames = {
    "SeaSeason", "FireSeason", "EarthSeason", "DarkSeason", "StormSeason", "SeaSeason", "MythMusic",
};

// The pages of the sample content: the myths of the deities take the names of world.txt's
// deities, the long myth of chapters 16 to 23 is the Wanderer's.
const std::vector<std::string> readerPageNames = {
    // 1-15: the myths
    "Beginning", "SwordStory", "Contests", "StormAge", "StormTribe", "StormFather", "EarthMother", "SunRider",
    "Healer", "Warrior", "GrainWife", "GreatDarkness", "Trickster", "WindSon", "Lawgiver",
    // 16-23: one myth in eight pages
    "Wanderer", "Wanderer1", "Wanderer2", "Wanderer3", "Wanderer4", "Wanderer5", "Wanderer6", "Wanderer7",
    // 24-28: history
    "History", "GoldenEmpire", "SunEmperor", "EarlySettlements", "DragonWar",
    // 29-37: culture
    "Calendar", "Chaos", "Deities", "Foreigners", "Glossary", "Homeland", "Law", "Map", "Runes",
    // 38-60: the manual
    "toc", "Intro", "DontRead", "Questionnaire", "SacredTime", "Reorganization", "Clan", "Farming", "Relations",
    "Trade", "War", "Magic", "ExplorationMap", "Lore", "Saga", "Controls", "Tribe", "Crises", "Notes", "Winning",
    "Eldmarra", "Credits", "Info",
};

const std::vector<std::string> readerDetailSuffixes = {"_mini", "_full", "_secret"};

}  // namespace wymr
