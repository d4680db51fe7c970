// What lumdaq tells a user about a board: refusals that name the board's limit (learnt from the
// plug-in), usage mistakes named precisely, and the machine-readable output of info, props, ai
// and counter.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "json_value.h"
#include "run_program.h"

namespace {

using hosttest::JsonValue;
using hosttest::ProgramResult;
using hosttest::run_lumdaq;

// Each test runs lumdaq as a separate program through run_lumdaq and judges its exit status and
// its two captured streams. Status 0 means the command worked, 1 that the board or its plug-in
// refused a well-formed request, and 2 that the command line itself was wrong. Refusals and
// mistakes are tables of argument lists, each fed to a single test body. The JSON tests parse
// standard output and walk the result by member name, using parse_or_fail and number_at.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Goes into failure messages so that a failed check shows both streams. The stderr heading
// directly follows r.out, so it starts on its own line only when the program's output ends in a
// newline.
std::string describe(const ProgramResult& r) {
  return "status " + std::to_string(r.status) + "\n--- stdout\n" + r.out + "--- stderr\n" + r.err;
}

// The first argument is the simulated board; the subcommand and its options follow.
struct Refusal {
  std::vector<std::string> args;  // after "--sim"
  const char* says;
};

// GoogleTest finds PrintTo through the namespace of its argument, so it has to stay beside
// Refusal. Without it, a failing case would be shown as raw bytes.
void PrintTo(const Refusal& c, std::ostream* os) {
  *os << "lumdaq --sim";
  for (const std::string& a : c.args) *os << " " << a;
}

class LumdaqRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(LumdaqRefusal, NamesWhatTheBoardAllows) {
  std::vector<std::string> args = {"--sim"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  ProgramResult r = run_lumdaq(args);
  // Status 1, not 2: these arguments are well formed, and it is the board that cannot do what they
  // ask.
  EXPECT_EQ(r.status, 1) << describe(r);
  EXPECT_TRUE(contains(r.err, GetParam().says)) << describe(r);
  EXPECT_TRUE(contains(r.err, "(code ")) << describe(r);  // the plug-in's own answer stays visible
}

// Several rows ask for the first value past a limit: channel 16 where 0-15 exist, or code 4096
// where 4095 is the highest. Gain code 7 instead falls in the hole between 4 and 16, so a check of
// the highest code alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, LumdaqRefusal,
    ::testing::Values(
        Refusal{{"taviro", "ai", "0", "--chan", "16"}, "analog input channels 0-15"},
        Refusal{{"corvix", "ai", "0", "--chan", "32"}, "analog input channels 0-31"},
        Refusal{{"taviro", "ai", "0", "--chan", "0", "--gain", "7"}, "gain codes on this board: 0-4, 16-19"},
        Refusal{{"taviro", "scan", "0", "--chans", "1", "--rate", "200000", "--count", "10"}, "rates up to 100000 S/s"},
        Refusal{{"jexil", "scan", "0", "--chans", "1", "--rate", "300000", "--count", "10"}, "rates up to 200000 S/s"},
        Refusal{{"taviro", "counter", "0", "freq", "--counter", "1"}, "this board has only counter 0"},
        Refusal{{"corvix", "counter", "0", "events"}, "this board has no counter"},
        Refusal{{"taviro", "counter", "0", "pulse", "--period", "1"}, "pulse periods from 1.5e-06 to 0.06554 s"},
        Refusal{{"corvix", "dio", "0", "read"}, "this board has no digital I/O"},
        Refusal{{"gorvath", "scan", "0", "--chans", "1", "--rate", "1000", "--count", "10"}, "this board has no analog input"},
        Refusal{{"gorvath", "ai", "0", "--chan", "0"}, "this board has no analog input"},
        Refusal{{"taviro", "ao", "0", "--chan", "2", "--volts", "1"}, "analog output channels 0-1"},
        Refusal{{"corvix", "ao", "0", "--chan", "0", "--volts", "1"}, "this board has no analog output"},
        Refusal{{"taviro", "ao", "0", "--chan", "0", "--code", "4096"}, "output codes 0-4095"}));

// A voltage out of range is not refused as the raw code 4096 is: the run succeeds, but the output
// must admit that 12 V became 10 V.
TEST(LumdaqOutput, AValueBeyondTheRangeSaysWhatWasWritten) {
  ProgramResult r = run_lumdaq({"--sim", "taviro", "ao", "0", "--chan", "0", "--volts", "12"});
  ASSERT_EQ(r.status, 0) << describe(r);
  EXPECT_TRUE(contains(r.out, "clamped, wrote 10.0000 V (code 4095)")) << r.out;
}

// Unlike in Refusal, args is the whole command line, with no "--sim" put in front.
struct Mistake {
  std::vector<std::string> args;
  const char* says;
};

void PrintTo(const Mistake& c, std::ostream* os) {
  *os << "lumdaq";
  for (const std::string& a : c.args) *os << " " << a;
}

class LumdaqMistake : public ::testing::TestWithParam<Mistake> {};

// Status 2, the precise reason, the usage lines and a pointer to --help; not the whole help.
TEST_P(LumdaqMistake, IsNamedWithAShortUsageHint) {
  ProgramResult r = run_lumdaq(GetParam().args);
  EXPECT_EQ(r.status, 2) << describe(r);
  EXPECT_TRUE(contains(r.err, GetParam().says)) << describe(r);
  EXPECT_TRUE(contains(r.err, "usage: lumdaq")) << describe(r);
  // The quote after --help belongs to the text sought: the hint ends a quoted command there.
  EXPECT_TRUE(contains(r.err, "--help'")) << describe(r);
  EXPECT_FALSE(contains(r.err, "\n\n")) << describe(r);  // no explanation paragraphs
}

// Both gain lists with an empty item must be refused for that item: "0,,1" has it in the middle
// and "0," at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, LumdaqMistake,
    ::testing::Values(Mistake{{"prop", "0", "get", "bogus"}, "unknown property 'bogus'"},
                      Mistake{{"wait", "0"}, "missing EVENT"},
                      Mistake{{"counter", "0"}, "missing events|freq|pulse|pwm|pwm-in|reset"},
                      Mistake{{"prop", "0", "get"}, "missing PROPERTY"},
                      Mistake{{"ai", "0", "--start", "0", "--chans", "3", "--gains", "0,,1"}, "empty item"},
                      Mistake{{"ai", "0", "--start", "0", "--chans", "2", "--gains", "0,"}, "empty item"},
                      Mistake{{"scan", "0", "--chans", "1", "--rate", "10", "--count", "5", "--format", "xml", "--out", "-"},
                              "use csv, tsv, json-lines or raw"},
                      Mistake{{"frobnicate"}, "unknown command"}));

