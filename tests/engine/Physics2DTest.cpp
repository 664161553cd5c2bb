// Box colliders and the ray cast: nearest first, a start inside is a hit at distance 0, a zero
// direction is a point test, and switched-off colliders and inactive objects are never hit.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "engine/SpriteRenderer.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

struct ExpectedHit {
    std::string name;
    float distance;
};

struct RayCase {
    const char* name;
    Vec2 origin;
    Vec2 direction;
    float distance;
    std::vector<ExpectedHit> hits;
};

// Along the x axis: "Near" covers x 1.5..2.5 and "Far" 4..6; a switched-off collider and two
// inactive ones lie between them. "Above" covers y 2.5..3.5 over "Near"; "Scaled" covers
// x 0..2, y -4..-2 (a unit box, offset and scaled by its object).
class RayCast : public ::testing::TestWithParam<RayCase> {
protected:
    void SetUp() override {
        Box("Near", {2, 0}, {1, 1});
        Box("Far", {5, 0}, {2, 2});
        Box("Above", {2, 3}, {1, 1});
        Box("Off", {3, 0}, {0.5f, 0.5f})->SetEnabled(false);
        Box("Inactive", {3.5f, 0}, {0.5f, 0.5f})->Object().SetActive(false);
        SceneObject* off = e.CreateObject("InactiveParent");
        off->SetActive(false);
        Box("UnderInactive", {3.2f, 0}, {0.5f, 0.5f}, off);
        BoxCollider2D* scaled = Box("Scaled", {0, -3}, {1, 1});
        scaled->SetOffset({0.5f, 0});
        scaled->Object().SetLocalScale({2, 2, 1});
        e.Destroy(&Box("Leaving", {3.7f, 0}, {0.2f, 0.2f})->Object());
    }

    BoxCollider2D* Box(const std::string& name, Vec2 at, Vec2 size, SceneObject* parent = nullptr) {
        SceneObject* o = e.CreateObject(name, parent);
        o->SetPosition(Vec3(at, 0));
        auto* c = o->AddComponent<BoxCollider2D>();
        c->SetSize(size);
        return c;
    }

    TestWorld world;
    Engine& e = world.engine;
};

