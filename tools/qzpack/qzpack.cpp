// qzpack: packs asset files into a ".qzp" container, or compresses an XML document
// into the "ZXML" form. The bytes come from the engine's own writer, so whatever
// this tool writes the engine reads.
#include "core/foundation/TAssetPackWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns the status instead of exiting, so main can return the call directly. 2 marks a wrong
// command line, while Pack and Zxml return 1 when the work itself fails.
int Usage() {
    std::fprintf(stderr,
                 "usage:\n"
                 "  qzpack pack <folder-or-file> <out.qzp>\n"
                 "      every file below the folder becomes an entry named by its path\n"
                 "      relative to the folder ('/' separated); a single file becomes an\n"
                 "      entry named by its file name\n"
                 "  qzpack zxml <in.xml> <out>\n"
                 "      writes the document in the compressed ZXML form\n");
    return 2;
}

// Binary mode keeps the bytes exactly as stored. *out is assigned only after the read has
// succeeded, so on false the caller's string is unchanged.
bool ReadWhole(const fs::path& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    // The check is on the input stream, not on text: inserting an empty file's buffer sets failbit
    // on text, yet an empty file is a valid read and gives an empty string.
    if (in.bad())
        return false;
    *out = std::move(text).str();
    return true;
}

bool WriteWhole(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a write that fails late, as on a full disk, shows in
    // the stream state tested next.
    out.close();
    return static_cast<bool>(out);
}

// The output may sit inside the folder being packed; it must not pack itself.
bool SameFile(const fs::path& a, const fs::path& b) {
    // The output usually does not exist on a first run, and equivalent reports an error for a
    // missing file, so existence is tested first. equivalent compares the files themselves, so two
    // spellings of one path still match.
    std::error_code ec;
    return fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

// Works in three passes: collect the names and paths, sort them, then read each file into the
// writer. The output path is used for writing only at WriteToFile, after every entry has been
// added, so an unreadable file or a refused name ends the run before that.
int Pack(const fs::path& source, const fs::path& output) {
    std::error_code ec;
    std::vector<std::pair<std::string, fs::path>> files;
    if (fs::is_directory(source, ec)) {
        fs::recursive_directory_iterator it(source, fs::directory_options::follow_directory_symlink, ec);
        if (ec) {
            std::fprintf(stderr, "qzpack: cannot list %s: %s\n", source.c_str(), ec.message().c_str());
            return 1;
        }
        for (const fs::directory_entry& entry : it) {
            if (!entry.is_regular_file(ec) || SameFile(entry.path(), output))
                continue;
            // The entry name drops the source folder: with source "data", the file "data/ui/a.png"
            // becomes "ui/a.png".
            files.emplace_back(entry.path().lexically_relative(source).generic_string(), entry.path());
        }
    } else if (fs::is_regular_file(source, ec)) {
        files.emplace_back(source.filename().generic_string(), source);
    } else {
        std::fprintf(stderr, "qzpack: %s is neither a folder nor a file\n", source.c_str());
        return 1;
    }
    // Sorted, so the same folder always gives the same container.
    std::sort(files.begin(), files.end());

    OC50::TAssetPackWriter writer;
    for (const auto& [name, path] : files) {
        std::string bytes;
        if (!ReadWhole(path, &bytes)) {
            std::fprintf(stderr, "qzpack: cannot read %s\n", path.c_str());
            return 1;
        }
        if (!writer.AddEntry(name, bytes)) {
            std::fprintf(stderr, "qzpack: cannot add %s (name longer than %zu bytes, or a second "
                                 "name differing only in letter case)\n",
                         name.c_str(), OC50::TAssetPackWriter::MaxNameLength);
            return 1;
        }
    }
    std::string error;
    if (!writer.WriteToFile(output.string(), &error)) {
        std::fprintf(stderr, "qzpack: %s\n", error.c_str());
        return 1;
    }
    std::printf("qzpack: %zu entries -> %s\n", writer.GetEntryCount(), output.c_str());
    return 0;
}

// The document is read and compressed in memory before WriteWhole opens the output, because
// opening truncates it. A failed read or compression thus leaves an existing output as it was.
int Zxml(const fs::path& input, const fs::path& output) {
    std::string text;
    if (!ReadWhole(input, &text)) {
        std::fprintf(stderr, "qzpack: cannot read %s\n", input.c_str());
        return 1;
    }
    std::string packed;
    if (!OC50::TAssetPackWriter::CompressXml(text, &packed)) {
        std::fprintf(stderr, "qzpack: cannot compress %s (larger than %u bytes?)\n", input.c_str(),
                     OC50::TAssetPackWriter::MaxXmlLength);
        return 1;
    }
    if (!WriteWhole(output, packed)) {
        std::fprintf(stderr, "qzpack: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Both commands take exactly two operands, so one count serves for both: program, command,
    // input, output.
    if (argc != 4)
        return Usage();
    const std::string command = argv[1];
    if (command == "pack")
        return Pack(argv[2], argv[3]);
    if (command == "zxml")
        return Zxml(argv[2], argv[3]);
    return Usage();
}
