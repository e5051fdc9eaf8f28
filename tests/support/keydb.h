// Key databases that open quickly, and items to put in them.
#pragma once

#include "support/forwarding.h"
#include "support/items.h"

#include <zov/keydb/zovdbdatastore.h>
#include <zov/keydb/zovdbmanager.h>
#include <zov/pkcs/pbeparams.h>

namespace zovtest {

/// Runs PBKDF2 with one iteration, whatever it is asked for. A database made with it opens only with it.
class QuickFactory : public ForwardingFactory {
public:
    // Copies must be of this class too: the default provider would run the full count and derive
    // other keys.
    QuickFactory* duplicate() const override { return new QuickFactory; }

    ZOVKRYSecretKeyGenAlgorithm* make_PBKDF2_SecretKeyGenAlgorithm(const ZOVASNCBuffer& password,
                                                                   const ZOVASNCBuffer& parameters) const override {
        // The parameters are those of PBES2, with the PBKDF2 ones nested inside. Only the
        // iteration count changes; the salt and the rest pass through. The caller's own bytes
        // still name the count it asked for.
        ZOVASNPKCS5PBES2Params scheme;
        ZOVASNPKCS5PBKDF2Params derivation;
        ZOVASNUtility::setDEREncoding(parameters, scheme);
        ZOVASNUtility::asncpy(derivation, scheme.keyDerivationFunc.parameters);
        derivation.iterationCount.set_value(1);
        // The count was changed in a decoded copy, so it has to be put back before the scheme is
        // encoded.
        ZOVASNUtility::asncpy(scheme.keyDerivationFunc.parameters, derivation);
        return ForwardingFactory::make_PBKDF2_SecretKeyGenAlgorithm(password, viewOf(derOf(scheme)));
    }
};

inline const QuickFactory kQuickFactory;

/// How to reach a database.
struct DatabaseAccess {
    std::string password = "first password";
    ZOVDBConnectInfo::ConnectType type = ZOVDBConnectInfo::CONNECT_OPEN;
    ZOVDBConnectInfo::AccessMode mode = ZOVDBConnectInfo::ACCESS_READ_WRITE;
    // Not owned. The default is one object shared by the whole program.
    const ZOVKRYAlgorithmFactory* factory = &kQuickFactory;
};

// The other members keep their defaults, so a database created with this opens again with a plain
// DatabaseAccess.
inline const DatabaseAccess kCreateDatabase{.type = ZOVDBConnectInfo::CONNECT_CREATE};

inline std::unique_ptr<ZOVDBManager> connectFile(const std::string& path, const DatabaseAccess& how = {}) {
    const ZOVDBConnectInfo::FILE info(ZOVString(path), passwordOf(how.password), how.type, how.mode, how.factory, "",
                                      ".rdb", ".crl", true);
    return std::unique_ptr<ZOVDBManager>(ZOVDBManager::connectDB(info));
}

inline std::unique_ptr<ZOVDBManager> connectImage(ZOVString& image, const DatabaseAccess& how = {}) {
    const ZOVDBConnectInfo::STRING info("image", image, passwordOf(how.password), how.type, how.mode, how.factory);
    return std::unique_ptr<ZOVDBManager>(ZOVDBManager::connectDB(info));
}

inline ZOVDBDataStore databaseStore(const std::string& path, const DatabaseAccess& how = {}) {
    // The password is needed twice, to connect and for the store itself. The manager is a
    // temporary, destroyed when this statement ends.
    return {*connectFile(path, how), passwordOf(how.password), true};
}

inline ZOVDBDataStore imageStore(ZOVString& image, const DatabaseAccess& how = {}) {
    return {*connectImage(image, how), passwordOf(how.password), true};
}

namespace keydb {

// The default keys are made anew at each call, so two requests differ in their keys even under the
// same label.
inline ZOVKeyCertReqItem requestItem(std::string_view label, const std::string& subject = "CN=pending",
                                     const ZOVKRYKeyPair& keys = makeKeys()) {
    return zovtest::requestItem(keys, label, subject);
}

/// The labels that a selection gives, each followed by a space.
template <class Index>
std::string labelsOf(const ZOVDataStore& store, Index index, const ZOVASNObject& key = ZOVASNNull()) {
    // Items labelled "a" and "b" give "a b ", in the order of getItems(); an empty selection gives
    // "".
    std::string labels;
    const auto items = own(store.getItems(index, key));
    for (const auto* item : *items) labels.append(item->getLabelAsString().view()).append(" ");
    return labels;
}

}  // namespace keydb
}  // namespace zovtest
