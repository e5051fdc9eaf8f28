// The whole public interface.
#pragma once

#include <zov/runtime/asnbuffer.h>
#include <zov/runtime/zovagent.h>
#include <zov/runtime/zovapi.h>
#include <zov/runtime/zovatomiccounter.h>
#include <zov/runtime/zovbuffer.h>
#include <zov/runtime/zovclock.h>
#include <zov/runtime/zovdbconnectscope.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zoverrors.h>
#include <zov/runtime/zovexception.h>
#include <zov/runtime/zovidentity.h>
#include <zov/runtime/zovlibrarymanager.h>
#include <zov/runtime/zovmemory.h>
#include <zov/runtime/zovmutex.h>
#include <zov/runtime/zovsafeptr.h>
#include <zov/runtime/zovsharedptr.h>
#include <zov/runtime/zovstring.h>
#include <zov/runtime/zovstrstream.h>
#include <zov/runtime/zovsystem.h>
#include <zov/runtime/zovthread.h>
#include <zov/runtime/zovtrace.h>
#include <zov/runtime/zovutility.h>
#include <zov/runtime/zovvebglobal.h>
#include <zov/runtime/zovvector.h>

#include <zov/asn1/asnbase.h>
#include <zov/asn1/asncodeset.h>
#include <zov/asn1/asnconstructed.h>
#include <zov/asn1/asncontainer.h>
#include <zov/asn1/asnoid.h>
#include <zov/asn1/asnoidlist.h>
#include <zov/asn1/asnoidregistry.h>
#include <zov/asn1/asnprimitive.h>
#include <zov/asn1/asnreaders.h>
#include <zov/asn1/asnstrng.h>
#include <zov/asn1/asntemplates.h>
#include <zov/asn1/asntime.h>
#include <zov/asn1/zovasnutility.h>

#include <zov/x500/asnnames.h>

#include <zov/x509/algorithmid.h>
#include <zov/x509/crl.h>
#include <zov/x509/distributionpoint.h>
#include <zov/x509/extension.h>
#include <zov/x509/extensionvalues.h>
#include <zov/x509/generalname.h>
#include <zov/x509/keystructures.h>
#include <zov/x509/mrntime.h>
#include <zov/x509/policies.h>
#include <zov/x509/utcdatetime.h>
#include <zov/x509/x509.h>
#include <zov/x509/zovvarianttime.h>

#include <zov/pkcs/attribute.h>
#include <zov/pkcs/contentinfo.h>
#include <zov/pkcs/keyrecord.h>
#include <zov/pkcs/pbeparams.h>
#include <zov/pkcs/pkcs10.h>
#include <zov/pkcs/pkcs12bags.h>
#include <zov/pkcs/pkcs7content.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/pkcs/providerkeyrecord.h>
#include <zov/pkcs/signeddata.h>

#include <zov/crypto/pkcs12derivation.h>
#include <zov/crypto/zovduvidedakryalgorithmfactory.h>
#include <zov/crypto/zovduvidedakrydigestalgorithm.h>
#include <zov/crypto/zovduvidedakrysignaturealgorithm.h>
#include <zov/crypto/zovduvidedakryutility.h>
#include <zov/crypto/zovkryalgorithm.h>
#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkryattachinfo.h>
#include <zov/crypto/zovkrycompositealgorithmfactory.h>
#include <zov/crypto/zovkryexception.h>
#include <zov/crypto/zovkrykey.h>
#include <zov/crypto/zovkrykeydh.h>
#include <zov/crypto/zovkrykeydsa.h>
#include <zov/crypto/zovkrymakers.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/crypto/zovkryutility_hybrid.h>
#include <zov/crypto/zovpasswordencryptor.h>

#include <zov/issuance/certdata.h>

#include <zov/store/zovdatasource.h>
#include <zov/store/zovdatastore.h>
#include <zov/store/zovitemcontainers.h>
#include <zov/store/zovstoreitems.h>

#include <zov/keydb/zovcompositedatastore.h>
#include <zov/keydb/zovdbconnectinfo.h>
#include <zov/keydb/zovdbdatasource.h>
#include <zov/keydb/zovdbdatastore.h>
#include <zov/keydb/zovdbexception.h>
#include <zov/keydb/zovdbmanager.h>
#include <zov/keydb/zovdbutility.h>

#include <zov/pkcs12/zovasnpkcs12.h>
#include <zov/pkcs12/zoviostream.h>
#include <zov/pkcs12/zovp12datasource.h>
#include <zov/pkcs12/zovp12datastore.h>

#include <zov/pem/zovp7datastore.h>
#include <zov/pem/zovpemdatastore.h>

#include <zov/token/zovbackendexceptions.h>
#include <zov/token/zovbackendmanagers.h>
#include <zov/token/zovcspdatastore.h>
#include <zov/token/zovcspmanager.h>
#include <zov/token/zovmanagersources.h>
#include <zov/token/zovmanagerstore.h>
#include <zov/token/zovslotdatastore.h>
#include <zov/token/zovslotmanager.h>

#include <zov/http/zovcurlagent.h>
#include <zov/http/zovhttpchannel.h>
#include <zov/http/zovhttpclient.h>
#include <zov/http/zovhttpparser.h>
#include <zov/http/zovhttppollchannel.h>
#include <zov/http/zovhttpresponse.h>
#include <zov/http/zovhttptoken.h>
#include <zov/http/zovthincurl.h>
#include <zov/http/zovurl.h>

#include <zov/revocation/zovcrlcachemgr.h>
#include <zov/revocation/zovdirdatasrc.h>
#include <zov/revocation/zovdirmanager.h>
#include <zov/revocation/zovhttpcrlclient.h>
#include <zov/revocation/zovhttpdatasource.h>
#include <zov/revocation/zovlrucache.h>
#include <zov/revocation/zovmemdatasrc.h>
#include <zov/revocation/zovvalexception.h>

#include <zov/ocsp/zovocspcache.h>
#include <zov/ocsp/zovocspclient.h>
#include <zov/ocsp/zovocsprequest.h>
#include <zov/ocsp/zovocspresponse.h>

#include <zov/validation/zovocspmanager.h>
#include <zov/validation/zovpriorityset.h>
#include <zov/validation/zovvalidator.h>
#include <zov/validation/zovvalmanager.h>
#include <zov/validation/zovvalmethod.h>
