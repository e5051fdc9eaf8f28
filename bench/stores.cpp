// PKCS #12, PEM and PKCS #7 stores of 1,000, 10,000 and 100,000 certificates: opening one, finding a certificate in it,
// and adding one. The files are made once per process, in a temporary folder, with the library itself.

#include "fixtures.h"
#include "support/der.h"
#include "support/items.h"
#include "support/support.h"

#include <zov/pem/zovp7datastore.h>
#include <zov/pem/zovpemdatastore.h>
#include <zov/pkcs12/zovp12datastore.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

namespace {

using namespace zovtest;

constexpr char kPassword[] = "password";
constexpr long kSizes[] = {1'000, 10'000, 100'000};

ZOVPasswordEncryptor password() { return passwordOf(kPassword); }

std::string hostOf(long number) { return "host" + std::to_string(number) + ".example"; }

// Certificates of one issuer that differ in serial number, subject, public key and signature. Nothing verifies them,
// so they are not signed anew, and a public key differs from the model's in a few bytes of its value only, which
// keeps every certificate the same size.
class Maker {
public:
    ZOVCertItem item(long number) const {
        ZOVASNx509Certificate& certificate = *model_.certificate;
        certificate.tbsCertificate.serialNumber.set_value(number);
        readInto(certificate.tbsCertificate.subject, commonNameDer(hostOf(number)));
        ZOVASNUtility::setASNBitString(certificate.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey,
                                       bufferOf(publicKeyOf(number)));
        ZOVASNUtility::setASNBitString(certificate.signatureValue, bufferOf(std::string(56, 's') + hostOf(number)));
        return {certificate, labelDer(hostOf(number))};
    }
    std::string der(long number) const { return bytesOf(item(number).getCertificateDER()); }
    std::string pem(long number) const { return pemOf("CERTIFICATE", der(number)); }

    void publicKeyInfo(long number, ZOVASNSubjectPublicKeyInfo& info) const {
        readInto(info, derOf(model_.tbs().subjectPublicKeyInfo));
        ZOVASNUtility::setASNBitString(info.subjectPublicKey, bufferOf(publicKeyOf(number)));
    }
    void issuerAndSerial(long number, ZOVASNIssuerAndSerialNumber& id) const {
        ZOVASNInteger serial;
        serial.set_value(number);
        ZOVASNUtility::getIssuerAndSerialNumber(model_.tbs().issuer, serial, id);
    }

private:
    // The number's eight digits where the value's first bytes of key material are, past the headers of either an RSA
    // public key or an EC point.
    std::string publicKeyOf(long number) const {
        std::string value = publicKey_;
        std::string digits = std::to_string(number);
        digits.insert(0, 8 - digits.size(), '0');
        value.replace(16, digits.size(), digits);
        return value;
    }

    const Identity ca_ = makeCa();
    const Identity model_ = makeLeaf(ca_);
    const std::string publicKey_ = bytesOf(ZOVASNUtility::getPkFromSpki(model_.tbs().subjectPublicKeyInfo));
};

const Maker& maker() {
    static const Maker made;
    return made;
}

const TempDir& folder() {
    static const TempDir dir;
    return dir;
}

// The file of `size` certificates, made at the first call. A commit case adds to a copy of its own.
const std::string& pkcs12File(long size) {
    static std::map<long, std::string> files;
    auto [at, made] = files.try_emplace(size, folder() / ("store-" + std::to_string(size) + ".p12"));
    if (made) {
        ZOVP12DataStoreImpl store(password(), at->second.c_str(), false);
        for (long number = 0; number < size; ++number) store.insertItem(maker().item(number), false);
        store.commitCurrentVersion();
    }
    return at->second;
}

const std::string& pemFile(long size) {
    static std::map<long, std::string> files;
    auto [at, made] = files.try_emplace(size, folder() / ("store-" + std::to_string(size) + ".pem"));
    if (made) {
        std::string text;
        for (long number = 0; number < size; ++number) text += maker().pem(number);
        writeFile(at->second, text);
    }
    return at->second;
}

// Signed data in the form that the store writes back: no digest algorithms, the content type repeated inside, no
// signers. Made here rather than by inserting, so that opening it is all that the cases below depend on.
const std::string& pkcs7File(long size) {
    static std::map<long, std::string> files;
    auto [at, made] = files.try_emplace(size, folder() / ("store-" + std::to_string(size) + ".p7b"));
    if (made) {
        const std::string signedData = fromHex("0609 2a864886f70d010702");
        std::string certificates;
        for (long number = 0; number < size; ++number) certificates += maker().der(number);
        const std::string fields =
            fromHex("020101 3100") + tlv(0x30, signedData) + tlv(0xA0, certificates) + fromHex("3100");
        writeFile(at->second, tlv(0x30, signedData + tlv(0xA0, tlv(0x30, fields))));
    }
    return at->second;
}

std::string copyOf(const std::string& file, const std::string& name) {
    const std::string copy = folder() / name;
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

// The certificates are asked for at random, so that no cache favours one. The first question, which may build an
// index, is not timed: it is part of opening, and would otherwise weigh on short runs.
template <class Store>
void findRandomly(benchmark::State& state, const Store& store, long size, bool (*find)(const Store&, long)) {
    std::minstd_rand random;
    if (!find(store, 0)) return state.SkipWithError("a certificate was not found");
    for ([[maybe_unused]] auto iteration : state) {
        if (!find(store, static_cast<long>(random() % static_cast<unsigned long>(size)))) {
            return state.SkipWithError("a certificate was not found");
        }
    }
}

bool byIssuerAndSerial(const ZOVDataStore& store, long number) {
    ZOVASNIssuerAndSerialNumber id;
    maker().issuerAndSerial(number, id);
    return own(store.getItem(ZOVDataStore::CERT_INDEX_ISSUER_AND_SERIAL_NUMBER, id)) != nullptr;
}

bool byPublicKey(const ZOVDataStore& store, long number) {
    ZOVASNSubjectPublicKeyInfo info;
    maker().publicKeyInfo(number, info);
    return own(store.getItems(ZOVDataStore::CERT_INDEX_SUBJECT_PUBLIC_KEY_INFO, info))->size() == 1;
}

bool bySubject(const ZOVDataStore& store, long number) {
    ZOVASNx500Name subject;
    readInto(subject, commonNameDer(hostOf(number)));
    return own(store.getItems(ZOVDataStore::CERT_INDEX_SUBJECT_NAME, subject))->size() == 1;
}

// PKCS #12
// -------------------------------------------------------------------------------------------------------------

// The highest heap in use while the file opens, less the heap before, in bytes, from the program next to this one
// that follows every allocation (bench/peak).
double peakWhileOpening(const std::string& file) {
    const auto quoted = [](const std::string& text) { return "'" + text + "'"; };
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zov_bench_peak").string();
    return std::stod(run(quoted(program) + " " + quoted(file) + " " + quoted(kPassword)));
}

// The file is read, decrypted and decoded. The counters are the heap that the open store holds and the highest heap
// in use while it opens, each less the heap before, over the file's size.
void openPkcs12Store(benchmark::State& state, long size) {
    const std::string& file = pkcs12File(size);
    const double before = bench::heapInUse();
    double heap = 0;
    for ([[maybe_unused]] auto iteration : state) {
        const ZOVP12DataStoreImpl store(password(), file.c_str(), true);
        heap = bench::heapInUse();
        benchmark::DoNotOptimize(store.isEmpty());
    }
    const auto fileSize = static_cast<double>(std::filesystem::file_size(file));
    state.counters["heap/file"] = (heap - before) / fileSize;
    try {
        state.counters["peak/file"] = peakWhileOpening(file) / fileSize;
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
}

void findPkcs12ByLabel(benchmark::State& state, long size) {
    const ZOVP12DataStoreImpl store(password(), pkcs12File(size).c_str(), true);
    findRandomly<ZOVDataStore>(state, store, size, [](const ZOVDataStore& in, long number) {
        return byLabel(in, ZOVDataStore::CERT_INDEX_LABEL, hostOf(number)) != nullptr;
    });
}

void findPkcs12BySubject(benchmark::State& state, long size) {
    const ZOVP12DataStoreImpl store(password(), pkcs12File(size).c_str(), true);
    findRandomly<ZOVDataStore>(state, store, size, bySubject);
}

void findPkcs12ByIssuerAndSerial(benchmark::State& state, long size) {
    const ZOVP12DataStoreImpl store(password(), pkcs12File(size).c_str(), true);
    findRandomly<ZOVDataStore>(state, store, size, byIssuerAndSerial);
}

void findPkcs12ByPublicKey(benchmark::State& state, long size) {
    const ZOVP12DataStoreImpl store(password(), pkcs12File(size).c_str(), true);
    findRandomly<ZOVDataStore>(state, store, size, byPublicKey);
}

// One certificate more in a store just opened, and the file written anew; the same work at every size, since later
// commits of one store would find its indexes made. Opening and closing are not timed.
void commitPkcs12(benchmark::State& state, long size) {
    for ([[maybe_unused]] auto iteration : state) {
        state.PauseTiming();
        const std::string file = copyOf(pkcs12File(size), "commit.p12");
        auto store = std::make_unique<ZOVP12DataStoreImpl>(password(), file.c_str(), false);
        state.ResumeTiming();
        store->insertItem(maker().item(size), true);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

// PEM
// ------------------------------------------------------------------------------------------------------------------

void openPemStore(benchmark::State& state, long size) {
    const std::string& file = pemFile(size);
    for ([[maybe_unused]] auto iteration : state) {
        const ZOVPemDataStore store(password(), file.c_str(), nullptr, true);
        benchmark::DoNotOptimize(store.isEmpty());
    }
}

void findPemBySubject(benchmark::State& state, long size) {
    const ZOVPemDataStore store(password(), pemFile(size).c_str(), nullptr, true);
    findRandomly<ZOVDataStore>(state, store, size, bySubject);
}

// One certificate more in a store just opened, which writes the whole file anew as it goes. Opening is not timed;
// the write-back at the end is.
template <class Store, class... Arguments>
void commitOneMore(benchmark::State& state, long size, const std::string& file, const Arguments&... arguments) {
    long next = size;
    for ([[maybe_unused]] auto iteration : state) {
        state.PauseTiming();
        auto store = std::make_unique<Store>(arguments..., file.c_str(), nullptr, false);
        state.ResumeTiming();
        store->insertItem(maker().item(next++));
        store.reset();
    }
}

void commitPem(benchmark::State& state, long size) {
    commitOneMore<ZOVPemDataStore>(state, size, copyOf(pemFile(size), "commit.pem"), password());
}

// PKCS #7
// ---------------------------------------------------------------------------------------------------------------

void openP7Store(benchmark::State& state, long size) {
    const std::string& file = pkcs7File(size);
    for ([[maybe_unused]] auto iteration : state) {
        const ZOVP7DataStore store(file.c_str(), nullptr, true);
        benchmark::DoNotOptimize(store.isEmpty());
    }
}

void findP7BySubject(benchmark::State& state, long size) {
    const ZOVP7DataStore store(pkcs7File(size).c_str(), nullptr, true);
    findRandomly<ZOVDataStore>(state, store, size, bySubject);
}

void commitP7(benchmark::State& state, long size) {
    commitOneMore<ZOVP7DataStore>(state, size, copyOf(pkcs7File(size), "commit.p7b"));
}

// Opening or rewriting the largest stores takes seconds; one run of one iteration is enough to show growth. A find
// keeps its iterations, for its first may also build an index.
void add(const char* work, void (*run)(benchmark::State&, long), long size, bool once = false) {
    benchmark::internal::Benchmark* const made =
        benchmark::RegisterBenchmark((std::string(work) + "/zov-" + std::to_string(size)).c_str(), run, size)
            ->Unit(benchmark::kMillisecond);
    if (size >= 100'000) made->Repetitions(1);
    if (size >= 100'000 && once) made->Iterations(1);
}

// By size, so that the files of one size are made once, used, and then left alone.
const bool registered = [] {
    for (const long size : kSizes) {
        add("OpenPkcs12Store", openPkcs12Store, size, true);
        add("FindPkcs12ByLabel", findPkcs12ByLabel, size);
        add("FindPkcs12BySubject", findPkcs12BySubject, size);
        add("FindPkcs12ByIssuerAndSerial", findPkcs12ByIssuerAndSerial, size);
        add("FindPkcs12ByPublicKey", findPkcs12ByPublicKey, size);
        add("CommitPkcs12", commitPkcs12, size, true);
        add("OpenPemStore", openPemStore, size, true);
        add("FindPemBySubject", findPemBySubject, size);
        add("CommitPem", commitPem, size, true);
        add("OpenP7Store", openP7Store, size, true);
        add("FindP7BySubject", findP7BySubject, size);
        add("CommitP7", commitP7, size, true);
    }
    return true;
}();

}  // namespace
