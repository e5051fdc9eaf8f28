// What the PKCS #12 store shows of a file, and how it changes it.
#include "store_fixture.h"

#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/pkcs12/zovp12datasource.h>

namespace {

using namespace zovtest;
using namespace zovtest::pfx;

// The type of the index constant decides which kind of item a look-up returns, so one byLabel call
// form serves certificates, pairs, requests and keys.
constexpr auto kCertLabel = Store::CERT_INDEX_LABEL;
constexpr auto kPairLabel = Store::KEYCERT_INDEX_LABEL;
constexpr auto kRequestLabel = Store::KEYCERTREQ_INDEX_LABEL;
constexpr auto kKeyLabel = Store::KEY_INDEX_LABEL;
// UTF-8 for U+20AC, which lies above U+00FF. The tests use it as a label that the store cannot
// take: an insert or update with it returns 0, and a look-up finds nothing.
constexpr char kBeyondLatin1[] = "\xE2\x82\xAC";

// Zero or a negative count gives an empty string, because the count is tested before it is
// lowered.
std::string repeated(const std::string& text, int times) {
    std::string all;
    while (times-- > 0) all += text;
    return all;
}

// A file as another program might have written it. Names are UTF-16, and null leaves an attribute out.
class Foreign {
public:
    // The attributes have to be set first, since the bag is built from the shared name_ and id_.
    // The order of calls on a Foreign is the order of bags in the file, and several tests depend
    // on it.
    Foreign& cert(const ZOVASNx509Certificate& certificate, const char16_t* name, const char* id = nullptr) {
        setAttributes(name, id);
        pfx_.addCert(certificate, name_, id_, false);
        return *this;
    }
    Foreign& cert(const Identity& who, const char16_t* name, const char* id = nullptr) {
        return cert(*who.certificate, name, id);
    }
    /// An empty password leaves the key in the clear.
    Foreign& key(const Identity& who, const char16_t* name, const char* id = nullptr,
                 std::string_view password = kPassword) {
        setAttributes(name, id);
        ZOVASNPrivateKeyInfo info(ASN_SECURE);
        who.privateKey.getAsn(info);
        if (password.empty()) {
            pfx_.addPrivateKey(info, name_, id_);
            return *this;
        }
        ZOVASNEncryptedPrivateKeyInfo shrouded;
        // A password other than the default makes a key that the store, opened with its own
        // password, finds but cannot decrypt.
        ZOVKRYUtility::getEncryptedPrivateKeyInfo(Store::DefaultEncryptionAlgorithm, info, viewOf(password), shrouded,
                                                  nullptr);
        pfx_.addEncryptedPrivateKey(shrouded, name_, id_);
        return *this;
    }
    Foreign& placeholder(const Identity& who, const char16_t* name, const char* id = nullptr) {
        // A pending request is kept as a certificate built from the request and signed with the
        // key of `who`. It shows as a request once a key bag shares its identifier or name; alone
        // it does not show at all.
        const auto request = makeRequest("CN=pending", {}, {who.publicKey, who.privateKey});
        ZOVASNx509Certificate certificate;
        ZOVKeyCertReqItem::buildCertReqCertificate(certificate, request->signatureAlgorithm, *request, who.privateKey,
                                                   *ZOVKRYUtility::getDefaultAlgorithmFactory());
        return cert(certificate, name, id);
    }
    std::string file() { return encode(pfx_); }

private:
    void setAttributes(const char16_t* name, const char* id) {
        // Both fields are reused from bag to bag. Without clearing them, a null argument would
        // pass on the attribute of the bag before instead of leaving it out.
        name_.empty();
        id_.empty();
        // The identifier is the characters themselves, so "1" is the single octet 0x31.
        if (id) id_.set_value(zov::asBytes(id));
        if (!name) return;
        std::string units;
        // BMPString wants the high octet first: U+20AC becomes 20 AC, and 'x' becomes 00 78. The
        // list form of += appends two characters, so the zero octet is kept. An empty name that is
        // not null still gives a BMPString, of length zero.
        for (; *name; ++name) units += {static_cast<char>(*name >> 8), static_cast<char>(*name)};
        readInto(name_, tlv(0x1E, units));
    }

    ZOVASNPFX pfx_;
    ZOVASNBMPString name_;
    ZOVASNOctetString id_;
};

// Each test runs on a store that is bound to `image`: a commit rewrites `image`, and a test reads
// it back there or opens a second store on it. The identities are made anew for each test.
class Pkcs12Store : public testing::Test {
protected:
    // An empty image is the usual start; a test that needs bags calls open() again with a file
    // from Foreign.
    void SetUp() override { open(""); }

    void open(const std::string& file) {
        // The old store goes first, because it may still write to `image` when it is destroyed,
        // and that would spoil the new file.
        store.reset();
        image = file;
        store = std::make_unique<Store>(storePassword(), image, false);
    }

    /// What the store holds, which a store that is opened on its image must hold too.
    std::string held() {
        const std::string text = summary(*store);
        // The second store is read-only and knows nothing but the octets in `image`, so a change
        // made in memory but not committed shows up here as a difference.
        EXPECT_EQ(summary(Store(storePassword(), image, true)), text);
        return text;
    }

    /// `change` must give 0, or throw `code`, and leave no trace in memory or for a later commit.
    void expectRefused(int code, auto change) {
        // A copy, because the commit below may rewrite `image`.
        const ZOVString before = image;
        // If the change throws, the inner check is skipped and the code of the exception is
        // compared. With `code` 0 the change has to return 0 without throwing.
        EXPECT_EQ(codeOf([&] { EXPECT_EQ(change(), 0); }), code);
        EXPECT_EQ(image.view(), before.view());
        // duplicate() throws on a store with uncommitted changes, so its success shows that the
        // refused change did not leave the store dirty.
        EXPECT_NO_THROW(delete store->duplicate());
        // A commit is forced to bring out leftovers that memory might still hold. The decoded
        // items are then compared, not the octets, so that a rewrite with the same items passes.
        store->commitCurrentVersion();
        ZOVASNPFX was, is;
        decode(was, before.view());
        decode(is, image.view());
        EXPECT_EQ(itemsOf(is), itemsOf(was));
    }

