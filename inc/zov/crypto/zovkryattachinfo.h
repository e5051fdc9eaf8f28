// Descriptions of the providers that a composite factory can attach.
#pragma once

#include <zov/crypto/zovpasswordencryptor.h>
#include <zov/runtime/zovidentity.h>

class ZOVAgent;

/// The scope of the descriptions. They only carry settings, whose meaning is the provider's; a provider sees one
/// during its entry call and copies what it needs. Constructors test no selection.
///
/// A setter of a switch returns the value. A setter of a selection ignores a value out of range, and returns true only
/// if it stored a value other than 0.
class ZOV_API ZOVKRYAttachInfo {
public:
    class OBJECT {
    public:
        virtual ~OBJECT();
        /// A copy of the same kind, which the caller deletes.
        virtual OBJECT* duplicate() const = 0;
        ZOV_ROOT_IDENTITY("ZOVKRYAttachInfo::OBJECT")
    };

    /// The chain of software providers. Only non-blinding and the PRNG and TRNG selections reach them.
    class SOFTWARE : public OBJECT {
    public:
        SOFTWARE(bool nonBlinding, int prngSelection, int trngSelection, int numRNGSelection, bool disableAESNI,
                 bool disableNtree, bool disableCtree);
        SOFTWARE* duplicate() const override;
        ZOV_CLASS_IDENTITY("ZOVKRYAttachInfo::SOFTWARE", OBJECT)

        bool isNonBlinding() const { return nonBlinding_; }
        bool setNonBlinding(bool on) { return nonBlinding_ = on; }
        int getPrngSelection() const { return prngSelection_; }
        /// 0 to 2.
        bool setPrngSelection(int selection);
        int getTrngSelection() const { return trngSelection_; }
        /// 0 or more.
        bool setTrngSelection(int selection);
        int getNumRNGSelection() const { return numRNGSelection_; }
        /// 1 to 1024.
        bool setNumRNGSelection(int count);
        bool isAESNIDisabled() const { return aesniDisabled_; }
        bool disableAESNI(bool disable) { return aesniDisabled_ = disable; }
        bool isNtreeDisabled() const { return ntreeDisabled_; }
        bool isCtreeDisabled() const { return ctreeDisabled_; }

    private:
        bool nonBlinding_;
        int prngSelection_;
        int trngSelection_;
        int numRNGSelection_;
        bool aesniDisabled_;
        bool ntreeDisabled_;
        bool ctreeDisabled_;
    };

    /// The provider zov8kneb.
    class NEB : public OBJECT {
    public:
        /// The agents may be null; they stay the caller's, and copies share them.
        NEB(bool onlyFIPSMode, bool FIPSMode, bool nonBlinding, int prngSelection, int trngSelection,
            int numRNGSelection, bool disableAESNI, const ZOVAgent* setAgent, const ZOVAgent* getAgent,
            bool disableNtree, bool disableCtree);
        NEB* duplicate() const override;
        ZOV_CLASS_IDENTITY("ZOVKRYAttachInfo::NEB", OBJECT)

        bool inOnlyFIPSMode() const { return onlyFIPSMode_; }
        bool setOnlyFIPSMode(bool on) { return onlyFIPSMode_ = on; }
        bool inFIPSMode() const { return fipsMode_; }
        bool setFIPSMode(bool on) { return fipsMode_ = on; }
        bool isNonBlinding() const { return nonBlinding_; }
        bool setNonBlinding(bool on) { return nonBlinding_ = on; }
        int getPrngSelection() const { return prngSelection_; }
        /// 0 or more.
        bool setPrngSelection(int selection);
        int getTrngSelection() const { return trngSelection_; }
        /// 0 or more.
        bool setTrngSelection(int selection);
        int getNumRNGSelection() const { return numRNGSelection_; }
        /// 1 to 1024.
        bool setNumRNGSelection(int count);
        bool isAESNIDisabled() const { return aesniDisabled_; }
        bool disableAESNI(bool disable) { return aesniDisabled_ = disable; }
        const ZOVAgent* getNEBSetAgent() const { return setAgent_; }
        const ZOVAgent* getNEBGetAgent() const { return getAgent_; }
        bool isNtreeDisabled() const { return ntreeDisabled_; }
        bool isCtreeDisabled() const { return ctreeDisabled_; }

    private:
        bool onlyFIPSMode_;
        bool fipsMode_;
        bool nonBlinding_;
        int prngSelection_;
        int trngSelection_;
        int numRNGSelection_;
        bool aesniDisabled_;
        const ZOVAgent* setAgent_;
        const ZOVAgent* getAgent_;
        bool ntreeDisabled_;
        bool ctreeDisabled_;
    };

    /// The provider zov8swcrypto.
    class BSAFE : public OBJECT {
    public:
        explicit BSAFE(bool nonBlinding) : nonBlinding_(nonBlinding) {}
        BSAFE* duplicate() const override;
        ZOV_CLASS_IDENTITY("ZOVKRYAttachInfo::BSAFE", OBJECT)

        bool isNonBlinding() const { return nonBlinding_; }
        bool setNonBlinding(bool on) { return nonBlinding_ = on; }

