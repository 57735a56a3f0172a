// The level format's document: its worked example is a level the game builds and can finish,
// and every kind of obstacle the files take is described in it.
#include <gtest/gtest.h>

#include <string>

#include "content/level_file.h"
#include "platform/files.h"

namespace {
std::string Document() {
    std::string text;
    EXPECT_TRUE(Files::ReadAll(std::string(CONVOY_TESTS_DIR) + "/../docs/level-format.md", text));
    return text;
}
}  // namespace

TEST(LevelFormatDocument, TheWorkedExampleIsAGoodLevel) {
    const std::string doc = Document();
    const std::string open = "```json\n";
    size_t start = doc.find(open);
    ASSERT_NE(start, std::string::npos) << "no JSON example";
    start += open.size();
    size_t end = doc.find("```", start);
    ASSERT_NE(end, std::string::npos);
    LevelDescription level;
    std::string error;
    ASSERT_TRUE(ParseLevelText(doc.substr(start, end - start), "the worked example", level, error)) << error;
    EXPECT_FALSE(level.obstacles.empty());
    EXPECT_FALSE(level.roadParts.empty());
}

TEST(LevelFormatDocument, EveryObstacleKindIsDescribed) {
    const std::string doc = Document();
    for (int k = 0; k <= static_cast<int>(ObstacleKind::Narrows); ++k) {
        std::string name = ObstacleKindName(static_cast<ObstacleKind>(k));
        EXPECT_NE(doc.find("`" + name + "`"), std::string::npos) << name;
    }
}
