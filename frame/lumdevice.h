/*
 * Records, codes and identifiers that cross between the host, a plug-in and the kernel driver.
 * Every layout here is binding on 32-bit x86 (little-endian, natural alignment); the i386 build
 * checks each size and offset below. On x86_64 the same declarations take their natural layout,
 * which the simulated kernel driver and the tests share.
 */
#ifndef LUMDEVICE_H
#define LUMDEVICE_H

#include <stddef.h>
#include "lumcpu.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- result codes */
#define ERR_EVENT_COUNT_FAILED (-14)
#define ERR_GENERAL_FAILURE (-1)
/* Zero is the success value and the failures lie on both sides of it: -14 and -1 below, the rest
   above. A test for "greater than zero" would let the two negative codes pass as success, so
   compare with ERR_NONE itself. */
#define ERR_NONE 0
#define ERR_MEMORY_ALLOC 1
#define ERR_INVALID_HANDLE 3
#define ERR_NO_CONVERSION 4
#define ERR_INVALID_SCALE 5
#define ERR_INVALID_CHANNEL 7
#define ERR_INVALID_GAIN 8
#define ERR_DATA_NOT_READY 9
#define ERR_INVALID_PARAM 10
#define ERR_OUTPUT_OUT_OF_RANGE 12
#define ERR_INVALID_SAMPLE_RATE 22
#define ERR_BOARD_NOT_SUPPORTED 24
/* The answer given for a function identifier above LUM_FID_MAX; the note at that macro states it
   as the plain number 27, so the two must stay in step. */
#define ERR_FUNCTION_NOT_SUPPORTED 27
#define ERR_VALUE_OUT_OF_RANGE 32
#define ERR_INVALID_BUFFER 33
#define ERR_INVALID_TRANSFER_RANGE 34
#define ERR_INVALID_INTR_COUNT 35
#define ERR_ENABLE_EVENT_FAILED 37
#define ERR_INVALID_EVENT_TYPE 40
#define ERR_ACQUISITION_BUSY 43
#define ERR_COUNTER_BUSY 50
#define ERR_INVALID_CLOCK_SOURCE 51
#define ERR_INVALID_TRIGGER_MODE 53
#define ERR_INVALID_TRIGGER_SOURCE 55
#define ERR_INVALID_CYCLIC_MODE 57
#define ERR_NULL_POINTER 59
#define ERR_PROPERTY_NOT_SUPPORTED 62
#define ERR_CHECK_EVENT_FAILED 63
#define ERR_INVALID_PORT 64
#define ERR_DA_NOT_READY 65
#define ERR_BURN_OUT 66
#define ERR_BAD_ADDRESS 67
#define ERR_TIMEOUT 70
#define ERR_CALIBRATION_FAILED 71
#define ERR_INTERRUPTED 100
#define ERR_DRIVER_IO 101
#define ERR_USB_TRANSFER 501
#define ERR_USB_BAD_REPLY 503
/* The largest code, 60020, exceeds the signed 16-bit maximum of 32767, while the negative codes do
   not survive an unsigned 16-bit variable: -1 would become 65535 and -14 would become 65522. A
   result therefore needs a signed type wider than 16 bits to keep the whole set distinct. */
#define ERR_CALIBRATION_ABORTED 60020

/* ---------------------------------------------------------------- property identifiers */
#define PROP_BOARD_ID 2
/* The identifiers are sparse, so they suit a switch better than a table index. The largest is 171,
   which fits the 16-bit nID of PT_DeviceGetParam and PT_DeviceSetParam. */
#define PROP_BOARD_TYPE 3
#define PROP_IO_BASE 4
#define PROP_IRQ 5
#define PROP_PCI_BUS 6
#define PROP_PCI_SLOT 7
#define PROP_AI_CHAN_CONFIG 9
#define PROP_PACER_RATE 10
#define PROP_AI_FIFO_SIZE 11
#define PROP_BURNOUT_DETECT 12
#define PROP_AO_CLOCK_RATE 14
#define PROP_AO_RANGE_LIST 16
#define PROP_AO_CHAN_RANGE 17
#define PROP_DIO_PORT_DIR 24
#define PROP_DI_CHAN_COUNT 37
#define PROP_DI_PORT_COUNT 38
#define PROP_FEATURE_FLAGS 40
#define PROP_INFO_42 42
#define PROP_MAX_AI_RATE 46
#define PROP_DO_CHAN_COUNT 53
#define PROP_DO_PORT_COUNT 54
#define PROP_TIMER_CLOCK 94
#define PROP_INFO_125 125
#define PROP_INFO_126 126
#define PROP_INFO_127 127
#define PROP_FIRMWARE_VERSION 167
#define PROP_DISCONNECT_ACTION 170
#define PROP_USER_EEPROM 171

/* ---------------------------------------------------------------- event types */
#define EVT_AI_GENERAL 0x1000u
#define EVT_AI_TERMINATED 0x1004u
#define EVT_AI_OVERRUN 0x1005u
#define EVT_AI_LOW_HALF_READY 0x1006u
#define EVT_AI_HIGH_HALF_READY 0x1007u
/* Sixteen one-bits, not thirty-two. EventType in PT_EnableEvent and PT_CheckEvent is 32 bits wide,
   so a value of -1 stored there becomes 0xFFFFFFFF and does not compare equal to EVT_NONE. */
#define EVT_NONE 0xFFFFu

/* digital-output request types carried in lum_struct.type */
#define DIO_WRITE_DO_PORTS 0x6303u
/* Both DIO types share the 0x63 high byte with LUM_IOC_DIO but are not request codes: they travel
   inside the record, in lum_struct.type, and tell a write from a read-back. */
#define DIO_READ_DO_PORTS 0x6304u

/* ---------------------------------------------------------------- kernel request codes (plain values) */
#define LUM_IOC_DMA_START 0x6105u
/* Being plain values, these codes do not encode a direction or an argument size as Linux _IOR and
   _IOW numbers do. Caller and driver have to agree on the record from the code alone, and a
   changed record size does not change the code. */
#define LUM_IOC_INT_START 0x6106u
#define LUM_IOC_INT_SCAN_START 0x6107u
#define LUM_IOC_FAI_STOP 0x6108u
#define LUM_IOC_FAI_TRANSFER 0x610Bu
#define LUM_IOC_INT_BUSY 0x6110u
#define LUM_IOC_INT_SCAN_BUSY 0x6111u
#define LUM_IOC_FAO_START 0x620Bu
#define LUM_IOC_FAO_CHECK 0x620Du
#define LUM_IOC_FAO_STOP 0x6210u
#define LUM_IOC_DIO 0x6301u
#define LUM_IOC_ENABLE_EVENT 0x6601u
#define LUM_IOC_CHECK_EVENT 0x6602u
#define LUM_IOC_PORT_READ 0x6701u
#define LUM_IOC_PORT_WRITE 0x6702u
#define LUM_IOC_USB_DEVTABLE 0x6808u
#define LUM_IOC_CLEAR_FLAG 0x6901u
#define LUM_IOC_FAI_CHECK 0x6902u
#define LUM_IOC_CLEAR_OVERRUN 0x6903u
#define LUM_IOC_GET_PARAM 0x6A01u
#define LUM_IOC_SET_PARAM 0x6A02u
#define LUM_IOC_LAST_ERROR 0x6A03u
#define LUM_IOC_DEVINFO 0x6A04u
#define LUM_IOC_USB_TRANSFER 0x6B01u

/* ---------------------------------------------------------------- device types */
#define BOARD_TAVIRO 0xC301u
/* Here the low 16 bits name the family and the bits above them the variant: bit 16 for L, bit 17
   for HG and both for HGL. For example, 0x3C301 & 0xFFFF is 0xC301 and 0x3C301 >> 16 is 3. Cutting
   the value to 16 bits would merge the four Taviro boards. */
#define BOARD_TAVIRO_L 0x1C301u
#define BOARD_TAVIRO_HG 0x2C301u
#define BOARD_TAVIRO_HGL 0x3C301u
#define BOARD_BELVANE_L 0x1C302u
/* The variant rule of the Taviro values does not carry over: BOARD_BELVANE | 0x10000 gives
   0x9051C302, not BOARD_BELVANE_L. The two share the low word 0xC302, so telling them apart takes
   a comparison of the full 32 bits. */
#define BOARD_BELVANE 0x9050C302u
#define BOARD_CORVIX 0x9050C303u
/* Differs from BOARD_CORVIX in bit 13 alone (0xC303 ^ 0xE303 = 0x2000), a bit inside the low word.
   A mask of 0xFFFF therefore keeps these two apart although it merges the Taviro variants. The
   Lorvek pair differs by the same bit. */
#define BOARD_CORVIX_B 0x9050E303u
#define BOARD_JEXIL 0xA100C341u
#define BOARD_MIRSK_A 0xD5010100u
/* Values from 0x80000000 upward, such as this one, do not fit a signed 32-bit integer. Keep board
   types in INT32U, so that comparisons and right shifts do not meet a negative number. */
#define BOARD_MIRSK 0xD5010110u
#define BOARD_NEVREL 0xD5060100u
#define BOARD_OSTRAV 0xD508u
/* Dravel boards (drv_dravel) */
#define BOARD_DRAVEL 0xC306u
#define BOARD_DRAVEL_L 0x1C306u
/* Gorvath waveform output board */
#define BOARD_GORVATH 0xC321u
/* Lorvek 64-channel input boards (drv_lorvek) */
#define BOARD_LORVEK 0xC347u
#define BOARD_LORVEK_B 0xE347u
/* Eskran boards */
#define BOARD_ESKRAN_HDU 0xA100u
#define BOARD_ESKRAN_HGU 0xA102u
/* Pendrak PC/104 modules: the variant values the plug-in keeps (the kernel reports none) */
#define BOARD_PENDRAK_L 33u
/* The Pendrak values are small ordinals without a family part in the low word, so masks that work
   on the 0xC3xx boards give nothing useful here; compare the whole value. */