    // `a` issues both `b` and `c`. The initializers use earlier members, so the order of these
    // declarations matters.
    const Identity a = makeCa("CN=a"), b = makeLeaf(a, "CN=b"), c = makeLeaf(a, "CN=c");
    // The key of `b` under another subject and certificate, for the cases where two certificates
    // claim one key.
    const Identity renewedB = makeIdentity("CN=b2", &a, {}, {b.publicKey, b.privateKey});
    const ZOVKRYKeyPair pending = makeKeys();
    // Declared before `store` so that it is destroyed after it: the store can write its last
    // changes to `image` on the way out.
    ZOVString image;
    std::unique_ptr<Store> store;
};

// Pins down how bags are joined and labelled. An equal identifier or an equal name joins a
// certificate to a key, and the label comes from the certificate first, then the key, then the
// subject.
TEST_F(Pkcs12Store, ShowsBagsAsItems) {
    // Certificate "x" with identifier 1 and key "x" with identifier 2 join by name. Certificate
    // "x" and key "y" join by identifier 1 and show as "x", but stay apart when the key has no
    // identifier. A name with U+20AC is dropped for the subject, while U+00E9 is kept. Of two lone
    // certificates called "x", one shows.
    const std::pair<std::string, std::string> cases[] = {
        {Foreign().cert(a, nullptr).key(b, nullptr).file(), "cert:CN=a key:PEMPrivateKey"},
        {Foreign().cert(a, u"x", "1").key(a, u"x", "2").file(), "pair:x"},
        {Foreign().cert(a, u"x", "1").key(a, u"y", "1", "").file(), "pair:x"},
        {Foreign().cert(a, u"x", "1").key(a, u"y").file(), "cert:x key:y"},
        {Foreign().cert(a, u"", "1").key(a, u"y", "1").cert(b, u"").file(), "cert: pair:y"},
        {Foreign().cert(a, nullptr, "1").key(a, nullptr, "1").file(), "pair:CN=a"},
        {Foreign().cert(a, u"\u20AC").cert(b, u"\u20AD").cert(c, u"\u00E9").file(),
         "cert:CN=a cert:CN=b cert:\xC3\xA9"},
        {Foreign().cert(a, u"x").cert(b, u"x").file(), "cert:x"},
        // A label of more than 127 octets has a length of two.
        {Foreign().cert(a, std::u16string(100, u'\u00E9').c_str()).file(), "cert:" + repeated("\xC3\xA9", 100)},
        {Foreign().cert(b, u"x", "1").cert(renewedB, u"y", "1").key(b, nullptr, "1").file(), "pair:x"},
        {Foreign().key(a, u"shrouded").key(b, u"plain", nullptr, "").file(), "key:plain key:shrouded"},
        {Foreign().placeholder(a, nullptr, "1").key(a, u"y", "1").placeholder(b, u"lost").file(), "request:y"},
    };
    for (const auto& [file, expected] : cases) {
        open(file);
        EXPECT_EQ(summary(*store), expected);
    }
}

TEST_F(Pkcs12Store, FindsItemsByEveryIndex) {
    // One item of each kind: `a` a lone certificate, `b` a pair, `c` a lone key, and below a
    // request. Each index can then be checked both for finding its own item and for passing over
    // the others.
    open(Foreign().cert(a, u"a").cert(b, nullptr, "1").key(b, u"b", "1").key(c, u"c").file());
    store->insertItem(requestItem(pending, "r"));
    EXPECT_EQ(bytesOf(byLabel(*store, kCertLabel, "a")->getCertificateDER()), a.der());
    EXPECT_EQ(keyIn(*byLabel(*store, kPairLabel, "b")), b.keyDer());
    EXPECT_EQ(keyIn(*byLabel(*store, kKeyLabel, "c")), c.keyDer());
    EXPECT_TRUE(byLabel(*store, kRequestLabel, "r"));
    // Labels are case-sensitive, and a label is found only through the index of its own kind: the
    // request "r" is neither a certificate nor a pair.
    EXPECT_FALSE(byLabel(*store, kCertLabel, "A") || byLabel(*store, kCertLabel, "r") ||
                 byLabel(*store, kPairLabel, "a") || byLabel(*store, kPairLabel, "r") ||
                 byLabel(*store, kKeyLabel, "b") || byLabel(*store, kPairLabel, kBeyondLatin1));

    for (const Identity* who : {&a, &b, &c}) {
        ZOVASNIssuerAndSerialNumber id;
        ZOVASNUtility::getIssuerAndSerialNumber(who->tbs().issuer, who->tbs().serialNumber, id);
        // The order of this array has to follow the index values 1 to 3, as the loop counts
        // `index` along with it. Index and key must match in kind, or the store throws.
        const ZOVASNObject* const unique[] = {&who->certificate->signatureValue, &who->tbs(), &id};
        for (int index = 1; const ZOVASNObject* key : unique) {
            // `index` stays as it is here and goes up in the next call, so both kinds of item are
            // asked with the same number. For `c` both must come back empty, since its certificate
            // was not put in.
            EXPECT_EQ(!!std::unique_ptr<ZOVCertItem>(store->getItem(Store::CertUniqueIndex{index}, *key)), who == &a);
            EXPECT_EQ(!!std::unique_ptr<ZOVKeyCertItem>(store->getItem(Store::KeyCertUniqueIndex{index++}, *key)),
                      who == &b);
        }
        // The same scheme for indexes that can match several items: value 1 takes a subject and
        // value 2 a public key. The expected count is the comparison itself, 1 or 0.
        const ZOVASNObject* const multiple[] = {&who->tbs().subject, &who->tbs().subjectPublicKeyInfo};
        for (int index = 1; const ZOVASNObject* key : multiple) {
            EXPECT_EQ(store->getItemCount(Store::CertMultiIndex{index}, *key), who == &a);
            EXPECT_EQ(store->getItemCount(Store::KeyCertMultiIndex{index++}, *key), who == &b);
        }
    }
    const auto request = makeRequest("CN=pending");
    EXPECT_EQ(store->getItemCount(Store::KEYCERTREQ_INDEX_SUBJECT_NAME, request->certificationRequestInfo.subject), 1U);
    EXPECT_EQ(store->getItemCount(Store::KEYCERTREQ_INDEX_SUBJECT_NAME, a.tbs().subject), 0U);
    // Starts at a value that the search must overwrite. Positions count from 0 over the
    // certificates of the file, so `b`, the second one, is at 1.
    unsigned long position = 9;
    EXPECT_TRUE(store->findCertIndexBySignature(b.certificate->signatureValue, position) && position == 1);

    const ZOVASNNull wrong;
    // Counting with an unknown certificate index gives 0, whereas the calls below throw for a key
    // of the wrong type or an unknown index.
    EXPECT_EQ(store->getItemCount(Store::CertMultiIndex{7}, wrong), 0U);
    EXPECT_ZOV_THROW(store->getItems(Store::CERT_INDEX_SUBJECT_NAME, wrong), ZOVException, ZOV_ERR_INVALID_ARGUMENT,
                     "CERT_INDEX_SUBJECT_NAME expects ZOVASNx500Name.");
    EXPECT_ZOV_THROW(store->getItems(Store::KeyMultiIndex{1}, wrong), ZOVException, 1, "Unknown index supplied.");
    // The iterator is made before the deletion further down. It still steps over the one lone key
    // and then ends, so it does not follow later changes to the store.
    Store::ZOVP12KeyIterator keys(*store);
    EXPECT_ZOV_THROW(store->getNextCertItem(keys), ZOVException, ZOV_ERR_INVALID_ARGUMENT,
                     "Invalid argument: ZOVP12CertIterator expected.");
    store->deleteItem(keyItem(c.privateKey, "c"));
    EXPECT_TRUE(keys.next() && !keys.next() && keys.index() == 1);
}

// The indexed selections must give what a walk over every pair gives, in its order: a key shows with the first of
// its certificates only, and neither a request, a lone certificate nor a lone key is a pair.
TEST_F(Pkcs12Store, SelectsPairsAsAWalkOverAllPairsWould) {
    // `sameB` shares subject and key with `b`, and `otherB` shares the subject alone. The subject
    // index and the key index must therefore give different selections.
    const Identity sameB = makeIdentity("CN=b", &a, {}, {b.publicKey, b.privateKey});
    const Identity otherB = makeIdentity("CN=b", &a);
    Foreign file;
    file.cert(c, u"lone").cert(sameB, u"second", "1").cert(b, u"first", "1").key(b, u"first", "1");
    file.cert(otherB, u"other", "2").key(otherB, nullptr, "2", "").key(c, u"spare");
    // Keys in the clear come first; a nameless one is labelled all the same, and so is a request by its key.
    file.key(b, u"spare", nullptr, "").key(otherB, nullptr).key(c, u"first").placeholder(c, nullptr, "5");
    file.key(otherB, u"asked", "5").placeholder(b, u"request").key(b, u"request");
    open(file.placeholder(a, u"request", "3").key(a, u"request", "3").cert(a, u"a", "4").key(a, u"a", "4").file());
    const auto pairs = all<ZOVKeyCertItem>(*store);
    // Five real certificates give three pairs. "lone" has no key with its name, and "second" and
    // "first" share identifier 1, whose key counts once. The rest of the test would prove little
    // with fewer pairs.
    ASSERT_EQ(pairs.size(), 3U);

    // A unique look-up gives the first of the walk with the label.
    const auto keys = all<ZOVKeyItem>(*store);
    const auto requests = all<ZOVKeyCertReqItem>(*store);
    // Guards against a walk that comes back too short, which would make the comparisons below pass
    // with nothing to compare.
    ASSERT_GE(keys.size(), 3U);
    ASSERT_GE(requests.size(), 3U);
    // The key and the label, or nothing.
    const auto shown = [](const auto* item) {
        if (!item) return std::string();
        // A request holds its key in a nested item, while a key item is the key itself. Key and
        // label together tell apart two items with the same label, such as the two keys called
        // "spare".
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(*item)>, ZOVKeyCertReqItem>) {
            return keyIn(item->getPrivateKeyItem()) + textOf(*item);
        } else {
            return keyIn(*item) + textOf(*item);
        }
    };
    const auto firstOf = [&](const auto& walked, const std::string& label) {
        // The first match in walk order is the expected answer. A label that is not there, such as
        // "none", gives an empty string on both sides.
        const auto found =
            std::find_if(walked.begin(), walked.end(), [&](const auto& item) { return textOf(item) == label; });
        return shown(found == walked.end() ? nullptr : &*found);
    };
    for (const char* label : {"spare", "PEMPrivateKey", "first", "request", "asked", "a", "lone", "none"}) {
        SCOPED_TRACE(label);
        EXPECT_EQ(shown(byLabel(*store, kKeyLabel, label).get()), firstOf(keys, label));
        EXPECT_EQ(shown(byLabel(*store, kRequestLabel, label).get()), firstOf(requests, label));
    }

