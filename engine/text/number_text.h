#pragma once

#include <string>
#include <string_view>

// Numbers in files, protocol texts and clipboard documents are written and read without the
// process locale, so a comma-decimal locale never changes what the engine writes or reads.

// Decimal text of an integer.
std::string FormatIntText(long long value);

// The text printf("%.6g") gives in the C locale.
std::string FormatDoubleText(double value);

// The leading integer as atoi reads it (leading blanks, optional sign, digits); 0 when there
// is none; values beyond the int range saturate.
int ParseLeadingInt(std::string_view text);

// The leading floating-point number as atof reads it in the C locale (decimal forms only);
// 0 when there is none or when the result is not finite.
double ParseLeadingDouble(std::string_view text);
