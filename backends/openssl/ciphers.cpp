// The secret-key ciphers: CBC mode, RC4, and authenticated encryption.
#include "algorithms.h"
#include "collecting.h"

namespace zov::openssl {
namespace {

using enum ZOVKRYKey::Algorithm;

// The values are OpenSSL's.
enum Direction { kDecrypt = 0, kEncrypt = 1 };

// Each check of a run throws the code of its direction, so a bad vector while decrypting is
// reported just as a failed decryption is.
constexpr int errorOf(Direction direction) {
    return direction == kEncrypt ? ZOVKRY_ERR_ENCRYPTION_FAILED : ZOVKRY_ERR_DECRYPTION_FAILED;
}

// Plaintext is what has to stay secret, so what decryption yields is marked secure and ciphertext
// is not.
constexpr ZOVASNSecurityType resultSecurity(Direction direction) {
    return direction == kEncrypt ? ASN_NORMAL : ASN_SECURE;
}

// The bytes of a secret key. One that names no algorithm serves any cipher whose length it has.
const ZOVBuffer& secretOf(const ZOVKRYKey& key, ZOVKRYKey::Algorithm cipher) {
    const bool raw =
        key.getFormat() == ZOVKRYKey::FORMAT_CLEAR_BUFFER || key.getFormat() == ZOVKRYKey::FORMAT_SENSITIVE_BUFFER;
    const bool fits = key.getAlgorithm() == cipher || key.getAlgorithm() == ALGORITHM_NONE;
    // A 16-byte key that names no algorithm passes here for AES, two-key triple DES, RC2 or RC4,
    // but not for DES, which needs 8 bytes. The result refers into the key object, so it is valid
    // only as long as that object; both cipher classes initialise a buffer of their own from it.
    check(key.getType() == ZOVKRYKey::TYPE_SECRET && raw && fits && isKeyLength(cipher, key.getKeyBlob().size()),
          ZOVKRY_ERR_INVALID_KEY);
    return key.getKeyBlob();
}

// The 128, 192 and 256 bit forms of a mode follow each other.
Cipher aesOfLength(Cipher aes128, size_t keyLength) {
    // A 24-byte key gives (24 - 16) / 8 = 1, the 192-bit form, and a 32-byte key gives 2, the
    // 256-bit form. The length must have passed isKeyLength: one below 16 would wrap around, and
    // 17 would round down to the 128-bit form.
    return static_cast<Cipher>(static_cast<size_t>(aes128) + (keyLength - 16) / 8);
}

// One run of a cipher.
class Run {
public:
    // Binds the method and the direction but neither key nor vector, because key length, vector
    // length and tag length have to be settled before the key is loaded. The order is therefore
    // constructor, settings, start, any update calls, then process.
    Run(const EVP_CIPHER* method, Direction direction) : state_(EVP_CIPHER_CTX_new()), error_(errorOf(direction)) {
        check(state_ && EVP_CipherInit_ex2(state_.get(), method, nullptr, nullptr, direction, nullptr) == 1, error_);
    }

