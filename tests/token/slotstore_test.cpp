// The token store over the real back end, with pkcs11-tool as the other party.
#include "softhsm.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/keydb/zovdbexception.h>
#include <zov/pkcs/pkcs7content.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/pkcs/providerkeyrecord.h>

#include <dlfcn.h>
#include <p11-kit/pkcs11.h>

namespace zovtest::token {
namespace {

using Store = ZOVDataStore;
using SlotStore = SoftHsm;

constexpr char kWrongPin[] = "C_Login() returned error 0xa0 (CKR_PIN_INCORRECT)";

// SoftHSM hands out its own table, which is writable.
CK_FUNCTION_LIST& moduleFunctions() {
    // RTLD_NODELETE keeps the library mapped after the dlclose() below, so the reference that is
    // returned stays valid.
    void* const library = dlopen(kModule, RTLD_NOW | RTLD_NODELETE);
    CK_FUNCTION_LIST* functions = nullptr;
    reinterpret_cast<CK_C_GetFunctionList>(dlsym(library, "C_GetFunctionList"))(&functions);
    dlclose(library);
    return *functions;
}

// Replaces one of the module's functions to the end of the scope.
template <class Function>
class Replaced {
public:
    // Function is deduced from the member alone, because type_identity_t takes the second
    // parameter out of the deduction. So the name of a template such as failingOnce, or a lambda
    // without captures, can be passed and converts to the right pointer type.
    Replaced(Function CK_FUNCTION_LIST::*member, std::type_identity_t<Function> replacement)
        : place_(&(moduleFunctions().*member)) {
        original = std::exchange(*place_, replacement);
    }
    ~Replaced() { *place_ = original; }

