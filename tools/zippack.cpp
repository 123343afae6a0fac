// zippack OUT.zip PASSWORD DIR: packs every regular file below DIR into a
// resource archive the engine can register.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>
#include "ZipWriter.h"

namespace fs = std::filesystem;

namespace {

// Returns the exit status, so that callers can report and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "zippack: %s\n", message.c_str());
    return 1;
}

// An empty file yields empty Bytes, not nullopt, and is packed as an empty entry.
std::optional<tools::Bytes> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    tools::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// An old output file inside DIR must not be packed into its own successor.
bool isOutput(const fs::path& file, const fs::path& output) {
    std::error_code error;
    return fs::weakly_canonical(file, error) == output;
}

// Sorted, so the entry order does not depend on the directory's on-disk order.
std::optional<std::vector<std::string>> relativeFileNames(const fs::path& directory, const fs::path& output) {
    std::error_code error;
    std::vector<std::string> names;
    // The error_code overloads keep the walk from throwing. A failure to open or advance ends the
    // loop, and the check below tells it from a normal end.
    for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error) || isOutput(it->path(), output)) continue;
        // With DIR "assets", "assets/ui/a.png" becomes "ui/a.png"; generic_string() keeps the
        // separator '/' on Windows too.
        names.push_back(it->path().lexically_relative(directory).generic_string());
    }
    if (error) return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

int pack(const std::string& outputPath, const std::string& password, const fs::path& directory) {
    std::error_code error;
    if (!fs::is_directory(directory, error)) return fail(directory.string() + " is not a directory");
    // Listing comes before create(), so a directory that can't be listed leaves an existing
    // archive untouched. weakly_canonical() also accepts an output that doesn't exist yet.
    const auto names = relativeFileNames(directory, fs::weakly_canonical(outputPath, error));
    if (!names) return fail("cannot list " + directory.string());
    auto writer = tools::ZipWriter::create(outputPath, password);
    if (!writer) return fail("cannot create " + outputPath);
    for (const std::string& name : *names) {
        // Files are loaded one at a time, so memory use follows the largest file rather than the
        // whole directory.
        const auto data = readFile(directory / name);
        if (!data) return fail("cannot read " + (directory / name).string());
        if (!writer->add(name, *data)) return fail("cannot add " + name);
    }
    if (!writer->finish()) return fail("cannot finish " + outputPath);
    std::printf("zippack: %zu files into %s\n", names->size(), outputPath.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name counts as one of the four, and an empty password must still be passed as an
    // argument. Usage errors exit with 2, packing failures with 1.
    if (argc != 4) {
        std::fprintf(stderr, "usage: zippack OUT.zip PASSWORD DIR   (an empty PASSWORD writes no encryption)\n");
        return 2;
    }
    return pack(argv[1], argv[2], fs::path(argv[3]));
}
