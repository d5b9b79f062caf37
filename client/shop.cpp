#include "client/shop.h"

#include "client/client.h"

namespace tessera::client {

namespace {

// left, top of each card in pack order: two rows of four.
constexpr double CARD_X[] = {1.25, 4.85, 8.45, 12.05};
constexpr double CARD_Y[] = {1.5, 6};

// Closes the screen, no label, no border, may reach past the screen's edge; pressed, it shows
// the same image.
std::string card(std::string_view xy, std::string_view size, std::string_view image,
                 std::string_view field) {
    std::string out = "image_button_exit[";
    out.append(xy).append(";").append(size).append(";").append(image).append(";");
    out.append(field).append(";;true;false;").append(image).append("]");
    return out;
}

std::string number(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

std::string shop_screen(bool adverts_available) {
    // The full-screen translucent backdrop behind the cards.
    std::string out = "size[16,10]bgcolor[#080808BB;true]";
    out += card("0,0", "1.5,1.5", "btn_back.png", "btn_continue");
    for (size_t pack = 0; pack < SHOP_CARDS.size(); ++pack) {
        const std::string field(SHOP_CARDS[pack]);
        const std::string xy = number(CARD_X[pack % 4]) + "," + number(CARD_Y[pack / 4]);
        out += adverts_available ? card(xy, "3.3,4.3", field + ".png", field)
                                 : card(xy, "3.3,4.3", field + "_inactive.png", "btn_no");
    }
    return out;
}

int pressed_pack(const Fields& fields) {
    for (size_t pack = 0; pack < SHOP_CARDS.size(); ++pack)
        if (fields.count(SHOP_CARDS[pack])) return static_cast<int>(pack);
    return -1;
}

void start_shop(Client& client) {
    client.register_on_shop_screen_request([&client] {
        client.show_screen(std::string(SHOP_SCREEN), shop_screen(client.adverts_available()),
                           true);
    });
    client.register_on_screen_input([&client](const std::string& screen, const Fields& fields) {
        if (screen != SHOP_SCREEN) return;
        // The screen has closed already: every control closes it.
        if (const int pack = pressed_pack(fields); pack >= 0) client.advert_request(pack);
    });
}

void install_shop(ClientPlatform& platform) { platform.register_on_client_start(start_shop); }

}  // namespace tessera::client