#define BOARD_PENDRAK_HG 34u
#define BOARD_PENDRAK_HD 43u
#define BOARD_PENDRAK 55u
#define BOARD_PENDRAK_H 109u
/* Kalvor board (drv_kalvor) */
#define BOARD_KALVOR 0xC342u
/* analog-output boards of drv_fennix */
#define BOARD_FENNIX 0xC320u
#define BOARD_HESTREL 0xC323u
#define BOARD_IVARO 0xC324u
#define BOARD_SARNEL 0xC327u

/* path of the kernel driver's control node (USB board look-up) */
#define LUM_CONTROL_NODE "/dev/lumdaq254"

/* ---------------------------------------------------------------- kernel records */
typedef struct lum_devinfo {
  /* There is no pointer in this record, so its fields fall on the same offsets on i386 and x86_64.
     Eleven 32-bit words take bytes 0 to 43 and usb_speed bytes 44 and 45; two bytes of tail
     padding bring the size to 48. */
  INT32U iobase;
  INT32U iolength;
  INT32U ioDMAbase;
  INT32U ioDMAlength;
  INT32U deviceID;
  INT32U BoardID;
  INT32U switchID;
  INT32U pci_slot;
  INT32U pci_bus;
  INT32U irq;
  INT32U irq_ext;
  /* The one 16-bit field stands last. Moving it forward would put padding before the next 32-bit
     field and shift the offsets asserted below. */
  INT16U usb_speed;
} lum_devinfo;

/* PortType: bit 4 = write, low bits = width in bytes */
#define LUM_PORT_READ_BYTE 1
#define LUM_PORT_READ_WORD 2
#define LUM_PORT_READ_DWORD 4
#define LUM_PORT_WRITE_BYTE 17
/* 18 is 16 + 2: 18 & 16 is nonzero, which means write, and 18 & 15 gives a width of 2 bytes. The
   read codes are the bare widths, so adding 16 turns a read code into the matching write code. */
#define LUM_PORT_WRITE_WORD 18
#define LUM_PORT_WRITE_DWORD 20

/* The pointer in the middle makes the size depend on the target: DataLength sits at 12 and the
   record is 20 bytes on i386, but at 16 and 24 bytes on x86_64. DataBuffer itself is at 8 on both. */
typedef struct PT_PortOperation {
  INT32S PortType;
  INT32U PortNumber;
  VOID* DataBuffer;
  INT32U DataLength;
  INT32U ReturnedLength;
} PT_PortOperation;

/* generic kernel request record: digital-output write and read-back */
typedef struct lum_struct {
  /* The six 32-bit words come before the first pointer, so they keep offsets 0 to 20 on both
     targets and buffer starts at 24. What follows buffer moves: gatemode is at 28 on i386 and at
     32 on x86_64, and the size grows from 60 to 64. */
  INT32U n;
  INT32U type;
  INT32U chanspec;
  INT32U portstart;
  INT32U portcount;
  INT32U data;
  INT8U* buffer;
  INT16U gatemode;
  /* These words hold amplify and frequency at offsets 52 and 56 on i386. Dropping or resizing the
     array would move both, although no name suggests that the space matters. */
  INT32U unused[5];
  INT16U amplify;
  float frequency;
} lum_struct;

/* interrupt acquisition request */
typedef struct lum_int_user {
  /* Five 16-bit fields take 10 bytes, so two padding bytes precede gainlist at 12 on i386. On
     x86_64 the pointer needs 8-byte alignment and lands at 16, and the record grows from 40 to 56
     bytes. */
  INT16U trig_src;
  INT16U divisor1;
  INT16U divisor2;
  INT16U numchan;
  INT16U startchan;
  INT16U* gainlist;
  INT16U cyclic;
  INT16U intrcount;
  INT32U samplerate;
  INT32U bufsize;
  VOID* userptr;
  /* The record has room for both shapes of host request: chan and gain as in PT_FAIIntStart, and
     startchan, numchan and gainlist as in PT_FAIIntScanStart. */
  INT16U chan;
  INT16U gain;
  INT16U half_fifo_size;
} lum_int_user;

/* DMA acquisition and waveform request */
typedef struct lum_dma_user {
  /* A 2-byte field followed by a pointer costs 2 padding bytes on i386 and 6 on x86_64, so nearly
     everything after dmachannel moves between the targets; the sizes are 52 and 64. Fill the
     record by field name, not by offset. */
  INT16U dmachannel;
  VOID* userptr;
  INT32U datacnt;
  INT16U startchan;
  /* The order here is startchan, then numchan, while lum_int_user has numchan first. Both are
     INT16U, so a positional initializer copied from one record to the other would compile and
     exchange them. */
  INT16U numchan;
  INT16U trig_src;
  /* An integer, whereas the host's PT_FAIDmaExStart.TrigVol is FP32. A plain assignment would cut
     the fraction, making 2.5 into 2, so the level has to be converted to an integer form before it
     is stored. */
  INT16U trigvol;
  INT16U trig_edge;
  INT16U src_type;
  INT16U trig_mode;
  INT16U cyclic;
  INT16U trig_ext;
  INT16U clocksrc;
  INT16U* gainlist;
  /* Sixteen bits wide, while the host's ulDelayCnt has 32. A straight copy keeps the value modulo
     65536, so 70000 would arrive as 4464; the range that fits is 0 to 65535. */
  INT16U delay_cnt;
  INT32U samplerate;
  INT16U intrcount;
  INT16U half_fifo_size;
  INT16U divisor1;
  INT16U divisor2;
} lum_dma_user;

/* USB control channel */
typedef struct SETUP_PACKET {
  /* This is the 8-byte setup stage of a USB control transfer. USB sends its 16-bit fields low byte
     first, which matches x86 memory, so the module's wire order described below concerns the
     payload behind pBuffer and not these fields. */
  INT8U bmRequestType;
  INT8U bRequest;
  INT16U wValue;
  INT16U wIndex;
  /* Counts payload bytes, not fields. It is what selects the shorter form of a record: a
     USB_AI_SETGAIN sent with a length of 4 ends before usChanConfig although the structure in
     memory is 6 bytes. */
  INT16U wLength;
} SETUP_PACKET;

/* The setup packet fills 8 bytes exactly, so pBuffer follows at 8 without padding on both targets;
   the record is 12 bytes on i386 and 16 on x86_64. The payload stays in separate memory, which has
   to remain valid while the transfer runs. */
typedef struct USB_TRANSFER_INFO {
  SETUP_PACKET SetupPacket;
  INT8U* pBuffer;
} USB_TRANSFER_INFO;

/* The three text fields add up to 160 bytes, a multiple of 4, so board_id follows without padding.
   A name of 30 characters would fill its array with no room for the terminating zero; 29 is the
   longest that still ends as a C string. */
typedef struct StruDevInfo {
  char driver_name[30];
  char device_name[30];
  char device_node_name[100];
  INT32U board_id;
  INT32U io_base;
  INT32U irq;
  INT32U irq_ext;
  INT16U slot;
  INT16U bus;
} StruDevInfo;

/* Sixteen StruDevInfo records of 180 bytes take 2880 bytes, a useful figure when choosing where a
   table of this length is stored. */
#define LUM_USB_DEVTABLE_ENTRIES 16

/* ---------------------------------------------------------------- USB vendor-request payloads
 * The payloads of the module's vendor requests (bRequest = group, wValue = command). Fields are
 * declared in host types, but every multi-byte field travels in the module's wire order: the
 * sender converts each field before the transfer and the receiver after it (Swab on Mirsk and
 * Nevrel, LE2BE_Word / LE2BE_DWord on Ostrav). Pad fields are sent as 0 and ignored on receipt.
 * Some requests send only a leading part of a record (wLength in the request table); the
 * shorter form of a record is noted at the record. */

/* 1/1: write one digital output port */
typedef struct USB_DO {
  /* Where a module expects the high byte first, a usSize of 1 goes out as the bytes 00 01; read on
     x86 without conversion, those bytes give 256. Each field is converted by its own width, so
     swapping the record as one block would also exchange neighbouring fields. */
  INT16U usChannel; /* port */
  INT16U usSize;    /* 1 */
  INT32U ulData;
} USB_DO;

/* 1/2: ask for the digital output port's state; 1/4: ask for a digital input port */
typedef struct USB_DO_READ_TX {
  INT16U usChannel; /* port */
  INT16U usSize;    /* 1 */
} USB_DO_READ_TX;
/* An alias, not a second record: a field added to USB_DO_READ_TX also changes the request for the
   input port. In C++ both names are one type, so overloads cannot tell them apart. */
typedef USB_DO_READ_TX USB_DI_TX;

/* 1/3: answer to 1/2; 1/5: answer to 1/4 */
typedef struct USB_DO_READ_RX {
  /* Zero has the same bytes in either order, so a test against zero works before or after
     conversion. A comparison with another value needs the converted field. */
  INT32U ulRetCode;
  INT16U usSize;
  /* Named filler that brings ulData to offset 8. Without it the compiler would insert two unnamed
     bytes at the same place, which an assignment by field would leave unset. */
  INT16U usPad;
  INT32U ulData;
} USB_DO_READ_RX;
typedef USB_DO_READ_RX USB_DI_RX;

/* 2/1: set one input's gain code (the first form sends 4 bytes, without usChanConfig) */
typedef struct USB_AI_SETGAIN {
  /* The 4-byte form works because usChanConfig is last: cutting the transfer after usGain leaves
     the first two fields where they were. A field inserted before it would break the shorter form
     while the longer one still looked right. */
  INT16U usChannel;
  INT16U usGain;
  INT16U usChanConfig; /* the single-ended/differential mask */
} USB_AI_SETGAIN;

