// The provider stores, source and trust points over containers in memory.
#include "memory_manager.h"
#include "support/trace.h"

#include <zov/keydb/zovdbexception.h>
#include <zov/pkcs/providerkeyrecord.h>
#include <zov/token/zovcspdatastore.h>
#include <zov/token/zovmanagersources.h>

namespace zovtest::token {
namespace {

using Store = ZOVDataStore;

// Three managers with separate containers, and a chain in which the root issues the sub CA and the
// sub CA issues the leaf. The root is thus the only self-issued one. The order of the members
// matters, since each identity is made from the one before it.
class ProviderStore : public testing::Test {
protected:
    // Takes managers and stores alike, so a test can compare what a store shows with what each
    // manager holds.
    Labels certificatesIn(const auto& holder) const { return labelsOf(holder.getItems(Store::CERT_INDEX_ALL, any)); }

    MemoryManager primary, roots, cas;
    const Identity root = makeCa("CN=Root"), sub = makeCa("CN=Sub", &root), leaf = makeLeaf(sub);
    const ZOVASNNull any;
};

TEST_F(ProviderStore, HandsEveryKindToItsOwnDuplicateOfTheManager) {
    {
        // The temporary store is gone after this statement. The count of 2 is therefore the
        // fixture's manager and the one that the duplicate holds for itself.
        const auto store = own(ZOVCspDataStore(primary, nullptr, nullptr).duplicate());
        EXPECT_EQ(primary.containers.use_count(), 2);
        EXPECT_FALSE(store->isEmpty());
        EXPECT_TRUE(store->insertItem(certItem(root, "root")));
        // The cast selects the overload for the base class, which refuses the item. The listing
        // below confirms that nothing was stored.
        EXPECT_FALSE(store->insertItem(static_cast<const ZOVStoreItem&>(certItem(sub, "sub"))));
        EXPECT_EQ(certificatesIn(*store), Labels{"root"});
        // 7 is an arbitrary index that must reach the manager unchanged. For requests, further
        // down, index 5 arrives as 0 instead.
        EXPECT_TRUE(own(store->getItem(Store::CertUniqueIndex{7}, Label("root"))));
        EXPECT_EQ(primary.containers->lastIndex, 7);

        const ZOVKeyCertReqItem first = requestItem(makeKeys(), "first"), second = requestItem(makeKeys(), "second");
        EXPECT_TRUE(store->insertItem(first));
        EXPECT_TRUE(store->updateItem(first, second));
        EXPECT_TRUE(own(store->getItem(Store::KeyCertReqUniqueIndex{5}, Label("second"))));
        EXPECT_EQ(primary.containers->lastIndex, 0);
        EXPECT_TRUE(own(store->getNextKeyCertReqItem(*own(store->getKeyCertReqIterator()))));
        // This consumes the request and leaves a key and certificate pair under the certificate's
        // label, which is why deleting the request then fails.
        EXPECT_TRUE(store->updateItem(second, certItem(leaf, "leaf")));
        EXPECT_FALSE(store->deleteItem(second));
        EXPECT_EQ(labelsOf(store->getItems(Store::KEYCERT_INDEX_ALL, any)), Labels{"leaf"});
        // The manager removes by label, so a newly built pair is enough to name the stored one.
        EXPECT_TRUE(store->deleteItem(pairItem(leaf, "leaf")));
        EXPECT_EQ(store->getItemCount(Store::KEYCERT_INDEX_ALL, any), 0U);
    }
    // A count above 1 would mean that the store did not delete its manager.
    EXPECT_EQ(primary.containers.use_count(), 1);
}

TEST_F(ProviderStore, TranslatesOnlyARepeatedInsertion) {
    ZOVCspDataStore store(primary);
    store.insertItem(pairItem(root, "root"));
    store.insertItem(pairItem(sub, "sub"));
    // The manager reports the taken label as a CAPI exception, and the store turns that into its
    // own 574021. The same collision during an update, and another failure during an insertion,
    // come through untranslated.
    EXPECT_ZOV_THROW(store.insertItem(pairItem(leaf, "root")), ZOVDBException, 574021, "");
    EXPECT_ZOV_THROW(store.updateItem(pairItem(sub, "sub"), pairItem(sub, "root")), ZOVCAPIException, 578009);
    primary.containers->failure = 578006;
    EXPECT_ZOV_THROW(store.insertItem(certItem(leaf, "leaf")), ZOVCAPIException, 578006);
}

TEST_F(ProviderStore, RefusesIteratorsWithoutACursor) {
    const ZOVCspDataStore plain(primary);
    const ZOVKMCspDataStore managing(primary, &roots, &cas);
    for (const Store* store : std::initializer_list<const Store*>{&plain, &managing}) {
        // The provider has neither CRLs nor bare keys to walk through. A CRL iterator is still
        // valid for its own function and ends at once, while every mismatched pairing is refused
        // with 571002.
        const auto crls = own(store->getCrlIterator()), keys = own(store->getKeyIterator());
        EXPECT_EQ(store->getNextCrlItem(*crls), nullptr);
        EXPECT_ZOV_THROW(store->getNextCrlItem(*keys), ZOVException, 571002);
        for (Store::Iterator* iterator : {crls.get(), keys.get()}) {
            EXPECT_ZOV_THROW(store->getNextCertItem(*iterator), ZOVException, 571002,
                             "The iterator is not compatible with the function");
            EXPECT_ZOV_THROW(store->getNextKeyCertItem(*iterator), ZOVException, 571002);
            EXPECT_ZOV_THROW(store->getNextKeyCertReqItem(*iterator), ZOVException, 571002);
        }
    }
}

TEST_F(ProviderStore, RoutesCertificatesByWhetherTheyAreSelfIssued) {
    // A manager for CAs without one for roots is rejected. The other tests pass both or neither.
    EXPECT_ZOV_THROW(ZOVCspDataStore(primary, nullptr, &cas), ZOVException, 571002,
                     "ZOVCspDataStoreImpl bad construction");
    const auto store = own(ZOVCspDataStore(primary, &roots, &cas).duplicate());
    store->insertItem(certItem(root, "root"));
    store->insertItem(certItem(sub, "sub"));
    EXPECT_EQ(certificatesIn(roots), Labels{"root"});
    EXPECT_EQ(certificatesIn(cas), Labels{"sub"});
    // The store's own listing stays empty, because both certificates were routed away from the
    // primary manager.
    EXPECT_EQ(certificatesIn(*store), Labels{});

    // The new item is self-issued, so the update goes to the roots, where there is no "sub" to
    // replace. The old item stays with the CAs, and the deletion below still finds it there.
    EXPECT_FALSE(store->updateItem(certItem(sub, "sub"), certItem(root, "new"))) << "by the new item";
    EXPECT_TRUE(store->deleteItem(certItem(sub, "sub")));
    // With no certificate bytes there is no issuer or subject to route by.
    EXPECT_ZOV_THROW(store->insertItem(ZOVCertItem(ZOVBuffer(), ZOVBuffer())), ZOVException, 571016);
}

TEST_F(ProviderStore, KeyManagementSearchesRootsThenCas) {
    primary.insertItem(certItem(leaf, "primary"));
    roots.insertItem(certItem(root, "both"));
    roots.insertItem(certItem(root, "root"));
    cas.insertItem(certItem(sub, "both"));
    cas.insertItem(certItem(sub, "ca"));
    // Without the two extra managers the search falls back to the primary one. Once they are
    // given, the primary certificates are no longer found.
    EXPECT_EQ(certificatesIn(ZOVKMCspDataStore(primary, nullptr, nullptr)), Labels{"primary"});

    const auto store = own(ZOVKMCspDataStore(primary, &roots, &cas).duplicate());
    // Roots come before CAs, each in order of insertion, and a label held by both is listed twice.
    const Labels all{"both", "root", "both", "ca"};
    EXPECT_EQ(certificatesIn(*store), all);
    EXPECT_EQ(store->getItemCount(Store::CERT_INDEX_ALL, any), 4U);
    // A search for a single item stops at the first match, so the root's certificate wins over the
    // sub CA's.
    EXPECT_EQ(bytesOf(own(store->getItem(Store::CERT_INDEX_LABEL, Label("both")))->getCertificateDER()), root.der());
    EXPECT_TRUE(own(store->getItem(Store::CERT_INDEX_LABEL, Label("ca"))));
    EXPECT_FALSE(own(store->getItem(Store::CERT_INDEX_LABEL, Label("primary"))));

    // A whole second iteration between each two steps of the first.
    Labels outer;
    const auto first = own(store->getCertIterator());
    while (const auto item = own(store->getNextCertItem(*first))) {
        outer.push_back(item->getLabelAsString().getStr());
        size_t seen = 0;
        // The position must belong to the iterator and not to the store. Otherwise the inner loop,
        // which sees 4 items each time, would move or end the outer one.
        for (const auto second = own(store->getCertIterator()); own(store->getNextCertItem(*second));) ++seen;
        EXPECT_EQ(seen, all.size());
    }
    EXPECT_EQ(outer, all);

    EXPECT_EQ(store->createSelfSignCertificate("made", {}, ZOVASNValidity(), ZOVASNAlgorithmID(), {}), 1L << 40);
    // The new pair goes to the primary manager, although certificates are looked up in the other
    // two.
    EXPECT_EQ(labelsOf(primary.getItems(Store::KEYCERT_INDEX_ALL, any)), Labels{"made"});
    EXPECT_FALSE(store->isKindOf("ZOVCspDataStore"));
}

TEST_F(ProviderStore, CngAndItsDuplicatesAdjustKeysAndLabels) {
    // A key record in the CAPI format with the identifier "id". It is declared as RSA and labelled
    // "x", so the checks below can tell which parts the store keeps and which it replaces.
    const ZOVKRYKey capiKey(ZOVKRYKey::TYPE_PRIVATE, ZOVKRYKey::ALGORITHM_RSA, ZOVKRYKey::FORMAT_CAPI,
                            ZOVCAPIASNKeyRecord("x", bufferOf("id"), 1, {}, {}, {}).getBuffer().get());
    primary.insertItem(pairItem(leaf, "name##1##2", &capiKey));
    primary.insertItem(pairItem(leaf, "##whole"));
    // Builds the expected record by hand: a sequence of two octet strings, the integer 256,
    // encoded as 02 02 01 00, and the subject name.
    const auto recordOf = [&](const char* id, const char* label) {
        return tlv(0x30, tlv(0x04, id) + tlv(0x04, label) + fromHex("0202 0100") + derOf(leaf.tbs().subject));
    };

    const std::unique_ptr<Store> store(ZOVMSCNGDataStore(primary).duplicate());
    EXPECT_EQ(store->getInstanceName(), "ZOVMSCNGDataStoreIterator");
    const auto iterated = own(store->getNextKeyCertItem(*own(store->getKeyCertIterator())));
    // The label is cut at the first "##", so "name##1##2" becomes "name", in the item and in its
    // key record.
    EXPECT_EQ(iterated->getLabelAsString(), "name");
    EXPECT_EQ(iterated->getKey().getFormat(), ZOVKRYKey::FORMAT_MSCNG);
    EXPECT_EQ(iterated->getKey().getAlgorithm(), ZOVKRYKey::ALGORITHM_EC);
    EXPECT_EQ(bytesOf(iterated->getKey().getKeyBlob()), recordOf("id", "name"));
    const auto found = own(store->getItem(Store::KEYCERT_INDEX_LABEL, Label("##whole")));
    // Here a cut would leave nothing, so the label is kept whole. The identifier is empty, as no
    // CAPI key was supplied.
    EXPECT_EQ(bytesOf(found->getKey().getKeyBlob()), recordOf("", "##whole"));
    // Listing by getItems leaves the labels as they are stored, unlike the iterator.
    EXPECT_EQ(labelsOf(store->getItems(Store::KEYCERT_INDEX_ALL, any)), (Labels{"name##1##2", "##whole"}));
}

TEST_F(ProviderStore, TheSourceSwallowsFailuresAndTheTrustPointsDoNot) {
    // Has the root's name and public key but another signer, so only a check of the signature can
    // tell the two apart.
    const Identity forged = forgeryOf(root, "CN=Root");
    primary.insertItem(certItem(forged, "forged"));
    primary.insertItem(certItem(root, "root"));
    primary.insertItem(certItem(sub, "sub"));
    EXPECT_ZOV_THROW(ZOVCAPIDataSource(nullptr), ZOVException, 571002, "mgrPtr is NULL");
    const auto source = own(ZOVCAPIDataSource(primary.duplicate()).duplicate());
    const auto trust = own(ZOVCspTrustPoints(primary, own(primary.getAlgorithmFactory()).get()).duplicate());
    // One each for the fixture, the source and the trust points; the temporaries have released
    // theirs.
    EXPECT_EQ(primary.containers.use_count(), 3);

    const ZOVASNx500Name empty;
    // The source matches by subject alone and returns the forgery too, and an empty name returns
    // everything. The trust points return only the root: the forgery fails, the sub CA is not
    // self-issued, and an empty name matches nothing.
    EXPECT_EQ(dersOf(source->getUserCertificates(root.tbs().subject)), (Labels{forged.der(), root.der()}));
    EXPECT_EQ(dersOf(source->getCACertificates(empty)).size(), 3U);
    EXPECT_EQ(dersOf(trust->getCACertificates(root.tbs().subject)), Labels{root.der()});
    EXPECT_EQ(dersOf(trust->getCACertificates(sub.tbs().subject)), Labels{});
    EXPECT_EQ(dersOf(trust->getCACertificates(empty)), Labels{});

    // 05 00 is a DER null, which is not a certificate. The source does not swallow this decoding
    // error, only the manager's failure set below.
    primary.insertItem(ZOVCertItem(bufferOf(fromHex("0500")), ZOVBuffer()));
    EXPECT_ZOV_THROW(source->getCACertificates(empty), ZOVASNException, ASN_WRONG_TYPE);
    primary.containers->failure = 578005;
    EXPECT_EQ(dersOf(source->getCACertificates(empty)), Labels{});
    EXPECT_ZOV_THROW(trust->getCACertificates(empty), ZOVCAPIException, 578005);
}

TEST_F(ProviderStore, TracesUnderItsOwnNameAndComponent) {
    const ZOVCspDataStore store(primary);
    // Starts after the store is built, so its construction is not among the records.
    const TraceCapture trace(ZOVTrace::DB);
    own(store.getNextCertItem(*own(store.getCertIterator())));
    // Expected to leave no entry of its own, so the list below has only three texts.
    store.getItemCount(Store::KEY_INDEX_ALL, any);
    own(store.getItems(Store::KEY_INDEX_ALL, any));
    Labels entered;
    for (const TraceRecord& record : trace.records) {
        if (record.event == ZOVTrace::ENTRY && record.source == "zovcspdatastore") entered.push_back(record.text);
    }
    // The texts are compared literally, so getCertNextItem and the single colon in the last one
    // have to match the trace as it is written.
    EXPECT_EQ(entered, (Labels{"ZOVCspDataStore::getCertIterator()", "ZOVCspDataStore::getCertNextItem(Iterator)",
                               "ZOVCspDataStore:getItems(KeyMultiIndex)"}));
}

}  // namespace
}  // namespace zovtest::token
