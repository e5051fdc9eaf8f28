// The exceptions of the crypto layer.
#include <zov/crypto/zovkryexception.h>

// Hands its arguments to the base exception; the longer constructor then appends the detail to a
// copy of the base's message and stores the result as the new message.
ZOVNEBException::ZOVNEBException(const ZOVString& file, int line, int error, const ZOVString& message)
    : ZOVKRYException(file, line, error, message) {}

ZOVNEBException::ZOVNEBException(const ZOVString& file, int line, int error, const ZOVString& message, int number,
                                 const ZOVString& detail)
    : ZOVKRYException(file, line, error, message, number) {
    setMessage(ZOVString(getMessage()).append(detail));
}
