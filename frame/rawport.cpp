/*
 * Raw register access for the host (FIDs 26 to 29). Checks run in the order the plug-in's policy
 * gives: the record, the result pointer, then the port against the I/O window, where the device
 * record is first read (a null handle answers there). The whole access must lie inside the window.
 */
#include "frame.h"

namespace lum {

static INT32S null_handle(const LumRawPortPolicy* pol) { return pol->null_handle ? pol->null_handle : ERR_INVALID_HANDLE; }

/* 0 when `width` bytes at `port` may be accessed on the device, else the result to answer */
static INT32S check_port(const LumRawPortPolicy* pol, const LUM_DEVICE_HEAD* dev, INT16U port, INT32U width) {
  if (dev == NULL) return null_handle(pol);
  if (pol->no_bound) return ERR_NONE;
  INT32U len = dev->devinfo.iolength;
  if (port >= len || width > len - port) return ERR_INVALID_PORT;
  return ERR_NONE;
}

INT32S lum_read_port_byte(const LumProfile* prof, PTR_T handle, PT_ReadPortByte* rec) {
  if (rec == NULL) return prof->raw.null_record;
  if (rec->ByteData == NULL) return prof->raw.null_result;
  LUM_DEVICE_HEAD* dev = lum_head(handle);
  INT32S rc = check_port(&prof->raw, dev, rec->port, 1);
  if (rc != ERR_NONE) return rc;
  INT8U v = (INT8U)lum_port_read(&prof->port, (INT32S)dev->fd, rec->port, 1);
  if (prof->raw.byte_as_word)
    *rec->ByteData = v;
  else
    *(INT8U*)rec->ByteData = v; /* the byte at the lower address; the other one stays */
  return ERR_NONE;
}

INT32S lum_read_port_word(const LumProfile* prof, PTR_T handle, PT_ReadPortWord* rec) {
  if (rec == NULL) return prof->raw.null_record;
  if (rec->WordData == NULL) return prof->raw.null_result;
  LUM_DEVICE_HEAD* dev = lum_head(handle);
  INT32S rc = check_port(&prof->raw, dev, rec->port, 2);
  if (rc != ERR_NONE) return rc;
  *rec->WordData = (INT16U)lum_port_read(&prof->port, (INT32S)dev->fd, rec->port, 2);
  return ERR_NONE;
}

INT32S lum_write_port_byte(const LumProfile* prof, PTR_T handle, PT_WritePortByte* rec) {
  if (rec == NULL) return prof->raw.null_record;
  LUM_DEVICE_HEAD* dev = lum_head(handle);
  INT32S rc = check_port(&prof->raw, dev, rec->port, 1);
  if (rc != ERR_NONE) return rc;
  lum_port_write(&prof->port, (INT32S)dev->fd, rec->port, 1, rec->ByteData & 0xFFu);
  return ERR_NONE;
}

INT32S lum_write_port_word(const LumProfile* prof, PTR_T handle, PT_WritePortWord* rec) {
  if (rec == NULL) return prof->raw.null_writeword;
  LUM_DEVICE_HEAD* dev = lum_head(handle);
  INT32S rc = check_port(&prof->raw, dev, rec->port, 2);
  if (rc != ERR_NONE) return rc;
  lum_port_write(&prof->port, (INT32S)dev->fd, rec->port, 2, rec->WordData);
  return ERR_NONE;
}

}  // namespace lum
