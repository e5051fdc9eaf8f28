// The only file that knows where the trees lie, so that all others compile the same in every checkout.

#include "support/support.h"

namespace zovtest {

std::string vectorPath(std::string_view relative) { return ZOV_VECTORS_DIR "/" + std::string(relative); }
std::string pkitsPath(std::string_view relative) { return vectorPath("x509/PKITS_data/") + std::string(relative); }
std::vector<std::string> caCertificateFiles() { return listFiles(ZOV_CA_DIR, ".crt"); }
std::string sourcePath(std::string_view relative) { return ZOV_SOURCE_DIR "/" + std::string(relative); }
std::string buildPath(std::string_view relative) { return ZOV_BINARY_DIR "/" + std::string(relative); }

}  // namespace zovtest
