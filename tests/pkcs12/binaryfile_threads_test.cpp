// Threads that each open the same locked file for themselves.
#include "support/expect.h"

#include <zov/pkcs12/zoviostream.h>
#include <zov/runtime/zoverrors.h>

#include <thread>

namespace {

using namespace zovtest;

// Eight threads append to one file by opening, reading and writing it, and repeat an attempt whose
// image was overtaken by another thread. A lost append would leave fewer than 80 characters.
TEST(Pkcs12FileThreads, AreNeverLockedOutAndLoseNoWrite) {
    constexpr int kThreads = 8;
    constexpr int kAppends = 10;
    const TempDir dir;
    const std::string path = dir.write("keys.p12", "");

    const auto append = [&] {
        const BinaryFile reader(path.c_str(), true);
        // The temporary dies at the end of this statement, so the clone alone has to carry the
        // right to write.
        const std::unique_ptr<BinaryIo> file(BinaryFile(path.c_str(), false).clone());
        ZOVBuffer image;
        file->read(image);
        try {
            file->write(image.append('x'));
            return true;
        } catch (const ZOVException& overtaken) {
            EXPECT_EQ(overtaken.getError(), ZOVDB_ERR_DB_WRITE_FAILED);
            return false;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            for (int done = 0; done < kAppends;) done += append() ? 1 : 0;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(readFile(path), std::string(kThreads * kAppends, 'x'));
}

}  // namespace
