/*
 * Registers objects in two structures at once, a vector for access by index and a hashtable for
 * access by name, and both are filled by the add that takes a name. The other forms of add only
 * work out a name and then call it, so its duplicate check covers them all.
 */
#include "sdk/guilib/gui_object_hash.h"

#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/gamelib/src/gamelib/image_font.h"
#include "framework/ostrel/gamelib/src/gamelib/image_manager.h"

namespace qmt::guilib {

GUIObjectHash::GUIObjectHash() : objects(new util::DVector()), byName(new util::DHashtable(11, 75)) {}

// The duplicate check must precede both writes so that a refused name leaves vector and table in
// step. The result is the object's position for elementAt.
int32_t GUIObjectHash::add(const lang::DStringPtr& name, const lang::DObjectPtr& object) {
    const lang::DObjectPtr key(name);
    if (byName->containsKey(key)) lang::throwException(lang::DIllegalArgumentException);
    objects->addElement(object);
    byName->put(key, object);
    ++lastIndex;
    return objects->size() - 1;
}

// The number shares the namespace of given names: if "1" was registered by hand, the object due to
// become "1" is refused as a duplicate.
int32_t GUIObjectHash::add(const lang::DObjectPtr& object) {
    return add(lang::DInteger::toString(lastIndex + 1), object);
}

lang::DObject* GUIObjectHash::get(const lang::DStringPtr& name) const { return byName->get(lang::DObjectPtr(name)); }

int32_t GUIObjectHash::addRooted(const lang::DStringPtr& name, const lang::DObjectPtr& object) {
    if (!name) lang::throwNullPointerException("DString");
    if (name->charAt(0) == u'/') return add(name, object);
    return add(lang::DStringPtr(u"/") + name, object);
}

// The cast gives null for a null font as well as for an object of another type, so both end in the
// same exception before anything is registered.
int32_t GUIFontHash::add(const lang::DObjectPtr& font) {
    const auto* f = dynamic_cast<const gamelib::ImageFont*>(font.get());
    if (!f) lang::throwNullPointerException("DImageFont");
    return addRooted(f->name, font);
}

int32_t GUIImageManagerHash::add(const lang::DObjectPtr& set) {
    const auto* m = dynamic_cast<const gamelib::ImageManager*>(set.get());
    if (!m) lang::throwNullPointerException("DImageManager");
    return addRooted(m->name, set);
}

}  // namespace qmt::guilib
