// The list behind the object containers.
#include <zov/asn1/asncontainer.h>

#include <deque>

// Keeps a double-ended list of object pointers behind a private implementation. Lookups and
// removals share one bounds-checked access, so a position outside the list gives null. Null
// pointers are refused on the way in, so a null result means that nothing was there.
struct ZOVASNObjectContainer::Impl {
    std::deque<ZOVASNObject*> objects;
    bool owning = false;

    ZOVASNObject* at(unsigned long position) const { return position < objects.size() ? objects[position] : nullptr; }
    // Does no check of its own: the position must be below size(), which insert and erase make
    // sure of first.
    auto iteratorAt(unsigned long position) { return objects.begin() + static_cast<long>(position); }
};

ZOVASNObjectContainer::ZOVASNObjectContainer(const ZOVOwnership& ownership) : impl_(std::make_unique<Impl>()) {
    impl_->owning = ownership == ZOV_OWNER;
}

ZOVASNObjectContainer::~ZOVASNObjectContainer() {
    // An owning container deletes only what it still holds.
    if (!impl_->owning) return;
    for (const ZOVASNObject* object : impl_->objects) delete object;
}

unsigned long ZOVASNObjectContainer::size() const { return impl_->objects.size(); }

bool ZOVASNObjectContainer::push_back(ZOVASNObject* object) {
    if (object) impl_->objects.push_back(object);
    return object != nullptr;
}

bool ZOVASNObjectContainer::push_front(ZOVASNObject* object) {
    if (object) impl_->objects.push_front(object);
    return object != nullptr;
}

bool ZOVASNObjectContainer::insert(unsigned long position, ZOVASNObject* object) {
    // The new object goes before an existing one, so with three objects position 3 is refused, as
    // is 0 in an empty container.
    if (!object || position >= size()) return false;
    impl_->objects.insert(impl_->iteratorAt(position), object);
    return true;
}

// Hands the object back undeleted, even from an owning container, whose destructor no longer
// reaches it.
ZOVASNObject* ZOVASNObjectContainer::erase(unsigned long position) {
    ZOVASNObject* const object = impl_->at(position);
    if (object) impl_->objects.erase(impl_->iteratorAt(position));
    return object;
}

// In an empty container, size() - 1 wraps to a position that is not there either.
ZOVASNObject* ZOVASNObjectContainer::pop_front() { return erase(0); }
ZOVASNObject* ZOVASNObjectContainer::pop_back() { return erase(size() - 1); }
ZOVASNObject* ZOVASNObjectContainer::front() { return impl_->at(0); }
// at() gives a modifiable object even here; the return type adds the const.
const ZOVASNObject* ZOVASNObjectContainer::front() const { return impl_->at(0); }
ZOVASNObject* ZOVASNObjectContainer::back() { return impl_->at(size() - 1); }
const ZOVASNObject* ZOVASNObjectContainer::back() const { return impl_->at(size() - 1); }
ZOVASNObject* ZOVASNObjectContainer::operator[](unsigned long position) { return impl_->at(position); }
const ZOVASNObject* ZOVASNObjectContainer::operator[](unsigned long position) const { return impl_->at(position); }
