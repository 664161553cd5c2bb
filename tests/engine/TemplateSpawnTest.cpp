// Templates (outside the scene: never found, never updated) and spawning deep copies of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HookLog.h"
#include "support/LogCapture.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks that templates stay outside the running scene and that spawning from them gives
// independent scene objects. Each test builds a fresh TestWorld, arranges templates through its
// Engine and steps frames by hand, because a spawned component gets its hooks in the next frame
// and not during Spawn. Piece is the probe: its plain fields carry the values compared between
// template and copy, while its two counters show whether the engine ever ran its hooks. LogCapture
// stands in wherever a refusal has to be reported and not just survived.
class Piece : public Component {
    EVOLVE_COMPONENT(Piece)
public:
    int level = 1;
    std::string label = "fresh";
    std::vector<int> history;
    ObjectRef target;
    int creates = 0;
    int frames = 0;
    void OnCreate() override { ++creates; }
    void OnFrame() override { ++frames; }
};

// Compares axis by axis, so a failure names the component that is off. The tolerance absorbs the
// float rounding that comes from combining rotations and scales.
void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(Templates, AreNeverFoundNeverUpdatedNeverHit) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* tmpl = e.CreateTemplate("Lvl");
    tmpl->SetTag("Level");
    Piece* piece = tmpl->AddComponent<Piece>();
    tmpl->AddComponent<BoxCollider2D>();
    SceneObject* child = e.CreateObject("LvlChild", tmpl);  // a template's child is one too
    Piece* childPiece = child->AddComponent<Piece>();
    // The baseline is taken when the template already has its collider, so the later comparison
    // covers the switching, the destroy request and the frames.
    const size_t colliders = e.Physics().ColliderCount();

    // Toggling the object and then the component gives the engine several occasions to start the
    // template's hooks; the counters checked at the end must still be zero.
    tmpl->SetActive(false);
    tmpl->SetActive(true);
    piece->SetEnabled(false);
    piece->SetEnabled(true);
    e.Destroy(tmpl);  // not a scene object: ignored
    e.QueueFocus(false);
    e.QueueFocus(true);
    world.Frames(5);
    e.RequestQuit();
    world.Frame();

    EXPECT_TRUE(tmpl->IsTemplate());
    EXPECT_TRUE(child->IsTemplate());
    EXPECT_EQ(e.Find("Lvl"), nullptr);
    EXPECT_EQ(e.Find("LvlChild"), nullptr);
    EXPECT_THAT(e.FindAllByTag("Level"), IsEmpty());
    EXPECT_THAT(e.Objects(), IsEmpty());
    // One sum is enough for four counters: they start at 0 and only ever go up, so no value can
    // cancel another.
    EXPECT_EQ(piece->creates + piece->frames + childPiece->creates + childPiece->frames, 0);
    EXPECT_FALSE(piece->Created());
    EXPECT_EQ(e.Physics().ColliderCount(), colliders);
    // A zero-length ray works as a point query at the origin, and the template was never moved
    // from its starting place.
    EXPECT_THAT(e.Physics().RayCastAll({0, 0}, {0, 0}, 0), IsEmpty());
    EXPECT_EQ(ObjectRef(tmpl).Get(), tmpl) << "still there to spawn from";
}

