// Grant and revoke observers: they see every change of every privilege, survive a second
// registration of the privilege, and run after the definition's own reaction.
#include <gtest/gtest.h>

#include "engine/ui/privileges.h"

namespace tessera {
namespace {

TEST(PrivilegeObservers, SeeEveryChangeAfterTheReactionAndOutliveReRegistration) {
    Privileges privs;
    std::vector<std::string> calls;
    privs.register_privilege(
        "creative", {"first", false, false,
                     [&](auto& n, auto&) { calls.push_back("reaction grant " + n); }, nullptr});
    privs.register_on_priv_grant(
        [&](auto& n, auto& by, auto& p) { calls.push_back("grant " + p + " " + n + " by " + by); });
    privs.register_on_priv_revoke([&](auto& n, auto& by, auto& p) {
        calls.push_back("revoke " + p + " " + n + " by " + by);
    });

    EXPECT_TRUE(privs.grant("ana", "creative", "admin"));
    EXPECT_FALSE(privs.grant("ana", "creative", "admin"));  // no change: nobody hears of it
    // A later definition without reactions drops the reaction, not the observers.
    privs.register_privilege("creative", {"second", false, false, nullptr, nullptr});
    EXPECT_TRUE(privs.revoke("ana", "creative"));
    EXPECT_TRUE(privs.grant("ana", "creative"));
    // Unregistered names are observed too.
    EXPECT_TRUE(privs.grant("bob", "nosuch"));
    EXPECT_FALSE(privs.revoke("bob", "other"));
    EXPECT_EQ(calls, (std::vector<std::string>{"reaction grant ana", "grant creative ana by admin",
                                               "revoke creative ana by ", "grant creative ana by ",
                                               "grant nosuch bob by "}));
}

TEST(PrivilegeObservers, OneRegisteredWhileTheyRunStartsWithTheNextChange) {
    Privileges privs;
    int first = 0, late = 0;
    privs.register_on_priv_grant([&](auto&, auto&, auto&) {
        if (first++ == 0) privs.register_on_priv_grant([&](auto&, auto&, auto&) { ++late; });
    });
    EXPECT_TRUE(privs.grant("ana", "fly"));
    EXPECT_EQ(late, 0);
    EXPECT_TRUE(privs.grant("ana", "fast"));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(late, 1);
}

}  // namespace
}  // namespace tessera
