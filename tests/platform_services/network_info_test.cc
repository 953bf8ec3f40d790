// kiosk::GetNetworkInfo against `ip -o addr`: in fresh network namespaces
// with known interfaces (run through unshare, as root), and on the machine's
// own interfaces.

#include <unistd.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform_services/subprocess.h"
#include "src/kiosk/common/linux/kiosk.h"

namespace platform_services_test {
namespace {

// The summary that `ip -o addr` output and a host name stand for: IPv4
// addresses first, then IPv6 addresses with "%" and their interface, each
// group in the order ip lists them.
std::string SummaryFromIp(const std::string& host_name,
                          const std::string& ip_output) {
  std::string ipv4;
  std::string ipv6;
  std::istringstream lines(ip_output);
  std::string line;
  while (std::getline(lines, line)) {
    // "2: eth0    inet 10.0.0.5/24 brd ..." or "... inet6 fe80::1/64 ..."
    std::istringstream words(line);
    std::string index, interface_name, family, address;
    words >> index >> interface_name >> family >> address;
    address = address.substr(0, address.find('/'));
    if (family == "inet") {
      ipv4 += "IP Address: " + address + "\r\n";
    } else if (family == "inet6") {
      ipv6 += "IP Address: " + address + "%" + interface_name + "\r\n";
    }
  }
  return "Hostname: " + host_name + "\r\n" + ipv4 + ipv6;
}

// Output of the probe and of ip, run in one shell inside a fresh network
// and host-name namespace after |setup|.
struct NamespaceRun {
  std::string summary;
  std::string ip_output;
};

NamespaceRun RunInFreshNetworkNamespace(const std::string& setup) {
  TempDir dir;
  const std::string summary_file = (dir.path() / "summary").string();
  const std::string ip_file = (dir.path() / "ip").string();
  const std::string script = "set -e; hostname kiosk-probe-host; " + setup +
                             "; \"$0\" network > \"$1\"; ip -o addr > \"$2\"";
  const ProcessResult run =
      RunProcess({"unshare", "--net", "--uts", "sh", "-c", script,
                  PLATFORM_SERVICES_PROBE, summary_file, ip_file});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return {testing_support::ReadFile(summary_file),
          testing_support::ReadFile(ip_file)};
}

struct NamespaceCase {
  const char* name;
  const char* setup;
  const char* expected;
};

void PrintTo(const NamespaceCase& test_case, std::ostream* out) {
  *out << test_case.name;
}

// Two veth pairs: the first interface created carries an IPv6 address
// only, a later one an IPv4 address only; no link-local addresses.
constexpr char kTwoInterfaces[] =
    "ip link set lo up; "
    "ip link add a0 type veth peer name a1; "
    "ip link add b0 type veth peer name b1; "
    "for i in a0 a1 b0 b1; do ip link set $i addrgenmode none; "
    "ip link set $i up; done; "
    "ip addr add 2001:db8::5/64 dev a0 nodad; "
    "ip addr add 10.9.8.7/24 dev b0";

const NamespaceCase kNamespaceCases[] = {
    {"LoopbackDown", "true", "Hostname: kiosk-probe-host\r\n"},
    {"LoopbackOnly", "ip link set lo up",
     "Hostname: kiosk-probe-host\r\n"
     "IP Address: 127.0.0.1\r\n"
     "IP Address: ::1%lo\r\n"},
    {"Ipv4LinesBeforeIpv6Lines", kTwoInterfaces,
     "Hostname: kiosk-probe-host\r\n"
     "IP Address: 127.0.0.1\r\n"
     "IP Address: 10.9.8.7\r\n"
     "IP Address: ::1%lo\r\n"
     "IP Address: 2001:db8::5%a0\r\n"},
};

class NetworkInfoNamespaceTest
    : public ::testing::TestWithParam<NamespaceCase> {};

TEST_P(NetworkInfoNamespaceTest, MatchesIpInTheNamespace) {
  const NamespaceCase& test_case = GetParam();
  const NamespaceRun run = RunInFreshNetworkNamespace(test_case.setup);
  EXPECT_EQ(run.summary, test_case.expected);
  EXPECT_EQ(run.summary, SummaryFromIp("kiosk-probe-host", run.ip_output));
}

INSTANTIATE_TEST_SUITE_P(
    Namespaces,
    NetworkInfoNamespaceTest,
    ::testing::ValuesIn(kNamespaceCases),
    [](const ::testing::TestParamInfo<NamespaceCase>& info) {
      return std::string(info.param.name);
    });

TEST(NetworkInfoTest, MatchesIpOnThisMachine) {
  const ProcessResult ip = RunProcess({"ip", "-o", "addr"});
  ASSERT_EQ(ip.exit_code, 0) << ip.err;
  char host_name[256] = {};
  ASSERT_EQ(gethostname(host_name, sizeof(host_name) - 1), 0);
  EXPECT_EQ(kiosk::GetNetworkInfo(), SummaryFromIp(host_name, ip.out));
}

}  // namespace
}  // namespace platform_services_test