    // The expected result comes from decoding the certificate of each walked pair and comparing
    // one part of it by DER. This does not use the index under test, so the two sides can
    // disagree.
    const auto expect = [&](auto index, const ZOVASNObject& key, auto part) {
        std::vector<std::string> walked, selected;
        for (const auto& pair : pairs) {
            ZOVASNx509Certificate certificate;
            readInto(certificate, certificateIn(pair));
            if (derOf(part(certificate.tbsCertificate)) == derOf(key)) walked.push_back(textOf(pair));
        }
        const auto items = own(store->getItems(index, key));
        for (const auto& item : *items) selected.push_back(textOf(*item));
        // Vectors are compared, so order counts as well as content.
        EXPECT_EQ(selected, walked) << derOf(key).size();
        EXPECT_EQ(store->getItemCount(index, key), walked.size());
    };
    // `c` has no pair, so it checks that an empty selection and a count of 0 agree with the walk.
    for (const Identity* who : {&a, &b, &c, &sameB, &otherB}) {
        expect(
            Store::KEYCERT_INDEX_SUBJECT_NAME, who->tbs().subject, [](auto& tbs) -> auto& { return tbs.subject; });
        expect(
            Store::KEYCERT_INDEX_SUBJECT_PUBLIC_KEY_INFO, who->tbs().subjectPublicKeyInfo,
            [](auto& tbs) -> auto& { return tbs.subjectPublicKeyInfo; });
    }
    // A fixed number beside the comparison with the walk: the key shared by `sameB` and `b` gives
    // one pair for CN=b, and `otherB` gives the other.
    EXPECT_EQ(store->getItemCount(Store::KEYCERT_INDEX_SUBJECT_NAME, b.tbs().subject), 2U);
}

