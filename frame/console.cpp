/* Calibration console toolkit (see console.h). */
#include "console.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <term.h>
#include <unistd.h>

namespace lum {

/* ---------------------------------------------------------------- module state */
LUM_HIDDEN char* cm;
LUM_HIDDEN char* top_clrtobot;
LUM_HIDDEN char* cl;
LUM_HIDDEN char* top_clrtoeol;
LUM_HIDDEN char* ho;
LUM_HIDDEN char* md;
LUM_HIDDEN char* mr;
LUM_HIDDEN char* me;
LUM_HIDDEN struct termios g_old_kbd_mode;
LUM_HIDDEN fd_set in;
LUM_HIDDEN struct timeval tv;
LUM_HIDDEN FP32 Sleeptime = 1.0f;

/* used until a utility starts with its own profile */
static const LumConsoleProfile kDefaultProfile = {.echo = 0, .sleeptime = 1.0f, .cell_width = LUM_ACT_CELL};
static const LumConsoleProfile* g_prof = &kDefaultProfile;

/* "clear" as the terminal gets it, fetched before the resize handler may need it: the handler
 * only writes these bytes (terminfo and stdio are not for signal handlers) */
static char g_clear_seq[128];
static volatile size_t g_clear_len;
static size_t g_collect_len;

/* the signal actions the running utility replaced */
static struct sigaction g_old_winch, g_old_int;
static INT8U g_winch_installed, g_int_installed;

static const char kShowCursor[] = "\033[?25h";
static volatile sig_atomic_t g_raw_on; /* standard input is in raw mode: g_old_kbd_mode holds the original */
static const char kHideCursor[] = "\033[?25l";

/* a capability the terminal lacks comes back null (or as -1 for a name that is no string) */
static int cap_ok(const char* s) { return s != NULL && s != (const char*)-1; }

static int lum_putc(int c) { return putchar(c); }

static int collect_clear(int c) {
  if (g_collect_len < sizeof g_clear_seq) g_clear_seq[g_collect_len++] = (char)c;
  return c;
}

/* ---------------------------------------------------------------- terminal functions */
VOID clrscr(VOID) {
  const char* s = tigetstr("clear");
  if (cap_ok(s)) putp(s);
}

VOID mv_cursor(int row, int col) {
  const char* cup = tigetstr("cup");
  if (!cap_ok(cup)) return;
  const char* s = tparm(cup, (long)row, (long)col);
  if (cap_ok(s)) putp(s);
}

VOID cooked(VOID) { tcsetattr(0, TCSANOW, &g_old_kbd_mode); }

VOID lum_raw(VOID) {
  static char init;
  if (init) return;
  /* not a terminal: there is no mode to switch, and nothing to restore at exit */
  if (tcgetattr(0, &g_old_kbd_mode) != 0) return;
  struct termios raw = g_old_kbd_mode;
  raw.c_lflag &= ~(tcflag_t)ICANON;
  if (!g_prof->echo) raw.c_lflag &= ~(tcflag_t)ECHO;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VMIN] = 1;
  tcsetattr(0, TCSANOW, &raw);
  atexit(cooked);
  init = 1;
  g_raw_on = 1;
}

VOID window_resize(INT32S unused) {
  (void)unused;
  int saved = errno;
  size_t len = g_clear_len;
  if (len) {
    ssize_t n = write(1, g_clear_seq, len);
    (void)n;
  }
  errno = saved;
}

static void on_winch(int signo) { window_resize(signo); }

VOID stop_loop(int signo) { (void)signo; }

/* Ctrl+C where the utility does not ignore it: the terminal as found, then the default action
 * (the process ends by the signal, as it would have without the utility) */
static void restore_and_die(int signo) {
  if (g_raw_on) tcsetattr(0, TCSANOW, &g_old_kbd_mode);
  if (g_prof->hide_cursor) {
    ssize_t n = write(1, kShowCursor, sizeof kShowCursor - 1);
    (void)n;
  }
  signal(signo, SIG_DFL);
  raise(signo);
}