    // A replacement is a plain function pointer without state, so it finds the real function
    // through this static member. There is one for each function type, not for each object: two
    // replacements of the same type must not overlap, or the second would save the first as the
    // original.
    static inline Function original;

private:
    Function* place_;
};

// Fails the call with this number, and lets the others through.
int callsUntilFailure;
// Arguments follow from the pointer type wanted, so the class named here is the one whose
// `original` the constructor has filled. With callsUntilFailure at 2 the first call passes (1),
// the second fails (0), and later ones pass as the count goes negative. From 0 no call fails, and
// the count only records them.
template <class... Arguments>
CK_RV failingOnce(Arguments... arguments) {
    return --callsUntilFailure == 0 ? CKR_DEVICE_ERROR : Replaced<CK_RV (*)(Arguments...)>::original(arguments...);
}

// Alters what the token says of itself.
template <CK_FLAGS set, CK_FLAGS cleared>
CK_RV withFlags(CK_SLOT_ID slot, CK_TOKEN_INFO* info) {
    const CK_RV result = Replaced<CK_C_GetTokenInfo>::original(slot, info);
    info->flags = (info->flags | set) & ~cleared;
    return result;
}

ZOVKRYKey recordOf(ZOVKRYKey::Algorithm algorithm, std::string_view id) {
    return {ZOVKRYKey::TYPE_PRIVATE, algorithm, ZOVKRYKey::FORMAT_PKCS11,
            ZOVPKCS11ASNKeyRecord("first", bufferOf(id), 0, {}).getBuffer().get()};
}

std::string certificateOf(const ZOVCertItem& item) { return bytesOf(item.getCertificateDER()); }
std::string certificateOf(const ZOVKeyCertItem& item) { return certificateOf(item.getCertItem()); }

// Certificates and pairs number their indexes alike, so one template serves both: 0 to 3 find a
// single item by label, signature, signed part, or issuer and serial number; 1 and 2 find several
// by subject or public key. The arrays must keep that order.
template <class Unique, class Multi>
void expectFoundByEveryIndex(const Store& store, const Identity& identity, const std::string& label) {
    const Label text(label);
    ZOVASNIssuerAndSerialNumber id;
    ZOVASNUtility::getIssuerAndSerialNumber(identity.tbs().issuer, identity.tbs().serialNumber, id);
    const ZOVASNObject* const unique[] = {&text, &identity.certificate->signatureValue, &identity.tbs(), &id};
    for (int index = 0; index < 4; ++index) {
        const auto item = own(store.getItem(Unique{index}, *unique[index]));
        ASSERT_TRUE(item) << label << " by " << index;
        EXPECT_EQ(certificateOf(*item), identity.der());
    }
    // Index 0 stands for all items and needs no value, so a null pointer fills its place and the
    // loop starts at 1.
    const ZOVASNObject* const multi[] = {nullptr, &identity.tbs().subject, &identity.tbs().subjectPublicKeyInfo};
    for (int index = 1; index < 3; ++index) {
        EXPECT_EQ(labelsOf(store.getItems(Multi{index}, *multi[index])), Labels{label});
        EXPECT_EQ(store.getItemCount(Multi{index}, *multi[index]), 1U);
    }
}

TEST_F(SlotStore, FindsWhatTheToolWroteByEveryIndex) {
    const Identity root = makeCa(), leaf = makeLeaf(root);
    writeWithTool("cert", root.der(), "root");
    writeWithTool("cert", leaf.der(), "my leaf", "0a0b");
    // Certificate and key are paired by the identifier 0a0b; the key's label plays no part. Root's
    // key is written without an identifier, so root stays a plain certificate.
    writeWithTool("privkey", leaf.keyDer(), "any other label", "0a0b");
    writeWithTool("privkey", root.keyDer(), "without an identifier");

    const ZOVSlotDataStore store = openStore();
    EXPECT_EQ(store.getLabel(), "first");
    EXPECT_FALSE(store.isReadOnly());
    // The certificate of a pair counts as a certificate too, hence 2 here but only 1 pair.
    EXPECT_EQ(store.getItemCount(Store::CERT_INDEX_ALL, any), 2U);
    EXPECT_EQ(store.getItemCount(Store::KEYCERT_INDEX_ALL, any), 1U);
    EXPECT_EQ(store.getItemCount(Store::KEYCERTREQ_INDEX_ALL, any), 0U);
    expectFoundByEveryIndex<Store::CertUniqueIndex, Store::CertMultiIndex>(store, root, "root");
    expectFoundByEveryIndex<Store::CertUniqueIndex, Store::CertMultiIndex>(store, leaf, "my leaf");
    expectFoundByEveryIndex<Store::KeyCertUniqueIndex, Store::KeyCertMultiIndex>(store, leaf, "my leaf");
    EXPECT_FALSE(own(store.getItem(Store::KEYCERT_INDEX_LABEL, Label("root"))));

    Labels listed;
    const auto iterator = own(store.getCertIterator());
    while (const auto item = own(store.getNextCertItem(*iterator))) listed.push_back(certificateOf(*item));
    EXPECT_EQ(sorted(listed), sorted({root.der(), leaf.der()}));
    EXPECT_FALSE(own(store.getNextCertItem(*iterator)));

    const ZOVKRYKey key = own(store.getNextKeyCertItem(*own(store.getKeyCertIterator())))->getKey();
    EXPECT_EQ(key.getFormat(), ZOVKRYKey::FORMAT_PKCS11);
    EXPECT_EQ(key.getAlgorithm(), ZOVKRYKey::ALGORITHM_EC);
    // The fields in order: the identifier 0a0b, the token's label "first", the INTEGER 0100 (256,
    // the key's size in bits) and the certificate's subject.
    EXPECT_EQ(bytesOf(key.getKeyBlob()),
              tlv(0x30, fromHex("0402 0a0b") + tlv(0x04, "first") + fromHex("0202 0100") + derOf(leaf.tbs().subject)));
}

TEST_F(SlotStore, ChangesShowInTheTool) {
    const Identity root = makeCa(), other = makeCa("CN=Other"), leaf = makeLeaf(root), next = makeLeaf(root);
    ZOVSlotDataStore store = openStore();
    EXPECT_TRUE(store.isEmpty());
    EXPECT_TRUE(store.insertItem(certItem(root, "root")));
    // The cast picks the overload for the base class, which has to find out for itself that the
    // item is a pair and write both objects.
    EXPECT_TRUE(store.insertItem(static_cast<const ZOVStoreItem&>(pairItem(leaf, "leaf"))));
    EXPECT_EQ(listWithTool(), (Labels{"Certificate leaf", "Certificate root", "Private leaf"}));
    EXPECT_EQ(tool("--read-object --type cert --label leaf"), leaf.der());
    const std::string key = tool("--list-objects --type privkey");
    EXPECT_NE(key.find("Access:     sensitive\n"), key.npos) << key;

    EXPECT_TRUE(store.updateItem(certItem(root, "root"), certItem(other, "other")));
    // This key is a reference to the one on the token. Passing it with the new label renames both
    // objects and keeps the key, as the comparison below confirms.
    const ZOVKRYKey onToken = keyOf(store, "leaf");
    EXPECT_TRUE(store.updateItem(pairItem(leaf, "leaf"), pairItem(leaf, "renamed", &onToken)));
    EXPECT_EQ(listWithTool(), (Labels{"Certificate other", "Certificate renamed", "Private renamed"}));
    EXPECT_EQ(keyOf(store, "renamed").compare(onToken), 0);

    EXPECT_TRUE(store.updateItem(pairItem(leaf, "renamed"), pairItem(next, "next")));
    EXPECT_EQ(listWithTool(), (Labels{"Certificate next", "Certificate other", "Private next"}));

    // An item is matched by its label and certificate together. "other" and "next" both exist at
    // this point but hold different certificates, so this call and the next give false and change
    // nothing.
    EXPECT_FALSE(store.updateItem(certItem(root, "other"), certItem(root, "gone")));
    EXPECT_FALSE(store.deleteItem(pairItem(leaf, "next")));
    EXPECT_FALSE(store.deleteItem(certItem(next, "next"))) << "would strand the key";
    EXPECT_TRUE(store.deleteItem(pairItem(next, "next")));
    EXPECT_TRUE(store.deleteItem(certItem(other, "other")));
    EXPECT_EQ(listWithTool(), Labels{});
}

TEST_F(SlotStore, RefusesRepeatsWithTheKeyDatabasesCodes) {
    const Identity root = makeCa(), leaf = makeLeaf(root), fresh = makeLeaf(root);
    const ZOVKRYKeyPair keys = makeKeys();
    ZOVSlotDataStore store = openStore();
    store.insertItem(certItem(root, "root"));
    store.insertItem(pairItem(leaf, "leaf"));
    // A request is stored as a private key with a placeholder certificate. That is why its label
    // is taken for certificates as well, and why the listing at the end shows "Certificate
    // request".
    store.insertItem(requestItem(keys, "request"));

    EXPECT_ZOV_THROW(store.insertItem(certItem(fresh, "request")), ZOVDBException, 574021, "");
    EXPECT_ZOV_THROW(store.insertItem(pairItem(fresh, "root")), ZOVDBException, 574021);
    EXPECT_ZOV_THROW(store.insertItem(requestItem(makeKeys(), "leaf")), ZOVDBException, 574021);
    // A new label does not help: a certificate that is already there is refused, whether it is
    // stored alone or in a pair.
    EXPECT_ZOV_THROW(store.insertItem(certItem(leaf, "new")), ZOVDBException, 574022);
    EXPECT_ZOV_THROW(store.insertItem(pairItem(root, "new")), ZOVDBException, 574022);
    const ZOVKeyCertReqItem again = requestItem(keys, "new");
    EXPECT_ZOV_THROW(store.insertItem(again), ZOVDBException, 574025);
    EXPECT_ZOV_THROW(store.insertItem(static_cast<const ZOVStoreItem&>(again)), ZOVDBException, 574022);
    EXPECT_ZOV_THROW(store.updateItem(certItem(root, "root"), certItem(root, "leaf")), ZOVPKCS11Exception, 577009);
    EXPECT_EQ(listWithTool(), (Labels{"Certificate leaf", "Certificate request", "Certificate root", "Private leaf",
                                      "Private request"}));
}

TEST_F(SlotStore, ARequestForAKeyMadeOnTheTokenBecomesAPair) {
    // The key is made on the token, so the test has no private key to hand over. It reads the
    // public key for the request and refers to the private one by the identifier 07.
    tool("--keypairgen --key-type rsa:2048 --id 07 --label made");
    ZOVASNCertificationRequestInfo info;
    ZOVASNSubjectPublicKeyInfo publicKey;
    ASSERT_EQ(readInto(publicKey, tool("--read-object --type pubkey --id 07")), 0);
    const Identity root = makeCa();
    ZOVASNUtility::buildCertificationRequestInfo(info, makeLeaf(root).tbs().subject, publicKey, ZOVASNAttributes());
    const ZOVKRYKey key = recordOf(ZOVKRYKey::ALGORITHM_RSA, "\x07");

    ZOVSlotDataStore store = openStore();
    ASSERT_TRUE(
        store.insertItem(ZOVKeyCertReqItem(ZOVKeyItem(key, ZOVBuffer()), info, bufferOf(tlv(0x0C, "pending")))));
    EXPECT_FALSE(store.isEmpty());
    EXPECT_EQ(store.getItemCount(Store::CERT_INDEX_ALL, any) + store.getItemCount(Store::KEYCERT_INDEX_ALL, any), 0U);
    EXPECT_EQ(labelsOf(store.getItems(Store::KEYCERTREQ_INDEX_SUBJECT_NAME, info.subject)), Labels{"pending"});
    const auto pending = own(store.getItem(Store::KeyCertReqUniqueIndex{5}, Label("pending")));
    ASSERT_TRUE(pending);
    ZOVASNCertificationRequest request;
    pending->getCertificationRequest(request);
    dir.write("request.der", derOf(request));
    // openssl checks the request's signature with the public key inside it, which shows that the
    // token's private key made it.
    EXPECT_NE(dir.run("openssl req -inform DER -in request.der -verify -noout 2>&1").find("OK"), std::string::npos);

    store.logout();
    EXPECT_TRUE(store.isEmpty()) << "a placeholder is no certificate, even with its key out of sight";
    store.login(passwordOf(kPin));

    // This leaf has a key of its own, not the request's. The refusal must leave the request in
    // place for the update that follows.
    EXPECT_ZOV_THROW(store.updateItem(*pending, certItem(makeLeaf(root), "wrong")), ZOVPKCS11Exception,
                     ZOVPKCS11_ERR_INVALID_KEY);
    const Identity issued = makeIdentity("CN=issued", &root, {}, {ZOVKRYKey(publicKey), key});
    // This certificate carries the token's public key, so the request becomes a pair: the
    // placeholder goes, and the private key takes the new label while the public key keeps "made".
    EXPECT_TRUE(store.updateItem(*pending, certItem(issued, "issued")));
    EXPECT_EQ(store.getItemCount(Store::KEYCERTREQ_INDEX_ALL, any), 0U);
    EXPECT_EQ(listWithTool(), (Labels{"Certificate issued", "Private issued", "Public made"}));
    // Deleting the pair takes the public key "made" along, although it was listed under another
    // label.
    EXPECT_TRUE(store.deleteItem(pairItem(issued, "issued")));
    EXPECT_EQ(listWithTool(), Labels{});
}

TEST_F(SlotStore, ARequestIsRenamedReplacedAndDeletedWithItsKey) {
    ZOVSlotDataStore store = openStore();
    // Throws unless there is exactly one request: none would mean that a change lost it, two that
    // the old one was left behind.
    const auto onlyRequest = [&] {
        const auto iterator = own(store.getKeyCertReqIterator());
        const auto first = own(store.getNextKeyCertReqItem(*iterator));
        if (!first || own(store.getNextKeyCertReqItem(*iterator))) throw std::runtime_error("not one request");
        return *first;
    };
    ASSERT_TRUE(store.insertItem(requestItem(makeKeys(), "first")));
    ZOVKeyCertReqItem renamed = onlyRequest();
    renamed.setLabel(Label("renamed"));
    EXPECT_TRUE(store.updateItem(onlyRequest(), renamed));
    EXPECT_EQ(listWithTool(), (Labels{"Certificate renamed", "Private renamed"}));

    EXPECT_TRUE(store.updateItem(onlyRequest(), requestItem(makeKeys(), "second")));
    EXPECT_EQ(listWithTool(), (Labels{"Certificate second", "Private second"}));
    EXPECT_TRUE(store.deleteItem(onlyRequest()));
    EXPECT_EQ(listWithTool(), Labels{});
}

TEST_F(SlotStore, NeverDestroysAKeyThatIsStillNeeded) {
    const Identity root = makeCa(), leaf = makeLeaf(root);
    const Identity renewed = makeIdentity("CN=leaf.example", &root, {}, {leaf.publicKey, leaf.privateKey});
    writeWithTool("privkey", root.keyDer(), "unrelated", "07");
    ZOVSlotDataStore store = openStore();
    store.insertItem(pairItem(leaf, "old"));
    const ZOVKRYKey key = keyOf(store, "old");

    // Both are root's key, once as the key itself and once as a reference to "unrelated" by its
    // identifier 07. Neither fits the public key in the renewed certificate, so accepting one
    // would drop leaf's key for a pair whose halves do not match.
    for (const ZOVKRYKey& wrong : {root.privateKey, recordOf(ZOVKRYKey::ALGORITHM_EC, "\x07")}) {
        EXPECT_ZOV_THROW(store.updateItem(pairItem(leaf, "old"), pairItem(renewed, "new", &wrong)), ZOVPKCS11Exception,
                         ZOVPKCS11_ERR_INVALID_KEY);
    }
    EXPECT_TRUE(store.insertItem(pairItem(renewed, "new", &key)));
    // Both certificates now rely on one private key, so deleting "old" must leave it on the token.
    // The next line finds it under "new" with the same reference.
    EXPECT_TRUE(store.deleteItem(pairItem(leaf, "old")));
    EXPECT_EQ(keyOf(store, "new").compare(key), 0);
}

TEST_F(SlotStore, AFailedChangeLeavesTheTokenAsItWas) {
    const Identity root = makeCa(), leaf = makeLeaf(root), next = makeLeaf(root);
    ZOVSlotDataStore store = openStore();
    store.insertItem(pairItem(leaf, "leaf"));
    const ZOVKRYKey key = keyOf(store, "leaf");
    // `call` picks the one call that fails, so that the calls which undo the change get through.
    // If the change made fewer calls than that, nothing would throw and the expectation would
    // fail.
    const auto expectFailureAt = [&](int call, const auto& change) {
        callsUntilFailure = call;
        EXPECT_ZOV_THROW(change(), ZOVPKCS11Exception, ZOVPKCS11_ERR_OBJECTFUNCTION_FAILED);
        // The tool is a process of its own, so the replaced function does not affect it and it
        // shows what the token really holds.
        EXPECT_EQ(listWithTool(), (Labels{"Certificate leaf", "Private leaf"}));
        EXPECT_EQ(keyOf(store, "leaf").compare(key), 0);
    };
    const auto insert = [&] { store.insertItem(pairItem(next, "next")); };
    const auto update = [&] { store.updateItem(pairItem(leaf, "leaf"), pairItem(next, "next")); };
    const auto remove = [&] { store.deleteItem(pairItem(leaf, "leaf")); };
    {
        const Replaced creation(&CK_FUNCTION_LIST::C_CreateObject, failingOnce);
        // An insertion creates two objects. When the second fails, the first already exists and
        // has to be removed again.
        expectFailureAt(2, insert);
        expectFailureAt(1, update);
        expectFailureAt(2, update);
    }
    const Replaced destruction(&CK_FUNCTION_LIST::C_DestroyObject, failingOnce);
    expectFailureAt(1, update);
    expectFailureAt(2, update);
    expectFailureAt(1, remove);
    // When the second call fails, one object of the pair is already gone, and has to be created
    // again for the listing to match.
    expectFailureAt(2, remove);
}

TEST_F(SlotStore, AnUpdateStandsIfOnlyTheTokensAnswerIsLost) {
    const Identity root = makeCa(), leaf = makeLeaf(root);
    const Identity renewed = makeIdentity("CN=leaf.example", &root, {}, {leaf.publicKey, leaf.privateKey});
    ZOVSlotDataStore store = openStore();
    store.insertItem(pairItem(leaf, "leaf"));
    const ZOVKRYKey key = keyOf(store, "leaf");

    const Replaced destruction(&CK_FUNCTION_LIST::C_DestroyObject,
                               [](CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object) -> CK_RV {
                                   // The object really is destroyed and only the result is turned
                                   // into an error, so what the token holds and what it says
                                   // differ.
                                   Replaced<CK_C_DestroyObject>::original(session, object);
                                   return CKR_DEVICE_ERROR;
                               });
    // Undoing the change, as in the test above, would be wrong here, since the old objects are
    // gone as intended. The update has to return true instead.
    EXPECT_TRUE(store.updateItem(pairItem(leaf, "leaf"), pairItem(renewed, "renewed", &key)));
    EXPECT_EQ(listWithTool(), (Labels{"Certificate renewed", "Private renewed"}));
}

TEST_F(SlotStore, ALabelThatIsNotUtf8HidesNothing) {
    const Identity root = makeCa();
    // The byte e9 is an accented letter in Latin-1, but no complete character in UTF-8.
    writeWithTool("cert", root.der(), "caf\xe9", "01");
    writeWithTool("privkey", root.keyDer(), "key", "01");
    ZOVSlotDataStore store = openStore();
    const auto pair = own(store.getNextKeyCertItem(*own(store.getKeyCertIterator())));
    ASSERT_TRUE(pair);
    // The label that the store gives for the pair must lead back to the same pair, in whatever
    // form it renders that byte.
    EXPECT_EQ(keyOf(store, pair->getLabelAsString().view()).compare(pair->getKey()), 0);
    EXPECT_TRUE(store.deleteItem(*pair));
}

// With two of its primes it would never sign rightly, and it could not be read back.
TEST_F(SlotStore, RefusesAnRsaKeyOfThreePrimes) {
    ZOVASNPrivateKeyInfo info;
    ASSERT_EQ(readInto(info, dir.run("openssl genrsa -primes 3 1024 | openssl pkcs8 -topk8 -nocrypt -outform DER")), 0);
    const ZOVKRYKey key(info);
    EXPECT_ZOV_THROW(openStore().insertItem(pairItem(makeCa(), "three", &key)), ZOVPKCS11Exception,
                     ZOVPKCS11_ERR_INVALID_KEY);
}

TEST_F(SlotStore, RefusesWhatItCannotDo) {
    const Identity root = makeCa();
    ZOVSlotDataStore store = openStore();
    constexpr int kInvalid = ZOV_ERR_INVALID_ARGUMENT;
    // A bad index is an error and not an empty result. The unique indexes of certificates end at
    // 3, and requests have no index 2, which is the look-up by public key for certificates and
    // pairs.
    EXPECT_ZOV_THROW(store.getItem(Store::CertUniqueIndex{4}, Label("x")), ZOVPKCS11Exception, kInvalid);
    EXPECT_ZOV_THROW(store.getItems(Store::KeyCertMultiIndex{-1}, any), ZOVPKCS11Exception, kInvalid);
    EXPECT_ZOV_THROW(store.getItemCount(Store::KeyCertReqMultiIndex{2}, root.tbs().subjectPublicKeyInfo),
                     ZOVPKCS11Exception, kInvalid);
    EXPECT_ZOV_THROW(store.getItems(Store::CERT_INDEX_SUBJECT_NAME, Label("x")), ZOVPKCS11Exception, kInvalid);
    EXPECT_ZOV_THROW(store.getNextKeyCertItem(*own(store.getCertIterator())), ZOVPKCS11Exception, kInvalid);
    EXPECT_ZOV_THROW(store.getNextCertItem(*own(store.getCrlIterator())), ZOVException, kInvalid,
                     "The iterator is not compatible with the function");
    // A key without a certificate is turned down with false, not with an exception.
    EXPECT_FALSE(store.insertItem(static_cast<const ZOVStoreItem&>(ZOVKeyItem(root.privateKey, Label("bare")))));
    EXPECT_ZOV_THROW(store.insertItem(ZOVCertItem(bufferOf(fromHex("0500")), {})), ZOVPKCS11Exception, ASN_WRONG_TYPE);
    EXPECT_ZOV_THROW(store.insertItem(pairItem(root, "public", &root.publicKey)), ZOVPKCS11Exception,
                     ZOVPKCS11_ERR_INVALID_KEY);

    // The module now reports write protection, though the token itself is unchanged. The store
    // opened next has to act on that report.
    const Replaced protection(&CK_FUNCTION_LIST::C_GetTokenInfo, withFlags<CKF_WRITE_PROTECTED, 0>);
    ZOVSlotDataStore readOnly = openStore();
    EXPECT_TRUE(readOnly.isReadOnly());
    EXPECT_ZOV_THROW(readOnly.insertItem(certItem(root, "root")), ZOVPKCS11Exception,
                     ZOVPKCS11_ERR_TOKENFUNCTION_FAILED);
    // This also shows that none of the refused insertions above left anything behind.
    EXPECT_TRUE(readOnly.isEmpty());
}

TEST_F(SlotStore, ReportsAMissingModuleOrSlot) {
    // libm.so.6 does load but has no C_GetFunctionList, so a library of another kind gives the
    // same error as a missing one.
    for (const char* name : {"", "libno-such-module.so", "libm.so.6"}) {
        EXPECT_ZOV_THROW(ZOVPKCS11Manager::connectPKCS11(name), ZOVPKCS11Exception,
                         ZOVPKCS11_ERR_PKCS11_LIBRARY_NOT_LOADED);
    }
    EXPECT_ZOV_THROW(openSlot(slotId + 7), ZOVPKCS11Exception, ZOVPKCS11_ERR_SLOTFUNCTION_FAILED,
                     "C_GetTokenInfo() returned error 0x3 (CKR_SLOT_ID_INVALID)");
}

TEST_F(SlotStore, AWrongPinThrowsEvenWhileTheProcessIsLoggedIn) {
    EXPECT_ZOV_THROW(openStore("wrong"), ZOVPKCS11Exception, ZOVPKCS11_ERR_SESSIONFUNCTION_FAILED, kWrongPin);
    ZOVSlotDataStore store = openStore();
    store.insertItem(pairItem(makeCa(), "key"));
    // PKCS #11 shares a login among all sessions of a process, so while `store` is logged in,
    // C_Login may report that instead of checking the PIN. The store has to have the PIN checked
    // all the same. The three differ from the right one in the last letter, by being cut short,
    // and by being empty.
    for (const char* wrong : {"user-pim", "user-pi", ""}) {
        EXPECT_ZOV_THROW(openStore(wrong), ZOVPKCS11Exception, ZOVPKCS11_ERR_SESSIONFUNCTION_FAILED, kWrongPin);
    }
    EXPECT_EQ(store.getItemCount(Store::KEYCERT_INDEX_ALL, any), 1U) << "the first store stays logged in";
    EXPECT_FALSE(openStore().isLoginRequired());
}

TEST_F(SlotStore, AWrongPinThrowsOnATokenThatDoesNotInsistOnALogin) {
    // Without CKF_LOGIN_REQUIRED a login could seem needless, yet a PIN that was given must still
    // be checked.
    const Replaced lenience(&CK_FUNCTION_LIST::C_GetTokenInfo, withFlags<0, CKF_LOGIN_REQUIRED>);
    EXPECT_ZOV_THROW(openStore("wrong"), ZOVPKCS11Exception, ZOVPKCS11_ERR_SESSIONFUNCTION_FAILED, kWrongPin);
    EXPECT_TRUE(openStore().insertItem(pairItem(makeCa(), "key")));
}

TEST_F(SlotStore, APinThatSomeoneElseChangedIsWrongAtOnce) {
    const ZOVSlotDataStore store = openStore();
    const CK_FUNCTION_LIST& module = moduleFunctions();
    CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
    // This session shares the login of `store`, so C_SetPIN needs no C_Login of its own and the
    // PIN changes without the store taking part.
    ASSERT_EQ(module.C_OpenSession(slotId, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &session), CKR_OK);
    CK_UTF8CHAR before[] = "user-pin", after[] = "new-pin";
    ASSERT_EQ(module.C_SetPIN(session, before, sizeof before - 1, after, sizeof after - 1), CKR_OK);
    module.C_CloseSession(session);

    const Replaced counted(&CK_FUNCTION_LIST::C_Login, failingOnce);
    // From 0 the count only goes down and no call is made to fail, so two calls leave it at -2.
    callsUntilFailure = 0;
    EXPECT_ZOV_THROW(openStore(), ZOVPKCS11Exception, ZOVPKCS11_ERR_SESSIONFUNCTION_FAILED, kWrongPin);
    EXPECT_EQ(callsUntilFailure, -2) << "one call finds the login, and only one uses up a try";
    EXPECT_FALSE(openStore("new-pin").isLoginRequired());
}

TEST_F(SlotStore, OnlyTheNewPinWorksAfterAChange) {
    {
        ZOVSlotDataStore store = openStore();
        EXPECT_ZOV_THROW(store.setPassword(passwordOf("wrong"), passwordOf("stolen")), ZOVPKCS11Exception,
                         ZOVPKCS11_ERR_TOKENFUNCTION_FAILED);
        store.setPassword(passwordOf(kPin), passwordOf("new-pin"));
        // The old PIN is refused right after the change, and the failed attempt does not log the
        // store out.
        EXPECT_ZOV_THROW(store.login(passwordOf(kPin)), ZOVPKCS11Exception, ZOVPKCS11_ERR_SESSIONFUNCTION_FAILED);
        EXPECT_FALSE(store.isLoginRequired());
    }
    EXPECT_ZOV_THROW(openStore(), ZOVPKCS11Exception, ZOVPKCS11_ERR_SESSIONFUNCTION_FAILED, kWrongPin);
    EXPECT_FALSE(openStore("new-pin").isLoginRequired());
    tool("--list-objects", "new-pin");
}

TEST_F(SlotStore, KeysAreOutOfReachAfterLogout) {
    const Identity root = makeCa();
    // Held by pointer so that reset() can destroy it below: the duplicate has to work on without
    // its original.
    auto original = std::make_unique<ZOVSlotDataStore>(passwordOf(kPin), *openSlot());
    original->insertItem(pairItem(root, "root"));
    const auto store = own(original->duplicate());
    original.reset();
    const ZOVKRYKey key = keyOf(*store, "root");
    // The signer comes from a slot manager of its own and is made before the logout, to show that
    // logging out through the store reaches it as well.
    const auto signer = own(own(openSlot()->getAlgorithmFactory({}))->make_ECDSAWithSHA256_SignatureAlgorithm(key));

    store->logout();
    store->logout();
    EXPECT_TRUE(store->isLoginRequired());
    EXPECT_EQ(store->getItemCount(Store::KEYCERT_INDEX_ALL, any), 0U);
    constexpr int kLoginRequired = ZOVPKCS11_ERR_LOGIN_REQUIRED;
    EXPECT_ZOV_THROW(signer->signData(viewOf("x")), ZOVPKCS11Exception, kLoginRequired);
    // Without a login the private key is out of sight, so the store asks for one rather than
    // delete a certificate whose key might be stranded.
    EXPECT_ZOV_THROW(store->deleteItem(certItem(root, "root")), ZOVPKCS11Exception, kLoginRequired);
    EXPECT_ZOV_THROW(store->insertItem(pairItem(makeCa(), "more")), ZOVPKCS11Exception, kLoginRequired);

    store->login(passwordOf(kPin));
    // The signer made before the logout works again without being rebuilt. The check uses root's
    // own public key, not one read from the token.
    EXPECT_TRUE(ZOVKRYUtility::verifyData_ECDSAWithSHA256(root.publicKey, viewOf("x"),
                                                          signer->signData(viewOf("x")).get(), nullptr));
}

}  // namespace
}  // namespace zovtest::token
