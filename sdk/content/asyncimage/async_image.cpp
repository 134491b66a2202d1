/*
 * Sets up and drops the picture cache's shared objects; release may run twice or without a set-up,
 * since the queue is checked for null first.
 */
#include "sdk/content/asyncimage/async_image.h"

namespace com::brightkeel::sdk {

void AsyncImage::initStatics() {
    cacheIndex = new qmt::util::DHashtable(11, 75);
    downloadQueue = new qmt::util::AsyncRequestQueue;
    storePrefix = lang::DStringPtr(u"bkimg_");
}

void AsyncImage::releaseStatics() {
    storePrefix = nullptr;
    cacheIndex = nullptr;
    if (downloadQueue && !downloadQueue->isEmpty()) downloadQueue->cancelAll(0, false);
    downloadQueue = nullptr;
}

}  // namespace com::brightkeel::sdk
