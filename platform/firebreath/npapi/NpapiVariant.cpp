/*
 * Implements the NPVariant owners: each value starts void and is passed to the browser's release
 * when its owner is destroyed, and release() moves the value out and leaves void, so nothing is
 * freed twice.
 */
#include "platform/firebreath/npapi/NpapiVariant.h"

#include "platform/firebreath/npapi/NpapiBrowser.h"

namespace {
NPVariant voidVariant() {
    NPVariant value;
    value.type = NPVariantType_Void;
    value.value.objectValue = nullptr;
    return value;
}
}  // namespace

NpapiVariant::NpapiVariant() : m_value(voidVariant()) {}

NpapiVariant::~NpapiVariant() { NpapiBrowser::releaseVariant(m_value); }

NPVariant NpapiVariant::release() {
    NPVariant value = m_value;
    m_value = voidVariant();
    return value;
}

NpapiVariantArray::NpapiVariantArray(size_t count) : m_values(count, voidVariant()) {}

NpapiVariantArray::~NpapiVariantArray() {
    for (NPVariant& value : m_values) NpapiBrowser::releaseVariant(value);
}
