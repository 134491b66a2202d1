/*
 * Connects the SDK's lower areas to the code they call upwards: each receives a pointer to a
 * static object or a function that fulfils its contract. PlatformNetworks answers from the table
 * of kinds and passes start and stop on to the network module, while the list maker builds an
 * articles controller for the screens that ask for one.
 */
#include "sdk/app/sdk_wiring.h"

#include "sdk/content/server_content.h"
#include "sdk/content/serverarticles/articles_widget_controller.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/network_services.h"
#include "sdk/quillcrest/networks/facebook/facebook.h"
#include "sdk/quillcrest/networks/gamecenter/game_center.h"
#include "sdk/quillcrest/networks/gpg/google_play_games.h"
#include "sdk/quillcrest/networks/vkontakte/vkontakte.h"
#include "sdk/quillcrest/profile_platform.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/screens/gui_controller.h"
#include "sdk/socialnetwork/network_statics.h"

namespace com::brightkeel::sdk {

namespace {

using socialnetwork::SubNetworkType;

// The kinds this platform offers, in the order of every lookup: the player service's own first.
constexpr SubNetworkType::KindOf kKinds[] = {
    &quillcrest::Quillcrest::TYPE, &socialnetwork::VKontakte::TYPE, &socialnetwork::GooglePlayGames::TYPE,
    &socialnetwork::Facebook::TYPE, &socialnetwork::GameCenter::TYPE,
};

class PlatformNetworks final : public NetworkServices {
public:
    void listKinds(std::vector<lang::DObjectPtr>& kinds) override {
        // Appends without clearing, so what the caller already has in the vector stays in front
        // and the table's order is kept behind it.
        for (SubNetworkType::KindOf kind : kKinds) kinds.push_back(lang::DObjectPtr(kind()));
    }
    void start() override { socialnetwork::NetworkModule::start(); }
    void stop() override { socialnetwork::NetworkModule::stop(); }
};

gui::WidgetControllerPtr makeArticlesList(gui::GUIController* screens, const gui::ArticleArrayPtr& articles,
                                          gui::ArticlesDelegate listener) {
    return gui::WidgetControllerPtr(new gui::ArticlesWidgetController(screens, articles, listener));
}

}  // namespace

void installSdkWiring() {
    // The areas are handed bare addresses, so these objects must outlive the call. As
    // function-local statics they are made once, and a second call hands over the same addresses.
    static PlatformNetworks networks;
    static ServerContent content;
    static quillcrest::ProfilePlatform profilePlatform;
    NetworkServices::install(&networks);
    SubNetworkType::setPlayerServiceKind(&quillcrest::Quillcrest::TYPE);
    QCProfile::PlatformCalls::install(&profilePlatform);
    ContentServices::install(&content);
    gui::GUIController::setArticlesListMaker(&makeArticlesList);
}

}  // namespace com::brightkeel::sdk
