// Runs a fuzz target over files, without a fuzzing engine: every file named on
// the command line, or every file of a folder named there, in name order. Each
// input is also run cut short at every length, since a frame or a text that
// ends early is where parsers go wrong.
#include "FuzzCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}
} // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path path(argv[i]);
        if (fs::is_directory(path)) {
            for (const auto& entry : fs::directory_iterator(path))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        } else {
            inputs.push_back(path);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s FILE|FOLDER...  (no input found)\n", argv[0]);
        return 2;
    }
    std::size_t runs = 0;
    for (const fs::path& path : inputs) {
        const std::vector<std::uint8_t> data = ReadFile(path);
        for (std::size_t size = 0; size <= data.size(); ++size, ++runs)
            LLVMFuzzerTestOneInput(data.data(), size);
    }
    std::printf("%zu inputs, %zu runs: every property held\n", inputs.size(), runs);
    return 0;
}
