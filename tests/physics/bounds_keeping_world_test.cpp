// The physics world's Bullet world skips the bounds refresh of static colliders that did not
// move, and to do so it writes the broadphase's own bookkeeping by hand. It promises the very
// broadphase that Bullet's full refresh gives: the same pairs in the same order, the same update
// counts, the same tree, the same stage lists but for the static colliders it keeps at rest out of
// them. A Bullet whose broadphase keeps its books differently fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics/bullet_world.h"

namespace {

// One Bullet world of the given kind, filled with the same scene: a ground, a grid of static
// posts, one static gate that is moved now and then, and balls thrown among them.
template <class World> struct Rig {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape groundShape{btVector3(40, 1, 40)};
    btBoxShape postShape{btVector3(0.5f, 2, 0.5f)};
    btSphereShape ballShape{0.4f};
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> balls;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    btCollisionObject* gate = nullptr;

    Rig() {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        int id = 0;
        AddStatic(groundShape, btVector3(0, -1, 0), id++);
        for (int x = -3; x <= 3; ++x) {
            for (int z = -3; z <= 3; ++z) AddStatic(postShape, btVector3(x * 3.0f, 2, z * 3.0f), id++);
        }
        gate = AddStatic(postShape, btVector3(0, 2, 12), id++);
        for (int i = 0; i < 12; ++i) {
            auto motion = std::make_unique<btDefaultMotionState>(
                btTransform(btQuaternion::getIdentity(), btVector3(-8.0f + i * 1.4f, 3.0f + (i % 3), -8.0f + (i % 5) * 3.0f)));
            btVector3 inertia;
            ballShape.calculateLocalInertia(1, inertia);
            auto ball = std::make_unique<btRigidBody>(1, motion.get(), &ballShape, inertia);
            ball->setLinearVelocity(btVector3(3.0f - (i % 4) * 2.0f, 0, 4.0f - (i % 3) * 3.0f));
            ball->setUserIndex(id++);
            world.addRigidBody(ball.get());
            motions.push_back(std::move(motion));
            balls.push_back(std::move(ball));
        }
    }
    btCollisionObject* AddStatic(btCollisionShape& shape, btVector3 at, int id) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(&shape);
        object->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        object->setUserIndex(id);
        world.addCollisionObject(object.get(), -1, -1);
        statics.push_back(std::move(object));
        return statics.back().get();
    }
    ~Rig() {
        for (auto& b : balls) world.removeRigidBody(b.get());
        for (auto& s : statics) world.removeCollisionObject(s.get());
    }

