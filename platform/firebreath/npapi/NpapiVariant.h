// Owned NPVariants: each value is released through the browser when its owner goes, so a result
// or argument the bridge made cannot leak a page object or a text.
#pragma once

#include "platform/firebreath/npapi/NpapiAbi.h"

#include <cstddef>
#include <vector>

class NpapiVariant {
public:
    NpapiVariant();
    ~NpapiVariant();
    NpapiVariant(const NpapiVariant&) = delete;
    NpapiVariant& operator=(const NpapiVariant&) = delete;

    NPVariant* get() { return &m_value; }

    // Hands the value over (to the browser, as a result); this owner is left void.
    NPVariant release();

private:
    NPVariant m_value;
};

// A run of owned values laid out as the browser expects an argument array.
class NpapiVariantArray {
public:
    explicit NpapiVariantArray(size_t count);
    ~NpapiVariantArray();
    NpapiVariantArray(const NpapiVariantArray&) = delete;
    NpapiVariantArray& operator=(const NpapiVariantArray&) = delete;

    size_t size() const { return m_values.size(); }
    NPVariant* data() { return m_values.data(); }
    NPVariant& operator[](size_t index) { return m_values[index]; }

private:
    std::vector<NPVariant> m_values;
};
