// The memory sources, and the index by name behind them.
#include <zov/revocation/zovmemdatasrc.h>

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovvebglobal.h>

#include "asn1/elements.h"
#include "store/exactencoding.h"
#include "x509/crl_shared.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace {

constexpr char kSource[] = "zovmemdatasrc";

const ZOVASNx500Name& nameOf(const ZOVASNx509Certificate& certificate) { return certificate.tbsCertificate.subject; }
const ZOVASNx500Name& nameOf(const ZOVASNCertificateList& crl) { return crl.tbsCertList.issuer; }

/// Certificates or CRLs by name. It keeps DER, which threads may share, and decodes only what it is going to return.
template <class Container, class Element>
class NameIndex {
public:
    using Result = std::unique_ptr<Container>;

    explicit NameIndex(const Container* elements) {
        const unsigned long count = elements ? elements->size() : 0;
        entries_.reserve(count);
        for (unsigned long i = 0; i < count; ++i) {
            const Element& element = *(*elements)[i];
            entries_.push_back(
                {ZOVASNUtility::getDEREncoding(nameOf(element)), {}, nameOf(element).matching_hash(), {}});
            if constexpr (kIsCrl) {
                entries_.back().crl = zov::SharedCrl::make(zov::exactEncoding(element));
            } else {
                entries_.back().der = zov::exactEncoding(element);
            }
        }
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.name.compare(b.name) < 0; });

        byHash_.reserve(count);
        for (size_t i = 0; i < count; ++i) byHash_.emplace_back(entries_[i].hash, i);
        std::sort(byHash_.begin(), byHash_.end());
    }

    Result all() const {
        return select([](const Element&) { return true; });
    }

    /// Decodes every entry to ask `wanted` about it.
    template <class Predicate>
    Result select(const Predicate& wanted) const {
        auto found = std::make_unique<Container>();
        for (const Entry& entry : entries_) {
            auto element = decode(entry);
            if (wanted(*element)) found->push_back(std::move(element));
        }
        return found;
    }

    Result withEncoding(const ZOVASNx500Name& name) const {
        const ZOVBuffer key = ZOVASNUtility::getDEREncoding(name);
        auto found = std::make_unique<Container>();
        auto entry = std::partition_point(entries_.begin(), entries_.end(),
                                          [&](const Entry& e) { return e.name.compare(key) < 0; });
        for (; entry != entries_.end() && entry->name.compare(key) == 0; ++entry) {
            found->push_back(decode(*entry));
        }
        return found;
    }

    Result matching(const ZOVASNx500Name& name) const {
        const auto matches = [&](const Element& e) { return ZOVASNx500Name::compare(nameOf(e), name) == 0; };
        // The hashes say nothing about names once TeletexString is read another way.
        if (ZOVVEBGlobal::treatT61asLatin1() != hashedAsLatin1_) return select(matches);

        const size_t hash = name.matching_hash();
        auto found = std::make_unique<Container>();
        auto candidate = std::lower_bound(byHash_.begin(), byHash_.end(), HashAndPosition(hash, 0));
        for (; candidate != byHash_.end() && candidate->first == hash; ++candidate) {
            auto element = decode(entries_[candidate->second]);
            if (matches(*element)) found->push_back(std::move(element));
        }
        return found;
    }

private:
    static constexpr bool kIsCrl = std::is_same_v<Element, ZOVASNCertificateList>;

    struct Entry {
        ZOVBuffer name;
        ZOVBuffer der;
        size_t hash;
        std::shared_ptr<const zov::SharedCrl> crl;  // The DER of a CRL, whose copies share their entries.
    };

    static std::unique_ptr<Element> decode(const Entry& entry) {
        if constexpr (kIsCrl) {
            return entry.crl->decode();
        } else {
            return zov::decodeNew<Element>(entry.der);
        }
    }
    using HashAndPosition = std::pair<size_t, size_t>;

    std::vector<Entry> entries_;
    std::vector<HashAndPosition> byHash_;
    bool hashedAsLatin1_ = ZOVVEBGlobal::treatT61asLatin1();
};

// A name without attributes prints as a separator at most.
bool isEmptyName(const ZOVASNx500Name& name) {
    for (const ZOVASNRDN& rdn : name) {
        if (rdn.size() > 0) return false;
    }
    ZOVASNBuffer text;
    return name.get_value_UTF8(text) == 0 && text.size() < 2;
}

// The records about chains are switched on with validation, though they carry the sources' own component.
ZOVTrace* chainTrace() { return ZOVTrace::accepting(ZOVTrace::VAL, ZOVTrace::VALCHAIN); }

void traceName(const ZOVDataSource& source, const char* action, const ZOVASNx500Name& name) {
    ZOVTrace* const trace = chainTrace();
    if (!trace) return;
    ZOVString text = "\n" + source.getInstanceName() + action + "\n";
    try {
        text += ZOVASNUtility::getRFC2253String(name, false, ZOV_UTF8_STRING);
    } catch (const ZOVException&) {
        // A name that cannot be printed must not make the answer depend on the trace.
    }
    text += '\n';
    trace->write(ZOVTrace::VEB, kSource, __LINE__, ZOVTrace::VALCHAIN, text.c_str(), text.size());
}

