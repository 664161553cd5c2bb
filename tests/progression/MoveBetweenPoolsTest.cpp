// The camera's glide between pools and the current-pool flags the shop reads.
#include <gtest/gtest.h>

#include "ProgressionWorld.h"
#include "progression/MoveBetweenPools.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

using Flags = std::array<bool, kPoolCount + 1>;

Flags Only(int pool) {
    Flags f{};
    f[size_t(pool)] = true;
    return f;
}

struct PoolsWorld : ProgressionWorld {
    PoolsWorld() : ProgressionWorld(30) {}
    MoveBetweenPools& Mover() { return *ctx.camera->GetComponent<MoveBetweenPools>(); }
    void PlaceCamera(Vec3 p) { ctx.camera->SetPosition(p); }
};

TEST(MoveBetweenPools, AMapButtonGlidesTheCameraAndSnapsExactlyOntoThePool) {
    PoolsWorld w;
    ASSERT_TRUE(w.Click("MapButton3"));
    EXPECT_EQ(MoveBetweenPools::map, Only(3));
    w.Frame();
    float x = w.CameraPosition().x;
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, 25.5f);  // a glide, not a jump
    int frames = 0;
    while (w.Mover().Pending(3) && frames < 600) {
        w.Frame();
        ++frames;
    }
    EXPECT_FALSE(w.Mover().Pending(3));
    EXPECT_EQ(w.CameraPosition(), Vec3(26, 0, -10));
    // The glide also brings a camera that was off y = 0, z = -10 there.
    w.PlaceCamera(Vec3(26, 3, -4));
    ASSERT_TRUE(w.Click("MapButton1"));
    w.Seconds(8);
    EXPECT_EQ(w.CameraPosition(), Vec3(0, 0, -10));
}

TEST(MoveBetweenPools, ATapOnThePoolTheCameraHoldsExactlyChangesNothing) {
    PoolsWorld w;
    w.PlaceCamera(Vec3(26, 0, -10));
    w.Mover().ToPool(3);
    EXPECT_FALSE(w.Mover().Pending(3));
    EXPECT_EQ(MoveBetweenPools::map, Only(1));
    // A hair away it registers.
    w.PlaceCamera(Vec3(26.001f, 0, -10));
    w.Mover().ToPool(3);
    EXPECT_TRUE(w.Mover().Pending(3));
    EXPECT_EQ(MoveBetweenPools::map, Only(3));
}

TEST(MoveBetweenPools, TheLowestPendingPoolGoesFirstAndTheFlagsNameTheLastTap) {
    PoolsWorld w;
    ASSERT_TRUE(w.Click("MapButton5"));
    w.Frames(5);
    ASSERT_TRUE(w.Click("MapButton2"));
    EXPECT_EQ(MoveBetweenPools::map, Only(2));
    w.Seconds(8);
    // Pool 2 arrived first; the move to pool 5 was never dropped.
    EXPECT_FALSE(w.Mover().Pending(2));
    EXPECT_EQ(w.CameraPosition(), Vec3(52, 0, -10));
    EXPECT_EQ(MoveBetweenPools::map, Only(2));

    // From pool 2, pending 1 and 4: pool 1 first, then 4.
    w.PlaceCamera(Vec3(13, 0, -10));
    w.Mover().ToPool(4);
    w.Mover().ToPool(1);
    bool sawPool1First = false;
    for (int i = 0; i < 1200 && (w.Mover().Pending(1) || w.Mover().Pending(4)); ++i) {
        w.Frame();
        if (!w.Mover().Pending(1) && w.Mover().Pending(4) && w.CameraPosition().x == 0)
            sawPool1First = true;
    }
    EXPECT_TRUE(sawPool1First);
    EXPECT_EQ(w.CameraPosition(), Vec3(39, 0, -10));
}

TEST(MoveBetweenPools, ArrivalReachIsHalfAUnitAndOnlyForAPendingPool) {
    struct Case {
        float startX;
        int pending;
        bool snaps;
        float snapX;
    };
    const Case cases[] = {
        {26.5f, 3, true, 26},   // within reach
        {26.51f, 3, false, 0},  // just outside
        {25.5f, 3, true, 26},   // from the other side
        {13.3f, 4, false, 0},   // near pool 2, but only pool 4 is pending
    };
    for (const Case& c : cases) {
        PoolsWorld w;
        w.Mover().smoothTime = 1e6f;  // the glide barely moves: the reach decides
        w.PlaceCamera(Vec3(c.startX, 0, -10));
        w.Mover().ToPool(c.pending);
        w.Frame();
        SCOPED_TRACE(c.startX);
        EXPECT_EQ(w.Mover().Pending(c.pending), !c.snaps);
        if (c.snaps)
            EXPECT_EQ(w.CameraPosition(), Vec3(c.snapX, 0, -10));
        else
            EXPECT_NE(w.CameraPosition().x, std::round(w.CameraPosition().x));
    }
}

TEST(MoveBetweenPools, EachCreationPointsTheFlagsBackAtPoolOne) {
    MoveBetweenPools::map = Only(4);  // left over from an earlier load of the scene
    ProgressionWorld w(1);
    EXPECT_EQ(MoveBetweenPools::map, Only(1));
}

// The flags, not the camera, pick the shop's scroll: a scene that starts the camera over pool
// 4 still shows pool 1's buy scroll from the first frame.
TEST(MoveBetweenPools, TheShopStartsOnPoolOneWhereverTheCameraStarts) {
    MoveBetweenPools::map = Only(4);
    ProgressionWorld w(30, PoolOffset(4));
    ASSERT_EQ(w.CameraPosition(), Vec3(PoolOffset(4), 0, -10));
    w.OpenShop();
    for (int k = 1; k <= kPoolCount; ++k)
        EXPECT_EQ(w.FindAny("BuyScroll" + std::to_string(k))->ActiveSelf(), k == 1) << k;
}

TEST(MoveBetweenPools, WithoutACameraTheButtonsDoNothingAndSaySoOnce) {
    PoolsWorld w;
    LogCapture log;
    w.Mover().mainCam = ObjectRef();
    ASSERT_TRUE(w.Click("MapButton3"));
    w.Frames(3);
    EXPECT_FALSE(w.Mover().Pending(3));
    EXPECT_EQ(MoveBetweenPools::map, Only(1));
    EXPECT_EQ(w.CameraPosition(), Vec3(0, 0, -10));
    int lines = 0;
    for (const std::string& line : log.Lines()) lines += line.find("no main camera") != line.npos;
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace evolve::test
