// Descriptions of the providers that a composite factory can attach.
#include <zov/crypto/zovkryattachinfo.h>
#include <zov/crypto/zovkryexception.h>
#include <zov/runtime/zovdiagnostics.h>

#include <climits>

namespace {

// Holds the settings with which a provider is attached, in one nested class for each kind. The
// SOFTWARE and NEB constructors store what they are given unchecked, while their selection setters
// go through setSelection and its range check. A duplicate is a heap copy made with the class's
// own copy constructor, and the caller has to delete it.
constexpr char kSource[] = "src/zovkryattachinfo";
constexpr int kMaxRngCount = 1024;

// Leaves the field alone when the value is out of range. The result tells whether a non-zero value
// was stored, not merely whether the value was accepted: with a range of 0 to 2, a 2 is stored and
// gives true, a 0 is stored yet gives false, and a 3 gives false with the field unchanged.
bool setSelection(int& field, int value, int lowest, int highest = INT_MAX) {
    if (value < lowest || value > highest) return false;
    field = value;
    return value != 0;
}

using Info = ZOVKRYAttachInfo;

}  // namespace

Info::OBJECT::~OBJECT() = default;

Info::SOFTWARE* Info::SOFTWARE::duplicate() const { return new SOFTWARE(*this); }
Info::NEB* Info::NEB::duplicate() const { return new NEB(*this); }
Info::BSAFE* Info::BSAFE::duplicate() const { return new BSAFE(*this); }
Info::RAINBOW* Info::RAINBOW::duplicate() const { return new RAINBOW(*this); }
Info::NCIPHER* Info::NCIPHER::duplicate() const { return new NCIPHER(*this); }
Info::PKCS11* Info::PKCS11::duplicate() const { return new PKCS11(*this); }
Info::MSCAPI* Info::MSCAPI::duplicate() const { return new MSCAPI(*this); }
Info::MSCNG* Info::MSCNG::duplicate() const { return new MSCNG(*this); }
Info::CDSA_CSP* Info::CDSA_CSP::duplicate() const { return new CDSA_CSP(*this); }
Info::ARVEX_SOFTWARE_CSP* Info::ARVEX_SOFTWARE_CSP::duplicate() const { return new ARVEX_SOFTWARE_CSP(*this); }

Info::SOFTWARE::SOFTWARE(bool nonBlinding, int prngSelection, int trngSelection, int numRNGSelection, bool disableAESNI,
                         bool disableNtree, bool disableCtree)
    : nonBlinding_(nonBlinding),
      prngSelection_(prngSelection),
      trngSelection_(trngSelection),
      numRNGSelection_(numRNGSelection),
      aesniDisabled_(disableAESNI),
      ntreeDisabled_(disableNtree),
      ctreeDisabled_(disableCtree) {}

bool Info::SOFTWARE::setPrngSelection(int selection) { return setSelection(prngSelection_, selection, 0, 2); }
bool Info::SOFTWARE::setTrngSelection(int selection) { return setSelection(trngSelection_, selection, 0); }
// A count of 0 is refused here, although the constructor takes it; 1 to 1024 are stored and return
// true.
bool Info::SOFTWARE::setNumRNGSelection(int count) { return setSelection(numRNGSelection_, count, 1, kMaxRngCount); }

Info::NEB::NEB(bool onlyFIPSMode, bool FIPSMode, bool nonBlinding, int prngSelection, int trngSelection,
               int numRNGSelection, bool disableAESNI, const ZOVAgent* setAgent, const ZOVAgent* getAgent,
               bool disableNtree, bool disableCtree)
    : onlyFIPSMode_(onlyFIPSMode),
      fipsMode_(FIPSMode),
      nonBlinding_(nonBlinding),
      prngSelection_(prngSelection),
      trngSelection_(trngSelection),
      numRNGSelection_(numRNGSelection),
      aesniDisabled_(disableAESNI),
      setAgent_(setAgent),
      getAgent_(getAgent),
      ntreeDisabled_(disableNtree),
      ctreeDisabled_(disableCtree) {}

// Unlike the SOFTWARE setter, which stops at 2, this one takes any selection from 0 up.
bool Info::NEB::setPrngSelection(int selection) { return setSelection(prngSelection_, selection, 0); }
bool Info::NEB::setTrngSelection(int selection) { return setSelection(trngSelection_, selection, 0); }
bool Info::NEB::setNumRNGSelection(int count) { return setSelection(numRNGSelection_, count, 1, kMaxRngCount); }

// The identifier is narrowed first and compared afterwards. With a 64-bit unsigned long,
// 0x100000001 is stored as 1, differs from the argument and throws; where unsigned long has 32
// bits, the comparison cannot fail.
Info::PKCS11::PKCS11(const ZOVString& dllName, unsigned long slotId, const ZOVPasswordEncryptor& pin)
    : dllName_(dllName), slotId_(static_cast<unsigned int>(slotId)), pin_(pin) {
    // A shortened identifier would send the PIN to another slot.
    if (slotId_ != slotId) ZOV_THROW(ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT, "slot identifier exceeds 32 bits");
}

void Info::PKCS11::setAccelMode(bool symmetric, bool digest, bool randatagen, bool publickeygen) {
    symmetric_ = symmetric;
    digest_ = digest;
    randomDataGen_ = randatagen;
    publicKeyGen_ = publickeygen;
}

Info::CDSA_CSP::CDSA_CSP(const ZOVBuffer& guid, const ZOVBuffer& loginUserID, const ZOVPasswordEncryptor& loginPassword)
    : guid_(guid), loginUserID_(loginUserID), loginPassword_(loginPassword) {}

// Has no settings of its own, so the base gets an empty GUID, an empty user and a default-made
// password.
Info::ARVEX_SOFTWARE_CSP::ARVEX_SOFTWARE_CSP() : CDSA_CSP(ZOVBuffer(), ZOVBuffer(), ZOVPasswordEncryptor()) {}