    void control(int command, size_t value, const unsigned char* bytes = nullptr) {
        void* const argument = const_cast<unsigned char*>(bytes);
        // OpenSSL takes one untyped, writable pointer for commands that read and commands that
        // write. Setting a tag reads from it; getting one writes through it, so the caller must
        // then pass memory that really is writable, as seal does. Failure can be 0 or negative,
        // hence the comparison.
        check(EVP_CIPHER_CTX_ctrl(state_.get(), command, static_cast<int>(value), argument) > 0, error_);
    }
    void setPadding(bool on) { check(EVP_CIPHER_CTX_set_padding(state_.get(), on) == 1, error_); }
    // Needed before start, which reads as many bytes from the key as the context's key length
    // says.
    void setKeyLength(Bytes key) { check(EVP_CIPHER_CTX_set_key_length(state_.get(), lengthOf(key)) == 1, error_); }
    void start(Bytes key, Bytes iv) {
        // A null vector tells OpenSSL that none is supplied, which is the case for RC4.
        const unsigned char* const vector = iv.empty() ? nullptr : iv.data();
        // The null method and the -1 keep the cipher and the direction that the constructor set.
        check(EVP_CipherInit_ex2(state_.get(), nullptr, key.data(), vector, -1, nullptr) == 1, error_);
    }
    /// With a null `out`, the input is additional data; with a null `in` too, only its length is announced.
    size_t update(unsigned char* out, const unsigned char* in, size_t length) {
        int written = 0;
        check(EVP_CipherUpdate(state_.get(), out, &written, in, static_cast<int>(length)) == 1, error_);
        return static_cast<size_t>(written);
    }
    size_t process(unsigned char* out, Bytes in) {
        const size_t written = update(out, dataOf(in), in.size());
        int last = 0;
        // Finalising writes behind what update wrote. Encrypting 20 bytes with padded AES-CBC,
        // update gives 16 bytes and this call another 16, so 32 are returned. In decryption this
        // is also where wrong padding shows up as an error.
        check(EVP_CipherFinal_ex(state_.get(), out + written, &last) == 1, error_);
        return written + static_cast<size_t>(last);
    }

private:
    Handle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> state_;
    int error_;
};

// The key, vector and method are fixed at construction, and apply makes a new Run for each call.
// One object can thus process several messages, each starting again from the same vector.
class PlainCipher {
public:
    PlainCipher(ZOVKRYKey::Algorithm cipher, Direction direction, const ZOVKRYKey& key, Bytes iv, bool padding)
        : cipher_(cipher), direction_(direction), padding_(padding), key_(secretOf(key, cipher)) {
        method_ = fetch(select());
        // An empty vector means zeros. A longer one is cut: the PBES2 writer draws 16 bytes even for triple DES.
        static constexpr unsigned char kZeros[16] = {};
        // For triple DES the length is 8, so a 16-byte vector keeps its first 8 bytes and a 4-byte
        // one is refused. For RC4 it is 0, which leaves iv_ empty whatever was passed.
        const size_t length = ivLengthOf(cipher);
        check(iv.empty() || iv.size() >= length, errorOf(direction));
        iv_ = ZOVBuffer((iv.empty() ? Bytes(kZeros) : iv).first(length));
    }

    ZOVBuffer apply(Bytes data) const {
        Run run(method_, direction_);
        // These two accept keys of many lengths, so the context must be told which; for the others
        // the method itself fixes the length.
        if (cipher_ == ALGORITHM_RC2 || cipher_ == ALGORITHM_RC4) run.setKeyLength(key_.bytes());
        // RC2 has an effective key size apart from the length of the key. It is set to the full
        // key, so 5 bytes give 40 bits, and it has to come before start, where the key schedule is
        // built.
        if (cipher_ == ALGORITHM_RC2) run.control(EVP_CTRL_SET_RC2_KEY_BITS, 8 * key_.size());
        run.start(key_.bytes(), iv_.bytes());
        // Without padding, block cipher input must be a whole number of blocks; 20 bytes of AES
        // data would make the final step fail.
        run.setPadding(padding_);
        // The room is an upper bound, since padding can add up to one block; the length that
        // process returns is the real one.
        return produce(data.size() + EVP_MAX_BLOCK_LENGTH, resultSecurity(direction_),
                       [&](unsigned char* out) { return run.process(out, data); });
    }

    // Null for RC4, which has no vector. If the maker passed an empty vector to a block cipher,
    // this gives the zeros that were actually used.
    const ZOVBuffer* iv() const { return iv_.empty() ? nullptr : &iv_; }

private:
    Cipher select() const {
        switch (cipher_) {
            case ALGORITHM_DES: return Cipher::DES_CBC;
            case ALGORITHM_DES2KEY: return Cipher::DES_EDE_CBC;
            case ALGORITHM_DES3KEY: return Cipher::DES_EDE3_CBC;
            case ALGORITHM_RC2: return Cipher::RC2_CBC;
            case ALGORITHM_RC4: return Cipher::RC4;
            // Just AES gets here: secretOf has already refused every algorithm that isKeyLength
            // does not know.
            default: return aesOfLength(Cipher::AES_128_CBC, key_.size());
        }
    }

