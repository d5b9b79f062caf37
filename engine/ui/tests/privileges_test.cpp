/*
 * Drives a privilege store through its public calls and records what the reactions do by pushing
 * lines into a local vector. A definition is registered under a name, grant and revoke change the
 * set a player holds, and the definition's reactions fire on those changes. Holding a name and
 * having it registered are separate, so either can exist without the other. The last test covers
 * the comma-separated text form of a set.
 */
#include <gtest/gtest.h>

#include "engine/ui/privileges.h"

namespace tessera {
namespace {

TEST(Privileges, SecondRegistrationReplacesTheFirst) {
    Privileges privs;
    std::vector<std::string> calls;
    privs.register_privilege("creative",
                             {"Allow player to use creative inventory", false, false,
                              [&](auto& n, auto&) { calls.push_back("first grant " + n); },
                              [&](auto& n, auto&) { calls.push_back("first revoke " + n); }});
    // This definition flips give_to_singleplayer to true and leaves the revoke reaction null, so a
    // merge of the two definitions would show.
    privs.register_privilege(
        "creative",
        {"Later definition", true, false,
         [&](auto& n, auto& by) { calls.push_back("second grant " + n + " by " + by); }, nullptr});
    ASSERT_NE(privs.get_def("creative"), nullptr);
    EXPECT_EQ(privs.get_def("creative")->description, "Later definition");
    EXPECT_TRUE(privs.get_def("creative")->give_to_singleplayer);
    EXPECT_EQ(privs.registered_names(), (std::vector<std::string>{"creative"}));

    EXPECT_TRUE(privs.grant("ana", "creative", "admin"));
    // The revoke still succeeds, and the first definition's revoke reaction is not used as a
    // fallback: calls ends with one entry.
    EXPECT_TRUE(privs.revoke("ana", "creative", "admin"));  // the second has no revoke reaction
    EXPECT_EQ(calls, (std::vector<std::string>{"second grant ana by admin"}));
}

TEST(Privileges, ReactionsRunOnlyWhenTheSetChanges) {
    Privileges privs;
    std::vector<std::string> calls;
    privs.register_privilege(
        "fly", {"Can fly", true, true,
                [&](auto& n, auto& by) { calls.push_back("grant " + n + " " + by); },
                [&](auto& n, auto& by) { calls.push_back("revoke " + n + " " + by); }});
    EXPECT_TRUE(privs.grant("ana", "fly", "bob"));
    EXPECT_TRUE(privs.has("ana", "fly"));
    EXPECT_FALSE(privs.grant("ana", "fly", "bob"));
    EXPECT_TRUE(privs.revoke("ana", "fly"));
    EXPECT_FALSE(privs.has("ana", "fly"));
    EXPECT_FALSE(privs.revoke("ana", "fly"));
    EXPECT_FALSE(privs.revoke("nobody", "fly"));
    // The revoke was made without naming who did it, so by arrives empty and the line ends in a
    // space.
    EXPECT_EQ(calls, (std::vector<std::string>{"grant ana bob", "revoke ana "}));
}

TEST(Privileges, ReactionMayReplaceItsOwnDefinition) {
    Privileges privs;
    int ran = 0;
    privs.register_privilege("x", {"", true, true,
                                   [&](auto&, auto&) {
                                       ++ran;
                                       // The definition is replaced while its own reaction is
                                       // still running, so grant must not depend on the stored one
                                       // staying in place.
                                       privs.register_privilege("x", PrivilegeDef{});
                                   },
                                   nullptr});
    EXPECT_TRUE(privs.grant("ana", "x"));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(privs.grant("bob", "x"));
    EXPECT_EQ(ran, 1);
}

TEST(Privileges, UnregisteredNamesMayBeHeld) {
    Privileges privs;
    EXPECT_TRUE(privs.grant("ana", "legacy_priv"));
    EXPECT_TRUE(privs.has("ana", "legacy_priv"));
    EXPECT_FALSE(privs.is_registered("legacy_priv"));
}

TEST(Privileges, SetsAndTheirCommaList) {
    Privileges privs;
    privs.set_privs("ana", string_to_privs("shout, interact,,fly "));
    // Blanks around names are trimmed and the empty entry between the two commas is dropped, which
    // leaves three names.
    EXPECT_EQ(privs.list("ana"), (PrivSet{"fly", "interact", "shout"}));
    EXPECT_EQ(privs_to_string(privs.list("ana")), "fly,interact,shout");
    // The result is in name order, although server is asked for before give; interact is held and
    // so left out.
    EXPECT_EQ(privs.missing("ana", {"interact", "server", "give"}),
              (std::vector<std::string>{"give", "server"}));
    EXPECT_TRUE(privs.list("bob").empty());
    EXPECT_EQ(privs_to_string({}), "");
    EXPECT_TRUE(string_to_privs("").empty());
    PrivSet round{"interact", "shout", "protection_bypass"};
    EXPECT_EQ(string_to_privs(privs_to_string(round)), round);
}

}  // namespace
}  // namespace tessera
