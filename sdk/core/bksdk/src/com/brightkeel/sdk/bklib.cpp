/*
 * Builds and releases BKLib's static texts and tables, and keeps the list of pause listeners.
 * initConstants decodes the built-in texts through builtInText and makes fresh tables;
 * releaseStatics drops them together with texts and references that start-up stored. initConstants
 * has to run before code that uses the constant texts or the stored properties.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"

#include <algorithm>

namespace com::brightkeel::sdk {

namespace {

// Target and function must both match: the same function on two objects counts as two listeners.
bool sameListener(const PauseListener& a, const PauseListener& b) {
    return a.target == b.target && a.function == b.function;
}

lang::DStringPtr fromBytes(std::initializer_list<uint8_t> bytes) { return BKLib::builtInText(bytes); }

}  // namespace

// Built from byte lists so that the texts do not stand in the binary as they read.
lang::DStringPtr BKLib::builtInText(std::initializer_list<uint8_t> bytes) {
    // Each byte is XORed with 0x2A, and the same XOR turns a character into its list byte. Units
    // after the 32nd are dropped without an error.
    char16_t units[32];
    int n = 0;
    for (uint8_t b : bytes)
        if (n < 32) units[n++] = static_cast<char16_t>(b ^ 0x2A);
    return lang::DString::fromUnits(units, n);
}

// Adding or removing may move the vector's elements, so a loop over pauseListeners() must not call
// either.
void BKLib::addPauseListener(const PauseListener& listener) {
    for (const PauseListener& l : listeners_)
        if (sameListener(l, listener)) return;
    listeners_.push_back(listener);
}

void BKLib::removePauseListener(const PauseListener& listener) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [&](const PauseListener& l) { return sameListener(l, listener); }),
                     listeners_.end());
}

void BKLib::initConstants() {
    pname = nullptr;
    langId = nullptr;
    appVersion = nullptr;
    // Replaces an existing table, so stored properties must be loaded after this step or they are
    // lost.
    storedProperties = new qmt::util::DHashtable(11, 75);
    firstRunSeed = new XInt(0);
    maskingInteger = new XInt(0);
    // "1", "true", "bkprop_"
    truthWordA = fromBytes({0x1B});
    truthWordB = fromBytes({0x5E, 0x58, 0x5F, 0x4F});
    propertiesStorePrefix = fromBytes({0x48, 0x41, 0x5A, 0x58, 0x45, 0x5A, 0x75});
    settingNames = new lang::DStringArray(kSettingNameCount);
    // "GAME_ID", "PORT_ID", "PROD_ID", "PROV_ID", "PLATF_ID", "version"; the rest Utils fills.
    const std::initializer_list<uint8_t> names[] = {
        {0x6D, 0x6B, 0x67, 0x6F, 0x75, 0x63, 0x6E}, {0x7A, 0x65, 0x78, 0x7E, 0x75, 0x63, 0x6E},
        {0x7A, 0x78, 0x65, 0x6E, 0x75, 0x63, 0x6E}, {0x7A, 0x78, 0x65, 0x7C, 0x75, 0x63, 0x6E},
        {0x7A, 0x66, 0x6B, 0x7E, 0x6C, 0x75, 0x63, 0x6E}, {0x5C, 0x4F, 0x58, 0x59, 0x43, 0x45, 0x44}};
    for (int i = 0; i < 6; ++i) settingNames->setElementAt(i, fromBytes(names[i]).raw());
    // "QC-E-NOREPLY", "QC-E-LABEL"
    noReplyTextKey = fromBytes({0x7B, 0x69, 0x07, 0x6F, 0x07, 0x64, 0x65, 0x78, 0x6F, 0x7A, 0x66, 0x73});
    errorLabelKey = fromBytes({0x7B, 0x69, 0x07, 0x6F, 0x07, 0x66, 0x6B, 0x68, 0x6F, 0x66});
    // "QC-SN-SELECT", "QC-SN-SEL-OK", "QC-SN-SEL-NO"
    selectNetworkTitleKey = fromBytes({0x7B, 0x69, 0x07, 0x79, 0x64, 0x07, 0x79, 0x6F, 0x66, 0x6F, 0x69, 0x7E});
    selectNetworkOkKey = fromBytes({0x7B, 0x69, 0x07, 0x79, 0x64, 0x07, 0x79, 0x6F, 0x66, 0x07, 0x65, 0x61});
    selectNetworkCancelKey = fromBytes({0x7B, 0x69, 0x07, 0x79, 0x64, 0x07, 0x79, 0x6F, 0x66, 0x07, 0x64, 0x65});
}

void BKLib::releaseStatics() {
    releaseSubNetworks();
    pname = nullptr;
    langId = nullptr;
    appVersion = nullptr;
    maskingInteger = nullptr;
    firstRunSeed = nullptr;
    storedProperties = nullptr;
    truthWordA = nullptr;
    truthWordB = nullptr;
    propertiesStorePrefix = nullptr;
    settingNames = nullptr;
    noReplyTextKey = nullptr;
    errorLabelKey = nullptr;
    selectNetworkTitleKey = nullptr;
    selectNetworkOkKey = nullptr;
    selectNetworkCancelKey = nullptr;
    appProperties = nullptr;
    // resourceLocator is a reference to the game library's own pointer, so this clears it there as
    // well.
    resourceLocator = nullptr;
}

}  // namespace com::brightkeel::sdk
