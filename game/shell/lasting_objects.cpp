#include "game/shell/lasting_objects.h"

#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/texture_cache.h"
#include "game/shell/game/game.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/quit_alert.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/localize.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/tutorial/tutorial_box.h"

namespace wymr {

void releaseLastingObjects() {
    // The tutorial first: its box, observers and queued calls go into the queues below.
    Tutorial::release();
    // No box is left to draw into the shared surfaces; they hold textures of the graphics.
    TutorialBox::releaseSurfaces();
    Game::release();
    releaseQuitHandler();
    // The metrics hold the band pictures, which go back to the cache.
    ScreenMetrics::release();
    // The queues only delete their holders, calling nothing.
    CRenderToTexture::release();
    CRenderToTextureInterface::releaseReceiverList();
    CDeferredCalls::release();
    CNotificationCenter::release();
    // After every holder of pictures; what is left is deleted while the graphics still run.
    CTextureCache::release();
    // After the last touch receiver (the map's scroll area goes with its screen).
    CTouchRegistry::release();
    MusicReset();
    releaseLocalizedStrings();
    // Last: the others may read settings while they go. Every change is on disk already.
    CIniFile::release();
}

}  // namespace wymr
