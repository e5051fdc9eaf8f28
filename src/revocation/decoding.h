// Sources and caches keep DER, which threads may share, and decode it anew for every answer.
#pragma once

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovbuffer.h>

#include <memory>

namespace zov {

template <class T>
std::unique_ptr<T> decodeNew(const ZOVBuffer& der) {
    auto object = std::make_unique<T>();
    ZOVASNUtility::setDEREncoding(der.get(), *object);
    return object;
}

}  // namespace zov
