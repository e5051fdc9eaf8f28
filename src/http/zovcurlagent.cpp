#include <zov/http/zovcurlagent.h>

ZOVCURLAgent::~ZOVCURLAgent() = default;

int ZOVInertCURLAgent::operator()() const { return 0; }