TEST(Spawn, DeepCopiesCurrentFieldValuesChildrenAndSwitches) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* tmpl = e.CreateTemplate("Lvl");
    tmpl->SetTag("Level");
    Piece* piece = tmpl->AddComponent<Piece>();
    tmpl->AddComponent<Image>()->SetFill(0.25f);
    SceneObject* child = e.CreateObject("Badge", tmpl);
    child->SetTag("Badge");
    // Level 3 differs from both the default 1 and the root's 7, so a child that got default values
    // or the wrong piece's values would show.
    child->AddComponent<Piece>()->level = 3;
    SceneObject* hidden = e.CreateObject("Hidden", child);
    hidden->SetActive(false);
    Piece* off = hidden->AddComponent<Piece>();
    // The object's active flag and the component's enabled flag are separate switches. Both are
    // turned off here so that each can be checked on the copy.
    off->SetEnabled(false);
    // Values set after the template was made are the ones copied.
    piece->level = 7;
    piece->label = "seven";
    piece->history = {1, 2, 3};
    // Board lies outside the template's tree, so the copied reference must still name this same
    // object. It also serves as the parent of the copy.
    SceneObject* board = e.CreateObject("Board");
    piece->target = board;

    SceneObject* copy = e.Spawn(tmpl, board);
    // An ASSERT and not an EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsTemplate());
    EXPECT_EQ(copy->Name(), "Lvl");
    EXPECT_EQ(copy->Tag(), "Level");
    EXPECT_EQ(copy->Parent(), board);
    Piece* copied = copy->GetComponent<Piece>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, piece);
    EXPECT_EQ(copied->level, 7);
    EXPECT_EQ(copied->label, "seven");
    EXPECT_THAT(copied->history, ElementsAre(1, 2, 3));
    EXPECT_EQ(copied->target.Get(), board);
    EXPECT_EQ(copy->GetComponent<Image>()->Fill(), 0.25f);
    // The copied component must point back to its new owner and not to the template it was copied
    // from.
    EXPECT_EQ(&copied->Object(), copy);

    // Stops the test before Children()[0] could read from an empty list.
    ASSERT_EQ(copy->ChildCount(), 1u);
    SceneObject* copiedChild = copy->Children()[0];
    EXPECT_EQ(copiedChild->Name(), "Badge");
    EXPECT_EQ(copiedChild->Tag(), "Badge");
    EXPECT_FALSE(copiedChild->IsTemplate());
    EXPECT_EQ(copiedChild->GetComponent<Piece>()->level, 3);
    ASSERT_EQ(copiedChild->ChildCount(), 1u);
    SceneObject* copiedHidden = copiedChild->Children()[0];
    EXPECT_FALSE(copiedHidden->ActiveSelf());
    EXPECT_FALSE(copiedHidden->GetComponent<Piece>()->Enabled());

    // The copy is its own: changing one leaves the other alone.
    piece->level = 9;
    // If the vector were shared, the copy's history would now hold four entries and not 1, 2, 3.
    piece->history.push_back(4);
    copied->label = "changed";
    EXPECT_EQ(copied->level, 7);
    EXPECT_THAT(copied->history, ElementsAre(1, 2, 3));
    EXPECT_EQ(piece->label, "seven");

    // It is a scene object like any other, starting at the next frame.
    EXPECT_EQ(e.Find("Lvl"), copy);
    EXPECT_THAT(e.FindAllByTag("Badge"), ElementsAre(copiedChild));
    // Spawn alone runs no hook. The next frame runs OnCreate and then already counts as the copy's
    // first OnFrame.
    EXPECT_EQ(copied->creates, 0);
    world.Frame();
    EXPECT_EQ(copied->creates, 1);
    EXPECT_EQ(copied->frames, 1);
    // The hidden copy kept both switches off, so the frame that started its ancestor's piece must
    // pass it by.
    EXPECT_EQ(copiedHidden->GetComponent<Piece>()->creates, 0);
    EXPECT_EQ(piece->creates + piece->frames, 0);
}

