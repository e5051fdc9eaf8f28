// The encodings of a certificate and of a CRL as their issuers signed them. The library and the back ends share this
// header; it is not installed.
#pragma once

#include <zov/runtime/zovbuffer.h>

class ZOVASNCertificateList;
class ZOVASNx509Certificate;

namespace zov {

/// As ZOVASNUtility::getDEREncoding, but a signed part that was decoded, and has not been changed since, keeps the
/// bytes that it was decoded from. Encoding it anew would drop an explicit DEFAULT, and so break the signature. Path
/// validation knows a certificate by these bytes, however it came. A CRL's bytes take its entries as they stand, so
/// that handing them out for writing through get_value keeps the bytes while nothing else has changed.
ZOV_API ZOVBuffer exactEncoding(const ZOVASNx509Certificate& certificate);
ZOV_API ZOVBuffer exactEncoding(const ZOVASNCertificateList& crl);

}  // namespace zov
