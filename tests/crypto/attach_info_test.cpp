// Provider descriptions, and the holder of their passwords.
#include "support/expect.h"
#include "support/heapwatch.h"
#include "support/items.h"

#include <zov/crypto/zovkryattachinfo.h>
#include <zov/crypto/zovkryexception.h>

#include <utility>

using namespace zovtest;

namespace {

using Info = ZOVKRYAttachInfo;

TEST(PasswordEncryptor, TakesThePasswordOutOfTheCallersBuffer) {
    // The explicit length keeps the NUL and what follows it; a plain C string would end after
    // "with".
    const std::string password("with\0a NUL", 10);
    ZOVBuffer buffer = bufferOf(password);
    // A second handle on the same bytes shows what the holder does to the storage: the caller's
    // handle is emptied, while the bytes seen through this one are marked as sensitive.
    const ZOVBuffer sharer = buffer;
    const ZOVPasswordEncryptor holder(buffer);
    EXPECT_TRUE(buffer.empty());
    EXPECT_TRUE(sharer.isSensitiveData());
    EXPECT_EQ(holder.getLength(), 10U);

    ZOVFastBuffer clear = holder.getPassword();
    EXPECT_TRUE(clear.isSensitiveData());
    // Writing to the returned buffer must not reach the holder, so the next getPassword still
    // gives the original text.
    clear.assignAt(0, 'W');
    EXPECT_EQ(bytesOf(holder.getPassword()), password);
}

TEST(PasswordEncryptor, CopiesAreIndependent) {
    ZOVPasswordEncryptor holder = passwordOf("first");
    const ZOVPasswordEncryptor copy(holder);
    holder = passwordOf("the second");
    // Self-assignment must keep the password; an assignment that released its own storage before
    // reading the source would lose it.
    holder = std::as_const(holder);
    EXPECT_EQ(bytesOf(holder.getPassword()), "the second");
    EXPECT_EQ(bytesOf(copy.getPassword()), "first");

    // Both ways to have no password are covered, a default-made holder and one made from empty
    // text. The holder is refilled from `copy` each time, so that every round has an old password
    // to drop.
    for (const ZOVPasswordEncryptor& empty : {ZOVPasswordEncryptor(), passwordOf("")}) {
        holder = copy;
        holder = empty;
        EXPECT_EQ(holder.getLength(), 0U);
        EXPECT_TRUE(holder.getPassword().empty());
    }
}

TEST(PasswordEncryptor, LeavesNothingInFreedMemory) {
    constexpr std::string_view kPassword = "correct horse battery staple";
    const HeapWatch watch(kPassword);
    // The temporaries made here, the holder and the clear copy, are destroyed at the end of this
    // statement, so their memory is already freed when leaks() is asked.
    EXPECT_EQ(passwordOf(kPassword).getPassword().size(), kPassword.size());
    EXPECT_EQ(watch.leaks(), 0);
}

// The copy is examined through the base class, so a kind that inherited duplicate() from its
// parent without overriding it would give the parent's name. The caller owns the copy.
TEST(AttachInfo, EveryKindDuplicatesAsItself) {
    const auto check = [](const Info::OBJECT& info, const std::string& kind) {
        const std::unique_ptr<Info::OBJECT> copy(info.duplicate());
        EXPECT_EQ(copy->getInstanceName().view(), "ZOVKRYAttachInfo::" + kind);
        EXPECT_TRUE(copy->isKindOf("ZOVKRYAttachInfo::OBJECT"));
        // Two names end in _CSP, so ARVEX_SOFTWARE_CSP must also count as a kind of CDSA_CSP.
        EXPECT_EQ(copy->isKindOf("ZOVKRYAttachInfo::CDSA_CSP"), kind.ends_with("_CSP"));
    };
    check(Info::SOFTWARE(false, 0, 0, 0, false, false, false), "SOFTWARE");
    check(Info::NEB(false, false, false, 0, 0, 0, false, nullptr, nullptr, false, false), "NEB");
    check(Info::BSAFE(true), "BSAFE");
    check(Info::RAINBOW(), "RAINBOW");
    check(Info::NCIPHER(), "NCIPHER");
    check(Info::PKCS11(), "PKCS11");
    check(Info::MSCAPI("csp"), "MSCAPI");
    check(Info::MSCNG(), "MSCNG");
    check(Info::CDSA_CSP(bufferOf("guid"), bufferOf("user"), passwordOf("password")), "CDSA_CSP");
    check(Info::ARVEX_SOFTWARE_CSP(), "ARVEX_SOFTWARE_CSP");
}

// The constructor stores its selections unchecked, here even -7, whereas the setters test theirs.
// A refused value leaves the old one: SOFTWARE rejects 3 and keeps -7, while NEB accepts it.
TEST(AttachInfo, SelectionsOutOfRangeAreIgnoredAndZeroIsStoredWithFalse) {
    const auto check = [](auto info, bool prngIsCapped) {
        EXPECT_EQ(info.setPrngSelection(3), !prngIsCapped);
        EXPECT_EQ(info.getPrngSelection(), prngIsCapped ? -7 : 3);
        EXPECT_FALSE(info.setTrngSelection(-1));
        EXPECT_EQ(info.getTrngSelection(), 8);
        // A return of false does not always mean unchanged: -1 left the 8 in place, but 0 is
        // stored.
        EXPECT_FALSE(info.setTrngSelection(0));
        EXPECT_EQ(info.getTrngSelection(), 0);
        // The accepted range is 1 to 1024. Both calls must return false for the whole to be false,
        // so neither is skipped.
        EXPECT_FALSE(info.setNumRNGSelection(0) || info.setNumRNGSelection(1025));
        EXPECT_EQ(info.getNumRNGSelection(), 9);
        EXPECT_TRUE(info.setNumRNGSelection(1024));
    };
    check(Info::SOFTWARE(false, -7, 8, 9, false, false, false), true);
    check(Info::NEB(false, false, false, -7, 8, 9, false, nullptr, nullptr, false, false), false);
}

TEST(AttachInfo, TokenDescriptionKeepsItsSlotAndPinOrRefusesTheSlot) {
    Info::PKCS11 info("module.so", 0xFFFFFFFF, passwordOf("1234"));
    EXPECT_TRUE(info.is_enable_digest() && info.is_enable_randatagen() && info.is_enable_publickeygen() &&
                info.is_enable_rsaSafeGuard());
    EXPECT_FALSE(info.is_enable_symmetric() || info.is_enable_mechDirect() || info.is_enable_forceCache());
    const std::unique_ptr<Info::PKCS11> copy(info.duplicate());
    // Changing the original after duplicating shows that the copy has a PIN of its own.
    info.setPin(passwordOf("9999"));
    EXPECT_EQ(copy->getSlotId(), 0xFFFFFFFF);
    EXPECT_EQ(bytesOf(copy->getPin().getPassword()), "1234");

    // The largest slot that fits 32 bits was kept above. This one needs 33 bits, and cutting it
    // down would silently select slot 5.
    EXPECT_ZOV_THROW(Info::PKCS11("module.so", 0x100000005, {}), ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT);
}

}  // namespace