VOID setup_terminal(VOID) {
  cm = tgetstr("cm", NULL);
  top_clrtobot = tgetstr("cd", NULL);
  cl = tgetstr("cl", NULL);
  top_clrtoeol = tgetstr("ce", NULL);
  ho = tgetstr("ho", NULL);
  md = tgetstr("md", NULL);
  mr = tgetstr("mr", NULL);
  me = tgetstr("me", NULL);

  g_clear_len = 0;
  g_collect_len = 0;
  const char* clear = tigetstr("clear");
  if (cap_ok(clear)) {
    tputs(clear, 1, collect_clear);
    g_clear_len = g_collect_len;
  }

  if (g_prof->hide_cursor) fputs(kHideCursor, stdout);
  if (g_prof->ignore_sigint && !g_int_installed) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = stop_loop;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGINT, &sa, &g_old_int) == 0) g_int_installed = 1;
  } else if (g_prof->restore_on_sigint && !g_int_installed) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = restore_and_die;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGINT, &sa, &g_old_int) == 0) g_int_installed = 1;
  }
  lum_raw();
}

VOID SetActInfo(char act_info[][LUM_ACT_CELL], INT16U step, INT16U limit) {
  size_t width = g_prof->cell_width;
  if (width == 0 || width > LUM_ACT_CELL) width = LUM_ACT_CELL;
  for (INT16U i = 0; i < limit; i++) snprintf(act_info[i], width, "%s", " ");
  if (step < limit) snprintf(act_info[step], width, "%s", "*");
}

/* ---------------------------------------------------------------- lifecycle */
INT32S lum_console_terminfo(VOID) {
  int err = 0;
  TERMINAL* before = cur_term;
  /* with an error pointer a missing entry is reported to us instead of ending the process */
  if (setupterm(NULL, fileno(stdout), &err) != 0) {
    fputs(LUM_TERMINFO_MSG, stdout);
    fflush(stdout);
    return ERR_DRIVER_IO;
  }
  /* a second set-up (a utility started again, or checked before it begins) replaces the first */
  if (before != NULL && before != cur_term) del_curterm(before);
  return ERR_NONE;
}

INT32S lum_console_begin(const LumConsoleProfile* prof) {
  if (INT32S rc = lum_console_terminfo()) return rc;
  g_prof = prof ? prof : &kDefaultProfile;
  Sleeptime = g_prof->sleeptime;
  setup_terminal();
  if (!g_winch_installed) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_winch;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGWINCH, &sa, &g_old_winch) == 0) g_winch_installed = 1;
  }
  clrscr();
  return 0;
}

VOID lum_console_end(VOID) {
  fflush(stdout);
  if (g_winch_installed) {
    sigaction(SIGWINCH, &g_old_winch, NULL);
    g_winch_installed = 0;
  }
  if (g_int_installed) {
    sigaction(SIGINT, &g_old_int, NULL);
    g_int_installed = 0;
  }
}

/* the handlers must not outlive the code they point into */
__attribute__((destructor)) static void lum_console_unload(void) { lum_console_end(); }

VOID lum_console_exit(VOID) {
  clrscr();
  if (g_prof->hide_cursor) fputs(kShowCursor, stdout);
  fflush(stdout);
  exit(0);
}

/* ---------------------------------------------------------------- key wait */
VOID lum_sleeptime_tv(FP32 seconds, struct timeval* out) {
  long double s = seconds;
  if (!(s >= 0.0L)) s = 0.0L;              /* negative or NaN: no wait */
  if (s > 86400.0L) s = 86400.0L;
  long whole = (long)s;
  out->tv_sec = whole;
  out->tv_usec = (suseconds_t)((s - (long double)whole) * 1000000.0L);
}

