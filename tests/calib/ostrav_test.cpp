// The Ostrav calibration utility on the simulated module: its menus as the operator sees them
// (rendered by tmux, keys echoed), the firmware's calibration commands (the child's USB log),
// the save verdicts, the cold-junction correction, and Exit restoring the terminal.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

using namespace calibtest;

namespace {

ChildOptions ostrav(std::vector<std::string> args = {}) {
  ChildOptions o;
  o.plugin = "drv_ostrav";
  o.board = "ostrav";
  o.args = std::move(args);
  o.args.push_back("vclock");
  return o;
}

::testing::AssertionResult Step(const TmuxSession& t, const std::string& keys, const std::string& expect) {
  t.keys(keys);
  Screen s;
  if (t.wait_text(expect, kKeyDeadline, &s)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "after keys \"" << keys << "\" the screen never showed \"" << expect
                                       << "\"\n" << s.dump();
}

::testing::AssertionResult ExitsClean(const TmuxSession& t, const std::string& keys = "5") {
  t.keys(keys);
  int st = t.wait_exit();
  if (st != 0) return ::testing::AssertionFailure() << "exit status " << st << "\n" << t.screen().dump();
  if (t.stty_before().empty() || t.stty_after() != t.stty_before())
    return ::testing::AssertionFailure() << "terminal before: " << t.stty_before() << " after: " << t.stty_after();
  return ::testing::AssertionSuccess();
}

// the transfers of one request in the child's USB log: the payloads in hex
std::vector<std::string> Payloads(const TmuxSession& t, const std::string& request) {
  std::istringstream in(t.file("usblog"));
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(request + " ", 0) == 0) out.push_back(line.substr(request.size() + 1));
  return out;
}

const char kRangeTitle[] = "Lumetric: Ostrav A/D Calibrating";

}  // namespace

TEST(OstravCalibMenu, DrawsTheMenuAndExits) {
  TmuxSession t(ostrav());
  Screen s;
  ASSERT_TRUE(t.wait_text("5) Exit", kKeyDeadline, &s)) << s.dump();
  EXPECT_EQ(s.row(0), "Lumetric: Ostrav Calibration Utility");
  EXPECT_EQ(s.row(1), std::string(40, '='));
  EXPECT_EQ(s.row(2), "You need to calibrate only one channel (AI0).");
  EXPECT_EQ(s.row(3), "The other channels of Ostrav will be calibrated automatically.");
  EXPECT_EQ(s.row(5), "Please select your operation:");
  EXPECT_EQ(s.row(6), "1) A/D zero range calibration");
  EXPECT_EQ(s.row(9), "4) CJC ERROR Temperature Calibration");
  EXPECT_EQ(s.row(10), "5) Exit");
  EXPECT_TRUE(ExitsClean(t));
}

TEST(OstravCalibRanges, ZeroAndFullCalibrationCommandsAndTheSaveVerdicts) {
  TmuxSession t(ostrav());
  ASSERT_TRUE(t.wait_text("5) Exit"));
  ASSERT_TRUE(Step(t, "3", "Please check your All Calibration!"));
  ASSERT_TRUE(Step(t, "1", kRangeTitle));
  ASSERT_TRUE(Step(t, "", "8) 4-20mA"));
  ASSERT_TRUE(Step(t, "8", "Zero Calibration success!"));
  ASSERT_TRUE(Step(t, "9", "5) Exit"));
  ASSERT_TRUE(Step(t, "3", "Please check your Full Calibration!"));
  ASSERT_TRUE(Step(t, "2", kRangeTitle));
  ASSERT_TRUE(Step(t, "4", "Full Calibration success!"));
  ASSERT_TRUE(Step(t, "9", "5) Exit"));
  ASSERT_TRUE(Step(t, "3", "AI Calibration success!"));
  ASSERT_TRUE(ExitsClean(t));
  EXPECT_EQ(Payloads(t, "5/35"), std::vector<std::string>{"8001"});  // 4-20 mA, big-endian
  EXPECT_EQ(Payloads(t, "5/34"), std::vector<std::string>{"000d"});  // 0-0.500 V
  EXPECT_EQ(Payloads(t, "5/38").size(), 1u);
  EXPECT_EQ(Payloads(t, "5/33").size(), 1u);
}

TEST(OstravCalibRanges, ARefusedCalibrationIsShownAndNotSaved) {
  TmuxSession t(ostrav({"usbstatus=5/35:1", "usbstatus=5/38:1"}));
  ASSERT_TRUE(t.wait_text("5) Exit"));
  ASSERT_TRUE(Step(t, "1", kRangeTitle));
  ASSERT_TRUE(Step(t, "1", "Zero Calibration failed!Check your setup and retry!"));
  ASSERT_TRUE(Step(t, "9", "5) Exit"));
  ASSERT_TRUE(Step(t, "3", "Please check your All Calibration!"));
  // both states set, but the firmware refuses to finish: the failure is shown, not success
  ASSERT_TRUE(Step(t, "2", kRangeTitle));
  ASSERT_TRUE(Step(t, "1", "Full Calibration success!"));
  ASSERT_TRUE(Step(t, "9", "5) Exit"));
  ASSERT_TRUE(Step(t, "3", "Please check your Zero Calibration!"));
  ASSERT_TRUE(ExitsClean(t));
}

TEST(OstravCalibCjc, MeasuresAndStoresTheColdJunctionCorrection) {
  // a type K thermocouple at its standard temperature (685 C) on input 3; the sensor reads 1.5 C high
  TmuxSession t(ostrav({"tc=3:1:685", "bias=1.5"}));
  ASSERT_TRUE(t.wait_text("5) Exit"));
  ASSERT_TRUE(Step(t, "4", "Please input the channel:"));
  ASSERT_TRUE(Step(t, "", "8) Back"));
  ASSERT_TRUE(Step(t, "3", "Please input the thermocouple type :"));
  Screen s;
  t.keys("1");
  ASSERT_TRUE(t.wait_text("CJC Error Calibration success!", kKeyDeadline, &s)) << s.dump();
  EXPECT_TRUE(s.contains("CJC Error is 1.5")) << s.dump();
  ASSERT_TRUE(Step(t, "7", "Please input the channel:"));
  ASSERT_TRUE(Step(t, "8", "5) Exit"));
  ASSERT_TRUE(ExitsClean(t));
  const auto stored = Payloads(t, "2/37");
  ASSERT_EQ(stored.size(), 1u);
  const unsigned code = std::stoul(stored[0], nullptr, 16);
  EXPECT_NEAR(code, 37683, 328);  // +1.5 C on the +-10 C scale, within the 0.1 C of one converter step
}

TEST(OstravCalibCjc, ACorrectionBeyondTenDegreesIsNotStored) {
  TmuxSession t(ostrav({"tc=0:1:685", "bias=12"}));
  ASSERT_TRUE(t.wait_text("5) Exit"));
  ASSERT_TRUE(Step(t, "4", "Please input the channel:"));
  ASSERT_TRUE(Step(t, "0", "Please input the thermocouple type :"));
  ASSERT_TRUE(Step(t, "1", "5) Exit"));  // the failure goes back to the main menu
  ASSERT_TRUE(ExitsClean(t));
  EXPECT_TRUE(Payloads(t, "2/37").empty());
  EXPECT_FALSE(Payloads(t, "2/49").empty());  // conversions were reset on the way out
}