/* 2/2: start one conversion */
typedef struct USB_AI_BINARYIN_TX {
  INT16U usChannel;
  INT16U usTrigMode;
} USB_AI_BINARYIN_TX;

/* 2/3: result of 2/2 */
typedef struct USB_AI_BINARYIN_RX {
  /* The result code comes first and the reading second, so the reading counts when ulRetCode
     reports success. ulData is 32 bits wide, while the host receives the reading through the
     16-bit pointer of PT_AIBinaryIn. */
  INT32U ulRetCode;
  INT32U ulData;
} USB_AI_BINARYIN_RX;

/* 2/4: start conversions of consecutive inputs (the first Mirsk form and Ostrav send 6 bytes,
 * without usStopChan) */
typedef struct USB_MAI_BINARYIN_TX {
  /* Another record with a shorter form: usStopChan starts at byte 6, exactly where the 6-byte
     request ends. It has to remain the last field. */
  INT16U usStartChan;
  INT16U usNumChan;
  INT16U usTrigMode;
  INT16U usStopChan;
} USB_MAI_BINARYIN_TX;

/* 2/5: results of 2/4 */
typedef struct USB_MAI_BINARYIN_RX {
  INT32U ulRetCode;
  /* Sixteen slots bound the number of inputs one answer can report. The slots are 32 bits wide
     while the host's ReadingArray holds 16-bit values, so results are converted and narrowed one
     by one; a block copy would put the two halves of one reading into two array elements. */
  INT32U ulData[16];
} USB_MAI_BINARYIN_RX;

/* 2/6: set gain codes of consecutive inputs */
typedef struct USB_MAI_SETGAIN {
  /* Four 16-bit fields precede the gains, so gain i lies at byte 8 + 2 * i: the fourth, i = 3, is
     at 14. With 16 gains the record ends at 8 + 32 = 40. */
  INT16U usStartChan;
  INT16U usNumChan;
  INT16U usChanConfig;
  INT16U usStopChan;
  INT16U usGainArray[16];
} USB_MAI_SETGAIN;

/* 2/6 on the first Mirsk form and on Ostrav */
typedef struct USB_MAI_SETGAIN_A {
  /* Sending less of USB_MAI_SETGAIN cannot produce this form, because the two fields left out
     stand before the array and not at the end. The gains start at byte 4 here instead of 8, so a
     separate record is needed. */
  INT16U usStartChan;
  INT16U usNumChan;
  INT16U usGainArray[16];
} USB_MAI_SETGAIN_A;

/* 2/7: arm a paced single-input acquisition */
typedef struct USB_FAI_INTSTART {
  /* The five 16-bit fields around ulConvNum would leave gaps before the next 32-bit field and at
     the end; usPad1 and usPad2 fill those gaps by name. The 24 bytes on the wire therefore contain
     no hidden padding, and the filler can be set to 0 by assignment. */
  INT16U usChannel;
  INT16U usGain;
  INT16U usExtTrig;
  INT16U usDivisor;
  INT32U ulConvNum;
  INT16U usCyclic;
  INT16U usPad1;
  INT32U ulSampleRate;
  /* Stays in the record on the first Mirsk form as well, sent as 0, so that request keeps its
     length of 24. USB_FAI_INTSCAN handles the same difference in another way, with a separate
     record. */
  INT16U usChanConfig; /* 0 on the first Mirsk form */
  INT16U usPad2;
} USB_FAI_INTSTART;

/* 2/9: arm a paced scan */
typedef struct USB_FAI_INTSCAN {
  /* The layout matches USB_FAI_INTSTART up to ulSampleRate at 16, except that the first two words
     are a start and a number of inputs instead of an input and its gain. The gains move to an
     array at 24, giving 24 + 32 = 56 bytes. */
  INT16U usStartChan;
  INT16U usNumChan;
  INT16U usExtTrig;
  INT16U usDivisor;
  INT32U ulConvNum;
  INT16U usCyclic;
  INT16U usPad;
  INT32U ulSampleRate;
  INT16U usChanConfig;
  INT16U usStopChan;
  INT16U usGainArray[16];
} USB_FAI_INTSCAN;

/* 2/9 on the first Mirsk form */
typedef struct USB_FAI_INTSCAN_A {
  /* Identical to USB_FAI_INTSCAN through ulSampleRate, which ends at byte 20. The gain array
     follows at once, where the other form has usChanConfig and usStopChan. Sending the wrong form
     would make the module take gains for those two fields, or the reverse. */
  INT16U usStartChan;
  INT16U usNumChan;
  INT16U usExtTrig;
  INT16U usDivisor;
  INT32U ulConvNum;
  INT16U usCyclic;
  INT16U usPad;
  INT32U ulSampleRate;
  INT16U usGainArray[16];
} USB_FAI_INTSCAN_A;

/* 2/10: program the pacer */
typedef struct USB_FAI_SETPACER {
  /* Two 16-bit fields fill the first word, so ulSampleRate is aligned at 4 without filler. */
  INT16U usTimerClock;
  INT16U usDivisor;
  INT32U ulSampleRate;
} USB_FAI_SETPACER;

/* 2/35: cold-junction sensor reading */
typedef struct CJC_TEMP_READ_STRUCT {
  /* Look at ulStatus before using this value: with a status of 0 there is no reading and the
     number here means nothing. The zero test holds in either byte order, but the temperature word
     has to be converted first. */
  INT32U ulCjcTemp;
  INT32U ulStatus; /* 0: no reading yet */
} CJC_TEMP_READ_STRUCT;

/* 2/64: ask for channel status words */
typedef struct USB_AICHLSTATUS_TX {
  /* Three 16-bit fields make 6 bytes. The alignment is 2, so sizeof is not rounded up to 8 and can
     serve as the transfer length. */
  INT16U usChlStatusCode;
  INT16U usStartChan;
  INT16U usChanNum;
} USB_AICHLSTATUS_TX;

/* 2/65: answer to 2/64 */
typedef struct USB_AICHLSTATUS_RX {
  INT32U ulRetCode;
  /* Eight words per answer, at byte 4 + 4 * i. The matching set request starts with the array
     instead, so a received record cannot be sent back as it is. */
  INT32U ulStatus[8];
} USB_AICHLSTATUS_RX;

/* 2/66: set channel status words */
typedef struct SET_AICHLSTATUS_STRUCT {
  /* The array comes first here and the code and channel fields follow at 32, the reverse of the
     read side, where they form a request of their own. Copy the words by field, since the read
     answer holds them 4 bytes further on. */
  INT32U ulStatus[8];
  INT16U usChlStatusCode;
  INT16U usStartChan;
  INT16U usChanNum;
  /* The 32-bit array gives the record an alignment of 4, so its 38 bytes of content are rounded up
     to 40. Naming the last two bytes lets the sender set them to 0 and keeps leftover memory off
     the wire. */
  INT16U usPad;
} SET_AICHLSTATUS_STRUCT;

/* 3/1: configure one output */
typedef struct USB_AO_CONFIG {
  /* The wire carries a range code, whereas the host's PT_AOConfig gives the range as the two FP32
     limits MaxValue and MinValue; the code has to be found from those limits before this record is
     filled. */
  INT16U usChan;
  INT16U usRefSrc;
  INT16U usRangeCode;
} USB_AO_CONFIG;

/* 3/2: write one output code */
typedef struct USB_AO_BINARYOUT {
  INT16U usChan;
  INT16U usBinData;
} USB_AO_BINARYOUT;

/* 4/1 start event counting, 4/2 ask for the event count, 4/4 stop and reset, 4/7 ask for the
 * frequency measurement: the counter alone */
typedef struct USB_CNT_EVENTSTART {
  INT16U usCounter;
} USB_CNT_EVENTSTART;
/* Starting, reading, resetting and asking for a frequency share this 2-byte record and differ by
   wValue alone. A mistaken command number would therefore still carry a well-formed payload. */
typedef USB_CNT_EVENTSTART USB_CNT_EVENTREAD_TX;
typedef USB_CNT_EVENTSTART USB_CNT_RESET;
typedef USB_CNT_EVENTSTART USB_CNT_FREQ_READ_Tx;

/* 4/3: answer to 4/2 */
typedef struct USB_CNT_EVENTREAD_RX {
  /* The count has 32 bits and the overflow mark 16, matching the widths of the two pointers in
     PT_CounterEventRead. Both arrive in one answer, so they belong to the same request. */
  INT32U ulRetCode;
  INT32U ulCount;
  INT16U usOverflow;
  INT16U usPad;
} USB_CNT_EVENTREAD_RX;

/* 4/5: start pulse output; 4/6: start frequency measurement */
typedef struct USB_CNT_PULSESTART {
  INT16U usCounter;
  INT16U usPad;
  /* Three 32-bit words that the record leaves untyped. They are converted word by word like other
     32-bit fields, so code that keeps something narrower in a word has to allow for the swap
     acting on the full four bytes. */
  INT32U Context[3];
} USB_CNT_PULSESTART;
/* Pulse output and frequency measurement use the same bytes; command 5 or 6 in wValue decides how
   the module takes the Context words. */
typedef USB_CNT_PULSESTART USB_CNT_FREQSTART;

/* 4/8: answer to 4/7 */
typedef struct USB_CNT_FREQ_READ_Rx {
  INT32U RetCode;
  INT32U Context[3];
} USB_CNT_FREQ_READ_Rx;

/* 5/1: ask for an output calibration word */
typedef struct USB_CAO_READEEP_TX {
  /* Compare this with USB_CAO_WRITEEEP: the write form puts usData at 6 and moves usUserorDefault
     to 8, while here that selector itself is at 6. A read request that is lengthened into a write
     would place the selector where the data word belongs. */
  INT16U usChan;
  INT16U usRangeCode;
  INT16U usOffsetorGain;
  INT16U usUserorDefault;
} USB_CAO_READEEP_TX;

