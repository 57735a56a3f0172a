/*
 * Defines the window and open error that WindowTest shares across suites, and builds its coloured
 * boxes, each with a newly made mesh.
 */
#include "window_fixture.h"

#include "platform/mesh_builder.h"

SdlBackend* WindowTest::window_ = nullptr;
std::string WindowTest::openError_;

SceneObject* WindowTest::AddBox(Scene& scene, Vec3 position, Vec3 size, Color color, bool unlit) {
    SceneObject* o = scene.CreateObject("Box");
    o->GetTransform().SetPosition(position);
    o->AddComponent<MeshHolder>(MeshBuilder::MakeBox(size));
    auto* renderer = o->AddComponent<MeshRenderer>(color);
    renderer->GetMaterial().unlit = unlit;
    return o;
}