TEST(LumdaqSimSignals, ABadSignalEntryNamesTheMistake) {
  // std::pair deduces const char* for both members, whatever the length of the literals. That
  // gives the entries one common type, which the braced list needs.
  for (auto [entry, says] : {std::pair{"taviro,sig40=dc:1", "inputs 0 to 31"},
                             std::pair{"plain,sig0=dc:1", "takes no input signals"},
                             std::pair{"taviro,sig0=square:1Hz", "use dc:LEVEL"},
                             std::pair{"taviro,sig0=sine:fast:1V", "bad frequency"}}) {
    ProgramResult r = run_lumdaq({"--sim", entry, "info", "0"});
    // The info command is well formed here, so status 2 can come only from the --sim entry.
    EXPECT_EQ(r.status, 2) << entry << "\n" << describe(r);
    EXPECT_TRUE(contains(r.err, says)) << entry << "\n" << describe(r);
  }
}

TEST(LumdaqVersion, PrintsTheVersion) {
  ProgramResult r = run_lumdaq({"--version"});
  EXPECT_EQ(r.status, 0) << describe(r);
  // rfind with position 0 matches only at the start of the text. The version number after the name
  // is left open, so a new release does not break the test.
  EXPECT_EQ(r.out.rfind("lumdaq ", 0), 0u) << r.out;
}

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns one. On bad text the failure is recorded and the caller carries on with an empty
// JsonValue.
JsonValue parse_or_fail(const std::string& text) {
  auto v = hosttest::parse_json(text);
  EXPECT_TRUE(v) << "not JSON:\n" << text;
  return v ? *v : JsonValue{};
}

// Follows the member names down from v, one level per name, so {"resources", "iobase"} reads
// v.resources.iobase. A missing member gives -1, which differs from every figure expected here,
// including 0: a board that reports no counters is thus told apart from output that lacks the
// entry.
double number_at(const JsonValue& v, std::initializer_list<const char*> path) {
  const JsonValue* at = &v;
  for (const char* name : path) {
    at = at->get(name);
    if (!at) return -1;
  }
  return at->number;
}

