// What all stores and sources inherit.
#include <zov/store/zovdatastore.h>

#include <zov/crypto/zovkryutility.h>
#include <zov/store/zovdatasource.h>

ZOVDataStore::Iterator::~Iterator() = default;

ZOVDataStore::~ZOVDataStore() = default;

const ZOVKRYAlgorithmFactory* ZOVDataStore::getAlgorithmFactory() const {
    return factory_ ? factory_.get() : ZOVKRYUtility::getDefaultAlgorithmFactory();
}

void ZOVDataStore::setAlgorithmFactory(ZOVKRYAlgorithmFactory* factory) { factory_.reset(factory); }

void ZOVDataStore::setAlgorithmFactory(ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory) {
    factory.checkValid();
    factory_ = std::move(factory);
}

ZOVDataSource::~ZOVDataSource() = default;

ZOVString ZOVDataSource::GetStats() { return {}; }
