// The KV6 loader: what it keeps of a good file, and a table of broken files
// that are each refused with their reason, without reading outside the bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

#include "kv6build.h"
#include "render/kv6.h"

namespace {

// The outcome of one parse: a null model comes with the reason in problem, and a model that is not
// null belongs to the caller, who passes it to freekv6.
struct Refusal {
    KV6Model* model;
    std::string problem;
};

// Parses an exact-size heap copy, so that the sanitizer build sees any read
// past the end.
Refusal parse(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> exact(bytes);
    char problem[256] = "";
    KV6Model* m = parsekv6(exact.data(), exact.size(), problem, sizeof problem);
    // The message is copied into a std::string here, because the local buffer ends with this call.
    return {m, problem};
}

// A failed ASSERT leaves only this function, so a caller that goes on to read the model must check
// the pointer itself.
void expectsame(const KV6Model* m, const KV6File& f)
{
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->xsize, f.xsize);
    EXPECT_EQ(m->ysize, f.ysize);
    EXPECT_EQ(m->zsize, f.zsize);
    EXPECT_EQ(m->xpivot, f.xpivot);
    EXPECT_EQ(m->ypivot, f.ypivot);
    EXPECT_EQ(m->zpivot, f.zpivot);
    // Fatal on a mismatch, since the voxel loop below indexes both arrays up to the file's count.
    ASSERT_EQ(m->voxelcount, f.voxelcount);
    // One block: the arrays follow the header and each other.
    EXPECT_EQ(static_cast<const void*>(m->voxels), static_cast<const void*>(m + 1));
    // Pointer arithmetic in whole elements: the slice counts start just after the last voxel, and
    // the column counts after xsize slice counts.
    EXPECT_EQ(static_cast<const void*>(m->slicecounts), static_cast<const void*>(m->voxels + m->voxelcount));
    EXPECT_EQ(static_cast<const void*>(m->columncounts), static_cast<const void*>(m->slicecounts + m->xsize));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m) % 4, 0u);
    for (int i = 0; i < f.voxelcount; i++) {
        EXPECT_EQ(m->voxels[i].color, f.voxels[i].color) << i;
        EXPECT_EQ(m->voxels[i].z, f.voxels[i].z) << i;
        EXPECT_EQ(m->voxels[i].faces, f.voxels[i].faces) << i;
        EXPECT_EQ(m->voxels[i].normal, f.voxels[i].normal) << i;
    }
    for (int x = 0; x < f.xsize; x++)
        EXPECT_EQ(m->slicecounts[x], f.slicecounts[x]);
    for (size_t c = 0; c < f.columncounts.size(); c++)
        EXPECT_EQ(m->columncounts[c], f.columncounts[c]);
}

// Builds a new file on each call, so a test may change its copy freely. The z pivot differs from
// the other two, so mixing it up with one of them would show.
KV6File sample()
{
    KV6File f = kv6file(mushroom(), 3.5f, 3.5f, 7.25f);
    return f;
}

TEST(KV6Load, KeepsHeaderAndArrays)
{
    KV6File f = sample();
    ASSERT_GT(f.voxelcount, 50);
    Refusal r = parse(kv6bytes(f));
    expectsame(r.model, f);
    freekv6(r.model);
}

TEST(KV6Load, IgnoresSignatureAndTrailingBytes)
{
    KV6File f = sample();
    std::vector<uint8_t> plain = kv6bytes(f);
    // expectsame does not look at the signature, so f still describes both files after this
    // change.
    f.signature = 0xDEADBEEF;
    std::vector<uint8_t> odd = kv6bytes(f);
    for (int i = 0; i < 1024; i++)
        odd.push_back(uint8_t(i * 7)); // a palette, say
    Refusal a = parse(plain), b = parse(odd);
    expectsame(a.model, f);
    expectsame(b.model, f);
    freekv6(a.model);
    freekv6(b.model);
}

TEST(KV6Load, EmptyModelLoads)
{
    // No voxel is set, yet the three slice counts and the column counts are still stored and must
    // come back as zeros.
    KV6File f = kv6file(VoxelGrid(3, 4, 5), 0, 0, 0);
    ASSERT_EQ(f.voxelcount, 0);
    Refusal r = parse(kv6bytes(f));
    expectsame(r.model, f);
    ASSERT_NE(r.model, nullptr);
    EXPECT_EQ(r.model->slicecounts[2], 0);
    freekv6(r.model);
    // With all sizes zero the arrays are empty and their expected addresses coincide just after
    // the header, but the model must still not be null.
    KV6File none = kv6file(VoxelGrid(0, 0, 0), 0, 0, 0);
    Refusal n = parse(kv6bytes(none));
    expectsame(n.model, none);
    freekv6(n.model);
}

TEST(KV6Load, EveryTruncationIsRefused)
{
    std::vector<uint8_t> bytes = kv6bytes(kv6file(hollowbox(3), 1, 1, 1));
    // Tries each proper prefix, from no bytes at all to one byte short, so cuts in the header and
    // in each array must give the same reason.
    for (size_t n = 0; n < bytes.size(); n++) {
        Refusal r = parse(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)));
        EXPECT_EQ(r.model, nullptr) << n;
        EXPECT_NE(r.problem.find("truncated"), std::string::npos) << n << ": " << r.problem;
    }
}

