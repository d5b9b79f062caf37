/*
 * Feeds descriptions to parse_screen and compares the elements it returns, then checks the line
 * listing and the builder that writes such text. An element is a name and a bracketed body, where
 * `;` separates args and `,` separates the items of one arg. Text that cannot be read becomes an
 * element named "?" with an error and its raw text, so callers get a list back instead of a
 * failure. The table of well-formed examples is shared data for the first test; the other tests
 * carry their own input.
 */
#include <gtest/gtest.h>

#include "engine/ui/screen.h"

namespace tessera {
namespace {

using Args = std::vector<std::vector<std::string>>;

// A description of one element and what it must read as. The outer level of args is split at `;`
// and the inner one at `,`, so `size[10,8;true]` gives {{"10", "8"}, {"true"}}.
struct Case {
    const char* text;
    const char* name;
    // Empty brackets give no args at all, while an empty place next to a `;` gives an arg holding
    // one empty item, as at the end of `list[context;main;2,0.8;6,1;]`.
    Args args;
};

// One well-formed example of each kind, with the args it must read as.
const Case kWellFormed[] = {
    {"size[10,9.1]", "size", {{"10", "9.1"}}},
    {"size[10,8;true]", "size", {{"10", "8"}, {"true"}}},
    {"position[0.5,0.5]", "position", {{"0.5", "0.5"}}},
    {"anchor[0,1]", "anchor", {{"0", "1"}}},
    {"padding[0.05,0.05]", "padding", {{"0.05", "0.05"}}},
    {"no_prepend[]", "no_prepend", {}},
    {"real_coordinates[true]", "real_coordinates", {{"true"}}},
    {"bgcolor[#080808BB;true]", "bgcolor", {{"#080808BB"}, {"true"}}},
    {"listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]",
     "listcolors",
     {{"#00000069"}, {"#5A5A5A"}, {"#141318"}, {"#30434C"}, {"#FFF"}}},
    {"background[5,5;1,1;gui_formbg_trader.png;true]",
     "background",
     {{"5", "5"}, {"1", "1"}, {"gui_formbg_trader.png"}, {"true"}}},
    {"background9[0,0;1,1;bg.png;true;8]",
     "background9",
     {{"0", "0"}, {"1", "1"}, {"bg.png"}, {"true"}, {"8"}}},
    {"image[3.75,1.5;1,1;gui_furnace_arrow_bg.png^[transformR270]",
     "image",
     {{"3.75", "1.5"}, {"1", "1"}, {"gui_furnace_arrow_bg.png^[transformR270"}}},
    {"image_button[0,0;1,1;a.png;go;Go]",
     "image_button",
     {{"0", "0"}, {"1", "1"}, {"a.png"}, {"go"}, {"Go"}}},
    {"image_button[0,0;1,1;a.png;go;;false;false;b.png]",
     "image_button",
     {{"0", "0"}, {"1", "1"}, {"a.png"}, {"go"}, {""}, {"false"}, {"false"}, {"b.png"}}},
    {"image_button_exit[9.1,0;1.2,1.2;btn_x.png;quit;]",
     "image_button_exit",
     {{"9.1", "0"}, {"1.2", "1.2"}, {"btn_x.png"}, {"quit"}, {""}}},
    {"button[2.5,3.5;3,1;mob_rename;Rename]",
     "button",
     {{"2.5", "3.5"}, {"3", "1"}, {"mob_rename"}, {"Rename"}}},
    {"button_exit[2.5,7.5;3,1;save;Save]",
     "button_exit",
     {{"2.5", "7.5"}, {"3", "1"}, {"save"}, {"Save"}}},
    {"item_image[0,0;1,1;default:stone]",
     "item_image",
     {{"0", "0"}, {"1", "1"}, {"default:stone"}}},
    {"item_image_button[3.5,1;1,1;default:dirt 5;prices#1#4;]",
     "item_image_button",
     {{"3.5", "1"}, {"1", "1"}, {"default:dirt 5"}, {"prices#1#4"}, {""}}},
    {"label[0.5,0;by ana]", "label", {{"0.5", "0"}, {"by ana"}}},
    {"vertlabel[0,0;up]", "vertlabel", {{"0", "0"}, {"up"}}},
    {"field[0.5,1;7.5,0;title;Book title :;Old]",
     "field",
     {{"0.5", "1"}, {"7.5", "0"}, {"title"}, {"Book title :"}, {"Old"}}},
    {"field[hidden;;secret]", "field", {{"hidden"}, {""}, {"secret"}}},
    {"pwdfield[0,0;3,1;pw;Password]", "pwdfield", {{"0", "0"}, {"3", "1"}, {"pw"}, {"Password"}}},
    {"textarea[0.5,1.5;7.5,7;;Some text;]",
     "textarea",
     {{"0.5", "1.5"}, {"7.5", "7"}, {""}, {"Some text"}, {""}}},
    {"hypertext[1.17,3;8.29,1;msg;<center><b>No item to show</b></center>]",
     "hypertext",
     {{"1.17", "3"}, {"8.29", "1"}, {"msg"}, {"<center><b>No item to show</b></center>"}}},
    {"tablecolumns[color;text;image,0=a.png,1=b.png]",
     "tablecolumns",
     {{"color"}, {"text"}, {"image", "0=a.png", "1=b.png"}}},
    {"tableoptions[background=#00000000;border=false]",
     "tableoptions",
     {{"background=#00000000"}, {"border=false"}}},
    {"table[0,0;5,5;list;a,b,c;2]",
     "table",
     {{"0", "0"}, {"5", "5"}, {"list"}, {"a", "b", "c"}, {"2"}}},
    {"textlist[0,0;5,5;items;one,two;1;false]",
     "textlist",
     {{"0", "0"}, {"5", "5"}, {"items"}, {"one", "two"}, {"1"}, {"false"}}},
    {"dropdown[0,0;3;colour;red,green;2]",
     "dropdown",
     {{"0", "0"}, {"3"}, {"colour"}, {"red", "green"}, {"2"}}},
    {"checkbox[0,0;on;Enable;true]", "checkbox", {{"0", "0"}, {"on"}, {"Enable"}, {"true"}}},
    {"tooltip[quit;Close]", "tooltip", {{"quit"}, {"Close"}}},
    {"tooltip[0,0;1,1;Area tip;#000;#FFF]",
     "tooltip",
     {{"0", "0"}, {"1", "1"}, {"Area tip"}, {"#000"}, {"#FFF"}}},
    {"style[fav;bgimg=a.png;bgimg_pressed=b.png]",
     "style",
     {{"fav"}, {"bgimg=a.png"}, {"bgimg_pressed=b.png"}}},
    {"style_type[button;border=false]", "style_type", {{"button"}, {"border=false"}}},
    {"container[1,2]", "container", {{"1", "2"}}},
    {"container_end[]", "container_end", {}},
    {"scroll_container[0,0;5,5;sb;vertical;0.1]",
     "scroll_container",
     {{"0", "0"}, {"5", "5"}, {"sb"}, {"vertical"}, {"0.1"}}},
    {"scroll_container_end[]", "scroll_container_end", {}},
    {"scrollbar[5,0;0.3,5;vertical;sb;0]",
     "scrollbar",
     {{"5", "0"}, {"0.3", "5"}, {"vertical"}, {"sb"}, {"0"}}},
    {"scrollbaroptions[max=100;smallstep=10]", "scrollbaroptions", {{"max=100"}, {"smallstep=10"}}},
    {"tabheader[0,0;pockui_nav_tabs;Craft,Creative;1;true;false]",
     "tabheader",
     {{"0", "0"}, {"pockui_nav_tabs"}, {"Craft", "Creative"}, {"1"}, {"true"}, {"false"}}},
    {"box[0,0;1,1;#FF0000]", "box", {{"0", "0"}, {"1", "1"}, {"#FF0000"}}},
    {"list[current_player;main;2.5,8.33;5,1;]",
     "list",
     {{"current_player"}, {"main"}, {"2.5", "8.33"}, {"5", "1"}, {""}}},
    {"list[current_player;main;1,5.2;8,3;5]",
     "list",
     {{"current_player"}, {"main"}, {"1", "5.2"}, {"8", "3"}, {"5"}}},
    {"list[nodemeta:-12,3,40;main;1,0;8,4;]",
     "list",
     {{"nodemeta:-12", "3", "40"}, {"main"}, {"1", "0"}, {"8", "4"}, {""}}},
    {"list[detached:creative_ana;main;0,0;8,4]",
     "list",
     {{"detached:creative_ana"}, {"main"}, {"0", "0"}, {"8", "4"}}},
    {"list[current_name;fuel;3.75,2.5;1,1;]",
     "list",
     {{"current_name"}, {"fuel"}, {"3.75", "2.5"}, {"1", "1"}, {""}}},
    {"list[context;main;2,0.8;6,1;]",
     "list",
     {{"context"}, {"main"}, {"2", "0.8"}, {"6", "1"}, {""}}},
    {"listring[current_name;dst]", "listring", {{"current_name"}, {"dst"}}},
    {"listring[]", "listring", {}},
    {"set_focus[name;true]", "set_focus", {{"name"}, {"true"}}},
    {"field_close_on_enter[name;false]", "field_close_on_enter", {{"name"}, {"false"}}},
    {"animated_image[0,0;1,1;anim;a.png;4;100;1]",
     "animated_image",
     {{"0", "0"}, {"1", "1"}, {"anim"}, {"a.png"}, {"4"}, {"100"}, {"1"}}},
};

TEST(ParseScreen, EachElementKind) {
    // Some kinds appear more than once because they accept several arg counts, such as field with
    // three or five, or listring with none or two.
    for (const Case& c : kWellFormed) {
        auto elements = parse_screen(c.text);
        ASSERT_EQ(elements.size(), 1u) << c.text;
        const ScreenElement& e = elements[0];
        // A rejected example would have the name "?", so the parser's error is printed to show the
        // reason.
        EXPECT_EQ(e.name, c.name) << c.text << ": " << e.error;
        EXPECT_EQ(e.args, c.args) << c.text;
        // Raw covers the element from its name through the closing bracket.
        EXPECT_EQ(e.raw, c.text);
        EXPECT_TRUE(e.error.empty()) << c.text;
        // The name lookup must agree with the parser on every kind in the table.
        EXPECT_TRUE(is_screen_element(c.name));
    }
}

TEST(ParseScreen, WholeScreenWithWhitespaceBetweenElements) {
    // Newlines, a carriage return, a tab and spaces between elements are skipped and end up in no
    // name, which the comparisons below would reveal.
    auto elements = parse_screen(
        "size[10,9.1]\n  bgcolor[#080808BB;true]\r\n\tlist[current_player;main;1,5.22;8,3;5] \n");
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].name, "size");
    EXPECT_EQ(elements[1].name, "bgcolor");
    EXPECT_EQ(elements[2].name, "list");
    // arg() gives back the items of one arg joined by commas, which suits text; item() picks a
    // single one. Both count from zero.
    EXPECT_EQ(elements[2].arg(2), "1,5.22");
    EXPECT_EQ(elements[2].item(4, 0), "5");
    // An index past the end yields an empty string, so optional trailing args can be read without
    // checking the count first.
    EXPECT_EQ(elements[2].item(9, 9), "");
    EXPECT_EQ(elements[2].arg(9), "");
    EXPECT_EQ(find_elements(elements, "list").size(), 1u);
}

