// The deck's fingerprint against the digests of FIPS 180-2's examples, and
// the fast checksum that recognises a report.
#include <gtest/gtest.h>

#include <string>

#include "kit/run/sha256.h"

namespace {

TEST(Sha256, KnownDigests) {
  using synthoseis::kit::sha256_hex;
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha256_hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}


TEST(TextChecksum, TellsAChangedOrShortenedTextFromTheOneRecorded) {
  using synthoseis::kit::text_checksum;
  const std::string report = std::string(10000, 'x') + "\n";
  EXPECT_EQ(text_checksum(report).size(), 16u);
  EXPECT_EQ(text_checksum(report), text_checksum(std::string(report)));
  EXPECT_NE(text_checksum(report), text_checksum(report.substr(0, report.size() - 1)));
  std::string changed = report;
  changed[5000] = 'y';
  EXPECT_NE(text_checksum(report), text_checksum(changed));
  // 64-bit FNV-1a of nothing: its offset basis.
  EXPECT_EQ(text_checksum(""), "cbf29ce484222325");
}

}  // namespace