TEST_F(Pkcs12Store, ALookupDecryptsOnlyTheKeyThatItReturns) {
    Foreign file;
    // Each kind gets one key under a foreign password, placed before the good one. A look-up that
    // decrypted on its way to the match would throw at the bad key.
    file.key(a, u"bad", nullptr, "other").key(a, u"good");
    file.cert(b, nullptr, "1").key(b, u"bad pair", "1", "other").cert(c, nullptr, "2").key(c, u"good pair", "2");
    file.placeholder(a, u"bad request").key(a, u"bad request", nullptr, "other");
    open(file.placeholder(b, u"good request").key(b, u"good request").file());
    EXPECT_TRUE(byLabel(*store, kKeyLabel, "good") && byLabel(*store, kPairLabel, "good pair") &&
                byLabel(*store, kRequestLabel, "good request"));
    // Done twice, so that a first failure cannot leave something behind that makes the second
    // attempt succeed.
    for (int again = 0; again < 2; ++again) {
        EXPECT_THROW(byLabel(*store, kKeyLabel, "bad"), ZOVException);
        // A walk has to decrypt each pair that it returns, so one bad pair makes the whole walk
        // fail.
        EXPECT_THROW(all<ZOVKeyCertItem>(*store), ZOVException);
    }
}

TEST_F(Pkcs12Store, AnEmptyStoreIsEmptyAndRemembersItsProfile) {
    for (const bool pqc : {false, true}) {
        // Forty zero octets are no PKCS #12 file. Opened read-only they are an error; opened for
        // writing they count as no file yet, and an empty store is written in their place.
        ZOVString file(std::string(40, '\0'));
        EXPECT_ZOV_THROW(Store(storePassword(), file, true), ZOVException, ASN_INVALID_ENCODING);
        EXPECT_TRUE(Store(storePassword(), file, false, {}, pqc).isEmpty());
        ZOVASNPFX pfx;
        ASSERT_EQ(decode(pfx, file.view()), 0);
        // The empty file carries one entry in the CRL list, though isEmpty() is true. It
        // disappears with the first item, as the check for zero CRLs below shows.
        EXPECT_EQ(pfx.crls[0]->encoding.size(), 892U);

        // Opened with the opposite flag on purpose: the algorithms checked below must follow the
        // flag the file was created with, not this one.
        Store reopened(storePassword(), file, false, {}, !pqc);
        reopened.insertItem(pairItem(a, "a"));
        EXPECT_FALSE(reopened.isEmpty());
        Profile profile;
        ASSERT_EQ(decode(pfx, file.view(), &profile), 0);
        EXPECT_EQ(pfx.crls.size(), 0U);
        EXPECT_EQ(std::tuple(int{profile.encAlg}, int{profile.macAlg}, int{schemeOf(*pfx.encryptedPrivateKeys[0])}),
                  pqc ? std::tuple(79, 100, 79) : std::tuple(150, 98, 150));
        reopened.deleteItem(pairItem(a, "a"));
        EXPECT_TRUE(reopened.isEmpty() && Store(storePassword(), file, true).isEmpty());
    }
}

TEST_F(Pkcs12Store, KeepsWhatItDoesNotShow) {
    const std::string crl = derOf(*makeCrl(a));
    // Neither bag is shown as an item, yet the store is not empty, and both must still be in the
    // file after an insert and a password change.
    open(fileOfBags(crlBag(crl) + secretBag("secret")));
    EXPECT_FALSE(store->isEmpty());
    // A result of 0 means that nothing was inserted: the store does not take CRL items, although
    // it keeps a CRL that is already there.
    EXPECT_EQ(store->insertItem(ZOVCrlItem(bufferOf(crl), labelDer("crl"))), 0);
    store->insertItem(certItem(a, "a"));
    store->setPassword(storePassword(), passwordOf("new"));
    EXPECT_TRUE(contains(image.view(), crl) && contains(image.view(), secretBag("secret")));

    // A new password would lock the owner out of a key that the store cannot see.
    open(fileOfBags(bag(kSafeContentsBag, sequence(bag(kShroudedKeyBag, derOf(Samples().shrouded))))));
    EXPECT_ZOV_THROW(store->setPassword(storePassword(), passwordOf("new")), ZOVException, ZOVDB_ERR_DB_WRITE_FAILED);
}

// A commit writes the contents that the store does not read as they were, whatever their encoding.
TEST_F(Pkcs12Store, KeepsTheContentsThatItDoesNotReadOctetForOctet) {
    const std::string data = oid(kPkcs + "0701"), encrypted = oid(kPkcs + "0706");
    const std::string tripleDes = sequence(oid(kPkcs + "0C0103") + sequence(tlv(0x04, "salt") + integer("07")));
    // The BER indefinite form: length octet 0x80, the content, then two zero octets as end marker.
    // Decoding and encoding again as DER would change these octets, so the test would notice it.
    const auto indefinite = [](unsigned char identifier, std::string_view content) {
        return std::string(1, static_cast<char>(identifier)) + "\x80" + std::string(content) + std::string(2, '\0');
    };
    // Builds the same encrypted content with whichever wrapper it is given, once with indefinite
    // and once with definite lengths. Its inner type is 2A0304 rather than data, so the store
    // cannot read it.
    const auto sealedAs = [&](auto wrap) {
        const std::string inner = wrap(0x30, oid("2A0304") + tripleDes + tlv(0x80, "12345678"));
        return wrap(0x30, encrypted + wrap(0xA0, wrap(0x30, integer("00") + inner)));
    };
    const std::string unread[] = {
        indefinite(0x30, oid("2A0306") + indefinite(0xA0, tlv(0x04, "other"))),
        // Encrypted, but not as data.
        sealedAs(indefinite),
        sealedAs(tlv),
        // Without a content, or with an empty SafeContents.
        sequence(data),
        sequence(encrypted),
        dataContent(sequence("")),
    };
    std::string contents;
    for (const std::string& each : unread) contents += each;
    open(fileOfContents(contents + dataContent(sequence(certBag(a.der())))));
    // Forces a rewrite of the whole file. The certificate after the unread contents must still be
    // read, and each of those contents must be found unchanged.
    store->insertItem(certItem(b, "b"));
    EXPECT_EQ(held(), "cert:CN=a cert:b");
    for (const std::string& each : unread) EXPECT_TRUE(contains(image.view(), each)) << toHex(each);
}

