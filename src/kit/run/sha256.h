// SHA-256 of a text, as 64 lowercase hexadecimal digits: the fingerprint
// of a deck that every file the companion writes carries, so that a file
// can be traced to the deck that made it (`sha256sum DECK` gives the same).
// And a fast checksum for files that only need to be recognised.
#pragma once

#include <string>
#include <string_view>

namespace synthoseis::kit {

std::string sha256_hex(std::string_view data);

// A fast checksum of a text (64-bit FNV-1a, 16 hexadecimal digits): tells a
// file changed or cut short from the one recorded, where no one needs to
// trace it (a report of 11 MB takes a few milliseconds, not SHA-256's 40).
std::string text_checksum(std::string_view text);

}  // namespace synthoseis::kit
