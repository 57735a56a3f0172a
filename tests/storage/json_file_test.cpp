// The one JSON reader: whatever a file holds, the answer is a value or one line naming the file
// and the place in it, and nothing can run the stack or the memory out.
#include <gtest/gtest.h>

#include <string>

#include "platform/json_file.h"
#include "temp_data_folder.h"

namespace {

struct RefusedText {
    std::string text;
    std::string error;   // the whole line, after "x.json: "
};

TEST(JsonFile, RefusesWhatCouldHurtUsInOneLineNamingThePlace) {
    // The path names the value being read when the parser gave up, and the column counts from 1.
    // In the "nope" case the "n" is at column 20 and could still begin "null"; the "o" at column
    // 21 rules that out. In the last case the first object has already closed, so the path is back
    // at "$" and column 10 is the second opening brace.
    const RefusedText cases[] = {
        {"", "$: not valid JSON: parse error at line 1, column 1: syntax error while parsing value - unexpected end "
             "of input; expected '[', '{', or a literal"},
        {R"({"ads": {"loadDelay": 1e999}})", "$.ads.loadDelay: the number 1e999 is too large"},
        {R"([1, 2, -1e400, 3])", "$[2]: the number -1e400 is too large"},
        {R"({"a": [{"b": 1}, {"b": 2, "b": 3}]})", "$.a[1].b: the key appears twice"},
        {"{\"odd\\nkey\": {\"x\": nope}}",
         "$[\"odd\\nkey\"].x: not valid JSON: parse error at line 1, column 21: syntax error while parsing value - "
         "invalid literal; last read: '\"x\": no'"},
        {"{\"name\": \"\xff\"}",
         "$.name: not valid JSON: parse error at line 1, column 11: syntax error while parsing value - invalid string: "
         "ill-formed UTF-8 byte; last read: '\"\\xff'"},
        {R"({"a": 1} {"b": 2})",
         "$: not valid JSON: parse error at line 1, column 10: syntax error while parsing value - unexpected '{'; "
         "expected end of input"},
    };
    for (const RefusedText& c : cases) {
        nlohmann::json value = "untouched";
        std::string error;
        EXPECT_FALSE(JsonFile::Parse(c.text, "x.json", value, error)) << c.text;
        EXPECT_EQ(error, "x.json: " + c.error) << c.text;
        EXPECT_EQ(value, "untouched") << "a refused text leaves the value as it was";
    }
}

TEST(JsonFile, NestingIsRefusedPastTheLimitBeforeAnythingIsBuilt) {
    // Gives that many opening brackets followed by as many closing ones, so nested(3) is "[[[]]]".
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    nlohmann::json value;
    std::string error;
    EXPECT_TRUE(JsonFile::Parse(nested(JsonFile::kMaxDepth), "x.json", value, error)) << error;

    EXPECT_FALSE(JsonFile::Parse(nested(JsonFile::kMaxDepth + 1), "x.json", value, error));
    std::string sixteen;
    // The outermost bracket is at "$" and each one inside it adds "[0]". The first bracket past a
    // limit of 16 is the seventeenth, which sits behind sixteen of them. The message below spells
    // out 16, so it has to change together with kMaxDepth.
    for (int i = 0; i < JsonFile::kMaxDepth; ++i) sixteen += "[0]";
    EXPECT_EQ(error, "x.json: $" + sixteen + ": nested deeper than 16 levels");

    // Three hundred thousand brackets inside a section, as a hostile services.json holds them.
    std::string deep = R"({"ads": {"x": )" + nested(300000) + "}}";
    EXPECT_FALSE(JsonFile::Parse(deep, "services.json", value, error));
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test. The rest of the path is left open, because only the place and the reason matter here.
    EXPECT_EQ(error.rfind("services.json: $.ads.x[0][0]", 0), 0u) << error;
    EXPECT_NE(error.find(": nested deeper than 16 levels"), std::string::npos) << error;
}

TEST(JsonFile, ErrorLinesStayShortWhateverTheFileHolds) {
    nlohmann::json value;
    std::string error;
    std::string longKey(100000, 'k');
    // The repeated key is what gets the text refused, and it belongs in the path of the error. The
    // line can stay under 200 characters only if the key is shortened there.
    EXPECT_FALSE(JsonFile::Parse("{\"" + longKey + "\": 1, \"" + longKey + "\": 2}", "x.json", value, error));
    EXPECT_LT(error.size(), 200u) << error;
    // A 1 followed by 100000 zeros is far beyond what a double can hold. It is refused like 1e999
    // above, but here the number's own text would flood the message if quoted in full.
    EXPECT_FALSE(JsonFile::Parse("[1" + std::string(100000, '0') + "]", "x.json", value, error));
    EXPECT_LT(error.size(), 200u) << error;
    EXPECT_NE(error.find("is too large"), std::string::npos) << error;
}

TEST(JsonFile, AFileThatIsNoFileOrNeverEndsIsRefused) {
    TempDataFolder folder;
    nlohmann::json value;
    std::string error;
    EXPECT_FALSE(JsonFile::Read(folder.Path(), value, error));
    EXPECT_EQ(error, "cannot read '" + folder.Path() + "': it is a folder");
    // Reading this device never reaches an end, so the kind of file has to be checked before its
    // contents are read. Without that check the test would not return.
    EXPECT_FALSE(JsonFile::Read("/dev/zero", value, error));
    EXPECT_EQ(error, "cannot read '/dev/zero': it is a device, not an ordinary file");
}

// A key is joined with a dot only when it reads as a plain name. One with a space, an empty one or
// one starting with a digit goes in brackets and quotes, which also keeps a key such as "9lives"
// apart from an array index.
TEST(JsonFile, PathsQuoteKeysThatAreNoPlainNames) {
    EXPECT_EQ(JsonPathKey("$", "trackLength"), "$.trackLength");
    EXPECT_EQ(JsonPathKey("$.a", "two words"), "$.a[\"two words\"]");
    EXPECT_EQ(JsonPathKey("$", ""), "$[\"\"]");
    EXPECT_EQ(JsonPathKey("$", "9lives"), "$[\"9lives\"]");
    EXPECT_EQ(JsonPathIndex("$.obstacles", 3), "$.obstacles[3]");
}

}  // namespace
