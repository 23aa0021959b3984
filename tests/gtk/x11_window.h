#pragma once

// Kept apart from the tests: Xlib's macros (None, Bool, Window) clash with gtest's names and ours.

#include <gtk/gtk.h>

// Main thread. The X window shown for the widget, or 0 while it has none on an X screen.
unsigned long x11_window_id(GtkWidget* widget);