    private:
        bool nonBlinding_;
    };

    /// The hardware provider zov8hsmb.
    class RAINBOW : public OBJECT {
    public:
        RAINBOW* duplicate() const override;
        ZOV_CLASS_IDENTITY("ZOVKRYAttachInfo::RAINBOW", OBJECT)
    };

    /// The hardware provider zov8hsma.
    class NCIPHER : public OBJECT {
    public:
        NCIPHER* duplicate() const override;
        ZOV_CLASS_IDENTITY("ZOVKRYAttachInfo::NCIPHER", OBJECT)
    };

    /// A slot of a PKCS#11 module, and which kinds of work go to it.
    class PKCS11 : public OBJECT {
    public:
        PKCS11() = default;
        /// A slot identifier above 32 bits throws ZOVKRYException with ZOV_ERR_INVALID_ARGUMENT.
        PKCS11(const ZOVString& dllName, unsigned long slotId, const ZOVPasswordEncryptor& pin);
        PKCS11* duplicate() const override;
        ZOV_CLASS_IDENTITY("ZOVKRYAttachInfo::PKCS11", OBJECT)

        const ZOVString& getDllName() const { return dllName_; }
        void setDllName(const ZOVString& name) { dllName_ = name; }
        unsigned int getSlotId() const { return slotId_; }
        void setSlotId(unsigned int slotId) { slotId_ = slotId; }
        const ZOVPasswordEncryptor& getPin() const { return pin_; }
        void setPin(const ZOVPasswordEncryptor& pin) { pin_ = pin; }

        void setAccelMode(bool symmetric, bool digest, bool randatagen, bool publickeygen);
        void setRsaSafeGuard(bool on) { rsaSafeGuard_ = on; }
        void setMechDirect(bool on) { mechDirect_ = on; }
        void setForceCache(bool on) { forceCache_ = on; }
        bool is_enable_symmetric() const { return symmetric_; }
        bool is_enable_digest() const { return digest_; }
        bool is_enable_randatagen() const { return randomDataGen_; }
        bool is_enable_publickeygen() const { return publicKeyGen_; }
        bool is_enable_rsaSafeGuard() const { return rsaSafeGuard_; }
        bool is_enable_mechDirect() const { return mechDirect_; }
        bool is_enable_forceCache() const { return forceCache_; }

    private:
        ZOVString dllName_;
        unsigned int slotId_ = 0;
        ZOVPasswordEncryptor pin_;
        bool symmetric_ = false;
        bool digest_ = true;
        bool randomDataGen_ = true;
        bool publicKeyGen_ = true;
        bool rsaSafeGuard_ = true;
        bool mechDirect_ = false;
        bool forceCache_ = false;
    };

    /// A CryptoAPI provider.
    class MSCAPI : public OBJECT {
    public:
        explicit MSCAPI(const ZOVString& cspName) : cspName_(cspName) {}
        MSCAPI* duplicate() const override;
        ZOV_CLASS_IDENTITY("ZOVKRYAttachInfo::MSCAPI", OBJECT)

        const ZOVString& getCspName() const { return cspName_; }

    private:
        ZOVString cspName_;
    };

    /// A CNG provider.
    class MSCNG : public OBJECT {
    public:
        MSCNG* duplicate() const override;
        ZOV_CLASS_IDENTITY("ZOVKRYAttachInfo::MSCNG", OBJECT)

    protected:
        // Only the CNG back end gives these a meaning.
        ZOVBuffer firstValue_;
        ZOVBuffer secondValue_;
        bool flag_ = false;
        ZOVPasswordEncryptor password_;
    };

    /// A CDSA provider. No composite attaches this kind.
    class CDSA_CSP : public OBJECT {
    public:
        CDSA_CSP(const ZOVBuffer& guid, const ZOVBuffer& loginUserID, const ZOVPasswordEncryptor& loginPassword);
        CDSA_CSP* duplicate() const override;
        ZOV_CLASS_IDENTITY("ZOVKRYAttachInfo::CDSA_CSP", OBJECT)

        const ZOVBuffer& getGUID() const { return guid_; }
        void setGUID(const ZOVBuffer& guid) { guid_ = guid; }
        const ZOVBuffer& getLoginUserID() const { return loginUserID_; }
        void setLoginUserID(const ZOVBuffer& userID) { loginUserID_ = userID; }
        const ZOVPasswordEncryptor& getLoginPassword() const { return loginPassword_; }
        void setLoginPassword(const ZOVPasswordEncryptor& password) { loginPassword_ = password; }

    private:
        ZOVBuffer guid_;
        ZOVBuffer loginUserID_;
        ZOVPasswordEncryptor loginPassword_;
    };

    /// A CDSA provider that starts with all three values empty.
    class ARVEX_SOFTWARE_CSP : public CDSA_CSP {
    public:
        ARVEX_SOFTWARE_CSP();
        ARVEX_SOFTWARE_CSP* duplicate() const override;
        ZOV_CLASS_IDENTITY("ZOVKRYAttachInfo::ARVEX_SOFTWARE_CSP", CDSA_CSP)
    };

    /// Selects the built-in provider.
    class DUVIDEDA {};
};
