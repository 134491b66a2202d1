// The shape of the main screens that set a list beside the region map (Relations, Trade): the
// map in its frame ("mapView" inside it), the lists remade from the clan's texts, and the
// clan chosen in a list, which the map moves to and the screen's dialogs take as their target.
#pragma once

#include <cstdint>
#include <memory>

#include "game/screens/map/map_controller.h"

namespace wymr {

class PickListItems;

class MapListScreen : public MapController {
public:
    static constexpr int kVarTarget = 33;

protected:
    static constexpr int32_t kMapHeight = 231;

    // The main screen's furniture, the map in scrollName and the frame by layout class.
    MapListScreen(bool menuOnLoad, const char* templateName, const char* scrollName, int32_t defaultWidth,
                  int32_t defaultHeight, const char* largeFrame, int kind);
    // The map moves to the clan, which becomes the dialogs' target.
    void chooseTarget(int16_t clan);
    // The base's refresh and, on small layouts, the advice button.
    void refreshMap();
    // A list's rows made again from text and put into the view.
    static void refill(std::unique_ptr<PickListItems>& list, const char* text, zu::CZuUIElement* view,
                       DescriptionGiver* giver);
};

}  // namespace wymr