    ZOVKRYKey::Algorithm cipher_;
    Direction direction_;
    bool padding_;
    ZOVBuffer key_;
    ZOVBuffer iv_;
    // Not freed by this class, so copies of a PlainCipher can share the pointer.
    const EVP_CIPHER* method_;
};

// The one-shot call and the base class's Final both end in PlainCipher::apply. Update merely
// gathers input, so cipher errors appear at Final and memory grows with the message.
class Encryption final : public CollectingEncryption {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYEncryptionAlgorithm", ZOVKRYEncryptionAlgorithm)

    explicit Encryption(const PlainCipher& cipher) : cipher_(cipher) {}
    ZOVBuffer encryptData(const ZOVASNCBuffer& data) override { return cipher_.apply(data.bytes()); }
    const ZOVBuffer* getIV() override { return cipher_.iv(); }

private:
    PlainCipher cipher_;
};

// Mirrors Encryption with a PlainCipher built for decrypting; the collected ciphertext is
// decrypted in one go at Final.
class Decryption final : public CollectingDecryption {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYDecryptionAlgorithm", ZOVKRYDecryptionAlgorithm)

    explicit Decryption(const PlainCipher& cipher) : cipher_(cipher) {}
    ZOVBuffer decryptData(const ZOVASNCBuffer& data) override { return cipher_.apply(data.bytes()); }

private:
    PlainCipher cipher_;
};

// A sealed message is the ciphertext followed by the tag. The cipher's IV is the maker's followed by the nonce.
class AeadCipher {
public:
    // The maker's vector may be empty, in which case the nonce has to supply the whole IV. The tag
    // length and the joined IV are not tested until begin, so a bad value shows up at the first
    // message and not here.
    AeadCipher(Aead mode, const ZOVKRYKey& key, Bytes iv, unsigned int tagLength)
        : mode_(mode), tagLength_(tagLength), iv_(iv), key_(secretOf(key, ALGORITHM_AES)) {
        if (mode == Aead::CHACHA20_POLY1305) {
            // ChaCha20 has no key algorithm of its own; its keys pass for 256-bit AES keys.
            check(key_.size() == 32, ZOVKRY_ERR_INVALID_KEY);
            method_ = fetch(Cipher::CHACHA20_POLY1305);
        } else {
            // The key length picks the variant: 24 bytes with AES_GCM select the 192-bit GCM
            // method.
            method_ =
                fetch(aesOfLength(mode == Aead::AES_GCM ? Cipher::AES_128_GCM : Cipher::AES_128_CCM, key_.size()));
        }
    }

    ZOVBuffer seal(Bytes nonce, Bytes data, Bytes additionalData) const {
        Run run = begin(kEncrypt, nonce, data.size(), additionalData, nullptr);
        // These modes add no padding, so 100 bytes of data with a 16-byte tag give exactly 116.
        return produce(data.size() + tagLength_, ASN_NORMAL, [&](unsigned char* out) {
            const size_t length = run.process(out, data);
            // The tag exists only once process has finalised the run, so the order of these two
            // steps matters.
            run.control(EVP_CTRL_AEAD_GET_TAG, tagLength_, out + length);
            return length + tagLength_;
        });
    }

    ZOVBuffer open(Bytes nonce, Bytes sealed, Bytes additionalData) const {
        // Keeps the subtraction below from wrapping around. Input of exactly the tag's length is
        // allowed and stands for an empty plaintext.
        check(sealed.size() >= tagLength_, ZOVKRY_ERR_DECRYPTION_FAILED);
        const Bytes data = sealed.first(sealed.size() - tagLength_);
        // The expected tag goes in before the data: of 40 sealed bytes with a 16-byte tag, the
        // first 24 are ciphertext and the last 16 the tag. If it does not match, process throws
        // and no plaintext is returned.
        Run run = begin(kDecrypt, nonce, data.size(), additionalData, sealed.last(tagLength_).data());
        return produce(data.size(), ASN_SECURE, [&](unsigned char* out) { return run.process(out, data); });
    }

