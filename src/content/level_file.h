// Level files: the data a level scene is built from (assets/levels/NAME.json), and the
// loader that checks every field and names the first bad one with its file and JSON path.
#pragma once

#include <string>
#include <vector>

// The first four are the kerbs and the bollard; the rest are the moving and long hazards, each
// with fields of its own.
enum class ObstacleKind { Cylinder, Trafaret, Porebrik, Devider, Slider, Pendulum, Gate, LaneSplit, Narrows };
const char* ObstacleKindName(ObstacleKind kind);
// A hazard of its own kind (TrackHazard), not a kerb or a bollard.
bool IsHazardKind(ObstacleKind kind);

struct LevelItemPlacement {
    float x = 0;
    float z = 0;
    int entry = 0;   // the file's list entry it comes from (a row makes several items)
};

struct LevelObstacle {
    ObstacleKind kind = ObstacleKind::Porebrik;
    float x = 0;
    float z = 0;
    float width = 0;          // across the road; 0 means the kind's own width
    bool sideMover = false;   // swings across the road
    bool move = true;
    bool moveLeft = true;
    int entry = 0;            // its place in the file's list
    // The hazards' own fields. Slider: x is the middle of its travel, width the block's.
    // Pendulum: x is the pivot. Gate: side -1 or +1 is the edge it is hinged at, width the arm's
    // reach into the road. LaneSplit: a wall at x from z to z + length. Narrows: the road
    // closes to `gap` about x between z and z + length.
    float travel = 0;         // Slider, Pendulum: how far either way of x it goes
    float period = 0;         // Slider, Pendulum, Gate: seconds for one cycle
    float phase = 0;          // where in its cycle it starts, 0 to 1
    float open = 0.5f;        // Gate: share of the cycle it stands open
    float side = -1;          // Gate
    float length = 0;         // LaneSplit, Narrows
    float gap = 0;            // Narrows
};

enum class SceneryTheme { Meadow, Desert, Snow, Dusk };
const char* SceneryThemeName(SceneryTheme theme);

struct LevelScenery {
    SceneryTheme theme = SceneryTheme::Meadow;
    bool fog = true;
    int trees = 24;   // per side of the road
};

// One level as its file describes it (the level chooser's LevelData is something else).
struct LevelDescription {
    std::string name;           // the scene name: the file name without ".json"
    float trackLength = 100;    // the road runs from z = 0 to here
    float finishZ = 100;
    bool tutorialHand = false;
    std::vector<LevelItemPlacement> roadParts;
    std::vector<LevelItemPlacement> diamonds;
    std::vector<LevelObstacle> obstacles;
    LevelScenery scenery;
};

// Road half-width the car may use; items outside it could never be reached.
constexpr float kLevelRoadHalfWidth = 1.85f;
// Half the width of the road as drawn: the car's sides reach 2.5 at the borders.
constexpr float kLevelRoadEdge = 2.7f;
// Far more than any level needs; each item is a scene object, so a file of endless rows would
// otherwise build without end.
constexpr size_t kLevelMaxItems = 1000;        // road parts, and diamonds, each
constexpr size_t kLevelMaxObstacles = 500;

// Parses a level from text. On failure returns false with `error` as one line:
// "SOURCE: $.obstacles[2].kind: expected one of …".
bool ParseLevelText(const std::string& text, const std::string& source, LevelDescription& out, std::string& error);
// Reads and parses a file; the level's name is the file name without its extension.
bool LoadLevelFile(const std::string& path, LevelDescription& out, std::string& error);
