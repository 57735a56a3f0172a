#include "content/level_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "assembly/CarCompositor.h"
#include "car/CameraController.h"
#include "car/ResolutionFix.h"
#include "car/UserInputHandler.h"
#include "content/car_templates.h"
#include "content/hazard_scene.h"
#include "content/level_file.h"
#include "content/new_thing_card.h"
#include "content/obstacle_looks.h"
#include "content/theme_scenery.h"
#include "content/track_templates.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/mesh_builder.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/rendering.h"
#include "platform/scenes.h"
#include "toolkit/REnum.h"
#include "toolkit/Utils.h"
#include "track/ObstacleSideMover.h"

namespace {

struct Theme {
    Color grass, grassDark, road, kerbA, kerbB, leaves, trunk, skyTop, skyHorizon, fog;
    HazardLook hazards;
};

Theme ThemeOf(SceneryTheme theme) {
    switch (theme) {
        case SceneryTheme::Desert:
            return {Color::Hex(0xf6c177), Color::Hex(0xe9a96a), Color::Hex(0x6d6875), Color::Hex(0xe84118),
                    Color::White(), Color::Hex(0x6ab04c), Color::Hex(0x8d6e63), Color::Hex(0x74b9ff),
                    Color::Hex(0xffeaa7), Color::Hex(0xffe3b3),
                    {Color::Hex(0x8d6e63), Color::Hex(0xe17055), Color::White(), Color::Hex(0xd7b98e)}};
        case SceneryTheme::Snow:
            // Snow is mid grey in its mesh: the sun and the bluish sky light bring it up to white on
            // the facets that face them and leave the others in blue shade.
            return {Color::Hex(0xa9aeb6), Color::Hex(0x9ba2ad), Color::Hex(0x5d6d7e), Color::Hex(0x0984e3),
                    Color::White(), Color::Hex(0x2e7d5b), Color::Hex(0x6d4c41), Color::Hex(0x81a4d8),
                    Color::Hex(0xeaf2fb), Color::Hex(0xe3ecf7),
                    {Color::Hex(0x34495e), Color::Hex(0x0984e3), Color::White(), Color::Hex(0xb2bec3)}};
        case SceneryTheme::Dusk:
            return {Color::Hex(0x7bc67b), Color::Hex(0x5fae6a), Color::Hex(0x4b4e6d), Color::Hex(0xfd79a8),
                    Color::White(), Color::Hex(0x38a169), Color::Hex(0x7b5e57), Color::Hex(0x6c5ce7),
                    Color::Hex(0xffb38a), Color::Hex(0xf8b99a),
                    {Color::Hex(0x4b4e6d), Color::Hex(0xfd79a8), Color::White(), Color::Hex(0xa29bfe)}};
        case SceneryTheme::Meadow:
        default:
            return {Color::Hex(0x8ee06e), Color::Hex(0x74cc5c), Color::Hex(0x57606f), Color::Hex(0xe84118),
                    Color::White(), Color::Hex(0x2ecc71), Color::Hex(0x8d6e63), Color::Hex(0x54a0ff),
                    Color::Hex(0xdff3ff), Color::Hex(0xd6ecff),
                    {Color::Hex(0x636e72), Color::Hex(0xffc312), Color::White(), Color::Hex(0xdfe6e9)}};
    }
}

constexpr float kRoadHalf = kLevelRoadEdge;

// A fixed scramble of a grid point: the ground's unevenness is the same on every run and never
// touches the game's random numbers.
float Scramble(int i, int j, int salt) {
    // Unsigned on purpose: the products wrap round where signed ones would overflow, and a
    // negative salt, such as side -1, converts to a large but fixed value.
    uint32_t h = static_cast<uint32_t>(i) * 73856093u ^ static_cast<uint32_t>(j) * 19349663u ^
                 static_cast<uint32_t>(salt) * 83492791u;
    // The shifts fold high bits down into the low 16, since those are all that the result keeps.
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // 0 to 65535 maps onto 0 to 1, both ends included.
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

// A factor above 1 brightens and nothing is clamped here; alpha is left as it was.
Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// The ground either side of the road: a field of low facets that rises gently away from the
// shoulder, in bands across the track, so the sun lights each facet a little differently and the
// ground never reads as one flat colour (nor merges with a white banner on snow).
void BuildGround(Transform& root, float start, float end, const Theme& theme) {
    constexpr float kCellX = 2.0f, kCellZ = 2.5f, kBand = 10.0f;
    constexpr int kColumns = 7;
    const std::string key = MeshBuilder::Key(MeshBuilder::Key("Scenery/Ground", {start, end}), {theme.grass, theme.grassDark});
    ScenePiece("Ground", root, Vec3(0), key, [start, end, grass = theme.grass, grassDark = theme.grassDark] {
        const float inner = kRoadHalf + 0.35f;
        const int rows = static_cast<int>(std::ceil((end - start) / kCellZ));
        MeshBuilder ground;
        for (int side = -1; side <= 1; side += 2) {
            auto point = [&](int column, int row) {
                float x = inner + kCellX * static_cast<float>(column);
                float z = start + kCellZ * static_cast<float>(row);
                // Flush with the shoulder at the road, up to a little over half a unit far out.
                float rise = column == 0 ? 0.0f : 0.08f * static_cast<float>(column) + 0.3f * Scramble(column, row, side);
                return Vec3(side * x, -0.02f + rise, z);
            };
            for (int row = 0; row < rows; ++row) {
                float z = start + kCellZ * (static_cast<float>(row) + 0.5f);
                Color band = static_cast<int>(std::floor((z - start) / kBand)) % 2 ? grass : grassDark;
                for (int column = 0; column < kColumns; ++column) {
                    Vec3 a = point(column, row), b = point(column + 1, row);
                    Vec3 c = point(column + 1, row + 1), d = point(column, row + 1);
                    Color first = Shade(band, 0.96f + 0.08f * Scramble(column, row, 7 + side));
                    Color second = Shade(band, 0.96f + 0.08f * Scramble(column, row, 11 + side));
                    // Both triangles face up whichever side of the road they lie on.
                    if (side > 0) {
                        ground.Triangle(a, d, c, first).Triangle(a, c, b, second);
                    } else {
                        ground.Triangle(a, c, d, first).Triangle(a, b, c, second);
                    }
                }
                // A skirt down from the far edge, so the field has no open side against the sky.
                Vec3 top0 = point(kColumns, row), top1 = point(kColumns, row + 1);
                Vec3 low0(top0.x, -1.0f, top0.z), low1(top1.x, -1.0f, top1.z);
                Color skirt = Shade(band, 0.85f);
                if (side > 0) {
                    ground.Triangle(top0, top1, low1, skirt).Triangle(top0, low1, low0, skirt);
                } else {
                    ground.Triangle(top0, low1, top1, skirt).Triangle(top0, low0, low1, skirt);
                }
            }
        }
        return ground;
    });
}

void BuildRoad(Transform& root, const LevelDescription& level, const Theme& theme) {
    float start = -30, end = level.finishZ + 30;
    float length = end - start;
    float mid = (start + end) * 0.5f;
    const std::string key = MeshBuilder::Key(MeshBuilder::Key("Scenery/Road", {start, end}), {theme.road});
    SceneObject* roadObject = ScenePiece("Road", root, Vec3(0), key, [start, end, length, mid, colour = theme.road] {
        MeshBuilder road;
        road.Box(Vec3(kRoadHalf * 2, 0.1f, length), colour, Placement(Vec3(0, -0.05f, mid)));
        for (float z = start; z < end; z += 4.0f) {
            road.Box(Vec3(0.12f, 0.012f, 1.8f), Color::Hex(0xf5f6fa), Placement(Vec3(-0.9f, 0.005f, z)));
            road.Box(Vec3(0.12f, 0.012f, 1.8f), Color::Hex(0xf5f6fa), Placement(Vec3(0.9f, 0.005f, z)));
        }
        return road;
    });
    // Loose parts and thrown passengers land on it.
    roadObject->AddComponent<BoxCollider>(Vec3(kRoadHalf * 2 + 0.7f, 0.1f, length), Vec3(0, -0.05f, mid));

    BuildGround(root, start, end, theme);
    BuildRoadEdges(root, level.scenery.theme, start, end, kRoadHalf, {theme.kerbA, theme.kerbB, theme.grassDark});
}

// The trees stand where the game's random numbers put them: drawn on every load, even when
// nothing draws them, so the draws after them do not move. A load's trees are its own, so their
// mesh is not kept.
void BuildTrees(Transform& root, const LevelDescription& level, const Theme& theme) {
    struct Tree {
        int side, i;
        float x, z, h;
    };
    std::vector<Tree> planted;
    int perSide = level.scenery.trees;
    float span = level.finishZ + 40;
    for (int side = -1; side <= 1; side += 2) {
        for (int i = 0; i < perSide; ++i) {
            float z = -20 + span * (static_cast<float>(i) + Random::Range(0.0f, 0.8f)) / static_cast<float>(std::max(1, perSide));
            float x = side * (kRoadHalf + 2.0f + Random::Range(0.0f, 6.0f));
            float h = Random::Range(1.6f, 2.8f);
            planted.push_back({side, i, x, z, h});
        }
    }
    ScenePiece("Trees", root, Vec3(0), "", [&planted, &level, &theme] {
        MeshBuilder trees;
        for (const auto& [side, i, x, z, h] : planted) {
            if (level.scenery.theme == SceneryTheme::Desert && i % 2 == 0) {
                // Cacti in the desert.
                trees.Capsule(0.25f, h, theme.leaves, Placement(Vec3(x, h * 0.5f, z)));
                trees.Capsule(0.14f, h * 0.45f, theme.leaves, Placement(Vec3(x + 0.35f, h * 0.55f, z)));
                continue;
            }
            if (level.scenery.theme == SceneryTheme::Desert) {
                // Palms between the cacti, leaning off the road, where a meadow's round trees would stand.
                const float lean = side * 7.0f;
                for (int k = 0; k < 3; ++k) {
                    float y = h * (0.25f + 0.5f * static_cast<float>(k));
                    trees.Cylinder(0.13f - 0.025f * static_cast<float>(k), h * 0.52f, theme.trunk,
                                   Placement(Vec3(x + side * 0.09f * static_cast<float>(k * k), y, z), Vec3(0, 0, -lean * static_cast<float>(k))), 6);
                }
                const Vec3 top(x + side * 0.4f, h * 1.45f, z);
                for (int k = 0; k < 5; ++k) {
                    Vec3 turn(0, 72.0f * static_cast<float>(k) + 20.0f, -28.0f);
                    trees.Box(Vec3(1.2f, 0.05f, 0.32f), theme.leaves, Placement(top + math::Euler(turn) * Vec3(0.55f, 0, 0), turn));
                }
                continue;
            }
            trees.Cylinder(0.14f, h * 0.4f, theme.trunk, Placement(Vec3(x, h * 0.2f, z)), 8);
            if (level.scenery.theme == SceneryTheme::Snow || i % 3 == 1) {
                for (int k = 0; k < 3; ++k) {
                    float y = h * (0.35f + 0.22f * static_cast<float>(k));
                    float r = 0.9f - 0.22f * static_cast<float>(k);
                    trees.Sphere(r, theme.leaves, Placement(Vec3(x, y + 0.2f, z), Vec3(0), Vec3(1, 0.7f, 1)), 7, 4);
                }
            } else {
                trees.Sphere(h * 0.38f, theme.leaves, Placement(Vec3(x, h * 0.65f, z)), 8, 6);
            }
        }
        return trees;
    });
}

// Banks of the theme's own haze, unlit as haze is: white lit ones stood out as blocks of snow, with
// grey shaded sides, against sand or grass.
void BuildFog(Transform& root, const LevelDescription& level, const Theme& theme) {
    if (!level.scenery.fog) return;
    Template block = Templates::Find(track_templates::kFogBlock);
    for (float z = 0; z < level.finishZ + 30; z += 16.0f) {
        for (int side = -1; side <= 1; side += 2) {
            for (int k = 0; k < 2; ++k) {
                Vec3 at(side * (kRoadHalf + 11.0f + 4.0f * static_cast<float>(k)), -1.5f, z + 4.5f * static_cast<float>(k));
                if (SceneObject* fog = Instantiate(block, at, Quat(1, 0, 0, 0), &root)) {
                    fog->GetTransform().SetLocalScale(Vec3(6, 3, 6));
                    if (auto* look = fog->GetComponent<MeshRenderer>()) {
                        look->SetColor(theme.fog);
                        look->GetMaterial().unlit = true;
                    }
                }
            }
        }
    }
}

SceneObject* Place(const char* path, Transform& root, Vec3 at, Quat rotation = Quat(1, 0, 0, 0)) {
    return Instantiate(Templates::Find(path), at, rotation, &root);
}

const char* ObstaclePath(ObstacleKind kind) {
    switch (kind) {
        case ObstacleKind::Cylinder: return track_templates::kCylinder;
        case ObstacleKind::Trafaret: return track_templates::kTrafaret;
        case ObstacleKind::Devider: return track_templates::kDevider;
        case ObstacleKind::Porebrik:
        default: return track_templates::kPorebrik;
    }
}

// Zero means the kind has no width to stretch, and BuildTrack then leaves its scale alone.
float KindWidth(ObstacleKind kind) {
    switch (kind) {
        case ObstacleKind::Trafaret: return track_templates::kTrafaretWidth;
        case ObstacleKind::Devider: return track_templates::kDeviderWidth;
        case ObstacleKind::Porebrik: return track_templates::kPorebrikWidth;
        case ObstacleKind::Cylinder:
        default: return 0;
    }
}

void BuildTrack(Transform& root, const LevelDescription& level, const Theme& theme) {
    for (const auto& p : level.roadParts) Place(track_templates::kRoadPart, root, Vec3(p.x, 0, p.z));
    for (const auto& d : level.diamonds) Place(track_templates::kDiamond, root, Vec3(d.x, 0, d.z));
    for (const auto& o : level.obstacles) {
        if (IsHazardKind(o.kind)) {
            BuildHazard(root, o, theme.hazards, level.scenery.theme);
            continue;
        }
        SceneObject* obstacle = Place(ObstaclePath(o.kind), root, Vec3(o.x, 0, o.z));
        if (!obstacle) continue;
        DressObstacle(*obstacle, o.kind, level.scenery.theme);
        float base = KindWidth(o.kind);
        if (o.width > 0 && base > 0) {
            Vec3 s = obstacle->GetTransform().LocalScale();
            obstacle->GetTransform().SetLocalScale(Vec3(s.x * o.width / base, s.y, s.z));
        }
        if (o.sideMover) {
            auto* mover = obstacle->AddComponent<ObstacleSideMover>();
            mover->_move = o.move;
            mover->_moveLEFT = o.moveLeft;
        }
    }
    Place(track_templates::kFinish, root, Vec3(0, 0, level.finishZ));
}

// Where the camera starts, behind and above the main car, and how far down it looks: the rig
// measures its offsets from this and pulls back a unit and up a unit for each trailing car.
struct CameraPlacement {
    float back, up, pitch;
};

// A tall screen has a narrow view, so the camera looks from far behind and low: the road runs
// on to the horizon above the car, and the main car with three trailing cars stays clear of
// the banner. A wide screen sees the road side to side and comes closer; shapes between blend.
CameraPlacement StartPlacement() {
    const CameraPlacement tall{18.5f, 4.5f, 14.5f};
    const CameraPlacement wide{10.0f, 6.0f, 31.0f};
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    // Height over width of 0.75 or less gives the wide placement, 1.33 or more the tall one. A
    // square screen gives 0.25 / 0.58, about 0.43, so the camera starts about 13.7 back. A width
    // of zero counts as tall, which avoids dividing by it.
    const float t = w > 0.0f ? math::Clamp01((h / w - 0.75f) / (1.33f - 0.75f)) : 1.0f;
    return {math::LerpUnclamped(wide.back, tall.back, t), math::LerpUnclamped(wide.up, tall.up, t),
            math::LerpUnclamped(wide.pitch, tall.pitch, t)};
}

void BuildCamera(Transform& root, SceneObject& car, const LevelDescription& level, const Theme& theme) {
    const CameraPlacement start = StartPlacement();
    SceneObject* rig = SceneObject::Create("CameraRig", &root);
    rig->GetTransform().SetPosition(car.GetTransform().Position() + Vec3(0, start.up, -start.back));
    SceneObject* cameraObject = SceneObject::Create("Main Camera", &rig->GetTransform());
    cameraObject->SetTag("MainCamera");
    // The pitch sits on the camera and not on the rig, so the rig's own axes stay level.
    cameraObject->GetTransform().SetLocalEulerAngles(Vec3(start.pitch, 0, 0));
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->skyTop = theme.skyTop;
    camera->skyHorizon = theme.skyHorizon;
    camera->SetClipPlanes(0.3f, 220.0f);
    cameraObject->AddComponent<ResolutionFix>();
    SceneObject* endSpot = SceneObject::Create("EndCameraSpot", &root);
    endSpot->GetTransform().SetPosition(Vec3(0, 5, level.finishZ + 1));
    auto* controller = rig->AddComponent<CameraController>();
    controller->_playerTransfotm = &car.GetTransform();
    controller->_endCameraTransform = &endSpot->GetTransform();
    // The link runs both ways: the controller follows the car's transform, and the compositor,
    // where the car has one, gets the controller.
    if (auto* compositor = car.GetComponent<CarCompositor>()) compositor->_cameraController = controller;
}

void BuildLight(Transform& root, const Theme& theme, const LevelDescription& level) {
    SceneObject* sun = SceneObject::Create("Sun", &root);
    sun->GetTransform().SetEulerAngles(Vec3(50, 30, 0));
    auto* light = sun->AddComponent<DirectionalLight>();
    if (level.scenery.theme == SceneryTheme::Dusk) light->color = Color::Hex(0xffd3b0);
    RenderSettings::SetFogEnabled(true);
    RenderSettings::SetFogColor(theme.fog);
    // The range ends at 140, well inside the camera's far plane at 220, so the road fades out
    // before the plane can cut it.
    RenderSettings::SetFogRange(45, 140);
}

// A level file is read once a run while it stays as it was: the rating builds a fresh engine,
// and registers the levels again, for each of its hundreds of plays.
std::shared_ptr<const LevelDescription> ReadLevelOnce(const std::string& path, std::string& error) {
    // Size and write time together stand for the file's content. The level is shared and const
    // because the cache and the registered scenes hold the same object.
    struct Read {
        std::uintmax_t size;
        std::filesystem::file_time_type written;
        std::shared_ptr<const LevelDescription> level;
    };
    static std::map<std::string, Read> read;
    std::error_code sizeError, timeError;
    // The stamp is taken before the file is loaded. Should the file change in between, the stored
    // stamp is the older one and the next call reads the file again. The error-code forms do not
    // throw for a missing file; LoadLevelFile then supplies the message.
    std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    auto written = std::filesystem::last_write_time(path, timeError);
    auto it = read.find(path);
    if (!sizeError && !timeError && it != read.end() && it->second.size == size && it->second.written == written) {
        return it->second.level;
    }
    auto level = std::make_shared<LevelDescription>();
    if (!LoadLevelFile(path, *level, error)) {
        // A file that has turned bad loses its old entry, so a level from before the change is not
        // kept for it.
        read.erase(path);
        return nullptr;
    }
    // Without a full stamp a later change could not be noticed, so the level is returned but not
    // remembered.
    if (!sizeError && !timeError) read[path] = {size, written, level};
    return level;
}

}  // namespace

void BuildLevelScene(Scene& scene, const LevelDescription& level) {
    Theme theme = ThemeOf(level.scenery.theme);
    SceneObject* rootObject = scene.CreateObject("Level");
    Transform& root = rootObject->GetTransform();
    BuildLight(root, theme, level);
    BuildRoad(root, level, theme);
    BuildTrees(root, level, theme);
    BuildFog(root, level, theme);
    BuildSetPiece(root, level.scenery.theme, level, kRoadHalf);
    SceneObject* collector = SceneObject::Create("VFXcollector", &root);
    collector->SetTag(REnum::Name(Utils::Tags::VFXcollector));
    BuildTrack(root, level, theme);
    SceneObject* car = Place(car_templates::kMainCar, root, Vec3(0, 0, 0), math::Euler(0, 180, 0));
    car->SetName("MainCar");
    BuildCamera(root, *car, level, theme);
    rootObject->AddComponent<UserInputHandler>();
    if (level.tutorialHand) Place(track_templates::kTutorialHand, root, Vec3(0));
    ShowNewThingCard(root, level);
}

std::string DefaultLevelsFolder() { return AssetFolder::File("levels"); }

namespace {
// The files registered to be read when needed, in name order, those already read (by their turn
// or by a build), and the faults found and not yet told.
struct WaitingLevels {
    std::vector<std::string> paths;
    std::size_t next = 0;
    std::set<std::string> read;
    std::vector<std::string> errors;
};

WaitingLevels& Waiting() {
    static WaitingLevels waiting;
    return waiting;
}

std::shared_ptr<const LevelDescription> ReadWaitingLevel(const std::string& path) {
    std::string error;
    std::shared_ptr<const LevelDescription> level = ReadLevelOnce(path, error);
    Waiting().read.insert(path);
    if (!level) Waiting().errors.push_back(error);
    return level;
}

void RegisterToReadWhenNeeded(const std::string& path) {
    const std::string name = std::filesystem::path(path).stem().string();
    Scenes::Register(name, [path](Scene& scene) {
        if (std::shared_ptr<const LevelDescription> level = ReadWaitingLevel(path)) BuildLevelScene(scene, *level);
    });
    std::vector<std::string>& paths = Waiting().paths;
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
}
}  // namespace

bool ReadWaitingLevelFiles(std::size_t count, std::vector<std::string>& errors) {
    WaitingLevels& waiting = Waiting();
    for (; count > 0 && waiting.next < waiting.paths.size(); ++waiting.next) {
        const std::string& path = waiting.paths[waiting.next];
        if (waiting.read.count(path)) continue;
        ReadWaitingLevel(path);
        --count;
    }
    errors.insert(errors.end(), waiting.errors.begin(), waiting.errors.end());
    waiting.errors.clear();
    return waiting.next < waiting.paths.size();
}

std::vector<std::string> RegisterLevelScenes(const std::string& levelsFolder, LevelReading reading) {
    std::vector<std::string> errors;
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(levelsFolder, ec)) {
        if (entry.path().extension() == ".json") paths.push_back(entry.path().string());
    }
    if (ec) {
        errors.push_back(levelsFolder + ": cannot be read");
        return errors;
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        if (reading == LevelReading::WhenNeeded) {
            RegisterToReadWhenNeeded(path);
            continue;
        }
        std::string name, error;
        if (!RegisterLevelFile(path, name, error)) errors.push_back(error);
    }
    return errors;
}

bool RegisterLevelFile(const std::string& path, std::string& name, std::string& error) {
    std::shared_ptr<const LevelDescription> level = ReadLevelOnce(path, error);
    if (!level) return false;
    name = level->name;
    Scenes::Register(level->name, [level](Scene& scene) { BuildLevelScene(scene, *level); });
    return true;
}
