// Models written for a ray tracer's scene: the exact text of one mesh and
// of several (wrapped in a union), and a stream that cannot be written. No GL.
#include "render/model_draw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Parses text as the only level of a model named "@statue.rg", so model_export sees exactly what
// the parser built. A failed parse is reported with the parser's error text, but the model is
// still returned.
Model parsed(const std::string& text)
{
    Model model{"@statue.rg", 0, {}, 0};
    ModelLevel level{"@statue.rg", 0.0, {}};
    // The parser fills level.file in place, so the level has to exist before it is moved into the
    // model's levels.
    EXPECT_TRUE(model_parse(text.data(), text.size(), "@statue.rg", level.file)) << level.file.error;
    model.levels.push_back(std::move(level));
    return model;
}

// Exports into a temporary file and reads the whole output back as a string.
std::string exported(const Model& model)
{
    FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    // Returning an empty string lets the caller's comparison fail instead of passing a null stream
    // to model_export.
    if (!out)
        return {};
    EXPECT_TRUE(model_export(&model, out));
    // Right after the export the position is the end of the written text, so ftell gives its
    // length in bytes.
    std::string text(size_t(std::ftell(out)), '\0');
    // Without rewinding, fread would start at the end and read nothing.
    std::rewind(out);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
    std::fclose(out);
    return text;
}

// v is 0.25 and 1 in the file: written as stored, 0.75 and 0.
const char* const kTriangle =
    "8 1 1 1 1 3 1\n"
    "0 0 0  0 0 1  0 1\n"
    "1.5 0 -2  0 0.6 0.8  1 0.25\n"
    "0 1 0  0 1 0  0 0.5\n"
    "0 1 2\n";

// Each list is its count and then its entries, each entry followed by a comma except the last.
// Every coordinate is printed with six decimals.
const char* const kTriangleText =
    "mesh2 {\n"
    "\tvertex_vectors {\n"
    "\t\t3\n"
    "\t\t<0.000000,0.000000,0.000000>,\n"
    "\t\t<1.500000,0.000000,-2.000000>,\n"
    "\t\t<0.000000,1.000000,0.000000>\n"
    "\t}\n"
    "\tnormal_vectors {\n"
    "\t\t3\n"
    "\t\t<0.000000,0.000000,1.000000>,\n"
    "\t\t<0.000000,0.600000,0.800000>,\n"
    "\t\t<0.000000,1.000000,0.000000>\n"
    "\t}\n"
    "\tuv_vectors {\n"
    "\t\t3\n"
    "\t\t<0.000000,0.000000>,\n"
    "\t\t<1.000000,0.750000>,\n"
    "\t\t<0.000000,0.500000>\n"
    "\t}\n"
    "\tface_indices {\n"
    "\t\t1\n"
    "\t\t<0,1,2>\n"
    "\t}\n"
    "}\n";

// Header mode -1, reflectivity 0.5, colour 1 1 1, four vertices, two triangles. File v values 0,
// 0, 1 and 1 come out as 1, 1, 0 and 0 in kQuadText.
const char* const kQuad =
    "-1 0.5 1 1 1 4 2\n"
    "0 0 0  0 0 1  0 0\n"
    "1 0 0  0 0 1  1 0\n"
    "1 1 0  0 0 1  1 1\n"
    "0 1 0  0 0 1  0 1\n"
    "0 1 2  0 2 3\n";

const char* const kQuadText =
    "mesh2 {\n"
    "\tvertex_vectors {\n"
    "\t\t4\n"
    "\t\t<0.000000,0.000000,0.000000>,\n"
    "\t\t<1.000000,0.000000,0.000000>,\n"
    "\t\t<1.000000,1.000000,0.000000>,\n"
    "\t\t<0.000000,1.000000,0.000000>\n"
    "\t}\n"
    "\tnormal_vectors {\n"
    "\t\t4\n"
    "\t\t<0.000000,0.000000,1.000000>,\n"
    "\t\t<0.000000,0.000000,1.000000>,\n"
    "\t\t<0.000000,0.000000,1.000000>,\n"
    "\t\t<0.000000,0.000000,1.000000>\n"
    "\t}\n"
    "\tuv_vectors {\n"
    "\t\t4\n"
    "\t\t<0.000000,1.000000>,\n"
    "\t\t<1.000000,1.000000>,\n"
    "\t\t<1.000000,0.000000>,\n"
    "\t\t<0.000000,0.000000>\n"
    "\t}\n"
    "\tface_indices {\n"
    "\t\t2\n"
    "\t\t<0,1,2>,\n"
    "\t\t<0,2,3>\n"
    "\t}\n"
    "}\n";

TEST(ModelExport, OneMeshIsOneBlock)
{
    EXPECT_EQ(exported(parsed(std::string("RG1\n") + kTriangle)), kTriangleText);
}

TEST(ModelExport, SeveralMeshesAreAUnion)
{
    const std::string text = std::string("RG1\n") + kTriangle + kQuad;
    // Each mesh keeps its own unchanged block, in file order, inside one union block.
    EXPECT_EQ(exported(parsed(text)), std::string("union {\n") + kTriangleText + kQuadText + "}\n");
}

// A mesh whose only triangle is dropped as degenerate: its face list holds
// the count 0 alone and nothing else.
TEST(ModelExport, AnEmptyListIsItsCountAlone)
{
    // The triangle 0 0 0 uses vertex 0 three times, so it is dropped and the face count becomes 0.
    const std::string text = exported(parsed("RG1\n"
                                             "8 1 1 1 1 1 1\n"
                                             "0 0 0  0 0 1  0 1\n"
                                             "0 0 0\n"));
    EXPECT_EQ(text,
              "mesh2 {\n"
              "\tvertex_vectors {\n"
              "\t\t1\n"
              "\t\t<0.000000,0.000000,0.000000>\n"
              "\t}\n"
              "\tnormal_vectors {\n"
              "\t\t1\n"
              "\t\t<0.000000,0.000000,1.000000>\n"
              "\t}\n"
              "\tuv_vectors {\n"
              "\t\t1\n"
              "\t\t<0.000000,0.000000>\n"
              "\t}\n"
              "\tface_indices {\n"
              "\t\t0\n"
              "\t}\n"
              "}\n");
}

TEST(ModelExport, FailsWhenTheStreamCannotBeWritten)
{
    const Model model = parsed(std::string("RG1\n") + kTriangle);
    // Every write to /dev/full fails for lack of space, so model_export must return false here.
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(model_export(&model, full));
    std::fclose(full);
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // A null model fails even with a valid stream open, and a valid model fails with a null
    // stream.
    EXPECT_FALSE(model_export(nullptr, out));
    EXPECT_FALSE(model_export(&model, nullptr));
    std::fclose(out);
}

}  // namespace
