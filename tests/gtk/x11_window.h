#pragma once

// Xlib for the window tests, kept apart from them: Xlib's macros (None, Bool, Window) clash with
// gtest's names and ours.

#include <gtk/gtk.h>

// Main thread. The X window shown for the widget, or 0 while it has none on an X screen.
unsigned long x11_window_id(GtkWidget* widget);

// Destroys the X window through a connection of its own, as another client would, and waits until the
// server has done it.
void destroy_from_outside(unsigned long window);

// Requests on GDK's connection that fail once the window is gone, each waited for to its answer.
void copy_area_onto(unsigned long window); // BadDrawable
void map_window(unsigned long window);     // BadWindow
// The same on a second connection GDK opened to the same screen.
void map_window_from_another_gdk_display(unsigned long window);
