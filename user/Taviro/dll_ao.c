/* (not yet built: every operation here answers 27) */
#include LUM_BOARD_CFG

/* The range is not examined, so this answer says nothing about whether the two ends are valid. */
INT32S CheckInternalRef(PTR_T phandle, FP32 max_value, FP32 min_value) { (void)phandle; (void)max_value; (void)min_value; return ERR_FUNCTION_NOT_SUPPORTED; }
INT32S CheckExternalRef(PTR_T phandle, FP32 max_value, FP32 min_value) { (void)phandle; (void)max_value; (void)min_value; return ERR_FUNCTION_NOT_SUPPORTED; }
/* No setting is stored in the device record, so the channel's range stays as it was. */
INT32S AORangeSet(PTR_T phandle, INT16U output_type, INT16U channel, INT16U ref_src, FP32 max_value, FP32 min_value) { (void)phandle; (void)output_type; (void)channel; (void)ref_src; (void)max_value; (void)min_value; return ERR_FUNCTION_NOT_SUPPORTED; }
/* The code is not written to bin_data; a caller must test the result before sending it on. */
INT32S AOScale(PTR_T phandle, INT16U channel, FP32 output_value, INT16U* bin_data) { (void)phandle; (void)channel; (void)output_value; (void)bin_data; return ERR_FUNCTION_NOT_SUPPORTED; }
/* Nothing reaches the board's output registers. */
INT32S AOBinaryOut(PTR_T phandle, INT16U channel, INT16U bin_data) { (void)phandle; (void)channel; (void)bin_data; return ERR_FUNCTION_NOT_SUPPORTED; }
/* The exported calls return before any test of handle or record, so NULL for either gives 27 as
   well. */
DLL_EXPORT INT32S DLL_AOConfig(PTR_T phandle, PT_AOConfig* lpAOConfig) { (void)phandle; (void)lpAOConfig; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_AOBinaryOut(PTR_T phandle, PT_AOBinaryOut* lpAOBinaryOut) { (void)phandle; (void)lpAOBinaryOut; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_AOVoltageOut(PTR_T phandle, PT_AOVoltageOut* lpAOVoltageOut) { (void)phandle; (void)lpAOVoltageOut; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_AOScale(PTR_T phandle, PT_AOScale* lpAOScale) { (void)phandle; (void)lpAOScale; return ERR_FUNCTION_NOT_SUPPORTED; }
