// lumdaq dio: digital input ports, output ports and their read-back (FIDs 134, 135, 136).
#include <cstdio>
#include <vector>

#include "board_session.h"
#include "cli_args.h"
#include "property_access.h"

namespace lumdaq {

namespace {

// The entry takes portstart, portcount and buffer from the request record.
INT32S transfer(const BoardSession& board, INT32U fid, INT32U first, std::vector<INT8U>& bytes) {
  // Value-initialised, so the request fields not set here are zero in the call.
  lum_struct request{};
  request.portstart = first;
  request.portcount = static_cast<INT32U>(bytes.size());
  // One vector serves both directions: a write sends its bytes, a read fills them. Its size is the
  // port count, so callers must size it before the call.
  request.buffer = bytes.data();
  return board.call(fid, &request);
}

// Builds the text from bit 7 down to bit 0, so the highest bit comes first: 0xA5 becomes
// "10100101".
std::string bits(INT8U v) {
  std::string out;
  for (int b = 7; b >= 0; --b) out += (v >> b) & 1 ? '1' : '0';
  return out;
}

int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"port", true}});
  if (args.help()) {
    std::fputs(kDioCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 2, 3, "DEV, read|write|readback");
  const auto& pos = args.positionals();
  const std::string& action = pos[1];
  if (action != "read" && action != "write" && action != "readback")
    throw UsageError("expected read, write or readback, not '" + action + "'");
  const bool write = action == "write";
  // expect_positionals has admitted two or three words, so the action exists and only the third
  // still depends on the mode: a write needs it, a read must not have it.
  if (write && pos.size() != 3) throw UsageError("missing VALUE");
  if (!write && pos.size() != 2) throw UsageError("unexpected argument '" + pos[2] + "'");
  std::vector<INT8U> values;
  // Each item becomes one byte for one port: with --port 2, the list "1,255" sends 1 to port 2 and
  // 255 to port 3.
  if (write)
    for (long long v : parse_integer_list(pos[2], "VALUE", 0, 0xFF)) values.push_back(static_cast<INT8U>(v));
  const bool one_port = args.has("port");
  const INT32U first = static_cast<INT32U>(args.integer("port", 0, 0, 0xFFFF));

  BoardSession board(device_node(pos[0]), options);
  if (write) {
    INT32S rc = transfer(board, 135, first, values);
    if (rc != 0) board.fail(135, rc);
    return 0;
  }
  // Without --port: every port the board reports (one if it does not say).
  INT32U count = 1;
  // A missing property, a 0 or a number above 256 leaves count at 1, which also bounds the buffer
  // allocated below.
  if (!one_port) {
    INT16U id = action == "read" ? PROP_DI_PORT_COUNT : PROP_DO_PORT_COUNT;
    if (std::optional<INT32U> ports = get_u32_property(board, id); ports && *ports > 0 && *ports <= 256) count = *ports;
  }
  const INT32U fid = action == "read" ? 134 : 136;
  // Must have its full size before the transfer, which derives the port count from it.
  std::vector<INT8U> bytes(count, 0);
  INT32S rc = transfer(board, fid, first, bytes);
  if (rc != 0) board.fail(fid, rc);
  for (INT32U i = 0; i < count; ++i)
    std::printf("port %u: 0x%02X (%s)\n", static_cast<unsigned>(first + i), bytes[i], bits(bytes[i]).c_str());
  return 0;
}

}  // namespace

const Command kDioCommand = {
    "dio", "digital input and output ports",
    "usage: lumdaq dio DEV read [--port P]\n"
    "       lumdaq dio DEV readback [--port P]\n"
    "       lumdaq dio DEV write [--port P] VALUE[,VALUE...]\n"
    "\n"
    "read        the digital input ports (all the board has, or port P)\n"
    "readback    the current state of the output ports\n"
    "write       VALUE to output port P (default 0); a list writes consecutive ports from P\n",
    run};

}  // namespace lumdaq
