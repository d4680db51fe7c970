/*
 * Calibration console toolkit: what every board's calibration utility (FID 146) shares.
 *
 * A utility is a full-screen text program in the caller's terminal. It reads single key
 * presses from standard input, draws with cursor addressing through terminfo, and ends the
 * process when the operator chooses Exit. This module owns the terminal: start-up, raw mode,
 * the key wait, the window-resize handler and the drawing conventions of the menus and step
 * screens. A board's utility is then its screens, texts and procedures only; what differs
 * between boards (echo, key-wait period, cursor hiding, Ctrl+C, activity cell width) is the
 * LumConsoleProfile of its LumProfile.
 *
 * Typical utility:
 *
 *   INT32S rc = lum_console_begin(&lum_profile.console);   // 101 without terminfo
 *   if (rc) return rc;
 *   for (;;) {
 *     lum_menu_draw(&menu);
 *     INT32S key = lum_wait_key();                          // LUM_NO_KEY after Sleeptime
 *     switch (key) { case '1': ...; clrscr(); break; case '3': lum_console_exit(); }
 *   }
 *   ...
 *   lum_console_end();                                       // before any return to the host
 *
 * and a step screen:
 *
 *   clrscr();
 *   for (;;) {
 *     lum_header("Lumetric: ... Calibrating\n", 0);
 *     lum_puts(text);
 *     ... mv_cursor(row, 0); printf(reading line) ...
 *     lum_step_prompt(10, 0);
 *     switch (lum_step_key(lum_wait_key())) { case LUM_STEP_BACK: ...; case LUM_STEP_NEXT: ... }
 *   }
 *
 * Everything here writes through stdio (standard output) and is flushed by lum_prompt_at.
 */
#ifndef LUM_CONSOLE_H
#define LUM_CONSOLE_H

#include <sys/select.h>
#include <sys/time.h>
#include <termios.h>

#include "frame.h"

