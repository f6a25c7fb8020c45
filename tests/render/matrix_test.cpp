// Matrix math and the matrix stacks, checked against matrices worked out by
// hand. The stacks are driven through the queue; replaying matrix commands
// needs no GL, so no context is made here.
#include "log_capture.h"
#include "render/gl_wrapper.h"
#include "render/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds a matrix from rows as written on paper.
Mat4 rows(std::initializer_list<float> values)
{
    // Values arrive row by row but Mat4 stores columns, so value i (row i / 4, column i % 4) goes
    // to m[column * 4 + row]; value 1, row 0 column 1, lands in m[4]. Values not given stay zero.
    Mat4 m{};
    int i = 0;
    for (float v : values) {
        m.m[(i % 4) * 4 + i / 4] = v;
        ++i;
    }
    return m;
}

// Both matrices are read as column * 4 + row, so a failure names the row and column as written
// with rows().
void expect_matrix(const Mat4& actual, const Mat4& expected, float tolerance = 1e-6f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[c * 4 + r], expected.m[c * 4 + r], tolerance)
                << "row " << r << " column " << c;
}

// The matrix at the stack's current depth; depth 0 is the bottom.
const Mat4& top(int stack)
{
    return g_slgl.stacks[stack][g_slgl.depth[stack]];
}

}  // namespace

TEST(RenderMatrixMath, MultiplyIsRowByColumn)
{
    Mat4 a = rows({1, 2, 0, 0, 0, 1, 3, 0, 0, 0, 1, 4, 5, 0, 0, 1});
    Mat4 b = rows({1, 0, 0, 2, 0, 2, 0, 0, 3, 0, 1, 0, 0, 0, 0, 1});
    // Worked check: row 0 of a, (1, 2, 0, 0), against column 1 of b, (0, 2, 0, 0), gives 4; row 3,
    // (5, 0, 0, 1), against column 3, (2, 0, 0, 1), gives 11.
    expect_matrix(mat4_multiply(a, b), rows({1, 4, 0, 2, 9, 2, 3, 0, 3, 0, 1, 4, 5, 0, 0, 11}));
    expect_matrix(mat4_multiply(mat4_identity(), a), a);
}

TEST(RenderMatrixMath, ElementaryTransforms)
{
    struct Case {
        const char* what;
        Mat4 actual;
        Mat4 expected;
    };
    const float h = std::sqrt(0.5f);
    // Frustum terms are 2n/(r-l), (r+l)/(r-l), 2n/(t-b), (t+b)/(t-b), -(f+n)/(f-n) and -2fn/(f-n):
    // (0, 2, -1, 3, 2, 10) gives 2, 1, 1, 0.5, -1.5 and -5. Ortho (0, 4, 0, 2, -1, 1) gives
    // 2/(r-l) = 0.5 and -(r+l)/(r-l) = -1, likewise per axis with depth negated.
    const Case cases[] = {
        {"translate", mat4_translation(1, -2, 3),
         rows({1, 0, 0, 1, 0, 1, 0, -2, 0, 0, 1, 3, 0, 0, 0, 1})},
        {"scale", mat4_scaling(2, 3, -4), rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -4, 0, 0, 0, 0, 1})},
        {"rotate 90 about z", mat4_rotation(90, 0, 0, 1),
         rows({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"axis is normalised", mat4_rotation(90, 0, 0, 7),
         rows({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"rotate 45 about x", mat4_rotation(45, 1, 0, 0),
         rows({1, 0, 0, 0, 0, h, -h, 0, 0, h, h, 0, 0, 0, 0, 1})},
        {"rotate -90 about y", mat4_rotation(-90, 0, 1, 0),
         rows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1})},
        // A third of a turn about the diagonal takes x to y, y to z, z to x.
        {"rotate 120 about the diagonal", mat4_rotation(120, 1, 1, 1),
         rows({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1})},
        {"zero axis", mat4_rotation(30, 0, 0, 0), mat4_identity()},
        {"symmetric frustum", mat4_frustum(-1, 1, -1, 1, 1, 3),
         rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0})},
        {"off-centre frustum", mat4_frustum(0, 2, -1, 3, 2, 10),
         rows({2, 0, 1, 0, 0, 1, 0.5f, 0, 0, 0, -1.5f, -5, 0, 0, -1, 0})},
        {"ortho", mat4_ortho(0, 4, 0, 2, -1, 1),
         rows({0.5f, 0, 0, -1, 0, 1, 0, -1, 0, 0, -1, 0, 0, 0, 0, 1})},
        {"ortho with depth range", mat4_ortho(-2, 2, -1, 1, 1, 5),
         rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, -1.5f, 0, 0, 0, 1})},
    };
    for (const Case& c : cases) {
        // Names the failing case in each message, since the matrices alone do not say which call
        // made them.
        SCOPED_TRACE(c.what);
        expect_matrix(c.actual, c.expected);
    }
}

