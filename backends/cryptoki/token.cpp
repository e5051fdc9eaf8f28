// Sessions, logins, objects and signing on a token.
#include "token.h"

namespace zov::cryptoki {
namespace {

// A clear PIN for the length of one call. A null one tells a token to use its own keypad.
class ClearPin {
public:
    ClearPin(const ZOVPasswordEncryptor& pin, bool hasPinPad) : clear_(pin.getPassword()), hasPinPad_(hasPinPad) {}

    CK_UTF8CHAR* data() {
        if (!clear_.empty()) return const_cast<CK_UTF8CHAR*>(clear_.bytes().data());
        return hasPinPad_ ? nullptr : &none_;
    }
    CK_ULONG size() const { return clear_.size(); }

private:
    ZOVBuffer clear_;
    bool hasPinPad_;
    CK_UTF8CHAR none_ = 0;
};

// In a time that does not tell where they differ.
bool isSamePin(const ZOVPasswordEncryptor& a, const ZOVPasswordEncryptor& b) {
    const ZOVBuffer first = a.getPassword(), second = b.getPassword();
    if (first.size() != second.size()) return false;
    unsigned int difference = 0;
    for (size_t i = 0; i < first.size(); ++i) difference |= first.bytes()[i] ^ second.bytes()[i];
    return difference == 0;
}

// The field is padded with blanks, and by some modules with zeros.
ZOVString labelOf(const CK_TOKEN_INFO& info) {
    std::string_view label = asText(info.label);
    label = label.substr(0, label.find('\0'));
    return ZOVString(label.substr(0, label.find_last_not_of(' ') + 1));
}

}  // namespace

Attributes& Attributes::add(CK_ATTRIBUTE_TYPE type, Bytes value) {
    ZOVASNBuffer& copy = values_.emplace_back(ASN_SECURE);
    copy.append(value);
    list_.push_back({type, copy.data, copy.data_len});
    return *this;
}

Attributes& Attributes::addNumber(CK_ATTRIBUTE_TYPE type, CK_ULONG number) {
    return add(type, {reinterpret_cast<const unsigned char*>(&number), sizeof number});
}

Attributes& Attributes::addFlag(CK_ATTRIBUTE_TYPE type, bool flag) {
    const CK_BBOOL value = flag ? CK_TRUE : CK_FALSE;
    return add(type, {&value, 1});
}

Token::Token(std::shared_ptr<Module> module, CK_SLOT_ID slot) : module_(std::move(module)), slot_(slot) {
    const auto held = lock();
    const CK_TOKEN_INFO token = info();
    label_ = labelOf(token);
    hasPinPad_ = (token.flags & CKF_PROTECTED_AUTHENTICATION_PATH) != 0;

    std::weak_ptr<KnownPin>& shared = module_->pins[slot];
    knownPin_ = shared.lock();
    if (!knownPin_) shared = knownPin_ = std::make_shared<KnownPin>();

    const CK_FLAGS access = (token.flags & CKF_WRITE_PROTECTED) != 0 ? 0 : CKF_RW_SESSION;
    check(api().C_OpenSession(slot, CKF_SERIAL_SESSION | access, nullptr, nullptr, &session_),
          ZOVPKCS11_ERR_SESSIONFUNCTION_FAILED, "C_OpenSession");
}

Token::~Token() {
    const auto held = lock();
    api().C_CloseSession(session_);
    knownPin_.reset();
}

CK_TOKEN_INFO Token::info() const {
    const auto held = lock();
    CK_TOKEN_INFO token{};
    const CK_RV result = api().C_GetTokenInfo(slot_, &token);
    if (result == CKR_TOKEN_NOT_PRESENT) fail(ZOVPKCS11_ERR_TOKEN_NOT_PRESENT, "The slot holds no token");
    check(result, ZOVPKCS11_ERR_SLOTFUNCTION_FAILED, "C_GetTokenInfo");
    return token;
}

bool Token::awaitsLogin() const {
    const auto held = lock();
    CK_SESSION_INFO session{};
    check(api().C_GetSessionInfo(session_, &session), ZOVPKCS11_ERR_SESSIONFUNCTION_FAILED, "C_GetSessionInfo");
    return session.state != CKS_RO_USER_FUNCTIONS && session.state != CKS_RW_USER_FUNCTIONS &&
           hasFlag(CKF_LOGIN_REQUIRED);
}

void Token::requireLogin() const {
    if (awaitsLogin()) fail(ZOVPKCS11_ERR_LOGIN_REQUIRED, "Log in to the token first");
}

CK_RV Token::tryLogin(const ZOVPasswordEncryptor& pin) {
    ClearPin clear(pin, hasPinPad_);
    return api().C_Login(session_, CKU_USER, clear.data(), clear.size());
}

void Token::login(const ZOVPasswordEncryptor& pin) {
    const auto held = lock();
    CK_RV result = tryLogin(pin);
    if (result == CKR_USER_ALREADY_LOGGED_IN) {
        // The token has not looked at the PIN, and will do so only after a logout. Even the PIN of the present login
        // may have been changed since.
        const KnownPin earlier = *knownPin_;
        logout();
        result = tryLogin(pin);
        // One caller's wrong PIN must not lock the others out, nor use up two of the token's tries.
        if (result != CKR_OK && earlier && !isSamePin(*earlier, pin) && tryLogin(*earlier) == CKR_OK) {
            *knownPin_ = earlier;
        }
    }
    check(result, ZOVPKCS11_ERR_SESSIONFUNCTION_FAILED, "C_Login");
    *knownPin_ = pin;
}

void Token::logout() {
    const auto held = lock();
    const CK_RV result = api().C_Logout(session_);
    if (result != CKR_USER_NOT_LOGGED_IN) check(result, ZOVPKCS11_ERR_SESSIONFUNCTION_FAILED, "C_Logout");
    knownPin_->reset();
}

void Token::setPin(const ZOVPasswordEncryptor& oldPin, const ZOVPasswordEncryptor& newPin) {
    const auto held = lock();
    ClearPin before(oldPin, hasPinPad_), after(newPin, hasPinPad_);
    check(api().C_SetPIN(session_, before.data(), before.size(), after.data(), after.size()),
          ZOVPKCS11_ERR_TOKENFUNCTION_FAILED, "C_SetPIN");
    if (*knownPin_) *knownPin_ = newPin;
}

std::vector<CK_OBJECT_HANDLE> Token::find(const Attributes& pattern) const {
    const auto held = lock();
    check(api().C_FindObjectsInit(session_, pattern.data(), pattern.size()), ZOVPKCS11_ERR_OBJECTFUNCTION_FAILED,
          "C_FindObjectsInit");
    // A search that is left open blocks the session.
    const auto finish = [](const Token* token) { token->api().C_FindObjectsFinal(token->session_); };
    const std::unique_ptr<const Token, decltype(finish)> search(this, finish);

    std::vector<CK_OBJECT_HANDLE> found;
    for (;;) {
        CK_OBJECT_HANDLE batch[64];
        CK_ULONG size = 0;
        check(api().C_FindObjects(session_, batch, std::size(batch), &size), ZOVPKCS11_ERR_OBJECTFUNCTION_FAILED,
              "C_FindObjects");
        if (size == 0) return found;
        found.insert(found.end(), batch, batch + size);
    }
}

ZOVBuffer Token::read(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const {
    const auto held = lock();
    CK_ATTRIBUTE attribute{type, nullptr, 0};
    const auto fetch = [&] {
        const CK_RV result = api().C_GetAttributeValue(session_, object, &attribute, 1);
        // Another process may have destroyed the object since it was found.
        if (result == CKR_ATTRIBUTE_TYPE_INVALID || result == CKR_OBJECT_HANDLE_INVALID) return false;
        check(result, ZOVPKCS11_ERR_OBJECTFUNCTION_FAILED, "C_GetAttributeValue");
        return attribute.ulValueLen != 0 && attribute.ulValueLen != CK_UNAVAILABLE_INFORMATION;
    };
    if (!fetch()) return {};
    ZOVASNBuffer bytes;
    attribute.pValue = bytes.appendUninitialized(attribute.ulValueLen);
    if (!fetch()) return {};
    bytes.truncate(static_cast<unsigned int>(attribute.ulValueLen));
    return ZOVBuffer(std::move(bytes));
}

CK_OBJECT_HANDLE Token::create(const Attributes& attributes) {
    const auto held = lock();
    CK_OBJECT_HANDLE object = CK_INVALID_HANDLE;
    check(api().C_CreateObject(session_, attributes.data(), attributes.size(), &object),
          ZOVPKCS11_ERR_OBJECTFUNCTION_FAILED, "C_CreateObject");
    return object;
}

void Token::change(CK_OBJECT_HANDLE object, const Attributes& attributes) {
    const auto held = lock();
    check(api().C_SetAttributeValue(session_, object, attributes.data(), attributes.size()),
          ZOVPKCS11_ERR_OBJECTFUNCTION_FAILED, "C_SetAttributeValue");
}

void Token::destroy(CK_OBJECT_HANDLE object) {
    const auto held = lock();
    const CK_RV result = api().C_DestroyObject(session_, object);
    if (result != CKR_OK && result != CKR_OBJECT_HANDLE_INVALID) {
        // Perhaps only the answer was lost. A caller that took back the object's replacement would be left with
        // neither.
        CK_ATTRIBUTE any{CKA_CLASS, nullptr, 0};
        if (api().C_GetAttributeValue(session_, object, &any, 1) == CKR_OBJECT_HANDLE_INVALID) return;
    }
    check(result, ZOVPKCS11_ERR_OBJECTFUNCTION_FAILED, "C_DestroyObject");
}

void Token::tryChange(CK_OBJECT_HANDLE object, const Attributes& attributes) noexcept {
    const auto held = lock();
    api().C_SetAttributeValue(session_, object, attributes.data(), attributes.size());
}

void Token::tryDestroy(CK_OBJECT_HANDLE object) noexcept {
    const auto held = lock();
    api().C_DestroyObject(session_, object);
}

ZOVBuffer Token::sign(CK_OBJECT_HANDLE key, CK_MECHANISM mechanism, Bytes input) const {
    const auto held = lock();
    check(api().C_SignInit(session_, &mechanism, key), ZOVPKCS11_ERR_SIGNATURE_FAILED, "C_SignInit");
    auto* const data = const_cast<CK_BYTE*>(input.data());
    CK_ULONG length = 0;
    check(api().C_Sign(session_, data, input.size(), nullptr, &length), ZOVPKCS11_ERR_SIGNATURE_FAILED, "C_Sign");
    ZOVASNBuffer signature;
    CK_BYTE* const out = signature.appendUninitialized(length);
    check(api().C_Sign(session_, data, input.size(), out, &length), ZOVPKCS11_ERR_SIGNATURE_FAILED, "C_Sign");
    signature.truncate(static_cast<unsigned int>(length));
    return ZOVBuffer(std::move(signature));
}

}  // namespace zov::cryptoki
