// The engine's building blocks: transforms, weak references, random numbers, timed sequences
// and delayed calls, the Button widget and the bars kit's ProgressBar.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "support/scene_lookup.h"
#include "engine/entity.h"
#include "engine/game.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/rng.h"
#include "engine/scene_file.h"
#include "engine/scenes.h"
#include "engine/sequence.h"
#include "engine/settings.h"
#include "engine/transform.h"
#include "engine/ui/button.h"
#include "kits/bars/progress_bar.h"
#include "kits/shooter/delayed_call.h"

#ifndef TEST_DATA_DIR
#error "TEST_DATA_DIR must name the tests' data directory"
#endif

namespace {

using rb::Entity;
using rb::Ref;
using rb::Transform;
using Lines = std::vector<std::string>;

// The tolerance is an absolute distance, not one per component, so tests with long chains of
// rotations pass a looser one. A NaN in either vector makes the comparison false and so counts as
// a failure. Returning an AssertionResult lets EXPECT_TRUE print both vectors.
testing::AssertionResult near(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f) {
    if (glm::length(actual - expected) <= tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// --- Transform ---

TEST(Transform, EulerAnglesTurnTheAxesAsTheSceneFormatSays) {
    struct Case {
        const char* what;
        glm::vec3 degrees;
        glm::vec3 axis;  // local
        glm::vec3 turned;  // world
    };
    // The first three rows fix the sense of each axis, the last three the order z, then x, then y.
    // For {90, 90, 0}, pitching first takes +z to -y, which the yaw leaves alone; yawing first
    // would take +z to +x, which the pitch would leave alone, giving (1, 0, 0) instead.
    const Case cases[] = {
        {"+y turns +z toward +x", {0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        {"+x turns +y toward +z", {90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"+z turns +x toward +y", {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {"x before y", {90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
        {"z before y", {0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
        {"z before x", {90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) EXPECT_TRUE(near(Transform::euler_to_quat(c.degrees) * c.axis, c.turned)) << c.what;

    Entity e("E");
    e.transform().set_euler_angles({0, 90, 0});
    EXPECT_TRUE(near(e.transform().forward(), {1, 0, 0}));
    // The yaw that takes +z to +x also takes +x to -z, so the right axis ends at (0, 0, -1).
    EXPECT_TRUE(near(e.transform().right(), {0, 0, -1}));
    EXPECT_TRUE(near(e.transform().up(), {0, 1, 0}));
}

TEST(Transform, LookRotationWithWorldUpMatchesTheBasisOfItsAxes) {
    // Forward along the direction, right level (perpendicular to world up), up completing the
    // basis: checked against directions all round, steep ones and the half turn included.
    const glm::vec3 directions[] = {{0, 0, 1},  {0, 0, -1}, {1, 0, 0},     {-1, 0, 0},  {3, 4, 5},
                                    {-2, -7, 1}, {0.001f, 9, 0}, {1e-7f, 0, -1}, {-4, 0.5f, -3e-4f}};
    for (const glm::vec3& d : directions) {
        // The directions are passed in unnormalized, {3, 4, 5} for instance, so look_rotation has
        // to cope with any nonzero length; only the expected forward is normalized here.
        const glm::quat q = Transform::look_rotation(d);
        const glm::vec3 f = glm::normalize(d);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        EXPECT_TRUE(near(q * glm::vec3(0, 0, 1), f, 1e-5f)) << d.x << " " << d.y << " " << d.z;
        // A right axis without a y part means no roll, but that also holds for an upside-down
        // pose. The next check on up rules that out, with a little slack for rounding on steep
        // directions.
        EXPECT_NEAR((q * glm::vec3(1, 0, 0)).y, 0.0f, 1e-5f);
        EXPECT_GT((q * glm::vec3(0, 1, 0)).y, -1e-6f);
    }
}

// A chain of three entities with a turn at each level and an uneven scale at the root, so that
// applying scale, rotation and position in the wrong order, or skipping an ancestor, changes the
// numbers the tests expect.
class TransformTree : public ::testing::Test {
protected:
    void SetUp() override {
        // Root at (10, 0, 0), turned right by 90 degrees, stretched 3 times along its own x.
        root.transform().set_local_position({10, 0, 0});
        // This turn lays the root's own x axis along world -z, which is why offsets along the
        // root's x show up as negative z in the expected world positions.
        root.transform().set_local_rotation(Transform::euler_to_quat({0, 90, 0}));
        root.transform().set_local_scale({3, 1, 1});
        child.transform().set_local_position({1, 0, 0});
        child.transform().set_local_rotation(Transform::euler_to_quat({0, 90, 0}));
        grandchild.transform().set_local_position({0, 0, 1});
        grandchild.transform().set_local_rotation(Transform::euler_to_quat({90, 0, 0}));  // nose down
    }

    Entity root{"Root"};
    // The tree owns the child and grandchild; these are only references into it. Members are
    // initialized in declaration order, so root has to stay above child, and child above
    // grandchild.
    Entity& child = root.add_child(std::make_unique<Entity>("Child"));
    Entity& grandchild = child.add_child(std::make_unique<Entity>("Grandchild"));
};

// The uneven scale tells the orders apart: turning (1, 0, 0) first gives (0, 0, -1), which a
// stretch along x would leave alone, and the child would land at (10, 0, -1) instead of (10, 0,
// -3).
TEST_F(TransformTree, WorldPoseAppliesScaleThenRotationThenPositionOfEveryAncestor) {
    // (1, 0, 0) scaled to (3, 0, 0), turned to (0, 0, -3), moved by (10, 0, 0).
    EXPECT_TRUE(near(child.transform().position(), {10, 0, -3}));
    EXPECT_TRUE(near(child.transform().forward(), {0, 0, -1})) << "two right turns";
    // (0, 0, 1) in the child is (2, 0, 0) in the root, scaled to (6, 0, 0), turned to (0, 0, -6).
    EXPECT_TRUE(near(grandchild.transform().position(), {10, 0, -6}));
    // Its own pitch first, then the turns of its ancestors: the nose points down, the top backward.
    EXPECT_TRUE(near(grandchild.transform().forward(), {0, -1, 0}));
    // The pitch takes up from +y to +z, and the two yaws, 180 degrees together, take that to -z.
    EXPECT_TRUE(near(grandchild.transform().up(), {0, 0, -1}));
}

TEST_F(TransformTree, SettingTheWorldPoseWritesTheMatchingLocalPose) {
    // The way back through the root: subtracting (10, 0, 0) leaves (0, 0, 4), undoing the yaw
    // gives (-4, 0, 0), and dividing by the x scale of 3 gives -4/3.
    child.transform().set_position({10, 0, 4});
    EXPECT_TRUE(near(child.transform().position(), {10, 0, 4}));
    EXPECT_TRUE(near(child.transform().local_position(), {-4.0f / 3.0f, 0, 0}));

    // This is the identity, w coming first. With the root yawed by 90 degrees, the local rotation
    // must become a yaw of -90, which takes +z to -x.
    child.transform().set_rotation(glm::quat(1, 0, 0, 0));
    EXPECT_TRUE(near(child.transform().forward(), {0, 0, 1}));
    EXPECT_TRUE(near(child.transform().local_rotation() * glm::vec3(0, 0, 1), {-1, 0, 0}));

    // The round trip passes through every rotation and the root's uneven scale in both directions,
    // so rounding adds up and the tolerance is ten times looser.
    const glm::vec3 p{0.5f, -2.0f, 7.0f};
    EXPECT_TRUE(near(grandchild.transform().inverse_transform_point(grandchild.transform().transform_point(p)), p, 1e-4f));
}

TEST_F(TransformTree, LookAtTurnsTheWorldForwardTowardTheTarget) {
    // The parent is already turned and stretched, so look_at has to convert its world rotation to
    // a local one; writing it straight into the local rotation would leave forward a further 90
    // degrees round.
    Entity& looker = root.add_child(std::make_unique<Entity>("Looker"));
    looker.transform().set_position({5, 0, 0});
    looker.transform().look_at({5, 0, 10});
    EXPECT_TRUE(near(looker.transform().forward(), {0, 0, 1}, 1e-4f)) << "whatever the parent's rotation";
    EXPECT_TRUE(near(looker.transform().up(), {0, 1, 0}, 1e-4f));
}

TEST_F(TransformTree, WorldVersionGrowsWithEveryPoseChangeAlongTheChainAndOnlyThen) {
    struct Case {
        const char* change;
        std::function<void()> act;
        bool moves_grandchild;
    };
    // Stands outside the tree, so a version that simply counted every pose change in the program
    // would fail its case.
    Entity other("Other");
    const Case cases[] = {
        {"the root looks elsewhere", [&] { root.transform().look_at({0, 0, 50}); }, true},
        {"the child looks elsewhere", [&] { child.transform().look_at({0, 9, 0}); }, true},
        {"the root moves", [&] { root.transform().set_position({1, 2, 3}); }, true},
        {"the child turns", [&] { child.transform().set_rotation(Transform::euler_to_quat({0, 10, 0})); }, true},
        {"the grandchild grows", [&] { grandchild.transform().set_local_scale({2, 2, 2}); }, true},
        {"the root turns about a point", [&] { root.transform().rotate_around({0, 0, 0}, {0, 1, 0}, 30); }, true},
        {"an unrelated entity moves", [&] { other.transform().set_position({4, 4, 4}); }, false},
        {"the grandchild's pose is read", [&] { (void)grandchild.transform().position(); }, false},
    };
    // The cases run on one tree, each starting from the pose the one before left behind. That is
    // why the version is compared with its value just before the change and not with a fixed
    // number.
    for (const Case& c : cases) {
        // Taken before the position is read, so a read that raised the version would show up in
        // the two cases that expect no growth.
        const std::uint64_t before = grandchild.transform().world_version();
        const glm::vec3 was = grandchild.transform().position();
        c.act();
        EXPECT_EQ(grandchild.transform().world_version() > before, c.moves_grandchild) << c.change;
        if (!c.moves_grandchild) {
            EXPECT_EQ(grandchild.transform().position(), was) << c.change;
        }
    }
}

TEST(Transform, LookAtKeepsUpAsCloseToWorldUpAsItCan) {
    Entity e("E");
    e.transform().set_position({1, 2, 3});
    e.transform().look_at({11, 2, 3});
    EXPECT_TRUE(near(e.transform().forward(), {1, 0, 0}));
    EXPECT_TRUE(near(e.transform().up(), {0, 1, 0}));
    EXPECT_TRUE(near(e.transform().right(), {0, 0, -1}));

    // The offset is now (10, 10, 0), a climb of 45 degrees. Forward alone leaves the roll open, so
    // the level right axis and the upward up axis are checked as well.
    e.transform().look_at({11, 12, 3});
    EXPECT_TRUE(near(e.transform().forward(), glm::normalize(glm::vec3(1, 1, 0))));
    EXPECT_NEAR(e.transform().right().y, 0.0f, 1e-5f) << "no roll";
    EXPECT_GT(e.transform().up().y, 0.0f);

    // Straight up: any roll will do, but the axes stay a right-handed orthonormal set.
    e.transform().look_at({1, 12, 3});
    // A reference, not a copy: the checks below see the result of each later look_at on the same
    // entity.
    const Transform& t = e.transform();
    EXPECT_TRUE(near(t.forward(), {0, 1, 0}));
    // The cross product has unit length only if right and up are unit vectors at right angles, so
    // this one check covers the lengths, the angle and the handedness.
    EXPECT_TRUE(near(glm::cross(t.right(), t.up()), t.forward()));

    // A target at the own position gives a zero direction that cannot be normalized. The
    // comparison is exact, so the rotation has to be left as it was, not rebuilt to nearly the
    // same value.
    const glm::quat before = t.rotation();
    e.transform().look_at(t.position());
    EXPECT_EQ(t.rotation(), before) << "a target at the entity's own position keeps its rotation";
}

TEST(Transform, RotateAroundMovesOnTheCircleAndTurnsAlong) {
    Entity e("E");
    e.transform().set_position({6, 0, 0});
    // The offset from the pivot is (1, 0, 0); a quarter turn about +y takes it to (0, 0, -1),
    // hence (5, 0, -1). An axis of length 2 used without normalizing would distort the result.
    e.transform().rotate_around({5, 0, 0}, {0, 2, 0}, 90);  // the axis need not be unit length
    EXPECT_TRUE(near(e.transform().position(), {5, 0, -1}));
    EXPECT_TRUE(near(e.transform().forward(), {1, 0, 0}));
    // 90 and 270 degrees make a full circle, so both position and facing must come back to where
    // they started.
    e.transform().rotate_around({5, 0, 0}, {0, 1, 0}, 270);
    EXPECT_TRUE(near(e.transform().position(), {6, 0, 0}));
    EXPECT_TRUE(near(e.transform().forward(), {0, 0, 1}));
    // A zero axis has no direction, and dividing by its length would fill the pose with NaN, which
    // near() reports as a failure.
    e.transform().rotate_around({0, 0, 0}, {0, 0, 0}, 90);
    EXPECT_TRUE(near(e.transform().position(), {6, 0, 0})) << "no axis, no turn";
}

// --- Ref ---

TEST(Clock, RefusesATimeScaleThatIsNotAFiniteNumberAtLeastZero) {
    struct Case {
        float scale;
        bool taken;
    };
    // The cases sit at the edges of the rule. NaN compares false with everything, so a bare test
    // for scale < 0 would let it in, and the smallest negative denormal shows that the limit is
    // exactly zero, with no tolerance.
    const Case cases[] = {{0.5f, true},
                          {0.0f, true},
                          {-0.0f, true},
                          {1e30f, true},
                          {std::numeric_limits<float>::quiet_NaN(), false},
                          {std::numeric_limits<float>::infinity(), false},
                          {-std::numeric_limits<float>::infinity(), false},
                          {-0.001f, false},
                          {-std::numeric_limits<float>::denorm_min(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        std::vector<std::string> warnings;
        rb::Log log;
        log.set_sink([&](rb::LogLevel level, std::string_view line) {
            if (level == rb::LogLevel::warning) warnings.emplace_back(line);
        });
        rb::Clock clock(&log);
        // A known scale other than the default comes first, so a refused value can be seen to
        // leave the previous scale in force and not to reset it.
        clock.set_time_scale(0.25f);
        clock.set_time_scale(c.scale);
        clock.advance(0.5f);
        if (c.taken) {
            EXPECT_EQ(clock.time_scale(), c.scale);
            // The equality above cannot tell -0.0 from 0.0, so the sign bit is checked separately:
            // a scale of -0.0 is accepted but stored as positive zero.
            EXPECT_FALSE(std::signbit(clock.time_scale()));
            EXPECT_TRUE(warnings.empty());
        } else {
            EXPECT_EQ(clock.time_scale(), 0.25f);
            // The refused scale has no part in the step either: 0.5 s of real time at the kept
            // scale of 0.25 gives 0.125 s.
            EXPECT_EQ(clock.dt(), 0.125f);
            // Must be an ASSERT, since the next line indexes the first warning and would read past
            // an empty vector.
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find("refused"), std::string::npos) << warnings[0];
        }
    }
}

TEST(Ref, ReadsNullOnceTheObjectIsGone) {
    EXPECT_EQ(Ref<Entity>(), nullptr);
    EXPECT_EQ(Ref<Entity>(nullptr), nullptr);
    auto e = std::make_unique<Entity>("E");
    const Ref<Entity> a(e.get());
    const Ref<Entity> b(e.get());
    EXPECT_EQ(a.get(), e.get());
    EXPECT_TRUE(a == b);
    // The entity is destroyed while both refs still point at it. From here a ref must read as null
    // through get(), as a condition and in a comparison, and not hand out the old address.
    e.reset();
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_FALSE(a);
    EXPECT_TRUE(a == nullptr);
}

TEST(Ref, StaleRefNeverResolvesToTheNextObjectInItsSlot) {
    auto first = std::make_unique<Entity>("first");
    // Copied out while the entity lives, because the slot number is needed after the entity is
    // gone.
    const rb::Handle old = first->handle();
    const Ref<Entity> stale(first.get());
    first.reset();
    // The new entities are kept alive so that each one occupies a different slot until the freed
    // one comes round again. The limit of 1000 ends the loop if it never does.
    std::vector<std::unique_ptr<Entity>> made;
    do made.push_back(std::make_unique<Entity>("next"));
    while (made.back()->handle().slot != old.slot && made.size() < 1000);
    // Without a reused slot the next check would prove nothing, so the test stops here in that
    // case.
    ASSERT_EQ(made.back()->handle().slot, old.slot) << "the freed slot is reused";
    // The slot is occupied again, so the slot number alone cannot tell the two entities apart; the
    // ref has to notice that the occupant has changed.
    EXPECT_EQ(stale.get(), nullptr);
    EXPECT_EQ(Ref<Entity>(made.back().get()).get(), made.back().get());

    // Many lives of one slot: each ref sees only its own object.
    std::vector<Ref<Entity>> refs;
    // Each entity dies at the end of its pass while its ref stays in the list, so the loop leaves
    // behind a thousand refs to dead entities, which are all checked afterwards.
    for (int i = 0; i < 1000; ++i) {
        auto e = std::make_unique<Entity>("churn");
        refs.emplace_back(e.get());
        EXPECT_EQ(refs.back().get(), e.get());
    }
    for (const Ref<Entity>& r : refs) ASSERT_EQ(r.get(), nullptr);
}

// --- Rng ---

TEST(Rng, SameSeedGivesTheSameSequence) {
    rb::Rng a(42);
    rb::Rng b(42);
    rb::Rng other(43);
    bool differs = false;
    for (int i = 0; i < 200; ++i) {
        const std::uint32_t x = a.next_u32();
        ASSERT_EQ(x, b.next_u32());
        ASSERT_EQ(a.range(-5, 500), b.range(-5, 500));
        ASSERT_EQ(a.range(-1.0f, 1.0f), b.range(-1.0f, 1.0f));
        // Once a difference has been found, the || stops drawing from the other generator. That
        // does no harm, as one differing value is enough.
        differs = differs || x != other.next_u32();
    }
    EXPECT_TRUE(differs) << "another seed, another sequence";
    a.reseed(7);
    b.reseed(7);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(a.next_u32(), b.next_u32());
}

TEST(Rng, IntegerRangeNeverDrawsTheUpperEnd) {
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t lo;
        std::int32_t hi;
    };
    // Apart from small ranges around zero, the rows press against both ends of int32. The last has
    // a width of 2147483648, one more than an int32 can hold.
    const Case cases[] = {{0, 2}, {-3, 3}, {5, 6}, {lowest, lowest + 3}, {highest - 3, highest}, {-1, highest}};
    rb::Rng rng(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.lo << ", " << c.hi << ")");
        // Computed in 64 bits, because hi - lo overflows int32 for the last case.
        const std::int64_t width = std::int64_t{c.hi} - c.lo;
        // Small widths: every value shows up.
        std::vector<int> seen(width <= 8 ? static_cast<std::size_t>(width) : 0u, 0);
        // With at most 6 values in the small ranges, 2000 draws leave practically no chance of
        // missing one, and the fixed seed makes the outcome repeatable.
        for (int i = 0; i < 2000; ++i) {
            const std::int32_t v = rng.range(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LT(v, c.hi);
            if (!seen.empty()) ++seen[static_cast<std::size_t>(std::int64_t{v} - c.lo)];
        }
        for (std::size_t k = 0; k < seen.size(); ++k) EXPECT_GT(seen[k], 0) << "value " << c.lo + static_cast<int>(k);
    }
}

TEST(Rng, IntegerRangeSpansTheWholeInt32Range) {
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    rb::Rng rng(11);
    int negative = 0;
    // Each extreme starts at the opposite end, so the first draw replaces both.
    std::int32_t smallest = highest;
    std::int32_t largest = lowest;
    constexpr int draws = 20000;
    for (int i = 0; i < draws; ++i) {
        const std::int32_t v = rng.range(lowest, highest);
        ASSERT_NE(v, highest);
        negative += v < 0;
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
    }
    // About half of the 20000 draws should be negative, give or take 1000. A width truncated to 32
    // signed bits would be likely to upset this balance.
    EXPECT_NEAR(negative, draws / 2, draws / 20);
    // Adding a half and a quarter keeps the sum inside int32, where multiplying by 3 first would
    // overflow. The bound comes to -1610612736.
    EXPECT_LT(smallest, lowest / 2 + lowest / 4) << "draws reach the bottom quarter";
    EXPECT_GT(largest, highest / 2 + highest / 4) << "draws reach the top quarter";
}

TEST(Rng, IntegerRangeIsEvenOverSmallWidths) {
    rb::Rng rng(5);
    int counts[3] = {};
    // The draw is used directly as an index, which relies on the upper end 3 being excluded.
    for (int i = 0; i < 30000; ++i) ++counts[rng.range(0, 3)];
    // The standard deviation of each count is about 82, so a margin of 500 passes an even
    // generator easily and still catches a visible bias.
    for (int c : counts) EXPECT_NEAR(c, 10000, 500);
}

TEST(Rng, EmptyOrReversedRangeGivesLo) {
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    rb::Rng rng(1);
    // The rows at the int32 limits also check that the range is found to be reversed without
    // subtracting in 32 bits: lowest - highest would overflow.
    const std::int32_t cases[][2] = {{3, 3}, {5, -5}, {highest, lowest}, {0, lowest}, {lowest, lowest}};
    for (const auto& c : cases) EXPECT_EQ(rng.range(c[0], c[1]), c[0]) << c[0] << ", " << c[1];
    EXPECT_EQ(rng.range(1.0f, 1.0f), 1.0f);
    EXPECT_EQ(rng.range(2.0f, -1.0f), 2.0f);
}

TEST(Rng, FloatRangeStaysWithinItsBounds) {
    struct Case {
        float lo;
        float hi;
    };
    // The last two rows are the awkward ones at the large end: for -FLT_MAX to FLT_MAX, hi - lo
    // overflows to infinity, so lo + u * (hi - lo) in float would not stay finite. In the third
    // row the bounds are neighbouring floats with nothing between them.
    const Case cases[] = {
        {0.0f, 1.0f},
        {-1.5f, 2.5f},
        {1.0f, std::nextafter(1.0f, 2.0f)},
        {1e30f, 3e38f},
        {-FLT_MAX, FLT_MAX},
    };
    rb::Rng rng(9);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.lo << ", " << c.hi << "]");
        const double middle = c.lo / 2.0 + c.hi / 2.0;
        int below_middle = 0;
        for (int i = 0; i < 4000; ++i) {
            const float v = rng.range(c.lo, c.hi);
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_GE(v, c.lo);
            // The float range may return its upper bound, unlike the integer range, which excludes
            // it.
            ASSERT_LE(v, c.hi);
            below_middle += v < middle;
        }
        // Neighbouring floats have no usable middle, so the spread is checked only for wider
        // ranges. The test is strict, which leaves out 0 to 1 as well, while the infinite width of
        // the full range passes it.
        if (c.hi - c.lo > 1.0f) {
            EXPECT_NEAR(below_middle, 2000, 200) << "spread over the whole range";
        }
    }
}

// --- a world with sequences, delayed calls and buttons ---

Lines& journal() {
    // One list for the whole process, since the components that write to it are created from scene
    // data and not by the tests. It keeps its lines from test to test until World clears it.
    static Lines lines;
    return lines;
}
std::vector<double>& tick_times() {
    static std::vector<double> times;
    return times;
}
std::vector<std::uint64_t>& frames_seen() {
    static std::vector<std::uint64_t> frames;
    return frames;
}
// Raised by FreedGuard's destructor and set back to zero in World::SetUp.
int& sequences_freed() {
    static int freed = 0;
    return freed;
}

// Counts when a sequence's frame is destroyed, so a test sees that removal freed it.
struct FreedGuard {
    FreedGuard() = default;
    // Copying is ruled out so that one sequence adds exactly one to the count.
    FreedGuard(const FreedGuard&) = delete;
    FreedGuard& operator=(const FreedGuard&) = delete;
    ~FreedGuard() { ++sequences_freed(); }
};

// The component the World tests watch. Whatever runs on it leaves a line in the journal or a time
// or frame number in the shared lists, and the tests compare those records with the expected order
// and timing.
class Ticker : public rb::Component {
public:
    // Lets a test run code in the middle of a frame's update. It runs after the "update" line is
    // written and is skipped while empty.
    std::function<void()> on_update;

    void update() override {
        note("update");
        if (on_update) on_update();
    }
    void late_update() override { note("late_update"); }

    void press() { note("press"); }
    void press_arg(std::int32_t n) { note("press " + std::to_string(n)); }
    void ding() { note("ding"); }
    // One link of a chain of delayed calls: notes the time, then the next link `link_delay` later.
    void link() {
        tick_times().push_back(game().clock().time());
        // The count drops before the test, so links_left = 3 notes three times: two links each
        // schedule another, and the third brings it to 0 and stops.
        if (--links_left > 0) call_later<&Ticker::link>(link_delay);
    }
    rb::DelayedCallHandle pending;  // for the kit's bound delayed calls
    int links_left = 0;
    float link_delay = 0.0f;  // [s of game time]
    // The same chain as a sequence: `count` waits of `period`, each noting the time.
    rb::Sequence waits(int count, float period) {
        for (int i = 0; i < count; ++i) {
            co_await rb::wait(period);
            tick_times().push_back(game().clock().time());
        }
    }
    // A sequence whose one wait ends in a delayed call, which counts from when the wait was due.
    rb::Sequence wait_then_call(float wait_seconds, float call_delay) {
        co_await rb::wait(wait_seconds);
        // The callback captures nothing and reaches the clock through the component it is handed.
        call_later(call_delay, [](rb::Component& c) { tick_times().push_back(c.game().clock().time()); });
    }

    // Ticks every `period` [s of game time] for good.
    rb::Sequence ticks(float period) {
        // Lives in the sequence's own frame. The loop has no exit, so its destructor runs only
        // when the engine destroys the suspended sequence.
        const FreedGuard guard;
        for (;;) {
            co_await rb::wait(period);
            note("tick");
            tick_times().push_back(game().clock().time());
        }
    }
    rb::Sequence count_frames(int frames) {
        for (int i = 0; i < frames; ++i) {
            co_await rb::next_frame();
            frames_seen().push_back(game().scenes().frame_number());
        }
    }
    rb::Sequence frame_then_wait(float seconds) {
        co_await rb::next_frame();
        tick_times().push_back(game().clock().time());
        co_await rb::wait(seconds);
        tick_times().push_back(game().clock().time());
    }
    rb::Sequence switch_off_self() {
        co_await rb::wait(0.25f);
        note("switching off");
        // Switching off does not interrupt the code that is running: the line after it still
        // executes, and the sequence ends at its next wait.
        entity().set_active(false);
        note("still running");
        co_await rb::wait(0.25f);
        note("resumed after switch-off");
    }

    // Makes the two press methods known by name to the registry. The button Go in the test scene
    // reaches both, the second with the argument 7.
    static void describe(rb::Describe<Ticker>& d) {
        d.handler<&Ticker::press>("press");
        d.handler<&Ticker::press_arg>("press_arg");
    }

private:
    // Lines start with the entity's own name, not its path, so Holder/Held writes "Held.ding".
    // of() relies on this form.
    void note(const std::string& what) { journal().push_back(entity().name() + "." + what); }
};

const rb::Registry& registry() {
    static const rb::Registry instance = [] {
        rb::Registry r;
        rb::register_engine_types(r);
        r.add<Ticker>("Ticker");
        return r;
    }();
    return instance;
}

// Lines of `lines` that belong to entity `name`, without the name; updates left out unless asked.
Lines of(const Lines& lines, std::string_view name, bool with_steps = false) {
    Lines out;
    // The dot belongs to the prefix, so that "Target" does not also match an entity whose name
    // merely starts that way.
    const std::string prefix = std::string(name) + ".";
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::string what = line.substr(prefix.size());
        if (with_steps || (what != "update" && what != "late_update")) out.push_back(std::move(what));
    }
    return out;
}

constexpr float quarter = 0.25f;  // [s] a frame length that is exact in binary

// Each test gets a fresh game on scene 0 of the lifecycle data, with empty records and the clock
// at its start. Tests then step the game by hand through frame() and compare what was recorded.
class World : public ::testing::Test {
protected:
    void SetUp() override {
        journal().clear();
        tick_times().clear();
        frames_seen().clear();
        sequences_freed() = 0;
        std::vector<rb::SceneError> errors;
        library_ = rb::SceneLibrary::load(TEST_DATA_DIR "/lifecycle/engine", registry(), errors);
        // The message is only evaluated when the check fails, so front() is not called on an empty
        // vector.
        ASSERT_TRUE(errors.empty()) << errors.front().text();
        ASSERT_NE(library_, nullptr);
        restart();
    }
    void restart() {
        // The old game is destroyed before the new one is built; plain assignment would have both
        // alive at once. References obtained from entity(), component() or ticker() before a
        // restart dangle afterwards.
        game_.reset();
        game_ = std::make_unique<rb::Game>(registry(), *library_, rb::Settings{}, rb::GameOptions{});
        ASSERT_TRUE(scenes().open_now(0));
        // Drops the lines noted while the scene opened. The tick times are not cleared here, so
        // tests that restart midway clear them on their own.
        journal().clear();
    }

    rb::Scenes& scenes() { return game_->scenes(); }
    // Clears the journal first and returns a copy, so the result holds this frame's lines only and
    // stays valid through later frames.
    Lines frame(float real_dt = quarter) {
        journal().clear();
        game_->frame(real_dt);
        return journal();
    }
    Entity& entity(std::string_view path) { return rb::test::entity_at(scenes(), path); }
    template <class T>
    T& component(std::string_view path) {
        return rb::test::component_at<T>(scenes(), path);
    }
    Ticker& ticker(std::string_view path) { return component<Ticker>(path); }

    // Declared before the game, which is built from it, so the game is destroyed first.
    std::unique_ptr<rb::SceneLibrary> library_;
    std::unique_ptr<rb::Game> game_;
};

// --- sequences ---

TEST_F(World, WaitsAddUpWithoutDriftOverUnevenFrames) {
    Ticker& t = ticker("Target");
    t.start_sequence(t.ticks(0.25f));
    // Game time after each frame: 0.375, 0.4375, 0.5625, 0.75, 1.0. Each wait counts from the time
    // the previous one was due (0.25, 0.5, 0.75, 1.0), not from the late frame that resumed it.
    for (float dt : {0.375f, 0.0625f, 0.125f, 0.1875f, 0.25f}) frame(dt);
    // Four ticks in five frames: the second frame ends at 0.4375, before the tick due at 0.5. All
    // values are exact in binary, so the doubles can be compared for equality.
    EXPECT_EQ(tick_times(), (std::vector<double>{0.375, 0.5625, 0.75, 1.0}));
}

TEST_F(World, WaitShorterThanTwoFramesKeepsItsRate) {
    Ticker& t = ticker("Target");
    t.start_sequence(t.ticks(3.0f / 64.0f));
    constexpr float dt = 1.0f / 32.0f;
    for (int i = 0; i < 96; ++i) frame(dt);
    // Three seconds of ticks every 3/64 s: 64 of them, each in the first frame at or past its time.
    ASSERT_EQ(tick_times().size(), 64u);
    // Tick k is due after 1.5 * (k + 1) frames and runs in the frame that reaches it, so the ticks
    // fall in frames 2, 3, 5, 6 and so on. Waits counted from the late frame would instead come
    // every second frame.
    for (std::size_t k = 0; k < tick_times().size(); ++k)
        EXPECT_EQ(tick_times()[k], std::ceil(1.5 * static_cast<double>(k + 1)) / 32.0) << "tick " << k;
}

TEST_F(World, NextFrameResumesInTheFollowingFrame) {
    frame();
    Ticker& t = ticker("Target");
    const std::uint64_t now = scenes().frame_number();
    t.start_sequence(t.count_frames(3));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(frames_seen(), (std::vector<std::uint64_t>{now + 1, now + 2, now + 3}));

    // Started during update, before the frame's sequence step: still not resumed in that frame.
    frames_seen().clear();
    std::uint64_t started_in = 0;
    // Starts the sequence on the first update only; zero stands for not started yet, which works
    // because frames have already run. The lambda refers to locals of the test, so it must not be
    // called after the test body ends.
    t.on_update = [&] {
        if (started_in) return;
        started_in = scenes().frame_number();
        t.start_sequence(t.count_frames(1));
    };
    frame();
    frame();
    EXPECT_EQ(frames_seen(), std::vector<std::uint64_t>{started_in + 1});
}

TEST_F(World, WaitAfterNextFrameCountsFromThatFrame) {
    Ticker& t = ticker("Target");
    t.start_sequence(t.frame_then_wait(0.5f));
    for (int i = 0; i < 4; ++i) frame();
    // The first frame ends at 0.25 and the wait of 0.5 runs from there. Counted from the start of
    // the sequence it would end at 0.5.
    EXPECT_EQ(tick_times(), (std::vector<double>{0.25, 0.75}));
}

TEST_F(World, RemovingTheOwnerEndsItsSequences) {
    Ticker& t = ticker("Target");
    t.start_sequence(t.ticks(quarter));
    frame();
    // Removal takes effect at the end of the next frame, so the entity still gets that frame's
    // sequence step and a second tick at 0.5. The reference t must not be used after that.
    scenes().remove(entity("Target"));
    frame();
    EXPECT_EQ(tick_times().size(), 2u) << "the sequence step comes before the end of the frame";
    EXPECT_EQ(sequences_freed(), 1);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(tick_times().size(), 2u);
}

TEST_F(World, DeactivatingEndsSequencesForGood) {
    Ticker& held = ticker("Holder/Held");
    held.start_sequence(held.ticks(quarter));
    frame();
    ASSERT_EQ(tick_times().size(), 1u);
    entity("Holder").set_active(false);  // the parent: its child's sequences end too
    frame();
    frame();
    EXPECT_EQ(tick_times().size(), 1u);
    EXPECT_EQ(sequences_freed(), 1);
    entity("Holder").set_active(true);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(tick_times().size(), 1u) << "switching back on does not bring it back";
}

TEST_F(World, SequenceThatSwitchesOffItsOwnEntityRunsOnlyToItsNextWait) {
    Ticker& t = ticker("Target");
    t.start_sequence(t.switch_off_self());
    // Collected over all frames, because frame() empties the journal each time.
    Lines seen;
    for (int i = 0; i < 3; ++i)
        for (const std::string& line : of(frame(), "Target")) seen.push_back(line);
    // Active again, the entity must not pick up the sequence it lost: three more frames give the
    // second wait ample time, and its line must still be missing.
    entity("Target").set_active(true);
    for (int i = 0; i < 3; ++i)
        for (const std::string& line : of(frame(), "Target")) seen.push_back(line);
    EXPECT_EQ(seen, (Lines{"switching off", "still running"}));
}

TEST_F(World, SequenceStartedOnAnInactiveEntityNeverRuns) {
    entity("Holder").set_active(false);
    Ticker& held = ticker("Holder/Held");
    // The start is dropped, not postponed: reactivating the holder afterwards brings no ticks.
    held.start_sequence(held.ticks(quarter));
    frame();
    entity("Holder").set_active(true);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(tick_times(), std::vector<double>{});
}

// --- delayed calls ---

TEST_F(World, DelayedCallRunsOnceInTheSequenceStepOfTheFrameItIsDue) {
    struct Case {
        float time_scale;
        float delay;  // [s of game time]
        int frame;    // of 0.25 s real time
    };
    // A call runs in the first frame that ends at or after its due time. With a delay of 0.6 that
    // is the third frame, ending at 0.75; at half speed a frame adds only 0.125 s, so 0.5 s takes
    // four.
    const Case cases[] = {{1.0f, 0.0f, 1}, {1.0f, 0.5f, 2}, {1.0f, 0.6f, 3}, {0.5f, 0.5f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " at time scale " << c.time_scale);
        restart();
        game_->clock().set_time_scale(c.time_scale);
        ticker("Target").call_later<&Ticker::ding>(c.delay);
        for (int f = 1; f <= 6; ++f) {
            const Lines target = of(frame(), "Target", true);
            // The position between the two steps matters: delayed calls run after every update and
            // before late_update of the same frame.
            if (f == c.frame) EXPECT_EQ(target, (Lines{"update", "ding", "late_update"}));
            else EXPECT_EQ(target, (Lines{"update", "late_update"})) << "frame " << f;
        }
    }
}

TEST_F(World, EveryWayToRunSomethingLaterKeepsOneTimingRule) {
    // Three steps 0.3 s apart over frames of 0.25 s: each counts from the time the one before
    // was due (0.3, 0.6, 0.9), so they run in the frames ending at 0.5, 0.75 and 1.0 s; counted
    // from the frame that ran the step before, they would drift to 0.5, 1.0 and 1.5 s.
    struct Case {
        const char* how;
        void (*begin)(Ticker& t);
    };
    const Case cases[] = {
        {"a chain of delayed calls, each made by the one before",
         [](Ticker& t) {
             t.links_left = 3;
             t.link_delay = 0.3f;
             t.call_later<&Ticker::link>(0.3f);
         }},
        {"a sequence started with start_sequence", [](Ticker& t) { t.start_sequence(t.waits(3, 0.3f)); }},
        {"a sequence run as delayed calls", [](Ticker& t) { t.call_later(t.waits(3, 0.3f)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        restart();
        // restart() leaves the times alone, so without this each case would also see those of the
        // one before.
        tick_times().clear();
        c.begin(ticker("Target"));
        // Six frames reach 1.5 s, far enough for a drifting third step to show up and for a
        // surplus fourth one to be noticed.
        for (int i = 0; i < 6; ++i) frame();
        EXPECT_EQ(tick_times(), (std::vector<double>{0.5, 0.75, 1.0}));
    }

    // A delayed call made by a sequence counts from the time its wait was due (0.3 + 0.3).
    restart();
    tick_times().clear();
    Ticker& t = ticker("Target");
    t.start_sequence(t.wait_then_call(0.3f, 0.3f));
    for (int i = 0; i < 4; ++i) frame();
    // Due at 0.6, so it runs in the frame ending at 0.75. Counted from the frame that resumed the
    // sequence, at 0.5, it would be due at 0.8 and run at 1.0.
    EXPECT_EQ(tick_times(), std::vector<double>{0.75});
}

TEST_F(World, SequenceRunAsDelayedCallsGoesOnWhileItsEntityIsOffAndCatchesUp) {
    Ticker& held = ticker("Holder/Held");
    held.call_later(held.waits(3, 0.1f));
    entity("Holder").set_active(false);
    // One long frame holds all three waits: they run in it, each at the frame's time.
    frame(0.5f);
    // The waits are due at 0.1, 0.2 and 0.3, all within the one frame. A sequence started with
    // start_sequence would have ended with the switch-off.
    EXPECT_EQ(tick_times(), (std::vector<double>{0.5, 0.5, 0.5}));

    tick_times().clear();
    Ticker& t = ticker("Target");
    t.call_later(t.waits(2, quarter));
    // The clock stands at 0.5, so the waits are due at 0.75 and 1.0. The entity goes at the end of
    // the frame ending at 0.75, after the first wait and before the second.
    scenes().remove(entity("Target"));
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(tick_times(), std::vector<double>{0.75}) << "its first wait ends before the removal at the end of the frame; the removal ends it";
}

TEST_F(World, KitDelayedCallsRunOnTheSameRuleAndTheHandleSaysWhileOneIsPending) {
    Ticker& t = ticker("Target");
    // The second template argument names the handle that tracks this call. The call below has
    // none, so its earlier run must leave the handle active.
    rb::call_delayed<&Ticker::ding, &Ticker::pending>(t, 0.5f);
    rb::call_delayed<&Ticker::ding>(t, quarter);
    EXPECT_TRUE(t.pending.active());
    EXPECT_EQ(of(frame(), "Target"), Lines{"ding"});
    EXPECT_TRUE(t.pending.active()) << "the unbound call ran, the bound one waits";
    EXPECT_EQ(of(frame(), "Target"), Lines{"ding"});
    EXPECT_FALSE(t.pending.active());
}

TEST_F(World, DelayedCallGoesOnWhileItsEntityIsOffButNotAfterRemoval) {
    ticker("Holder/Held").call_later<&Ticker::ding>(quarter);
    entity("Holder").set_active(false);
    EXPECT_EQ(of(frame(), "Held"), Lines{"ding"});

    ticker("Target").call_later<&Ticker::ding>(0.5f);
    // The clock is at 0.25 and the call is due at 0.75, but the entity goes at the end of the
    // frame ending at 0.5, one frame too early for it.
    scenes().remove(entity("Target"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(of(frame(), "Target"), Lines{});
}

// --- Button and ProgressBar ---

TEST_F(World, ButtonRunsItsBindingsInOrder) {
    // No frame is run: click() calls the bindings before it returns, so their lines are already in
    // the journal.
    EXPECT_TRUE(component<rb::Button>("Go").click());
    EXPECT_EQ(journal(), (Lines{"Target.press", "Target.press 7"}));
}

TEST_F(World, ButtonThatRefusesPressesDoesNothing) {
    // Not interactable, disabled, on an inactive entity, under an inactive parent.
    for (const char* path : {"Locked", "Off", "Hidden", "Panel/Inner"}) {
        SCOPED_TRACE(path);
        journal().clear();
        EXPECT_FALSE(component<rb::Button>(path).click());
        EXPECT_EQ(journal(), Lines{});
    }

    rb::Button& go = component<rb::Button>("Go");
    go.interactable = false;
    EXPECT_FALSE(go.click());
    // Put back before the component is disabled, so that each switch is tested alone.
    go.interactable = true;
    go.set_enabled(false);
    EXPECT_FALSE(go.click());
    EXPECT_EQ(journal(), Lines{});
}

TEST_F(World, ButtonSkipsBindingsWhoseTargetWasRemoved) {
    scenes().remove(entity("Target"));
    // The removal is carried out at the end of this frame; before that the target would still
    // exist. The journal is cleared afterwards because the frame writes update lines of its own.
    frame();
    journal().clear();
    // The result says that the press was accepted, not that a binding ran, so it is true even with
    // no target left.
    EXPECT_TRUE(component<rb::Button>("Go").click());
    EXPECT_EQ(journal(), Lines{});
}

TEST(ProgressBar, ReportsItsValueClampedToItsRange) {
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t min, max, value, current;
    };
    // Values at the int32 limits must clamp without overflowing. With min 10 and max 0 the result
    // is 10 for a value inside or above the reversed range; std::clamp requires low not to exceed
    // high, so this case needs its own rule.
    const Case cases[] = {
        {0, 100, 50, 50},   {0, 100, 0, 0},          {0, 100, 100, 100},     {0, 100, -5, 0},
        {0, 100, 150, 100}, {lowest, highest, 0, 0}, {0, 100, lowest, 0},    {0, 100, highest, 100},
        {10, 0, 5, 10},  // an empty range reports its min
        {10, 0, 20, 10},
    };
    for (const Case& c : cases) {
        rb::ProgressBar bar;
        bar.min = c.min;
        bar.max = c.max;
        bar.value = c.value;
        EXPECT_EQ(bar.current(), c.current) << "min " << c.min << ", max " << c.max << ", value " << c.value;
    }
    EXPECT_EQ(rb::ProgressBar{}.current(), 100);
}

}  // namespace