TEST(ParseScreen, EscapedTextStaysInsideItsArg) {
    // The title holds every separator, a backslash and text that looks like the start of another
    // label. Unescaped, its `]` would close the field and the rest would be read as more elements.
    std::string title = "My book; [draft], part 1 \\ end]label[0,0;x";
    std::string desc = "field[0.5,1;7.5,0;title;Book title :;" + escape(title) + "]" +
                       "textarea[0.5,1.5;7.5,7;;" + escape("a\nb,c") + ";]";
    auto elements = parse_screen(desc);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].name, "field");
    // Index 4 is the default text, after position, size, name and label. It comes back already
    // unescaped, so callers must not unescape it again.
    EXPECT_EQ(elements[0].args[4], std::vector<std::string>{title});
    EXPECT_EQ(elements[1].name, "textarea");
    EXPECT_EQ(elements[1].arg(3), "a\nb,c");
    // arg() joins items with commas, so the check above would also pass if the escaped comma had
    // split the text. One item proves that it did not.
    EXPECT_EQ(elements[1].args[3].size(), 1u);
}

// Input for one malformed element, with the raw text and the exact message expected.
struct BadCase {
    const char* text;
    const char* raw;  // of the malformed element
    const char* error;
};

TEST(ParseScreen, MalformedElementsAreReportedAndReadingGoesOn) {
    // The cases cover names, missing brackets, arg counts and inventory locations. A misspelt name
    // such as `lable` is unknown, while a capital, a trailing space or an empty name is bad in
    // form and gets another message. A location may span several items: `nodemeta:1,x,3` is one
    // arg of three items, and the message quotes it whole.
    const BadCase cases[] = {
        {"lable[0,0;x]", "lable[0,0;x]", "unknown element \"lable\""},
        {"label[0,0]", "label[0,0]", "\"label\" takes 2 args, not 1"},
        {"field[a;b]", "field[a;b]", "\"field\" takes 3 or 5 args, not 2"},
        {"list[bogus;main;0,0;1,1;]", "list[bogus;main;0,0;1,1;]",
         "unknown inventory location \"bogus\""},
        {"list[nodemeta:1,x,3;main;0,0;1,1;]", "list[nodemeta:1,x,3;main;0,0;1,1;]",
         "unknown inventory location \"nodemeta:1,x,3\""},
        {"listring[context]", "listring[context]", "\"listring\" takes 0 or 2 args, not 1"},
        {"style[]", "style[]", "\"style\" needs at least 1 args"},
        {"Label[0,0;x]", "Label[0,0;x]", "bad element name \"Label\""},
        {"size [1,1]", "size [1,1]", "bad element name \"size \""},
        {"stray]", "stray]", "missing ["},
        {"[0,0]", "[0,0]", "bad element name \"\""},
    };
    for (const BadCase& c : cases) {
        // A good element follows directly, so it is found only if reading resumes right after the
        // bad element's `]`.
        auto elements = parse_screen(std::string(c.text) + "size[1,1]");
        ASSERT_EQ(elements.size(), 2u) << c.text;
        EXPECT_EQ(elements[0].name, "?") << c.text;
        EXPECT_TRUE(elements[0].malformed());
        EXPECT_EQ(elements[0].raw, c.raw);
        EXPECT_EQ(elements[0].error, c.error) << c.text;
        // Args are empty even where the body could be split: `label[0,0]` has one arg, which the
        // message counts, yet none is handed out. Code that reads args without looking at
        // malformed() sees no half-valid data.
        EXPECT_TRUE(elements[0].args.empty());
        EXPECT_EQ(elements[1].name, "size") << c.text;
    }
}

