// Names to UTF-16 and back: UTF-8 read strictly, anything else read as CP866, and the
// command tail that follows a Windows program's own name.
#include "common/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WideTextTest, NamesAreUtf8OrElseCp866) {
  struct Case {
    const char* what;
    std::string name;
    std::u16string wide;
  };
  const Case cases[] = {
      {"ASCII", "MAIN.SRC", u"MAIN.SRC"},
      {"empty", "", u""},
      {"UTF-8 Cyrillic", "\xD0\xBF\xD1\x80\xD0\xB8.src", u"\u043F\u0440\u0438.src"},
      {"UTF-8 four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"CP866 lower case", "\xAF\xE0\xA8.src", u"\u043F\u0440\u0438.src"},
      {"CP866 upper case", "\x8F\x90\x88", u"\u041F\u0420\u0418"},
      {"CP866 box and signs", "\xB0\xFC\xFF", u"\u2591\u2116\u00A0"},
      {"one bad byte makes the whole name CP866", "\xD0\xBF\xE0", u"\u2568\u2510\u0440"},
      {"overlong form is not UTF-8", "\xC0\xAF", u"\u2514\u043F"},
      {"surrogate is not UTF-8", "\xED\xA0\x80", u"\u044D\u0430\u0410"},
      {"above U+10FFFF is not UTF-8", "\xF4\x90\x80\x80", u"\u0407\u0420\u0410\u0410"},
      {"cut sequence is not UTF-8", "a\xE2\x82", u"a\u0442\u0412"},
  };
  for (const Case& c : cases) EXPECT_EQ(WideFromName(c.name), c.wide) << c.what;
}

TEST(WideTextTest, SystemNamesComeBackAsUtf8) {
  const std::u16string names[] = {u"plain.spr", u"\u043F\u0440\u0438.SPR", u"\U0001F600.x", u""};
  for (const std::u16string& wide : names) EXPECT_EQ(WideFromName(NameFromWide(wide)), wide);
  EXPECT_EQ(NameFromWide(u"\u044F"), "\xD1\x8F");
  EXPECT_EQ(NameFromWide(std::u16string(1, u'\xD800')), "\xED\xA0\x80");  // a lone surrogate
}

TEST(WideTextTest, CommandTailFollowsTheProgramsOwnName) {
  struct Case {
    std::u16string line;
    std::u16string tail;
  };
  const Case cases[] = {
      {u"ilbgen.exe *.spr out.ilb", u" *.spr out.ilb"},
      {u"\"C:\\Program Files\\q\\ilbgen.exe\" *.spr", u" *.spr"},
      {u"\"C:\\a b\\x.exe\"arg", u"arg"},  // the quote ends the name
      {u"brismond", u""},
      {u"brismond\tmain.src", u"\tmain.src"},
      {u"\"unclosed name", u""},
      {u"x.exe \"a b\" c", u" \"a b\" c"},  // no quoting after the name: the DOS rules split it
  };
  for (const Case& c : cases) EXPECT_EQ(CommandTailOf(c.line), c.tail);
}

}  // namespace
