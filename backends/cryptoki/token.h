// A session with a token, and the PKCS#11 calls that this back end makes in it.
#pragma once

#include "module.h"

#include <deque>
#include <vector>

namespace zov::cryptoki {

/// A template for creating, finding or changing objects. It keeps its own copies of the values, and wipes them.
class Attributes {
public:
    Attributes& add(CK_ATTRIBUTE_TYPE type, Bytes value);
    Attributes& addNumber(CK_ATTRIBUTE_TYPE type, CK_ULONG number);
    Attributes& addFlag(CK_ATTRIBUTE_TYPE type, bool flag);

    /// PKCS#11 has no const, but writes to no template that it is given this way.
    CK_ATTRIBUTE* data() const { return const_cast<CK_ATTRIBUTE*>(list_.data()); }
    CK_ULONG size() const { return list_.size(); }

private:
    std::deque<ZOVASNBuffer> values_;
    std::vector<CK_ATTRIBUTE> list_;
};

/// Any thread may call any operation. Object handles are good only while lock() is held, since a logout voids them.
class Token {
public:
    Token(std::shared_ptr<Module> module, CK_SLOT_ID slot);
    ~Token();
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    [[nodiscard]] std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(module_->mutex); }

    const ZOVString& label() const { return label_; }
    bool isReadOnly() const { return hasFlag(CKF_WRITE_PROTECTED); }
    /// A token may have a PIN, and keys behind it, without saying that it requires a login.
    bool hasPin() const { return hasFlag(CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED); }
    bool awaitsLogin() const;
    /// Throws ZOVPKCS11_ERR_LOGIN_REQUIRED if the token awaits one.
    void requireLogin() const;
    void login(const ZOVPasswordEncryptor& pin);
    void logout();
    void setPin(const ZOVPasswordEncryptor& oldPin, const ZOVPasswordEncryptor& newPin);

    std::vector<CK_OBJECT_HANDLE> find(const Attributes& pattern) const;
    /// Empty if the object has no such attribute, or is gone.
    ZOVBuffer read(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const;
    CK_OBJECT_HANDLE create(const Attributes& attributes);
    void change(CK_OBJECT_HANDLE object, const Attributes& attributes);
    void destroy(CK_OBJECT_HANDLE object);
    /// For tidying up, where a failure has no remedy.
    void tryChange(CK_OBJECT_HANDLE object, const Attributes& attributes) noexcept;
    void tryDestroy(CK_OBJECT_HANDLE object) noexcept;

    ZOVBuffer sign(CK_OBJECT_HANDLE key, CK_MECHANISM mechanism, Bytes input) const;

private:
    const CK_FUNCTION_LIST& api() const { return *module_->functions; }
    CK_TOKEN_INFO info() const;
    bool hasFlag(CK_FLAGS anyOf) const { return (info().flags & anyOf) != 0; }
    CK_RV tryLogin(const ZOVPasswordEncryptor& pin);

    std::shared_ptr<Module> module_;
    CK_SLOT_ID slot_;
    ZOVString label_;
    bool hasPinPad_ = false;
    std::shared_ptr<KnownPin> knownPin_;
    CK_SESSION_HANDLE session_ = CK_INVALID_HANDLE;
};

}  // namespace zov::cryptoki
