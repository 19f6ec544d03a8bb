/*
 * Checks the small pieces that tie an embedded notes app to its host, with no server or database
 * behind them. A gate limits sign-in calls to one until it is reset, and the embed config decides
 * the preference prefix. Host markers are found by walking up from an object through its parents.
 */
#include <QtQuick/QQuickItem>
#include <gtest/gtest.h>

#include "notes/core/embed_config.h"
#include "notes/core/env.h"
#include "notes/core/needs_sign_in_gate.h"
#include "notes/core/notes_host.h"

using namespace std::chrono_literals;

TEST(NeedsSignInGate, OneHostCallPerBrokenSession) {
    int calls = 0;
    notes::NeedsSignInGate gate([&] { ++calls; });
    EXPECT_FALSE(gate.fired());
    gate.fire();
    gate.fire();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(gate.fired());
    gate.reset();
    EXPECT_FALSE(gate.fired());
    gate.fire();
    EXPECT_EQ(calls, 2);
}

TEST(NeedsSignInGate, FireFromInsideTheHostCallIsSwallowed) {
    int calls = 0;
    // Lets the callback reach the gate; it is set before the first fire, as the callback uses it
    // unchecked.
    notes::NeedsSignInGate* self = nullptr;
    notes::NeedsSignInGate gate([&] {
        ++calls;
        self->fire();
    });
    self = &gate;
    gate.fire();
    // The gate has to count as fired before it calls the host, or this callback would recurse
    // without end.
    EXPECT_EQ(calls, 1);
}

TEST(EmbedConfig, PrefixAndEmbeddedFollowTheConfig) {
    EXPECT_EQ(notes::prefsPrefix(std::nullopt), "");
    EXPECT_FALSE(notes::isEmbedded(std::nullopt));

    const std::optional<notes::EmbedConfig> config = notes::EmbedConfig{"notes.", [] {}, 60s};
    EXPECT_EQ(notes::prefsPrefix(config), "notes.");
    EXPECT_TRUE(notes::isEmbedded(config));
}

TEST(Env, AccountUrlHasExactlyOneSlash) {
    for (const char* base : {"https://id.example.com", "https://id.example.com/", "https://id.example.com//"}) {
        EXPECT_EQ((notes::Env{"", base}.accountUrl()), "https://id.example.com/account") << base;
    }
}

TEST(NotesHost, NearestMarkerAboveTheContext) {
    notes::NotesHost outer(true);
    QObject page(&outer);
    QObject row(&page);
    EXPECT_EQ(notes::NotesHost::maybeOf(&row), &outer);
    EXPECT_EQ(notes::NotesHost::maybeOf(&outer), &outer);
    EXPECT_TRUE(notes::NotesHost::isEmbeddedAt(&row));

    // Owned by page and deleted with it. The row below it lives on the stack and is declared
    // later, so it leaves its parent before that happens and is not deleted twice.
    auto* inner = new notes::NotesHost(false, &page);
    QObject innerRow(inner);
    EXPECT_EQ(notes::NotesHost::maybeOf(&innerRow), inner);
    EXPECT_FALSE(notes::NotesHost::isEmbeddedAt(&innerRow));

    QObject alone;
    EXPECT_EQ(notes::NotesHost::maybeOf(&alone), nullptr);
    EXPECT_FALSE(notes::NotesHost::isEmbeddedAt(&alone));
    EXPECT_EQ(notes::NotesHost::maybeOf(nullptr), nullptr);
}

TEST(NotesHost, FoundThroughTheVisualParentOfAnItem) {
    notes::NotesHost host(true);
    QQuickItem root;
    root.setParent(&host);
    // Items placed by views often have a visual parent but no object parent.
    QQuickItem placed;
    placed.setParentItem(&root);
    ASSERT_EQ(placed.parent(), nullptr);
    // The walk goes from placed to its visual parent root, and from there to root's object parent,
    // the host.
    EXPECT_EQ(notes::NotesHost::maybeOf(&placed), &host);
    EXPECT_TRUE(notes::NotesHost::isEmbeddedAt(&placed));
}
