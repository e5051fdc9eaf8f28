// The sequence type of the public interface.
#pragma once

#include <vector>

template <class T>
class ZOVVector : public std::vector<T> {
public:
    using std::vector<T>::vector;
};
