// The DDE layer keeps its items and their current texts in memory; the conversation owns what is left.
#include "platform/DdeServer.h"

#include <gtest/gtest.h>

TEST(DdeServer, ItemsAttachDetachAndAreOwnedByTheConversation)
{
    auto* conv = new TDdeServerConv();
    EXPECT_EQ(conv->Topic(), "Quote");
    auto* bid = new TDdeServerItem(conv, "EURUSDBID");
    auto* ask = new TDdeServerItem(conv, "EURUSDASK");
    bid->SetText("1.2345");
    EXPECT_EQ(conv->ItemCount(), 2);
    EXPECT_EQ(conv->FindItem("EURUSDBID"), bid);
    EXPECT_EQ(conv->ItemText("EURUSDBID"), "1.2345");
    EXPECT_EQ(conv->ItemText("NOSUCH"), "");
    delete ask; // a destroyed item leaves the conversation
    EXPECT_EQ(conv->ItemCount(), 1);
    EXPECT_EQ(conv->FindItem("EURUSDASK"), nullptr);
    delete conv; // and the conversation destroys the items still attached (checked under the sanitizers)
}
