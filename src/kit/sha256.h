// SHA-256 of a text, as 64 lowercase hexadecimal digits: the fingerprint
// of a deck that every file the companion writes carries, so that a file
// can be traced to the deck that made it (`sha256sum DECK` gives the same).
#pragma once

#include <string>
#include <string_view>

namespace synthoseis::kit {

std::string sha256_hex(std::string_view data);

}  // namespace synthoseis::kit