    void Step(int step) {
        // The physics world moves a static collider by hand and refreshes its bounds then.
        if (step % 25 == 0) {
            gate->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(step * 0.05f - 6.0f, 2, 6)));
            world.updateSingleAabb(gate);
        }
        // A post that stood for long is taken out and put back, another given a new shape, and
        // one moved without a refresh of its own: the next step's refresh finds it.
        if (step % 40 == 0) {
            btCollisionObject* post = statics[static_cast<size_t>(step / 40) % statics.size()].get();
            world.removeCollisionObject(post);
            world.addCollisionObject(post, -1, -1);
        }
        if (step % 60 == 30) {
            btCollisionObject* post = statics[static_cast<size_t>(step / 60) + 3].get();
            btCollisionShape* now = post->getCollisionShape() == &postShape ? static_cast<btCollisionShape*>(&ballShape) : &postShape;
            post->setCollisionShape(now);
        }
        if (step % 70 == 35) {
            btCollisionObject* post = statics[static_cast<size_t>(step / 70) + 10].get();
            btTransform moved = post->getWorldTransform();
            moved.getOrigin() += btVector3(0.7f, 0, 0);
            post->setWorldTransform(moved);
        }
        world.stepSimulation(1.0f / 50.0f, 0, 1.0f / 50.0f);
        // As the physics world does after writing dynamic bodies back.
        world.updateAabbs();
        world.computeOverlappingPairs();
    }
    std::vector<std::pair<int, int>> Pairs() {
        std::vector<std::pair<int, int>> pairs;
        btBroadphasePairArray& array = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < array.size(); ++i) {
            auto* a = static_cast<btCollisionObject*>(array[i].m_pProxy0->m_clientObject);
            auto* b = static_cast<btCollisionObject*>(array[i].m_pProxy1->m_clientObject);
            pairs.emplace_back(a->getUserIndex(), b->getUserIndex());
        }
        return pairs;
    }
    // The ids in each stage list, in list order, leaving out those `skip` names.
    std::vector<std::vector<int>> Lists(const std::vector<int>& skip) {
        std::vector<std::vector<int>> lists;
        for (int stage = 0; stage <= btDbvtBroadphase::STAGECOUNT; ++stage) {
            lists.emplace_back();
            const btDbvtProxy* previous = nullptr;
            for (const btDbvtProxy* p = broadphase.m_stageRoots[stage]; p; p = p->links[1]) {
                EXPECT_EQ(p->links[0], previous) << "the links of stage " << stage << " agree";
                previous = p;
                int id = static_cast<btCollisionObject*>(p->m_clientObject)->getUserIndex();
                if (std::find(skip.begin(), skip.end(), id) == skip.end()) lists.back().push_back(id);
            }
        }
        return lists;
    }
    std::vector<int> Stages() {
        std::vector<int> stages;
        for (auto& s : statics) stages.push_back(static_cast<btDbvtProxy*>(s->getBroadphaseHandle())->stage);
        for (auto& b : balls) stages.push_back(static_cast<btDbvtProxy*>(b->getBroadphaseHandle())->stage);
        return stages;
    }
};

TEST(BoundsKeepingWorld, GivesTheBroadphaseThatBulletsFullRefreshGives) {
    Rig<btDiscreteDynamicsWorld> bullet;
    Rig<BoundsKeepingWorld> keeping;
    size_t mostPairs = 0;
    for (int step = 1; step <= 300; ++step) {
        bullet.Step(step);
        keeping.Step(step);
        ASSERT_EQ(keeping.Pairs(), bullet.Pairs()) << "step " << step;
        ASSERT_EQ(keeping.Stages(), bullet.Stages()) << "step " << step;
        ASSERT_EQ(keeping.broadphase.m_stageCurrent, bullet.broadphase.m_stageCurrent) << "step " << step;
        // Static colliders at rest are out of the lists; every other proxy is where Bullet has it.
        std::vector<int> listed;
        for (const auto& list : keeping.Lists({})) listed.insert(listed.end(), list.begin(), list.end());
        std::vector<int> resting;
        for (auto& o : keeping.statics) {
            if (std::find(listed.begin(), listed.end(), o->getUserIndex()) == listed.end()) resting.push_back(o->getUserIndex());
        }
        ASSERT_EQ(keeping.Lists({}), bullet.Lists(resting)) << "step " << step;
        ASSERT_EQ(keeping.broadphase.m_updates_call, bullet.broadphase.m_updates_call) << "step " << step;
        ASSERT_EQ(keeping.broadphase.m_updates_done, bullet.broadphase.m_updates_done) << "step " << step;
        ASSERT_EQ(keeping.broadphase.m_sets[0].m_leaves, bullet.broadphase.m_sets[0].m_leaves) << "step " << step;
        ASSERT_EQ(keeping.broadphase.m_sets[1].m_leaves, bullet.broadphase.m_sets[1].m_leaves) << "step " << step;
        for (size_t i = 0; i < bullet.balls.size(); ++i) {
            ASSERT_EQ(keeping.balls[i]->getWorldTransform().getOrigin(), bullet.balls[i]->getWorldTransform().getOrigin())
                << "ball " << i << " at step " << step;
        }
        mostPairs = std::max(mostPairs, bullet.Pairs().size());
    }
    EXPECT_GT(mostPairs, 12u) << "the balls met the posts and the ground";
    // The shortcut was taken: every static collider's bounds were kept as worked out.
    for (auto& s : keeping.statics) EXPECT_EQ(s->getUserIndex3(), s->getUpdateRevisionInternal());
}

}  // namespace
