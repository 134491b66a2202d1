// The world's vocabularies that the scene engine, the clan model and the screens share, by
// name: scene kinds, mission kinds, battle kinds, clan kinds and types, year omens (the
// advisors' situations) and deities. Each comes from its list in this folder.
#pragma once

#include <cstdint>

namespace wymr {

enum SceneKind : int32_t {
#define SCENE_KIND(number, name) kSceneKind##name = number,
#define SCENE_MARKER(word, number)
#include "game/scene/words/scene_kinds.def"
#undef SCENE_MARKER
#undef SCENE_KIND
};

enum MissionKind : int32_t {
#define MISSION_KIND(number, name) kMission##name = number,
#include "game/scene/words/mission_kinds.def"
#undef MISSION_KIND
};

enum BattleKind : int {
#define BATTLE_KIND(number, name) kBattle##name = number,
#define FIGHT_KIND(number, name)
#include "game/scene/words/battle_kinds.def"
#undef FIGHT_KIND
#undef BATTLE_KIND
};

enum FightKind : int {
#define BATTLE_KIND(number, name)
#define FIGHT_KIND(number, name) kFight##name = number,
#include "game/scene/words/battle_kinds.def"
#undef FIGHT_KIND
#undef BATTLE_KIND
};

enum ClanKind : int16_t {
#define CLAN_KIND(number, name) k##name##ClanKind = number,
#include "game/scene/words/clan_kinds.def"
#undef CLAN_KIND
};

enum ClanType : int16_t {
#define CLAN_TYPE(number, name) kClan##name = number,
#include "game/scene/words/clan_types.def"
#undef CLAN_TYPE
};

enum OmenCode : int16_t {
#define OMEN(code, name) kOmen##name = code,
#include "game/scene/words/omens.def"
#undef OMEN
};

enum DeityId : int {
#define DEITY(number, name) kDeity##name = number,
#include "game/scene/words/deities.def"
#undef DEITY
};

}  // namespace wymr