TEST_P(RayCast, HitsTheRightCollidersNearestFirst) {
    const RayCase& c = GetParam();
    std::vector<RaycastHit> hits = e.Physics().RayCastAll(c.origin, c.direction, c.distance);
    ASSERT_EQ(hits.size(), c.hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].object->Name(), c.hits[i].name) << i;
        EXPECT_EQ(hits[i].collider->Object().Name(), c.hits[i].name);
        EXPECT_NEAR(hits[i].distance, c.hits[i].distance, 1e-4f) << c.hits[i].name;
        Vec2 dir = glm::length(c.direction) > 0 ? glm::normalize(c.direction) : Vec2(0, 0);
        Vec2 point = c.origin + dir * c.hits[i].distance;
        EXPECT_NEAR(hits[i].point.x, point.x, 1e-4f);
        EXPECT_NEAR(hits[i].point.y, point.y, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Physics2D, RayCast,
    ::testing::Values(
        RayCase{"AlongTheAxis", {0, 0}, {1, 0}, 10, {{"Near", 1.5f}, {"Far", 4}}},
        RayCase{"LongDirectionIsNormalised", {0, 0}, {3, 0}, 10, {{"Near", 1.5f}, {"Far", 4}}},
        RayCase{"SegmentEndsBeforeFar", {0, 0}, {1, 0}, 3.5f, {{"Near", 1.5f}}},
        RayCase{"BackwardsFromTheFarSide", {8, 0}, {-1, 0}, 10, {{"Far", 2}, {"Near", 5.5f}}},
        RayCase{"StartInside", {2, 0}, {1, 0}, 10, {{"Near", 0}, {"Far", 2}}},
        RayCase{"PointTestInside", {2.2f, 0.1f}, {0, 0}, 10, {{"Near", 0}}},
        RayCase{"PointTestWithZeroLength", {2, 3}, {1, 0}, 0, {{"Above", 0}}},
        RayCase{"PointTestOutside", {0, 0}, {0, 0}, 10, {}},
        RayCase{"PointingAway", {0, 0}, {-1, 0}, 10, {}},
        RayCase{
            "Upwards", {1.75f, -10}, {0, 1}, 20, {{"Scaled", 6}, {"Near", 9.5f}, {"Above", 12.5f}}},
        RayCase{"Diagonal", {0, 1.5f}, {1, -1}, 5, {{"Near", 1.5f * std::sqrt(2.0f)}}},
        RayCase{"ThroughTheSwitchedOffOnes", {3.1f, -1}, {0, 1}, 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Physics2D, CollidersFollowTheirObjectsAndLeaveWithThem) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* parent = e.CreateObject("Parent");
    SceneObject* o = e.CreateObject("Box", parent);
    e.CreateObject("Box2")->AddComponent<BoxCollider2D>();
    auto* box = o->AddComponent<BoxCollider2D>();
    const size_t registered = e.Physics().ColliderCount();
    parent->SetPosition({10, 0, 0});
    EXPECT_TRUE(box->Contains({10.4f, 0.4f}));
    EXPECT_FALSE(box->Contains({0, 0}));
    EXPECT_EQ(e.Physics().PointerRay({10.2f, 0.2f}).object, o);
    EXPECT_EQ(e.Physics().PointerRay({20, 20}).object, nullptr);

    e.Destroy(parent);
    EXPECT_EQ(e.Physics().PointerRay({10.2f, 0.2f}).object, nullptr) << "marked: gone at once";
    world.Frame();
    EXPECT_EQ(e.Physics().ColliderCount(), registered - 1);
    ASSERT_EQ(e.Physics().RayCastAll({0, 0}, {0, 0}, 0).size(), 1u);
}

TEST(Physics2D, PointerRayRunsFromThePointAlongItsOwnPositionVector) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* o = e.CreateObject("Outward");
    o->SetPosition({3.3f, 0, 0});
    o->AddComponent<BoxCollider2D>()->SetSize({0.2f, 0.2f});
    // From (3, 0) outwards 0.5 units reaches the box at 3.2; from (-3, 0) it points away.
    RaycastHit hit = e.Physics().PointerRay({3, 0});
    EXPECT_EQ(hit.object, o);
    EXPECT_NEAR(hit.distance, 0.2f, 1e-4f);
    EXPECT_EQ(e.Physics().PointerRay({2.5f, 0}).object, nullptr) << "0.5 units is not enough";
}

// Several colliders under the finger: the one the player sees on top takes the press (higher
// sprite sorting, then the newer object), so a bubble that lands on a vehicle is tappable.
TEST(Physics2D, OverlappingCollidersAtTheSameDistanceGoToWhatIsDrawnOnTop) {
    TestWorld world;
    Engine& e = world.engine;
    auto box = [&](const std::string& name, int order) {
        SceneObject* o = e.CreateObject(name);
        o->AddComponent<BoxCollider2D>()->SetSize({2, 2});
        if (order >= 0) o->AddComponent<SpriteRenderer>()->order = order;
        return o;
    };
    box("OldVehicle", 0);
    SceneObject* bubble = box("Bubble", 1);
    box("NewVehicle", 0);
    std::vector<RaycastHit> hits = e.Physics().RayCastAll({0.1f, 0.1f}, {0.1f, 0.1f}, 0.5f);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].object, bubble) << "higher order first, though older";
    EXPECT_EQ(hits[1].object->Name(), "NewVehicle") << "same order: the newer one is on top";
    EXPECT_EQ(hits[2].object->Name(), "OldVehicle");
    EXPECT_EQ(e.Physics().PointerRay({0.1f, 0.1f}).object, bubble);
}

