#include "sdk/app/sdk_wiring.h"

#include "sdk/content/server_content.h"
#include "sdk/content/serverarticles/articles_widget_controller.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/screens/gui_controller.h"
#include "sdk/socialnetwork/sub_network_type.h"

namespace com::brightkeel::sdk {

void installSdkWiring() {
    static ServerContent content;
    ContentServices::install(&content);
    socialnetwork::SubNetworkType::setPlayerServiceKind(&quillcrest::Quillcrest::TYPE);
    gui::GUIController::setArticlesListMaker(
        [](gui::GUIController* screens, const gui::ArticleArrayPtr& articles, gui::ArticlesDelegate listener) {
            return gui::WidgetControllerPtr(new gui::ArticlesWidgetController(screens, articles, listener));
        });
}

}  // namespace com::brightkeel::sdk
