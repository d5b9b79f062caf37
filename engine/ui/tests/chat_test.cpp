/*
 * Tests chat commands and chat messages through the lines they leave in the event log. Commands go
 * in through execute() or as slash messages through receive(), and plain messages pass the
 * registered handlers before they are sent to everyone. The fixture joins the chat to a real
 * privilege store, so a grant in a test decides whether a command runs.
 */
#include <gtest/gtest.h>

#include "engine/media/events.h"
#include "engine/ui/chat.h"
#include "engine/ui/privileges.h"

namespace tessera {
namespace {

// Member order matters: chat is built on events, so events has to be declared before it. The
// command registered in SetUp() writes to calls, which shows whether it ran and with what param.
struct ChatTest : ::testing::Test {
    EventLog events;
    Chat chat{events};
    Privileges privs;
    std::vector<std::string> calls;

    void SetUp() override {
        // The query reads privs at each call, so privileges granted later in a test count without
        // setting the query again.
        chat.set_priv_query(
            [this](const std::string& p, const std::string& priv) { return privs.has(p, priv); });
        chat.register_chatcommand("sethome",
                                  {"",
                                   "Set your home point",
                                   {"home"},
                                   [this](const std::string& name, const std::string& param) {
                                       calls.push_back(name + ":" + param);
                                       return std::pair<bool, std::string>{true, "Home set!"};
                                   }});
    }
    std::vector<std::string> chat_lines() const {
        std::vector<std::string> out;
        // Only events of kind "chat" are taken, so other kinds would not disturb the expected
        // lists.
        for (const auto& e : events.of_kind("chat")) out.push_back(e.line());
        return out;
    }
};

TEST_F(ChatTest, CommandRunsWithItsParamAndItsTextGoesToThePlayer) {
    privs.grant("ana", "home");
    auto [ok, text] = chat.execute("ana", "/sethome   here and there ");
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "Home set!");
    // The spaces between the command and its param are dropped, but the one at the end is kept.
    EXPECT_EQ(calls, (std::vector<std::string>{"ana:here and there "}));
    EXPECT_EQ(chat_lines(), (std::vector<std::string>{"chat ana Home set!"}));
    // The result text is addressed to the caller alone, not broadcast.
    EXPECT_EQ(events.events().back().player, "ana");

    chat.execute("ana", "/sethome");
    // Without a param the function still runs and gets an empty string.
    EXPECT_EQ(calls.back(), "ana:");
}

TEST_F(ChatTest, MissingPrivilegesAreNamedAndTheCommandDoesNotRun) {
    chat.register_chatcommand("grant", {"<name> <privilege>",
                                        "Give privileges",
                                        {"privs", "basic_privs", "interact"},
                                        [this](const std::string&, const std::string&) {
                                            calls.push_back("grant");
                                            return std::pair<bool, std::string>{true, ""};
                                        }});
    // One of the three privileges is held, so the refusal must name only the other two. They come
    // out in alphabetical order, although the command lists privs before basic_privs.
    privs.grant("ana", "interact");
    auto [ok, text] = chat.execute("ana", "/grant bob fly");
    EXPECT_FALSE(ok);
    EXPECT_EQ(
        text,
        "You don't have permission to run this command (missing privileges: basic_privs, privs).");
    EXPECT_TRUE(calls.empty());
    // A refusal is sent to the player as a chat line, just as a command's own text is.
    EXPECT_EQ(chat_lines().back(), "chat ana " + text);

    auto [ok2, text2] = chat.execute("bob", "/sethome");
    EXPECT_FALSE(ok2);
    EXPECT_EQ(text2, "You don't have permission to run this command (missing privileges: home).");
}

TEST_F(ChatTest, WithoutAQueryNobodyHoldsAPrivilege) {
    // Shares the event log but never gets a privilege query, unlike the fixture's chat. A command
    // that needs a privilege is then refused, and one that needs none still runs.
    Chat bare{events};
    bare.register_chatcommand("x", {"", "", {"server"}, [](auto&, auto&) {
                                        return std::pair<bool, std::string>{true, "ran"};
                                    }});
    bare.register_chatcommand("free", {"", "", {}, [](auto&, auto&) {
                                           return std::pair<bool, std::string>{true, "ran"};
                                       }});
    EXPECT_FALSE(bare.execute("ana", "/x").first);
    EXPECT_EQ(bare.execute("ana", "/free").second, "ran");
}

TEST_F(ChatTest, UnknownCommand) {
    auto [ok, text] = chat.execute("ana", "/nosuch a b");
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, "Invalid command: /nosuch");
    // A slash alone is an unknown command with an empty name.
    EXPECT_EQ(chat.execute("ana", "/").second, "Invalid command: /");
}

