// Lists of decoded objects, as the library's parts hand them to each other.
#pragma once

#include <zov/asn1/asnbase.h>

/// Whether a container deletes what it still holds when it is destroyed. Every value but 1 means that it does not.
enum ZOVOwnership : int { ZOV_NOT_OWNER = 0, ZOV_OWNER = 1 };

/// A sequence of non-null object pointers. An object that is taken out belongs to the caller. It does not lock.
class ZOV_API ZOVASNObjectContainer {
public:
    explicit ZOVASNObjectContainer(const ZOVOwnership& ownership = ZOV_OWNER);
    ZOVASNObjectContainer(const ZOVASNObjectContainer&) = delete;
    ZOVASNObjectContainer& operator=(const ZOVASNObjectContainer&) = delete;
    virtual ~ZOVASNObjectContainer();

    unsigned long size() const;
    /// False for a null pointer.
    bool push_back(ZOVASNObject* object);
    bool push_front(ZOVASNObject* object);
    /// Before the object at `position`; false if there is none, so it never appends.
    bool insert(unsigned long position, ZOVASNObject* object);

    /// Take an object out without deleting it; null if there is none.
    ZOVASNObject* erase(unsigned long position);
    ZOVASNObject* pop_front();
    ZOVASNObject* pop_back();

    /// Null if there is no such object.
    ZOVASNObject* front();
    const ZOVASNObject* front() const;
    ZOVASNObject* back();
    const ZOVASNObject* back() const;
    ZOVASNObject* operator[](unsigned long position);
    const ZOVASNObject* operator[](unsigned long position) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// A container whose objects are all of type T. Each named container is declared beside its element type.
template <class T>
class ZOV_API ZOVASNTemplateContainer : public ZOVASNObjectContainer {
    using Base = ZOVASNObjectContainer;

public:
    explicit ZOVASNTemplateContainer(const ZOVOwnership& ownership = ZOV_OWNER) : Base(ownership) {}

    using Base::push_back;
    /// For an owning container: nothing leaks if growing throws.
    bool push_back(std::unique_ptr<T> object) { return Base::push_back(object.get()) && object.release(); }

    T* erase(unsigned long position) { return static_cast<T*>(Base::erase(position)); }
    T* pop_front() { return static_cast<T*>(Base::pop_front()); }
    T* pop_back() { return static_cast<T*>(Base::pop_back()); }
    T* front() { return static_cast<T*>(Base::front()); }
    const T* front() const { return static_cast<const T*>(Base::front()); }
    T* back() { return static_cast<T*>(Base::back()); }
    const T* back() const { return static_cast<const T*>(Base::back()); }
    T* operator[](unsigned long position) { return static_cast<T*>(Base::operator[](position)); }
    const T* operator[](unsigned long position) const { return static_cast<const T*>(Base::operator[](position)); }
};
