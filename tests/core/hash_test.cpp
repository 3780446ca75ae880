#include "core/hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(Hashlittle, PublishedValues) {
  const char* sentence = "Four score and seven years ago";
  EXPECT_EQ(hashlittle("", 0, 0), 0xdeadbeefu);
  EXPECT_EQ(hashlittle(nullptr, 0, 0), 0xdeadbeefu);
  EXPECT_EQ(hashlittle("", 0, 0xdeadbeef), 0xbd5b7ddeu);
  EXPECT_EQ(hashlittle(sentence, 30, 0), 0x17770551u);
  EXPECT_EQ(hashlittle(sentence, 30, 1), 0xcd628161u);
}

TEST(Hashlittle, SameBytesGiveTheSameValueAtAnyAddress) {
  // Lengths around the 12-byte blocks exercise every tail case.
  std::vector<unsigned char> storage(64 + 8);
  for (size_t length = 0; length <= 40; ++length) {
    uint32_t expected = 0;
    for (size_t offset = 0; offset < 4; ++offset) {
      unsigned char* p = storage.data() + offset;
      for (size_t i = 0; i < length; ++i) p[i] = static_cast<unsigned char>(i * 7 + 3);
      uint32_t h = hashlittle(p, length, 42);
      if (offset == 0) expected = h;
      EXPECT_EQ(h, expected) << "length " << length << " offset " << offset;
    }
  }
  // Each byte of the key matters.
  const char a[] = "abcdefghijklmnopqrstuvwxyz";
  char b[sizeof a];
  std::memcpy(b, a, sizeof a);
  b[25] = 'Z';
  EXPECT_NE(hashlittle(a, 26, 0), hashlittle(b, 26, 0));
}

TEST(GetTickCount64, NeverGoesBack) {
  uint64_t first = getTickCount64();
  uint64_t second = getTickCount64();
  EXPECT_GT(first, 0u);
  EXPECT_GE(second, first);
}

}  // namespace
