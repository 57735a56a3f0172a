// Rating levels: plays by the player profiles, summed up per level, and the curve checked.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "autoplay/steering.h"
#include "content/level_file.h"
#include "levellab/level_commands.h"
#include "levellab/rating.h"
#include "levellab/rating_report.h"
#include "levellab/win_interval.h"

namespace {

// Only builds a path and creates nothing. The process id keeps test processes running side by side
// out of each other's files, and the name separates the uses within one process.
std::string Scratch(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("convoy-rating-test-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// The name is set before parsing, since the level text carries none. EXPECT is used because ASSERT
// cannot leave a function that returns a value.
LevelDescription Parse(const char* text, const char* name) {
    LevelDescription level;
    level.name = name;
    std::string error;
    EXPECT_TRUE(ParseLevelText(text, name, level, error)) << error;
    return level;
}

// Parts to pick up at the start, then a kerb across the middle lane: a player who steers around
// it gets home, one who drives on straight loses everything on it.
const char* kKerbInTheMiddle = R"({
  "trackLength": 60,
  "scenery": {"fog": false, "trees": 0},
  "roadParts": [{"x": 0, "z": 6, "count": 3, "step": 3}],
  "diamonds": [{"x": 1.3, "z": 30, "count": 3, "step": 1.5}],
  "obstacles": [{"kind": "Porebrik", "x": -0.2, "z": 30, "width": 2.6},
                {"kind": "Porebrik", "x": -0.2, "z": 31, "width": 2.6}]
})";

// A rate's 95 % interval: never past 0 or 1, wide for few plays, not empty at 0 % or 100 %; the
// step from 77 % to 53 % over 100 plays each is a real one, the same rates over 20 plays each not.
TEST(WinInterval, WilsonAt95Percent) {
    struct Case {
        int wins, plays;
        double low, high;
    };
    // For no wins the upper end is z² / (plays + z²) with z = 1.96: over 20 plays 3.84 / 23.84 =
    // 0.1611, over a single one 3.84 / 4.84 = 0.7935. No plays at all say nothing about the rate,
    // so the interval is the whole range from 0 to 1 and not a division by zero.
    for (const Case& c : {Case{0, 20, 0.0, 0.1611}, Case{20, 20, 0.8389, 1.0}, Case{10, 20, 0.2993, 0.7007},
                          Case{77, 100, 0.6785, 0.8416}, Case{53, 100, 0.4329, 0.6249}, Case{0, 1, 0.0, 0.7935},
                          Case{0, 0, 0.0, 1.0}}) {
        WinInterval w = WilsonInterval(c.wins, c.plays);
        EXPECT_NEAR(w.low, c.low, 5e-4) << c.wins << "/" << c.plays;
        EXPECT_NEAR(w.high, c.high, 5e-4) << c.wins << "/" << c.plays;
    }
    // Two rates count as different when their intervals do not meet: 0.6785 lies above 0.6249.
    // Over 20 plays, 75% reaches down to about 0.53 and 55% up to about 0.74, so those two
    // overlap.
    EXPECT_GT(WilsonInterval(77, 100).low, WilsonInterval(53, 100).high);
    EXPECT_LT(WilsonInterval(15, 20).low, WilsonInterval(11, 20).high);
}

// Two promises are tested: a play is repeated exactly by the same level, profile and seed, and the
// kerb level tells a player who steers from one who does not.
TEST(RatedPlay, SameSeedSamePlayAndProfilesMeetTheSameRoad) {
    LevelDescription level = Parse(kKerbInTheMiddle, "Kerb");
    RatedPlay a = PlayRatedLevel(level, "casual", 3, Scratch("a"));
    // Plays share a worker process one after another: what ran before must not matter.
    PlayRatedLevel(level, "novice", 8, Scratch("between"));
    // The same arguments as the first play but for the scratch path, with another profile's play
    // in between. State left behind by that play would show as a difference below.
    RatedPlay b = PlayRatedLevel(level, "casual", 3, Scratch("b"));
    // Two plays that both never ended could be equal too, so the first must have finished.
    ASSERT_TRUE(a.finished);
    EXPECT_EQ(a.won, b.won);
    // Times and positions are compared exactly, not within a tolerance: a repeated play must take
    // the very same steps.
    EXPECT_EQ(a.seconds, b.seconds);
    EXPECT_EQ(a.diamonds, b.diamonds);
    EXPECT_EQ(a.knockOffs, b.knockOffs);
    EXPECT_EQ(a.endZ, b.endZ);
    EXPECT_EQ(a.gemsPlaced, 3);

    // The kerbs reach from -0.2 - 1.3 = -1.5 to 1.1. That leaves 1.6 on the right up to the road's
    // edge at 2.7 but only 1.2 on the left, less than the car's 1.3, so the right lane, where the
    // diamonds lie, is the only way through.
    RatedPlay expert = PlayRatedLevel(level, "expert", 3, Scratch("c"));
    EXPECT_TRUE(expert.won) << "the lane beside the kerb is wide open";
    EXPECT_EQ(expert.knockOffs, 0);
    EXPECT_EQ(expert.gemsTaken, 3) << "the diamonds lie in the open lane";
    EXPECT_GT(expert.diamonds, expert.gemsTaken) << "the passengers aboard are paid at the finish";
    EXPECT_NEAR(expert.seconds, 6.0, 1.0) << "60 units at 10 a second, from the level's load to the finish";

    RatedPlay straight = PlayRatedLevel(level, "straight", 3, Scratch("d"));
    // finished means that the play came to an end, whether won or lost; won says which of the two.
    ASSERT_TRUE(straight.finished);
    EXPECT_FALSE(straight.won);
    EXPECT_NEAR(straight.endZ, 29, 2) << "lost on the kerb";
    // Six parts from three pickups, so each pickup brings two.
    EXPECT_EQ(straight.knockOffs, 6) << "the three pickups' parts, knocked off before the car was thrown";
}

// Seven made-up plays, three won, three lost and one that never ended, show which plays each
// figure of the row is taken over.
TEST(RatingRow, SumsUpWinsTimesAndTheCommonestLoss) {
    auto Win = [](double seconds, int parts) {
        RatedPlay p;
        p.finished = p.won = true;
        p.seconds = seconds;
        p.parts = parts;
        p.gemsPlaced = 10;
        p.gemsTaken = 8;
        p.diamonds = 12;
        return p;
    };
    auto Loss = [](float z) {
        RatedPlay p;
        p.finished = true;
        p.endZ = z;
        p.gemsPlaced = 10;
        p.gemsTaken = 2;
        p.knockOffs = 6;
        p.diamonds = 2;
        return p;
    };
    // Neither finished nor won: it stands for a play that was cut off. It still counts among the
    // plays.
    RatedPlay stuck;
    stuck.gemsPlaced = 10;
    RatingRow row = SumUp("Level7", "casual",
                          {Win(20, 10), Win(22, 14), Win(30, 12), Loss(40.2f), Loss(70.4f), Loss(39.6f), stuck});
    EXPECT_EQ(row.plays, 7);
    EXPECT_EQ(row.wins, 3);
    EXPECT_EQ(row.unfinished, 1);
    EXPECT_NEAR(row.winRate, 3.0 / 7, 1e-9) << "a play that never ended is no win";
    EXPECT_DOUBLE_EQ(row.medianSeconds, 22) << "the time of the wins only";
    // Taken over the wins, which ended with 10, 14 and 12 parts.
    EXPECT_DOUBLE_EQ(row.parts, 12);
    EXPECT_EQ(row.gemsPlaced, 10);
    // Averaged over all seven plays: three wins with 8 and three losses with 2 make 30, and the
    // stuck play adds nothing but is still divided by.
    EXPECT_NEAR(row.gemsTaken, (3 * 8 + 3 * 2) / 7.0, 1e-9);
    EXPECT_NEAR(row.knockOffs, 18 / 7.0, 1e-9);
    // The loss place is optional, so it must be there before the next line reads it.
    ASSERT_TRUE(row.lossZ.has_value());
    // The losses at 40.2 and 39.6 fall together at 40 and outnumber the single one at 70.4.
    // Compared unrounded, all three would differ and there would be no commonest place.
    EXPECT_EQ(*row.lossZ, 40) << "two of three losses at z = 40";
    // Without a loss there is no place to name, so the value stays empty instead of reading as z =
    // 0.
    EXPECT_FALSE(SumUp("Level7", "expert", {Win(20, 10)}).lossZ.has_value());
    // The nearer loss is given second here, so the result does not come from the order of the
    // plays.
    EXPECT_EQ(SumUp("Level7", "novice", {Loss(70.4f), Loss(40.2f)}).lossZ, 40) << "a tie goes to the nearer loss";
}

// Makes a summed-up row without playing. The rate is turned into a whole number of wins first,
// adding 0.5 so that the cut to an integer rounds to the nearest: 0.8 of 20 plays becomes 16.
RatingRow Row(const std::string& level, const std::string& profile, double rate, double diamonds = 20,
              int plays = kCurvePlays) {
    RatingRow r;
    r.level = level;
    r.profile = profile;
    r.plays = plays;
    r.wins = static_cast<int>(rate * plays + 0.5);
    // Worked out again from the wins, so the rate, the wins and the interval describe the same
    // result even when the rate asked for is no whole number of wins.
    r.winRate = static_cast<double>(r.wins) / plays;
    r.winInterval = WilsonInterval(r.wins, plays);
    r.medianDiamonds = diamonds;
    return r;
}

// Keeps the lines of the checks that do not hold, in the order CheckCurve gives them. The closing
// summary is a check too and fails with any goal, so one broken goal gives two lines.
std::vector<std::string> Failing(const std::vector<RatingRow>& rows) {
    std::vector<std::string> lines;
    for (const CurveCheck& c : CheckCurve(rows)) {
        if (!c.holds) lines.push_back(c.line);
    }
    return lines;
}

// Starts from a table of forty levels that meets every goal, then changes one row at a time, so a
// failing line can be traced to that row alone.
TEST(Curve, EachGoalFailsOnTheLevelThatBreaksIt) {
    // Nearly every novice wins the first ten levels; from Level11 the casual player climbs four
    // levels at a time and rests on the fifth.
    std::vector<RatingRow> good;
    // Win rates for five levels in turn from Level11 on: three drops of 4 points, then a rise from
    // 72% to 90%. The rise is the relief, on Level15, Level20 and so on up to Level40. The lowest
    // rate comes one level earlier, first on Level14.
    const double climb[] = {0.84, 0.80, 0.76, 0.72, 0.90};
    for (int n = 1; n <= 40; ++n) {
        std::string level = "Level" + std::to_string(n);
        double casual = n <= 10 ? 1.0 : climb[(n - 11) % 5];
        good.push_back(Row(level, "novice", n <= 5 ? 0.95 : n <= 10 ? 0.8 : 0.3));
        good.push_back(Row(level, "casual", casual));
        // 25 diamonds instead of the default 20, which is why the case paying 41 on one level
        // still reports a median of 25 as the low end.
        good.push_back(Row(level, "expert", 0.95, 25));
        good.push_back(Row(level, "straight", n == 1 ? 1.0 : 0.0));
        good.push_back(Row(level, "oracle", 1.0));
    }
    // front() is read only when the assertion fails, and then the list has at least one line.
    ASSERT_TRUE(Failing(good).empty()) << Failing(good).front();
    EXPECT_EQ(CheckCurve(good).back().line, "CURVE all 8 goals hold");

    struct Case {
        std::string level, profile;
        double rate, diamonds;
        std::string failing;  // the start of the one line that must fail
    };
    // Level25 at 80% shows how a relief is lost: Level24 stands at 72%, so the rise is 8 points
    // and not 10. The last relief is then Level20 and the next Level30, which leaves the nine
    // levels 21 to 29. The expert cases use Level14 and Level19, two of the levels where the
    // casual rate is at its lowest, 72%.
    const Case cases[] = {
        {"Level2", "straight", 0.05, 20, "CURVE straight wins no level from Level2 on: FAILS (wins 5% of Level2)"},
        {"Level3", "novice", 0.85, 20, "CURVE novice wins at least 90% of Levels 1-5: FAILS (lowest 85% (77-91%) on Level3)"},
        {"Level8", "novice", 0.7, 20, "CURVE novice wins at least 75% of Levels 6-10: FAILS (lowest 70% (60-78%) on Level8)"},
        {"Level30", "casual", 0.96, 20,
         "CURVE casual wins 70-95% of every level from Level11 on: FAILS (lowest 72% (63-80%) on Level14, highest 96% (90-98%) on Level30)"},
        {"Level22", "casual", 0.69, 20, "CURVE casual wins 70-95% of every level from Level11 on: FAILS (lowest 69% (59-77%) on Level22"},
        {"Level25", "casual", 0.8, 20,
         "CURVE casual meets a relief level (10 points above the one before) at least every fifth level from Level12 on: "
         "FAILS (longest 9 levels without one, Level21 to Level29)"},
        {"Level14", "expert", 0.98, 25, "CURVE expert wins 85-97% of the hardest tenth of the levels: FAILS (lowest 95%"},
        {"Level19", "expert", 0.84, 25, "CURVE expert wins 85-97% of the hardest tenth of the levels: FAILS (lowest 84% (76-90%) on Level19"},
        {"Level9", "expert", 0.95, 14, "CURVE every level pays an expert 15-40 diamonds: FAILS (median 14 on Level9"},
        {"Level9", "expert", 0.95, 41, "CURVE every level pays an expert 15-40 diamonds: FAILS (median 25"},
    };
    for (const Case& c : cases) {
        std::vector<RatingRow> rows = good;
        for (RatingRow& r : rows) {
            // Built again through Row, so the wins and the interval change along with the rate.
            // Altering winRate alone would leave an interval that belongs to the old result.
            if (r.level == c.level && r.profile == c.profile) r = Row(c.level, c.profile, c.rate, c.diamonds);
        }
        std::vector<std::string> failing = Failing(rows);
        // Two lines and no more: a change that also upset a second goal would show here. It must
        // be an assertion because both lines are indexed next.
        ASSERT_EQ(failing.size(), 2u) << c.failing << ": one goal and the summary line";
        EXPECT_EQ(failing[0].rfind(c.failing, 0), 0u) << failing[0];
        EXPECT_EQ(failing[1], "CURVE 1 of 8 goals fail");
    }
    // Knocks even the oracle cannot avoid.
    std::vector<RatingRow> knocked = good;
    // Only the oracle's row is changed, since this goal is about parts lost however well the car
    // is steered. 4.5 a play is just above the 4 allowed.
    for (RatingRow& r : knocked) {
        if (r.level == "Level33" && r.profile == "oracle") r.knockOffs = 4.5;
    }
    ASSERT_EQ(Failing(knocked).size(), 2u);
    EXPECT_EQ(Failing(knocked)[0],
              "CURVE no level knocks off more than 4 parts a play that no line avoids: FAILS (the oracle loses at most 4.5 a play, on Level33)");

    // Each goal still holds on its very bound.
    const Case bounds[] = {
        {"Level3", "novice", 0.9, 20, "90% on Level3"},    {"Level8", "novice", 0.75, 20, "75% on Level8"},
        {"Level22", "casual", 0.7, 20, "70% on Level22"},  {"Level30", "casual", 0.95, 20, "95% on Level30"},
        {"Level25", "casual", 0.82, 20, "a relief of exactly 10 points"},
        {"Level14", "expert", 0.97, 25, "an expert's 97%"}, {"Level19", "expert", 0.85, 25, "an expert's 85%"},
        {"Level9", "expert", 0.95, 15, "15 diamonds"},     {"Level9", "expert", 0.95, 40, "40 diamonds"},
    };
    // Here failing only describes the case, as no line may fail. For Level25, 82% is exactly 10
    // points above Level24's 72%, yet as doubles 0.82 - 0.72 comes out slightly below 0.1, so a
    // bare comparison with 0.1 would refuse it.
    for (const Case& c : bounds) {
        std::vector<RatingRow> rows = good;
        for (RatingRow& r : rows) {
            if (r.level == c.level && r.profile == c.profile) r = Row(c.level, c.profile, c.rate, c.diamonds);
        }
        EXPECT_TRUE(Failing(rows).empty()) << c.failing << ": " << Failing(rows).front();
    }
}

// Rated with fewer plays than the curve is designed at, a goal fails only where the interval
// rules the band out: 20 plays cannot tell 60 % from 70 %, but they can tell 35 % from 70 %.
TEST(Curve, FewerPlaysFailOnlyWhatTheirIntervalRulesOut) {
    std::vector<RatingRow> good;
    // Multiples of a twentieth, so 20 plays give whole wins: 17, 16, 15, 14 and 18. The table has
    // no rows for the straight or oracle profiles, so goals that rest on those are not tested
    // here.
    const double climb[] = {0.85, 0.8, 0.75, 0.7, 0.9};
    for (int n = 1; n <= 40; ++n) {
        std::string level = "Level" + std::to_string(n);
        good.push_back(Row(level, "novice", n <= 5 ? 0.95 : n <= 10 ? 0.8 : 0.3, 20, 20));
        good.push_back(Row(level, "casual", n <= 10 ? 1.0 : climb[(n - 11) % 5], 20, 20));
        good.push_back(Row(level, "expert", 0.95, 25, 20));
    }
    ASSERT_TRUE(Failing(good).empty()) << Failing(good).front();
    struct Case {
        std::string level, profile;
        double rate;
        std::string line;  // the start of the goal's line
    };
    // The band is compared with the interval and not with the rate. 12 of 20 wins give 39-78%,
    // which still reaches 70%, so the goal holds; 7 of 20 give 18-57%, which does not. In the same
    // way a novice's 80% reaches up to 92% and passes the 90% goal, while 75% stops at 89% and
    // fails.
    const Case cases[] = {
        {"Level22", "casual", 0.6, "CURVE casual wins 70-95% of every level from Level11 on: holds (lowest 60% (39-78%) on Level22"},
        {"Level22", "casual", 0.35, "CURVE casual wins 70-95% of every level from Level11 on: FAILS (lowest 35% (18-57%) on Level22"},
        {"Level3", "novice", 0.8, "CURVE novice wins at least 90% of Levels 1-5: holds (lowest 80% (58-92%) on Level3, off the band within its interval)"},
        {"Level3", "novice", 0.75, "CURVE novice wins at least 90% of Levels 1-5: FAILS (lowest 75% (53-89%) on Level3)"},
        {"Level14", "expert", 1.0, "CURVE expert wins 85-97% of the hardest tenth of the levels: holds"},
        {"Level14", "expert", 0.6, "CURVE expert wins 85-97% of the hardest tenth of the levels: FAILS (lowest 60% (39-78%) on Level14"},
        // No step of 10 points shows over 20 plays, but none is ruled out either.
        {"Level25", "casual", 0.7, "CURVE casual meets a relief level (10 points above the one before) at least every fifth level from Level12 on: holds"},
    };
    for (const Case& c : cases) {
        std::vector<RatingRow> rows = good;
        for (RatingRow& r : rows) {
            // Keeps the row's own median of diamonds, 20 or 25, so that only the win rate changes
            // and the goal on diamonds is left alone.
            if (r.level == c.level && r.profile == c.profile) r = Row(c.level, c.profile, c.rate, r.medianDiamonds, 20);
        }
        std::vector<CurveCheck> checks = CheckCurve(rows);
        // Finds the goal by its text up to the first colon, which comes before the verdict. The
        // same search therefore works whether the goal holds or fails, and a wrong verdict shows
        // in the comparison below instead of as a missing line.
        auto line = std::find_if(checks.begin(), checks.end(), [&](const CurveCheck& k) {
            return k.line.compare(0, c.line.find(':'), c.line, 0, c.line.find(':')) == 0;
        });
        // Checked before the iterator is read: the end of the list has no line.
        ASSERT_NE(line, checks.end()) << c.line;
        EXPECT_EQ(line->line.rfind(c.line, 0), 0u) << line->line;
    }
}

// A goal whose levels or profile were not rated is left out, not reported as holding. The novice
// goals cover Levels 1 to 10, so rating Level12 leaves only the one for driving straight.
TEST(Curve, OnlyTheGoalsTheRatedLevelsReach) {
    std::vector<CurveCheck> checks = CheckCurve({Row("Level12", "novice", 0.5), Row("Level12", "straight", 0)});
    // That one goal and the summary line.
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].line, "CURVE straight wins no level from Level2 on: holds (no wins)");
    // With the novice alone no goal is left, and the summary says so instead of claiming that all
    // hold.
    EXPECT_EQ(CheckCurve({Row("Level12", "novice", 0.5)}).back().line, "CURVE no goal applies to the profiles rated");
}

