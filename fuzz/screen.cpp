// Screen descriptions: every element read writes back (its args escaped) as the same element,
// and escaping any text reads back as that text.
#include "engine/ui/screen.h"
#include "fuzz/fuzz_check.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view desc = fuzz::text_of(data, size);
    // Runs on the whole input before any parsing, so escaping is tested even when no element comes
    // out.
    fuzz::check(unescape(escape(desc)) == desc, "escaped text reads back");
    const std::vector<ScreenElement> elements = parse_screen(desc);
    fuzz::check(screen_element_lines(elements).size() == elements.size(), "one line per element");
    for (const ScreenElement& e : elements) {
        // Malformed elements count in the line check above but are not held to the round trip.
        if (e.malformed()) continue;
        std::string written = e.name + "[";
        for (size_t a = 0; a < e.args.size(); ++a) {
            // Separators go in raw and only the parts are escaped: args {{"1","2"},{"a;b"}} give
            // "1,2;" and then the escaped "a;b", whose own semicolon must not split it.
            if (a > 0) written += ';';
            for (size_t i = 0; i < e.args[a].size(); ++i) {
                if (i > 0) written += ',';
                written += escape(e.args[a][i]);
            }
        }
        written += ']';
        const std::vector<ScreenElement> again = parse_screen(written);
        // This check aborts on failure, so again[0] exists when the next one reads it.
        fuzz::check(again.size() == 1 && !again[0].malformed(), "a written element reads");
        fuzz::check(again[0].name == e.name && again[0].args == e.args,
                    "an element reads back the same");
    }
    return 0;
}