/* one period without a key, for when standard input has nothing more to give */
static void idle_period(void) {
  struct timeval t;
  lum_sleeptime_tv(Sleeptime, &t);
  select(0, NULL, NULL, NULL, &t);
}

INT32S lum_wait_key(VOID) {
  lum_sleeptime_tv(Sleeptime, &tv);
  FD_ZERO(&in);
  FD_SET(0, &in);
  int n = select(1, &in, NULL, NULL, &tv);
  if (n == 0) return LUM_NO_KEY;
  if (n < 0) {
    if (errno != EINTR) idle_period();
    return LUM_NO_KEY;
  }
  unsigned char c = 0;
  ssize_t r = read(0, &c, 1);
  if (r == 1) return c;
  /* end of input (or a hung-up terminal) is readable at once, again and again */
  if (r == 0 || (errno != EINTR && errno != EAGAIN)) idle_period();
  return LUM_NO_KEY;
}

/* ---------------------------------------------------------------- drawing */
VOID lum_emit(const char* cap) {
  if (cap_ok(cap)) tputs(cap, 1, lum_putc);
}

VOID lum_puts(const char* text) { fputs(text, stdout); }

VOID lum_header(const char* title, INT8U extra_line) {
  lum_emit(ho);
  lum_emit(md);
  lum_emit(mr);
  fputs(title, stdout);
  lum_emit(me);
  fputs("========================================\n", stdout);
  if (extra_line) fputs("\n", stdout);
}

VOID lum_prompt_at(int row, int col) {
  lum_emit(top_clrtobot);
  if (cap_ok(cm)) lum_emit(tgoto(cm, col, row));
  fflush(stdout);
}

VOID lum_step_prompt(int row, INT8U closing) {
  mv_cursor(row, 0);
  fputs("Please select your operation:\n", stdout);
  fputs(closing ? "1) Back\t\t 2) Next\t\t 3) Exit\n" : "1) Back\t\t 2) Next\t 3) Exit\n", stdout);
  lum_prompt_at(row, 30);
}

VOID lum_message_box(const char* rule, const char* text, unsigned hold_seconds) {
  lum_emit(top_clrtobot); /* the box is not to mingle with what the screen showed below */
  fputs(rule, stdout);
  fputs("* ", stdout);
  fputs(text, stdout);
  fputs(" *", stdout);
  fputs(rule, stdout);
  fflush(stdout);
  if (hold_seconds) sleep(hold_seconds);
}

VOID lum_menu_draw(const LumMenu* menu) {
  lum_header(menu->title, 0);
  mv_cursor(menu->row, 0);
  for (INT16U i = 0; i < menu->nitems; i++) fputs(menu->items[i], stdout);
  lum_prompt_at(menu->row, menu->col);
}

VOID lum_menu_loop(const LumMenu* menu, const LumProcedure* procedures, INT16U nprocedures, INT32S exit_key,
                   PTR_T handle) {
  for (;;) {
    lum_menu_draw(menu);
    const INT32S key = lum_wait_key();
    if (key == exit_key) lum_console_exit();
    if (key < '1' || key >= '1' + nprocedures) continue;
    (void)procedures[key - '1'](handle);
    clrscr();
  }
}

/* ---------------------------------------------------------------- keys */
LumStepKey lum_step_key(INT32S key) {
  switch (key) {
    case '1': return LUM_STEP_BACK;
    case '2': return LUM_STEP_NEXT;
    case '3': lum_console_exit();
    default: return LUM_STEP_NONE;
  }
}

LumArrow lum_arrow_key(INT32S key) {
  switch (key) {
    case 'A': return LUM_ARROW_UP;
    case 'B': return LUM_ARROW_DOWN;
    case 'C': return LUM_ARROW_RIGHT;
    case 'D': return LUM_ARROW_LEFT;
    default: return LUM_ARROW_NONE;
  }
}

}  // namespace lum