// A certificate and a key that belong together are matched by key, whichever comes first. The
// label already in the store wins and the new one is dropped.
TEST_F(Pkcs12Store, ALoneHalfJoinsTheOtherUnderItsLabel) {
    const Samples rsa;
    store->insertItem(keyItem(b.privateKey, "k1"));
    store->insertItem(keyItem(ZOVKRYKey(rsa.key), "k2"));
    store->insertItem(certItem(c, "\xC3\xA9"));
    EXPECT_EQ(held(), "cert:\xC3\xA9 key:k1 key:k2");
    EXPECT_EQ(store->insertItem(certItem(b, "dropped")), 1);
    EXPECT_EQ(store->insertItem(ZOVCertItem(rsa.certificate, labelDer("dropped"))), 1);
    EXPECT_EQ(store->insertItem(keyItem(c.privateKey, "dropped")), 1);
    // Inserting a key that its pair already holds still returns 1, but changes nothing.
    EXPECT_EQ(store->insertItem(keyItem(c.privateKey, "again")), 1);
    EXPECT_EQ(held(), "pair:k1 pair:k2 pair:\xC3\xA9");

    // Deletion goes by the certificate, not by the label "any". The key of the pair stays behind
    // and shows again as the lone key "k1".
    EXPECT_EQ(store->deleteItem(certItem(b, "any")), 1);
    EXPECT_EQ(store->deleteItem(keyItem(c.privateKey, "\xC3\xA9")), 1);
    EXPECT_EQ(held(), "cert:\xC3\xA9 pair:k2 key:k1");
    EXPECT_EQ(store->insertItem(keyItem(ZOVKRYKey(rsa.key), "again")), 1);
    EXPECT_EQ(store->deleteItem(*byLabel(*store, kPairLabel, "k2")), 1);
}

TEST_F(Pkcs12Store, ASecondCertificateDoesNotTakeTheKeyFromTheFirst) {
    open(Foreign().cert(b, u"old", "1").key(b, nullptr, "1", "").file());
    // The key in the clear has no name here, and both certificates end up as pairs with it. The
    // second shows under its subject and not under "new".
    EXPECT_EQ(store->insertItem(certItem(renewedB, "new")), 1);
    EXPECT_EQ(held(), "pair:old pair:CN=b2");
}

TEST_F(Pkcs12Store, APairAndItsRenewalShareALabelButNotAKey) {
    const auto request = requestItem(pending, "web");
    // The pair and the request get the same label but different keys. With a null identifier,
    // names are all that link the pair, which is the harder case.
    const auto prepare = [&](const char* id) {
        open(Foreign().cert(b, u"web", id).key(b, u"web", id).file());
        ASSERT_EQ(store->insertItem(request), 1);
        EXPECT_EQ(held(), "pair:web request:web");
    };
    // Run after each deletion, because a look-up by the shared name "web" alone could hand one
    // item the key of the other.
    const auto expectKeys = [&] {
        for (const auto& pair : all<ZOVKeyCertItem>(*store)) EXPECT_EQ(keyIn(pair), b.keyDer());
        for (const auto& each : all<ZOVKeyCertReqItem>(*store)) {
            EXPECT_EQ(keyIn(each.getPrivateKeyItem()), keyIn(request.getPrivateKeyItem()));
        }
    };
    // The cast gives both elements one type, without which the list has no deducible element type.
    for (const char* id : {"1", static_cast<const char*>(nullptr)}) {
        prepare(id);
        expectKeys();
        EXPECT_EQ(store->deleteItem(request), 1);
        EXPECT_EQ(held(), "pair:web");
        expectKeys();

        prepare(id);
        // A request without its key is no longer shown, so deleting the key alone removes the
        // whole request.
        EXPECT_EQ(store->deleteItem(request.getPrivateKeyItem()), 1);
        EXPECT_EQ(held(), "pair:web");
        expectKeys();

        prepare(id);
        // Would leave the certificate "web" alone beside the request's key of the same name, and
        // so is refused. Deleting the certificate instead works, and the key stays as a lone key.
        expectRefused(ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL, [&] { return store->deleteItem(keyItem(b.privateKey, "web")); });
        EXPECT_EQ(store->deleteItem(certItem(b, "web")), 1);
        EXPECT_EQ(held(), "request:web key:web");
        EXPECT_EQ(keyIn(*byLabel(*store, kKeyLabel, "web")), b.keyDer());
        expectKeys();

        prepare(id);
        EXPECT_EQ(store->deleteItem(pairItem(b, "web")), 1);
        EXPECT_EQ(held(), "request:web");
        expectKeys();
        // The new certificate carries the public key of the request, so it joins the key already
        // stored, and the request becomes a pair under the new label.
        EXPECT_EQ(store->updateItem(request, certItem(makeIdentity("CN=b", &a, {}, pending), "renewed")), 1);
        EXPECT_EQ(held(), "pair:renewed");
    }
}

TEST_F(Pkcs12Store, ARenewalWithTheSameKeyNeverCostsTheOtherItemThatKey) {
    // Unlike in the test before, the request has the very key of `b`, so one key bag may serve
    // both items.
    const auto request = requestItem({b.publicKey, b.privateKey}, "web");
    const auto prepare = [&](const auto& first) {
        open("");
        store->insertItem(first);
        store->insertItem(request);
        EXPECT_EQ(held(), "pair:web request:web");
    };
    // The certificate gets the request's key bag, by its name.
    prepare(certItem(b, "web"));
    // The certificate came in without a key and relies on the one the request brought. Deleting
    // the request must leave that key in place, and deleting the pair must leave it to the
    // request.
    EXPECT_EQ(store->deleteItem(request), 1);
    EXPECT_EQ(held(), "pair:web");
    prepare(certItem(b, "web"));
    EXPECT_EQ(store->deleteItem(pairItem(b, "web")), 1);
    EXPECT_EQ(held(), "request:web");

    prepare(pairItem(b, "web"));
    // The pair is taken apart in two steps, and the request must still have a key after both.
    store->deleteItem(certItem(b, "web"));
    EXPECT_EQ(store->deleteItem(keyItem(b.privateKey, "web")), 1);
    EXPECT_EQ(held(), "request:web");
}