TEST_F(ChatTest, OverrideAndUnregister) {
    privs.grant("ana", "home");
    // The callback edits the registered command in place; what it leaves alone, here the function,
    // stays as it was.
    EXPECT_TRUE(chat.override_chatcommand("sethome", [](ChatCommand& c) {
        c.privs.clear();
        c.description = "Anyone may";
    }));
    EXPECT_EQ(chat.get_chatcommand("sethome")->description, "Anyone may");
    EXPECT_TRUE(chat.execute("bob", "/sethome").first);  // privilege dropped; func kept
    EXPECT_EQ(calls, (std::vector<std::string>{"bob:"}));
    // Overriding does not create a command: an unknown name gives false.
    EXPECT_FALSE(chat.override_chatcommand("nosuch", [](ChatCommand&) {}));

    // Registering a name that is already taken replaces the whole command, including its function.
    chat.register_chatcommand("sethome", {"", "replaced", {}, [](auto&, auto&) {
                                              return std::pair<bool, std::string>{false, "other"};
                                          }});
    EXPECT_EQ(chat.execute("ana", "/sethome").second, "other");

    EXPECT_TRUE(chat.unregister_chatcommand("sethome"));
    EXPECT_FALSE(chat.unregister_chatcommand("sethome"));
    EXPECT_EQ(chat.execute("ana", "/sethome").second, "Invalid command: /sethome");
    // sethome was the only command registered, so removing it leaves no names.
    EXPECT_TRUE(chat.chatcommand_names().empty());
}

TEST_F(ChatTest, CommandMayUnregisterItselfWhileRunning) {
    chat.register_chatcommand("once", {"", "", {}, [this](auto&, auto&) {
                                           // Removes the command whose function is running at that
                                           // moment. execute() must still deliver the returned
                                           // text afterwards, so it cannot depend on the
                                           // registered entry staying alive.
                                           chat.unregister_chatcommand("once");
                                           return std::pair<bool, std::string>{true, "bye"};
                                       }});
    EXPECT_EQ(chat.execute("ana", "/once").second, "bye");
    EXPECT_EQ(chat.get_chatcommand("once"), nullptr);
}

TEST_F(ChatTest, MessagesGoToHandlersInOrderThenToEveryone) {
    std::vector<std::string> order;
    chat.register_on_chat_message([&](const std::string& name, const std::string& msg) {
        order.push_back("first " + name + " " + msg);
        // Returning true for "secret" ends the run: the second handler does not see the message
        // and nothing is broadcast.
        return msg == "secret";
    });
    chat.register_on_chat_message([&](const std::string&, const std::string& msg) {
        order.push_back("second " + msg);
        // Adds a handler while the handlers are being run, to test that the list can grow during a
        // pass.
        if (msg == "late")
            chat.register_on_chat_message([&](auto&, auto&) {
                order.push_back("third");
                return false;
            });
        return false;
    });

    chat.receive("ana", "secret");
    EXPECT_EQ(order, (std::vector<std::string>{"first ana secret"}));
    EXPECT_TRUE(chat_lines().empty());

    order.clear();
    chat.receive("ana", "late");
    // The handler added during this pass is not called for the message that added it; it first
    // runs for "hi" below.
    EXPECT_EQ(order, (std::vector<std::string>{"first ana late", "second late"}));
    EXPECT_EQ(chat_lines(), (std::vector<std::string>{"chat * <ana> late"}));
    // An empty player marks an event meant for everyone, which its line shows as `*`.
    EXPECT_EQ(events.events().back().player, "");

    order.clear();
    chat.receive("ana", "hi");
    EXPECT_EQ(order, (std::vector<std::string>{"first ana hi", "second hi", "third"}));
}

TEST_F(ChatTest, SlashMessagesAreCommandsNotChat) {
    bool handler_ran = false;
    // The assignment is also the return value, so this handler would both note the call and claim
    // the message.
    chat.register_on_chat_message([&](auto&, auto&) { return handler_ran = true; });
    chat.receive("ana", "/sethome");
    EXPECT_FALSE(handler_ran);
    // The command was looked up and refused because ana has no privilege here, which proves the
    // message took the command path.
    EXPECT_EQ(chat_lines(), (std::vector<std::string>{
                                "chat ana You don't have permission to run this command (missing "
                                "privileges: home)."}));
}

TEST_F(ChatTest, SendToOneAndToAll) {
    chat.send_player("ana", "Node is protected");
    chat.send_all("Server shutting down");
    // Of the two messages bob sees only the broadcast; the one sent to ana is not counted for him.
    EXPECT_EQ(events.seen_by("bob").size(), 1u);
    EXPECT_EQ(chat_lines(), (std::vector<std::string>{"chat ana Node is protected",
                                                      "chat * Server shutting down"}));
}

}  // namespace
}  // namespace tessera
