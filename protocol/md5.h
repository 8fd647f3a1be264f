#pragma once
// MD5 (RFC 1321) of a byte string, for protocols that name it. Not for secrets:
// MD5 has long been broken as a cryptographic hash.
#include <array>
#include <cstdint>
#include <string_view>

namespace dw {

std::array<uint8_t, 16> md5(std::string_view bytes);

}  // namespace dw