    // Covers just the maker's part, not the nonce, and may point to an empty buffer.
    const ZOVBuffer* iv() const { return mode_ == Aead::AES_CCM ? nullptr : &iv_; }

private:
    Run begin(Direction direction, Bytes nonce, size_t length, Bytes additionalData, const unsigned char* tag) const {
        ZOVASNBuffer iv;
        iv.append(iv_.bytes());
        iv.append(nonce);
        // A maker's vector of 4 bytes and a nonce of 8 make 12, which suits all three modes.
        check(isIvLength(iv.size()) && tagLength_ >= 4 && tagLength_ <= kFullTag, errorOf(direction));

        Run run(method_, direction);
        // Has to precede start, which reads that many bytes of the IV.
        run.control(EVP_CTRL_AEAD_SET_IVLEN, iv.size());
        // CCM works the tag length into its computation, so it must know it before the key even
        // when encrypting; the null tag then sets the length alone. The other modes need nothing
        // here when encrypting, as the tag is cut to length when it is fetched.
        if (tag || mode_ == Aead::AES_CCM) run.control(EVP_CTRL_AEAD_SET_TAG, tagLength_, tag);
        run.start(key_.bytes(), iv.bytes());
        // CCM authenticates the message length in its first block, so the length must be announced
        // before additional data or message.
        if (mode_ == Aead::AES_CCM) run.update(nullptr, nullptr, length);
        // Skipped when empty, because a call without input bytes could be taken for a length
        // announcement.
        if (!additionalData.empty()) run.update(nullptr, additionalData.data(), additionalData.size());
        return run;
    }

    bool isIvLength(size_t length) const {
        switch (mode_) {
            // In CCM the nonce and the message length field share 15 bytes. A 13-byte nonce leaves
            // 2 for the length, which limits the message to 65535 bytes; a 7-byte nonce leaves 8.
            case Aead::AES_CCM: return length >= 7 && length <= 13;
            case Aead::CHACHA20_POLY1305: return length == 12;
            default: return length > 0;
        }
    }

    Aead mode_;
    unsigned int tagLength_;
    ZOVBuffer iv_;
    ZOVBuffer key_;
    const EVP_CIPHER* method_;
};

// What an incremental sequence of authenticated encryption has been given so far.
struct AeadSequence {
    // Replaces all three parts, so starting again drops whatever an unfinished sequence had
    // gathered.
    void start(const ZOVASNCBuffer& newNonce, const ZOVASNCBuffer& newAdditionalData) {
        nonce.assign(newNonce.bytes());
        additionalData.assign(newAdditionalData.bytes());
        input.start();
    }

    ZOVASNBuffer nonce;
    ZOVASNBuffer additionalData;
    Collector input;
};

// The incremental calls store their input in the sequence, and Final passes it to the one-shot
// encryptData, so both ways give the same sealed message.
class Sealing final : public ZOVKRYAEADEncryptionAlgorithm {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYAEADEncryptionAlgorithm", ZOVKRYAEADEncryptionAlgorithm)

    explicit Sealing(const AeadCipher& cipher) : cipher_(cipher) {}