/* 5/2: answer to 5/1; 5/18: answer to 5/17 */
typedef struct USB_CAO_READEEP_RX {
  /* The calibration word is 16 bits at offset 4, followed by filler up to 8. Reading offset 4 as a
     32-bit value would mix the filler into the result. */
  INT32U ulRetCode;
  INT16U usData;
  INT16U usPad;
} USB_CAO_READEEP_RX;
/* Input and output calibration answers share one layout, so the receiver must remember which
   request it sent; nothing in the answer tells them apart. */
typedef USB_CAO_READEEP_RX USB_CAI_READEEP_RX;

/* 5/3: store an output calibration word */
typedef struct USB_CAO_WRITEEEP {
  INT16U usChan;
  INT16U usRangeCode;
  INT16U usOffsetorGain;
  INT16U usData;
  INT16U usUserorDefault;
} USB_CAO_WRITEEEP;

/* 5/4: load an output trim converter */
typedef struct USB_CAO_SETTRIM {
  /* Holds neither a range code nor a user or default selector, because it loads a converter
     directly and does not address a stored word. A changed trim is therefore a separate step from
     the 5/3 request that stores it. */
  INT16U usChan;
  INT16U usOffsetorGain;
  INT16U usData;
} USB_CAO_SETTRIM;

/* 5/17: ask for an input calibration word */
typedef struct USB_CAI_READEEP_TX {
  INT16U usType;
  INT16U usUserorDefault;
} USB_CAI_READEEP_TX;

/* 5/19: store an input calibration word */
typedef struct USB_CAI_WRITEEEP {
  /* As on the output side, the data word is inserted before the selector: usUserorDefault is at 2
     in the read request and at 4 here. */
  INT16U usType;
  INT16U usData;
  INT16U usUserorDefault;
} USB_CAI_WRITEEEP;

/* 5/20: load an input trim converter */
typedef struct USB_CAI_SETTRIM {
  INT16U usType;
  INT16U usData;
} USB_CAI_SETTRIM;

/* 16/17: answer to 16/16 (one non-volatile memory word) */
typedef struct MC51_EE_READ_STRUCT {
  /* The data word comes first and the error second, as in CJC_TEMP_READ_STRUCT. The answers that
     open with ulRetCode have it the other way round, so a common check of the first word would
     test data here. */
  INT32U ulEEData;
  INT32U ulLastError;
} MC51_EE_READ_STRUCT;

/* 16/18: write one non-volatile memory word */
typedef struct MC51_EE_WRITE_STRUCT {
  /* The value precedes its address, which keeps the 32-bit word at offset 0; usPad then completes
     the second word. */
  INT32U ulEEData;
  INT16U usAddr;
  INT16U usPad;
} MC51_EE_WRITE_STRUCT;

/* ---------------------------------------------------------------- property buffer of the output ranges */
typedef struct AORANGESET {
  /* Four 16-bit fields take 8 bytes and the two floats the next 8, so the 16 bytes have no gaps
     and are the same on both targets. Records placed one after another in a buffer therefore start
     at multiples of 16. */
  INT16U usGainCount;
  INT16U usAOSource;
  INT16U usAOType;
  INT16U usChan;
  /* The maximum comes before the minimum, as in PT_AOConfig. Both are FP32, so the compiler does
     not notice if a positional initializer exchanges them. */
  FP32 fAOMax;
  FP32 fAOMin;
} AORANGESET;

/* ---------------------------------------------------------------- host parameter tables */
typedef struct PT_AIConfig { INT16U DasChan; INT16U DasGain; } PT_AIConfig;
/* The result goes through reading, not into the record, so the caller's variable must outlive the
   call. The pointer sits at 4 on i386 and at 8 on x86_64, where the record is 16 bytes instead of
   8. */
typedef struct PT_AIBinaryIn { INT16U chan; INT16U TrigMode; INT16U* reading; } PT_AIBinaryIn;
typedef struct PT_AIScale {
  /* Both kinds of 16-bit field surround a float here: two padding bytes follow reading so that
     MaxVolt starts at 4, while MaxCount and offset together fill the word at 8. */
  INT16U reading;
  FP32 MaxVolt;
  INT16U MaxCount;
  INT16U offset;
  FP32* voltage;
} PT_AIScale;
typedef struct PT_AIVoltageIn { INT16U chan; INT16U gain; INT16U TrigMode; FP32* voltage; } PT_AIVoltageIn;
/* Host tables put NumChan before StartChan, and the USB records put usStartChan before usNumChan.
   Copy by name: a scan of 4 inputs from input 0, copied by position, would become 0 inputs from
   input 4. */
typedef struct PT_MAIConfig { INT16U NumChan; INT16U StartChan; INT16U* GainArray; } PT_MAIConfig;
typedef struct PT_MAIBinaryIn {
  INT16U NumChan;
  INT16U StartChan;
  INT16U TrigMode;
  INT16U* ReadingArray;
} PT_MAIBinaryIn;
typedef struct PT_MAIVoltageIn {
  /* TrigMode stands between two pointers, so it is followed by 2 padding bytes on i386 and 6 on
     x86_64; the record is 16 or 32 bytes. The gains are read from the caller's array and the
     voltages are written to another. */
  INT16U NumChan;
  INT16U StartChan;
  INT16U* GainArray;
  INT16U TrigMode;
  FP32* VoltageArray;
} PT_MAIVoltageIn;
typedef struct PT_TCMuxRead {
  /* Five 16-bit fields take 10 bytes, so two bytes of padding precede temp on i386, and six on
     x86_64. */
  INT16U DasChan;
  INT16U DasGain;
  INT16U ExpChan;
  INT16U TCType;
  INT16U TempScale;
  FP32* temp;
} PT_TCMuxRead;
typedef struct PT_AOConfig { INT16U chan; INT16U RefSrc; FP32 MaxValue; FP32 MinValue; } PT_AOConfig;
typedef struct PT_AOBinaryOut { INT16U chan; INT16U BinData; } PT_AOBinaryOut;
typedef struct PT_AOVoltageOut { INT16U chan; FP32 OutputValue; } PT_AOVoltageOut;
typedef struct PT_AOScale { INT16U chan; FP32 OutputValue; INT16U* BinData; } PT_AOScale;
typedef struct PT_AOCurrentOut { INT16U chan; FP32 OutputValue; } PT_AOCurrentOut;
/* The byte travels in a 16-bit field, so the record can carry values above 255; the part that fits
   a byte port is ByteData & 0xFF, which turns 0x1A5 into 0xA5. */
typedef struct PT_WritePortByte { INT16U port; INT16U ByteData; } PT_WritePortByte;
typedef struct PT_WritePortWord { INT16U port; INT16U WordData; } PT_WritePortWord;
/* Although one byte is read, the pointer type is INT16U, so a store through it writes two bytes.
   The caller has to supply a 16-bit variable; a one-byte variable would have its neighbour
   overwritten. */
typedef struct PT_ReadPortByte { INT16U port; INT16U* ByteData; } PT_ReadPortByte;
typedef struct PT_ReadPortWord { INT16U port; INT16U* WordData; } PT_ReadPortWord;
typedef struct PT_WritePortDword { INT16U port; INT32U DWordData; } PT_WritePortDword;
typedef struct PT_ReadPortDword { INT16U port; INT32U* DWordData; } PT_ReadPortDword;
typedef struct PT_CounterEventStart { INT16U counter; INT16U GateMode; } PT_CounterEventStart;
/* The two results have different widths: 16 bits through overflow and 32 through count. Passing a
   16-bit variable for count would let the store run past its end. */
