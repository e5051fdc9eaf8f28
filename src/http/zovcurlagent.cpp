// The call-back for HTTP exchanges, and the one that stands for none.
#include <zov/http/zovcurlagent.h>

ZOVCURLAgent::~ZOVCURLAgent() = default;

int ZOVInertCURLAgent::operator()() const { return 0; }
