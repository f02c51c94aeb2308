// x11_drop: drops one file on a window of the X display, as a file manager's drag would, for
// the whole-program checks that drive the game from outside (tests/installed_game_xvfb.sh).
// It speaks the source side of the XDND protocol: it owns the drag's selection, sends Enter
// and Position with the type text/uri-list, sends Drop once the window has accepted, hands the
// file's URI over when the window asks for the selection, and waits for Finished.
//   x11_drop <window id> <path>
// Exit 0 when the window took the drop and said it finished, 1 when it does not take drops,
// refused it or did not answer within five seconds (or there is no display), 2 on bad usage.
// It lives with the SDL2 back-end because it is an X client itself. One thread; exits.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long kXdndVersion = 5;
constexpr int kWaitSteps = 500;  // of 10 ms
constexpr useconds_t kWaitStepUs = 10000;

struct Drag {
  Display* display = nullptr;
  Window target = 0;
  Window source = 0;
  std::string uri;
  Atom aware = None, enter = None, position = None, status = None, drop = None, finished = None, leave = None,
       selection = None, copy = None, uri_list = None;
};

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// file:// and the absolute path, every byte outside the URI's unreserved set as %XX.
std::string file_uri(const char* path) {
  char* absolute = realpath(path, nullptr);
  if (absolute == nullptr) return {};
  std::string uri = "file://";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(absolute); *p != 0; ++p) {
    if (std::strchr("-._~/", *p) != nullptr || (*p >= '0' && *p <= '9') || ((*p | 0x20) >= 'a' && (*p | 0x20) <= 'z')) {
      uri += static_cast<char>(*p);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", *p);
      uri += escaped;
    }
  }
  std::free(absolute);
  return uri + "\r\n";
}

// The version of the protocol the window speaks; 0 when it takes no drops.
long window_version(const Drag& drag) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(drag.display, drag.target, drag.aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                         &data) != Success ||
      data == nullptr) {
    return 0;
  }
  const long version = count == 1 && format == 32 ? static_cast<long>(*reinterpret_cast<Atom*>(data)) : 0;
  XFree(data);
  return version;
}

void send_message(const Drag& drag, Atom type, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = drag.display;
  event.xclient.window = drag.target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(drag.source);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(drag.display, drag.target, False, NoEventMask, &event);
  XFlush(drag.display);
}

// Hands the URI to a window that asks for the drag's selection (or refuses another type).
void answer_request(const Drag& drag, const XSelectionRequestEvent& request) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = request.display;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  if (request.selection == drag.selection && request.target == drag.uri_list) {
    const Atom property = request.property != None ? request.property : request.target;
    XChangeProperty(drag.display, request.requestor, property, drag.uri_list, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(drag.uri.data()), static_cast<int>(drag.uri.size()));
    reply.xselection.property = property;
  }
  XSendEvent(drag.display, request.requestor, False, NoEventMask, &reply);
  XFlush(drag.display);
}

// Handles events until a message of the type comes from the window; it is left in *message.
// false after five seconds without one.
bool wait_for(const Drag& drag, Atom type, XClientMessageEvent* message) {
  for (int step = 0; step < kWaitSteps; ++step) {
    while (XPending(drag.display) > 0) {
      XEvent event;
      XNextEvent(drag.display, &event);
      if (event.type == SelectionRequest) answer_request(drag, event.xselectionrequest);
      if (event.type == ClientMessage && event.xclient.message_type == type) {
        *message = event.xclient;
        return true;
      }
    }
    usleep(kWaitStepUs);
  }
  return false;
}

// The window's centre on the screen, where the drag is said to be.
long centre_on_screen(const Drag& drag) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(drag.display, drag.target, &attributes);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(drag.display, drag.target, DefaultRootWindow(drag.display), attributes.width / 2,
                        attributes.height / 2, &x, &y, &child);
  return static_cast<long>(x) << 16 | (y & 0xFFFF);
}

int run(Drag& drag) {
  const long version = window_version(drag);
  if (version == 0) {
    std::fputs("x11_drop: the window does not take drops\n", stderr);
    return 1;
  }
  XSetSelectionOwner(drag.display, drag.selection, drag.source, CurrentTime);
  send_message(drag, drag.enter, (version < kXdndVersion ? version : kXdndVersion) << 24,
               static_cast<long>(drag.uri_list), None, None);
  send_message(drag, drag.position, 0, centre_on_screen(drag), CurrentTime, static_cast<long>(drag.copy));
  XClientMessageEvent answer{};
  if (!wait_for(drag, drag.status, &answer) || (answer.data.l[1] & 1) == 0) {
    send_message(drag, drag.leave, 0, 0, 0, 0);
    std::fputs("x11_drop: the window did not accept the drop\n", stderr);
    return 1;
  }
  send_message(drag, drag.drop, 0, CurrentTime, 0, 0);
  if (!wait_for(drag, drag.finished, &answer)) {
    std::fputs("x11_drop: the window did not finish the drop\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: x11_drop <window id> <path>\n", stderr);
    return 2;
  }
  Drag drag;
  drag.target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  drag.uri = file_uri(argv[2]);
  if (drag.target == 0 || drag.uri.empty()) {
    std::fprintf(stderr, "x11_drop: no window %s, or no file %s\n", argv[1], argv[2]);
    return 2;
  }
  drag.display = XOpenDisplay(nullptr);
  if (drag.display == nullptr) {
    std::fputs("x11_drop: no X display\n", stderr);
    return 1;
  }
  Display* display = drag.display;
  drag.source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  drag.aware = atom(display, "XdndAware");
  drag.enter = atom(display, "XdndEnter");
  drag.position = atom(display, "XdndPosition");
  drag.status = atom(display, "XdndStatus");
  drag.drop = atom(display, "XdndDrop");
  drag.finished = atom(display, "XdndFinished");
  drag.leave = atom(display, "XdndLeave");
  drag.selection = atom(display, "XdndSelection");
  drag.copy = atom(display, "XdndActionCopy");
  drag.uri_list = atom(display, "text/uri-list");
  const int code = run(drag);
  XDestroyWindow(display, drag.source);
  XCloseDisplay(display);
  return code;
}
