// The memory sources, and the index by name behind them.
#include <zov/revocation/zovmemdatasrc.h>

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovvebglobal.h>

#include "asn1/elements.h"
#include "internal/store/heldcertificates.h"
#include "internal/x509/exactencoding.h"
#include "x509/crl_shared.h"

#include <algorithm>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace {

constexpr char kSource[] = "zovmemdatasrc";

const ZOVASNx500Name& nameOf(const ZOVASNx509Certificate& certificate) { return certificate.tbsCertificate.subject; }
const ZOVASNx500Name& nameOf(const ZOVASNCertificateList& crl) { return crl.tbsCertList.issuer; }

/// Certificates or CRLs by name. It keeps DER, which threads may share, and decodes only what it is going to return.
///
/// Each look-up hands what it finds to `take(entry, decoded)`, where `decoded` is the element if the look-up had to
/// decode it, and null otherwise; results() gathers them as decoded elements.
template <class Container, class Element>
class NameIndex {
public:
    using Result = std::unique_ptr<Container>;

    struct Entry {
        ZOVBuffer name;
        ZOVBuffer der;
        size_t hash;
        std::shared_ptr<const zov::SharedCrl> crl;  // The DER of a CRL, whose copies share their entries.
    };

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

    /// Gathers what a look-up hands over as decoded elements.
    template <class Lookup>
    static Result results(Lookup lookup) {
        auto found = std::make_unique<Container>();
        lookup([&](const Entry& entry, std::unique_ptr<Element> decoded) {
            found->push_back(decoded ? std::move(decoded) : decode(entry));
        });
        return found;
    }

    Result all() const {
        return results([&](const auto& take) { select([](const Element&) { return true; }, take); });
    }

    /// Decodes every entry to ask `wanted` about it.
    template <class Predicate, class Take>
    void select(const Predicate& wanted, const Take& take) const {
        for (const Entry& entry : entries_) {
            auto element = decode(entry);
            if (wanted(*element)) take(entry, std::move(element));
        }
    }

    /// Those whose name has the DER `der`. Returns how many it found.
    template <class Take>
    size_t withEncoding(zov::Bytes der, const Take& take) const {
        const ZOVASNCBuffer key(der);
        auto entry = std::partition_point(entries_.begin(), entries_.end(),
                                          [&](const Entry& e) { return e.name.compare(key) < 0; });
        size_t found = 0;
        for (; entry != entries_.end() && entry->name.compare(key) == 0; ++entry, ++found) take(*entry, nullptr);
        return found;
    }

    /// Those whose name ZOVASNx500Name::compare finds equal to `name`. `known` is its matching_hash as TeletexString
    /// is read now, if the caller has it.
    template <class Take>
    void matching(const ZOVASNx500Name& name, std::optional<size_t> known, const Take& take) const {
        const auto matches = [&](const Element& e) { return ZOVASNx500Name::compare(nameOf(e), name) == 0; };
        // The hashes say nothing about names once TeletexString is read another way.
        if (ZOVVEBGlobal::treatT61asLatin1() != hashedAsLatin1_) return select(matches, take);

        const size_t hash = known ? *known : name.matching_hash();
        auto candidate = std::lower_bound(byHash_.begin(), byHash_.end(), HashAndPosition(hash, 0));
        for (; candidate != byHash_.end() && candidate->first == hash; ++candidate) {
            const Entry& entry = entries_[candidate->second];
            auto element = decode(entry);
            if (matches(*element)) take(entry, std::move(element));
        }
    }

private:
    static constexpr bool kIsCrl = std::is_same_v<Element, ZOVASNCertificateList>;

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

using CertificateIndex = NameIndex<ZOVASNCertificateContainer, ZOVASNx509Certificate>;
using CrlIndex = NameIndex<ZOVASNCRLContainer, ZOVASNCertificateList>;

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

/// What getCACertificates answers, handed to `take` as the index hands it over. A source that matches names by their
/// DER alone passes `byEncodingOnly`. The caller has traced the name asked for.
template <class Take>
void answerForSubject(const ZOVDataSource& source, const CertificateIndex& index, const zov::AskedName& subject,
                      bool byEncodingOnly, const Take& take) {
    if (index.withEncoding(subject.der, take) > 0 || byEncodingOnly) return;

    const bool everything = isEmptyName(subject.name);
    if (!everything && !chainTrace()) return index.matching(subject.name, subject.hash, take);

    // Whoever traces a chain wants to see every subject that was on offer.
    const auto tryCertificate = [&](const ZOVASNx509Certificate& certificate) {
        traceName(source, " - Trying:", nameOf(certificate));
        return everything || ZOVASNx500Name::compare(nameOf(certificate), subject.name) == 0;
    };
    index.select(tryCertificate, take);
}

}  // namespace

