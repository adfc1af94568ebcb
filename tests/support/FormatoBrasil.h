#pragma once
// The date and time format of a Brazilian Windows machine, pinned for tests whose expected texts
// hold dates and times ("dd/mm/yyyy", "hh:nn:ss").

#include "platform/rtl/Rtl.DateTime.h"

namespace testing_support {

inline void FixarFormatoBrasil() {
    TFormatSettings formato;
    formato.ShortDateFormat = "dd/mm/yyyy";
    formato.LongTimeFormat = "hh:nn:ss";
    SetFormatSettings(formato);
}

}  // namespace testing_support
