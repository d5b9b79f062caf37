/*
 * Checks which fields a client would send for a given screen and user action. screen_submission
 * takes the description and a ScreenAction (a pressed button, typed texts and click events) and
 * returns a field map, or nothing plus an error when the action names something the screen lacks.
 */
#include <gtest/gtest.h>

#include "engine/ui/screen.h"

namespace tessera {
namespace {

using FieldMap = std::map<std::string, std::string, std::less<>>;

// One screen with most kinds of input. The title's default holds an escaped `;`, one textarea has
// no name, and replace_row_material uses the short form of field without position and size.
const std::string kBook =
    "size[8,8]"
    "field[0.5,1;7.5,0;title;Book title :;" +
    escape("Old; title") +
    "]"
    "textarea[0.5,1.5;7.5,7;text;Book content :;Once]"
    "textarea[0.5,1.5;7.5,7;;read only;]"
    "field[replace_row_material;;default\\:stone]"
    "pwdfield[0,0;3,1;pw;Password]"
    "button_exit[2.5,7.5;3,1;save;Save]"
    "button[0,0;1,1;prev;<]"
    "image_button_exit[9.1,0;1.2,1.2;btn_x.png;quit;]"
    "item_image_button[3.5,1;1,1;default:dirt;goods#1#4;Buy]"
    "table[0,0;5,5;list;a,b;1]"
    "tabheader[0,0;tabs;One,Two;1;true;false]"
    "checkbox[0,0;on;Enable;false]";

TEST(ScreenSubmission, EveryNamedTextFieldIsSentWithThePressedButton) {
    ScreenAction act;
    act.pressed = "prev";
    act.typed["title"] = "New";
    auto fields = screen_submission(kBook, act);
    ASSERT_TRUE(fields);
    // The unnamed textarea sends nothing, the password field has no default and is sent empty, and
    // the button's value is its label. The map is compared whole, so an extra field would fail
    // too.
    EXPECT_EQ(*fields, (FieldMap{{"title", "New"},
                                 {"text", "Once"},
                                 {"replace_row_material", "default:stone"},
                                 {"pw", ""},
                                 {"prev", "<"}}));
}

TEST(ScreenSubmission, ExitButtonsAddQuitAndClicksOnlyWhenGiven) {
    ScreenAction save;
    save.pressed = "save";
    auto a = screen_submission(kBook, save);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->at("save"), "Save");
    EXPECT_EQ(a->at("quit"), "true");
    EXPECT_EQ(a->at("title"), "Old; title");
    EXPECT_FALSE(a->count("list"));
    EXPECT_FALSE(a->count("tabs"));

    ScreenAction close;
    close.pressed = "quit";
    // This exit button is itself named quit and has an empty label; the field must still read
    // "true".
    EXPECT_EQ(screen_submission(kBook, close)->at("quit"), "true");

    ScreenAction buy;
    buy.pressed = "goods#1#4";
    EXPECT_EQ(screen_submission(kBook, buy)->at("goods#1#4"), "Buy");

    ScreenAction click;
    // Event values are passed on unchanged. No button is pressed here, so quit is absent.
    click.events = {{"list", "CHG:2"}, {"tabs", "2"}, {"on", "true"}};
    auto c = screen_submission(kBook, click);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->at("list"), "CHG:2");
    EXPECT_EQ(c->at("tabs"), "2");
    EXPECT_EQ(c->at("on"), "true");
    EXPECT_FALSE(c->count("quit"));
}

TEST(ScreenSubmission, NamesTheScreenDoesNotHaveAreRefused) {
    std::string error;
    ScreenAction bad_button;
    bad_button.pressed = "delete";
    EXPECT_FALSE(screen_submission(kBook, bad_button, &error));
    EXPECT_EQ(error, "no button \"delete\"");

    ScreenAction bad_field;
    bad_field.typed["owner"] = "me";
    EXPECT_FALSE(screen_submission(kBook, bad_field, &error));
    EXPECT_EQ(error, "no text field \"owner\"");

    ScreenAction bad_click;
    // The screen does have a title, but it is a text field, so a match by name alone is not enough
    // for a click.
    bad_click.events["title"] = "CHG:1";
    EXPECT_FALSE(screen_submission(kBook, bad_click, &error));
    EXPECT_EQ(error, "no element \"title\" to click");
}

}  // namespace
}  // namespace tessera
