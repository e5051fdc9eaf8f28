// A SoftHSM2 token in a temporary folder.
#pragma once

#include "items.h"

#include <zov/token/zovbackendexceptions.h>
#include <zov/token/zovbackendmanagers.h>
#include <zov/token/zovslotdatastore.h>

namespace zovtest::token {

inline constexpr char kModule[] = ZOV_SOFTHSM_MODULE;
inline constexpr char kPin[] = "user-pin";

class SoftHsm : public testing::Test {
protected:
    // The module reads its configuration each time it is initialised, so a test that leaves it so breaks the next.
    SoftHsm() {
        const std::string configuration = dir.write("softhsm2.conf", "directories.tokendir = " + dir / "tokens" + "\n");
        setenv("SOFTHSM2_CONF", configuration.c_str(), 1);
        slotId = makeToken("first");
    }

    /// Gives the slot.
    unsigned long makeToken(const std::string& label) const {
        const std::string said = dir.run("mkdir -p tokens && softhsm2-util --init-token --free --label " + label +
                                         " --so-pin officer-pin --pin " + kPin);
        return std::stoul(said.substr(said.rfind(' ')));
    }

    std::string tool(const std::string& arguments, const std::string& pin = kPin) const {
        return dir.run(std::string("pkcs11-tool --module ") + kModule + " --token-label first --login --pin " + pin +
                       " " + arguments);
    }

    /// `type` is "cert" or "privkey"; `id` is hexadecimal, or empty.
    void writeWithTool(const std::string& type, const std::string& der, const std::string& label,
                       const std::string& id = "") const {
        dir.write("object.der", der);
        tool("--write-object object.der --type " + type + " --label '" + label + "'" +
             (id.empty() ? "" : " --id " + id));
    }

    /// What the tool lists, such as "Certificate root" and "Private leaf", sorted.
    Labels listWithTool() const {
        std::istringstream lines(tool("--list-objects"));
        Labels objects;
        for (std::string line; std::getline(lines, line);) {
            if (line.find(" Object;") != line.npos) objects.push_back(line.substr(0, line.find(' ')));
            if (line.starts_with("  label:")) objects.back() += " " + line.substr(line.find_first_not_of(' ', 8));
        }
        return sorted(objects);
    }

    std::unique_ptr<ZOVSlotManager> openSlot() const { return openSlot(slotId); }
    static std::unique_ptr<ZOVSlotManager> openSlot(unsigned long slot) {
        return own(own(ZOVPKCS11Manager::connectPKCS11(kModule))->getSlotManager(slot, 0, false, 0));
    }
    ZOVSlotDataStore openStore(std::string_view pin = kPin) const { return {passwordOf(pin), *openSlot()}; }

    static ZOVKRYKey keyOf(const ZOVDataStore& store, std::string_view label) {
        const auto pair = own(store.getItem(ZOVDataStore::KEYCERT_INDEX_LABEL, Label(label)));
        if (!pair) throw std::runtime_error("no pair " + std::string(label));
        return pair->getKey();
    }

    TempDir dir;
    unsigned long slotId = 0;
    const ZOVASNNull any;
};

}  // namespace zovtest::token
