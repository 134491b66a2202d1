/*
 * Keeps the current clan link non-null, falling back to a do-nothing default object.
 */
#include "game/scene/value/clan_link.h"

namespace wymr {

namespace {
CClanLink g_emptyLink;
CClanLink* g_link = &g_emptyLink;
}  // namespace

CClanLink& ClanLink() { return *g_link; }
void SetClanLink(CClanLink* link) { g_link = link ? link : &g_emptyLink; }

}  // namespace wymr
