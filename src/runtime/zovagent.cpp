// The defaults of the call-back objects.
#include <zov/runtime/zovagent.h>

// Gives the call-backs neutral defaults for a derived class to replace: the integer calls answer
// 0, and operator<< passes its argument through unchanged.
ZOVAgent::~ZOVAgent() = default;

int ZOVAgent::operator()(void*) const { return 0; }
int ZOVAgent::getResult() const { return 0; }
int ZOVAgent::getResult(int*) const { return 0; }
int ZOVAgent::getError() const { return 0; }
ZOVBuffer ZOVAgent::operator<<(const ZOVBuffer& bytes) { return bytes; }
ZOVString ZOVAgent::operator<<(const ZOVString& text) { return text; }
