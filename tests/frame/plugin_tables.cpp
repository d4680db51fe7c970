#include "plugin_tables.h"

namespace frametest {

namespace {
std::set<INT32U> fids(std::initializer_list<std::pair<INT32U, INT32U>> ranges) {
  std::set<INT32U> out;
  for (auto r : ranges)
    for (INT32U f = r.first; f <= r.second; ++f) out.insert(f);
  return out;
}
}  // namespace

std::string common_op_name(INT32U fid) {
  static const std::map<INT32U, std::string> names = {
      {0, "DLL_DeviceOpen"},        {1, "DLL_DeviceClose"},       {3, "DLL_AIConfig"},
      {5, "DLL_AIBinaryIn"},        {6, "DLL_AIScale"},           {7, "DLL_AIVoltageIn"},
      {9, "DLL_MAIConfig"},         {10, "DLL_MAIBinaryIn"},      {11, "DLL_MAIVoltageIn"},
      {13, "DLL_TCMuxRead"},        {14, "DLL_AOConfig"},         {15, "DLL_AOBinaryOut"},
      {16, "DLL_AOVoltageOut"},     {17, "DLL_AOScale"},          {26, "DLL_WritePortByte"},
      {27, "DLL_WritePortWord"},    {28, "DLL_ReadPortByte"},     {29, "DLL_ReadPortWord"},
      {30, "DLL_CounterEventStart"}, {31, "DLL_CounterEventRead"}, {32, "DLL_CounterFreqStart"},
      {33, "DLL_CounterFreqRead"},  {34, "DLL_CounterPulseStart"}, {35, "DLL_CounterReset"},
      {57, "DLL_FAIIntStart"},      {58, "DLL_FAIIntScanStart"},  {59, "DLL_FAIDmaStart"},
      {60, "DLL_FAIDmaScanStart"},  {63, "DLL_FAICheck"},         {64, "DLL_FAITransfer"},
      {65, "DLL_FAITerminate"},     {72, "DLL_FAOScale"},         {73, "DLL_FAOLoad"},
      {74, "DLL_FAOCheck"},         {77, "DLL_EnableEvent"},      {78, "DLL_CheckEvent"},
      {90, "DLL_EnableSyncAO"},     {91, "DLL_WriteSyncAO"},      {92, "DLL_AOCurrentOut"},
      {101, "DLL_FAIDmaExStart"},   {108, "DLL_DeviceSetProperty"}, {109, "DLL_DeviceGetProperty"},
      {110, "DLL_WritePortDword"},  {111, "DLL_ReadPortDword"},   {118, "DLL_ClearFlag"},
      {128, "DLL_FAODmaExStart"},   {129, "DLL_FAITerminate"},    {130, "DLL_FAOTerminate"},
      {134, "DLL_DioReadDIPorts"},  {135, "DLL_DioWriteDOPorts"}, {136, "DLL_DioReadDOPorts"},
      {144, "DLL_AIVoltageIn"},     {145, "DLL_MAIVoltageIn"},    {146, "DLL_DeviceCalibrate"},
  };
  auto it = names.find(fid);
  return it == names.end() ? std::string() : it->second;
}

const std::vector<PluginRow>& plugin_rows() {
  static const std::vector<PluginRow> rows = {
      {"drv_taviro",
       fids({{0, 1}, {3, 3}, {5, 7}, {9, 11}, {14, 17}, {26, 35}, {57, 58}, {63, 65}, {77, 78},
             {108, 109}, {118, 118}, {129, 129}, {134, 136}, {146, 146}}),
       {},
       {"DLL_TCMuxRead"}},
      {"drv_jexil",
       fids({{0, 1}, {3, 3}, {5, 7}, {9, 11}, {14, 17}, {26, 35}, {57, 58}, {63, 65}, {77, 78},
             {108, 109}, {118, 118}, {129, 129}, {134, 136}, {146, 146}}),
       {},
       {"DLL_TCMuxRead"}},
      {"drv_dravel",
       fids({{0, 1}, {3, 3}, {5, 7}, {9, 11}, {14, 17}, {26, 35}, {57, 58}, {63, 65}, {77, 78}, {90, 91},
             {101, 101}, {108, 109}, {118, 118}, {129, 129}, {134, 136}, {144, 145}}),
       {{65, "DLL_FAIStop"}, {129, "DLL_FAIStop"}},
       {}},
      {"drv_eskran",
       fids({{0, 1}, {3, 3}, {5, 7}, {9, 11}, {14, 17}, {26, 35}, {57, 58}, {63, 64}, {77, 78},
             {108, 111}, {118, 118}, {129, 129}, {134, 136}, {146, 146}}),
       {},
       {}},
      {"drv_pendrak",
       fids({{0, 1}, {3, 3}, {5, 7}, {9, 11}, {14, 17}, {26, 35}, {57, 60}, {63, 64}, {77, 78},
             {108, 109}, {118, 118}, {129, 129}, {134, 136}}),
       {{118, "DLL_ClearOverrun"}, {129, "DLL_FAIStop"}},
       {"DLL_EnableSyncAO", "DLL_WriteSyncAO", "user_ao_range_set"}},
  };
  return rows;
}

std::set<std::string> expected_exports(const PluginRow& row) {
  std::set<std::string> out = {"dll_proc_entry"};
  for (INT32U fid : row.served) {
    auto it = row.op_names.find(fid);
    out.insert(it != row.op_names.end() ? it->second : common_op_name(fid));
  }
  out.insert(row.extra_exports.begin(), row.extra_exports.end());
  return out;
}

}  // namespace frametest