TEST(ParseScreen, UnterminatedTextEndsReading) {
    // Each pair is the input and the raw text expected for its unread tail. An escaped `]` does
    // not close an element, and a lone backslash at the end of the text does not make the reader
    // run past it.
    const char* cases[][2] = {
        {"size[1,1]label[0,0;never closed", "label[0,0;never closed"},
        {"size[1,1]label[0,0;escaped end\\]", "label[0,0;escaped end\\]"},
        {"size[1,1]label[0,0;trailing backslash\\", "label[0,0;trailing backslash\\"},
        {"size[1,1]words", "words"},
    };
    for (auto& c : cases) {
        auto elements = parse_screen(c[0]);
        // The whole tail becomes one malformed element, because without a closing bracket there is
        // no point to resume from.
        ASSERT_EQ(elements.size(), 2u) << c[0];
        EXPECT_EQ(elements[0].name, "size");
        EXPECT_EQ(elements[1].name, "?");
        EXPECT_EQ(elements[1].raw, c[1]);
    }
    // The message depends on how far reading got: after an opening bracket the closing one is
    // missing, and with no opening bracket that one is reported.
    EXPECT_EQ(parse_screen("label[0,0;never closed")[0].error, "missing ]");
    EXPECT_EQ(parse_screen("words")[0].error, "missing [");
}