typedef struct PT_CounterEventRead { INT16U counter; INT16U* overflow; INT32U* count; } PT_CounterEventRead;
typedef struct PT_CounterFreqStart { INT16U counter; INT16U GatePeriod; INT16U GateMode; } PT_CounterFreqStart;
typedef struct PT_CounterFreqRead { INT16U counter; FP32* freq; } PT_CounterFreqRead;
typedef struct PT_CounterPulseStart {
  /* A lone 16-bit field, two floats and two more 16-bit fields: padding follows counter, and the
     closing pair fills the last word. With no pointer in it, the record is 16 bytes on both
     targets. */
  INT16U counter;
  FP32 period;
  FP32 UpCycle;
  INT16U GateMode;
  INT16U IsCascadeMode;
} PT_CounterPulseStart;
typedef struct PT_FAIIntStart {
  /* On i386 buffer follows gain directly at 12. On x86_64 four padding bytes come between them, so
     buffer is at 16 and the record grows from 24 to 32 bytes. */
  INT16U TrigSrc;
  INT32U SampleRate;
  INT16U chan;
  INT16U gain;
  INT16U* buffer;
  INT32U count;
  INT16U cyclic;
  INT16U IntrCount;
} PT_FAIIntStart;
typedef struct PT_FAIIntScanStart {
  /* NumChans, StartChan and GainList take the place of chan and gain, which moves buffer from 12
     to 16 on i386. The single-input and scan tables therefore cannot be read through one pointer
     type. */
  INT16U TrigSrc;
  INT32U SampleRate;
  INT16U NumChans;
  INT16U StartChan;
  INT16U* GainList;
  INT16U* buffer;
  INT32U count;
  INT16U cyclic;
  INT16U IntrCount;
} PT_FAIIntScanStart;
typedef struct PT_FAIDmaStart {
  /* The same fields as the start of PT_FAIIntStart, without cyclic and IntrCount. Code that treats
     this table as the longer one would read past its 20 bytes on i386. */
  INT16U TrigSrc;
  INT32U SampleRate;
  INT16U chan;
  INT16U gain;
  INT16U* buffer;
  INT32U count;
} PT_FAIDmaStart;
typedef struct PT_FAIDmaScanStart {
  INT16U TrigSrc;
  INT32U SampleRate;
  INT16U NumChans;
  INT16U StartChan;
  INT16U* GainList;
  INT16U* buffer;
  INT32U count;
} PT_FAIDmaScanStart;
typedef struct PT_FAIDmaExStart {
  /* The fields before GainList contain no pointer and keep their offsets on both targets, with
     SampleRate ending at 36. The seven pointers then start at 36 on i386 and at 40 on x86_64, for
     sizes of 64 and 96 bytes. */
  INT16U TrigSrc;
  INT16U TrigMode;
  INT16U ClockSrc;
  INT16U TrigEdge;
  INT16U SRCType;
  FP32 TrigVol;
  INT16U CyclicMode;
  INT16U NumChans;
  INT16U StartChan;
  INT32U ulDelayCnt;
  INT32U count;
  INT32U SampleRate;
  INT16U* GainList;
  INT16U* CondList;
  INT16U* buffer0;
  INT16U* buffer1;
  INT16U* Pt1;
  INT16U* Pt2;
  INT16U* Pt3;
} PT_FAIDmaExStart;
typedef struct PT_FAICheck {
  /* The state is held by value inside the record, so the caller reads the fields after the call.
     PT_FAITransfer differs: its overrun is a pointer to the caller's own variable. */
  INT16U ActiveBuf;
  INT16U stopped;
  INT32U retrieved;
  INT16U overrun;
  INT16U HalfReady;
} PT_FAICheck;
typedef struct PT_FAITransfer {
  INT16U ActiveBuf;
  /* An untyped pointer, so the element size cannot be taken from it, and arithmetic needs a cast
     to the right type first. An offset of n elements is 2 * n bytes for 16-bit data and 4 * n for
     32-bit data. */
  VOID* DataBuffer;
  INT16U DataType;
  INT32U start;
  INT32U count;
  INT16U* overrun;
} PT_FAITransfer;
typedef struct PT_FAOScale { INT16U chan; INT32U count; FP32* VoltArray; INT16U* BinArray; } PT_FAOScale;
typedef struct PT_FAOLoad { INT16U ActiveBuf; INT16U* DataBuffer; INT32U start; INT32U count; } PT_FAOLoad;
typedef struct PT_FAOCheck {
  /* Has the offsets of PT_FAICheck with CurrentCount where that record has retrieved. They remain
     separate types, so a pointer to one needs a conversion to serve as the other. */
  INT16U ActiveBuf;
  INT16U stopped;
  INT32U CurrentCount;
  INT16U overrun;
  INT16U HalfReady;
} PT_FAOCheck;
typedef struct PT_FAODmaExStart {
  INT16U TrigSrc;
  INT32U SampleRate;
  /* StartChan comes first here, unlike in the PT_FAI tables, where NumChans leads. Carrying an
     initializer over from an acquisition table would exchange two fields of equal type. */
  INT16U StartChan;
  INT16U NumChans;
  /* The elements are 32 bits wide, while PT_FAOLoad and PT_FAOScale work with 16-bit values. Index
     i is 4 * i bytes into this buffer but 2 * i bytes into those, so one cannot stand in for the
     other without widening. */
  INT32U* buffer;
  INT32U count;
  INT16U CyclicMode;
  INT16U PacerSource;
  /* Reserved space counts towards the binding size. This array is 16 bytes on both targets, but
     the four pointers after it are 16 on i386 and 32 on x86_64, making the table 56 or 80 bytes. */
  INT32U Reserved[4];
  VOID* pReserved[4];
} PT_FAODmaExStart;
typedef struct PT_EnableEvent { INT32U EventType; INT16U Enabled; INT16U Count; } PT_EnableEvent;
/* Milliseconds is unsigned, so there is no negative waiting time: -1 stored here becomes
   4294967295, close to 50 days. */
typedef struct PT_CheckEvent { INT32U EventType; INT32U Milliseconds; } PT_CheckEvent;
/* Length is a pointer here and a plain value in PT_DeviceSetParam. On i386 the first three fields
   of both tables have equal offsets, so handing one to code that expects the other would use a
   byte count as an address, or an address as a byte count. */
typedef struct PT_DeviceGetParam { INT16U nID; INT32U* Length; VOID* pData; } PT_DeviceGetParam;
typedef struct PT_DeviceSetParam {
  INT16U nID;
  INT32U Length;
  /* Points to Length bytes in the caller's memory. The pointer says nothing about their type, so
     the byte count is what there is to check against the size a property needs before it is read. */
  VOID* pData;
  INT32U Reserved[4];
  VOID* pReserved[4];
} PT_DeviceSetParam;

/* ---------------------------------------------------------------- function identifiers */
#define LUM_FID_MAX 146u /* FIDs 0..146; everything above answers 27 */
/* One more than LUM_FID_MAX, because identifiers start at 0. A table with this many entries has
   146 as its last index, so 146 is accepted and 147 refused. Change both macros together, or a
   range check and a table size would disagree by an entry. */
#define LUM_FID_COUNT 147u

#ifdef __cplusplus
}
#endif

/* ---------------------------------------------------------------- binding i386 layouts
 * In C++ each checked record is also asserted plain: standard layout and trivially copyable, so
 * that the kernel, a host in C and the plug-ins may copy it byte for byte. */
#ifdef __cplusplus
#include <type_traits>
/* Expands to a complete declaration with its own semicolon, which is why LUM_CHECK_SIZE can place
   it directly before another assertion. The _v traits need C++17, and their header is included
   after the extern "C" block has closed because templates cannot have C linkage. */
