// The base of the library's call-back objects.
#pragma once

#include <zov/runtime/zovbuffer.h>
#include <zov/runtime/zovstring.h>

/// A derived agent says what its results mean. Here every result is 0 and the two hooks return their argument.
class ZOV_API ZOVAgent {
public:
    virtual ~ZOVAgent();

    virtual int operator()() const = 0;
    virtual int operator()(void* argument) const;
    virtual int getResult() const;
    virtual int getResult(int* result) const;
    virtual int getError() const;
    virtual ZOVBuffer operator<<(const ZOVBuffer& bytes);
    virtual ZOVString operator<<(const ZOVString& text);
};