// The item holds the bag's certificate as it stands, whatever bytes the bag says it was read from.
TEST_F(Pkcs12Store, BuildsAnItemFromABagOfTheCallers) {
    const auto itemOf = [&](const ZOVASNP12CertificateBlob& bag) {
        std::unique_ptr<ZOVCertItem> item;
        store->processCertificate(&bag, item);
        return item ? std::string(bytesOf(item->getCertificateDER())) : "no item";
    };
    ZOVASNP12CertificateBlob bag;
    readInto(bag.certificate, a.der());
    EXPECT_EQ(itemOf(bag), a.der());

    // The recorded octets are those of `a` while the decoded certificate is `b`, so an item built
    // from the recorded octets would be wrong and be caught.
    bag.encoding = ZOVBuffer(zov::asBytes(a.der()));
    readInto(bag.certificate, b.der());
    EXPECT_EQ(itemOf(bag), b.der());
    // Changes a field after decoding, so the item must be encoded from the fields. The last check
    // makes sure that the change really alters the DER.
    ASSERT_EQ(bag.certificate.tbsCertificate.serialNumber.set_value(77L), 0);
    EXPECT_EQ(itemOf(bag), derOf(bag.certificate));
    EXPECT_NE(derOf(bag.certificate), b.der());
}

TEST_F(Pkcs12Store, DeletingAPairSparesAnotherWithItsNameOrIdentifier) {
    // In the first round `c` shares the name "x" with `b`, in the second the identifier 1. The
    // other attribute differs each time.
    for (const auto& [name, id] : {std::pair(u"x", "2"), std::pair(u"y", "1")}) {
        // The key of `c` comes before that of `b`, so taking the first key with a matching name or
        // identifier would give `b` the wrong one.
        open(Foreign().cert(b, u"x", "1").cert(c, name, id).key(c, name, id).key(b, u"x", "1").file());
        EXPECT_EQ(keyIn(*byLabel(*store, kPairLabel, "x")), b.keyDer());
        EXPECT_EQ(store->deleteItem(pairItem(b, "x")), 1);
        const auto left = all<ZOVKeyCertItem>(*store);
        ASSERT_EQ(left.size(), 1U);
        EXPECT_EQ(std::pair(certificateIn(left[0]), keyIn(left[0])), std::pair(c.der(), c.keyDer()));
    }
}

TEST_F(Pkcs12Store, DeletingARequestTakesBothFormsOfItsKeyButNotAPairs) {
    // Two key bags of `b` carry identifier 1, one encrypted as "x" and one in the clear as "y".
    // Both belong to the request and go with it. The key of `c` shares just the name and stays.
    open(Foreign().placeholder(b, u"x", "1").key(b, u"x", "1").key(b, u"y", "1", "").key(c, u"x").file());
    // The item passed in holds a different key from the one in the file, so the request is found
    // by its label.
    EXPECT_EQ(store->deleteItem(requestItem(pending, "x")), 1);
    EXPECT_EQ(held(), "key:x");
    EXPECT_EQ(keyIn(*byLabel(*store, kKeyLabel, "x")), c.keyDer());

    // One key serves the pair and the request by name. Deleting the request must leave it, because
    // the pair still needs it.
    open(Foreign().cert(b, u"x").key(b, u"x").placeholder(b, u"x").file());
    EXPECT_EQ(store->deleteItem(requestItem(pending, "x")), 1);
    EXPECT_EQ(held(), "pair:x");
}

TEST_F(Pkcs12Store, ARefusedChangeLeavesNoTrace) {
    const Identity d = makeCa("CN=d"), e = makeCa("CN=e");
    const auto request = requestItem(pending, "request");
    // A request without a key bag is in the file but not shown. A later step checks that deleting
    // it as a request returns 0 and changes nothing.
    open(Foreign().placeholder(e, u"keyless").file());
    store->insertItem(certItem(a, "cert"));
    store->insertItem(pairItem(b, "pair"));
    store->insertItem(keyItem(c.privateKey, "key"));
    store->insertItem(request);
    const std::string before = held();
    const auto insert = [&](int code, const auto& item) {
        expectRefused(code, [&] { return store->insertItem(item); });
    };
    const auto update = [&](int code, const auto& oldItem, const auto& newItem) {
        expectRefused(code, [&] { return store->updateItem(oldItem, newItem); });
    };
    constexpr int kLabel = ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL;

    // The first group repeats something that has to be unique: a label, a certificate or a public
    // key. `renewedB` under "new" is refused because its key belongs to "pair".
    insert(kLabel, certItem(d, "pair"));
    insert(kLabel, certItem(renewedB, "new"));
    insert(kLabel, requestItem(makeKeys(), "request"));
    insert(ZOVDB_ERR_DUP_UNIQUE_KEY_SIGNATURE, pairItem(a, "new"));
    insert(ZOVDB_ERR_DUP_UNIQUE_KEY_SUBJECT_PUBLIC_KEY_INFO, requestItem(pending, "new"));

    // These would give a certificate a stranger's key, or hide a key.
    insert(kLabel, certItem(d, "key"));
    insert(kLabel, pairItem(d, "key"));
    insert(kLabel, keyItem(d.privateKey, "cert"));
    insert(kLabel, keyItem(d.privateKey, "pair"));
    insert(kLabel, requestItem(makeKeys(), "cert"));
    insert(kLabel, requestItem(makeKeys(), "key"));

    // The certificate can be stored, and the key cannot.
    insert(ZOV_ERR_INVALID_ARGUMENT, ZOVKeyCertItem(keyItem(d.publicKey, "new"), certItem(d, "new")));
    insert(0, certItem(d, kBeyondLatin1));
    insert(0, pairItem(d, kBeyondLatin1));
    insert(0, requestItem(makeKeys(), kBeyondLatin1));

    // An update replaces one item with another. If the new item is refused, the old one must still
    // be there, which expectRefused checks in memory and in the file.
    update(kLabel, certItem(a, "cert"), certItem(d, "pair"));
    update(kLabel, pairItem(b, "pair"), pairItem(d, "cert"));
    update(kLabel, request, certItem(d, "cert"));
    update(0, request, requestItem(makeKeys(), kBeyondLatin1));
    update(0, keyItem(c.privateKey, "key"), keyItem(d.privateKey, kBeyondLatin1));
    // No key is called "missing", so the update returns 0 and must not insert the new item either.
    update(0, keyItem(c.privateKey, "missing"), keyItem(d.privateKey, "new"));

    // "cert" is a certificate without a key, so there is no pair to delete, and the certificate
    // itself must stay.
    expectRefused(0, [&] { return store->deleteItem(pairItem(a, "cert")); });
    expectRefused(0, [&] { return store->deleteItem(requestItem(pending, "keyless")); });
    EXPECT_EQ(held(), before);

    // The same store must still accept valid updates after all the refusals. The pair keeps its
    // label with a new certificate for the same key, and the others change label.
    EXPECT_EQ(store->updateItem(certItem(a, "cert"), certItem(a, "cert2")), 1);
    EXPECT_EQ(store->updateItem(pairItem(b, "pair"), pairItem(renewedB, "pair")), 1);
    EXPECT_EQ(store->updateItem(keyItem(c.privateKey, "key"), keyItem(d.privateKey, "key2")), 1);
    EXPECT_EQ(store->updateItem(request, requestItem(pending, "request2")), 1);
    EXPECT_EQ(held(), "cert:cert2 pair:pair request:request2 key:key2");
}

