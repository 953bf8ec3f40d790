// Copyright 2026 The Tarnwell Kiosk Authors.

#ifndef SRC_KIOSK_TEST_MONITOR_ORIGIN_H_
#define SRC_KIOSK_TEST_MONITOR_ORIGIN_H_

namespace kiosk {

// The internal origin of the hidden test-monitor browser. The host is a
// single label that resolves nowhere: the kiosk answers every URL of this
// origin itself with the test-monitor shell page of its resource folder.
inline constexpr char kTestMonitorOrigin[] = "http://testmonitor/";

}  // namespace kiosk

#endif  // SRC_KIOSK_TEST_MONITOR_ORIGIN_H_
