// The kinds of the screens: the management screens and dialogs, as they name themselves when
// they ask the clan ring for counsel, and the menu, story and ending screens.
#pragma once

#include <cstdint>

namespace wymr {

enum ScreenT : int16_t {
    kScreenFood = 1,
    kScreenRelations = 2,
    kScreenTrade = 3,
    kScreenWar = 4,
    kScreenClan = 5,
    kScreenMagic = 6,
    kScreenMap = 7,
    kScreenLore = 8,
    kScreenSaga = 9,
    kScreenControls = 10,
    kScreenSacredTime = 11,
    kScreenSlaughter = 12,
    kScreenEmissary = 13,
    kScreenCaravan = 14,
    kScreenCattleRaid = 15,
    kScreenRaid = 16,
    kScreenWeaponthane = 18,
    kScreenHunter = 19,
    kScreenThrall = 20,
    kScreenFeast = 21,
    kScreenGifts = 22,
    kScreenSacrifice = 23,
    kScreenBuild = 24,
    kScreenMoot = 25,
    kScreenSendMythwalk = 26,
    kScreenFarmer = 27,
    kScreenReorganize = 28,
    kScreenFortify = 29,
    kScreenMenu = 100,
    kScreenIntro = 101,
    kScreenHoldmark = 102,
    kScreenScene = 103,
    kScreenMythwalk = 104,
    kScreenMythReader = 105,
    kScreenLost = 106,
    kScreenVictory = 107,
    kScreenWon = 108,
};

}  // namespace wymr
