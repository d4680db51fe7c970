/* placeholder definitions until the frame modules land */
#include "frame.h"
/* Touches no hardware: whatever the policy, address or width, the result is 0, so a caller sees a
   register with all bits clear and gets no error to test for. */
INT32U lum_port_read(const LumPortPolicy* pol, INT32S fd, INT16U addr, INT32U width) { (void)pol; (void)fd; (void)addr; (void)width; return 0; }
VOID lum_port_write(const LumPortPolicy* pol, INT32S fd, INT16U addr, INT32U width, INT32U data) { (void)pol; (void)fd; (void)addr; (void)width; (void)data; }
/* *phandle is not written, so a caller must go by the return code and not by the handle. */
INT32S lum_device_open(const LumProfile* prof, INT8S* filename, PTR_T* phandle, size_t record_size) { (void)prof; (void)filename; (void)phandle; (void)record_size; return ERR_FUNCTION_NOT_SUPPORTED; }
INT32S lum_device_close(PTR_T* phandle) { (void)phandle; return ERR_FUNCTION_NOT_SUPPORTED; }
INT32S lum_prop_out(const LumPropPolicy* pol, VOID* buffer, INT32U* length, INT32U size, const VOID* item) { (void)pol; (void)buffer; (void)length; (void)size; (void)item; return ERR_FUNCTION_NOT_SUPPORTED; }
INT32S lum_prop_in(VOID* buffer, INT32U length, INT32U size, VOID* item) { (void)buffer; (void)length; (void)size; (void)item; return ERR_FUNCTION_NOT_SUPPORTED; }
/* Neither divisor is written; the caller's two variables keep whatever they held before the call. */
VOID lum_pacer_rate(LumPacerSearch search, INT16U clock, INT32U rate, INT16U* divisor1, INT16U* divisor2) { (void)search; (void)clock; (void)rate; (void)divisor1; (void)divisor2; }
VOID lum_pacer_load(const LumPacerProfile* prof, INT32S fd, INT16U divisor1, INT16U divisor2) { (void)prof; (void)fd; (void)divisor1; (void)divisor2; }