TEST_F(Pkcs12Store, TakesEncryptedItemsAndUnsignedRequests) {
    const auto encrypted = [](const ZOVKRYKey& key, const char* label) {
        ZOVASNPrivateKeyInfo info(ASN_SECURE);
        key.getAsn(info);
        ZOVASNEncryptedPrivateKeyInfo shrouded;
        ZOVKRYUtility::getEncryptedPrivateKeyInfo(ZOVASNOID::PKCS5_PBES2, info, viewOf(kPassword), shrouded, nullptr);
        return ZOVEncKeyItem(shrouded, labelDer(label));
    };
    // An encrypted key on its own is not taken and gives 0, while encrypted pairs and requests
    // with a usable label are.
    EXPECT_EQ(store->insertItem(encrypted(b.privateKey, "key")), 0);
    EXPECT_EQ(store->insertItem(ZOVEncKeyCertItem(encrypted(b.privateKey, ""), certItem(b, kBeyondLatin1))), 0);
    // The key item has an empty label, so "b" comes from the certificate item.
    EXPECT_EQ(store->insertItem(ZOVEncKeyCertItem(encrypted(b.privateKey, ""), certItem(b, "b"))), 1);
    const auto request = makeRequest("CN=r", {}, pending);
    EXPECT_EQ(store->insertItem(ZOVEncKeyCertReqItem(encrypted(pending.getPrivateKey(), "r"), *request)), 1);
    const auto other = makeRequest("CN=c", {}, {c.publicKey, c.privateKey});
    // Just the unsigned part of the request goes in. The request read back below is signed, so the
    // store adds a signature with the key it was given.
    store->insertItem(ZOVKeyCertReqItem(keyItem(c.privateKey, ""), other->certificationRequestInfo, labelDer("c")));
    EXPECT_EQ(held(), "pair:b request:r request:c");
    byLabel(*store, kRequestLabel, "c")->getCertificationRequest(*other);
    EXPECT_TRUE(ZOVKRYUtility::isCertReqSigned(*other, nullptr));
}

TEST_F(Pkcs12Store, ABatchIsWrittenOnceAndNeverOverAnothersCommit) {
    // Taken before the changes, so it still knows the old state of `image` when the first store
    // writes.
    const std::unique_ptr<ZOVDataStore> stale(store->duplicate());
    const ZOVString before = image;
    // The false argument leaves the change in memory. The deletion below finds nothing and returns
    // 0, and therefore does not write the pending inserts either.
    store->insertItem(certItem(a, "a"), false);
    store->insertItem(pairItem(b, "b"), false);
    EXPECT_EQ(store->deleteItem(certItem(c, "c")), 0);
    EXPECT_EQ(image.view(), before.view());
    EXPECT_ZOV_THROW(store->duplicate(), ZOVException, ZOVDB_ERR_DB_WRITE_FAILED, "dirty duplicate not allowed");
    // Destroying the store writes the pending batch. Both items must be in `image` afterwards.
    store.reset();

    // `image` has changed since this copy was taken, and writing would overwrite the items of the
    // other store, so the insert is refused.
    EXPECT_ZOV_THROW(stale->insertItem(certItem(c, "c")), ZOVException, ZOVDB_ERR_DB_WRITE_FAILED);
    Store readOnly(storePassword(), image, true);
    EXPECT_ZOV_THROW(readOnly.deleteItem(pairItem(b, "b")), ZOVException, ZOVDB_ERR_DB_WRITE_FAILED, "read only");
    EXPECT_EQ(summary(readOnly), "cert:a pair:b");
}

TEST_F(Pkcs12Store, APasswordChangeIsWholeOrNotAtAll) {
    // The middle key is under another password and cannot be encrypted anew. The change has to
    // fail as a whole and not leave the first key under the new password.
    open(Foreign().key(a, u"good").key(b, u"bad", nullptr, "other").key(c, u"plain", nullptr, "").file());
    EXPECT_ZOV_THROW(store->setPassword(passwordOf("wrong"), passwordOf("new")), ZOVDBException,
                     ZOVDB_ERR_INVALID_DB_PASSWORD);
    EXPECT_THROW(store->setPassword(storePassword(), passwordOf("new")), ZOVException);
    EXPECT_NO_THROW(delete store->duplicate());
    // Deleting works without decrypting the key, and the password can then be changed.
    EXPECT_EQ(store->deleteItem(keyItem(b.privateKey, "bad")), 1);
    EXPECT_EQ(held(), "key:plain key:good");

    store->setPassword(storePassword(), passwordOf(""));
    // Inserted after the change, so it must be encrypted under the new password; the final check
    // opens the file with that one.
    store->insertItem(keyItem(b.privateKey, "later"));
    EXPECT_ZOV_THROW(Store(storePassword(), image, true), ZOVASNException, ASN_PKCS12_BAD_PASSWORD);
    EXPECT_EQ(summary(Store(passwordOf(""), image, true)), "key:plain key:good key:later");
}