TEST(LumdaqInfoJson, ListsTheCapabilitiesTheBoardAnswersFor) {
  ProgramResult r = run_lumdaq({"--sim", "taviro", "info", "0", "--json"});
  ASSERT_EQ(r.status, 0) << describe(r);
  JsonValue info = parse_or_fail(r.out);
  EXPECT_EQ(info.get("board")->get("macro")->text, "BOARD_TAVIRO");
  EXPECT_EQ(number_at(info, {"resources", "iobase"}), 0xE800);
  EXPECT_EQ(number_at(info, {"capabilities", "analog_input", "channels"}), 16);
  EXPECT_EQ(number_at(info, {"capabilities", "analog_input", "max_rate"}), 100000);
  // The property claims ten times the rate the board accepts. Both figures are reported, and the
  // text form checked below sets them side by side.
  EXPECT_EQ(number_at(info, {"capabilities", "analog_input", "max_rate_property"}), 1000000);
  // Nine codes are the five of 0-4 and the four of 16-19, the same list that the gain refusal
  // prints.
  EXPECT_EQ(info.get("capabilities")->get("analog_input")->get("gain_codes")->items.size(), 9u);
  EXPECT_EQ(number_at(info, {"capabilities", "analog_output", "channels"}), 2);
  EXPECT_EQ(info.get("capabilities")->get("analog_output")->get("ranges")->items.size(), 2u);
  EXPECT_EQ(number_at(info, {"capabilities", "digital_io", "input_ports"}), 2);
  EXPECT_EQ(number_at(info, {"capabilities", "counters"}), 1);
  EXPECT_EQ(number_at(info, {"capabilities", "feature_flags", "value"}), 35);
  bool fifo = false;
  // Searches the whole list, so the order of the properties does not matter.
  for (const JsonValue& p : info.get("properties")->items) fifo = fifo || p.get("name")->text == "PROP_AI_FIFO_SIZE";
  EXPECT_TRUE(fifo);

  // Another board answers for itself through the same code.
  ProgramResult corvix = run_lumdaq({"--sim", "corvix", "info", "0", "--json"});
  ASSERT_EQ(corvix.status, 0) << describe(corvix);
  JsonValue c = parse_or_fail(corvix.out);
  EXPECT_EQ(number_at(c, {"capabilities", "analog_input", "channels"}), 32);
  EXPECT_EQ(number_at(c, {"capabilities", "analog_output", "channels"}), 0);
  EXPECT_EQ(number_at(c, {"capabilities", "counters"}), 0);

  ProgramResult text = run_lumdaq({"--sim", "taviro", "info", "0"});
  EXPECT_TRUE(contains(text.out, "up to 100000 S/s (PROP_MAX_AI_RATE says 1000000 S/s)")) << text.out;
}

// The Mirsk plug-in prints lines of its own to standard output: the data stays apart from them.
TEST(LumdaqJson, APluginPrintingToStandardOutputLeavesTheDataWhole) {
  for (std::vector<std::string> args : {std::vector<std::string>{"info", "0", "--json"},
                                        std::vector<std::string>{"props", "0", "--json"},
                                        std::vector<std::string>{"ai", "0", "--chan", "0", "--json"}}) {
    // The loop variable is a copy because the elements of a braced list are const. After the
    // insertion args[2] is the subcommand, which the failure message prints.
    args.insert(args.begin(), {"--sim", "mirsk"});
    ProgramResult r = run_lumdaq(args);
    ASSERT_EQ(r.status, 0) << describe(r);
    // All of standard output goes to the parser, so a stray plug-in line among the data would show
    // up here.
    EXPECT_TRUE(hosttest::parse_json(r.out)) << args[2] << ": not JSON:\n" << r.out;
  }
}

TEST(LumdaqJson, PropsAiAndCounterPrintJson) {
  ProgramResult props = run_lumdaq({"--sim", "taviro", "props", "0", "--json"});
  ASSERT_EQ(props.status, 0) << describe(props);
  EXPECT_FALSE(parse_or_fail(props.out).items.empty());

  // The block wraps past channel 15; each channel holds its own level.
  ProgramResult ai = run_lumdaq({"--sim", "taviro,sig15=dc:1.5,sig0=dc:-2", "ai", "0", "--start", "15", "--chans", "2",
                                 "--count", "2", "--interval", "1", "--json"});
  ASSERT_EQ(ai.status, 0) << describe(ai);
  std::istringstream lines(ai.out);
  std::string line;
  int readings = 0;
  // With --count, each reading is a JSON object on a line of its own, so the lines are parsed one
  // by one.
  while (std::getline(lines, line)) {
    JsonValue v = parse_or_fail(line);
    EXPECT_TRUE(v.get("t")) << line;
    // ASSERT, because the next two checks dereference these members.
    ASSERT_TRUE(v.get("ch15") && v.get("ch0")) << line;
    EXPECT_NEAR(v.get("ch15")->number, 1.5, 0.01) << line;
    EXPECT_NEAR(v.get("ch0")->number, -2.0, 0.01) << line;
    ++readings;
  }
  // Without this count, empty output would pass, since the loop body would not run at all.
  EXPECT_EQ(readings, 2);

  ProgramResult freq = run_lumdaq({"--sim", "taviro", "counter", "0", "freq", "--ms", "20", "--json"});
  ASSERT_EQ(freq.status, 0) << describe(freq);
  // The -1 that number_at gives for a missing member fails this check too.
  EXPECT_GT(number_at(parse_or_fail(freq.out), {"frequency_hz"}), 0);
}

}  // namespace