TEST(RatingReport, TableJsonAndPlotCarryEveryRow) {
    std::vector<RatingRow> rows{Row("Level1", "casual", 1.0, 20, 20), Row("Level1", "expert", 1.0, 20, 20),
                                Row("Level2", "casual", 0.8, 20, 20), Row("Level2", "expert", 0.95, 20, 20)};
    // Only this row gets a place of loss; the other three go through the writers with the value
    // empty.
    rows[2].lossZ = 57;
    std::ostringstream table;
    WriteRatingTable(table, rows);
    // 16 wins of 20 with their interval, rounded to whole percents. The JSON below carries the
    // same figures to three decimals: 0.584 and 0.919.
    EXPECT_NE(table.str().find("Level2       casual      80%    58-92%"), std::string::npos) << table.str();
    // The place of loss is the last column, so the number is followed directly by the line's end.
    EXPECT_NE(table.str().find(" 57\n"), std::string::npos) << table.str();
    std::ostringstream json;
    WriteRatingJson(json, rows, CheckCurve(rows), 20);
    EXPECT_NE(json.str().find("\"level\": \"Level2\", \"profile\": \"casual\", \"plays\": 20, \"wins\": 16, \"winRate\": 0.800, \"winLow\": 0.584, \"winHigh\": 0.919"),
              std::string::npos)
        << json.str();
    EXPECT_NE(json.str().find("\"lossZ\": 57"), std::string::npos);
    // A level named by a file name of any bytes still gives JSON a tool can read.
    std::ostringstream odd;
    // The literal is split after \xff because a hex escape takes in as many hex digits as follow,
    // and the e of "el" is one. The name holds a byte that is not valid UTF-8 as well as a quote,
    // a line break and a backslash, which JSON must escape.
    WriteRatingJson(odd, {Row("Lev\xff" "el\"\n\\", "casual", 1.0)}, {}, 20);
    // The parser throws on broken UTF-8 or a bare line break, so getting past this line already
    // shows that the text is valid JSON.
    nlohmann::json read = nlohmann::json::parse(odd.str());
    // The bad byte comes back as U+FFFD, the replacement character, three bytes long in UTF-8. The
    // escaped characters come back unchanged.
    EXPECT_EQ(read["rows"][0]["level"], "Lev\xef\xbf\xbd" "el\"\n\\");
    std::string svg = RatingPlot(rows);
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    EXPECT_EQ(std::count(svg.begin(), svg.end(), '\n') > 0, true);
    size_t lines = 0;
    // Each search starts one character past the last match, so it moves on and ends when no
    // polyline is left. Four rows for two levels and two profiles must give two lines, not four.
    for (size_t at = svg.find("<polyline"); at != std::string::npos; at = svg.find("<polyline", at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << "one line per profile";
}

// Sorting as plain text would put Level10 before Level2. Names without a level number come after
// the numbered ones, in alphabetical order.
TEST(RatingOrder, LevelsByTheirNumbers) {
    std::vector<std::string> names{"Level10", "Level2", "zigzag", "Level1", "alpha"};
    std::sort(names.begin(), names.end(), LevelNameLess);
    EXPECT_EQ(names, (std::vector<std::string>{"Level1", "Level2", "Level10", "alpha", "zigzag"}));
    // The shipped files come back already in this order, so the first must be Level1.
    std::vector<std::string> shipped = ShippedLevelFiles();
    ASSERT_FALSE(shipped.empty());
    EXPECT_NE(shipped.front().find("Level1.json"), std::string::npos);
}

// An unknown name gives a null pointer and no fallback policy, so a caller has to test the result
// before using it.
TEST(SteeringPolicies, EveryNameMakesOneAndUnknownNamesNone) {
    for (const std::string& name : SteeringPolicyNames()) EXPECT_NE(MakeSteeringPolicy(name, 1), nullptr) << name;
    EXPECT_EQ(MakeSteeringPolicy("wizard", 1), nullptr);
    // Steers() tells the profile that only drives straight on from those that move the car
    // sideways.
    EXPECT_FALSE(MakeSteeringPolicy("straight")->Steers());
    EXPECT_TRUE(MakeSteeringPolicy("novice")->Steers());
}

}  // namespace

namespace {

// Kerbs that leave a narrow lane at the road's edge, on alternate sides: the car has time to swerve
// from one lane to the next, so the level passes its checks, but only a practised player does it.
const char* kZigZagTooTight = R"({
  "trackLength": 110,
  "scenery": {"fog": false, "trees": 0},
  "roadParts": [{"x": 0, "z": 6, "count": 2, "step": 3}],
  "obstacles": [{"kind": "Porebrik", "x": -0.875, "z": 30, "width": 3.65}, {"kind": "Porebrik", "x": 0.875, "z": 44, "width": 3.65},
                {"kind": "Porebrik", "x": -0.875, "z": 58, "width": 3.65}, {"kind": "Porebrik", "x": 0.875, "z": 72, "width": 3.65},
                {"kind": "Porebrik", "x": -0.875, "z": 86, "width": 3.65}, {"kind": "Porebrik", "x": 0.875, "z": 100, "width": 3.65}]
})";

