// The saga screen (kind 9): the saga view with Restore allowed, inside the management screen's
// furniture; everything is built in the constructor. The share action hands the saga to the
// platform's mail composer, which this platform does not have.
#pragma once

#include <string>

#include "game/screens/kit/management_controller.h"

namespace wymr {

class SagaView;

// What the share action hands to the mail composer.
struct SagaMail {
    std::string subject, body, attachment;
};
SagaMail sagaMail();
// The platform's mail composer: none here, so nothing is sent and nothing is reported.
void composeMail(const SagaMail& mail);

class SagaController : public ManagementController {
public:
    explicit SagaController(bool menuOnLoad = false);
    ~SagaController() override;

    void viewDidLoad() override {}
    void shareSaga(zu::CZuUIElement*);

    SagaView* sagaView = nullptr;
};

}  // namespace wymr
