// What a file holds, repeated in an error line: always one printable line of bounded length.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace {

TEST(QuoteForLine, EscapesWhatWouldBreakOrHideTheLine) {
    struct Case {
        // A std::string rather than a C string, so that a case can hold a null byte; that case
        // passes its length of 13 for the same reason.
        std::string text;
        std::string quoted;
    };
    // Valid printable UTF-8 stays as it is. Control characters, the line separator and the
    // direction override become escapes, and each byte of malformed UTF-8 becomes its own \x
    // escape.
    const Case cases[] = {
        {"Level1", "\"Level1\""},
        {"two\nlines\r\tand more", "\"two\\nlines\\r\\tand more\""},
        {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {std::string("nul\0bell\x07" "del\x7f", 13), "\"nul\\u0000bell\\u0007del\\u007f\""},
        {"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},                   // é and a check mark stay
        {"raw \xff\xfe bytes", "\"raw \\xff\\xfe bytes\""},
        {"overlong \xc0\xaf", "\"overlong \\xc0\\xaf\""},
        {"surrogate \xed\xa0\x80", "\"surrogate \\xed\\xa0\\x80\""},
        {"cut \xe2\x9c", "\"cut \\xe2\\x9c\""},
        {"line\xe2\x80\xa8sep", "\"line\\u2028sep\""},
        {"evil\xe2\x80\xae" "txt.exe", "\"evil\\u202etxt.exe\""},
        {"c1 \xc2\x85", "\"c1 \\u0085\""},
    };
    for (const Case& c : cases) EXPECT_EQ(QuoteForLine(c.text), c.quoted);
}

TEST(QuoteForLine, LongTextIsCutOnACharacterBoundary) {
    EXPECT_EQ(QuoteForLine(std::string(100, 'a'), 10), "\"aaaaaaaaaa…\"");
    // Nine letters and the two bytes of é make 11, over the limit of 10.
    EXPECT_EQ(QuoteForLine("abcdefghi\xc3\xa9", 10), "\"abcdefghi…\"") << "é is not split in half";
    // The limit counts the escaped text: eight letters and the two characters of \n make 10, over
    // 9, although the input has only 9 bytes.
    EXPECT_EQ(QuoteForLine("abcdefgh\n", 9), "\"abcdefgh…\"") << "nor is an escape";
}

}  // namespace
