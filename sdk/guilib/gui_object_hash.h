// Name caches of the GUI library: objects registered under unique names, remembered in
// registration order. The font and image-set caches register under the loaded name with a
// leading "/", the form in which layout files look them up.
#pragma once

#include "framework/ostrel/gamelib/src/gamelib/image_set.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/vector.h"

namespace qmt::guilib {

class GUIObjectHash : public lang::DObject {
public:
    GUIObjectHash();
    QMT_CLASS_NAME(GUIObjectHash)

    // DIllegalArgumentException, the table unchanged, for a name already registered.
    int32_t add(const lang::DStringPtr& name, const lang::DObjectPtr& object);
    // Registered under its index ("0", "1", ...).
    virtual int32_t add(const lang::DObjectPtr& object);
    lang::DObject* get(const lang::DStringPtr& name) const;
    int32_t size() const { return objects->size(); }
    lang::DObject* elementAt(int32_t index) const { return objects->elementAt(index); }

    virtual void reserved0(int32_t) = 0;
    virtual void reserved1(const lang::DObjectPtr&) = 0;
    virtual void reserved2(int32_t) = 0;
    virtual void reserved3(const lang::DObjectPtr&) = 0;

    util::DVectorPtr objects;
    util::DHashtablePtr byName;
    int32_t lastIndex = -1;

protected:
    // The name with "/" in front unless it has one; DStringIndexOutOfBoundsException for
    // an empty name.
    int32_t addRooted(const lang::DStringPtr& name, const lang::DObjectPtr& object);
};

// What the two caches share: the four further operations, which do nothing.
class GUIRootedObjectHash : public GUIObjectHash {
public:
    using GUIObjectHash::add;
    void reserved0(int32_t) override {}
    void reserved1(const lang::DObjectPtr&) override {}
    void reserved2(int32_t) override {}
    void reserved3(const lang::DObjectPtr&) override {}
};

class GUIFontHash final : public GUIRootedObjectHash {
public:
    QMT_CLASS_NAME(GUIFontHash)
    using GUIObjectHash::add;
    // Under the name the font was loaded under.
    int32_t add(const lang::DObjectPtr& font) override;
};

class GUIImageManagerHash final : public GUIRootedObjectHash {
public:
    QMT_CLASS_NAME(GUIImageManagerHash)
    using GUIObjectHash::add;
    // Under the name the image set was loaded under.
    int32_t add(const lang::DObjectPtr& set) override;
};

}  // namespace qmt::guilib
