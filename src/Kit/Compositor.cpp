/*
 * Picks the answer by Qt's platform name: Wayland counts as composited at once, while X11 is asked
 * who owns the compositing selection. Each X11 request waits for the server's reply, and any
 * failure along the way reads as no compositor.
 */
#include "Kit/Compositor.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace vc::kit {

namespace {

bool x11CompositorRunning() {
  // Null when there is no application object or it does not run on X11.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return false;
  static const char kSelection[] = "_NET_WM_CM_S0";
  // The 1 asks for the atom only if it exists already, so the query does not create it;
  // XCB_ATOM_NONE then means that nothing can own the selection.
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(kSelection), kSelection), nullptr);
  if (!atom) return false;
  const xcb_atom_t selection = atom->atom;
  std::free(atom);
  if (selection == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
  if (!owner) return false;
  const bool owned = owner->owner != XCB_NONE;
  // xcb hands over its replies as malloc'd memory, which the caller must free.
  std::free(owner);
  return owned;
}

}  // namespace

bool compositorRunning() {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QLatin1String("wayland"))) return true;
  if (platform == QLatin1String("xcb")) return x11CompositorRunning();
  return false;
}

}  // namespace vc::kit
