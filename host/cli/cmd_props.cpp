// lumdaq props / prop: the device properties of FIDs 109 (get) and 108 (set).
#include <cctype>
#include <cstdio>

#include "board_session.h"
#include "cli_args.h"
#include "data_output.h"
#include "property_access.h"
#include "property_listing.h"

namespace lumdaq {

namespace {

// Asks the board for its properties once, then renders the same list either as JSON or as text, so
// both forms show the same entries.
int run_props(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"json", false}});
  if (args.help()) {
    std::fputs(kPropsCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 1, 1, "DEV");
  // This must come before BoardSession: opening the board may load a plug-in that prints, and its
  // lines would otherwise land in the JSON.
  if (args.has("json")) claim_data_stdout();
  BoardSession board(device_node(args.positionals()[0]), options);
  const std::vector<PropertyEntry> props = collect_properties(board);
  // In JSON mode the array goes to the claimed stream, not to stdout, which by now leads to
  // standard error. In text mode a count of 0 from print_properties selects the fallback line.
  if (args.has("json"))
    std::fprintf(data_stdout(), "%s\n", properties_json(props).c_str());
  else if (print_properties(props, "") == 0)
    std::printf("no properties served\n");
  return 0;
}

// The name table is tried first, and only text it does not know is read as a number. A number
// outside 0 to 0xFFFF is refused, so the cast to 16 bits loses nothing.
INT16U parse_property_id(const std::string& text) {
  if (const lum_property_info* p = lum_property_find(text.c_str())) return p->id;
  // A number outside the table is still passed on: the plug-in decides.
  const bool number = !text.empty() && text.find_first_not_of("0123456789abcdefABCDEFxX") == std::string::npos &&
                      std::isdigit(static_cast<unsigned char>(text[0]));
  // The first character must be a digit, so a word made of hex letters such as 'face' is reported
  // as an unknown property and not as a malformed number. The test is coarse: '1x2' gets through
  // and is left to parse_integer.
  if (!number)
    throw UsageError("unknown property '" + text + "': give a name such as pacer_rate or PROP_PACER_RATE, or a number "
                     "(see 'lumdaq props DEV')");
  return static_cast<INT16U>(parse_integer(text, "property", 0, 0xFFFF));
}

// Action, property and value are all parsed before the board is opened, so a mistyped command ends
// without touching the device.
int run_prop(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {});
  if (args.help()) {
    std::fputs(kPropCommand.usage, stdout);
    return 0;
  }
  // Three or four words are accepted here because the exact number depends on the action: get
  // takes 3 and set takes 4, which is checked once the action is known.
  expect_positionals(args, 3, 4, "DEV, get|set, PROPERTY");
  const auto& pos = args.positionals();
  const std::string& action = pos[1];
  if (action != "get" && action != "set") throw UsageError("expected get or set, not '" + action + "'");
  INT16U id = parse_property_id(pos[2]);
  if (action == "get" && pos.size() != 3) throw UsageError("unexpected argument '" + pos[3] + "'");
  if (action == "set" && pos.size() != 4) throw UsageError("missing VALUE");
  std::vector<unsigned char> value;
  // The bytes are encoded according to the property's identifier, so the identifier has to be
  // resolved first.
  if (action == "set") value = parse_property_value(id, pos[3]);

  BoardSession board(device_node(pos[0]), options);
  if (action == "get") {
    std::vector<unsigned char> request;
    if (id == PROP_AO_CHAN_RANGE) {
      // The get reads the channel from the record it is given; 'prop get 17' asks for channel 0.
      request.assign(sizeof(AORANGESET), 0);
    }
    // For properties other than PROP_AO_CHAN_RANGE the request stays empty; for that one it is a
    // zeroed record, which selects channel 0.
    PropertyReply reply = get_property(board, id, request);
    if (reply.result != 0) board.fail(109, reply.result, "DeviceGetProperty " + property_name(id));
    std::printf("%s\n", format_property(id, reply.bytes, board.plugin_name().c_str()).c_str());
    return 0;
  }
  INT32S rc = set_property(board, id, value);
  if (rc != 0) board.fail(108, rc, "DeviceSetProperty " + property_name(id));
  return 0;
}

}  // namespace

const Command kPropsCommand = {
    "props", "every property the plug-in answers, with its value",
    "usage: lumdaq props DEV [--json]\n"
    "\n"
    "Asks the plug-in for every known property (FID 109) and prints those it serves on this\n"
    "board: name, identifier and value, decoded by kind (integers, masks in hex, output ranges).\n"
    "With --json: a JSON array of {name, id, value, bytes}.\n",
    run_props};

const Command kPropCommand = {
    "prop", "get or set one property",
    "usage: lumdaq prop DEV get PROPERTY\n"
    "       lumdaq prop DEV set PROPERTY VALUE\n"
    "\n"
    "PROPERTY is a number or a name: PROP_PACER_RATE, pacer_rate or 10 are the same.\n"
    "VALUE by kind: a number (decimal or 0x-hex) for integers and masks; a number for floats;\n"
    "CHAN,RANGE for PROP_AO_CHAN_RANGE (RANGE: 0:10, 0:5 or ext:MIN:MAX); a byte list such as\n"
    "0x00,0xff for byte blocks.\n"
    "\n"
    "Most settings belong to the open device and end with this command; those that program the\n"
    "board at once (the pacer rate) stay on the board.\n",
    run_prop};

}  // namespace lumdaq
