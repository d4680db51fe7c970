// What each plug-in serves and exports, written down independently of the plug-ins' own tables.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "lumcpu.h"

namespace frametest {

struct PluginRow {
  std::string name;                        // file name in the plug-in directory, without ".so"
  std::set<INT32U> served;                 // FIDs its entry routes
  std::map<INT32U, std::string> op_names;  // operation of a FID where it differs from the common name
  std::set<std::string> extra_exports;     // exported symbols that no FID routes
};

// Every plug-in row known so far; a plug-in that is not built is skipped by the tests.
const std::vector<PluginRow>& plugin_rows();
// The common operation name of a FID ("DLL_AIConfig" for 3, ...), "" for none.
std::string common_op_name(INT32U fid);
// The symbols a plug-in exports: dll_proc_entry, the operation of every served FID, the extras.
std::set<std::string> expected_exports(const PluginRow& row);

}  // namespace frametest