TEST(ParseScreen, EmptyAndBlankTextHaveNoElements) {
    // Blank text gives an empty list, not a malformed element as a stray word would.
    EXPECT_TRUE(parse_screen("").empty());
    EXPECT_TRUE(parse_screen(" \n\t ").empty());
}

TEST(ParseScreen, ArbitraryBytesNeverBreakTheReader) {
    // Every prefix of a tricky description must parse without fault.
    std::string desc =
        "size[10,9]label[0,0;a\\]b\\;c]list[nodemeta:1,2,3;main;0,0;8,4;]"
        "]]][[[\\\\;;,,textarea[;;;;]x[y[z]]\\";
    // The bound is inclusive, so both the empty text and the full one are tried. A view cut by
    // substr has no terminator at its end, so the reader must go by length; the cuts also fall
    // inside names, after backslashes and between brackets.
    for (size_t len = 0; len <= desc.size(); ++len) {
        auto elements = parse_screen(std::string_view(desc).substr(0, len));
        // What each prefix reads as is left open. An element with empty raw text would mean the
        // reader reported something without consuming any input.
        for (const auto& e : elements) EXPECT_FALSE(e.raw.empty());
    }
}

TEST(ScreenElementLines, OneLinePerElementIndentedInContainers) {
    // Depth starts at zero and grows by one after each opening container, with two spaces per
    // level. The label is at depth 1 and the button, inside both containers, at depth 2. An end
    // element is printed at the depth of its opener.
    auto lines = screen_element_lines(
        "size[8,8]container[1,1]label[0,0;two\nlines]scroll_container[0,0;5,5;sb;vertical]"
        "button[0,0;1,1;b;B]scroll_container_end[]container_end[]container_end[]lable[]");
    // The surplus container_end stays at the margin instead of taking the depth below zero. A
    // newline inside a label is shown as a backslash and n, which keeps one element on one line,
    // and a malformed element shows its error before its raw text.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "size[8,8]",
                         "container[1,1]",
                         "  label[0,0;two\\nlines]",
                         "  scroll_container[0,0;5,5;sb;vertical]",
                         "    button[0,0;1,1;b;B]",
                         "  scroll_container_end[]",
                         "container_end[]",
                         "container_end[]",
                         "? unknown element \"lable\": lable[]",
                     }));
}

