// Ordered sets of data sources and of validators.
#pragma once

#include <zov/asn1/asncontainer.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

/// Distinct pointers in the order in which they were added; the first has the highest priority.
/// A copy holds the same pointers. It does not lock.
template <class T>
class ZOVPrioritySet {
public:
    using const_iterator = typename std::vector<T>::const_iterator;

    ZOVPrioritySet() = default;
    ZOVPrioritySet(std::initializer_list<T> elements) {
        for (const T& element : elements) insert(element);
    }

    /// Adds the element at the end, or gives false if it is there already.
    bool insert(const T& element) {
        if (contains(element)) return false;
        elements_.push_back(element);
        return true;
    }
    /// Adds each element of the other set in turn.
    void insert(const ZOVPrioritySet& other) {
        for (const T& element : other) insert(element);
    }
    /// Forgets the elements without deleting them.
    void clear() noexcept { elements_.clear(); }

    bool contains(const T& element) const { return std::find(begin(), end(), element) != end(); }
    bool empty() const noexcept { return elements_.empty(); }
    std::size_t size() const noexcept { return elements_.size(); }
    const_iterator begin() const noexcept { return elements_.begin(); }
    const_iterator end() const noexcept { return elements_.end(); }

private:
    std::vector<T> elements_;
};

/// A container of pointers that, as their owner, deletes them when it is destroyed.
template <class Container>
class ZOVPtrContainer : public Container {
public:
    explicit ZOVPtrContainer(const ZOVOwnership& ownership = ZOV_OWNER) : ownership_(ownership) {}
    ZOVPtrContainer(const ZOVPtrContainer&) = delete;
    ZOVPtrContainer& operator=(const ZOVPtrContainer&) = delete;
    virtual ~ZOVPtrContainer() { cleanup(); }

    /// Empties the container. An owner deletes the elements, from the first to the last.
    void cleanup() noexcept {
        if (ownership_ == ZOV_OWNER) {
            for (auto* element : *this) delete element;
        }
        this->clear();
    }

private:
    ZOVOwnership ownership_;
};
