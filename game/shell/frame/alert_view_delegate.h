// The one operation by which the alert view answers whoever asked: the index of the button
// pressed (the alert itself is always passed as null).
#pragma once

#include <cstdint>

namespace wymr {

class CMessageView;

class CUIAlertViewDelegate {
public:
    // An alert still waiting to answer this delegate answers nobody (message_view.cpp).
    virtual ~CUIAlertViewDelegate();
    virtual void didDismissWithButtonIndex(CMessageView* alertView, int32_t buttonIndex) = 0;
};

}  // namespace wymr
