// The operating-system layer: time, sleeping, and the identity of process, thread and layer.
#pragma once

#include <zov/runtime/zovapi.h>

#include <ctime>

class ZOVString;

/// Return their second argument, or null on failure. A text buffer holds at least 26 bytes.
ZOV_API std::tm* zov_gmtime(const std::time_t* seconds, std::tm* fields);
ZOV_API std::tm* zov_localtime(const std::time_t* seconds, std::tm* fields);
ZOV_API char* zov_asctime(const std::tm* fields, char* text);
ZOV_API char* zov_ctime(const std::time_t* seconds, char* text);
/// 24 characters and a line feed, or the empty string on failure.
ZOV_API void zov_asctime(const std::tm* fields, ZOVString& text);
ZOV_API void zov_ctime(const std::time_t* seconds, ZOVString& text);

/// The time since 1970.
ZOV_API void zov_getMilliSecTime(unsigned int& seconds, unsigned int& milliseconds);
ZOV_API void zov_getMilliSecTime(double& seconds);
ZOV_API void zov_sleep(unsigned int milliseconds);

ZOV_API unsigned int zov_getpid();
ZOV_API unsigned long zov_gettid();
/// The version of this layer, a constant text.
ZOV_API const char* zov_version(void* context = nullptr);
