// The season's library (screen kind 8): the clan's myths, marked by how much of each the clan
// knows, and the reference topics; a chosen row opens the myth reader at its chapter.
#pragma once

#include <memory>
#include <string>

#include "game/screens/kit/management_controller.h"

namespace wymr {

// The reader chapter of topic row n (1..13, from 0 on the list: n = row + 1).
int loreTopicChapter(int n);
// The myth list's text: 16 titles joined by CR, each with its knowledge mark.
std::string loreMythRows();
// The topics' text: 13 lines joined by CR.
std::string loreTopicRows();

class LoreController : public ManagementController {
public:
    static constexpr int kHelpChapter = 38;

    explicit LoreController(bool openMenuOnLoad = false);
    ~LoreController() override;

    void refreshFromClan() override;
    DescriptionRect descriptionSize(const void* list) override;
    void descriptionShown(const void* list, int row) override;

    void openChapter();

    std::unique_ptr<PickListItems> topicRows;
    std::unique_ptr<PickListItems> mythRows;
    zu::CZuUIElement* keyLabel = nullptr;
    int chapter = 0;
    zu::CZuUIElement* topicView = nullptr;
    zu::CZuUIElement* mythView = nullptr;
    bool chosen = false;

private:
    void showHelp(zu::CZuUIElement*);
    void showSaga(zu::CZuUIElement*) {}
    void viewTopic(zu::CZuUIElement*);
};

}  // namespace wymr