// A certificate's issuer, which path validation asks for, has its DER in the octets that it was read from.
zov::AskedName zov::askedFor(const ZOVASNx500Name& name, ZOVBuffer& encoded) {
    return {name, zov::derAsReadOrEncoded(name, encoded), std::nullopt};
}

struct ZOVMemoryDataSource::memoryBody {
    memoryBody(std::unique_ptr<ZOVASNCertificateContainer> certificates, std::unique_ptr<ZOVASNCRLContainer> crls)
        : certContainer(std::move(certificates)),
          crlContainer(std::move(crls)),
          certsBySubject(certContainer.get()),
          crlsByIssuer(crlContainer.get()) {}

    // Never read again, but the caller may still point into them.
    std::unique_ptr<ZOVASNCertificateContainer> certContainer;
    std::unique_ptr<ZOVASNCRLContainer> crlContainer;

    CertificateIndex certsBySubject;
    CrlIndex crlsByIssuer;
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
    traceName(*this, kLookingFor, subject);  // Before the DER is derived, which may fail.
    ZOVBuffer encoded;
    const zov::AskedName name = zov::askedFor(subject, encoded);
    return CertificateIndex::results(
               [&](const auto& take) { answerForSubject(*this, body_->certsBySubject, name, false, take); })
        .release();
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
    ZOVBuffer encoded;
    const zov::Bytes der = zov::derAsReadOrEncoded(issuer, encoded);
    auto found = CrlIndex::results([&](const auto& take) { index.withEncoding(der, take); });
    if (found->size() == 0) {
        found = CrlIndex::results([&](const auto& take) { index.matching(issuer, std::nullopt, take); });
    }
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
    ZOVBuffer encoded;
    const zov::AskedName name = zov::askedFor(subject, encoded);
    return CertificateIndex::results(
               [&](const auto& take) { answerForSubject(*this, body_->certsBySubject, name, true, take); })
        .release();
}

ZOVASNCRLContainer* ZOVDNMappedMemoryDataSource::getCRLs(const ZOVASNx500Name& issuer) {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "getCRLs");
    const auto& index = body_->crlsByIssuer;
    ZOVBuffer encoded;
    const zov::Bytes der = zov::derAsReadOrEncoded(issuer, encoded);
    return CrlIndex::results([&](const auto& take) { index.withEncoding(der, take); }).release();
}

// What path validation takes in place of getCACertificates: the same certificates, as the DER that the body holds.
struct ZOVMemorySourceAccess {
    static std::vector<zov::HeldCertificate> held(const ZOVMemoryDataSource& source, const zov::AskedName& subject,
                                                  bool byEncodingOnly) {
        ZOV_TRACE_SCOPE(ZOVTrace::VEB, "getCACertificates");
        const CertificateIndex& index = source.body_->certsBySubject;
        std::vector<zov::HeldCertificate> found;
        // Only the empty name is answered with every certificate, whatever its subject.
        const bool named = !isEmptyName(subject.name);
        traceName(source, kLookingFor, subject.name);
        answerForSubject(source, index, subject, byEncodingOnly,
                         [&](const CertificateIndex::Entry& entry, const auto&) {
                             found.push_back({entry.der, named});
                         });
        return found;
    }
};

std::optional<std::vector<zov::HeldCertificate>> zov::heldCertificates(ZOVDataSource& source,
                                                                       const ZOVASNx500Name& subject, bool users) {
    ZOVBuffer encoded;
    return heldCertificates(source, zov::askedFor(subject, encoded), users);
}

std::optional<std::vector<zov::HeldCertificate>> zov::heldCertificates(ZOVDataSource& source, const AskedName& subject,
                                                                       bool users) {
    // A class derived from these may answer otherwise, so only these two exactly hand their DER over.
    const std::type_info& kind = typeid(source);
    if (kind != typeid(ZOVMemoryDataSource) && kind != typeid(ZOVDNMappedMemoryDataSource)) return std::nullopt;
    const auto& memory = static_cast<const ZOVMemoryDataSource&>(source);
    const bool byEncodingOnly = kind == typeid(ZOVDNMappedMemoryDataSource);
    if (!users) return ZOVMemorySourceAccess::held(memory, subject, byEncodingOnly);
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "getUserCertificates");
    return ZOVMemorySourceAccess::held(memory, subject, byEncodingOnly);
}