// Every board object asks for the same pointer ray in a release frame, while other hooks move,
// switch, lift and destroy things in between; the kept ray must answer exactly as a fresh
// cast would after every one of those changes.
TEST(Physics2D, TheKeptPointerRayAnswersAsAFreshCastAfterEveryChange) {
    TestWorld world;
    Engine& e = world.engine;
    std::mt19937 random(20261223);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::vector<SceneObject*> groups;  // parents that move, switch and take children
    for (int g = 0; g < 4; ++g) {
        groups.push_back(e.CreateObject("Group" + std::to_string(g)));
        groups.back()->SetPosition({uniform(-1, 1), uniform(-1, 1), 0});
    }
    std::vector<ObjectRef> boxes;
    auto addBox = [&] {
        SceneObject* o = e.CreateObject("Box", pick(3) == 0 ? nullptr : groups[pick(4)]);
        o->SetPosition({uniform(-2, 2), uniform(-2, 2), 0});
        o->AddComponent<BoxCollider2D>()->SetSize({uniform(0.3f, 2), uniform(0.3f, 2)});
        o->AddComponent<SpriteRenderer>()->order = int(pick(3));
        boxes.push_back(o->Ref());
    };
    for (int i = 0; i < 24; ++i) addBox();
    Vec2 point(0.2f, -0.1f);
    // Copies moved under another object as they are made (as effects are), finished ones
    // set back and used again: with a collider and without.
    e.ReuseFinishedCopies(true);
    SceneObject* boxTemplate = e.CreateTemplate("BoxTemplate");
    boxTemplate->AddComponent<BoxCollider2D>()->SetSize({1.2f, 0.8f});
    boxTemplate->AddComponent<SpriteRenderer>();
    SceneObject* plainTemplate = e.CreateTemplate("PlainTemplate");
    plainTemplate->AddComponent<SpriteRenderer>();

    for (int step = 0; step < 4000; ++step) {
        std::erase_if(boxes, [](const ObjectRef& r) { return r.Get() == nullptr; });
        SceneObject* box = boxes.empty() ? nullptr : boxes[pick(boxes.size())].Get();
        SceneObject* group = groups[pick(groups.size())];
        switch (pick(16)) {
            case 0: if (box) box->SetPosition({uniform(-2, 2), uniform(-2, 2), 0}); break;
            case 1: if (box) box->SetLocalScale({uniform(-1.5f, 1.5f), uniform(0.2f, 1.5f), 1}); break;
            case 2: group->SetLocalPosition({uniform(-1, 1), uniform(-1, 1), 0}); break;
            case 3: group->SetActive(!group->ActiveSelf()); break;
            case 4: if (box) box->SetActive(!box->ActiveSelf()); break;
            case 5:
                if (box) {
                    auto* c = box->GetComponent<BoxCollider2D>();
                    c->SetEnabled(!c->Enabled());
                }
                break;
            case 6: if (box) box->GetComponent<BoxCollider2D>()->SetSize({uniform(0.3f, 2), uniform(0.3f, 2)}); break;
            case 7: if (box) box->GetComponent<BoxCollider2D>()->SetOffset({uniform(-1, 1), 0}); break;
            case 8: if (box) box->GetComponent<SpriteRenderer>()->order = int(pick(3)); break;
            case 9: if (box) box->SetParent(pick(3) == 0 ? nullptr : group); break;
            case 10:
                if (box && pick(2) == 0) e.Destroy(box);
                else addBox();
                if (pick(4) == 0) world.Frame();  // destroyed objects leave
                break;
            case 11: if (pick(4) == 0) point = {uniform(-1, 1), uniform(-1, 1)}; break;
            case 12:  // one coordinate alone
                if (box) box->SetLocalPosition({box->LocalPosition().x, uniform(-2, 2), 0});
                break;
            case 13:  // set again as it is (the squash of every answering object)
                if (box) box->SetLocalScale(box->LocalScale());
                group->SetLocalPosition(group->LocalPosition());
                break;
            case 14:
                group->SetLocalRotation(glm::angleAxis(uniform(-3, 3), Vec3(0, 0, 1)));
                break;
            case 15: {
                const bool collides = pick(2) == 0;
                SceneObject* copy = e.SpawnMoved(
                    collides ? boxTemplate : plainTemplate, box, group,
                    pick(2) == 0 ? std::optional<Vec3>(Vec3(1, 1, 1)) : std::nullopt);
                if (collides) boxes.push_back(copy->Ref());
                else if (pick(2) == 0) e.Destroy(copy);
                break;
            }
        }
        // Asked twice: the second answer comes from the kept ray with nothing touched.
        for (int ask = 0; ask < 2; ++ask) {
            std::vector<RaycastHit> fresh = e.Physics().RayCastAll(point, point, 0.5f);
            RaycastHit kept = e.Physics().PointerRay(point);
            ASSERT_EQ(kept.object, fresh.empty() ? nullptr : fresh.front().object)
                << "step " << step;
            if (kept.object) {
                ASSERT_EQ(kept.collider, fresh.front().collider);
                ASSERT_EQ(kept.distance, fresh.front().distance) << "step " << step;
            }
        }
    }
}


}  // namespace
}  // namespace evolve::test
