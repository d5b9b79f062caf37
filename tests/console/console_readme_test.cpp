// The README's console table and the console's usages (the engine's and the packages') are the
// same list, so that neither can drift from the other.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "engine/mapgen/mapgen.h"
#include "engine/server/console.h"
#include "game/packages.h"

namespace tessera {
namespace {

// The first cell of each row of the table under "## Console" whose header starts with `header`:
// the text between backticks, `\|` read as `|`.
std::vector<std::string> readme_column(const std::string& readme, const std::string& header) {
    std::vector<std::string> out;
    // The newline in the search makes the heading start a line, and the + 1 below drops it so that
    // the first line read is the heading itself.
    const size_t section = readme.find("\n## Console");
    if (section == std::string::npos) return out;
    std::istringstream in(readme.substr(section + 1));
    std::string line;
    bool in_table = false;
    // The section's own heading also begins with "## ", so the first line is exempt from the test
    // that ends the section.
    bool first_heading = true;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0 && !first_heading) break;
        first_heading = false;
        if (line.rfind(header, 0) == 0) {
            in_table = true;
            continue;
        }
        if (!in_table) continue;
        // The first line that is not a table row ends the table, so later tables in the section
        // are not mixed in.
        if (line.rfind("|", 0) != 0) break;
        if (line.rfind("|---", 0) == 0) continue;
        const size_t open = line.find('`');
        // Without an opening backtick the search is skipped, since `open + 1` would wrap to 0.
        size_t close = open == std::string::npos ? open : line.find('`', open + 1);
        if (close == std::string::npos) {
            // A row without a usage is kept as a marker, so the comparison fails on it instead of
            // missing it.
            out.push_back("(no usage in: " + line + ")");
            continue;
        }
        std::string usage;
        for (size_t i = open + 1; i < close; ++i) {
            // Drops only the backslash, so `a\|b` is read as `a|b`.
            if (line[i] == '\\' && i + 1 < close && line[i + 1] == '|') continue;
            usage += line[i];
        }
        out.push_back(usage);
    }
    return out;
}

std::string read_readme() {
    // A file that cannot be opened yields empty text, which the tests then report as a missing
    // table.
    std::ifstream file(TESSERA_README_PATH);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::map<std::string, std::string> by_name(const std::vector<std::string>& usages) {
    std::map<std::string, std::string> out;
    // A usage without arguments has no space and is its own key. Repeated names overwrite each
    // other, which the size comparison below detects.
    for (const std::string& u : usages) out[u.substr(0, u.find(' '))] = u;
    return out;
}

TEST(ConsoleReadme, TableListsEveryCommandWithItsUsage) {
    const std::vector<std::string> readme = readme_column(read_readme(), "| command |");
    ASSERT_FALSE(readme.empty()) << "no command table in the README's console section";
    const auto listed = by_name(readme);
    const auto known = by_name(Console::command_usages(game_console_help()));
    EXPECT_EQ(listed.size(), readme.size()) << "a command is listed twice in the README";
    for (const auto& [name, usage] : known) {
        auto it = listed.find(name);
        if (it == listed.end())
            ADD_FAILURE() << "the README does not list `" << usage << "`";
        else
            EXPECT_EQ(it->second, usage) << "the README's usage of " << name << " differs";
    }
    for (const auto& [name, usage] : listed)
        if (!known.count(name))
            ADD_FAILURE() << "the README lists `" << usage << "`, which is no command";
}

TEST(ConsoleReadme, MapGeneratorKindsAreThoseTheEngineKnows) {
    std::vector<std::string> known;
    for (const MapgenKindInfo& k : MAPGEN_KINDS) known.emplace_back(k.name);
    // Compares whole lists, so the order of the rows counts too.
    EXPECT_EQ(readme_column(read_readme(), "| kind |"), known);
}

}  // namespace
}  // namespace tessera