namespace lum {

/* ---------------------------------------------------------------- module state (one copy per plug-in) */
extern LUM_HIDDEN char* cm;           /* termcap "cm": cursor motion, used with tgoto */
extern LUM_HIDDEN char* top_clrtobot; /* termcap "cd": clear to end of screen */
extern LUM_HIDDEN char* cl;           /* termcap "cl": clear screen */
extern LUM_HIDDEN char* top_clrtoeol; /* termcap "ce": clear to end of line */
extern LUM_HIDDEN char* ho;           /* termcap "ho": cursor home */
extern LUM_HIDDEN char* md;           /* termcap "md": bold */
extern LUM_HIDDEN char* mr;           /* termcap "mr": reverse video */
extern LUM_HIDDEN char* me;           /* termcap "me": end of attributes */
extern LUM_HIDDEN struct termios g_old_kbd_mode; /* standard input as found before raw mode */
extern LUM_HIDDEN fd_set in;          /* descriptor set of the key wait (descriptor 0) */
extern LUM_HIDDEN struct timeval tv;  /* time-out of the key wait */
extern LUM_HIDDEN FP32 Sleeptime;     /* key-wait period in seconds (the profile's) */

/* Storage of one activity cell; the profile's cell_width bounds what is written into it. */
#define LUM_ACT_CELL 20

/* Printed when the terminal has no usable terminfo entry (no line end). */
#define LUM_TERMINFO_MSG "Lumetric: Please check your system whether supporting terminfo"

/* ---------------------------------------------------------------- terminal functions */
VOID clrscr(VOID);                    /* terminfo "clear" */
VOID mv_cursor(int row, int col);     /* terminfo "cup"; rows and columns count from 0 */
VOID lum_raw(VOID);                   /* non-canonical standard input, once per process */
VOID cooked(VOID);                    /* standard input back as found (registered with atexit) */
VOID setup_terminal(VOID);            /* capability strings, cursor, Ctrl+C, then lum_raw */
VOID window_resize(INT32S unused);    /* SIGWINCH: clears the screen; the next pass redraws */
VOID stop_loop(int signo);            /* SIGINT while the utility runs, where Ctrl+C is ignored */
/* " " into cells 0 .. limit-1, then "*" into cell `step` (an out-of-range step is ignored) */
VOID SetActInfo(char act_info[][LUM_ACT_CELL], INT16U step, INT16U limit);

/* ---------------------------------------------------------------- utility lifecycle */
/* Start-up of DLL_DeviceCalibrate: terminfo (on failure prints LUM_TERMINFO_MSG and returns
 * ERR_DRIVER_IO, changing nothing else), setup_terminal, window_resize on SIGWINCH, clear.
 * Returns 0 when the utility may run. */
INT32S lum_console_begin(const LumConsoleProfile* prof);
/* The terminfo check of lum_console_begin alone (message and ERR_DRIVER_IO on failure, nothing
 * else changed), for a utility that has more to check before it takes the terminal. */
INT32S lum_console_terminfo(VOID);
/* The utility returns to its caller: the signal actions it replaced are put back. The terminal
 * stays in raw mode until the process ends (cooked runs at exit). */
VOID lum_console_end(VOID);
/* The Exit item: clear the screen, show the cursor where it was hidden, end the process with 0. */
__attribute__((noreturn)) VOID lum_console_exit(VOID);

/* ---------------------------------------------------------------- key wait */
#define LUM_NO_KEY (-1)
/* Sleeptime as a select time-out: whole seconds, and the fraction times 1 000 000 computed in
 * extended precision and truncated (0.01f gives 0 s + 9999 us). */
VOID lum_sleeptime_tv(FP32 seconds, struct timeval* out);
/* Waits up to Sleeptime for one byte on standard input: the byte (0..255), or LUM_NO_KEY on a
 * time-out, an interrupted wait or a short read. End of input counts as a time-out (the wait
 * lasts Sleeptime), so a closed terminal never makes the caller spin. */
INT32S lum_wait_key(VOID);

/* ---------------------------------------------------------------- drawing */
VOID lum_emit(const char* cap);       /* one capability string through tputs; skipped when absent */
VOID lum_puts(const char* text);      /* a text as it stands (never used as a format) */
/* The bold reverse banner from the home position: ho, md, mr, title, me, then the separator of
 * 40 "=" and a line end (two line ends with extra_line). */
VOID lum_header(const char* title, INT8U extra_line);
/* Ends a screen: clear to the end of the screen, cursor to (row, col), flush. */
VOID lum_prompt_at(int row, int col);
/* The Back/Next/Exit prompt at `row`: "Please select your operation:" and the three items
 * (closing screens put two tabs before "3) Exit"), then lum_prompt_at(row, 30). */
VOID lum_step_prompt(int row, INT8U closing);

/* A message box from the cursor on (the screen below it cleared first): rule, "* text *",
 * rule, flushed, then held for `hold_seconds`. */
VOID lum_message_box(const char* rule, const char* text, unsigned hold_seconds);

/* A main menu: banner, then at `row` the items as they stand, cursor at (row, col). */
struct LumMenu {
  const char* title{};
  INT16U row{};
  INT16U col{};
  const char* const* items;
  INT16U nitems{};
};
VOID lum_menu_draw(const LumMenu* menu);
/* A main menu's loop: `menu` drawn every key-wait period; key "1" + i runs procedures[i] with
 * the handle and clears the screen when it returns, `exit_key` is the Exit item
 * (lum_console_exit), any other key is ignored. Never returns. */
using LumProcedure = INT32S (*)(PTR_T handle);
__attribute__((noreturn)) VOID lum_menu_loop(const LumMenu* menu, const LumProcedure* procedures, INT16U nprocedures,
                                             INT32S exit_key, PTR_T handle);

/* ---------------------------------------------------------------- keys */
typedef enum LumStepKey { LUM_STEP_NONE = 0, LUM_STEP_BACK, LUM_STEP_NEXT } LumStepKey;
/* "1" back, "2" next, "3" Exit (lum_console_exit, does not return), anything else none. */
LumStepKey lum_step_key(INT32S key);

/* Arrow keys arrive as ESC, "[" and a final letter; ESC and "[" mean nothing, the letter acts. */
typedef enum LumArrow { LUM_ARROW_NONE = 0, LUM_ARROW_UP, LUM_ARROW_DOWN, LUM_ARROW_RIGHT, LUM_ARROW_LEFT } LumArrow;
LumArrow lum_arrow_key(INT32S key);

}  // namespace lum

#endif
