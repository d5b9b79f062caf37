// schemgen: writes the package's schematic files from their readable descriptions.
//
//   schemgen IN.txt OUT.qdf           one file
//   schemgen SRC_DIR OUT_DIR          every SRC_DIR/NAME.txt to OUT_DIR/NAME.qdf
//   schemgen --check SRC_DIR OUT_DIR  exit 1 when a written file differs from its description
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/schemgen/description.h"

namespace fs = std::filesystem;
using namespace tessera;

namespace {

// Binary mode keeps the bytes as they are on disk, which the comparison in check mode relies on.
// An empty file gives an empty text, not a failure.
bool read_file(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// 0 written or equal, 1 differs (check mode), 2 error.
int convert(const fs::path& in, const fs::path& out, bool check) {
    std::string text, error;
    if (!read_file(in, text)) {
        std::cerr << in.string() << ": cannot read\n";
        return 2;
    }
    auto s = parse_schematic_description(text, &error);
    if (!s) {
        std::cerr << in.string() << ": " << error << "\n";
        return 2;
    }
    std::string bytes = encode_schematic(*s);
    if (check) {
        std::string old;
        // A missing or unreadable output counts as differing, so it gives 1 and not 2. Encoded
        // bytes are compared, so a change in the encoding shows up even when the description
        // stayed the same.
        if (!read_file(out, old) || old != bytes) {
            std::cerr << out.string() << ": differs from " << in.string()
                      << " (run schemgen to rewrite it)\n";
            return 1;
        }
        return 0;
    }
    // The bytes first go to a file beside the target, and the rename comes only after the flush
    // succeeded and the end of the block closed the stream. A failed write thus leaves the
    // previous output as it was.
    fs::path tmp = out;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f.flush()) {
            std::cerr << tmp.string() << ": cannot write\n";
            return 2;
        }
    }
    fs::rename(tmp, out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool check = !args.empty() && args[0] == "--check";
    if (check) args.erase(args.begin());
    if (args.size() != 2) {
        std::cerr << "usage: schemgen [--check] IN.txt OUT.qdf | SRC_DIR OUT_DIR\n";
        return 2;
    }
    fs::path in = args[0], out = args[1];
    std::error_code ec;
    // A path that does not exist is no directory either, so it goes to convert, which reports that
    // it cannot be read.
    if (!fs::is_directory(in, ec)) return convert(in, out, check);
    std::vector<fs::path> sources;
    for (const auto& e : fs::directory_iterator(in, ec))
        if (e.path().extension() == ".txt") sources.push_back(e.path());
    if (ec) {
        std::cerr << in.string() << ": " << ec.message() << "\n";
        return 2;
    }
    std::sort(sources.begin(), sources.end());
    if (!check) fs::create_directories(out, ec);
    int worst = 0;
    for (const fs::path& src : sources) {
        // Appending the suffix to the stem keeps inner dots: a.b.txt becomes a.b.qdf.
        fs::path dst = out / src.stem();
        dst += ".qdf";
        // A source that convert rejects does not stop the rest. The highest code wins: one
        // differing file (1) and one malformed description (2) give 2.
        worst = std::max(worst, convert(src, dst, check));
    }
    return worst;
}
