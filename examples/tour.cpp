// A tour of the library, run by `make demo`.

#include <zov/zovveb.h>

#include <iostream>

int main() {
    try {
        const ZOVBuffer bytes = ZOVUtility::hexStringToBinary("7a 6f 76");
        ZOVUtility::hexdump(std::cout, bytes.get(), "HEX");
    } catch (const ZOVException& e) {
        e.dump(std::cerr);
        return 1;
    }
}