constexpr char kLookingFor[] = " - Looking for :";

}  // namespace

struct ZOVMemoryDataSource::memoryBody {
    memoryBody(std::unique_ptr<ZOVASNCertificateContainer> certificates, std::unique_ptr<ZOVASNCRLContainer> crls)
        : certContainer(std::move(certificates)),
          crlContainer(std::move(crls)),
          certsBySubject(certContainer.get()),
          crlsByIssuer(crlContainer.get()) {}

    // Never read again, but the caller may still point into them.
    std::unique_ptr<ZOVASNCertificateContainer> certContainer;
    std::unique_ptr<ZOVASNCRLContainer> crlContainer;

    NameIndex<ZOVASNCertificateContainer, ZOVASNx509Certificate> certsBySubject;
    NameIndex<ZOVASNCRLContainer, ZOVASNCertificateList> crlsByIssuer;
};

ZOVMemoryDataSource::ZOVMemoryDataSource(ZOVASNCertificateContainer* certificates, ZOVASNCRLContainer* crls) {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "ZOVMemoryDataSource::ctor");
    std::unique_ptr<ZOVASNCertificateContainer> ownedCertificates(certificates);
    std::unique_ptr<ZOVASNCRLContainer> ownedCrls(crls);
    body_ = std::make_shared<const memoryBody>(std::move(ownedCertificates), std::move(ownedCrls));
}

ZOVMemoryDataSource::ZOVMemoryDataSource(const ZOVMemoryDataSource& other) = default;

ZOVMemoryDataSource::~ZOVMemoryDataSource() { ZOV_TRACE_SCOPE(ZOVTrace::VEB, "ZOVMemoryDataSource::dtor"); }

ZOVMemoryDataSource* ZOVMemoryDataSource::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "duplicate");
    return new ZOVMemoryDataSource(*this);
}

ZOVASNCertificateContainer* ZOVMemoryDataSource::getCACertificates(const ZOVASNx500Name& subject) {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "getCACertificates");
    traceName(*this, kLookingFor, subject);
    const auto& index = body_->certsBySubject;
    if (auto exact = index.withEncoding(subject); exact->size() > 0) return exact.release();

    const bool everything = isEmptyName(subject);
    if (!everything && !chainTrace()) return index.matching(subject).release();

    // Whoever traces a chain wants to see every subject that was on offer.
    const auto tryCertificate = [&](const ZOVASNx509Certificate& certificate) {
        traceName(*this, " - Trying:", nameOf(certificate));
        return everything || ZOVASNx500Name::compare(nameOf(certificate), subject) == 0;
    };
    return index.select(tryCertificate).release();
}

ZOVASNCertificateContainer* ZOVMemoryDataSource::getUserCertificates(const ZOVASNx500Name& subject) {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "getUserCertificates");
    return getCACertificates(subject);
}

ZOVASNCRLContainer* ZOVMemoryDataSource::getARLs(const ZOVASNx500Name& issuer) {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "getARLs");
    return getCRLs(issuer);
}

ZOVASNCRLContainer* ZOVMemoryDataSource::getCRLs(const ZOVASNx500Name& issuer) {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "getCRLs");
    const auto& index = body_->crlsByIssuer;
    auto found = index.withEncoding(issuer);
    if (found->size() == 0) found = index.matching(issuer);
    if (found->size() == 0) found = index.all();
    return found.release();
}

ZOVASNCRLContainer* ZOVMemoryDataSource::getViaURI(const ZOVString&) {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "getViaURI - not supported!");
    return getCRLs(ZOVASNx500Name());
}

ZOVASNCertificateContainer* ZOVMemoryDataSource::getCertificates() {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "getCertificates");
    return body_->certsBySubject.all().release();
}

ZOVASNCRLContainer* ZOVMemoryDataSource::getCRLs() {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "getCRLs");
    return body_->crlsByIssuer.all().release();
}

ZOVDNMappedMemoryDataSource::ZOVDNMappedMemoryDataSource(ZOVASNCertificateContainer* certificates,
                                                         ZOVASNCRLContainer* crls)
    : ZOVMemoryDataSource(certificates, crls) {}

ZOVDNMappedMemoryDataSource::ZOVDNMappedMemoryDataSource(const ZOVDNMappedMemoryDataSource& other) = default;

ZOVDNMappedMemoryDataSource::~ZOVDNMappedMemoryDataSource() = default;

ZOVDNMappedMemoryDataSource* ZOVDNMappedMemoryDataSource::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "duplicate");
    return new ZOVDNMappedMemoryDataSource(*this);
}

ZOVASNCertificateContainer* ZOVDNMappedMemoryDataSource::getCACertificates(const ZOVASNx500Name& subject) {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "getCACertificates");
    traceName(*this, kLookingFor, subject);
    return body_->certsBySubject.withEncoding(subject).release();
}

ZOVASNCRLContainer* ZOVDNMappedMemoryDataSource::getCRLs(const ZOVASNx500Name& issuer) {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "getCRLs");
    return body_->crlsByIssuer.withEncoding(issuer).release();
}
