// The code behind ZOVASNImplicit and ZOVASNExplicit (X.690, 8.14).
#include <zov/asn1/asntemplates.h>
#include <zov/runtime/zovdiagnostics.h>

#include "asn1/asnbase_batch.h"

namespace {

constexpr char kSource[] = "asnbase";

}  // namespace

namespace zov {

ImplicitTagging::~ImplicitTagging() = default;

void ImplicitTagging::refusePolymorphic() {
    ZOV_THROW(ZOVASNException, ASN_WRONG_TYPE, "Attempted to implicitly tag polymorphic object");
}

// read() has left the form of the element in the wrapper's own flags. The value is read without a read() of its own,
// so its mark of what it writes otherwise starts here.
int ImplicitTagging::decode_value(ZOVASNCBuffer& in, unsigned int length) {
    wrapped().writesOtherwise_ = false;
    wrapped().set_constructed(ZOVASNObject::is_constructed());
    wrapped().set_indefinite_length(ZOVASNObject::is_indefinite_length());
    return decode_content(in, length, [&](ZOVASNCBuffer& content) { return wrapped().decode_value(content, length); });
}

int ImplicitTagging::encode_value(ZOVASNBuffer& out) const {
    if (wrapped().get_security() == ASN_SECURE) out.security = ASN_SECURE;
    return wrapped().encode_value(out);
}

void ImplicitTagging::set_constructed(bool constructed) {
    ZOVASNObject::set_constructed(constructed);
    wrapped().set_constructed(constructed);
}

void ImplicitTagging::set_indefinite_length(bool indefinite) {
    ZOVASNObject::set_indefinite_length(indefinite);
    wrapped().set_indefinite_length(indefinite);
}

bool ImplicitTagging::encoding_primitive_permitted() const { return wrapped().encoding_primitive_permitted(); }
bool ImplicitTagging::encoding_constructed_permitted() const { return wrapped().encoding_constructed_permitted(); }
bool ImplicitTagging::encoding_indefinite_permitted() const { return wrapped().encoding_indefinite_permitted(); }
bool ImplicitTagging::is_constructed() const { return wrapped().is_constructed(); }
bool ImplicitTagging::is_indefinite_length() const { return wrapped().is_indefinite_length(); }
bool ImplicitTagging::should_generate_constructed() const { return wrapped().should_generate_constructed(); }
bool ImplicitTagging::is_present() const { return wrapped().is_present(); }

ExplicitTagging::~ExplicitTagging() = default;

}  // namespace zov
