// The control vector applied to the local rider: where each control goes,
// the setup's reversed steering and sticky sit/dab, the clutch lever, and
// the bindings deciding which keys drive the rider.
#include "app/rider_input.h"

#include "platform/input.h"
#include "sim/rider.h"
#include "sim/setup.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using Controls = std::array<float, kControlCount>;

constexpr uint32_t key(uint32_t scan_code)
{
    return kKoruKeyBase + scan_code;
}

BikeSetup setup_with(const char* reversed, const char* sticky)
{
    BikeSetup setup = setup_defaults();
    EXPECT_TRUE(setup_read_line(setup, "reverse_steering", reversed));
    EXPECT_TRUE(setup_read_line(setup, "sticky_dab", sticky));
    return setup;
}

class RiderControlsTest : public testing::Test {
protected:
    void SetUp() override { rider->controls.clutch = 1.0f; }
    void TearDown() override
    {
        release_bindings();
        bindings_set_defaults();
    }
    void apply(const Controls& c, const BikeSetup& setup) { apply_rider_controls(*rider, c.data(), setup, input); }

    std::unique_ptr<RiderSlot> rider = std::make_unique<RiderSlot>();
    RiderInput input{};
};

}  // namespace

TEST_F(RiderControlsTest, EachControlReachesItsRiderControl)
{
    const BikeSetup plain = setup_with("No", "No");
    const BikeSetup reversed = setup_with("Yes", "No");
    // index: steer, throttle, front brake, rear brake, shift, clutch, dab, back up, lean
    const struct {
        Controls c;
        bool reversed;
        float steering, throttle, front, rear, dab, back_up, lean;
        int shift;
    } rows[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 0, 0, 0, 0, 0, 0, 0, 0},
        {{1, 0, 0, 0, 0, 0, 0, 0, 0}, false, 1, 0, 0, 0, 0, 0, 0, 0},
        {{1, 0, 0, 0, 0, 0, 0, 0, 0}, true, -1, 0, 0, 0, 0, 0, 0, 0},
        {{-0.25f, 0, 0, 0, 0, 0, 0, 0, 0}, true, 0.25f, 0, 0, 0, 0, 0, 0, 0},
        {{0, 0.5f, 0.25f, 0.75f, 0, 0, 0, 0, 0}, false, 0, 0.5f, 0.25f, 0.75f, 0, 0, 0, 0},
        {{0, 0, 0, 0, 1, 0, 0, 0, 0}, false, 0, 0, 0, 0, 0, 0, 0, 1},
        {{0, 0, 0, 0, -1, 0, 0, 0, 0}, false, 0, 0, 0, 0, 0, 0, 0, -1},
        {{0, 0, 0, 0, 0.5f, 0, 0, 0, 0}, false, 0, 0, 0, 0, 0, 0, 0, 0},    // shift needs more than half
        {{0, 0, 0, 0, -0.51f, 0, 0, 0, 0}, false, 0, 0, 0, 0, 0, 0, 0, -1},
        {{0, 0, 0, 0, 0, 0, 0.4f, 1, 0}, false, 0, 0, 0, 0, 0.4f, 1, 0, 0},  // sit/dab follows the control
        // Lean Forward sums into control 8 as -1; the rider's lean is positive forward.
        {{0, 0, 0, 0, 0, 0, 0, 0, -1}, false, 0, 0, 0, 0, 0, 0, 1, 0},
        {{0, 0, 0, 0, 0, 0, 0, 0, 1}, true, 0, 0, 0, 0, 0, 0, -1, 0},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0.5f}, false, 0, 0, 0, 0, 0, 0, -0.5f, 0},
        // Left and right together with a throttle axis: sums out of range are clamped.
        {{2, 1.5f, 0, 0, 0, 0, 0, 0, 0}, true, -1, 1, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "steer " << row.c[0] << " shift " << row.c[4] << " reversed " << row.reversed);
        apply(row.c, row.reversed ? reversed : plain);
        const RiderControls& r = rider->controls;
        EXPECT_EQ(r.steering, row.steering);
        EXPECT_EQ(r.throttle, row.throttle);
        EXPECT_EQ(r.front_brake, row.front);
        EXPECT_EQ(r.rear_brake, row.rear);
        EXPECT_EQ(r.dab, row.dab);
        EXPECT_EQ(r.back_up, row.back_up);
        EXPECT_EQ(r.lean, row.lean);
        EXPECT_EQ(r.shift, row.shift);
        EXPECT_EQ(r.clutch, 1.0f) << "no lever: engaged";
    }
}