    ZOVBuffer encryptData(const ZOVASNCBuffer& nonce, const ZOVASNCBuffer& data,
                          const ZOVASNCBuffer& additionalData) override {
        return cipher_.seal(nonce.bytes(), data.bytes(), additionalData.bytes());
    }
    void encryptDataInit(const ZOVASNCBuffer& nonce, const ZOVASNCBuffer& additionalData) override {
        sequence_.start(nonce, additionalData);
    }
    void encryptDataUpdate(const ZOVASNCBuffer& data) override { sequence_.input.add(data); }
    ZOVBuffer encryptDataFinal() override {
        // Taking the input empties the collector, while the nonce and additional data stay until
        // the next Init replaces them.
        return encryptData(sequence_.nonce, sequence_.input.take(), sequence_.additionalData);
    }
    const ZOVBuffer* getIV() override { return cipher_.iv(); }

private:
    AeadCipher cipher_;
    AeadSequence sequence_;
};

// Update returns nothing and only collects, so a caller sees no plaintext before the tag over the
// whole message has been verified.
class Opening final : public ZOVKRYAEADDecryptionAlgorithm {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYAEADDecryptionAlgorithm", ZOVKRYAEADDecryptionAlgorithm)

    explicit Opening(const AeadCipher& cipher) : cipher_(cipher) {}

    ZOVBuffer decryptData(const ZOVASNCBuffer& nonce, const ZOVASNCBuffer& data,
                          const ZOVASNCBuffer& additionalData) override {
        return cipher_.open(nonce.bytes(), data.bytes(), additionalData.bytes());
    }
    void decryptDataInit(const ZOVASNCBuffer& nonce, const ZOVASNCBuffer& additionalData) override {
        sequence_.start(nonce, additionalData);
    }
    void decryptDataUpdate(const ZOVASNCBuffer& data) override { sequence_.input.add(data); }
    ZOVBuffer decryptDataFinal() override {
        return decryptData(sequence_.nonce, sequence_.input.take(), sequence_.additionalData);
    }

private:
    AeadCipher cipher_;
    AeadSequence sequence_;
};

}  // namespace

// Lengths are in bytes and, for the DES family, include the parity bits. An algorithm not listed
// gives false, which makes secretOf reject the key.
bool isKeyLength(ZOVKRYKey::Algorithm cipher, size_t length) {
    switch (cipher) {
        case ALGORITHM_DES: return length == 8;
        case ALGORITHM_DES2KEY: return length == 16;
        case ALGORITHM_DES3KEY: return length == 24;
        case ALGORITHM_RC2: return length >= 1 && length <= 128;
        case ALGORITHM_RC4: return length >= 1 && length <= 256;
        case ALGORITHM_AES: return length == 16 || length == 24 || length == 32;
        default: return false;
    }
}

// The vector is one block long: 16 bytes for AES, 8 for the DES family and RC2. RC4 is a stream
// cipher without one.
size_t ivLengthOf(ZOVKRYKey::Algorithm cipher) {
    if (cipher == ALGORITHM_RC4) return 0;
    return cipher == ALGORITHM_AES ? 16 : 8;
}

// Null means that isForeign turned the key away; an unsuitable key or a short vector throws
// instead. The caller receives a newly allocated object. The three functions below follow the same
// pattern.
ZOVKRYEncryptionAlgorithm* newEncryption(ZOVKRYKey::Algorithm cipher, const ZOVKRYKey& key, Bytes iv, bool padding) {
    return isForeign(key) ? nullptr : new Encryption(PlainCipher(cipher, kEncrypt, key, iv, padding));
}

ZOVKRYDecryptionAlgorithm* newDecryption(ZOVKRYKey::Algorithm cipher, const ZOVKRYKey& key, Bytes iv, bool padding) {
    return isForeign(key) ? nullptr : new Decryption(PlainCipher(cipher, kDecrypt, key, iv, padding));
}

ZOVKRYAEADEncryptionAlgorithm* newSealing(Aead mode, const ZOVKRYKey& key, Bytes iv, unsigned int tagLength) {
    return isForeign(key) ? nullptr : new Sealing(AeadCipher(mode, key, iv, tagLength));
}

ZOVKRYAEADDecryptionAlgorithm* newOpening(Aead mode, const ZOVKRYKey& key, Bytes iv, unsigned int tagLength) {
    return isForeign(key) ? nullptr : new Opening(AeadCipher(mode, key, iv, tagLength));
}

}  // namespace zov::openssl
