/*
 * Supplies the expected side of the export checks as hand-written tables and the function that
 * combines them. A row lists the FIDs a plug-in serves, the operations it names differently and
 * the symbols it exports without a FID. The expected set is built by turning each served FID into
 * a name, the row's own name taking precedence over the common one, and then adding the extras.
 * Because the result is a set, FIDs that share an operation add one symbol.
 */
#include "plugin_tables.h"

namespace frametest {

namespace {
// Expands ranges whose two ends both belong to the set, so a single FID is written as {3, 3}. {5,
// 7} gives 5, 6 and 7; overlapping ranges merge, and a pair with its ends reversed adds nothing.
std::set<INT32U> fids(std::initializer_list<std::pair<INT32U, INT32U>> ranges) {
  std::set<INT32U> out;
  for (auto r : ranges)
    for (INT32U f = r.first; f <= r.second; ++f) out.insert(f);
  return out;
}
}  // namespace

// Several FIDs may share a name: 7 and 144 are both DLL_AIVoltageIn, 11 and 145 both
// DLL_MAIVoltageIn, 65 and 129 both DLL_FAITerminate.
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
  // An unknown FID yields an empty string, not an error. If a row served such a FID, the empty
  // name would enter the expected set and the comparison would fail, since the ELF reader skips
  // symbols without a name. A newly served FID therefore needs an entry here or in the row's
  // op_names.
  auto it = names.find(fid);
  return it == names.end() ? std::string() : it->second;
}

// The table is built on the first call, so callers in other source files find it filled whatever
// the order of static initialisation. An operation that is exported but not served belongs in the
// extras: drv_taviro does not serve 13, so DLL_TCMuxRead is listed by name. The same holds for the
// two SyncAO operations of drv_pendrak, which serves neither 90 nor 91.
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
      {"drv_kalvor",
       fids({{0, 1}, {3, 3}, {5, 7}, {9, 11}, {14, 17}, {26, 35}, {57, 58}, {63, 65}, {77, 78}, {90, 91},
             {101, 101}, {108, 109}, {118, 118}, {129, 129}, {134, 136}, {146, 146}}),
       {},
       {"DLL_TCMuxRead"}},
      {"drv_dravel",
       fids({{0, 1}, {3, 3}, {5, 7}, {9, 11}, {14, 17}, {26, 35}, {57, 58}, {63, 65}, {77, 78}, {90, 91},
             {101, 101}, {108, 109}, {118, 118}, {129, 129}, {134, 136}, {144, 146}}),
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
      {"drv_fennix",
       fids({{0, 1}, {14, 17}, {26, 29}, {90, 92}, {108, 109}, {134, 136}, {146, 146}}),
       {},
       {"AORangeSet", "SerialDataFormatA7A0", "dio_set_port_dir", "DASTOPFlag",
        "EEP1_CS_High_0", "EEP1_CS_Low_0", "EEP2_CS_High_0", "EEP2_CS_Low_0", "EEP_SDI_High_0", "EEP_SDI_Low_0",
        "EEP_SCLK_High_0", "EEP_SCLK_Low_0", "EEP1_CS_High", "EEP1_CS_Low", "EEP2_CS_High", "EEP2_CS_Low",
        "EEP_SDI_High", "EEP_SDI_Low", "EEP_SCLK_High", "EEP_SCLK_Low", "EEP_SDO_Status", "EEP_RDY_Status",
        "EEP_W_CLK", "EEP_R_CLK", "EEP_START1", "EEP_START2", "EWEN_EEP", "EWDS_EEP", "Read_EEP",
        "Read_EEP_Check", "Write_EEP", "Write_EEP_Check", "ERASE_EEP", "ERAL_EEP", "WRAL_EEP", "delayXX",
        "Get_Calib_Parameter", "Burn_OK", "Offset_Par", "Gain_Par", "N_Gain_Par", "CH_Calib_Zero",
        "CH_Calib_Span", "Test_Hestrel_SADC", "Clear_Err", "MAX", "MIN", "Set_SYS_SELF", "Clear_SYS_SELF",
        "INIT_Flag", "RDY_Flag", "Wr_DA_Data", "Wr_Coef", "Wr_Calib_Cmd", "RST51", "Reload_Par", "REF_V_n10V",
        "REF_V_0V", "REF_V_10V", "Rd_Calib_Mode", "Wr_Calib_Mode", "Wr_SYN_Bit", "Rd_SADC_Reg", "Wr_SADC_Reg",
        "Wr_SADC_CLK_L", "Wr_SADC_CLK_H", "Wr_SADC_CS_L", "Wr_SADC_CS_H", "Rd_SADC_DO", "AOBinaryOut"}},
  };
  return rows;
}

// The test compares this set for equality, so a symbol too many in a plug-in fails just like a
// missing one.
std::set<std::string> expected_exports(const PluginRow& row) {
  std::set<std::string> out = {"dll_proc_entry"};
  for (INT32U fid : row.served) {
    auto it = row.op_names.find(fid);
    // An override replaces the common name and does not add to it. For drv_dravel both 65 and 129
    // become DLL_FAIStop, so one symbol is expected for the two and DLL_FAITerminate must not be
    // exported.
    out.insert(it != row.op_names.end() ? it->second : common_op_name(fid));
  }
  out.insert(row.extra_exports.begin(), row.extra_exports.end());
  return out;
}

}  // namespace frametest