// Where a copy lands: at a given world placement (with the template's scale), or under a
// parent with the template's own local placement.
TEST(Spawn, PlacesTheCopyAtTheGivenPlacementOrAtTheTemplatesStoredOne) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* tmpl = e.CreateTemplate("Lvl");
    const Vec3 stored{1, 2, -1};
    const Quat storedRot = QuatFromEulerDegrees(0, 0, 30);
    tmpl->SetLocalPosition(stored);
    tmpl->SetLocalRotation(storedRot);
    tmpl->SetLocalScale({0.5f, 0.5f, 1});

    SceneObject* atPoint = e.Spawn(tmpl, Vec3(4, 5, 0), SpawnRotation());
    ExpectNear(atPoint->Position(), {4, 5, 0});
    EXPECT_NEAR(glm::dot(atPoint->Rotation(), SpawnRotation()), 1.0f, 1e-5f);
    ExpectNear(atPoint->LocalScale(), {0.5f, 0.5f, 1});
    EXPECT_EQ(atPoint->Parent(), nullptr);

    // The cast gives the null a type, which selects the overload taking a parent. Without a
    // parent, the stored local placement is also the world placement.
    SceneObject* atStored = e.Spawn(tmpl, static_cast<SceneObject*>(nullptr));
    ExpectNear(atStored->Position(), stored);
    // A quaternion and its negation describe the same rotation, so the dot product may be 1 or -1;
    // hence the absolute value.
    EXPECT_NEAR(std::fabs(glm::dot(atStored->Rotation(), storedRot)), 1.0f, 1e-5f);

    SceneObject* parent = e.CreateObject("Parent");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalScale({2, 2, 1});
    SceneObject* underParent = e.Spawn(tmpl, parent);
    EXPECT_EQ(underParent->Parent(), parent);
    ExpectNear(underParent->LocalPosition(), stored);
    // The parent scales (1, 2, -1) to (2, 4, -1) and then moves it by 10 along x, which gives (12,
    // 4, -1).
    ExpectNear(underParent->Position(), Vec3(12, 4, -1));
    // The template's 0.5 times the parent's 2 gives 1 on x and y.
    ExpectNear(underParent->LossyScale(), {1, 1, 1});

    // A child template keeps its placement relative to its own template parent.
    SceneObject* childTmpl = e.CreateObject("ChildTmpl", tmpl);
    childTmpl->SetLocalPosition({0, 3, 0});
    SceneObject* fromChild = e.Spawn(childTmpl, parent);
    // If the placement of tmpl leaked in, its offset, 30 degree turn and half scale would move the
    // result away from (0, 3, 0).
    ExpectNear(fromChild->LocalPosition(), {0, 3, 0});
}

TEST(Spawn, BadInputIsReportedAndLosesNothing) {
    TestWorld world;
    Engine& e = world.engine;
    LogCapture logs;
    EXPECT_EQ(e.Spawn(nullptr, Vec3(0, 0, 0), Quat(1, 0, 0, 0)), nullptr);
    EXPECT_EQ(e.Spawn(nullptr, static_cast<SceneObject*>(nullptr)), nullptr);
    EXPECT_TRUE(logs.Contains({"spawn"}));

    // Under a parent that is leaving, the copy still arrives (as a root).
    SceneObject* tmpl = e.CreateTemplate("Lvl");
    SceneObject* leaving = e.CreateObject("Leaving");
    // No frame has run since this call, so Spawn meets a parent whose removal is requested but not
    // finished.
    e.Destroy(leaving);
    SceneObject* copy = e.Spawn(tmpl, leaving);
    ASSERT_NE(copy, nullptr);
    // Lets the removal go through; a copy attached to the leaving parent would be at risk of going
    // with it.
    world.Frame();
    EXPECT_EQ(e.Find("Lvl"), copy);
}

TEST(Templates, TemplateAskedForUnderASceneObjectStaysOutOfTheScene) {
    TestWorld world;
    Engine& e = world.engine;
    // The scene's builder is empty, so whatever is found by name after the load would have to be a
    // leftover.
    e.RegisterScene(0, "Only", [](Engine&) {});
    SceneObject* holder = e.CreateObject("Holder");
    LogCapture logs;
    SceneObject* tmpl = e.CreateTemplate("Lvl", holder);
    EXPECT_TRUE(logs.Contains({"Lvl"}));
    EXPECT_TRUE(tmpl->IsTemplate());
    EXPECT_EQ(holder->ChildCount(), 0u);

    // The holder leaving does not take the template with it; the scene change does.
    const ObjectRef ref = tmpl;
    e.Destroy(holder);
    world.Frame();
    // The raw pointer is used again just below, so the test must stop here if the template is
    // gone.
    ASSERT_EQ(ref.Get(), tmpl);
    EXPECT_NE(e.Spawn(tmpl, Vec3(0, 0, 0), Quat(1, 0, 0, 0)), nullptr);
    ASSERT_TRUE(e.LoadScene(0));
    // The reference is asked and not tmpl, which may no longer be dereferenced after the load. No
    // frame runs in between, so the load itself must have dropped the template.
    EXPECT_EQ(ref.Get(), nullptr);
    // The copy spawned above was also named Lvl, so this covers that copy as well as the template.
    EXPECT_EQ(e.Find("Lvl"), nullptr);
}

}  // namespace
}  // namespace evolve::test
