/* The plug-in entry: one table lookup by function identifier, one operation called. */
#include "frame.h"

typedef INT32S (*OpenFn)(INT8S*, PTR_T*);
typedef INT32S (*CloseFn)(PTR_T*);
typedef INT32S (*RecordFn)(PTR_T, VOID*);
typedef INT32S (*Value32Fn)(PTR_T, INT32U);
typedef INT32S (*Value16Fn)(PTR_T, INT16U);
typedef INT32S (*NoArgFn)(PTR_T);
typedef INT32S (*DioFn)(PTR_T, INT32U, INT32U, INT8U*);

INT32S lum_dispatch(const LumFidEntry* table, INT32U fid, PTR_T param1, PTR_T param2) {
  /* unsigned compare first: a large FID never indexes the table */
  if (fid > LUM_FID_MAX) return ERR_FUNCTION_NOT_SUPPORTED;
  const LumFidEntry* e = &table[fid];
  switch (e->shape) {
    case LUM_SHAPE_OPEN:
      return ((OpenFn)e->fn)((INT8S*)param2, (PTR_T*)param1);
    case LUM_SHAPE_CLOSE:
      return ((CloseFn)e->fn)((PTR_T*)param1);
    case LUM_SHAPE_RECORD:
      return ((RecordFn)e->fn)(param1, (VOID*)param2);
    case LUM_SHAPE_VALUE32:
      return ((Value32Fn)e->fn)(param1, (INT32U)param2);
    case LUM_SHAPE_VALUE16:
      return ((Value16Fn)e->fn)(param1, (INT16U)(param2 & 0xFFFFu));
    case LUM_SHAPE_NOARG:
      return ((NoArgFn)e->fn)(param1);
    case LUM_SHAPE_DIO: {
      /* the entry unpacks the lum_struct itself, so it checks it */
      const lum_struct* req = (const lum_struct*)param2;
      if (req == NULL) return ERR_INVALID_PARAM;
      return ((DioFn)e->fn)(param1, req->portstart, req->portcount, req->buffer);
    }
    case LUM_SHAPE_NONE:
    default:
      return ERR_FUNCTION_NOT_SUPPORTED;
  }
}
