// The CRL cache: its entries, the table that copies share, and the source in front.
#include <zov/revocation/zovcrlcachemgr.h>

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovmutex.h>

#include "asn1/elements.h"
#include "internal/x509/exactencoding.h"
#include "x509/crl_shared.h"

#include <algorithm>
#include <climits>
#include <locale>
#include <map>
#include <sstream>

namespace {

// Keeps the answers of another data source, so that a repeated CRL or ARL query for one issuer
// need not reach that source again. A query becomes a key of issuer DER and list kind. The table
// is asked first, and on a miss the wrapped source is queried and its CRLs, or the ZOVException it
// threw, are stored until they expire. Certificate and URI queries go straight through. Copies of
// the manager share one table but have a duplicate of the source each. The lock is not held while
// the source is queried, so two threads that miss together may both query it.
constexpr char kSource[] = "zovcrlcachemgr";
// In seconds: a failure stored at 1000 is thrown again for look-ups up to 1300, after which the
// source is asked anew.
constexpr long kFailureLifetime = 300;

ZOVVariantTime inSeconds(long seconds) { return ZOVVariantTime(std::time(nullptr) + seconds); }

}  // namespace

ZOVDNCRLEntry::ZOVDNCRLEntry(const ZOVVariantTime& expiry, const ZOVASNCRLContainer* crls) : expiry_(expiry) {
    if (!crls) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "crlContPtr is NULL");
    crlList_.reserve(crls->size());
    for (unsigned long i = 0; i < crls->size(); ++i) {
        // The caller of the first look-up goes on with these very CRLs. Those that borrow from the buffer kept here
        // share its index already; the others own octets that their caller may change in place, and so must not share
        // the index of the later copies.
        crlList_.push_back(zov::SharedCrl::of(*(*crls)[i], zov::exactEncoding(*(*crls)[i])));
    }
}

ZOVDNCRLEntry::ZOVDNCRLEntry(const ZOVVariantTime& expiry, const ZOVException& failure)
    : expiry_(expiry), exception_(failure) {}

// The comparison is strict, so an entry that expires at 1300 still answers at 1300 and is expired
// at 1301.
bool ZOVDNCRLEntry::isExpiredAt(const ZOVVariantTime& now) const { return ZOVVariantTime::compare(now, expiry_) > 0; }

// The pointer leads into the entry, so the caller must keep the entry alive while using it. Null
// means that the entry holds CRLs.
const ZOVException* ZOVDNCRLEntry::getException() const { return exception_ ? &*exception_ : nullptr; }

// The caller owns the container. A remembered failure has no list, so getException() has to be
// asked first, as ZOVCRLCache::getCRLs does.
ZOVASNCRLContainer* ZOVDNCRLEntry::getCRLList() const {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "ZOVDNCRLEntry::getCRLList()");
    if (exception_) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_DATA, "No CRL list available");
    auto crls = std::make_unique<ZOVASNCRLContainer>();
    for (const auto& crl : crlList_) crls->push_back(crl->decode());
    return crls.release();
}

/// Any thread may use it. The lock covers the table and the counters; CRLs are encoded and decoded outside it.
class ZOVCRLCache {
public:
    struct Key {
        ZOVBuffer name;
        bool authorityLists;

        // CRL keys sort before ARL keys, and names are compared only within one kind. The same
        // issuer therefore has two distinct keys, one for each kind.
        bool operator<(const Key& other) const {
            return authorityLists != other.authorityLists ? other.authorityLists : name.compare(other.name) < 0;
        }
    };

    // Without the cap, a lifetime above LONG_MAX would turn negative in the cast, and entries
    // would be expired as soon as they are stored.
    ZOVCRLCache(unsigned long entryLifetime, unsigned long maxEntries)
        : entryLifetime_(static_cast<long>(std::min<unsigned long>(entryLifetime, INT_MAX))), maxEntries_(maxEntries) {
        ZOV_TRACE_SCOPE(ZOVTrace::VEB, "ZOVCRLCache::ctor");
    }

    /// Null if nothing is remembered. A remembered failure is thrown.
    ZOVASNCRLContainer* getCRLs(const Key& key) {
        ZOV_TRACE_SCOPE(ZOVTrace::VEB, "ZOVCRLCache::getCRLs()");
        // This is a counted reference taken under the lock. It keeps the entry alive for the
        // decoding below even if another thread erases it from the table meanwhile.
        const Entry entry = getEntry(key);
        if (!entry) return nullptr;
        if (const ZOVException* failure = entry->getException()) throw ZOVException(*failure);
        return entry->getCRLList();
    }

