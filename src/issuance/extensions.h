// Finding and reading extensions, for the builders and the flattened view.
#pragma once

#include "asn1/elements.h"

#include <zov/x509/extension.h>

namespace zov {

/// The first extension with this identifier, or null.
inline ZOVASNx509Extension* findExtension(const ZOVASNx509Extensions& extensions, Arcs id) {
    for (unsigned int i = 0; i < extensions.size(); ++i) {
        if (extensions[i]->extnID.is_equal(id)) return extensions[i];
    }
    return nullptr;
}

/// Decodes the extension's value, and gives the status.
inline int readExtensionValue(const ZOVASNx509Extension& extension, ZOVASNObject& value) {
    return extension.extnValue.is_present() ? decodeInto(value, extension.extnValue.bytes()) : ASN_VALUE_NOT_SET;
}

}  // namespace zov
