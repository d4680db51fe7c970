// Operation names of the function identifiers, for messages ("lumdaq: AIVoltageIn: ...").
#include "lumhost.h"

namespace {

struct FidName {
  INT32U fid;
  const char* name;
};

constexpr FidName kFidNames[] = {
    {0, "DeviceOpen"},          {1, "DeviceClose"},         {3, "AIConfig"},
    {5, "AIBinaryIn"},          {6, "AIScale"},             {7, "AIVoltageIn"},
    {9, "MAIConfig"},           {10, "MAIBinaryIn"},        {11, "MAIVoltageIn"},
    {13, "TCMuxRead"},          {14, "AOConfig"},           {15, "AOBinaryOut"},
    {16, "AOVoltageOut"},       {17, "AOScale"},            {26, "WritePortByte"},
    {27, "WritePortWord"},      {28, "ReadPortByte"},       {29, "ReadPortWord"},
    {30, "CounterEventStart"},  {31, "CounterEventRead"},   {32, "CounterFreqStart"},
    {33, "CounterFreqRead"},    {34, "CounterPulseStart"},  {35, "CounterReset"},
    {57, "FAIIntStart"},        {58, "FAIIntScanStart"},    {59, "FAIDmaStart"},
    {60, "FAIDmaScanStart"},    {63, "FAICheck"},           {64, "FAITransfer"},
    {65, "FAITerminate"},       {72, "FAOScale"},           {73, "FAOLoad"},
    {74, "FAOCheck"},           {77, "EnableEvent"},        {78, "CheckEvent"},
    {90, "EnableSyncAO"},       {91, "WriteSyncAO"},        {92, "AOCurrentOut"},
    {101, "FAIDmaExStart"},     {108, "DeviceSetProperty"}, {109, "DeviceGetProperty"},
    {110, "WritePortDword"},    {111, "ReadPortDword"},     {118, "ClearFlag"},
    {128, "FAODmaExStart"},     {129, "FAITerminate"},      {130, "FAOTerminate"},
    {134, "DioReadDIPorts"},    {135, "DioWriteDOPorts"},   {136, "DioReadDOPorts"},
    {144, "AIVoltageIn"},       {145, "MAIVoltageIn"},      {146, "DeviceCalibrate"},
};

}  // namespace

extern "C" const char* lum_fid_name(INT32U fid) {
  for (const FidName& f : kFidNames)
    if (f.fid == fid) return f.name;
  return nullptr;
}
