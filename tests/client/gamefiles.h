#pragma once
// Small game files for client tests: KV6 models of the sizes the client
// checks, written into a folder's kv6/, and a scratch folder to run in.
#include <cstdint>
#include <string>
#include <vector>

struct ModelFile {
    std::string name; // file name without folder and ".kv6"
    int x, y, z;      // sizes
    std::vector<uint32_t> colors; // one voxel per colour, down column (0, 0) then on
    float pivot[3];
};

// Every model file the model list needs, with the player parts at their
// checked sizes; each has a pure black voxel first and a 0x010000 one second.
std::vector<ModelFile> standardmodels();
// Writes the files into dir/kv6/.
void writemodels(const std::string& dir, const std::vector<ModelFile>& files);
// The bytes of one KV6 file.
std::vector<uint8_t> kv6bytes(const ModelFile& m);

// A fresh folder under /tmp that the test process works in (chdir); removed
// with its contents when the object goes.
struct ScratchFolder {
    std::string path;
    ScratchFolder();
    ~ScratchFolder();
    void write(const std::string& name, const std::string& text) const;
};