// There is nothing to hit, so a car that never steers reaches the finish.
const char* kOpenRoad = R"({"trackLength": 50, "scenery": {"fog": false, "trees": 0}, "roadParts": [{"z": 10, "count": 3}]})";

// A level that is refused is an error, but one that is merely too easy or too hard to win gets a
// warning. The kerbs of the zigzag level leave 0.95 to 2.7 free on one side and then the other,
// 1.75 units for a car 1.3 wide, which passes the check but is too much for a novice.
TEST(CheckLevels, WarnsOfLevelsWonWithoutSteeringOrNeverWonByANovice) {
    auto dir = std::filesystem::path(Scratch("check"));
    std::filesystem::create_directories(dir);
    // Closes the file before handing back its path, so the text has been written out by the time
    // CheckLevels opens it.
    auto write = [&](const std::string& name, const char* text) {
        std::string path = (dir / name).string();
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
        return path;
    };
    // The same text is written under two names, so the differing results below can only come from
    // the file name: Level1 is allowed to be won without steering.
    std::string open7 = write("Level7.json", kOpenRoad);
    std::string open1 = write("Level1.json", kOpenRoad);
    std::string tight = write("Tight.json", kZigZagTooTight);
    std::ostringstream out, err;
    // The result is 0 although two of the levels draw warnings: only a refused level changes it.
    ASSERT_EQ(CheckLevels({open7, open1, tight}, 2, 0, out, err), 0) << err.str();
    // Lines follow the order of the files given, and a warning comes after its own level's ok.
    EXPECT_EQ(out.str(), open7 + ": ok\n" + open7 + ": warning: driving straight without steering wins 2 of 2 plays\n" +
                             open1 + ": ok\n" + tight + ": ok\n" + tight + ": warning: a novice wins none of 2 plays\n")
        << "Level 1 may be won straight on; a level nobody gets through passes its checks and shows in play";

    std::string blocked = write("Blocked.json", R"({"trackLength": 60, "roadParts": [{"z": 10}],
        "obstacles": [{"kind": "Devider", "z": 30, "width": 3.7}]})");
    std::ostringstream out2, err2;
    // One refused level among three is enough for the result 2. Its line goes to the error stream,
    // with the file's path and then the problem as the check words it.
    EXPECT_EQ(CheckLevels({open1, blocked, tight}, 2, 0, out2, err2), 2);
    EXPECT_EQ(err2.str(), "convoy: --check-level: " + blocked + ": $.obstacles[0]: blocks the whole road near z = 30: no gap the car fits through\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