// With "Sticky Sit/Dab" each press through 0.5 flips the dab on or off;
// holding, hovering below 0.5 or releasing changes nothing.
TEST_F(RiderControlsTest, StickySitDabTogglesOnEachPress)
{
    const BikeSetup sticky = setup_with("Yes", "Yes");
    const BikeSetup plain = setup_with("Yes", "No");
    const struct {
        float control;
        const BikeSetup* setup;
        float dab;
    } steps[] = {
        {0, &sticky, 0},     {1, &sticky, 1},     {1, &sticky, 1},   {0, &sticky, 1},
        {0.4f, &sticky, 1},  {0.6f, &sticky, 0},  {0.5f, &sticky, 0}, {0.9f, &sticky, 1},
        {0, &sticky, 1},
        // Switched off: the control itself again, and the toggle forgotten.
        {0, &plain, 0},      {0.7f, &plain, 0.7f},
        // Switched on while held: the held press is not a new one.
        {0.7f, &sticky, 0},  {0, &sticky, 0},     {1, &sticky, 1},
    };
    int i = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(i++);
        Controls c{};
        c[6] = s.control;
        apply(c, *s.setup);
        EXPECT_EQ(rider->controls.dab, s.dab);
    }
}

// The lever pulled disengages at once; let go, the clutch takes a quarter
// second to engage, 1/32 a tic.
TEST_F(RiderControlsTest, TheClutchLeverDisengagesAtOnceAndEngagesGradually)
{
    const BikeSetup setup = setup_defaults();
    Controls c{};
    c[5] = 1.0f;
    apply(c, setup);
    EXPECT_EQ(rider->controls.clutch, 0.0f);
    c[5] = 0.4375f;  // 1 - 8/7 x 0.4375 = 0.5
    apply(c, setup);
    EXPECT_FLOAT_EQ(rider->controls.clutch, 0.03125f);
    c[5] = 0.0f;
    for (int tic = 2; tic <= 32; tic++) {
        apply(c, setup);
        EXPECT_FLOAT_EQ(rider->controls.clutch, float(tic) / 32.0f) << tic;
    }
    apply(c, setup);
    EXPECT_EQ(rider->controls.clutch, 1.0f);
}

// Keys through the bindings to the rider: a rebound key takes over, the
// default setup's reversed steering turns Left into a negative steer, and
// Lean Forward gives a forward (positive) lean.
TEST_F(RiderControlsTest, TheBindingsDecideWhichKeysDriveTheRider)
{
    for (int i = 0; i < kBindingCount; i++)
        resolve_binding(nullptr, bindings()[i]);  // key names need no window
    const BikeSetup setup = setup_defaults();
    float controls[kControlCount];
    auto tic = [&] {
        rebuild_control_vector(controls);
        apply_rider_controls(*rider, controls, setup, input);
    };

    bindings_key_event(int32_t(key(0x2D)), true);   // x: throttle
    bindings_key_event(int32_t(key(0x14B)), true);  // left
    tic();
    EXPECT_EQ(rider->controls.throttle, 1.0f);
    EXPECT_EQ(rider->controls.steering, -1.0f);
    bindings_key_event(int32_t(key(0x2D)), false);
    bindings_key_event(int32_t(key(0x14B)), false);
    bindings_key_event(int32_t(key(0x148)), true);  // up: upshift
    tic();
    EXPECT_EQ(rider->controls.throttle, 0.0f);
    EXPECT_EQ(rider->controls.steering, 0.0f);
    EXPECT_EQ(rider->controls.shift, 1);
    bindings_key_event(int32_t(key(0x148)), false);

    // The lean keys: n leans forward, m back.
    bindings_key_event(bindings()[kBindLeanForward].key_code, true);
    tic();
    EXPECT_EQ(rider->controls.lean, 1.0f) << "Lean Forward";
    bindings_key_event(bindings()[kBindLeanForward].key_code, false);
    bindings_key_event(bindings()[kBindLeanBackward].key_code, true);
    tic();
    EXPECT_EQ(rider->controls.lean, -1.0f) << "Lean Backward";
    bindings_key_event(bindings()[kBindLeanBackward].key_code, false);

    Binding& throttle = bindings()[kBindThrottle];
    throttle.key_name = "q";
    resolve_binding(nullptr, throttle);
    bindings_key_event(int32_t(key(0x2D)), true);
    tic();
    EXPECT_EQ(rider->controls.throttle, 0.0f) << "x no longer opens the throttle";
    bindings_key_event(int32_t(key(0x10)), true);
    tic();
    EXPECT_EQ(rider->controls.throttle, 1.0f) << "q does";
}
