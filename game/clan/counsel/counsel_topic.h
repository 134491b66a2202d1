// What the ring's counsel is about: one topic for each advice builder. The topics keep the
// numbers of the screens and dialogs that ask for them, so a topic reads as the screen it
// serves; the screen table maps each screen kind to its topic. kCounselNone, like any number
// without a builder, only prepares the ring: every member then answers with a stock phrase.
#pragma once

#include <cstdint>

namespace wymr {

enum CounselTopic : int16_t {
    kCounselNone = 0,
    kCounselFood = 1,
    kCounselRelations = 2,
    kCounselTrade = 3,
    kCounselWar = 4,
    kCounselClan = 5,
    kCounselMagic = 6,
    kCounselSacredTime = 11,
    kCounselSlaughter = 12,
    kCounselEmissary = 13,
    kCounselCaravan = 14,
    kCounselCattleRaid = 15,
    kCounselRaid = 16,
    kCounselWeaponthane = 18,
    kCounselHunter = 19,
    kCounselThrall = 20,
    kCounselFeast = 21,
    kCounselGifts = 22,
    kCounselSacrifice = 23,
    kCounselBuild = 24,
    kCounselMoot = 25,
    kCounselSendMythwalk = 26,
    kCounselFarmer = 27,
    kCounselReorganize = 28,
    kCounselFortify = 29,
};

}  // namespace wymr