TEST_F(Pkcs12Store, MakesATakenSubjectUniqueWithTheSerialNumber) {
    const ZOVASNBMPString noName;
    ZOVCertItemContainer items;
    // Each call gets the items made so far. The first certificate takes the plain subject, and the
    // second, finding it taken, adds a colon and the serial number in hex.
    for (int i = 0; i < 2; ++i) items.push_back(Store::createCertItem(items, *a.certificate, noName));
    EXPECT_EQ(textOf(*items[0]), "CN=a");
    EXPECT_EQ(textOf(*items[1]), "CN=a:" + toHex(zov::asText(a.tbs().serialNumber.bytes())));
}

TEST_F(Pkcs12Store, TheFrontReplacesAndDeletesEveryKindOfItem) {
    // The front takes over the store, so `store` is null from here on and the checks go through
    // `front` and `image`.
    ZOVP12DataStore front(std::move(store));
    // Compares the result, the view of the front and a fresh read-only store on `image`, so each
    // step must also have been written.
    const auto expectHeld = [&](int result, const char* text) {
        EXPECT_EQ(result, 1) << text;
        EXPECT_EQ(summary(front), text);
        EXPECT_EQ(summary(Store(storePassword(), image, true)), text);
    };
    // Takes one kind of item through insert, update, look-up and delete. It ends on an empty
    // store, so the next kind starts from nothing.
    const auto lifeOf = [&](const std::string& kind, const auto& first, const auto& second, auto byItsLabel) {
        expectHeld(front.insertItem(first), (kind + ":old").c_str());
        expectHeld(front.updateItem(first, second), (kind + ":new").c_str());
        EXPECT_TRUE(byLabel(front, byItsLabel, "new") && !byLabel(front, byItsLabel, "old")) << kind;
        expectHeld(front.deleteItem(second), "");
    };
    lifeOf("cert", certItem(b, "old"), certItem(c, "new"), kCertLabel);
    lifeOf("pair", pairItem(b, "old"), pairItem(c, "new"), kPairLabel);
    lifeOf("key", keyItem(b.privateKey, "old"), keyItem(c.privateKey, "new"), kKeyLabel);
    lifeOf("request", requestItem(pending, "old"), requestItem(makeKeys(), "new"), kRequestLabel);

    const ZOVKeyCertReqItem request = requestItem({b.publicKey, b.privateKey}, "b");
    expectHeld(front.insertItem(request), "request:b");
    // The new item holds a certificate and no key. The pair must get its key from the request that
    // it replaces.
    expectHeld(front.updateItem(request, certItem(b, "b")), "pair:b");
    EXPECT_EQ(keyIn(*byLabel(front, kPairLabel, "b")), b.keyDer());
}

TEST_F(Pkcs12Store, AKeyAppendedInTheClearPairsAndSurvivesAPasswordChange) {
    ZOVASNOctetString id;
    Store::generateKeyId(*b.certificate, id);
    // These calls return 0 on success, unlike insertItem, which returns 1.
    ASSERT_EQ(store->insertCert(certItem(b, "b"), true), 0);
    ASSERT_EQ(store->insertKey(keyItem(b.privateKey, "b"), id, false), 0);
    // The label decides, not the key: another key under "b" counts as contained, and the stored
    // key under another label does not.
    EXPECT_TRUE(store->contains(keyItem(c.privateKey, "b")));
    EXPECT_FALSE(store->contains(keyItem(b.privateKey, "other")));
    // held() also reads `image`, so the appended bags have to be written before it is called.
    store->commitCurrentVersion();
    EXPECT_EQ(held(), "pair:b");

    store->setPassword(storePassword(), passwordOf("new"));
    EXPECT_EQ(keyIn(*byLabel(Store(passwordOf("new"), image, true), kPairLabel, "b")), b.keyDer());
}

TEST_F(Pkcs12Store, TheFrontHandsASharedFactoryOn) {
    ZOVP12DataStore front(std::move(store));
    const ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory(ZOVKRYUtility::getDefaultAlgorithmFactory()->duplicate());
    front.setAlgorithmFactory(factory);
    // Pointers are compared: the front must hand on the same factory object, not a copy.
    EXPECT_EQ(front.getAlgorithmFactory(), factory.get());
}

TEST_F(Pkcs12Store, TheSourceLeavesOutOnlyUntrustedRoots) {
    // A PKCS #12 store trusts all that it holds.
    struct Distrusting : Store {
        using Store::getItems;
        explicit Distrusting(const Store& other) : Store(other) {}
        // Without this override a duplicate would be a plain Store, and its certificates would be
        // trusted again.
        ZOVDataStore* duplicate() const override { return new Distrusting(*this); }
        ZOVCertItemContainer* getItems(CertMultiIndex index, const ZOVASNObject& key) const override {
            ZOVCertItemContainer* const items = Store::getItems(index, key);
            // Marks just the certificates selected through CertMultiIndex. Pairs come through
            // another overload and are left as they are.
            for (ZOVCertItem* item : *items) item->setTrusted(false);
            return items;
        }
    };
    const auto found = [](const ZOVDataStore& from, const ZOVASNx500Name& name) {
        const std::unique_ptr<ZOVASNCertificateContainer> list(ZOVP12DataSource(from).getUserCertificates(name));
        std::vector<std::string> ders;
        for (unsigned long i = 0; i < list->size(); ++i) ders.push_back(derOf(*(*list)[i]));
        return ders;
    };
    open(Foreign().cert(b, u"b").key(b, u"b").cert(a, u"a").cert(c, u"c").file());
    ZOVASNx500Name empty;
    // An empty name selects all certificates.
    readInto(empty, sequence(""));
    // Lone certificates come before pairs, so `b` is last although its bag is first in the file.
    EXPECT_EQ(found(*store, empty), (std::vector{a.der(), c.der(), b.der()}));
    // Both `a` and `c` are marked as untrusted, but only `a` is a self-signed root and left out.
    EXPECT_EQ(found(Distrusting(*store), empty), (std::vector{c.der(), b.der()}));
    EXPECT_EQ(found(*store, b.tbs().subject), std::vector{b.der()});

    // The copy must go on working after the store it came from is gone, so it cannot merely refer
    // to that store.
    const std::unique_ptr<ZOVDataSource> copy(ZOVP12DataSource(*store).duplicate());
    store.reset();
    EXPECT_EQ(std::unique_ptr<ZOVASNCertificateContainer>(copy->getCACertificates(a.tbs().subject))->size(), 1U);
}

}  // namespace
