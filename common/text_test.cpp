// Text keeps at most 255 bytes through every store, append and join.
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextTest, EveryStoreAndJoinIsCutAt255) {
  std::string long_bytes(300, 'x');
  Text t(long_bytes);
  EXPECT_EQ(t.size(), 255u);

  Text a(std::string(200, 'a'));
  Text b(std::string(100, 'b'));
  Text joined = a + b;
  EXPECT_EQ(joined.size(), 255u);
  // The join keeps 200 a's and 55 b's, so from index 195 on come 5 a's, then 55 b's.
  std::string tail(5, 'a');
  tail.append(55, 'b');
  EXPECT_EQ(joined.view().substr(195), tail);

  Text full(std::string(255, 'z'));
  full.Append('!');
  EXPECT_EQ(full.size(), 255u);
  EXPECT_EQ(full[254], 'z');
  // A full text makes room at the front by losing its last byte.
  full.Prepend('<');
  EXPECT_EQ(full.size(), 255u);
  EXPECT_EQ(full[0], '<');
  EXPECT_EQ(full[254], 'z');
}

TEST(TextTest, BytesAboveAsciiAndNulAreOrdinary) {
  // The explicit length is needed: without it the string would end at the leading zero byte.
  Text t(std::string("\0\x80\xFF", 3));
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(t.Byte(2), 0xFF);
  EXPECT_NE(Text("ABC"), Text("abc"));
  EXPECT_EQ(t.Sub(1), Text(std::string("\x80\xFF")));
  // A start past the end gives an empty text.
  EXPECT_EQ(t.Sub(5), Text());
  EXPECT_EQ(Text("a.b.c").FindLast('.'), 3u);
  EXPECT_EQ(Text("abc").Find('.'), Text::npos);
}
