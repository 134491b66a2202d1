// The screens that abandon a game (the options' restarts, the lost and won screens) over the
// sample data, as their tests open them: the snapshot save they may delete, a screen opened by
// kind, and its children of a class.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/game/screens/title_screen_fixture.h"

namespace zu::test {

class AbandonTest : public TitleScreenTest {
protected:
    std::filesystem::path SaveFile() const { return base_ / "ram" / "Save" / "WyMR-Snapshot.wymr"; }
    void WriteSave() { std::ofstream(SaveFile()) << "save"; }
    template <typename T>
    T* OpenAs(int kind, int argument) {
        return dynamic_cast<T*>(Open(kind, argument));
    }
    template <typename T>
    static int ChildrenOf(CZuUIElement* parent) {
        int n = 0;
        for (uint32_t i = 0; i < parent->GetNumChildren(); ++i) n += dynamic_cast<T*>(parent->GetChild(i)) != nullptr;
        return n;
    }
};

}  // namespace zu::test
