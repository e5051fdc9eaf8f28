// A certificate's encoding as its issuer signed it.
#pragma once

#include <zov/runtime/zovbuffer.h>

class ZOVASNx509Certificate;

namespace zov {

/// As ZOVASNUtility::getDEREncoding, but a signed part that was decoded, and has not been changed since, keeps the
/// bytes that it was decoded from. Encoding it anew would drop an explicit DEFAULT, and so break the signature.
ZOVBuffer exactEncoding(const ZOVASNx509Certificate& certificate);

}  // namespace zov