    // The expiry and the encodings are worked out before addEntry takes the lock, so slow work on
    // large CRLs does not hold up other threads.
    void addResult(const Key& key, const ZOVASNCRLContainer* crls) {
        if (!crls) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "crlPtr is NULL");
        addEntry(key, std::make_shared<ZOVDNCRLEntry>(computeNextUpdate(*crls), crls));
    }

    void addFailure(const Key& key, const ZOVException& failure) {
        addEntry(key, std::make_shared<ZOVDNCRLEntry>(inSeconds(kFailureLifetime), failure));
    }

    ZOVString statistics() {
        const zov::MutexLock lock(mutex_);
        // At least 1, so that a cache not yet read gives a ratio of 0 instead of a division by
        // zero. With 3 hits and 1 miss the ratio is 3 * 100 / 4 = 75.
        const unsigned long reads = std::max(readHits_ + readMisses_ + readMissesExpired_, 1UL);
        std::ostringstream line;
        line.imbue(std::locale::classic());
        line << "read_hit: " << readHits_ << ", read_miss: " << readMisses_
             << ", read_miss_expired: " << readMissesExpired_ << ", write_cnt: " << writeCount_
             << ", CRL cache hit ratio: " << static_cast<double>(readHits_) * 100 / static_cast<double>(reads) << '\n';
        return ZOVString(line);
    }

private:
    using Entry = std::shared_ptr<const ZOVDNCRLEntry>;
    using Entries = std::map<Key, Entry>;

    Entry getEntry(const Key& key) {
        ZOV_TRACE_SCOPE(ZOVTrace::VEB, "ZOVCRLCache::getEntry()");
        const zov::MutexLock lock(mutex_);
        const auto found = entries_.find(key);
        if (found == entries_.end()) {
            ++readMisses_;
            return nullptr;
        }
        if (found->second->isExpiredAt(inSeconds(0))) {
            // The erasure is needed for renewal as well as for space: addEntry does not replace an
            // existing key, so an expired entry left here would keep out its successor.
            deleteEntry(found);
            ++readMissesExpired_;
            return nullptr;
        }
        // A remembered failure counts neither as a hit nor as a miss, and so stays out of the
        // ratio.
        if (!found->second->getException()) ++readHits_;
        return found->second;
    }

    // An entry that another thread stored in the meantime stays.
    void addEntry(const Key& key, Entry entry) {
        ZOV_TRACE_SCOPE(ZOVTrace::VEB, "ZOVCRLCache::addEntry()");
        const zov::MutexLock lock(mutex_);
        // If the table is full of unexpired entries, the new one is dropped. The caller still has
        // its CRLs or its exception, and the next look-up asks the source again.
        if (!deleteExpired()) return;
        entries_.try_emplace(key, std::move(entry));
        ++writeCount_;
    }

    Entries::iterator deleteEntry(Entries::iterator position) {
        ZOV_TRACE_SCOPE(ZOVTrace::VEB, "ZOVCRLCache::deleteEntry()");
        return entries_.erase(position);
    }

    /// Sweeps a full table, and tells whether there is room.
    bool deleteExpired() {
        ZOV_TRACE_SCOPE(ZOVTrace::VEB, "ZOVCRLCache::deleteExpired()");
        if (entries_.size() < maxEntries_) return true;
        const ZOVVariantTime now = inSeconds(0);
        for (auto at = entries_.begin(); at != entries_.end();) {
            // Erasing invalidates the iterator at hand, so the loop goes on from the one that
            // deleteEntry returns.
            at = at->second->isExpiredAt(now) ? deleteEntry(at) : std::next(at);
        }
        return entries_.size() < maxEntries_;
    }

    // The entry expires with the first of its CRLs, or after the configured lifetime if that is
    // sooner. At time 1000 with a lifetime of 600, nextUpdate values of 1200 and 5000 give 1200.
    // With no readable nextUpdate, or no CRLs, the result is 1600.
    ZOVVariantTime computeNextUpdate(const ZOVASNCRLContainer& crls) const {
        ZOV_TRACE_SCOPE(ZOVTrace::VEB, "ZOVCRLCache::getMinNextUpdate()");
        long earliest = std::time(nullptr) + entryLifetime_;
        for (unsigned long i = 0; i < crls.size(); ++i) {
            const ZOVASNMerinTime& nextUpdate = crls[i]->tbsCertList.nextUpdate;
            long seconds = 0;
            if (nextUpdate.is_present() && nextUpdate.get_value(seconds) == 0) earliest = std::min(earliest, seconds);
        }
        return ZOVVariantTime(earliest);
    }

    const long entryLifetime_;
    const unsigned long maxEntries_;
    ZOVMutex mutex_;
    Entries entries_;
    unsigned long readHits_ = 0, readMisses_ = 0, readMissesExpired_ = 0, writeCount_ = 0;
};

