// The flattened view in a form that frees itself, for tests and fuzzers.
#pragma once

#include <zov/issuance/certdata.h>
#include <zov/runtime/zovexception.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zovtest {

struct Flattened : ZOVVector<veb_cert_data_elem_t> {
    Flattened() = default;
    Flattened(const Flattened&) = delete;
    Flattened& operator=(const Flattened&) = delete;
    ~Flattened() {
        for (const veb_cert_data_elem_t& element : *this) zov_free(element.data);
    }

    static std::string contentOf(const veb_cert_data_elem_t& element) {
        return {reinterpret_cast<const char*>(element.data), element.len};
    }

    std::vector<int> ids() const {
        std::vector<int> all;
        for (const veb_cert_data_elem_t& element : *this) all.push_back(element.id);
        return all;
    }
};

/// For fuzzers: the object may be refused, but whatever was appended must be a whole block of at least one byte.
template <class T>
void exerciseFlattening(int (*flatten)(const T&, ZOVVector<veb_cert_data_elem_t>&), const T& object) {
    Flattened list;
    try {
        flatten(object, list);
    } catch (const ZOVException&) {
        // An unknown algorithm, a malformed key or a malformed extension.
    }
    for (const veb_cert_data_elem_t& element : list) {
        if (Flattened::contentOf(element).empty()) std::abort();
    }
}

}  // namespace zovtest
