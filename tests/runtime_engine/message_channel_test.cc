// The renderer channel: what is sent while corked leaves in one write when
// the last cork is taken off, and the other end's messages and its end are
// handed on in order.

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "runtime/core/message_loop.h"
#include "runtime/engine/message_channel.h"

namespace runtime::engine {
namespace {

using namespace std::string_literals;

// A channel on one end of a packet socket pair: each write the channel
// makes arrives at the peer as one packet.
class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    channel_ = std::make_unique<MessageChannel>(
        fds[0], [](std::string) {}, [] {});
    peer_ = fds[1];
  }
  void TearDown() override {
    channel_.reset();
    close(peer_);
  }

  // The packets the peer can read now.
  std::vector<std::string> Packets() {
    std::vector<std::string> packets;
    char buffer[256];
    ssize_t n;
    while ((n = recv(peer_, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0) {
      packets.emplace_back(buffer, static_cast<size_t>(n));
    }
    return packets;
  }

  std::unique_ptr<MessageChannel> channel_;
  int peer_ = -1;
};

struct CorkCase {
  const char* name;
  int corks;    // taken before the sends
  int uncorks;  // taken off after them
  std::vector<std::string> packets;
};

class CorkTest : public ChannelTest,
                 public ::testing::WithParamInterface<CorkCase> {};

TEST_P(CorkTest, SendsLeaveWhenTheLastCorkIsOff) {
  const CorkCase& c = GetParam();
  for (int i = 0; i < c.corks; ++i) {
    channel_->Cork();
  }
  ASSERT_TRUE(channel_->Send("a"));
  ASSERT_TRUE(channel_->Send("bc"));
  for (int i = 0; i < c.uncorks; ++i) {
    channel_->Uncork();
  }
  EXPECT_EQ(Packets(), c.packets);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    CorkTest,
    ::testing::Values(CorkCase{"uncorked", 0, 0, {"a\0"s, "bc\0"s}},
                      CorkCase{"corked", 1, 1, {"a\0bc\0"s}},
                      CorkCase{"still_corked", 1, 0, {}},
                      CorkCase{"nested_inner_off", 2, 1, {}},
                      CorkCase{"nested_both_off", 2, 2, {"a\0bc\0"s}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, AnExtraUncorkDoesNotLeaveTheNextCorkOpen) {
  channel_->Uncork();
  channel_->Cork();
  ASSERT_TRUE(channel_->Send("a"));
  EXPECT_TRUE(Packets().empty());
  channel_->Uncork();
  EXPECT_EQ(Packets(), std::vector<std::string>{"a\0"s});
}

TEST(ChannelEndTest, WhatCameBeforeTheEndIsHandedOnThenTheEndIsTold) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::vector<std::string> got;
  bool closed = false;
  MessageChannel channel(
      fds[0], [&got](std::string message) { got.push_back(message); },
      [&closed] { closed = true; });
  ASSERT_EQ(write(fds[1], "a\0bc\0", 5), 5);
  close(fds[1]);
  for (int i = 0; i < 10 && !closed; ++i) {
    runtime::core::UiLoop()->RunUntilIdle();
  }
  EXPECT_EQ(got, (std::vector<std::string>{"a", "bc"}));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(channel.closed());
}

}  // namespace
}  // namespace runtime::engine