// Zero stands for the default, not for "no limit". The source is duplicated, so the manager does
// not depend on the caller's object.
ZOVCRLCacheManager::ZOVCRLCacheManager(ZOVDataSource& source, unsigned long entryLifetime, unsigned long maxEntries) {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "ZOVCRLCacheManager::ctor");
    cacheSource_.reset(source.duplicate());
    sharedCache_ = std::make_shared<ZOVCRLCache>(entryLifetime != 0 ? entryLifetime : defaultCacheEntryLife,
                                                 maxEntries != 0 ? maxEntries : defaultCacheSize);
}

ZOVCRLCacheManager::ZOVCRLCacheManager(const ZOVCRLCacheManager& other)
    : ZOVDataSource(other), sharedCache_(other.sharedCache_) {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "ZOVCRLCacheManager::ctor");
    cacheSource_.reset(other.cacheSource_->duplicate());
}

ZOVCRLCacheManager::~ZOVCRLCacheManager() { ZOV_TRACE_SCOPE(ZOVTrace::VEB, "ZOVCRLCacheManager::dtor"); }

ZOVCRLCacheManager* ZOVCRLCacheManager::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "duplicate");
    return new ZOVCRLCacheManager(*this);
}

ZOVASNCertificateContainer* ZOVCRLCacheManager::getCACertificates(const ZOVASNx500Name& subject) {
    return cacheSource_->getCACertificates(subject);
}

ZOVASNCertificateContainer* ZOVCRLCacheManager::getUserCertificates(const ZOVASNx500Name& subject) {
    return cacheSource_->getUserCertificates(subject);
}

ZOVASNCRLContainer* ZOVCRLCacheManager::getARLs(const ZOVASNx500Name& issuer) { return getCRLs(issuer, true); }

ZOVASNCRLContainer* ZOVCRLCacheManager::getCRLs(const ZOVASNx500Name& issuer) { return getCRLs(issuer, false); }

ZOVASNCRLContainer* ZOVCRLCacheManager::getViaURI(const ZOVString& uri) { return cacheSource_->getViaURI(uri); }

ZOVString ZOVCRLCacheManager::GetStats() { return sharedCache_->statistics(); }

ZOVASNCRLContainer* ZOVCRLCacheManager::getCRLs(const ZOVASNx500Name& issuer, bool authorityLists) {
    ZOV_TRACE_SCOPE(ZOVTrace::VEB, "ZOVCRLCacheManager::getCRLs");
    // The kind is part of the key: an ARL that answered for the CRL would hide every revoked end entity.
    const ZOVCRLCache::Key key{ZOVASNUtility::getDEREncoding(issuer), authorityLists};
    // An empty container is not null, so "no CRLs for this issuer" is remembered too. A remembered
    // failure is thrown from here, outside the try block, and so is not stored again with a fresh
    // lifetime.
    if (ZOVASNCRLContainer* const cached = sharedCache_->getCRLs(key)) return cached;

    std::unique_ptr<ZOVASNCRLContainer> fetched;
    try {
        fetched.reset(authorityLists ? cacheSource_->getARLs(issuer) : cacheSource_->getCRLs(issuer));
    } catch (const ZOVException& failure) {
        ZOV_TRACE_MESSAGE(ZOVTrace::VEB, "Caching ZOVException caused by query");
        sharedCache_->addFailure(key, failure);
        throw ZOVException(failure);  // Sliced, so that the first failure looks like the remembered ones.
    }
    // A null result from the source makes addResult throw. That happens after the try block, so it
    // is not remembered as a failure.
    sharedCache_->addResult(key, fetched.get());
    return fetched.release();
}