struct Broken {
    const char* name;
    std::function<void(KV6File&)> mangle;
    const char* reason; // part of the message
};

TEST(KV6Load, BrokenFilesAreRefusedWithTheirReason)
{
    // Each entry breaks a fresh sample. The two huge column cases need a product wider than 32
    // bits: 0x7FFFFFFF squared wraps to 1, which would look tiny, and 65536 * 32768 is 2^31, one
    // more than a signed 32-bit integer holds.
    const Broken cases[] = {
        {"negative xsize", [](KV6File& f) { f.xsize = -1; }, "negative"},
        {"negative zsize", [](KV6File& f) { f.zsize = -5; }, "negative"},
        {"negative voxelcount", [](KV6File& f) { f.voxelcount = -1; }, "negative"},
        {"huge columns", [](KV6File& f) { f.xsize = f.ysize = 0x7FFFFFFF; }, "too large"},
        {"huge columns wrapping 32 bits", [](KV6File& f) { f.xsize = 65536; f.ysize = 32768; }, "too large"},
        {"huge voxel count", [](KV6File& f) { f.voxelcount = 0x7FFFFFFF; }, "too large"},
        {"more voxels than the file", [](KV6File& f) { f.voxelcount += 3; }, "truncated"},
        {"more slices than the file", [](KV6File& f) { f.xsize += 40; }, "truncated"},
        {"slice count off by one", [](KV6File& f) { f.slicecounts[2]++; }, "slice 2"},
        {"column count moved", [](KV6File& f) { f.columncounts[8]++; f.columncounts[9]--; f.columncounts[30]++; }, "slice"},
        {"columns short of the voxel count",
         [](KV6File& f) {
             // Lowering the last slice and its last column together keeps them in agreement, so
             // only the comparison with the header's voxel count can fail.
             f.slicecounts.back()--;
             f.columncounts.back()--;
         },
         "header says"},
        {"z beyond zsize", [](KV6File& f) { f.voxels.back().z = uint16_t(f.zsize); }, "not below zsize"},
        {"z far beyond zsize", [](KV6File& f) { f.voxels[5].z = 60000; }, "not below zsize"},
        {"zsize zero with voxels", [](KV6File& f) { f.zsize = 0; }, "not below zsize"},
        {"column out of order", [](KV6File& f) { std::swap(f.voxels[0].z, f.voxels[1].z); }, "does not follow"},
        {"face bits beyond the six", [](KV6File& f) { f.voxels[3].faces |= 0x40; }, "face bits"},
    };
    for (const Broken& c : cases) {
        KV6File f = sample();
        c.mangle(f);
        Refusal r = parse(kv6bytes(f));
        EXPECT_EQ(r.model, nullptr) << c.name;
        EXPECT_NE(r.problem.find(c.reason), std::string::npos) << c.name << ": " << r.problem;
        // The EXPECTs above do not stop the loop, so a model accepted by mistake still reaches
        // this call.
        freekv6(r.model);
    }
}

// Writes the bytes on construction and deletes the file on destruction, so the path is good only
// while the object lives.
struct TempFile {
    std::string path;
    explicit TempFile(const std::vector<uint8_t>& bytes)
    {
        // There is a current test only while one runs, so a TempFile must be made inside a test.
        // The process id keeps parallel runs apart, but two objects in one test share a path.
        const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
        path = std::string(BUILD_DIR) + "/kv6load_" + t->name() + "_" + std::to_string(getpid()) + ".kv6";
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    ~TempFile() { remove(path.c_str()); }
};

TEST(KV6Load, FilesOnDisk)
{
    KV6File f = sample();
    TempFile good(kv6bytes(f));
    char problem[512] = "";
    KV6Model* m = loadkv6(good.path.c_str(), problem, sizeof problem);
    expectsame(m, f);
    freekv6(m);

    // The game's names use backslashes.
    std::string windows = good.path;
    size_t slash = windows.rfind('/');
    // Only the last separator changes, so the load succeeds only if the loader converts it before
    // opening the file.
    windows[slash] = '\\';
    m = loadkv6(windows.c_str(), problem, sizeof problem);
    expectsame(m, f);
    freekv6(m);

    std::vector<uint8_t> bytes = kv6bytes(f);
    bytes.pop_back();
    // This has the same path as good and replaces its contents, so the loads of the intact file
    // must come first.
    TempFile cut(bytes);
    EXPECT_EQ(loadkv6(cut.path.c_str(), problem, sizeof problem), nullptr);
    EXPECT_NE(std::string(problem).find("could not load kv6 file " + cut.path + ": truncated"), std::string::npos)
        << problem;

    std::string missing = std::string(BUILD_DIR) + "/no_such_model.kv6";
    EXPECT_EQ(loadkv6(missing.c_str(), problem, sizeof problem), nullptr);
    // Only the start of the message and the path are compared; the wording after them is left
    // open.
    EXPECT_NE(std::string(problem).find("could not load kv6 file " + missing), std::string::npos) << problem;
}

} // namespace