class RenderMatrixStack : public ::testing::Test {
protected:
    // The tests below assume this leaves identity tops at depth 0 and an empty queue.
    void SetUp() override { slgl_reset_state(); }
};

TEST_F(RenderMatrixStack, OperationsPostMultiplyTheCurrentMatrix)
{
    slglTranslate(1, 2, 3);
    slglRotate(90, 0, 0, 1);
    slglScale(2, 2, 2);
    // The calls only queue commands; the flush replays them onto the stacks, and only then does
    // the top change.
    slgl_flush_queue();
    // Scale first, then rotate, then translate: x maps to (1, 2 + 2, 3).
    float x[4] = {1, 0, 0, 1}, out[4];
    mat4_transform(top(kStackModelview), x, out);
    EXPECT_NEAR(out[0], 1, 1e-6);
    EXPECT_NEAR(out[1], 4, 1e-6);
    EXPECT_NEAR(out[2], 3, 1e-6);
    EXPECT_NEAR(out[3], 1, 1e-6);
    // Expected is T * R * S: the 90-degree turn about z scaled by 2 gives the upper block (0, -2;
    // 2, 0), and (1, 2, 3) fills the last column.
    expect_matrix(top(kStackModelview), rows({0, -2, 0, 1, 2, 0, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1}));
    // dirty holds one bit per changed stack: a modelview change alone reads 1, with the projection
    // also changed it reads 3.
    EXPECT_EQ(g_slgl.dirty, 1u);
}

TEST_F(RenderMatrixStack, LoadAndMultiplyTakeColumnMajorMatrices)
{
    const float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // A loaded array is taken as column-major, so it must come back element for element.
    slglLoadMatrix(m);
    slgl_flush_queue();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(top(kStackModelview).m[i], m[i]);
    const Mat4 t = mat4_translation(0, 0, 1);
    slglMultMatrix(t.m);
    slgl_flush_queue();
    // The translation picks the third column and adds it to the fourth.
    expect_matrix(top(kStackModelview),
                  rows({1, 5, 9, 13 + 9, 2, 6, 10, 14 + 10, 3, 7, 11, 15 + 11, 4, 8, 12, 16 + 12}));
    slglLoadIdentity();
    slgl_flush_queue();
    expect_matrix(top(kStackModelview), mat4_identity());
}

TEST_F(RenderMatrixStack, PushKeepsTheTopAndPopRestoresIt)
{
    slglTranslate(5, 0, 0);
    slgl_flush_queue();
    // Cleared so the next check sees only what the push does.
    g_slgl.dirty = 0;

    slglPushMatrix();
    slgl_flush_queue();
    EXPECT_EQ(g_slgl.depth[kStackModelview], 1);
    EXPECT_EQ(g_slgl.dirty, 0u) << "a push leaves the top as it was";
    expect_matrix(top(kStackModelview), mat4_translation(5, 0, 0));

    slglRotate(90, 0, 0, 1);
    slgl_flush_queue();
    expect_matrix(top(kStackModelview),
                  mat4_multiply(mat4_translation(5, 0, 0), mat4_rotation(90, 0, 0, 1)));
    g_slgl.dirty = 0;

    slglPopMatrix();
    slgl_flush_queue();
    EXPECT_EQ(g_slgl.depth[kStackModelview], 0);
    // A pop changes the top back, so unlike the push it marks the stack dirty.
    EXPECT_EQ(g_slgl.dirty, 1u);
    expect_matrix(top(kStackModelview), mat4_translation(5, 0, 0));
}

