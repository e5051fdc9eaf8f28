// Decoding, copying and assembling whole elements, as the later folders all do.
#pragma once

#include "internal/asn1/ber.h"

#include <zov/asn1/asnconstructed.h>
#include <zov/asn1/asnoid.h>
#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>

#include <memory>

namespace zov {

/// As ZOVASNUtility::setDEREncoding and asncpy, but they give the status and trace nothing. Not for secrets.
inline int decodeInto(ZOVASNObject& object, Bytes der) {
    ZOVASNCBuffer in(der);
    return object.read(in);
}

inline int copyInto(ZOVASNObject& target, const ZOVASNObject& source) {
    ZOVASNBuffer der;
    ZOV_RETURN_IF_ERROR(source.write(der));
    return decodeInto(target, der.bytes());
}

/// ZOVASNUtility::setDEREncoding and asncpy into a new object.
template <class T>
std::unique_ptr<T> decodeNew(const ZOVBuffer& der) {
    auto object = std::make_unique<T>();
    ZOVASNUtility::setDEREncoding(der.get(), *object);
    return object;
}

template <class T>
std::unique_ptr<T> copyNew(const ZOVASNObject& source) {
    return decodeNew<T>(ZOVASNUtility::getDEREncoding(source));
}

/// Wraps elements that are already encoded, and gives the status. An ANY writes its content as it is, where a typed
/// element would encode it anew and so might break a signature.
inline int setConstructed(ZOVASNAny& element, int tagClass, unsigned int tag, const ZOVASNCBuffer& content) {
    element.set_class(tagClass);
    element.set_tag(tag);
    element.set_generate_constructed(true);
    return element.set_value(content);
}

/// For traces: the registered name, or else the dotted form.
inline ZOVString nameOrArcs(const ZOVASNObjectID& identifier) {
    ZOVASNBuffer text;
    if (identifier.display_name(text) != 0) identifier.display(text);
    return ZOVString(asText(text.bytes()));
}

}  // namespace zov
