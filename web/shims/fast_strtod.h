#pragma once
// The exact fast path of decimal-to-double conversion (Clinger): a significand
// below 2^53 scaled by a power of ten up to 10^22 is one correctly rounded IEEE
// operation. Anything else (more digits, far exponents, hex, inf, nan, no
// number) goes to `fallback`, so the result is always strtod's.
namespace dw::web {

using StrtodFn = double (*)(const char*, char**);
double fastStrtod(const char* text, char** end, StrtodFn fallback);

}  // namespace dw::web
