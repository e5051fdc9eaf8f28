// Looking up a certificate in a key database on disk. With 100,000 records it may cost 3 times what it does with 1,000.

#include "support/keydb.h"

#include <zov/pkcs/pkcs7content.h>

#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace {

using namespace zovtest;
using namespace zovtest::keydb;

// Certificates that differ in every index. Nothing verifies them, so they are not signed anew.
struct Collection {
    explicit Collection(long size) : store(databaseStore(dir / "bench.kdb", kCreateDatabase)) {
        const Identity model = makeLeaf(ca);
        // A reference into the model, so each pass rewrites the one certificate that certItem()
        // then reads; the issuer is left alone and stays the same in every record.
        ZOVASNx509Certificate& certificate = *model.certificate;
        // One transaction spans all the inserts, as SQLite would otherwise commit each by itself.
        store.getdbManager()->begin();
        for (long number = 0; number < size; ++number) {
            certificate.tbsCertificate.serialNumber.set_value(number);
            readInto(certificate.tbsCertificate.subject, commonNameDer(nameOf(number)));
            // Number 7 gives 56 + 13 = 69 bytes, ending in "host7.example".
            ZOVASNUtility::setASNBitString(certificate.signatureValue, bufferOf(std::string(56, 's') + nameOf(number)));
            store.insertItem(certItem(model, nameOf(number)));
        }
        store.getdbManager()->commit();
    }

    static std::string nameOf(long number) { return "host" + std::to_string(number) + ".example"; }

    // Members are built in this order and destroyed in reverse: the directory must exist before
    // the store creates its file there, and outlive it.
    const TempDir dir;
    const Identity ca = makeCa();
    ZOVDBDataStore store;
};

bool findByLabel(const Collection& in, long number) {
    return byLabel(in.store, ZOVDataStore::CERT_INDEX_LABEL, Collection::nameOf(number)) != nullptr;
}

bool findByIssuerAndSerial(const Collection& in, long number) {
    ZOVASNIssuerAndSerialNumber id;
    ZOVASNUtility::asncpy(id.issuer, in.ca.tbs().subject);
    id.serialNumber.set_value(number);
    return own(in.store.getItem(ZOVDataStore::CERT_INDEX_ISSUER_AND_SERIAL_NUMBER, id)) != nullptr;
}

bool findBySubject(const Collection& in, long number) {
    ZOVASNx500Name subject;
    readInto(subject, commonNameDer(Collection::nameOf(number)));
    // Subjects are unique, so any count but one is a failure.
    return own(in.store.getItems(ZOVDataStore::CERT_INDEX_SUBJECT_NAME, subject))->size() == 1;
}

// Records are asked for at random, so that the large database does not fit SQLite's cache.
void lookUp(benchmark::State& state, bool (*find)(const Collection&, long), long size) {
    // Filled on the first call for a size, outside the timed loop, then shared by later cases and
    // repetitions.
    static std::map<long, Collection> collections;
    const Collection& collection = collections.try_emplace(size, size).first->second;
    // The default seed makes every call ask for the same sequence.
    std::minstd_rand random;
    for (auto _ : state) {
        // The remainder stays within the numbers inserted: the first value, 48271, asks for
        // host271.example among 1,000 records.
        if (find(collection, static_cast<long>(random()) % size)) continue;
        state.SkipWithError("a record was not found");
        // SkipWithError() does not leave the loop by itself.
        break;
    }
}

// The digits after the last dash must match the size passed, since the reporter computes growth
// from the name.
BENCHMARK_CAPTURE(lookUp, , findByLabel, 1'000)->Name("KeyDbLookupByLabel/zov-1000");
BENCHMARK_CAPTURE(lookUp, , findByLabel, 100'000)->Name("KeyDbLookupByLabel/zov-100000");
BENCHMARK_CAPTURE(lookUp, , findByIssuerAndSerial, 1'000)->Name("KeyDbLookupByIssuerSerial/zov-1000");
BENCHMARK_CAPTURE(lookUp, , findByIssuerAndSerial, 100'000)->Name("KeyDbLookupByIssuerSerial/zov-100000");
BENCHMARK_CAPTURE(lookUp, , findBySubject, 1'000)->Name("KeyDbLookupBySubject/zov-1000");
BENCHMARK_CAPTURE(lookUp, , findBySubject, 100'000)->Name("KeyDbLookupBySubject/zov-100000");

}  // namespace
