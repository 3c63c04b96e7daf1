// fit::SoftwareMesg, software: the program that wrote the file.
#pragma once

#include "platform/fit/Mesg.h"

#include <cstdint>
#include <string>

namespace fit {

class SoftwareMesg : public Mesg {
public:
    static constexpr uint16_t NUMBER = 35;

    SoftwareMesg() : Mesg(NUMBER) {}

    // Stored as UTF-8.
    void SetPartNumber(const std::wstring& partNumber) { setWideText(5, partNumber); }
};

}  // namespace fit