#define LUM_CHECK_PLAIN(T) \
  static_assert(std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T>, #T " is a plain record");
#else
/* C has no such traits and its structures are plain by nature, so the check expands to nothing and
   the size and offset assertions still run. */
#define LUM_CHECK_PLAIN(T)
#endif
/* The one place where the plainness check is applied, so a record needs a LUM_CHECK_SIZE line even
   when its offsets are listed. The caller's semicolon ends the second assertion. #T puts the type
   name in the message, as in "lum_devinfo size". */
#define LUM_CHECK_SIZE(T, n) LUM_CHECK_PLAIN(T) LUM_STATIC_ASSERT(sizeof(T) == (n), #T " size")
/* A size alone would not notice two fields of equal width changing places; the offsets do.
   offsetof is fully defined for standard-layout types, which the size line of the same record
   asserts in C++. */
#define LUM_CHECK_OFF(T, f, n) LUM_STATIC_ASSERT(offsetof(T, f) == (n), #T "." #f " offset")
#if defined(__i386__)
/* First fields have no offset line, because the first member of a standard-layout record is at 0.
   The last offset and the size together reveal tail padding: usb_speed at 44 plus 2 bytes gives
   46, and the record is 48. */
LUM_CHECK_SIZE(lum_devinfo, 48);
LUM_CHECK_OFF(lum_devinfo, iolength, 4); LUM_CHECK_OFF(lum_devinfo, ioDMAbase, 8);
LUM_CHECK_OFF(lum_devinfo, ioDMAlength, 12); LUM_CHECK_OFF(lum_devinfo, deviceID, 16);
LUM_CHECK_OFF(lum_devinfo, BoardID, 20); LUM_CHECK_OFF(lum_devinfo, switchID, 24);
LUM_CHECK_OFF(lum_devinfo, pci_slot, 28); LUM_CHECK_OFF(lum_devinfo, pci_bus, 32);
LUM_CHECK_OFF(lum_devinfo, irq, 36); LUM_CHECK_OFF(lum_devinfo, irq_ext, 40);
LUM_CHECK_OFF(lum_devinfo, usb_speed, 44);
LUM_CHECK_SIZE(PT_PortOperation, 20);
LUM_CHECK_OFF(PT_PortOperation, PortNumber, 4); LUM_CHECK_OFF(PT_PortOperation, DataBuffer, 8);
LUM_CHECK_OFF(PT_PortOperation, DataLength, 12); LUM_CHECK_OFF(PT_PortOperation, ReturnedLength, 16);
LUM_CHECK_SIZE(lum_struct, 60);
LUM_CHECK_OFF(lum_struct, type, 4); LUM_CHECK_OFF(lum_struct, chanspec, 8);
LUM_CHECK_OFF(lum_struct, portstart, 12); LUM_CHECK_OFF(lum_struct, portcount, 16);
LUM_CHECK_OFF(lum_struct, data, 20); LUM_CHECK_OFF(lum_struct, buffer, 24);
/* Here the numbers show hidden padding: gatemode at 28 ends at 30, yet unused starts at 32.
   amplify, from 52 to 54, leaves the same gap before frequency at 56. */
LUM_CHECK_OFF(lum_struct, gatemode, 28); LUM_CHECK_OFF(lum_struct, unused, 32);
LUM_CHECK_OFF(lum_struct, amplify, 52); LUM_CHECK_OFF(lum_struct, frequency, 56);
LUM_CHECK_SIZE(lum_int_user, 40);
LUM_CHECK_OFF(lum_int_user, divisor1, 2); LUM_CHECK_OFF(lum_int_user, divisor2, 4);
LUM_CHECK_OFF(lum_int_user, numchan, 6); LUM_CHECK_OFF(lum_int_user, startchan, 8);
LUM_CHECK_OFF(lum_int_user, gainlist, 12); LUM_CHECK_OFF(lum_int_user, cyclic, 16);
LUM_CHECK_OFF(lum_int_user, intrcount, 18); LUM_CHECK_OFF(lum_int_user, samplerate, 20);
LUM_CHECK_OFF(lum_int_user, bufsize, 24); LUM_CHECK_OFF(lum_int_user, userptr, 28);
LUM_CHECK_OFF(lum_int_user, chan, 32); LUM_CHECK_OFF(lum_int_user, gain, 34);
LUM_CHECK_OFF(lum_int_user, half_fifo_size, 36);
LUM_CHECK_SIZE(lum_dma_user, 52);
LUM_CHECK_OFF(lum_dma_user, userptr, 4); LUM_CHECK_OFF(lum_dma_user, datacnt, 8);
LUM_CHECK_OFF(lum_dma_user, startchan, 12); LUM_CHECK_OFF(lum_dma_user, numchan, 14);
LUM_CHECK_OFF(lum_dma_user, trig_src, 16); LUM_CHECK_OFF(lum_dma_user, trigvol, 18);
LUM_CHECK_OFF(lum_dma_user, trig_edge, 20); LUM_CHECK_OFF(lum_dma_user, src_type, 22);
LUM_CHECK_OFF(lum_dma_user, trig_mode, 24); LUM_CHECK_OFF(lum_dma_user, cyclic, 26);
LUM_CHECK_OFF(lum_dma_user, trig_ext, 28); LUM_CHECK_OFF(lum_dma_user, clocksrc, 30);
LUM_CHECK_OFF(lum_dma_user, gainlist, 32); LUM_CHECK_OFF(lum_dma_user, delay_cnt, 36);
LUM_CHECK_OFF(lum_dma_user, samplerate, 40); LUM_CHECK_OFF(lum_dma_user, intrcount, 44);
LUM_CHECK_OFF(lum_dma_user, half_fifo_size, 46); LUM_CHECK_OFF(lum_dma_user, divisor1, 48);
LUM_CHECK_OFF(lum_dma_user, divisor2, 50);
LUM_CHECK_SIZE(SETUP_PACKET, 8);
LUM_CHECK_OFF(SETUP_PACKET, bRequest, 1); LUM_CHECK_OFF(SETUP_PACKET, wValue, 2);
LUM_CHECK_OFF(SETUP_PACKET, wIndex, 4); LUM_CHECK_OFF(SETUP_PACKET, wLength, 6);
LUM_CHECK_SIZE(USB_TRANSFER_INFO, 12); LUM_CHECK_OFF(USB_TRANSFER_INFO, pBuffer, 8);
/* Adds up without gaps: 30 + 30 + 100 characters, four 32-bit words and two 16-bit words give 160
   + 16 + 4 = 180. */
LUM_CHECK_SIZE(StruDevInfo, 180);
LUM_CHECK_OFF(StruDevInfo, device_name, 30); LUM_CHECK_OFF(StruDevInfo, device_node_name, 60);
LUM_CHECK_OFF(StruDevInfo, board_id, 160); LUM_CHECK_OFF(StruDevInfo, io_base, 164);
LUM_CHECK_OFF(StruDevInfo, irq, 168); LUM_CHECK_OFF(StruDevInfo, irq_ext, 172);
LUM_CHECK_OFF(StruDevInfo, slot, 176); LUM_CHECK_OFF(StruDevInfo, bus, 178);
LUM_CHECK_SIZE(AORANGESET, 16);
LUM_CHECK_OFF(AORANGESET, usAOSource, 2); LUM_CHECK_OFF(AORANGESET, usAOType, 4);
LUM_CHECK_OFF(AORANGESET, usChan, 6); LUM_CHECK_OFF(AORANGESET, fAOMax, 8);
LUM_CHECK_OFF(AORANGESET, fAOMin, 12);
LUM_CHECK_SIZE(PT_AIConfig, 4); LUM_CHECK_OFF(PT_AIConfig, DasGain, 2);
LUM_CHECK_SIZE(PT_AIBinaryIn, 8); LUM_CHECK_OFF(PT_AIBinaryIn, TrigMode, 2); LUM_CHECK_OFF(PT_AIBinaryIn, reading, 4);
LUM_CHECK_SIZE(PT_AIScale, 16); LUM_CHECK_OFF(PT_AIScale, MaxVolt, 4); LUM_CHECK_OFF(PT_AIScale, MaxCount, 8);
LUM_CHECK_OFF(PT_AIScale, offset, 10); LUM_CHECK_OFF(PT_AIScale, voltage, 12);
LUM_CHECK_SIZE(PT_AIVoltageIn, 12); LUM_CHECK_OFF(PT_AIVoltageIn, gain, 2);
LUM_CHECK_OFF(PT_AIVoltageIn, TrigMode, 4); LUM_CHECK_OFF(PT_AIVoltageIn, voltage, 8);
LUM_CHECK_SIZE(PT_MAIConfig, 8); LUM_CHECK_OFF(PT_MAIConfig, StartChan, 2); LUM_CHECK_OFF(PT_MAIConfig, GainArray, 4);
LUM_CHECK_SIZE(PT_MAIBinaryIn, 12); LUM_CHECK_OFF(PT_MAIBinaryIn, StartChan, 2);
LUM_CHECK_OFF(PT_MAIBinaryIn, TrigMode, 4); LUM_CHECK_OFF(PT_MAIBinaryIn, ReadingArray, 8);
LUM_CHECK_SIZE(PT_MAIVoltageIn, 16); LUM_CHECK_OFF(PT_MAIVoltageIn, StartChan, 2);
LUM_CHECK_OFF(PT_MAIVoltageIn, GainArray, 4); LUM_CHECK_OFF(PT_MAIVoltageIn, TrigMode, 8);
LUM_CHECK_OFF(PT_MAIVoltageIn, VoltageArray, 12);
LUM_CHECK_SIZE(PT_TCMuxRead, 16); LUM_CHECK_OFF(PT_TCMuxRead, DasGain, 2); LUM_CHECK_OFF(PT_TCMuxRead, ExpChan, 4);
LUM_CHECK_OFF(PT_TCMuxRead, TCType, 6); LUM_CHECK_OFF(PT_TCMuxRead, TempScale, 8); LUM_CHECK_OFF(PT_TCMuxRead, temp, 12);
LUM_CHECK_SIZE(PT_AOConfig, 12); LUM_CHECK_OFF(PT_AOConfig, RefSrc, 2); LUM_CHECK_OFF(PT_AOConfig, MaxValue, 4);
LUM_CHECK_OFF(PT_AOConfig, MinValue, 8);
LUM_CHECK_SIZE(PT_AOBinaryOut, 4); LUM_CHECK_OFF(PT_AOBinaryOut, BinData, 2);
LUM_CHECK_SIZE(PT_AOVoltageOut, 8); LUM_CHECK_OFF(PT_AOVoltageOut, OutputValue, 4);
LUM_CHECK_SIZE(PT_AOScale, 12); LUM_CHECK_OFF(PT_AOScale, OutputValue, 4); LUM_CHECK_OFF(PT_AOScale, BinData, 8);
LUM_CHECK_SIZE(PT_AOCurrentOut, 8); LUM_CHECK_OFF(PT_AOCurrentOut, OutputValue, 4);
LUM_CHECK_SIZE(PT_WritePortByte, 4); LUM_CHECK_OFF(PT_WritePortByte, ByteData, 2);
LUM_CHECK_SIZE(PT_WritePortWord, 4); LUM_CHECK_OFF(PT_WritePortWord, WordData, 2);
LUM_CHECK_SIZE(PT_ReadPortByte, 8); LUM_CHECK_OFF(PT_ReadPortByte, ByteData, 4);
LUM_CHECK_SIZE(PT_ReadPortWord, 8); LUM_CHECK_OFF(PT_ReadPortWord, WordData, 4);
LUM_CHECK_SIZE(PT_WritePortDword, 8); LUM_CHECK_OFF(PT_WritePortDword, DWordData, 4);
LUM_CHECK_SIZE(PT_ReadPortDword, 8); LUM_CHECK_OFF(PT_ReadPortDword, DWordData, 4);
LUM_CHECK_SIZE(PT_CounterEventStart, 4); LUM_CHECK_OFF(PT_CounterEventStart, GateMode, 2);
LUM_CHECK_SIZE(PT_CounterEventRead, 12); LUM_CHECK_OFF(PT_CounterEventRead, overflow, 4);
LUM_CHECK_OFF(PT_CounterEventRead, count, 8);
LUM_CHECK_SIZE(PT_CounterFreqStart, 6); LUM_CHECK_OFF(PT_CounterFreqStart, GatePeriod, 2);
LUM_CHECK_OFF(PT_CounterFreqStart, GateMode, 4);
LUM_CHECK_SIZE(PT_CounterFreqRead, 8); LUM_CHECK_OFF(PT_CounterFreqRead, freq, 4);
LUM_CHECK_SIZE(PT_CounterPulseStart, 16); LUM_CHECK_OFF(PT_CounterPulseStart, period, 4);
LUM_CHECK_OFF(PT_CounterPulseStart, UpCycle, 8); LUM_CHECK_OFF(PT_CounterPulseStart, GateMode, 12);
LUM_CHECK_OFF(PT_CounterPulseStart, IsCascadeMode, 14);
LUM_CHECK_SIZE(PT_FAIIntStart, 24); LUM_CHECK_OFF(PT_FAIIntStart, SampleRate, 4); LUM_CHECK_OFF(PT_FAIIntStart, chan, 8);
LUM_CHECK_OFF(PT_FAIIntStart, gain, 10); LUM_CHECK_OFF(PT_FAIIntStart, buffer, 12); LUM_CHECK_OFF(PT_FAIIntStart, count, 16);
LUM_CHECK_OFF(PT_FAIIntStart, cyclic, 20); LUM_CHECK_OFF(PT_FAIIntStart, IntrCount, 22);
LUM_CHECK_SIZE(PT_FAIIntScanStart, 28); LUM_CHECK_OFF(PT_FAIIntScanStart, SampleRate, 4);
LUM_CHECK_OFF(PT_FAIIntScanStart, NumChans, 8); LUM_CHECK_OFF(PT_FAIIntScanStart, StartChan, 10);
LUM_CHECK_OFF(PT_FAIIntScanStart, GainList, 12); LUM_CHECK_OFF(PT_FAIIntScanStart, buffer, 16);
LUM_CHECK_OFF(PT_FAIIntScanStart, count, 20); LUM_CHECK_OFF(PT_FAIIntScanStart, cyclic, 24);
LUM_CHECK_OFF(PT_FAIIntScanStart, IntrCount, 26);
LUM_CHECK_SIZE(PT_FAIDmaStart, 20); LUM_CHECK_OFF(PT_FAIDmaStart, SampleRate, 4); LUM_CHECK_OFF(PT_FAIDmaStart, chan, 8);
LUM_CHECK_OFF(PT_FAIDmaStart, gain, 10); LUM_CHECK_OFF(PT_FAIDmaStart, buffer, 12); LUM_CHECK_OFF(PT_FAIDmaStart, count, 16);
LUM_CHECK_SIZE(PT_FAIDmaScanStart, 24); LUM_CHECK_OFF(PT_FAIDmaScanStart, SampleRate, 4);
LUM_CHECK_OFF(PT_FAIDmaScanStart, NumChans, 8); LUM_CHECK_OFF(PT_FAIDmaScanStart, StartChan, 10);
LUM_CHECK_OFF(PT_FAIDmaScanStart, GainList, 12); LUM_CHECK_OFF(PT_FAIDmaScanStart, buffer, 16);
LUM_CHECK_OFF(PT_FAIDmaScanStart, count, 20);
/* Includes gaps at 10, after SRCType, and at 22, after StartChan, where a 16-bit field precedes a
   4-byte one. A new 16-bit field put in either gap would leave the size unchanged, and the offset
   lines would not notice it. */
LUM_CHECK_SIZE(PT_FAIDmaExStart, 64); LUM_CHECK_OFF(PT_FAIDmaExStart, TrigMode, 2);
LUM_CHECK_OFF(PT_FAIDmaExStart, ClockSrc, 4); LUM_CHECK_OFF(PT_FAIDmaExStart, TrigEdge, 6);
LUM_CHECK_OFF(PT_FAIDmaExStart, SRCType, 8); LUM_CHECK_OFF(PT_FAIDmaExStart, TrigVol, 12);
LUM_CHECK_OFF(PT_FAIDmaExStart, CyclicMode, 16); LUM_CHECK_OFF(PT_FAIDmaExStart, NumChans, 18);
LUM_CHECK_OFF(PT_FAIDmaExStart, StartChan, 20); LUM_CHECK_OFF(PT_FAIDmaExStart, ulDelayCnt, 24);
LUM_CHECK_OFF(PT_FAIDmaExStart, count, 28); LUM_CHECK_OFF(PT_FAIDmaExStart, SampleRate, 32);
LUM_CHECK_OFF(PT_FAIDmaExStart, GainList, 36); LUM_CHECK_OFF(PT_FAIDmaExStart, CondList, 40);
LUM_CHECK_OFF(PT_FAIDmaExStart, buffer0, 44); LUM_CHECK_OFF(PT_FAIDmaExStart, buffer1, 48);
LUM_CHECK_OFF(PT_FAIDmaExStart, Pt1, 52); LUM_CHECK_OFF(PT_FAIDmaExStart, Pt2, 56); LUM_CHECK_OFF(PT_FAIDmaExStart, Pt3, 60);
LUM_CHECK_SIZE(PT_FAICheck, 12); LUM_CHECK_OFF(PT_FAICheck, stopped, 2); LUM_CHECK_OFF(PT_FAICheck, retrieved, 4);
LUM_CHECK_OFF(PT_FAICheck, overrun, 8); LUM_CHECK_OFF(PT_FAICheck, HalfReady, 10);
LUM_CHECK_SIZE(PT_FAITransfer, 24); LUM_CHECK_OFF(PT_FAITransfer, DataBuffer, 4);
LUM_CHECK_OFF(PT_FAITransfer, DataType, 8); LUM_CHECK_OFF(PT_FAITransfer, start, 12);
LUM_CHECK_OFF(PT_FAITransfer, count, 16); LUM_CHECK_OFF(PT_FAITransfer, overrun, 20);
LUM_CHECK_SIZE(PT_FAOScale, 16); LUM_CHECK_OFF(PT_FAOScale, count, 4); LUM_CHECK_OFF(PT_FAOScale, VoltArray, 8);
LUM_CHECK_OFF(PT_FAOScale, BinArray, 12);
LUM_CHECK_SIZE(PT_FAOLoad, 16); LUM_CHECK_OFF(PT_FAOLoad, DataBuffer, 4); LUM_CHECK_OFF(PT_FAOLoad, start, 8);
LUM_CHECK_OFF(PT_FAOLoad, count, 12);
LUM_CHECK_SIZE(PT_FAOCheck, 12); LUM_CHECK_OFF(PT_FAOCheck, stopped, 2); LUM_CHECK_OFF(PT_FAOCheck, CurrentCount, 4);
LUM_CHECK_OFF(PT_FAOCheck, overrun, 8); LUM_CHECK_OFF(PT_FAOCheck, HalfReady, 10);
LUM_CHECK_SIZE(PT_FAODmaExStart, 56); LUM_CHECK_OFF(PT_FAODmaExStart, SampleRate, 4);
LUM_CHECK_OFF(PT_FAODmaExStart, StartChan, 8); LUM_CHECK_OFF(PT_FAODmaExStart, NumChans, 10);
LUM_CHECK_OFF(PT_FAODmaExStart, buffer, 12); LUM_CHECK_OFF(PT_FAODmaExStart, count, 16);
LUM_CHECK_OFF(PT_FAODmaExStart, CyclicMode, 20); LUM_CHECK_OFF(PT_FAODmaExStart, PacerSource, 22);
LUM_CHECK_OFF(PT_FAODmaExStart, Reserved, 24); LUM_CHECK_OFF(PT_FAODmaExStart, pReserved, 40);
LUM_CHECK_SIZE(PT_EnableEvent, 8); LUM_CHECK_OFF(PT_EnableEvent, Enabled, 4); LUM_CHECK_OFF(PT_EnableEvent, Count, 6);
LUM_CHECK_SIZE(PT_CheckEvent, 8); LUM_CHECK_OFF(PT_CheckEvent, Milliseconds, 4);
LUM_CHECK_SIZE(PT_DeviceGetParam, 12); LUM_CHECK_OFF(PT_DeviceGetParam, Length, 4); LUM_CHECK_OFF(PT_DeviceGetParam, pData, 8);
/* 12 bytes of fields, 16 of reserved words and 16 of reserved pointers give 44. With 8-byte
   pointers the same declaration takes 64, which is why this block is limited to i386. */
LUM_CHECK_SIZE(PT_DeviceSetParam, 44); LUM_CHECK_OFF(PT_DeviceSetParam, Length, 4);
LUM_CHECK_OFF(PT_DeviceSetParam, pData, 8); LUM_CHECK_OFF(PT_DeviceSetParam, Reserved, 12);
LUM_CHECK_OFF(PT_DeviceSetParam, pReserved, 28);
#endif /* __i386__ */

/* the USB payloads hold no pointers: their wire layout is the same on every target */
LUM_CHECK_SIZE(USB_DO, 8); LUM_CHECK_OFF(USB_DO, usSize, 2); LUM_CHECK_OFF(USB_DO, ulData, 4);
LUM_CHECK_SIZE(USB_DO_READ_TX, 4); LUM_CHECK_OFF(USB_DO_READ_TX, usSize, 2);
/* Repeats the check under the alias. It adds nothing while the two names are one type, but would
   start to matter if USB_DI_TX became a record of its own. */
LUM_CHECK_SIZE(USB_DI_TX, 4); LUM_CHECK_OFF(USB_DI_TX, usSize, 2);
LUM_CHECK_SIZE(USB_DO_READ_RX, 12); LUM_CHECK_OFF(USB_DO_READ_RX, usSize, 4); LUM_CHECK_OFF(USB_DO_READ_RX, usPad, 6);
LUM_CHECK_OFF(USB_DO_READ_RX, ulData, 8);
LUM_CHECK_SIZE(USB_DI_RX, 12); LUM_CHECK_OFF(USB_DI_RX, usSize, 4); LUM_CHECK_OFF(USB_DI_RX, ulData, 8);
/* The offset of usChanConfig, 4, is also the length of the shorter request, so this line fixes
   where that form ends. */
LUM_CHECK_SIZE(USB_AI_SETGAIN, 6); LUM_CHECK_OFF(USB_AI_SETGAIN, usGain, 2); LUM_CHECK_OFF(USB_AI_SETGAIN, usChanConfig, 4);
LUM_CHECK_SIZE(USB_AI_BINARYIN_TX, 4); LUM_CHECK_OFF(USB_AI_BINARYIN_TX, usTrigMode, 2);
LUM_CHECK_SIZE(USB_AI_BINARYIN_RX, 8); LUM_CHECK_OFF(USB_AI_BINARYIN_RX, ulData, 4);
LUM_CHECK_SIZE(USB_MAI_BINARYIN_TX, 8); LUM_CHECK_OFF(USB_MAI_BINARYIN_TX, usNumChan, 2);
/* Likewise, usStopChan at 6 marks the end of the 6-byte form. */
LUM_CHECK_OFF(USB_MAI_BINARYIN_TX, usTrigMode, 4); LUM_CHECK_OFF(USB_MAI_BINARYIN_TX, usStopChan, 6);
LUM_CHECK_SIZE(USB_MAI_BINARYIN_RX, 68); LUM_CHECK_OFF(USB_MAI_BINARYIN_RX, ulData, 4);
LUM_CHECK_SIZE(USB_MAI_SETGAIN, 40); LUM_CHECK_OFF(USB_MAI_SETGAIN, usNumChan, 2);
LUM_CHECK_OFF(USB_MAI_SETGAIN, usChanConfig, 4); LUM_CHECK_OFF(USB_MAI_SETGAIN, usStopChan, 6);
LUM_CHECK_OFF(USB_MAI_SETGAIN, usGainArray, 8);
LUM_CHECK_SIZE(USB_MAI_SETGAIN_A, 36); LUM_CHECK_OFF(USB_MAI_SETGAIN_A, usNumChan, 2);
/* The array at 4, against 8 in USB_MAI_SETGAIN, is the difference that makes two records
   necessary; the same holds for 20 against 24 in the two scan records. */
LUM_CHECK_OFF(USB_MAI_SETGAIN_A, usGainArray, 4);
LUM_CHECK_SIZE(USB_FAI_INTSTART, 24); LUM_CHECK_OFF(USB_FAI_INTSTART, usGain, 2);
LUM_CHECK_OFF(USB_FAI_INTSTART, usExtTrig, 4); LUM_CHECK_OFF(USB_FAI_INTSTART, usDivisor, 6);
LUM_CHECK_OFF(USB_FAI_INTSTART, ulConvNum, 8); LUM_CHECK_OFF(USB_FAI_INTSTART, usCyclic, 12);
/* Offsets of filler are checked too: 14 for usPad1 shows that it occupies the gap before
   ulSampleRate and that no further padding has appeared. */
LUM_CHECK_OFF(USB_FAI_INTSTART, usPad1, 14); LUM_CHECK_OFF(USB_FAI_INTSTART, ulSampleRate, 16);
LUM_CHECK_OFF(USB_FAI_INTSTART, usChanConfig, 20); LUM_CHECK_OFF(USB_FAI_INTSTART, usPad2, 22);
LUM_CHECK_SIZE(USB_FAI_INTSCAN, 56); LUM_CHECK_OFF(USB_FAI_INTSCAN, usNumChan, 2);
LUM_CHECK_OFF(USB_FAI_INTSCAN, usExtTrig, 4); LUM_CHECK_OFF(USB_FAI_INTSCAN, usDivisor, 6);
LUM_CHECK_OFF(USB_FAI_INTSCAN, ulConvNum, 8); LUM_CHECK_OFF(USB_FAI_INTSCAN, usCyclic, 12);
LUM_CHECK_OFF(USB_FAI_INTSCAN, usPad, 14); LUM_CHECK_OFF(USB_FAI_INTSCAN, ulSampleRate, 16);
LUM_CHECK_OFF(USB_FAI_INTSCAN, usChanConfig, 20); LUM_CHECK_OFF(USB_FAI_INTSCAN, usStopChan, 22);
LUM_CHECK_OFF(USB_FAI_INTSCAN, usGainArray, 24);
LUM_CHECK_SIZE(USB_FAI_INTSCAN_A, 52); LUM_CHECK_OFF(USB_FAI_INTSCAN_A, usNumChan, 2);
LUM_CHECK_OFF(USB_FAI_INTSCAN_A, usExtTrig, 4); LUM_CHECK_OFF(USB_FAI_INTSCAN_A, usDivisor, 6);
LUM_CHECK_OFF(USB_FAI_INTSCAN_A, ulConvNum, 8); LUM_CHECK_OFF(USB_FAI_INTSCAN_A, usCyclic, 12);
LUM_CHECK_OFF(USB_FAI_INTSCAN_A, usPad, 14); LUM_CHECK_OFF(USB_FAI_INTSCAN_A, ulSampleRate, 16);
LUM_CHECK_OFF(USB_FAI_INTSCAN_A, usGainArray, 20);
LUM_CHECK_SIZE(USB_FAI_SETPACER, 8); LUM_CHECK_OFF(USB_FAI_SETPACER, usDivisor, 2);
LUM_CHECK_OFF(USB_FAI_SETPACER, ulSampleRate, 4);
LUM_CHECK_SIZE(CJC_TEMP_READ_STRUCT, 8); LUM_CHECK_OFF(CJC_TEMP_READ_STRUCT, ulStatus, 4);
LUM_CHECK_SIZE(USB_AICHLSTATUS_TX, 6); LUM_CHECK_OFF(USB_AICHLSTATUS_TX, usStartChan, 2);
LUM_CHECK_OFF(USB_AICHLSTATUS_TX, usChanNum, 4);
LUM_CHECK_SIZE(USB_AICHLSTATUS_RX, 36); LUM_CHECK_OFF(USB_AICHLSTATUS_RX, ulStatus, 4);
/* The array at the front takes 8 * 4 = 32 bytes, which is where usChlStatusCode begins. */
LUM_CHECK_SIZE(SET_AICHLSTATUS_STRUCT, 40); LUM_CHECK_OFF(SET_AICHLSTATUS_STRUCT, usChlStatusCode, 32);
LUM_CHECK_OFF(SET_AICHLSTATUS_STRUCT, usStartChan, 34); LUM_CHECK_OFF(SET_AICHLSTATUS_STRUCT, usChanNum, 36);
LUM_CHECK_OFF(SET_AICHLSTATUS_STRUCT, usPad, 38);
LUM_CHECK_SIZE(USB_AO_CONFIG, 6); LUM_CHECK_OFF(USB_AO_CONFIG, usRefSrc, 2); LUM_CHECK_OFF(USB_AO_CONFIG, usRangeCode, 4);
LUM_CHECK_SIZE(USB_AO_BINARYOUT, 4); LUM_CHECK_OFF(USB_AO_BINARYOUT, usBinData, 2);
LUM_CHECK_SIZE(USB_CNT_EVENTSTART, 2); LUM_CHECK_SIZE(USB_CNT_EVENTREAD_TX, 2);
LUM_CHECK_SIZE(USB_CNT_RESET, 2); LUM_CHECK_SIZE(USB_CNT_FREQ_READ_Tx, 2);
LUM_CHECK_SIZE(USB_CNT_EVENTREAD_RX, 12); LUM_CHECK_OFF(USB_CNT_EVENTREAD_RX, ulCount, 4);
LUM_CHECK_OFF(USB_CNT_EVENTREAD_RX, usOverflow, 8); LUM_CHECK_OFF(USB_CNT_EVENTREAD_RX, usPad, 10);
LUM_CHECK_SIZE(USB_CNT_PULSESTART, 16); LUM_CHECK_OFF(USB_CNT_PULSESTART, usPad, 2);
LUM_CHECK_OFF(USB_CNT_PULSESTART, Context, 4);
LUM_CHECK_SIZE(USB_CNT_FREQSTART, 16); LUM_CHECK_OFF(USB_CNT_FREQSTART, Context, 4);
LUM_CHECK_SIZE(USB_CNT_FREQ_READ_Rx, 16); LUM_CHECK_OFF(USB_CNT_FREQ_READ_Rx, Context, 4);
LUM_CHECK_SIZE(USB_CAO_READEEP_TX, 8); LUM_CHECK_OFF(USB_CAO_READEEP_TX, usRangeCode, 2);
LUM_CHECK_OFF(USB_CAO_READEEP_TX, usOffsetorGain, 4); LUM_CHECK_OFF(USB_CAO_READEEP_TX, usUserorDefault, 6);
LUM_CHECK_SIZE(USB_CAO_READEEP_RX, 8); LUM_CHECK_OFF(USB_CAO_READEEP_RX, usData, 4); LUM_CHECK_OFF(USB_CAO_READEEP_RX, usPad, 6);
LUM_CHECK_SIZE(USB_CAI_READEEP_RX, 8); LUM_CHECK_OFF(USB_CAI_READEEP_RX, usData, 4);
/* Five 16-bit fields give 10 bytes with no rounding, as the alignment is 2. A 32-bit field added
   here would raise the alignment to 4 and pad the record. */
LUM_CHECK_SIZE(USB_CAO_WRITEEEP, 10); LUM_CHECK_OFF(USB_CAO_WRITEEEP, usRangeCode, 2);
LUM_CHECK_OFF(USB_CAO_WRITEEEP, usOffsetorGain, 4); LUM_CHECK_OFF(USB_CAO_WRITEEEP, usData, 6);
LUM_CHECK_OFF(USB_CAO_WRITEEEP, usUserorDefault, 8);
LUM_CHECK_SIZE(USB_CAO_SETTRIM, 6); LUM_CHECK_OFF(USB_CAO_SETTRIM, usOffsetorGain, 2); LUM_CHECK_OFF(USB_CAO_SETTRIM, usData, 4);
LUM_CHECK_SIZE(USB_CAI_READEEP_TX, 4); LUM_CHECK_OFF(USB_CAI_READEEP_TX, usUserorDefault, 2);
LUM_CHECK_SIZE(USB_CAI_WRITEEEP, 6); LUM_CHECK_OFF(USB_CAI_WRITEEEP, usData, 2); LUM_CHECK_OFF(USB_CAI_WRITEEEP, usUserorDefault, 4);
LUM_CHECK_SIZE(USB_CAI_SETTRIM, 4); LUM_CHECK_OFF(USB_CAI_SETTRIM, usData, 2);
LUM_CHECK_SIZE(MC51_EE_READ_STRUCT, 8); LUM_CHECK_OFF(MC51_EE_READ_STRUCT, ulLastError, 4);
LUM_CHECK_SIZE(MC51_EE_WRITE_STRUCT, 8); LUM_CHECK_OFF(MC51_EE_WRITE_STRUCT, usAddr, 4); LUM_CHECK_OFF(MC51_EE_WRITE_STRUCT, usPad, 6);
#undef LUM_CHECK_SIZE
#undef LUM_CHECK_OFF
#undef LUM_CHECK_PLAIN

/* offsets the entry reads by number hold on every target */
LUM_STATIC_ASSERT(offsetof(lum_struct, portstart) == 12, "lum_struct.portstart");
/* Three more 32-bit words would have to change before this offset could move with the target: the
   five 4-byte fields before or at portcount precede buffer, the first pointer. A pointer placed
   ahead of them would break this line on x86_64 as well as the i386 checks. */
LUM_STATIC_ASSERT(offsetof(lum_struct, portcount) == 16, "lum_struct.portcount");

#endif /* LUMDEVICE_H */