TEST_F(RenderMatrixStack, ModesSelectSeparateStacks)
{
    slglMatrixMode(GL_PROJECTION);
    slglOrtho(0, 4, 0, 2, -1, 1);
    slglPushMatrix();
    slglMatrixMode(GL_MODELVIEW);
    slglTranslate(0, 0, -7);
    slglMatrixMode(0x1234);  // not a matrix mode: changes nothing
    slglScale(3, 3, 3);
    slglMatrixMode(GL_PROJECTION);
    slglFrustum(-1, 1, -1, 1, 1, 3);
    slgl_flush_queue();

    EXPECT_EQ(g_slgl.current_stack, kStackProjection);
    EXPECT_EQ(g_slgl.depth[kStackProjection], 1);
    EXPECT_EQ(g_slgl.depth[kStackModelview], 0);
    EXPECT_EQ(g_slgl.dirty, 3u);
    // The bottom projection entry keeps the ortho alone, since the frustum was multiplied in after
    // the push copied it up.
    expect_matrix(g_slgl.stacks[kStackProjection][0], mat4_ortho(0, 4, 0, 2, -1, 1));
    expect_matrix(top(kStackProjection),
                  mat4_multiply(mat4_ortho(0, 4, 0, 2, -1, 1), mat4_frustum(-1, 1, -1, 1, 1, 3)));
    expect_matrix(top(kStackModelview),
                  mat4_multiply(mat4_translation(0, 0, -7), mat4_scaling(3, 3, 3)));
}

TEST_F(RenderMatrixStack, ThirtySecondPushOverflowsAndChangesNothing)
{
    // Opened before the commands so errors logged during the flushes land in its file.
    LogCapture log;
    slglTranslate(1, 2, 3);
    // 31 pushes take depth from 0 to 31, which fills the stack; the next push is refused.
    for (int i = 0; i < 31; ++i)
        slglPushMatrix();
    slgl_flush_queue();
    EXPECT_EQ(g_slgl.depth[kStackModelview], 31);
    EXPECT_EQ(log.count("Error: slglPushMatrix overflowed"), 0);

    g_slgl.dirty = 0;
    slglPushMatrix();
    slgl_flush_queue();
    EXPECT_EQ(g_slgl.depth[kStackModelview], 31);
    EXPECT_EQ(g_slgl.dirty, 0u);
    expect_matrix(top(kStackModelview), mat4_translation(1, 2, 3));
    EXPECT_EQ(log.count("Error: slglPushMatrix overflowed"), 1);

    // The stack still works: pops walk back down to the bottom.
    for (int i = 0; i < 31; ++i)
        slglPopMatrix();
    slgl_flush_queue();
    EXPECT_EQ(g_slgl.depth[kStackModelview], 0);
    EXPECT_EQ(log.count("Error: slglPopMatrix with empty stack"), 0);
}

TEST_F(RenderMatrixStack, PopOfEmptyStackIsLoggedAndHarmless)
{
    LogCapture log;
    slglScale(2, 2, 2);
    slgl_flush_queue();
    g_slgl.dirty = 0;

    slglPopMatrix();
    slgl_flush_queue();
    EXPECT_EQ(log.count("Error: slglPopMatrix with empty stack"), 1);
    EXPECT_EQ(g_slgl.depth[kStackModelview], 0);
    EXPECT_EQ(g_slgl.dirty, 0u);
    expect_matrix(top(kStackModelview), mat4_scaling(2, 2, 2));

    // After the failed pop the stack still works: the push copies the scale to slot 0 and the
    // translate lands on slot 1.
    slglPushMatrix();
    slglTranslate(1, 0, 0);
    slgl_flush_queue();
    EXPECT_EQ(g_slgl.depth[kStackModelview], 1);
    expect_matrix(g_slgl.stacks[kStackModelview][0], mat4_scaling(2, 2, 2));
    expect_matrix(top(kStackModelview),
                  mat4_multiply(mat4_scaling(2, 2, 2), mat4_translation(1, 0, 0)));
}

TEST_F(RenderMatrixStack, FullQueueFlushesBeforeAppending)
{
    // Each translate takes 4 words; the queue holds 1,048,576.
    const int fit = int(kQueueWords / 4);
    for (int i = 0; i < fit; ++i)
        slglTranslate(1, 0, 0);
    // Exactly full with 262,144 commands, and nothing replayed yet, so the top is still the
    // identity.
    EXPECT_EQ(g_slgl.queue_fill, kQueueWords);
    expect_matrix(top(kStackModelview), mat4_identity());

    // This command does not fit, so the queue is replayed first: the top becomes
    // translation(262144, 0, 0) and only the new command's 4 words remain queued.
    slglTranslate(1, 0, 0);
    EXPECT_EQ(g_slgl.queue_fill, 4u) << "the full queue was replayed before the new command";
    expect_matrix(top(kStackModelview), mat4_translation(float(fit), 0, 0));
    slgl_flush_queue();
    // The explicit flush then applies the last translate, one more unit of x.
    expect_matrix(top(kStackModelview), mat4_translation(float(fit + 1), 0, 0));
}
