/*
 * The function identifiers every plug-in of the Taviro design serves; a plug-in whose board has
 * operations more adds them to this table in its own dll_init.cpp.
 */
#ifndef TAVIRO_FIDS_H
#define TAVIRO_FIDS_H

#include "taviro_core.h"

namespace lum::taviro {

// Maps the function numbers of a request to the DLL_ operations that serve them, each bound at
// compile time through an adapter. The adapter is chosen by how the operation takes its argument:
// open, close, a parameter record, a 32-bit value, nothing, or the digital-port form. An entry
// therefore has to pair its operation with the adapter fitting that signature. Numbers ascend with
// gaps and are given explicitly, so a row's position is not its number. Two numbers may share one
// operation: 65 and 129 both reach DLL_FAITerminate.
inline constexpr LumFidTable kTaviroFids = lum_fid_table({
    {0, fid_open<DLL_DeviceOpen>()},
    {1, fid_close<DLL_DeviceClose>()},
    {3, fid_record<DLL_AIConfig>()},
    {5, fid_record<DLL_AIBinaryIn>()},
    {6, fid_record<DLL_AIScale>()},
    {7, fid_record<DLL_AIVoltageIn>()},
    {9, fid_record<DLL_MAIConfig>()},
    {10, fid_record<DLL_MAIBinaryIn>()},
    {11, fid_record<DLL_MAIVoltageIn>()},
    {14, fid_record<DLL_AOConfig>()},
    {15, fid_record<DLL_AOBinaryOut>()},
    {16, fid_record<DLL_AOVoltageOut>()},
    {17, fid_record<DLL_AOScale>()},
    {26, fid_record<DLL_WritePortByte>()},
    {27, fid_record<DLL_WritePortWord>()},
    {28, fid_record<DLL_ReadPortByte>()},
    {29, fid_record<DLL_ReadPortWord>()},
    {30, fid_record<DLL_CounterEventStart>()},
    {31, fid_record<DLL_CounterEventRead>()},
    {32, fid_record<DLL_CounterFreqStart>()},
    {33, fid_record<DLL_CounterFreqRead>()},
    {34, fid_record<DLL_CounterPulseStart>()},
    {35, fid_value32<DLL_CounterReset>()},
    {57, fid_record<DLL_FAIIntStart>()},
    {58, fid_record<DLL_FAIIntScanStart>()},
    {63, fid_record<DLL_FAICheck>()},
    {64, fid_record<DLL_FAITransfer>()},
    {65, fid_noarg<DLL_FAITerminate>()},
    {77, fid_record<DLL_EnableEvent>()},
    {78, fid_record<DLL_CheckEvent>()},
    {108, fid_record<DLL_DeviceSetProperty>()},
    {109, fid_record<DLL_DeviceGetProperty>()},
    {118, fid_value32<DLL_ClearFlag>()},
    {129, fid_noarg<DLL_FAITerminate>()},
    {134, fid_dio<DLL_DioReadDIPorts>()},
    {135, fid_dio<DLL_DioWriteDOPorts>()},
    {136, fid_dio<DLL_DioReadDOPorts>()},
    {146, fid_noarg<DLL_DeviceCalibrate>()},
});

}  // namespace lum::taviro

#endif
