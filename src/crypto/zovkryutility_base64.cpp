// One-shot Base64.
#include "zovkryutility_oneshot.h"

// Each call sets up a frame that settles the factory, takes ownership of the algorithm made from
// it, and lets that object convert the data.
ZOVBuffer ZOVKRYUtility::encodeData_BASE64(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory) {
    const zov::OneShot frame(__func__, factory);
    return frame.own(frame->make_BASE64_EncodeAlgorithm())->encodeData(data);
}

ZOVBuffer ZOVKRYUtility::decodeData_BASE64(const ZOVASNCBuffer& data, const ZOVKRYAlgorithmFactory* factory) {
    const zov::OneShot frame(__func__, factory);
    return frame.own(frame->make_BASE64_DecodeAlgorithm())->decodeData(data);
}
