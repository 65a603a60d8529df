/*
 * Checks paths built from way points under linear, cubic and in-place strategies. The linear and
 * cubic strategies fill the way points with pieces when UpdatePathData runs. Each piece holds a
 * table of distance and parameter pairs; a query by distance finds the piece, turns the distance
 * into a parameter and works out the location or direction there. Changing a way point or the
 * strategy clears the valid flag, so the tests update again before they measure. Further tests
 * cover searches, ownership and interface lookups.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "anim/runtime/VXPath.h"
#include "anim/runtime/VXPathStrategy.h"
#include "anim/runtime/tests/RuntimeTestSupport.h"
#include "framework/VXCOM.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXNumerics::cVector3f;
using runtimetest::RuntimeFixture;

class Path : public RuntimeFixture {
protected:
    // A path made by class id through the points, shaped by the strategy of that class (none for 0).
    static cKJAutoRefCount<cIPath> Make(const std::vector<cVector3f>& points, uint32_t strategyClass) {
        cKJAutoRefCount<cIPath> path;
        // EXPECT_ is used and not ASSERT_, because a fatal assertion returns without a value and
        // would not compile in a function that returns a path.
        EXPECT_TRUE(VXCOM()->GetClassObject(cPath::kCLSID, cIPath::kIID, path.AsPPVoidParam()));
        for (const cVector3f& point : points) {
            path->AddWayPoint(point, 0, 0);
        }
        // The update comes last because setting a strategy marks the path data as not valid. With
        // 0 both steps are left out, so the path has way points but no pieces, which is enough for
        // searches by location.
        if (strategyClass != 0) {
            cKJAutoRefCount<cIPathStrategy> strategy;
            EXPECT_TRUE(VXCOM()->GetClassObject(strategyClass, cIPathStrategy::kIID, strategy.AsPPVoidParam()));
            path->SetPathStrategy(strategy);
            path->UpdatePathData();
        }
        return path;
    }

    static void ExpectNear(const cVector3f& actual, const cVector3f& expected, float tolerance) {
        for (int e = 0; e < 3; ++e) {
            EXPECT_NEAR(actual[e], expected[e], tolerance) << "component " << e;
        }
    }

    // The float `units` units in the last place away from `value`.
    static float Ulps(float value, int32_t units) {
        // For a positive float, adding one to the bit pattern gives the next larger float, so
        // integer addition counts units in the last place. Negative floats run the other way:
        // adding moves them further from zero.
        int32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        bits += units;
        float result = 0.0f;
        std::memcpy(&result, &bits, sizeof result);
        return result;
    }

    static const cPathData& Piece(const cIPath& path, uint32_t wayPoint, uint32_t index) {
        // The cast goes to the class behind the interface to read the stored pairs. The way point
        // and index must exist, and the reference lasts as long as the piece is held.
        return *dynamic_cast<const cPathData*>(path.WayPoint(wayPoint)->PathData(index));
    }
};

// The chords are 3 along x and 4 along y, so the way points of a linear path lie at distances 0, 3
// and 7 and the direction changes at the middle one.
const std::vector<cVector3f> kCorner = {cVector3f(0.0f), cVector3f(3.0f, 0.0f, 0.0f), cVector3f(3.0f, 4.0f, 0.0f)};

TEST_F(Path, LinearPathsAreStraightSegmentsMeasuredAlongTheirLength) {
    cKJAutoRefCount<cIPath> path = Make(kCorner, cPathStrategyLinear::kCLSID);
    ASSERT_TRUE(path->IsPathDataValid());
    const float distances[] = {0.0f, 3.0f, 7.0f};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(path->WayPointDistanceAlongPath(i), distances[i]);
        EXPECT_FLOAT_EQ(path->WayPointInfluenceDistance(i), distances[i]);
    }
    EXPECT_FLOAT_EQ(path->PathLength(), 7.0f);
    // Distance 5 is 2 past the corner on a chord of 4, so the parameter is 0.5 and the location
    // (3, 2, 0).
    ExpectNear(path->Location(5.0f), cVector3f(3.0f, 2.0f, 0.0f), 1e-6f);
    ExpectNear(path->Direction(5.0f), cVector3f(0.0f, 1.0f, 0.0f), 1e-6f);
    // Heading is 0 along +y and -pi/2 along +x, so with x to the right and y up it grows
    // counter-clockwise.
    EXPECT_FLOAT_EQ(path->Heading(5.0f), 0.0f);
    EXPECT_FLOAT_EQ(path->Heading(1.0f), -1.5707964f);
    // At the ends the direction is the first or last non-zero chord, not normalised.
    ExpectNear(path->Direction(0.0f), cVector3f(3.0f, 0.0f, 0.0f), 0.0f);
    ExpectNear(path->Direction(7.0f), cVector3f(0.0f, 4.0f, 0.0f), 0.0f);
    // Before the start and past the end the path stays on its first and last way points.
    ExpectNear(path->Location(-1.0f), cVector3f(0.0f), 0.0f);
    ExpectNear(path->Location(9.0f), cVector3f(3.0f, 4.0f, 0.0f), 0.0f);
}

TEST_F(Path, InPlaceStaysOnTheFirstWayPointFacingTheSecond) {
    cKJAutoRefCount<cIPath> path = Make(kCorner, cPathStrategyInPlace::kCLSID);
    // On a linear path distance 5 would lie past the corner, yet the answer here is the first way
    // point. The direction is the first chord, (3, 0, 0), brought to unit length.
    ExpectNear(path->Location(5.0f), cVector3f(0.0f), 0.0f);
    ExpectNear(path->Direction(5.0f), cVector3f(1.0f, 0.0f, 0.0f), 1e-6f);
    // The way points keep their own distances.
    EXPECT_FLOAT_EQ(path->WayPointDistanceAlongPath(2), 0.0f);
}

TEST_F(Path, FewWayPointsGiveNoLength) {
    struct Case {
        uint32_t strategy;
        std::vector<cVector3f> points;
    };
    // One way point gives no chord and so no direction, but it still fixes the location. Without
    // way points the location is the zero vector.
    const Case cases[] = {
        {cPathStrategyLinear::kCLSID, {cVector3f(1.0f, 2.0f, 3.0f)}},
        {cPathStrategyCubic::kCLSID, {cVector3f(1.0f, 2.0f, 3.0f)}},
        {cPathStrategyInPlace::kCLSID, {}},
        {cPathStrategyLinear::kCLSID, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.strategy << " " << c.points.size());
        cKJAutoRefCount<cIPath> path = Make(c.points, c.strategy);
        EXPECT_EQ(path->PathLength(), 0.0f);
        ExpectNear(path->Location(0.5f), c.points.empty() ? cVector3f(0.0f) : c.points[0], 0.0f);
        ExpectNear(path->Direction(0.5f), cVector3f(0.0f), 0.0f);
    }
}

TEST_F(Path, SearchesByDistanceAnswerThePieceHoldingIt) {
    cKJAutoRefCount<cIPath> path = Make({cVector3f(0.0f), cVector3f(2.0f, 0.0f, 0.0f), cVector3f(5.0f, 0.0f, 0.0f)},
                                        cPathStrategyLinear::kCLSID);
    struct Case {
        float distance;
        int32_t index;
    };
    // Piece i holds the distances above its own way point's, up to and including the next one's.
    // With way points at 0, 2 and 5, distance 2.0 belongs to piece 0 and 2.5 to piece 1. Distances
    // of 0 and below give -1, while 7.0 is past the end and gives the last way point, 2.
    const Case cases[] = {{0.0f, -1}, {-3.0f, -1}, {1.5f, 0}, {2.0f, 0}, {2.5f, 1}, {5.0f, 1}, {7.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(path->IndexOfWayPoint(c.distance, 0), c.index);
    }
    // The walk starts at the index given.
    EXPECT_EQ(path->IndexOfWayPoint(1.0f, 1), 0);
    EXPECT_EQ(path->IndexOfWayPoint(path->WayPoint(2)), 2);
    EXPECT_EQ(path->IndexOfWayPoint(static_cast<const cIWayPoint*>(nullptr)), -1);
}

TEST_F(Path, SearchesByLocationAllowAFewUnitsInTheLastPlace) {
    const cVector3f stored(1.5f, -2.0f, 0.0f);
    cKJAutoRefCount<cIPath> path = Make({cVector3f(9.0f), stored}, 0);
    struct Case {
        int32_t unitsInX;
        int32_t index;
    };
    // The allowed span is lopsided: 31 units above the stored value match and 32 do not, while 32
    // below match and 33 do not. Both edges are listed so that a shift by one in the comparison
    // shows.
    const Case cases[] = {{0, 1}, {1, 1}, {31, 1}, {32, -1}, {-32, 1}, {-33, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitsInX);
        EXPECT_EQ(path->IndexOfWayPoint(cVector3f(Ulps(stored[0], c.unitsInX), stored[1], stored[2]), 0), c.index);
    }
    // Across zero the ordered integers are adjacent: −0 and the smallest positive number match 0.
    EXPECT_EQ(path->IndexOfWayPoint(cVector3f(1.5f, -2.0f, -0.0f), 0), 1);
    EXPECT_EQ(path->IndexOfWayPoint(cVector3f(1.5f, -2.0f, std::numeric_limits<float>::denorm_min()), 0), 1);
    EXPECT_EQ(path->IndexOfWayPoint(stored, 2), -1);
}

TEST_F(Path, ClosestWayPointIsTheFirstOutsideTheRadius) {
    cKJAutoRefCount<cIPath> path = Make({cVector3f(0.0f), cVector3f(1.0f, 0.0f, 0.0f), cVector3f(5.0f, 0.0f, 0.0f)}, 0);
    struct Case {
        float radius;
        bool reverse;
        int32_t index;
    };
    // A way point must lie farther away than the radius: at 1.0 way point 1 does not count and the
    // answer is 2. The reverse flag walks from the end and stops at the first hit, so 0.5 gives
    // way point 2 at distance 5, not the nearer way point 1.
    const Case cases[] = {{0.5f, false, 1}, {0.5f, true, 2}, {1.0f, false, 2}, {4.0f, true, 2}, {5.0f, false, -1},
                          {5.0f, true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.reverse);
        EXPECT_EQ(path->IndexOfClosestWayPoint(cVector3f(0.0f), c.radius, c.reverse), c.index);
    }
}

TEST_F(Path, TablesInterpolateAndExtrapolate) {
    cKJAutoRefCount<cIPathData> data(new cPathDataLinear());
    EXPECT_EQ(data->Param(1.0f), 0.0f);
    data->PushBackDistanceParam(0.0f, 0.0f);
    EXPECT_EQ(data->SubpathLength(), 0.0f);
    data->PushBackDistanceParam(2.0f, 1.0f);
    EXPECT_FLOAT_EQ(data->Param(1.0f), 0.5f);
    EXPECT_FLOAT_EQ(data->Distance(0.25f), 0.5f);
    // Below the first key the answer stays at the first value, but past the last key the last
    // slope goes on: 1 + (3 - 2) * 0.5 = 1.5.
    EXPECT_FLOAT_EQ(data->Param(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(data->Param(3.0f), 1.5f);
    EXPECT_FLOAT_EQ(data->SubpathLength(), 2.0f);
    // Equal keys answer the earlier value instead of dividing by zero.
    data->RemoveAllDistanceParams();
    data->PushBackDistanceParam(0.0f, 0.0f);
    data->PushBackDistanceParam(0.0f, 1.0f);
    EXPECT_EQ(data->Param(0.0f), 0.0f);
    EXPECT_EQ(data->Param(4.0f), 0.0f);
    // A table whose keys go back down is walked from the front.
    data->RemoveAllDistanceParams();
    data->PushBackDistanceParam(0.0f, 0.0f);
    data->PushBackDistanceParam(2.0f, 1.0f);
    data->PushBackDistanceParam(1.0f, 2.0f);
    data->PushBackDistanceParam(3.0f, 3.0f);
    // The lookup takes the first key not below the one asked for, and the pair before it. 1.5
    // falls between keys 0 and 2 and gives 0.75. 2.5 is first reached by key 3, which follows key
    // 1, and gives 2 + 0.75 = 2.75. Distance(2.5) searches the parameters, which do rise, and lies
    // halfway between distances 1 and 3.
    EXPECT_FLOAT_EQ(data->Param(1.5f), 0.75f);
    EXPECT_FLOAT_EQ(data->Param(2.5f), 2.75f);
    EXPECT_FLOAT_EQ(data->Distance(2.5f), 2.0f);
}

TEST_F(Path, CubicPathsSampleTheSplineByDistance) {
    cKJAutoRefCount<cIPath> path = Make({cVector3f(0.0f), cVector3f(1.0f, 0.0f, 0.0f)}, cPathStrategyCubic::kCLSID);
    ASSERT_TRUE(path->IsPathDataValid());
    ASSERT_EQ(path->WayPoint(0)->NumPathData(), 4u);
    ASSERT_EQ(path->WayPoint(1)->NumPathData(), 1u);
    // The counts reflect the lengths: 18 pairs are two ends and 16 samples from 0.01 to 0.16, so
    // that piece ends near 0.17, and 68 pairs end just past 0.66. The pieces of 2 pairs have no
    // sample between their ends. Together the five cover the chord of 1.
    const size_t pairs[] = {2, 18, 68, 18, 2};
    float start = 0.0f;
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const cPathData& piece = Piece(*path, i < 4 ? 0 : 1, i < 4 ? i : 0);
        EXPECT_EQ(piece.NumDistanceParams(), pairs[i]);
        // A piece begins where the ones before it end, so its influence distance must equal the
        // running sum of their lengths.
        EXPECT_FLOAT_EQ(piece.WayPointInfluenceDistance(), start);
        // One pair every 0.01 between the first and the last.
        for (size_t k = 1; k + 1 < piece.NumDistanceParams(); ++k) {
            EXPECT_NEAR(piece.DistanceParam(k).distance, 0.01f * static_cast<float>(k), 1e-5f);
        }
        start += piece.SubpathLength();
    }
    EXPECT_NEAR(path->PathLength(), 1.0f, 1e-4f);
    EXPECT_NEAR(path->WayPointDistanceAlongPath(1), 1.0f, 1e-4f);
    EXPECT_EQ(path->WayPointDistanceAlongPath(0), 0.0f);
    ExpectNear(path->Location(0.5f), cVector3f(0.5f, 0.0f, 0.0f), 1e-4f);
    // The tangent in the middle points along the line.
    const cVector3f tangent = path->Direction(0.5f);
    EXPECT_GT(tangent[0], 0.0f);
    EXPECT_NEAR(path->Heading(0.5f), -1.5707964f, 1e-4f);
}

TEST_F(Path, ACubicPathOfOneWayPointHasEmptyPieces) {
    cKJAutoRefCount<cIPath> path = Make({cVector3f(2.0f, 3.0f, 4.0f)}, cPathStrategyCubic::kCLSID);
    // The lone way point gets four pieces, each with the pairs (0, 0) and (0, 1). With equal
    // distances a lookup falls back to the earlier parameter, 0, and does not divide by a zero
    // length.
    ASSERT_EQ(path->WayPoint(0)->NumPathData(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const cPathData& piece = Piece(*path, 0, i);
        ASSERT_EQ(piece.NumDistanceParams(), 2u);
        EXPECT_EQ(piece.DistanceParam(0).distance, 0.0f);
        EXPECT_EQ(piece.DistanceParam(0).param, 0.0f);
        EXPECT_EQ(piece.DistanceParam(1).distance, 0.0f);
        EXPECT_EQ(piece.DistanceParam(1).param, 1.0f);
    }
}

TEST_F(Path, CubicMiddleWayPointsGetArcDistances) {
    struct Case {
        std::vector<cVector3f> points;
        float middle;
        float tolerance;
    };
    const Case cases[] = {
        // Symmetric: the middle way point lies halfway along the arc.
        {{cVector3f(0.0f), cVector3f(1.0f, 0.0f, 0.0f), cVector3f(2.0f, 0.0f, 0.0f)}, 1.0f, 1e-3f},
        // All in one place: the chord total is 0 and the middle way point gets 0.
        {{cVector3f(1.0f), cVector3f(1.0f), cVector3f(1.0f)}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.middle);
        cKJAutoRefCount<cIPath> path = Make(c.points, cPathStrategyCubic::kCLSID);
        EXPECT_NEAR(path->WayPointDistanceAlongPath(1), c.middle, c.tolerance);
        EXPECT_FLOAT_EQ(path->WayPointDistanceAlongPath(2), path->PathLength());
    }
}

TEST_F(Path, CubicPathsTooLongOrNotFiniteAreNotBuilt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A length of 20000 with a pair every 0.01 would mean about two million pairs, so a finite
    // path can be refused as well. Refusal leaves no pieces on either way point, not a half-built
    // path.
    const std::vector<cVector3f> cases[] = {
        {cVector3f(0.0f), cVector3f(nan, 0.0f, 0.0f)},
        {cVector3f(0.0f), cVector3f(inf, 0.0f, 0.0f)},
        {cVector3f(0.0f), cVector3f(1e30f, 0.0f, 0.0f)},
        {cVector3f(0.0f), cVector3f(20000.0f, 0.0f, 0.0f)},
    };
    for (const std::vector<cVector3f>& points : cases) {
        SCOPED_TRACE(points[1][0]);
        cKJAutoRefCount<cIPath> path = Make(points, cPathStrategyCubic::kCLSID);
        EXPECT_FALSE(path->IsPathDataValid());
        EXPECT_EQ(path->PathLength(), 0.0f);
        EXPECT_EQ(path->WayPoint(0)->NumPathData(), 0u);
        EXPECT_EQ(path->WayPoint(1)->NumPathData(), 0u);
    }
    // Far from the origin the steps cannot shrink below a float's spacing; the update still ends.
    cKJAutoRefCount<cIPath> far = Make({cVector3f(1e6f, 0.0f, 0.0f), cVector3f(1e6f + 5.0f, 0.0f, 0.0f)},
                                       cPathStrategyCubic::kCLSID);
    // Near 1e6 neighbouring floats are 0.0625 apart, wider than the 0.01 between samples. The
    // measured length is therefore coarse, and the chord of 5 is checked against the loose bounds
    // 0 and 6.
    EXPECT_TRUE(far->IsPathDataValid());
    EXPECT_GE(far->PathLength(), 0.0f);
    EXPECT_LE(far->PathLength(), 6.0f);
}

TEST_F(Path, ChangesClearTheValidFlagAndUpdatesRebuild) {
    cKJAutoRefCount<cIPath> path = Make(kCorner, cPathStrategyLinear::kCLSID);
    ASSERT_TRUE(path->IsPathDataValid());
    // Setting the strategy the path already has still clears the flag; an unchanged value is no
    // shortcut.
    path->SetPathStrategy(path->PathStrategy());
    EXPECT_FALSE(path->IsPathDataValid());
    path->UpdatePathData();
    EXPECT_TRUE(path->IsPathDataValid());

    path->SetWayPointLocation(2, cVector3f(3.0f, 1.0f, 0.0f));
    EXPECT_FALSE(path->IsPathDataValid());
    path->UpdatePathData();
    EXPECT_FLOAT_EQ(path->PathLength(), 4.0f);

    // Placed in front at (0, -1, 0), the new point adds a chord of 1 to the chords of 3 and 1
    // already there, so the length is 5 after the next update.
    path->InsertWayPoint(cVector3f(0.0f, -1.0f, 0.0f), 0, 1, 77);
    EXPECT_FALSE(path->IsPathDataValid());
    EXPECT_EQ(path->WayPoint(0)->UserData(), 77u);
    EXPECT_EQ(path->WayPoint(0)->Type(), 1u);
    EXPECT_EQ(path->WayPoint(0)->Path(), path.operator->());
    path->UpdatePathData();
    EXPECT_FLOAT_EQ(path->PathLength(), 5.0f);

    // Switching to cubic replaces the straight pieces; switching back replaces the cubic ones.
    path->SetPathStrategy(cPathStrategyCubic::GetPathStrategy());
    path->UpdatePathData();
    EXPECT_EQ(path->WayPoint(0)->NumPathData(), 4u);
    path->SetPathStrategy(cPathStrategyLinear::GetPathStrategy());
    path->UpdatePathData();
    // One piece, not five: a build drops the earlier pieces and does not add to them.
    EXPECT_EQ(path->WayPoint(0)->NumPathData(), 1u);
    EXPECT_FLOAT_EQ(path->PathLength(), 5.0f);

    // The extra reference keeps the way point alive after the path lets it go, so its cleared back
    // pointer can still be read.
    cKJAutoRefCount<cIWayPoint> removed = path->WayPoint(0);
    path->RemoveWayPoint(0);
    EXPECT_EQ(removed->Path(), nullptr);
    EXPECT_EQ(path->NumWayPoints(), 3u);
    path->RemoveWayPoint(9);
    EXPECT_EQ(path->NumWayPoints(), 3u);
}

TEST_F(Path, WithoutAStrategyNothingIsBuilt) {
    cKJAutoRefCount<cIPath> path = Make(kCorner, 0);
    path->UpdatePathData();
    EXPECT_FALSE(path->IsPathDataValid());
    EXPECT_EQ(path->WayPoint(0)->NumPathData(), 0u);
    EXPECT_EQ(path->PathLength(), 0.0f);
}

TEST_F(Path, WayPointsOwnTheirPiecesAndPathsTheirWayPoints) {
    // Both references are declared outside the block so that they outlive the path. Holding a way
    // point or a piece does not keep the path alive: it goes at the end of the block although both
    // are still held.
    cKJAutoRefCount<cIWayPoint> kept;
    cKJAutoRefCount<cIPathData> piece;
    {
        cKJAutoRefCount<cIPath> path = Make(kCorner, cPathStrategyLinear::kCLSID);
        kept = path->WayPoint(1);
        piece = kept->PathData(0);
        EXPECT_EQ(piece->WayPoint(), kept.operator->());
        EXPECT_EQ(kept->IndexOfPathData(piece), 0);
    }
    // The path cleared its way point's back pointer before letting it go.
    EXPECT_EQ(kept->Path(), nullptr);
    EXPECT_EQ(kept->NumPathData(), 1u);
    kept->RemovePathData(0);
    EXPECT_EQ(piece->WayPoint(), nullptr);
    EXPECT_EQ(kept->IndexOfPathData(piece), -1);
}

TEST_F(Path, LocationOnLinearPathProjectsOntoTheSegment) {
    cKJAutoRefCount<cIPath> path = Make(kCorner, cPathStrategyCubic::kCLSID);
    // Distances here run along the curve, whose length is not the 7 of the chords, so the late
    // probe is set back from the measured length. The second chord has x = 3 throughout, so x
    // alone shows that the projection landed on it.
    const float length = path->PathLength();
    // Near the start the curve bends off the first segment; the projection stays on it.
    const cVector3f onSegment = path->LocationOnLinearPath(0.0f, false);
    ExpectNear(onSegment, cVector3f(0.0f), 1e-5f);
    const cVector3f late = path->LocationOnLinearPath(length - 0.01f, false);
    EXPECT_NEAR(late[0], 3.0f, 1e-5f);
    // With every way point of type 1 skipped, the answer is the way point itself.
    cKJAutoRefCount<cIPath> skipped;
    ASSERT_TRUE(VXCOM()->GetClassObject(cPath::kCLSID, cIPath::kIID, skipped.AsPPVoidParam()));
    for (const cVector3f& point : kCorner) {
        skipped->AddWayPoint(point, 1, 0);
    }
    skipped->SetPathStrategy(cPathStrategyLinear::GetPathStrategy());
    skipped->UpdatePathData();
    ExpectNear(skipped->LocationOnLinearPath(5.0f, true), cVector3f(3.0f, 0.0f, 0.0f), 0.0f);
    ExpectNear(skipped->LocationOnLinearPath(5.0f, false), cVector3f(3.0f, 2.0f, 0.0f), 1e-6f);
}

TEST_F(Path, StrategiesAreSharedWhileHeld) {
    cKJAutoRefCount<cIPathStrategy> first;
    cKJAutoRefCount<cIPathStrategy> second;
    ASSERT_TRUE(VXCOM()->GetClassObject(cPathStrategyLinear::kCLSID, cIPathStrategy::kIID, first.AsPPVoidParam()));
    ASSERT_TRUE(VXCOM()->GetClassObject(cPathStrategyLinear::kCLSID, cIPathStrategy::kIID, second.AsPPVoidParam()));
    EXPECT_EQ(first.operator->(), second.operator->());
    cKJAutoRefCount<cIPathStrategyLinear> own;
    EXPECT_TRUE(first->QueryInterface(cIPathStrategyLinear::kIID, own.AsPPVoidParam()));
    cKJAutoRefCount<cIPathStrategyCubic> other;
    EXPECT_FALSE(first->QueryInterface(cIPathStrategyCubic::kIID, other.AsPPVoidParam()));
    // The successful QueryInterface took a reference of its own, so own has to be released as well
    // before second is the last holder.
    own = nullptr;
    first = nullptr;
    const cIPathStrategy* held = second.operator->();
    // While second holds the strategy, GetPathStrategy must answer that same object. The cast
    // brings both sides to the interface type before the addresses are compared.
    EXPECT_EQ(static_cast<cIPathStrategy*>(cPathStrategyLinear::GetPathStrategy()), held);
    second = nullptr;
    // The last release destroyed it; the next request makes a new one that works.
    cKJAutoRefCount<cIPath> path = Make(kCorner, cPathStrategyLinear::kCLSID);
    EXPECT_FLOAT_EQ(path->PathLength(), 7.0f);
}

TEST_F(Path, PiecesAnswerTheirInterfaces) {
    struct Case {
        uint32_t clsid;
        uint32_t own;
        uint32_t other;
    };
    const Case cases[] = {{cPathDataLinear::kCLSID, cIPathDataLinear::kIID, cIPathDataCubic::kIID},
                          {cPathDataCubic::kCLSID, cIPathDataCubic::kIID, cIPathDataLinear::kIID}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clsid);
        cKJAutoRefCount<cIPathData> data;
        ASSERT_TRUE(VXCOM()->GetClassObject(c.clsid, cIPathData::kIID, data.AsPPVoidParam()));
        void* out = nullptr;
        EXPECT_TRUE(data->QueryInterface(c.own, &out));
        // out is a plain pointer, so the reference taken by the successful call is given back by
        // hand. The refused calls below need no release.
        data->Release();
        EXPECT_FALSE(data->QueryInterface(c.other, &out));
        EXPECT_FALSE(data->QueryInterface(cIPath::kIID, &out));
    }
    cKJAutoRefCount<cIPathDataCubic> cubic(new cPathDataCubic());
    cubic->SetCoefs(2, 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(cubic->Coefs(2)[3], 4.0f);
    // A linear piece is no cubic one: the cubic strategy leaves the answer as it was.
    cKJAutoRefCount<cIPathData> linear(new cPathDataLinear());
    cVector3f out(7.0f);
    cKJAutoRefCount<cIPathStrategy> strategy(cPathStrategyCubic::GetPathStrategy());
    EXPECT_FALSE(strategy->PathDataLocation(linear, 0.5f, out));
    ExpectNear(out, cVector3f(7.0f), 0.0f);
}

} // namespace

namespace {

TEST_F(Path, APieceHandedToAnotherWayPointIsPlacedFromItsNewOwner) {
    // A piece is placed from the way point it names as its owner. Distance 5 is still 2 into a
    // piece of length 4, so the parameter is 0.5, but the chord is now the one from (0, 0, 0) to
    // (3, 0, 0), which gives x = 1.5.
    cKJAutoRefCount<cIPath> path = Make(kCorner, nVXSceneDBAnim::cPathStrategyLinear::kCLSID);
    // Way point 0 takes way point 1's piece as well, which now names way point 0 as its owner.
    path->WayPoint(0)->AddPathData(path->WayPoint(1)->PathData(0));
    ExpectNear(path->Location(5.0f), cVector3f(1.5f, 0.0f, 0.0f), 1e-6f);
    ExpectNear(path->Direction(5.0f), cVector3f(1.0f, 0.0f, 0.0f), 1e-6f);
}

} // namespace
