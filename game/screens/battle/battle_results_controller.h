// After a battle: the result scene's story, a table of both sides' dead and wounded (the
// battle's script variables), the player's result and the battle's outcome pictures, and a
// close button. A news page of its own layout, built whole before it shows.
#pragma once

#include <string>

#include "game/screens/news/news_controller.h"

namespace wymr {

class BattleResultsController : public NewsController {
public:
    static constexpr int kEnemyVariable = 33;

    // The result scene runs to its first wait and the page is built.
    explicit BattleResultsController(int scene);

    // The page is built by the constructor.
    void viewDidLoad() override {}
    void initializeFromScene() override;

    // The enemy's name over its column: the clan of variable 33 (none or an unknown index: the
    // first clan), or its tribe; and the clan whose troop words the rows use.
    std::string enemyName() const;
    int16_t enemyClanIndex() const;

    zu::CZuUIElement* leftResult = nullptr;
    zu::CZuUIElement* rightResult = nullptr;

private:
    void showResultPicture(zu::CZuUIElement* image, const char* name);
};

}  // namespace wymr
