// The UI library started over the graphics library's headless fixture, with helpers that
// put sets and sheets into a group of their own and write objects to bytes and back.
#pragma once

#include <string>

#include "engine/core/resources/res_group.h"
#include "engine/core/util/file_search.h"
#include "engine/ui/style/style.h"
#include "engine/ui/style/style_manager.h"
#include "engine/ui/ui_init.h"
#include "tests/engine/gx/core/gx_fixture.h"

namespace zu::test {

class UITest : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        ZuUIInit();
        ZuFileSetWriteFolder(nullptr);
    }
    void TearDown() override {
        while (ZuUIInitCount() > 0) ZuUITerminate();
        GxTest::TearDown();
    }
    // A group of the test's own, holding resources by class.
    CZuResGroup* Group() {
        if (!group_) {
            group_ = new CZuResGroup();
            group_->SetName("test_group");
            ZuResManager()->AddGroup(group_);
        }
        return group_;
    }
    CZuUIPropertySet* UISet(const char* name, const char* style = nullptr) {
        auto* s = new CZuUIPropertySet();
        s->SetName(name);
        if (style) s->Style().SetName(style);
        Group()->AddRes("CZuUIPropertySet", s);
        return s;
    }
    CZuPropertySet* PlainSet(const char* name) {
        auto* s = new CZuPropertySet();
        s->SetName(name);
        Group()->AddRes("CZuPropertySet", s);
        return s;
    }
    // A sheet held by the test's group; its sets come from SheetSet.
    CZuUIStylesheet* Sheet(const char* name, CZuUIStylesheet* parent = nullptr) {
        auto* s = new CZuUIStylesheet();
        s->SetName(name);
        s->SetParent(parent);
        Group()->AddRes("CZuUIStylesheet", s);
        return s;
    }
    CZuUIPropertySet* SheetSet(CZuUIStylesheet* sheet, const char* name, const char* style = nullptr) {
        auto* s = new CZuUIPropertySet();
        s->SetName(name);
        if (style) s->Style().SetName(style);
        sheet->AddSet(s);
        return s;
    }
    std::string Write(CZuManaged* m) {
        ZuSerialiseOpen("ram://s.bin", 2);
        m->Serialise();
        ZuSerialiseClose();
        return Get(base_ / "ram" / "s.bin");
    }
    // False when the read failed or left bytes over.
    bool Read(CZuManaged* m, const std::string& bytes) {
        Put(base_ / "rom" / "r.bin", bytes);
        ZuSerialiseOpen("rom://r.bin", 1);
        m->Serialise();
        bool ok = !ZuSerialiseFailed() && ZuSerialiseTell() == int64_t(bytes.size());
        ZuSerialiseClose();
        return ok;
    }
    static void U32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

    CZuResGroup* group_ = nullptr;
};

}  // namespace zu::test
