// The saga: the story so far, one entry per line of text under the year it happened.
#pragma once

#include <string>
#include <vector>

struct SagaEntry {
    int year;
    std::string text;
};

void SagaAppend(int year, const std::string& text);
// Ends the open entry with a blank line; nothing when nothing was written since.
void SagaCloseEntry();
const std::vector<SagaEntry>& SagaEntries();
void SagaClear();