TEST(ScreenBuilder, WritesElementsThatReadBack) {
    std::string who = "ana; [the] great";
    ScreenBuilder b;
    // add() returns the builder, so calls chain. It writes args as given, so free text has to go
    // through escape() first; if add() escaped as well, the commas from screen_xy would no longer
    // separate coordinates.
    b.add("size", {screen_xy(10, 9.1)})
        .add("label", {screen_xy(0.5, 0), escape("by " + who)})
        .add("no_prepend")
        .add("list", {"current_player", "main", screen_xy(1, 5.22), screen_xy(8, 3), "5"});
    // Numbers are written without padding, 10 and not 10.0, and an element without args still gets
    // its brackets, since the parser needs them.
    EXPECT_EQ(b.str(),
              "size[10,9.1]label[0.5,0;by ana\\; \\[the\\] great]no_prepend[]"
              "list[current_player;main;1,5.22;8,3;5]");
    auto elements = parse_screen(b.str());
    ASSERT_EQ(elements.size(), 4u);
    // Reading back gives the original name, so the escaping done before add() is undone exactly
    // once by the parser.
    EXPECT_EQ(elements[1].arg(1), "by " + who);
    EXPECT_EQ(elements[2].arg_count(), 0u);
    for (const auto& e : elements) EXPECT_FALSE(e.malformed()) << e.raw;
}

}  // namespace
}  // namespace tessera
