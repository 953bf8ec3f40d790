// A session's new-document script stays registered exactly once, with its
// newest text, whatever order its registrations and their replies come in;
// and whoever waits for its sessions to settle is told only when no
// registration is on its way in them.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "runtime/engine/session_scripts.h"

namespace runtime::engine {
namespace {

// Stands in for Chromium: holds the registrations until a step answers
// them, and keeps what is registered, by session.
class FakeChromium {
 public:
  struct Pending {
    std::string session;
    std::string source;
    std::function<void(std::optional<std::string>)> added;
  };

  SessionScripts::Add add() {
    return [this](const std::string& session, const std::string& source,
                  std::function<void(std::optional<std::string>)> added) {
      pending_.push_back({session, source, std::move(added)});
      ++adds_;
    };
  }
  SessionScripts::Remove remove() {
    return [this](const std::string& session, const std::string& id) {
      EXPECT_EQ(registered_[session].erase(id), 1u) << "removed twice: " << id;
    };
  }

  // Answers the oldest registration on its way, or the newest.
  void Answer(bool oldest, bool ok = true) {
    ASSERT_FALSE(pending_.empty());
    Pending next = oldest ? pending_.front() : pending_.back();
    if (oldest) {
      pending_.pop_front();
    } else {
      pending_.pop_back();
    }
    std::optional<std::string> id;
    if (ok && !closed_.count(next.session)) {
      id = "id" + std::to_string(++next_id_);
      registered_[next.session][*id] = next.source;
    }
    next.added(id);
  }
  // The session target is gone, with what was registered in it.
  void Close(const std::string& session) {
    registered_.erase(session);
    closed_.insert(session);
  }

  bool busy() const { return !pending_.empty(); }
  // Whether a registration in a session that is still there is on its way.
  bool live_busy() const {
    for (const Pending& pending : pending_) {
      if (!closed_.count(pending.session)) {
        return true;
      }
    }
    return false;
  }
  int adds() const { return adds_; }
  // The sources registered in `session`.
  std::string Registered(const std::string& session) {
    std::string sources;
    for (const auto& [id, source] : registered_[session]) {
      sources += source;
    }
    return sources;
  }

 private:
  std::deque<Pending> pending_;
  std::map<std::string, std::map<std::string, std::string>> registered_;
  std::set<std::string> closed_;
  int next_id_ = 0;
  int adds_ = 0;
};

struct OrderCase {
  const char* name;
  // One step a character: a capital sets that text in session "s", a small
  // one in session "t"; '<' answers the oldest registration on its way, '>'
  // the newest, '!' fails the oldest; 'x' closes session "s" (its target is
  // gone).
  const char* steps;
  const char* registered_s;  // what is left registered, once all answered
  const char* registered_t;
  int adds;
};

class SessionScriptsTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SessionScriptsTest, KeepsTheNewestTextOnce) {
  const OrderCase& c = GetParam();
  FakeChromium chromium;
  SessionScripts scripts(chromium.add(), chromium.remove());
  for (const char* step = c.steps; *step; ++step) {
    switch (*step) {
      case '<':
        chromium.Answer(/*oldest=*/true);
        break;
      case '>':
        chromium.Answer(/*oldest=*/false);
        break;
      case '!':
        chromium.Answer(/*oldest=*/true, /*ok=*/false);
        break;
      case 'x':
        scripts.Forget("s");
        chromium.Close("s");
        break;
      default:
        if (*step >= 'A' && *step <= 'Z') {
          scripts.Set("s", std::string(1, *step));
        } else {
          scripts.Set("t", std::string(1, *step));
        }
    }
  }
  // A navigation that waits now starts once nothing is on its way.
  int settled = 0;
  scripts.WhenSettled({"s", "t"}, [&settled] { ++settled; });
  while (chromium.busy()) {
    // A gone session's registration holds nobody.
    EXPECT_EQ(settled, chromium.live_busy() ? 0 : 1);
    chromium.Answer(/*oldest=*/true);
  }
  EXPECT_EQ(settled, 1);
  EXPECT_EQ(chromium.Registered("s"), c.registered_s);
  EXPECT_EQ(chromium.Registered("t"), c.registered_t);
  EXPECT_EQ(chromium.adds(), c.adds);
}

INSTANTIATE_TEST_SUITE_P(
    Orders,
    SessionScriptsTest,
    ::testing::Values(
        OrderCase{"one", "A", "A", "", 1},
        OrderCase{"same_text_again", "A<A", "A", "", 1},
        OrderCase{"replaced_after_its_reply", "A<B", "B", "", 2},
        // The start-up order of two browsers: the second one's first text
        // is replaced, on the first one's update, before its reply came.
        OrderCase{"replaced_on_its_way", "AB", "B", "", 2},
        OrderCase{"replaced_twice_on_its_way", "ABC", "C", "", 3},
        OrderCase{"back_to_the_first_text_on_its_way", "A<BA", "A", "", 3},
        OrderCase{"newest_answered_first", "AB><", "B", "", 2},
        OrderCase{"a_failed_registration_replaced", "A!B", "B", "", 2},
        OrderCase{"a_failed_newest", "AB<!", "", "", 2},
        OrderCase{"sessions_apart", "AaBb<", "B", "b", 4},
        OrderCase{"session_gone_on_its_way", "aAx", "", "a", 2}),
    [](const ::testing::TestParamInfo<OrderCase>& info) {
      return std::string(info.param.name);
    });

TEST(SessionScriptsTest, SettlesAtOnceWhenNothingIsOnItsWay) {
  FakeChromium chromium;
  SessionScripts scripts(chromium.add(), chromium.remove());
  int settled = 0;
  scripts.WhenSettled({"s"}, [&settled] { ++settled; });
  EXPECT_EQ(settled, 1);
  scripts.Set("s", "A");
  chromium.Answer(/*oldest=*/true);
  scripts.WhenSettled({"s"}, [&settled] { ++settled; });
  EXPECT_EQ(settled, 2);
}

// One page's navigation does not wait for the registrations of another
// page's sessions, nor for a session that is gone.
TEST(SessionScriptsTest, WaitsForItsOwnSessionsOnly) {
  FakeChromium chromium;
  SessionScripts scripts(chromium.add(), chromium.remove());
  scripts.Set("t", "a");
  scripts.Set("s", "A");
  int s_settled = 0;
  int t_settled = 0;
  scripts.WhenSettled({"s"}, [&s_settled] { ++s_settled; });
  scripts.WhenSettled({"t"}, [&t_settled] { ++t_settled; });
  chromium.Answer(/*oldest=*/false);
  EXPECT_EQ(s_settled, 1);
  EXPECT_EQ(t_settled, 0);

  scripts.Forget("t");
  chromium.Close("t");
  EXPECT_EQ(t_settled, 1);
  // The gone session's reply still comes, and changes nothing.
  chromium.Answer(/*oldest=*/true);
  EXPECT_EQ(s_settled, 1);
  EXPECT_EQ(t_settled, 1);
  EXPECT_EQ(chromium.Registered("s"), "A");
}

}  // namespace
}  // namespace runtime::engine
