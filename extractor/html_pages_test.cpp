// The text of the pages: escaped, and UTF-8 whatever the source's bytes.
#include "extractor/html_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(std::string_view bytes) {
  std::string out;
  Html::AppendText(out, bytes);
  return out;
}

TEST(HtmlText, MarkupIsEscapedAndEveryByteGivesUtf8) {
  struct Case {
    std::string bytes;
    std::string text;
  } const kCases[] = {
      {"a < b & c > \"d\" 'e'", "a &lt; b &amp; c &gt; &quot;d&quot; 'e'"},
      {"tab\tline\nend", "tab\tline\nend"},
      {"cr\r\ncr lf\rcr", "cr\ncr lf\ncr"},
      {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "é € 😀"},  // UTF-8 as it is
      {"Caf\xE9 \xA0\xFF", "Café \u00A0ÿ"},                 // Latin-1
      {"\x80\x83\x96", "Ääß"},                              // the Oberon letters
      {"\x97\x9F", "\uFFFD\uFFFD"},                         // neither
      {"\xC3", "Ã"},                                        // cut short
      {"\xC0\xAF \xE0\x80\xAF", "À¯ àÄ¯"},                  // overlong
      {"\xED\xA0\x80", "í\u00A0Ä"},                         // a surrogate
      {"\xF4\x90\x80\x80", "ôéÄÄ"},                         // above 10FFFFH
      {std::string("\0\x01\x1B\x7F", 4), "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xC2\x85 \xEF\xBF\xBE \xEF\xB7\x90", "\uFFFD \uFFFD \uFFFD"},  // C1, nonchars
  };
  for (const Case& c : kCases) EXPECT_EQ(Text(c.bytes), c.text) << c.bytes;
}

}  // namespace
