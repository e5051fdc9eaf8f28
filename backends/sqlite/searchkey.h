// What records are found by.
#pragma once

#include <zov/runtime/zovbuffer.h>

class ZOVASNCRLRecord;
class ZOVASNKeyPairRecord;
class ZOVASNKeyRecord;
class ZOVASNObject;
class ZOVASNx500Name;

namespace zov::keydb {

/// The numbers go into the stored digests.
enum class Field : unsigned char {
    Label = 1,
    Signature = 2,
    UnsignedCertificate = 3,
    IssuerAndSerialNumber = 4,
    Name = 5,
    PublicKey = 6,
    UnsignedCrl = 7,
};

/// The value of one field: bytes that must be equal, a name that must match (RFC 5280, 7.1), or both.
/// It borrows the name.
class SearchKey {
public:
    /// The caller's key. One of the wrong class throws ZOV_ERR_INVALID_ARGUMENT.
    static SearchKey given(Field field, const ZOVASNObject& key);
    /// The field must be one that the record has.
    static SearchKey of(Field field, const ZOVASNKeyRecord& record);
    static SearchKey of(Field field, const ZOVASNKeyPairRecord& record);
    static SearchKey of(Field field, const ZOVASNCRLRecord& record);

    Field field() const { return field_; }
    bool matches(const SearchKey& other) const;

    // A record is filed under one form of its key, and a search looks under two. Keys that match share a form, but so
    // may others.

    enum class Form {
        /// With the name reduced to what no comparison overlooks.
        Folded,
        /// Without the name: for one that has a TeletexString whose reading depends on the process's T.61 switch.
        Nameless,
    };
    Form formToFile() const;
    bool hasName() const { return name_ != nullptr; }
    void write(Form form, ZOVASNBuffer& out) const;

private:
    SearchKey(Field field, const ZOVBuffer& exact, const ZOVASNx500Name* name = nullptr)
        : field_(field), exact_(exact), name_(name) {}

    Field field_;
    ZOVBuffer exact_;
    const ZOVASNx500Name* name_;
};

}  // namespace zov::keydb
