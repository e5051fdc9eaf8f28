// What every ASN.1 object shows of itself, and how two objects compare: by their encodings.
#include <zov/asn1/asnbase.h>
#include <zov/runtime/zovutility.h>

#include <functional>
#include <ostream>

int ZOVASNObject::compare(const ZOVASNObject& a, const ZOVASNObject& b) {
    ZOVASNBuffer first;
    ZOVASNBuffer second;
    if (a.write(first) == 0 && b.write(second) == 0) return ZOVASNCBuffer::compare(first, second);
    if (&a == &b) return 0;
    return std::less<>()(&a, &b) ? -1 : 1;
}

// Texts

int ZOVASNObject::display(ZOVASNBuffer& out) const {
    if (is_present()) {
        out.append("OBJECT(tag=");
        out.append_int(tag_);
        out.append(", class=");
        out.append_int(get_class());
        return out.append(")");
    }
    if (!is_defaultable()) return out.append("<not present>");
    out.append("Default:");
    return get_default_value()->display(out);
}

int ZOVASNObject::display_state_flags(ZOVASNBuffer& out, int indent) const {
    const auto flag = [&out](const char* label, bool value) {
        out.append(label);
        out.append(value ? "Y" : "N");
    };
    for (int i = 0; i < indent; ++i) out.append(" ");
    flag("ZOVASNObject(valid=", is_valid(false));
    flag(", present=", is_present());
    flag(", optional=", is_optional());
    flag(", defaultable=", is_defaultable());
    flag(", enc_valid=", is_encoding_valid());
    return out.append(")\n");
}

std::ostream& ZOVASNObject::dump(std::ostream& out) const {
    if (!is_valid(false)) return out << "ZOVASNObject: <not valid>";
    ZOVASNBuffer text;
    display(text);
    out << "ZOVASNObject: " << zov::asText(text.bytes());

    const ZOVASNObject* const holder = is_present() ? this : get_default_value();
    if (!holder) return out;
    ZOVASNBuffer element;
    holder->write(element);
    ZOVUtility::hexdump(out << " value: ", element, "HEX");
    return out;
}
