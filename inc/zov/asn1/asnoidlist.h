// The one list of known object identifiers. The enumeration, the arc arrays and the table of ZOVASNOID come from it.
#pragma once

// clang-format off

#define ZOV_PRIVATE_ARC 1, 3, 6, 1, 4, 999999999, 999999999, 999999999

/// X(type, name, arcs...). Callers store the type numbers, so none may change. Of two rows with the same arcs, a
/// lookup finds the first.
#define ZOV_KNOWN_OIDS(X) \
    X(1, AuthorityKeyIdentifier, 2, 5, 29, 35) \
    X(2, SubjectKeyIdentifier, 2, 5, 29, 14) \
    X(3, KeyUsage, 2, 5, 29, 15) \
    X(4, PrivateKeyUsagePeriod, 2, 5, 29, 16) \
    X(5, SubjectAlternativeName, 2, 5, 29, 17) \
    X(6, IssuerAlternativeName, 2, 5, 29, 18) \
    X(7, BasicConstraints, 2, 5, 29, 19) \
    X(8, CRLDistributionPoints, 2, 5, 29, 31) \
    X(9, ExtendedKeyUsage, 2, 5, 29, 37) \
    X(10, IssuingDistributionPoint, 2, 5, 29, 28) \
    X(11, CertificatePolicies, 2, 5, 29, 32) \
    X(12, PolicyMappings, 2, 5, 29, 33) \
    X(13, NameConstraints, 2, 5, 29, 30) \
    X(14, PolicyConstraints, 2, 5, 29, 36) \
    X(15, AuthorityInfoAccess, 1, 3, 6, 1, 5, 5, 7, 1, 1) \
    X(16, TLSFeature, 1, 3, 6, 1, 5, 5, 7, 1, 24) \
    X(17, SubjectDirectoryAttributes, 2, 5, 29, 9) \
    X(18, CRLNumber, 2, 5, 29, 20) \
    X(19, DeltaCRLIndicator, 2, 5, 29, 27) \
    X(20, inhibitAnyPolicy, 2, 5, 29, 54) \
    X(21, certificateIssuer, 2, 5, 29, 29) \
    X(22, CertificatePolicies_anyPolicy, 2, 5, 29, 32, 0) \
    X(23, PolicyQualifierId_CPSuri, 1, 3, 6, 1, 5, 5, 7, 2, 1) \
    X(24, PolicyQualifierId_UserNotice, 1, 3, 6, 1, 5, 5, 7, 2, 2) \
    X(25, CommonName, 2, 5, 4, 3) \
    X(26, SerialNumber, 2, 5, 4, 5) \
    X(27, CountryName, 2, 5, 4, 6) \
    X(28, LocalityName, 2, 5, 4, 7) \
    X(29, StateOrProvinceName, 2, 5, 4, 8) \
    X(30, OrganizationName, 2, 5, 4, 10) \
    X(31, OrganizationUnitName, 2, 5, 4, 11) \
    X(32, PostalCode, 2, 5, 4, 17) \
    X(33, EmailAddress, 1, 2, 840, 113549, 1, 9, 1) \
    X(34, DomainComponent, 0, 9, 2342, 19200300, 100, 1, 25) \
    X(35, DNQualifier, 2, 5, 4, 46) \
    X(36, GivenName, 2, 5, 4, 42) \
    X(37, Initials, 2, 5, 4, 43) \
    X(38, Generation, 2, 5, 4, 44) \
    X(39, Userid, 0, 9, 2342, 19200300, 100, 1, 1) \
    X(40, Title, 2, 5, 4, 12) \
    X(41, Street, 2, 5, 4, 9) \
    X(42, rfc822Mailbox, 0, 9, 2342, 19200300, 100, 1, 3) \
    X(43, RSA, 1, 2, 840, 113549, 1, 1, 1) \
    X(44, DSA, 1, 3, 14, 3, 2, 12) \
    X(198, DSA_KEY, 1, 2, 840, 10040, 4, 1) \
    X(45, DESCBC, 1, 3, 14, 3, 2, 7) \
    X(46, MD2WithRSASignature, 1, 2, 840, 113549, 1, 1, 2) \
    X(47, MD5WithRSASignature, 1, 2, 840, 113549, 1, 1, 4) \
    X(48, SHA1WithRSASignature, 1, 2, 840, 113549, 1, 1, 5) \
    X(49, SHA256WithRSASignature, 1, 2, 840, 113549, 1, 1, 11) \
    X(50, SHA384WithRSASignature, 1, 2, 840, 113549, 1, 1, 12) \
    X(51, SHA512WithRSASignature, 1, 2, 840, 113549, 1, 1, 13) \
    X(52, SHA224WithRSASignature, 1, 2, 840, 113549, 1, 1, 14) \
    X(53, AES, 2, 16, 840, 1, 101, 3, 4, 1) \
    X(54, AES128CBCPAD, 2, 16, 840, 1, 101, 3, 4, 1, 2) \
    X(55, AES192CBCPAD, 2, 16, 840, 1, 101, 3, 4, 1, 22) \
    X(56, AES256CBCPAD, 2, 16, 840, 1, 101, 3, 4, 1, 42) \
    X(57, SHA3_224WithRSASignature, 2, 16, 840, 1, 101, 3, 4, 3, 13) \
    X(58, SHA3_256WithRSASignature, 2, 16, 840, 1, 101, 3, 4, 3, 14) \
    X(59, SHA3_384WithRSASignature, 2, 16, 840, 1, 101, 3, 4, 3, 15) \
    X(60, SHA3_512WithRSASignature, 2, 16, 840, 1, 101, 3, 4, 3, 16) \
    X(61, MGF1, 1, 2, 840, 113549, 1, 1, 8) \
    X(62, RSASSAPSSSignature, 1, 2, 840, 113549, 1, 1, 10) \
    X(63, SHA1WithDSASignature, 1, 2, 840, 10040, 4, 3) \
    X(64, SHA224WithDSASignature, 2, 16, 840, 1, 101, 3, 4, 3, 1) \
    X(65, SHA256WithDSASignature, 2, 16, 840, 1, 101, 3, 4, 3, 2) \
    X(66, SHA384WithDSASignature, 2, 16, 840, 1, 101, 3, 4, 3, 3) \
    X(67, SHA512WithDSASignature, 2, 16, 840, 1, 101, 3, 4, 3, 4) \
    X(68, SHA3_224WithDSASignature, 2, 16, 840, 1, 101, 3, 4, 3, 5) \
    X(69, SHA3_256WithDSASignature, 2, 16, 840, 1, 101, 3, 4, 3, 6) \
    X(70, SHA3_384WithDSASignature, 2, 16, 840, 1, 101, 3, 4, 3, 7) \
    X(71, SHA3_512WithDSASignature, 2, 16, 840, 1, 101, 3, 4, 3, 8) \
    X(72, PBEWithMD2AndDESCBC, 1, 2, 840, 113549, 1, 5, 1) \
    X(73, PBEWithMD5AndDESCBC, 1, 2, 840, 113549, 1, 5, 3) \
    X(74, PBEWithMD2AndRC2, 1, 2, 840, 113549, 1, 5, 4) \
    X(75, PBEWithMD5AndRC2, 1, 2, 840, 113549, 1, 5, 6) \
    X(76, PBEWithSHA1AndDESCBC, 1, 2, 840, 113549, 1, 5, 10) \
    X(77, PBEWithSHA1AndRC2, 1, 2, 840, 113549, 1, 5, 11) \
    X(78, PKCS5_PBKDF2, 1, 2, 840, 113549, 1, 5, 12) \
    X(79, PKCS5_PBES2, 1, 2, 840, 113549, 1, 5, 13) \
    X(80, PKCS5_PBMAC1, 1, 2, 840, 113549, 1, 5, 14) \
    X(81, PBEWithSHA1And40BitRC2, 1, 2, 840, 113549, 1, 12, 5, 1, 5) \
    X(82, PBEWithSHA1And128BitRC2, 1, 2, 840, 113549, 1, 12, 5, 1, 4) \
    X(83, PBEWithSHA1And40BitRC4, 1, 2, 840, 113549, 1, 12, 5, 1, 2) \
    X(84, PBEWithSHA1And128BitRC4, 1, 2, 840, 113549, 1, 12, 5, 1, 1) \
    X(85, PBEWithSHA1And3DESCBC_DEPRECATED, 1, 2, 840, 113549, 1, 12, 5, 1, 3) \
    X(86, MD2DigestAlgorithm, 1, 2, 840, 113549, 2, 2) \
    X(87, MD5DigestAlgorithm, 1, 2, 840, 113549, 2, 5) \
    X(88, HMACWithSHA1DigestAlgorithm, 1, 2, 840, 113549, 2, 7) \
    X(89, HMACWithSHA224DigestAlgorithm, 1, 2, 840, 113549, 2, 8) \
    X(90, HMACWithSHA256DigestAlgorithm, 1, 2, 840, 113549, 2, 9) \
    X(91, HMACWithSHA384DigestAlgorithm, 1, 2, 840, 113549, 2, 10) \
    X(92, HMACWithSHA512DigestAlgorithm, 1, 2, 840, 113549, 2, 11) \
    X(93, HMACWithSHA512_224DigestAlgorithm, 1, 2, 840, 113549, 2, 12) \
    X(94, HMACWithSHA512_256DigestAlgorithm, 1, 2, 840, 113549, 2, 13) \
    X(95, RC2CBC, 1, 2, 840, 113549, 3, 2) \
    X(96, TripleDESCBC, 1, 2, 840, 113549, 3, 7) \
    X(97, RC5CBC, 1, 2, 840, 113549, 3, 9) \
    X(98, SHA1DigestAlgorithm, 1, 3, 14, 3, 2, 26) \
    X(99, SHA256DigestAlgorithm, 2, 16, 840, 1, 101, 3, 4, 2, 1) \
    X(100, SHA384DigestAlgorithm, 2, 16, 840, 1, 101, 3, 4, 2, 2) \
    X(101, SHA512DigestAlgorithm, 2, 16, 840, 1, 101, 3, 4, 2, 3) \
    X(102, SHA224DigestAlgorithm, 2, 16, 840, 1, 101, 3, 4, 2, 4) \
    X(103, SHA512_224DigestAlgorithm, 2, 16, 840, 1, 101, 3, 4, 2, 5) \
    X(104, SHA512_256DigestAlgorithm, 2, 16, 840, 1, 101, 3, 4, 2, 6) \
    X(105, SHA3_224DigestAlgorithm, 2, 16, 840, 1, 101, 3, 4, 2, 7) \
    X(106, SHA3_256DigestAlgorithm, 2, 16, 840, 1, 101, 3, 4, 2, 8) \
    X(107, SHA3_384DigestAlgorithm, 2, 16, 840, 1, 101, 3, 4, 2, 9) \
    X(108, SHA3_512DigestAlgorithm, 2, 16, 840, 1, 101, 3, 4, 2, 10) \
    X(109, SHAKE_224DigestAlgorithm, 2, 16, 840, 1, 101, 3, 4, 2, 11) \
    X(110, SHAKE_256DigestAlgorithm, 2, 16, 840, 1, 101, 3, 4, 2, 12) \
    X(111, HMAC_WITH_SHA3_224, 2, 16, 840, 1, 101, 3, 4, 2, 13) \
    X(112, HMAC_WITH_SHA3_256, 2, 16, 840, 1, 101, 3, 4, 2, 14) \
    X(113, HMAC_WITH_SHA3_384, 2, 16, 840, 1, 101, 3, 4, 2, 15) \
    X(114, HMAC_WITH_SHA3_512, 2, 16, 840, 1, 101, 3, 4, 2, 16) \
    X(115, AES128CCM, 2, 16, 840, 1, 101, 3, 4, 1, 7) \
    X(116, AES192CCM, 2, 16, 840, 1, 101, 3, 4, 1, 27) \
    X(117, AES256CCM, 2, 16, 840, 1, 101, 3, 4, 1, 47) \
    X(118, AES128GCM, 2, 16, 840, 1, 101, 3, 4, 1, 6) \
    X(119, AES192GCM, 2, 16, 840, 1, 101, 3, 4, 1, 26) \
    X(120, AES256GCM, 2, 16, 840, 1, 101, 3, 4, 1, 46) \
    X(121, SSLStepUpApproval, 2, 16, 840, 1, 113730, 4, 1) \
    X(122, CA_BrowserForum_DomainValidated, 2, 23, 140, 1, 2, 1) \
    X(123, CA_BrowserForum_OrganizationValidated, 2, 23, 140, 1, 2, 2) \
    X(124, CA_BrowserForum_IndividualValidated, 2, 23, 140, 1, 2, 3) \
    X(125, SymantecTrustNetwork_Policy, 2, 16, 840, 1, 113733, 1, 7, 54) \
    X(126, SymantecTrustNetwork_Policy_lt2k, 2, 16, 840, 1, 113733, 1, 8, 54, 1) \
    X(127, PKCS7ID, 1, 2, 840, 113549, 1, 7) \
    X(128, PKCS7DataID, 1, 2, 840, 113549, 1, 7, 1) \
    X(129, PKCS7SignedDataID, 1, 2, 840, 113549, 1, 7, 2) \
    X(130, PKCS7EnvelopedDataID, 1, 2, 840, 113549, 1, 7, 3) \
    X(131, PKCS7signedAndEnvelopedDataID, 1, 2, 840, 113549, 1, 7, 4) \
    X(132, PKCS7DigestedDataID, 1, 2, 840, 113549, 1, 7, 5) \
    X(133, PKCS7EncryptedDataID, 1, 2, 840, 113549, 1, 7, 6) \
    X(134, PKCS7dataWithAttributesID, 1, 2, 840, 113549, 1, 7, 7) \
    X(135, PKCS7encryptedPrivateKeyInfoID, 1, 2, 840, 113549, 1, 7, 8) \
    X(136, PKCS9friendlyName, 1, 2, 840, 113549, 1, 9, 20) \
    X(137, PKCS9localKeyID, 1, 2, 840, 113549, 1, 9, 21) \
    X(138, PKCS9x509Certificate, 1, 2, 840, 113549, 1, 9, 22, 1) \
    X(140, PKCS9extensionReq, 1, 2, 840, 113549, 1, 9, 14) \
    X(141, PKCS12KeyBag, 1, 2, 840, 113549, 1, 12, 10, 1, 1) \
    X(142, PKCS12ShroudedKeyBag, 1, 2, 840, 113549, 1, 12, 10, 1, 2) \
    X(143, PKCS12CertBag, 1, 2, 840, 113549, 1, 12, 10, 1, 3) \
    X(144, PKCS12CrlBag, 1, 2, 840, 113549, 1, 12, 10, 1, 4) \
    X(145, PKCS12SecretBag, 1, 2, 840, 113549, 1, 12, 10, 1, 5) \
    X(146, PKCS12SafeContentsBag, 1, 2, 840, 113549, 1, 12, 10, 1, 6) \
    X(147, pkcs12OfflineTransportMode, 1, 2, 840, 113549, 1, 12, 1, 1) \
    X(148, PKCS12pbeWithSHA1And128BitRC4, 1, 2, 840, 113549, 1, 12, 1, 1) \
    X(149, PKCS12pbeWithSHAAnd40BitRC4, 1, 2, 840, 113549, 1, 12, 1, 2) \
    X(150, PKCS12pbeWithSHAAnd3KeyTripleDESCBC, 1, 2, 840, 113549, 1, 12, 1, 3) \
    X(151, PKCS12pbeWithSHAAnd2KeyTripleDESCBC, 1, 2, 840, 113549, 1, 12, 1, 4) \
    X(152, PKCS12pbeWithSHAAnd128BitRC2CBC, 1, 2, 840, 113549, 1, 12, 1, 5) \
    X(153, PKCS12pbeWithSHAAnd40BitRC2CBC, 1, 2, 840, 113549, 1, 12, 1, 6) \
    X(154, PKIX_AD_OCSP, 1, 3, 6, 1, 5, 5, 7, 48, 1) \
    X(155, PKIX_AD_OCSP_basic, 1, 3, 6, 1, 5, 5, 7, 48, 1, 1) \
    X(156, PKIX_AD_OCSP_nonce, 1, 3, 6, 1, 5, 5, 7, 48, 1, 2) \
    X(157, PKIX_AD_OCSP_crl, 1, 3, 6, 1, 5, 5, 7, 48, 1, 3) \
    X(158, PKIX_AD_OCSP_response, 1, 3, 6, 1, 5, 5, 7, 48, 1, 4) \
    X(159, PKIX_AD_OCSP_nocheck, 1, 3, 6, 1, 5, 5, 7, 48, 1, 5) \
    X(160, PKIX_AD_OCSP_archive_cutoff, 1, 3, 6, 1, 5, 5, 7, 48, 1, 6) \
    X(161, PKIX_AD_OCSP_service_locator, 1, 3, 6, 1, 5, 5, 7, 48, 1, 7) \
    X(162, PKIX_AD_CA_Issuer, 1, 3, 6, 1, 5, 5, 7, 48, 2) \
    X(163, ExtendedKeyUsage_anyExtendedKeyUsage, 2, 5, 29, 37, 0) \
    X(164, ExtendedKeyUsage_serverAuth, 1, 3, 6, 1, 5, 5, 7, 3, 1) \
    X(165, ExtendedKeyUsage_clientAuth, 1, 3, 6, 1, 5, 5, 7, 3, 2) \
    X(166, ExtendedKeyUsage_codeSigning, 1, 3, 6, 1, 5, 5, 7, 3, 3) \
    X(167, ExtendedKeyUsage_emailProtection, 1, 3, 6, 1, 5, 5, 7, 3, 4) \
    X(168, ExtendedKeyUsage_timeStamping, 1, 3, 6, 1, 5, 5, 7, 3, 8) \
    X(169, ExtendedKeyUsage_ocspSigning, 1, 3, 6, 1, 5, 5, 7, 3, 9) \
    X(170, SHA1WithRSASignature_OIW, 1, 3, 14, 3, 2, 29) \
    X(171, SHA1WithDSASignature_OIW, 1, 3, 14, 3, 2, 27) \
    X(172, EC_NamedCurve_x25519, 1, 3, 101, 110) \
    X(173, EC_NamedCurve_x448, 1, 3, 101, 111) \
    X(174, EC_NamedCurve_ed25519, 1, 3, 101, 112) \
    X(175, EC_NamedCurve_ed448, 1, 3, 101, 113) \
    X(176, EC_NamedCurve_secp256r1, 1, 2, 840, 10045, 3, 1, 7) \
    X(177, EC_NamedCurve_secp384r1, 1, 3, 132, 0, 34) \
    X(178, EC_NamedCurve_secp521r1, 1, 3, 132, 0, 35) \
    X(179, EC_ecPublicKey, 1, 2, 840, 10045, 2, 1) \
    X(180, EC_ecPrivateKey, 1, 3, 6, 1, 5, 5, 7, 0, 65) \
    X(181, EC_ecdsa_with_SHA1, 1, 2, 840, 10045, 4, 1) \
    X(182, EC_ecdsa, 1, 0, 14888, 3, 0, 4) \
    X(183, EC_ecdsa_with_SHA224, 1, 2, 840, 10045, 4, 3, 1) \
    X(184, EC_ecdsa_with_SHA256, 1, 2, 840, 10045, 4, 3, 2) \
    X(185, EC_ecdsa_with_SHA384, 1, 2, 840, 10045, 4, 3, 3) \
    X(186, EC_ecdsa_with_SHA512, 1, 2, 840, 10045, 4, 3, 4) \
    X(187, EC_ecdsa_with_SHA3_224, 2, 16, 840, 1, 101, 3, 4, 3, 9) \
    X(188, EC_ecdsa_with_SHA3_256, 2, 16, 840, 1, 101, 3, 4, 3, 10) \
    X(189, EC_ecdsa_with_SHA3_384, 2, 16, 840, 1, 101, 3, 4, 3, 11) \
    X(190, EC_ecdsa_with_SHA3_512, 2, 16, 840, 1, 101, 3, 4, 3, 12) \
    X(191, PKCS12pbeWithSHA1AndAES128, 1, 3, 6, 1, 4, 1, 22554, 1, 1, 2, 1, 2) \
    X(192, PKCS12pbeWithSHA1AndAES192, 1, 3, 6, 1, 4, 1, 22554, 1, 1, 2, 1, 22) \
    X(193, PKCS12pbeWithSHA1AndAES256, 1, 3, 6, 1, 4, 1, 22554, 1, 1, 2, 1, 42) \
    X(194, PKCS12pbeWithSHA256AndAES128, 1, 3, 6, 1, 4, 1, 22554, 1, 2, 2, 1, 2) \
    X(195, PKCS12pbeWithSHA256AndAES192, 1, 3, 6, 1, 4, 1, 22554, 1, 2, 2, 1, 22) \
    X(196, PKCS12pbeWithSHA256AndAES256, 1, 3, 6, 1, 4, 1, 22554, 1, 2, 2, 1, 42) \
    X(197, on_dnsSRV, 1, 3, 6, 1, 5, 5, 7, 8, 7) \
    X(200, internet, 1, 3, 6, 1) \
    X(201, security, 1, 3, 6, 1, 5) \
    X(202, name_types, 1, 3, 6, 1, 5, 6) \
    X(199, gss_api_exported_name, 1, 3, 6, 1, 5, 6, 4) \
    X(204, services, 1, 3, 6, 1, 5, 7) \
    X(205, conf, 1, 3, 6, 1, 5, 7, 1) \
    X(206, per_conf, 1, 3, 6, 1, 5, 7, 1, 1) \
    X(207, rec_conf, 1, 3, 6, 1, 5, 7, 1, 2) \
    X(208, doa, 1, 3, 6, 1, 5, 7, 3) \
    X(209, per_doa, 1, 3, 6, 1, 5, 7, 3, 1) \
    X(210, rec_doa, 1, 3, 6, 1, 5, 7, 3, 2) \
    X(211, user_name, 1, 2, 840, 113554, 1, 2, 1, 1) \
    X(212, ZovixInternal, ZOV_PRIVATE_ARC) \
    X(213, ZOVRoot, ZOV_PRIVATE_ARC, 718375) \
    X(214, ZOV_Saltmarsh, ZOV_PRIVATE_ARC, 718375, 55524) \
    X(215, ZOV_CertificateExtensions, ZOV_PRIVATE_ARC, 718375, 55524, 2) \
    X(216, ZOV_InitialPolicy, ZOV_PRIVATE_ARC, 718375, 55524, 2, 1001) \
    X(217, ZOV_InitialName, ZOV_PRIVATE_ARC, 718375, 55524, 2, 1002) \
    X(218, ZOV_DiffieHellmanParms, ZOV_PRIVATE_ARC, 718375, 55524, 2, 2001) \
    X(219, ZOV_DSAParms, ZOV_PRIVATE_ARC, 718375, 55524, 2, 2002) \
    X(220, ZOV_EncryptedSymmetricKey, ZOV_PRIVATE_ARC, 718375, 55524, 2, 5001) \
    X(221, ZOV_CertificateRequest, ZOV_PRIVATE_ARC, 718375, 55524, 2, 5002) \
    X(222, DiffieHellman, ZOV_PRIVATE_ARC, 718375, 55524, 2, 6001) \
    X(223, ZOV_Kyber, ZOV_PRIVATE_ARC, 718375, 55524, 2, 6002) \
    X(224, ZOV_Dilithium, ZOV_PRIVATE_ARC, 718375, 55524, 2, 6003) \
    X(225, ZOV_Dilithium_with_SHA256, ZOV_PRIVATE_ARC, 718375, 55524, 2, 6005) \
    X(226, ZOV_Dilithium_with_SHA384, ZOV_PRIVATE_ARC, 718375, 55524, 2, 6006) \
    X(227, ZOV_Dilithium_with_SHA512, ZOV_PRIVATE_ARC, 718375, 55524, 2, 6007)

// clang-format on
